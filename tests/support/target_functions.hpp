// Calling the loader's own functions on the emulated board.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/support/images.hpp"

namespace boot_test {

// The address of a function of the image by its source name, whether it
// has C linkage or a C++-mangled one.
uint32_t function_address(const Image& image, std::string_view name);

// The code of a function: from its symbol up to the next symbol in the code
// (or the start of the messages).
struct FunctionRange {
  uint32_t begin;
  uint32_t end;
  bool contains(uint32_t address) const { return address >= begin && address < end; }
};
FunctionRange function_range(const Image& image, std::string_view name);

}  // namespace boot_test
