// The emulated board: a big-endian MIPS32r2 core (Unicorn) with RAM from
// physical 0, the SoC UART's transmit side at 0xB8020000, and the part of a
// first-stage boot loader that places an image in RAM and enters it.
//
// A run records what the program under test did to the outside world: the
// console bytes, every UART register access, every CACHE and SYNC executed,
// every MTC0, the instruction count, and how and where it stopped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/error.hpp"
#include "board/uart.hpp"
#include "image/memory_map.hpp"

namespace board {

// Where the first-stage boot loader puts a raw image and enters it.
constexpr uint32_t kDefaultLoadAddress = memory_map::load_address;
// The loader's link base: running at or above it marks the image as relocated.
constexpr uint32_t kDefaultLinkBase = memory_map::link_base;
// Where the relocated loader hands control to the kernel.
constexpr uint32_t kDefaultKernelEntry = memory_map::load_address;
constexpr uint32_t kDefaultRamBytes = 64u << 20;
// Boot argument registers a0..a3 as our first-stage boot loader sets them:
// distinct patterns, so that a swapped or clobbered register shows.
constexpr std::array<uint32_t, 4> kDefaultArgs = {0x11111111, 0x22222222, 0x33333333,
                                                  0x44444444};
// CP0 Status on entry: BEV and ERL set, as after reset.
constexpr uint32_t kDefaultStatus = 0x00400004;
// Enough for booting a kernel of about 10 MB.
constexpr uint64_t kDefaultMaxInstructions = 4'000'000'000;
// Where functions called through Board::call() return to: the first word of
// the boot ROM (uncached), a page of `b .` that is not part of RAM.
constexpr uint32_t kReturnAddress = 0xBFC00000;

// Fill [address, address + length) with `value` before anything is loaded.
struct FillRange {
  uint32_t address;
  uint32_t length;
  uint8_t value;
};

// Count the instructions executed in [begin, end), e.g. one routine.
struct ProfileRange {
  std::string name;
  uint32_t begin;
  uint32_t end;
};

struct Config {
  uint32_t ram_bytes = kDefaultRamBytes;       // at most kMaxRamBytes
  uint32_t load_address = kDefaultLoadAddress;  // for raw images
  uint32_t link_base = kDefaultLinkBase;
  uint32_t kernel_entry = kDefaultKernelEntry;
  std::array<uint32_t, 4> args = kDefaultArgs;  // a0..a3 on entry
  uint32_t status = kDefaultStatus;             // CP0 Status on entry
  // Stack pointer on entry; 0 means 16 bytes below the top of RAM (KSEG0).
  uint32_t initial_sp = 0;
  uint64_t max_instructions = kDefaultMaxInstructions;
  // After the kernel is entered, keep running until it halts, faults or
  // uses up the budget, instead of stopping there.
  bool run_kernel = false;
  UartConfig uart;
  std::vector<FillRange> fills;
  // Sample the stack pointer at every block to find its lowest value.
  bool track_min_sp = false;
  std::vector<ProfileRange> profile;
  // Logs stop growing at these sizes; the counts of dropped entries remain.
  size_t cache_log_limit = 1u << 24;
  size_t cp0_log_limit = 1u << 20;
  // Called with each console byte as it is sent.
  std::function<void(uint8_t)> console_sink;
};

// RAM must stay below the UART's physical address.
constexpr uint32_t kMaxRamBytes = 0x18000000;

enum class StopReason {
  None,           // not run yet
  KernelEntered,  // reached the kernel entry after running at the link base
  Halted,         // a branch or jump to itself
  Returned,       // a function called through call() returned
  Budget,         // the instruction budget ran out
  Fault,          // see FaultKind
};

enum class FaultKind {
  None,
  UartAccess,     // a UART access other than a word load of LSR / store of THR
  UnmappedRead,   // outside RAM and the UART
  UnmappedWrite,
  UnmappedFetch,
  CpuException,   // `exception` holds the emulator's exception number
  Emulator,       // any other error the emulator reported
};

struct StopInfo {
  StopReason reason = StopReason::None;
  FaultKind fault = FaultKind::None;
  uint32_t pc = 0;       // the instruction at which the run ended
  uint32_t address = 0;  // the data address of a faulting access
  int exception = -1;    // for FaultKind::CpuException
  std::string message;   // one line saying what happened
};

// Registers when execution first reached the kernel entry.
struct KernelEntry {
  std::array<uint32_t, 4> args;  // a0..a3
  uint32_t ra;
  uint32_t sp;
  uint64_t instructions;  // executed before the kernel's first instruction
};

enum class CacheEventKind { Cache, Sync, HazardJump };

// One executed CACHE (op = the rt field, address = base + offset), SYNC
// (op = the sync type, address 0) or jump with an instruction hazard
// barrier, JR.HB or JALR.HB (op = the link register, 0 for JR.HB;
// address = the target).
struct CacheEvent {
  CacheEventKind kind;
  uint32_t pc;
  unsigned op;
  uint32_t address;
  bool operator==(const CacheEvent&) const = default;
};

// One executed MTC0: Status is (12, 0), Cause (13, 0), Count (9, 0),
// Compare (11, 0), WatchLo (18, 0), WatchHi (19, 0).
struct Cp0Write {
  uint32_t pc;
  unsigned reg;
  unsigned sel;
  uint32_t value;
  bool operator==(const Cp0Write&) const = default;
};

enum class Gpr : unsigned {
  zero, at, v0, v1, a0, a1, a2, a3,
  t0, t1, t2, t3, t4, t5, t6, t7,
  s0, s1, s2, s3, s4, s5, s6, s7,
  t8, t9, k0, k1, gp, sp, fp, ra,
};

struct CallOptions {
  uint32_t stack_top = 0;  // 0: the default call stack (below the top of RAM)
  uint64_t max_instructions = 100'000'000;
};

struct CallResult {
  StopInfo stop;
  uint32_t v0;
  uint32_t v1;
  uint64_t instructions;
  bool returned() const { return stop.reason == StopReason::Returned; }
};

class Board {
 public:
  explicit Board(Config config = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const Config& config() const;

  // Loading: each sets the entry point (the load address of a raw image,
  // e_entry of an ELF file). load() and load_file() tell ELF from raw by
  // the ELF magic. All throw Error.
  void load_raw(std::span<const uint8_t> image);
  void load_raw(std::span<const uint8_t> image, uint32_t address);
  void load_elf(std::span<const uint8_t> file);
  void load(std::span<const uint8_t> bytes);
  void load_file(const std::string& path);

  uint32_t entry() const;
  // Symbols of the last ELF file loaded.
  std::optional<uint32_t> symbol(std::string_view name) const;
  uint32_t symbol_address(std::string_view name) const;  // throws Error

  // Memory, by KSEG0/KSEG1 (or physical) address; throws Error outside RAM.
  void write_memory(uint32_t address, std::span<const uint8_t> bytes);
  std::vector<uint8_t> read_memory(uint32_t address, uint32_t length) const;
  void write_word(uint32_t address, uint32_t value);
  uint32_t read_word(uint32_t address) const;
  // Copy into a scratch area in the upper half of RAM, returning the address;
  // put_string adds a NUL.
  uint32_t put_bytes(std::span<const uint8_t> bytes);
  uint32_t put_string(std::string_view text);

  uint32_t reg(Gpr r) const;
  void set_reg(Gpr r, uint32_t value);
  uint32_t pc() const;
  uint32_t cp0_status() const;
  void set_cp0_status(uint32_t value);

  // Enter the loaded image at its entry point as the first-stage boot loader
  // does (a0..a3, Status and sp from the config) and run until it stops.
  const StopInfo& run();

  // Call the function at `function` (or named by an ELF symbol) with the o32
  // convention: the first four arguments in a0..a3, the rest on the stack
  // from sp + 16, ra = kReturnAddress; the result is in v0.
  CallResult call(uint32_t function, std::span<const uint32_t> args = {},
                  const CallOptions& options = {});
  CallResult call(std::string_view symbol, std::span<const uint32_t> args = {},
                  const CallOptions& options = {});

  // What the last run() or call() recorded.
  const StopInfo& stop() const;
  const std::string& console() const;
  const std::vector<UartAccess>& uart_log() const;
  const std::vector<CacheEvent>& cache_log() const;
  const std::vector<Cp0Write>& cp0_log() const;
  uint64_t instructions() const;
  const std::optional<KernelEntry>& kernel_entry() const;
  std::optional<uint32_t> min_sp() const;  // with Config::track_min_sp
  // Instructions counted per Config::profile range, in the config's order.
  std::vector<uint64_t> profile_counts() const;

  // The state behind the board, opaque to users.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

std::string_view to_string(StopReason reason);
std::string_view to_string(FaultKind kind);

}  // namespace board
