// Addresses and register values in messages: 0x and fixed-width hex digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace board {

inline std::string hex(uint32_t value, int digits = 8) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, value);
  return text;
}

}  // namespace board
