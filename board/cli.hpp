// The boardsim command line: options, their parsing, and the exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "board/board.hpp"

namespace board::cli {

// Exit status of boardsim, one per way a run can end.
enum class ExitCode : int {
  KernelEntered = 0,  // also with --run-kernel, whatever the kernel did next
  Internal = 1,       // an unexpected error inside boardsim itself
  Usage = 2,          // bad arguments, or an image that cannot be read or loaded
  Halted = 3,         // stopped in a loop (or returned) without entering the kernel
  Fault = 4,          // illegal UART access, unmapped access, CPU exception
  Budget = 5,         // the instruction budget ran out
};

struct Options {
  Config config;
  std::string image;
  bool help = false;
};

// Throws Error with a message fit for the user.
Options parse(std::span<const char* const> args);

std::string usage();

ExitCode exit_code(const Board& board);

// The summary boardsim prints on stderr after a run.
std::string summary(const Board& board);

}  // namespace board::cli
