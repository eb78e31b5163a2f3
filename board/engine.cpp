// The emulator side of the board: hooks and the run loop.
//
// Cost matters: a boot runs some hundred million instructions, so nothing
// runs per instruction. One block hook counts instructions and checks the
// stop conditions; CACHE, SYNC and MTC0 get code hooks at exactly their own
// addresses, found by scanning each block the first time it runs.
#include <algorithm>
#include <cstring>

#include "board/address_map.hpp"
#include "board/board_impl.hpp"
#include "board/cpu_exception.hpp"
#include "board/hex.hpp"
#include "board/mips_decode.hpp"

namespace board {
namespace {

// Never a PC: the emulator's "run until" address is not used.
constexpr uint64_t kNoUntil = 0xFFFFFFFF;

// The user pointer is the `this` given to install_hooks(), so the Impl has to stay at the same
// address while the hooks are in place.
Board::Impl& impl(void* user) { return *static_cast<Board::Impl*>(user); }

void block_hook(uc_engine*, uint64_t address, uint32_t size, void* user) {
  impl(user).on_block(static_cast<uint32_t>(address), size);
}

void logged_hook(uc_engine*, uint64_t address, uint32_t, void* user) {
  impl(user).on_logged_instruction(static_cast<uint32_t>(address));
}

uint64_t uart_read_hook(uc_engine*, uint64_t offset, unsigned size, void* user) {
  return impl(user).on_uart_read(static_cast<uint32_t>(offset), size);
}

void uart_write_hook(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
  impl(user).on_uart_write(static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}

// Returning false tells Unicorn that the access was not repaired, so emulation ends with an error.
// execute() does not report that error, because on_unmapped() has already recorded the stop.
bool unmapped_hook(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* user) {
  impl(user).on_unmapped(type, static_cast<uint32_t>(address));
  return false;
}

void interrupt_hook(uc_engine*, uint32_t number, void* user) {
  impl(user).on_exception(static_cast<int>(number));
}

}  // namespace

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw Error(std::string(what) + ": " + uc_strerror(err));
}

void Board::Impl::install_hooks() {
  uc_hook h;
  // A begin address above the end address (1, 0) makes a Unicorn hook cover all addresses.
  check(uc_hook_add(uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(block_hook), this, 1, 0),
        "adding the block hook");
  check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(interrupt_hook), this, 1, 0),
        "adding the exception hook");
  check(uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(unmapped_hook), this, 1,
                    0),
        "adding the unmapped-access hook");
  // The callbacks get an offset into this window and no virtual address or pc, which is why the
  // UART handlers search the block with locate().
  check(uc_mmio_map(uc, kUartPhysicalBase, kUartWindowBytes, uart_read_hook, this,
                    uart_write_hook, this),
        "mapping the UART");
}

// Clears the results of the previous run. The stop reason has to be None again before execute(),
// since finish() and several hooks do nothing once a stop is recorded.
void Board::Impl::begin_record() {
  stop = {};
  uart.reset();
  cache_log.clear();
  cp0_log.clear();
  instructions = 0;
  kernel_entry.reset();
  min_sp.reset();
  profile_counts.assign(config.profile.size(), 0);
  ran_at_link_base = false;
  // `hooked` is kept, because the code hooks stay installed in the emulator; the new scan queues
  // only addresses that have none yet.
  std::fill(scanned.begin(), scanned.end(), 0);
}

void Board::Impl::finish(StopReason reason, FaultKind kind, uint32_t pc, uint32_t address,
                         std::string message) {
  // More callbacks can arrive after the first stop, and they must not replace the cause with one
  // of its consequences.
  if (stop.reason != StopReason::None) return;
  stop.reason = reason;
  stop.fault = kind;
  stop.pc = pc;
  stop.address = address;
  stop.message = std::move(message);
  uc_emu_stop(uc);
}

