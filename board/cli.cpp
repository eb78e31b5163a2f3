/*
 * Builds a CLI11 parser whose options write straight into an Options object, and turns a finished
 * Board into an exit status and a text summary. parse() and usage() share make_app(), so the help
 * shows the defaults of an untouched Options. The parser keeps references into that object, which
 * therefore has to outlive it. exit_code() and summary() only read the board and are meant for
 * after the run.
 */
#include "board/cli.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/hex.hpp"
#include "image/tools/number_option.hpp"

namespace board::cli {
namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr uint64_t kMaxBusyReads = 1u << 20;

// The command line, bound to `o`: parsing fills it in.
std::unique_ptr<CLI::App> make_app(Options& o) {
  auto app = std::make_unique<CLI::App>(
      "Boots IMAGE (raw, or ELF by its magic) on the emulated AR7xxx/AR9xxx board.", "boardsim");
  Config& c = o.config;
  // default_str() takes the text of the value as it stands now, so this has to happen before
  // parsing overwrites it.
  command_line::add_number(*app, "--load-addr", c.load_address, "where a raw image is placed and entered")
      ->default_str(hex(c.load_address));
  for (unsigned i = 0; i < c.args.size(); ++i) {
    const std::string name = "--a" + std::to_string(i);
    command_line::add_number(*app, name, c.args[i], "boot argument register a" + std::to_string(i))
        ->default_str(hex(c.args[i]));
  }
  command_line::add_number(*app, "--status", c.status, "CP0 Status on entry")->default_str(hex(c.status));
  app->add_option_function<std::string>(
         "--ram",
         [&c](const std::string& text) {
           // The upper limit goes to parse_number(), while zero has to be refused here. An
           // argument of 64 becomes 64 * 1048576 = 67108864 bytes.
           const auto mib = command_line::parse_number(text, kMaxRamBytes / kMiB);
           if (!mib || *mib == 0)
             throw CLI::ValidationError("--ram", "invalid value '" + text + "' (expected 1 to " +
                                                     std::to_string(kMaxRamBytes / kMiB) + " MiB)");
           c.ram_bytes = static_cast<uint32_t>(*mib * kMiB);
         },
         "RAM size in MiB, at most " + std::to_string(kMaxRamBytes / kMiB))
      ->type_name("MiB")
      ->default_str(std::to_string(c.ram_bytes / kMiB));
  command_line::add_number(*app, "--lsr-busy", c.uart.busy_reads,
                           "the UART reads busy N times after each character", kMaxBusyReads);
  command_line::add_number(*app, "--max-insns", c.max_instructions, "instruction budget");
  app->add_flag("--run-kernel", c.run_kernel, "keep running once the kernel is entered");
  // CLI11 handles the help flag before it checks required options, so --help works without an
  // image.
  app->add_option("IMAGE", o.image, "the image to boot")->required();
  std::ostringstream footer;
  footer << "Console output goes to stdout as sent, a summary to stderr.\n"
         << "Exit status: " << static_cast<int>(ExitCode::KernelEntered) << " kernel entered, "
         << static_cast<int>(ExitCode::Internal) << " internal error, " << static_cast<int>(ExitCode::Usage)
         << " bad arguments or image,\n  " << static_cast<int>(ExitCode::Halted)
         << " halted without entering the kernel, " << static_cast<int>(ExitCode::Fault) << " fault, "
         << static_cast<int>(ExitCode::Budget) << " instruction budget used up.";
  app->footer(footer.str());
  return app;
}

}  // namespace

std::string usage() {
  Options defaults;
  return make_app(defaults)->help();
}

Options parse(std::span<const char* const> args) {
  Options o;
  const auto app = make_app(o);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise a request
    // for help would end as an Error.
    o.help = true;
  } catch (const CLI::ParseError& e) {
    throw Error(e.what());
  }
  return o;
}

ExitCode exit_code(const Board& board) {
  // Tested before the stop reason: with --run-kernel, a kernel that later faults or uses up the
  // budget still counts as entered.
  if (board.kernel_entry()) return ExitCode::KernelEntered;
  switch (board.stop().reason) {
    case StopReason::KernelEntered: return ExitCode::KernelEntered;
    case StopReason::Halted:
    case StopReason::Returned: return ExitCode::Halted;
    case StopReason::Budget: return ExitCode::Budget;
    case StopReason::Fault: return ExitCode::Fault;
    // A board that has not stopped has no outcome to report, so it ends as Internal below.
    case StopReason::None: break;
  }
  return ExitCode::Internal;
}

std::string summary(const Board& board) {
  std::ostringstream s;
  if (const auto& k = board.kernel_entry()) {
    s << "boardsim: kernel entered at " << hex(board.config().kernel_entry) << " after "
      << k->instructions << " instructions\n"
      << "  a0=" << hex(k->args[0]) << " a1=" << hex(k->args[1]) << " a2=" << hex(k->args[2])
      << " a3=" << hex(k->args[3]) << " ra=" << hex(k->ra) << " sp=" << hex(k->sp) << "\n";
    // With the KernelEntered reason the stop message would only repeat the first line; any other
    // reason tells how the kernel itself ended.
    if (board.stop().reason != StopReason::KernelEntered)
      s << "boardsim: then the kernel: " << board.stop().message << "\n";
  } else {
    s << "boardsim: " << board.stop().message << "\n";
  }
  s << "boardsim: " << board.instructions() << " instructions executed\n";
  return s.str();
}

}  // namespace board::cli
