// Access to the test programs assembled at build time.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.hpp"

namespace board::test {

inline std::string program_path(const std::string& file) {
  return std::string(BOARD_PROGRAM_DIR) + "/" + file;
}

inline std::vector<uint8_t> read_program(const std::string& file) {
  std::ifstream in(program_path(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A board with programs/NAME.elf loaded (symbols available).
inline Board& load_elf(Board& board, const std::string& name) {
  board.load_file(program_path(name + ".elf"));
  return board;
}

}  // namespace board::test