// Runs until a stop is recorded, going round again whenever scan_block() asks for a restart.
// Unicorn gets no time or instruction limit (the two zeros); on_block() enforces the budget
// instead.
void Board::Impl::execute(uint32_t start, uint64_t run_budget) {
  budget = run_budget;
  uint32_t pc = start;
  for (;;) {
    // Dropping blocks by range: a full flush of the translation cache costs
    // seconds in this Unicorn version.
    for (const auto& [begin, end] : stale) uc_ctl_remove_cache(uc, begin, end);
    stale.clear();
    const uc_err err = uc_emu_start(uc, pc, kNoUntil, 0, 0);
    if (restart_at && stop.reason == StopReason::None) {
      // New logged instructions were found in the block about to run: hook
      // them, drop the block as translated without the hooks, and rerun it.
      for (uint32_t address : pending) {
        uc_hook h;
        check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(logged_hook), this,
                          address, address),
              "adding a code hook");
      }
      pending.clear();
      // block_size still belongs to the block that asked for the restart, as on_block() set it
      // just before. That block was not counted yet, so rerunning it does not count it twice.
      uc_ctl_remove_cache(uc, *restart_at, *restart_at + block_size);
      pc = *restart_at;
      restart_at.reset();
      continue;
    }
    restart_at.reset();
    pending.clear();
    // Unicorn came back without any hook giving a reason, so the stop is recorded here; callers
    // then find a reason other than None after execute().
    if (stop.reason == StopReason::None) {
      uint32_t at = 0;
      uc_reg_read(uc, UC_MIPS_REG_PC, &at);
      finish(StopReason::Fault, FaultKind::Emulator, at, 0,
             err == UC_ERR_OK ? "the emulator stopped for no known reason"
                              : std::string("emulator error: ") + uc_strerror(err));
    }
    return;
  }
}

// Runs before the instructions of the block, so registers hold their values on entry. The order of
// the checks matters: the stop conditions come first, then the scan that may demand a rerun, and
// counting last, so that a block which is stopped or rerun is not counted on this pass.
void Board::Impl::on_block(uint32_t pc, uint32_t size) {
  block_pc = pc;
  block_size = size;
  if (pc == kReturnAddress) {
    finish(StopReason::Returned, FaultKind::None, pc, 0,
           calling ? "function returned" : "the image returned to the first-stage boot loader");
    return;
  }
  // The kernel's entry address is honoured only after code has run at or above link_base in the
  // same segment. A block at that address before then is not taken for the kernel.
  if (pc >= config.link_base && (pc & kSegmentBits) == (config.link_base & kSegmentBits))
    ran_at_link_base = true;
  if (pc == config.kernel_entry && ran_at_link_base && !kernel_entry) {
    // The block has not run yet, so these are the values handed to the kernel, and the instruction
    // count leaves out the kernel's first block.
    kernel_entry = KernelEntry{{gpr(Gpr::a0), gpr(Gpr::a1), gpr(Gpr::a2), gpr(Gpr::a3)},
                               gpr(Gpr::ra), gpr(Gpr::sp), instructions};
    if (!config.run_kernel) {
      finish(StopReason::KernelEntered, FaultKind::None, pc, 0, "kernel entered at " + hex(pc));
      return;
    }
    // The kernel was written over code that ran before: look at it afresh.
    std::fill(scanned.begin(), scanned.end(), 0);
  }
  // Only the first word of the block is looked at. A branch to itself further in is caught on its
  // next round, when its own address begins a block.
  const auto word = word_at(pc);
  if (word && mips::is_self_loop(*word, pc)) {
    finish(StopReason::Halted, FaultKind::None, pc, 0, "halted at " + hex(pc) + " (branch to itself)");
    return;
  }
  const uint64_t count = size / kWordBytes;
  // Whole blocks are weighed before they run, so the budget is never exceeded. With a budget of
  // 100 and 98 counted, a block of 2 instructions runs and one of 3 stops the run at 98.
  if (instructions + count > budget) {
    finish(StopReason::Budget, FaultKind::None, pc, 0,
           "instruction budget of " + std::to_string(budget) + " used up at " + hex(pc));
    return;
  }
  if (scan_block(pc, size)) return;
  instructions += count;
  count_block(pc, size);
}

// Returns true when the block has to be rerun with new code hooks. Code outside RAM, or reached
// through a segment other than KSEG0 and KSEG1, is not scanned and simply runs.
bool Board::Impl::scan_block(uint32_t pc, uint32_t size) {
  const auto phys = physical(pc);
  if (!phys || !(in_kseg0(pc) || in_kseg1(pc)) || *phys + size > ram.size()) return false;
  // The two segments have separate bits because code hooks go by virtual address. With 64 MiB of
  // RAM (16777216 words), pc 0x80000100 gives bit 64, and 0xA0000100 gives 16777216 + 64 =
  // 16777280, which is bit 0 of cell 262145.
  const size_t bit = (in_kseg1(pc) ? ram.size() / kWordBytes : 0) + *phys / kWordBytes;
  uint64_t& cell = scanned[bit / 64];
  const uint64_t mask = uint64_t{1} << (bit % 64);
  if (cell & mask) return false;
  // Marked before the restart, so the rerun passes straight through instead of restarting for
  // ever. Only the start address is marked; a block that begins elsewhere in the same code gets
  // its own scan.
  cell |= mask;
  for (uint32_t offset = 0; offset < size; offset += kWordBytes) {
    const uint32_t address = pc + offset;
    const auto word = word_at(address);
    if (word && mips::is_logged(*word) && hooked.insert(address).second) pending.push_back(address);
  }
  if (pending.empty()) return false;
  restart_at = pc;
  uc_emu_stop(uc);
  return true;
}

