// The one error type of the host tools: a message for the user, already
// worded; the executables print it on stderr and exit non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace image_tools {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace image_tools
