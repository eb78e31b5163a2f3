// CACHE, SYNC and MTC0 are logged in order, with the values they used.
#include <gtest/gtest.h>

#include <ostream>

#include "board/board.hpp"
#include "programs.hpp"

namespace board {
namespace {

// Values of the op field of a CACHE word, bits 20..16. The low two bits pick the cache, 1 for
// primary data and 0 for primary instruction, and the upper three the operation: 0x15 is operation
// 5 on data, 0x10 operation 4 on instructions.
constexpr unsigned kWritebackInvalidateD = 0x15;
constexpr unsigned kInvalidateI = 0x10;

CacheEvent cache(uint32_t pc, unsigned op, uint32_t address) {
  return {CacheEventKind::Cache, pc, op, address};
}

TEST(CacheLog, RecordsOpAndEffectiveAddressWithTheBaseAsItIsThen) {
  Board b;
  test::load_elf(b, "cache");
  const uint32_t base = 0x80001000;
  const uint32_t f = b.symbol_address("cache_ops");
  ASSERT_TRUE(b.call("cache_ops", std::vector<uint32_t>{base}).returned());
  // Addresses are logged as computed, not rounded down to a cache line: the third event is at
  // 0x8000101C and the last at 0x80001028. The word at f + 20 is the return jump; its delay slot
  // still executes, so the event at f + 24 must not be lost.
  const std::vector<CacheEvent> expected = {
      cache(f, kWritebackInvalidateD, base),
      cache(f + 4, kInvalidateI, base),
      cache(f + 12, kWritebackInvalidateD, base + 32 - 4),
      {CacheEventKind::Sync, f + 16, 0, 0},
      cache(f + 24, kInvalidateI, base + 32 + 8),  // in the return's delay slot
  };
  EXPECT_EQ(b.cache_log(), expected);
}

TEST(CacheLog, EveryPassOfALoopIsLoggedOnEveryCall) {
  Board b;
  test::load_elf(b, "cache");
  const uint32_t f = b.symbol_address("flush_lines");
  // Three lines of 32 bytes from 0x80060040 give 0x80060040, 0x80060060 and 0x80060080, with two
  // events for each.
  std::vector<CacheEvent> expected;
  for (uint32_t line = 0x80060040; line < 0x80060040 + 3 * 32; line += 32) {
    expected.push_back(cache(f, kWritebackInvalidateD, line));
    expected.push_back(cache(f + 4, kInvalidateI, line));
  }
  // The same list is expected after the second call, so the log must start afresh with a call
  // rather than grow to twelve events.
  for (int call = 0; call < 2; ++call) {
    ASSERT_TRUE(b.call("flush_lines", std::vector<uint32_t>{0x80060040, 3}).returned());
    EXPECT_EQ(b.cache_log(), expected) << "call " << call;
  }
}

TEST(Cp0Log, RecordsEachMtc0WithRegisterSelectAndValue) {
  Board b;
  test::load_elf(b, "cache");
  const uint32_t f = b.symbol_address("cp0_clear");
  ASSERT_TRUE(b.call("cp0_clear", std::vector<uint32_t>{0x1234}).returned());
  // Fields are pc, register, select and value. Only register 9 (Count) receives the argument; the
  // others get zero, so a log that mixed up source registers would show. MTC0 must leave the cache
  // log empty.
  const std::vector<Cp0Write> expected = {
      {f, 18, 0, 0}, {f + 4, 19, 0, 0}, {f + 8, 13, 0, 0}, {f + 12, 9, 0, 0x1234}, {f + 16, 11, 0, 0},
  };
  EXPECT_EQ(b.cp0_log(), expected);
  EXPECT_TRUE(b.cache_log().empty());
}

// before is the Status the board starts with, after the value the program computes from it and
// writes.
struct StatusCase {
  const char* name;
  uint32_t before;
  uint32_t after;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusWrite : public testing::TestWithParam<StatusCase> {};

// The board's entry Status reaches the program, and what the program writes
// is what Status reads afterwards.
TEST_P(StatusWrite, EntryValueReachesTheProgramAndItsWriteSticks) {
  Config config;
  config.status = GetParam().before;
  Board b(config);
  test::load_elf(b, "cache");
  ASSERT_TRUE(b.call("status_setup").returned());
  ASSERT_EQ(b.cp0_log().size(), 1u);
  EXPECT_EQ(b.cp0_log()[0].reg, 12u);
  EXPECT_EQ(b.cp0_log()[0].value, GetParam().after);
  EXPECT_EQ(b.cp0_status(), GetParam().after);
}

// The program sets bit 28 (CU0), clears the low bits such as ERL and IE and keeps the rest:
// 0x00400004 becomes 0x10400000, and 0x0000FF01 becomes 0x1000FF00 with its interrupt mask intact.
INSTANTIATE_TEST_SUITE_P(Values, StatusWrite,
                         testing::Values(StatusCase{"AfterReset", 0x00400004, 0x10400000},
                                         StatusCase{"InterruptsOn", 0x0000FF01, 0x1000FF00},
                                         StatusCase{"Cu0Only", 0x10000000, 0x10000000}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace board

namespace board {
namespace {

// What is logged is decoded from memory when it runs, not when first seen.
TEST(CacheLog, AnInstructionReplacedSinceLastRunIsNoLongerLogged) {
  Board b;
  test::load_elf(b, "cache");
  const uint32_t f = b.symbol_address("cache_ops");
  ASSERT_TRUE(b.call("cache_ops", std::vector<uint32_t>{0x80001000}).returned());
  ASSERT_EQ(b.cache_log().size(), 5u);
  constexpr uint32_t kNop = 0;
  // The first logged instruction sits at f itself, so replacing it leaves four events, starting at
  // f + 4. The call before this matters: it makes the emulator see the old word first.
  b.write_word(f, kNop);
  ASSERT_TRUE(b.call("cache_ops", std::vector<uint32_t>{0x80001000}).returned());
  ASSERT_EQ(b.cache_log().size(), 4u);
  EXPECT_EQ(b.cache_log()[0].pc, f + 4);
}

}  // namespace
}  // namespace board
