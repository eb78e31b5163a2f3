// The board's inner state, shared by the public API (board.cpp) and the
// emulator callbacks and run loop (engine.cpp).
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/board.hpp"
#include "board/elf_file.hpp"
#include "board/uart.hpp"

namespace board {

// Throws Error naming `what` when the emulator reports a failure.
void check(uc_err err, const char* what);

// Where a load or store of the current block was found.
struct LocatedAccess {
  uint32_t pc;
  uint32_t address;  // its effective (virtual) address
  bool found;
};

struct Board::Impl {
  explicit Impl(Config c);
  ~Impl();

  // --- memory -------------------------------------------------------------
  // Host pointer to [address, address + length) of RAM, or nullptr.
  uint8_t* ram_at(uint32_t address, uint32_t length);
  uint8_t* ram_or_throw(uint32_t address, uint32_t length);
  // ram_or_throw() for writing: remembers the range as stale code.
  uint8_t* ram_for_write(uint32_t address, uint32_t length);
  std::optional<uint32_t> word_at(uint32_t address);
  uint32_t gpr(unsigned n) const;
  uint32_t gpr(Gpr r) const { return gpr(static_cast<unsigned>(r)); }
  void set_gpr(unsigned n, uint32_t value);
  uint32_t ram_top() const { return kKseg0Base + config.ram_bytes; }

  // --- running (engine.cpp) -------------------------------------------------
  void install_hooks();
  void begin_record();
  void execute(uint32_t start, uint64_t budget);
  // Records how the run ended (the first stop wins) and stops the emulator.
  void finish(StopReason reason, FaultKind kind, uint32_t pc, uint32_t address,
              std::string message);
  // Block hook work, split by concern.
  void on_block(uint32_t pc, uint32_t size);
  bool scan_block(uint32_t pc, uint32_t size);
  void count_block(uint32_t pc, uint32_t size);
  void on_logged_instruction(uint32_t pc);
  uint32_t on_uart_read(uint32_t offset, unsigned width);
  void on_uart_write(uint32_t offset, unsigned width, uint32_t value);
  void on_unmapped(uc_mem_type type, uint32_t address);
  void on_exception(int number);
  // The load or store of the current block whose effective address, with the
  // registers as they are now, satisfies `match`.
  template <class Match>
  LocatedAccess locate(Match match);

  static constexpr uint32_t kKseg0Base = 0x80000000;

  Config config;
  uc_engine* uc = nullptr;
  std::vector<uint8_t> ram;
  std::vector<uint8_t> return_page;
  UartModel uart;
  std::map<std::string, uint32_t, std::less<>> symbols;
  uint32_t entry = 0;
  uint32_t arena_next = 0;  // next free byte of the put_bytes() area

  // --- record of the current run ----------------------------------------
  StopInfo stop;
  std::vector<CacheEvent> cache_log;
  std::vector<Cp0Write> cp0_log;
  uint64_t instructions = 0;
  uint64_t budget = 0;
  std::optional<KernelEntry> kernel_entry;
  std::optional<uint32_t> min_sp;
  std::vector<uint64_t> profile_counts;
  bool ran_at_link_base = false;
  bool calling = false;  // a call() rather than a boot

  // --- block hook state ---------------------------------------------------
  uint32_t block_pc = 0;    // the block being executed
  uint32_t block_size = 0;  // its size in bytes
  std::vector<size_t> profile_order;  // config.profile indices by begin
  size_t profile_hint = 0;            // index into profile_order of the last hit

  // Blocks already scanned for logged instructions: one bit per RAM word,
  // for KSEG0 and then KSEG1.
  std::vector<uint64_t> scanned;
  std::unordered_set<uint32_t> hooked;  // addresses with a code hook
  std::vector<uint32_t> pending;        // found, hook not yet installed
  std::optional<uint32_t> restart_at;   // block to rerun once they are
  // RAM written from the host since the last run, [begin, end) in KSEG0:
  // blocks translated from there are dropped before running again.
  std::vector<std::pair<uint32_t, uint32_t>> stale;
};

}  // namespace board