void Board::Impl::count_block(uint32_t pc, uint32_t size) {
  if (config.track_min_sp) {
    // The stack pointer is sampled on block entry, so a decrease inside a block shows up at the
    // start of the next one.
    const uint32_t sp = gpr(Gpr::sp);
    if (!min_sp || sp < *min_sp) min_sp = sp;
  }
  if (profile_order.empty()) return;
  const auto contains = [&](size_t i) {
    const ProfileRange& r = config.profile[profile_order[i]];
    return pc >= r.begin && pc < r.end;
  };
  // The range of the last hit is tried first, which spares the search while execution stays within
  // one range.
  if (!contains(profile_hint)) {
    // The last range whose begin is at or below pc.
    const auto it = std::upper_bound(
        profile_order.begin(), profile_order.end(), pc,
        [&](uint32_t v, size_t index) { return v < config.profile[index].begin; });
    // The search needs profile_order sorted by begin. With begins 0x100, 0x200 and 0x300, pc 0x250
    // finds the third entry and steps back to the second. A pc below the first begin, or in a gap
    // between ranges, is not counted.
    if (it == profile_order.begin()) return;
    profile_hint = static_cast<size_t>(it - profile_order.begin()) - 1;
    if (!contains(profile_hint)) return;
  }
  // The whole block goes to the range that holds its first instruction, even if it runs on past
  // the end of that range.
  profile_counts[profile_order[profile_hint]] += size / kWordBytes;
}

void Board::Impl::on_logged_instruction(uint32_t pc) {
  if (stop.reason != StopReason::None) return;
  // Memory may have changed since the hook was placed: decode what is there.
  const auto word = word_at(pc);
  if (!word) return;
  const uint32_t w = *word;
  if (mips::is_cache(w)) {
    // Once a log is full, further events are dropped and the run goes on. The hook fires before
    // the instruction executes, so gpr() gives its input operands.
    if (cache_log.size() < config.cache_log_limit)
      cache_log.push_back({CacheEventKind::Cache, pc, mips::rt(w),
                           gpr(mips::rs(w)) + static_cast<uint32_t>(mips::simm16(w))});
  } else if (mips::is_sync(w)) {
    if (cache_log.size() < config.cache_log_limit)
      cache_log.push_back({CacheEventKind::Sync, pc, mips::sync_type(w), 0});
  } else if (mips::is_hazard_jump(w)) {
    if (cache_log.size() < config.cache_log_limit)
      cache_log.push_back({CacheEventKind::HazardJump, pc, mips::rd(w), gpr(mips::rs(w))});
  } else if (mips::is_mtc0(w)) {
    if (cp0_log.size() < config.cp0_log_limit)
      cp0_log.push_back({pc, mips::rd(w), mips::mtc0_sel(w), gpr(mips::rt(w))});
  }
}

// Walks the current block in address order and returns the first match. If none fits, or a word
// cannot be read, the result is the start of the block with `found` false, so callers can still
// name a pc.
template <class Match>
LocatedAccess Board::Impl::locate(Match match) {
  for (uint32_t offset = 0; offset < block_size; offset += kWordBytes) {
    const uint32_t pc = block_pc + offset;
    const auto word = word_at(pc);
    if (!word) break;
    const auto access = mips::memory_access(*word);
    if (!access) continue;
    // Unsigned addition wraps as the CPU's does: base 0x80001000 with offset -4 gives 0x80000FFC.
    const uint32_t address = gpr(access->base) + static_cast<uint32_t>(access->offset);
    if (match(*access, address)) return {pc, address, true};
  }
  return {block_pc, 0, false};
}

namespace {

// Whether a load or store at `address` reaches the physical word `target`.
bool reaches(const mips::MemoryAccess& access, uint32_t address, uint32_t target, bool store) {
  // Physical addresses are compared, so the same register matches whether it is reached through
  // KSEG0 or KSEG1.
  const auto phys = physical(address);
  if (access.store != store || !phys) return false;
  // A partial access may name any byte of its word, so the low two bits are ignored: 0x1003 and
  // 0x1000 both reach the word at 0x1000.
  return access.partial ? (*phys & ~3u) == (target & ~3u) : *phys == target;
}

std::string uart_fault_message(const UartAccess& a, bool cached) {
  std::string what = std::to_string(a.width * 8) + "-bit " + (a.write ? "store to" : "load from");
  std::string where = a.offset == kThrOffset   ? "THR"
                      : a.offset == kLsrOffset ? "LSR"
                                               : "UART register +" + hex(a.offset, 2);
  return "illegal UART access: " + what + " " + where + (cached ? " through KSEG0" : "") +
         " at pc " + hex(a.pc);
}

}  // namespace

