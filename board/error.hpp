// The one exception type of the board library: bad arguments, unreadable or
// malformed images, addresses outside RAM.
#pragma once

#include <stdexcept>

namespace board {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace board
