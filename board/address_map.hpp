// How the board's addresses relate: KSEG0 (cached) and KSEG1 (uncached)
// both reach physical memory by dropping the top three address bits.
#pragma once

#include <cstdint>
#include <optional>

namespace board {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kKseg1 = 0xA0000000;
constexpr uint32_t kKseg2 = 0xC0000000;
constexpr uint32_t kSegmentBits = 0xE0000000;
constexpr uint32_t kPhysicalBits = 0x1FFFFFFF;
constexpr uint32_t kPageBytes = 0x1000;
constexpr uint32_t kWordBytes = 4;

constexpr bool in_kseg0(uint32_t address) { return (address & kSegmentBits) == kKseg0; }
constexpr bool in_kseg1(uint32_t address) { return (address & kSegmentBits) == kKseg1; }

// The physical address behind a KSEG0/KSEG1 address; any lower address is
// taken as physical already (kernel mode with ERL set maps it one to one).
// Nothing is known behind the mapped segment KSEG2 and above.
constexpr std::optional<uint32_t> physical(uint32_t address) {
  if (address >= kKseg2) return std::nullopt;
  if (address >= kKseg0) return address & kPhysicalBits;
  return address;
}

static_assert(physical(0x80060000) == 0x00060000);
static_assert(physical(0xB8020014) == 0x18020014);

}  // namespace board
