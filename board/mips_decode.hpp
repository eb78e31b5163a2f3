// Decoding of the few MIPS32 instruction words the board has to recognise:
// cache maintenance, SYNC, jumps with a hazard barrier and MTC0 (logged
// when executed), loads and stores
// (to find the instruction behind a faulting access) and self-loops (halts).
#pragma once

#include <cstdint>
#include <optional>

namespace board::mips {

constexpr unsigned opcode(uint32_t w) { return w >> 26; }
constexpr unsigned rs(uint32_t w) { return (w >> 21) & 31; }
constexpr unsigned rt(uint32_t w) { return (w >> 16) & 31; }
constexpr unsigned rd(uint32_t w) { return (w >> 11) & 31; }
constexpr int32_t simm16(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

// Primary opcodes.
constexpr unsigned kOpSpecial = 0x00;
constexpr unsigned kOpJ = 0x02;
constexpr unsigned kOpBeq = 0x04;
constexpr unsigned kOpCache = 0x2F;

// SYNC: SPECIAL with function 0x0F; bits 10..6 hold the sync type.
constexpr uint32_t kSyncMask = 0xFFFFF83F;
constexpr uint32_t kSyncBits = 0x0000000F;
// MTC0 rt, rd, sel: COP0 with the MT sub-opcode; bits 10..3 are zero.
constexpr uint32_t kMtc0Mask = 0xFFE007F8;
constexpr uint32_t kMtc0Bits = 0x40800000;

// JR.HB rs and JALR.HB rd, rs: SPECIAL with function 0x08 or 0x09 and the
// hint field (bits 10..6) 0x10; JR.HB has rt and rd zero, JALR.HB rt zero.
constexpr uint32_t kJrHbMask = 0xFC1FFFFF;
constexpr uint32_t kJrHbBits = 0x00000408;
constexpr uint32_t kJalrHbMask = 0xFC1F07FF;
constexpr uint32_t kJalrHbBits = 0x00000409;

constexpr bool is_cache(uint32_t w) { return opcode(w) == kOpCache; }
constexpr bool is_hazard_jump(uint32_t w) {
  return (w & kJrHbMask) == kJrHbBits || (w & kJalrHbMask) == kJalrHbBits;
}
constexpr bool is_sync(uint32_t w) { return (w & kSyncMask) == kSyncBits; }
constexpr bool is_mtc0(uint32_t w) { return (w & kMtc0Mask) == kMtc0Bits; }
constexpr unsigned sync_type(uint32_t w) { return (w >> 6) & 31; }
constexpr unsigned mtc0_sel(uint32_t w) { return w & 7; }

// Whether executing this word must be reported to the board's logs.
constexpr bool is_logged(uint32_t w) {
  return is_cache(w) || is_sync(w) || is_hazard_jump(w) || is_mtc0(w);
}

// A branch or jump whose target is its own address: `beq r, r, .` (which
// includes `b .`) or `j .` at `pc`.
constexpr bool is_self_loop(uint32_t w, uint32_t pc) {
  if (opcode(w) == kOpBeq && rs(w) == rt(w) && simm16(w) == -1) return true;
  if (opcode(w) == kOpJ) {
    const uint32_t target = ((pc + 4) & 0xF0000000) | ((w & 0x03FFFFFF) << 2);
    return target == pc;
  }
  return false;
}

// A load or store: base register, offset, width in bytes and direction.
// The unaligned word forms (lwl/lwr/swl/swr) report width 4.
struct MemoryAccess {
  unsigned base;
  int32_t offset;
  unsigned width;
  bool store;
  bool partial;  // lwl/lwr/swl/swr: any alignment is legal
};

constexpr std::optional<MemoryAccess> memory_access(uint32_t w) {
  unsigned width = 0;
  bool store = false;
  const unsigned op = opcode(w);
  const bool partial = op == 0x22 || op == 0x26 || op == 0x2A || op == 0x2E;
  switch (op) {
    case 0x20: case 0x24: width = 1; break;                      // lb lbu
    case 0x21: case 0x25: width = 2; break;                      // lh lhu
    case 0x22: case 0x23: case 0x26: case 0x30: width = 4; break; // lwl lw lwr ll
    case 0x28: width = 1; store = true; break;                   // sb
    case 0x29: width = 2; store = true; break;                   // sh
    case 0x2A: case 0x2B: case 0x2E: case 0x38:                  // swl sw swr sc
      width = 4; store = true; break;
    default: return std::nullopt;
  }
  return MemoryAccess{rs(w), simm16(w), width, store, partial};
}

static_assert(is_self_loop(0x1000FFFF, 0x80060000));   // b .
static_assert(!is_self_loop(0x1000FFFE, 0x80060000));  // b .-4
static_assert(is_self_loop(0x08018000, 0x80060000));   // j 0x80060000
static_assert(is_cache(0xBD150000) && is_sync(0x0000000F) && is_mtc0(0x40806000));
static_assert(!is_mtc0(0x40006000));  // mfc0
static_assert(is_hazard_jump(0x03200408) && is_hazard_jump(0x0320f809 | 0x400));  // jr.hb, jalr.hb $t9
static_assert(!is_hazard_jump(0x03200008) && !is_hazard_jump(0x0320f809));         // jr, jalr $t9

}  // namespace board::mips
