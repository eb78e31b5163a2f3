#include "board/cli.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string_view>

#include "board/hex.hpp"

namespace board::cli {
namespace {

constexpr uint64_t kMiB = 1u << 20;

uint64_t number(std::string_view option, const std::string& text, uint64_t max) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE || value > max)
    throw Error("invalid value '" + text + "' for " + std::string(option) + " (expected a number up to " +
                std::to_string(max) + ", decimal or 0x hex)");
  return value;
}

uint32_t word(std::string_view option, const std::string& text) {
  return static_cast<uint32_t>(number(option, text, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

std::string usage() {
  const Config defaults;
  std::ostringstream s;
  s << "usage: boardsim [options] IMAGE\n"
       "Boots IMAGE (raw, or ELF by its magic) on the emulated AR7xxx/AR9xxx board.\n"
       "  --load-addr A     where a raw image is placed and entered (default "
    << hex(defaults.load_address) << ")\n"
    << "  --a0 V .. --a3 V  boot argument registers (default " << hex(defaults.args[0]) << " .. "
    << hex(defaults.args[3]) << ")\n"
    << "  --status V        CP0 Status on entry (default " << hex(defaults.status) << ")\n"
    << "  --ram MiB         RAM size (default " << defaults.ram_bytes / kMiB << ", at most "
    << kMaxRamBytes / kMiB << ")\n"
    << "  --lsr-busy N      the UART reads busy N times after each character (default "
    << defaults.uart.busy_reads << ")\n"
    << "  --max-insns N     instruction budget (default " << defaults.max_instructions << ")\n"
    << "  --run-kernel      keep running once the kernel is entered\n"
       "  --help            this text\n"
       "Console output goes to stdout as sent, a summary to stderr.\n"
       "Exit status: "
    << static_cast<int>(ExitCode::KernelEntered) << " kernel entered, "
    << static_cast<int>(ExitCode::Internal) << " internal error, "
    << static_cast<int>(ExitCode::Usage) << " bad arguments or image,\n  "
    << static_cast<int>(ExitCode::Halted) << " halted without entering the kernel, "
    << static_cast<int>(ExitCode::Fault) << " fault, " << static_cast<int>(ExitCode::Budget)
    << " instruction budget used up.\n";
  return s.str();
}

Options parse(std::span<const char* const> args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inline_value;
    if (arg.rfind("--", 0) == 0) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    const auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw Error("option " + arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--load-addr") {
      o.config.load_address = word(arg, value());
    } else if (arg.size() == 4 && arg.rfind("--a", 0) == 0 && arg[3] >= '0' && arg[3] <= '3') {
      o.config.args[arg[3] - '0'] = word(arg, value());
    } else if (arg == "--status") {
      o.config.status = word(arg, value());
    } else if (arg == "--ram") {
      const uint64_t mib = number(arg, value(), kMaxRamBytes / kMiB);
      if (mib == 0) throw Error("--ram must be at least 1 MiB");
      o.config.ram_bytes = static_cast<uint32_t>(mib * kMiB);
    } else if (arg == "--lsr-busy") {
      o.config.uart.busy_reads = static_cast<unsigned>(number(arg, value(), 1u << 20));
    } else if (arg == "--max-insns") {
      o.config.max_instructions = number(arg, value(), std::numeric_limits<uint64_t>::max());
    } else if (arg == "--run-kernel") {
      if (inline_value) throw Error("option --run-kernel takes no value");
      o.config.run_kernel = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Error("unknown option " + arg);
    } else if (!o.image.empty()) {
      throw Error("more than one image given ('" + o.image + "' and '" + arg + "')");
    } else {
      o.image = arg;
    }
  }
  if (o.image.empty() && !o.help) throw Error("no image given");
  return o;
}

ExitCode exit_code(const Board& board) {
  if (board.kernel_entry()) return ExitCode::KernelEntered;
  switch (board.stop().reason) {
    case StopReason::KernelEntered: return ExitCode::KernelEntered;
    case StopReason::Halted:
    case StopReason::Returned: return ExitCode::Halted;
    case StopReason::Budget: return ExitCode::Budget;
    case StopReason::Fault: return ExitCode::Fault;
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
    if (board.stop().reason != StopReason::KernelEntered)
      s << "boardsim: then the kernel: " << board.stop().message << "\n";
  } else {
    s << "boardsim: " << board.stop().message << "\n";
  }
  s << "boardsim: " << board.instructions() << " instructions executed\n";
  return s.str();
}

}  // namespace board::cli