uint32_t Board::Impl::on_uart_read(uint32_t offset, unsigned width) {
  // After a stop the UART model is left alone, so its record ends with the access that caused the
  // stop.
  if (stop.reason != StopReason::None) return 0;
  const uint32_t target = kUartPhysicalBase + offset;
  const auto at = locate([&](const mips::MemoryAccess& a, uint32_t address) {
    return reaches(a, address, target, false);
  });
  // The callback's offset is the same for both segments, so only the located address can show that
  // the access went through KSEG0. When nothing was located, the access counts as uncached.
  const bool cached = at.found && in_kseg0(at.address);
  bool legal = false;
  const uint32_t value = uart.read(offset, width, cached, at.pc, legal);
  // The model decides what is legal. If the instruction was not found, the physical address is
  // reported in place of the virtual one.
  if (!legal)
    finish(StopReason::Fault, FaultKind::UartAccess, at.pc, at.found ? at.address : target,
           uart_fault_message({offset, width, false, value, at.pc}, cached));
  return value;
}

void Board::Impl::on_uart_write(uint32_t offset, unsigned width, uint32_t value) {
  if (stop.reason != StopReason::None) return;
  const uint32_t target = kUartPhysicalBase + offset;
  const auto at = locate([&](const mips::MemoryAccess& a, uint32_t address) {
    return reaches(a, address, target, true);
  });
  const bool cached = at.found && in_kseg0(at.address);
  if (!uart.write(offset, width, value, cached, at.pc))
    finish(StopReason::Fault, FaultKind::UartAccess, at.pc, at.found ? at.address : target,
           uart_fault_message({offset, width, true, value, at.pc}, cached));
}

void Board::Impl::on_unmapped(uc_mem_type type, uint32_t address) {
  // For a fetch the bad address is itself the pc. No block starts there, so block_pc would still
  // name the code that ran before.
  if (type == UC_MEM_FETCH_UNMAPPED) {
    finish(StopReason::Fault, FaultKind::UnmappedFetch, address, address,
           "instruction fetch from unmapped address " + hex(address));
    return;
  }
  const bool store = type == UC_MEM_WRITE_UNMAPPED;
  const auto at = locate([&](const mips::MemoryAccess& a, uint32_t ea) {
    // The comparison uses the address as the hook reports it, without physical(), and must also
    // agree on the direction, so a load is not blamed for a store.
    return a.store == store && (a.partial ? (ea & ~3u) == (address & ~3u) : ea == address);
  });
  finish(StopReason::Fault, store ? FaultKind::UnmappedWrite : FaultKind::UnmappedRead, at.pc,
         address,
         std::string(store ? "store to" : "load from") + " unmapped address " + hex(address) +
             " at pc " + hex(at.pc));
}

void Board::Impl::on_exception(int number) {
  // Needed here as well as in finish(): the exception number is stored after that call and would
  // otherwise be attached to an earlier stop.
  if (stop.reason != StopReason::None) return;
  // The fallback for exceptions that cannot be pinned to an instruction, such as an overflow or a
  // trap, is the start of the block.
  LocatedAccess at{block_pc, 0, false};
  if (ends_block(number) && block_size >= kWordBytes) {
    // The last word of the block: a block at 0x80001000 of 16 bytes gives 0x8000100C.
    at.pc = block_pc + block_size - kWordBytes;
  } else if (is_address_error(number)) {
    // Partial accesses are left out because they may use any address. A 4-byte load at 0x80001002
    // matches, since 2 bytes remain. A misaligned fetch has no such access and can fall back to
    // the block start.
    at = locate([](const mips::MemoryAccess& a, uint32_t address) {
      return !a.partial && address % a.width != 0;
    });
  } else if (is_tlb_miss(number)) {
    // The board sets up no TLB: the access is the one into a mapped segment.
    const bool store = static_cast<CpuException>(number) == CpuException::TlbStore;
    // KSEG0 and KSEG1 bypass the TLB, so only addresses below or above those two can miss:
    // 0x00000010 qualifies, 0x80000010 does not.
    at = locate([&](const mips::MemoryAccess& a, uint32_t address) {
      return a.store == store && (address < kKseg0 || address >= kKseg2);
    });
  }
  finish(StopReason::Fault, FaultKind::CpuException, at.pc, at.address,
         "CPU exception " + std::to_string(number) + " (" + std::string(exception_name(number)) +
             ") at pc " + hex(at.pc));
  stop.exception = number;
}

}  // namespace board
