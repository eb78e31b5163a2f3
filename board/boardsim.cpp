// boardsim: boot an image on the emulated board, console to stdout.
#include <cstdio>
#include <exception>

#include "board/board.hpp"
#include "board/cli.hpp"

namespace {

int as_int(board::cli::ExitCode code) { return static_cast<int>(code); }

}  // namespace

int main(int argc, char** argv) {
  using board::cli::ExitCode;
  board::cli::Options options;
  try {
    options = board::cli::parse({argv + 1, static_cast<size_t>(argc - 1)});
  } catch (const board::Error& e) {
    std::fprintf(stderr, "boardsim: %s (see boardsim --help)\n", e.what());
    return as_int(ExitCode::Usage);
  }
  if (options.help) {
    std::fputs(board::cli::usage().c_str(), stdout);
    return as_int(ExitCode::KernelEntered);
  }
  // Bytes go out as received, LF and CR untouched, as a terminal on the
  // serial line would get them.
  options.config.console_sink = [](uint8_t byte) {
    std::fputc(byte, stdout);
    std::fflush(stdout);
  };
  try {
    board::Board b(options.config);
    try {
      b.load_file(options.image);
    } catch (const board::Error& e) {
      std::fprintf(stderr, "boardsim: %s\n", e.what());
      return as_int(ExitCode::Usage);
    }
    b.run();
    std::fputs(board::cli::summary(b).c_str(), stderr);
    return as_int(board::cli::exit_code(b));
  } catch (const board::Error& e) {
    std::fprintf(stderr, "boardsim: %s\n", e.what());
    return as_int(ExitCode::Usage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "boardsim: internal error: %s\n", e.what());
    return as_int(ExitCode::Internal);
  }
}
