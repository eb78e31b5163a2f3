#include "board/uart.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace board {
namespace {

struct AccessCase {
  const char* name;
  uint32_t offset;
  unsigned width;
  bool write;
  bool cached;
  bool legal;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class UartLegality : public testing::TestWithParam<AccessCase> {};

TEST_P(UartLegality, OnlyWordLoadOfLsrAndWordStoreOfThrAreLegal) {
  const AccessCase& c = GetParam();
  UartModel uart({});
  bool legal = false;
  if (c.write) {
    legal = uart.write(c.offset, c.width, 'x', c.cached, 0x80001234);
  } else {
    uart.read(c.offset, c.width, c.cached, 0x80001234, legal);
  }
  EXPECT_EQ(legal, c.legal);
  ASSERT_EQ(uart.log().size(), 1u);
  EXPECT_EQ(uart.log()[0].offset, c.offset);
  EXPECT_EQ(uart.log()[0].width, c.width);
  EXPECT_EQ(uart.log()[0].write, c.write);
  EXPECT_EQ(uart.log()[0].pc, 0x80001234u);
  // Only a legal THR store reaches the console.
  EXPECT_EQ(uart.console(), c.write && c.legal ? "x" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, UartLegality,
    testing::Values(AccessCase{"thr_word_store", kThrOffset, 4, true, false, true},
                    AccessCase{"lsr_word_load", kLsrOffset, 4, false, false, true},
                    AccessCase{"thr_byte_store", kThrOffset, 1, true, false, false},
                    AccessCase{"thr_half_store", kThrOffset, 2, true, false, false},
                    AccessCase{"lsr_byte_load", kLsrOffset, 1, false, false, false},
                    AccessCase{"thr_word_load", kThrOffset, 4, false, false, false},
                    AccessCase{"lsr_word_store", kLsrOffset, 4, true, false, false},
                    AccessCase{"other_register_load", 0x08, 4, false, false, false},
                    AccessCase{"cached_thr_store", kThrOffset, 4, true, true, false},
                    AccessCase{"cached_lsr_load", kLsrOffset, 4, false, true, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

uint32_t read_lsr(UartModel& uart) {
  bool legal = false;
  return uart.read(kLsrOffset, 4, false, 0, legal);
}

TEST(UartModel, LsrIsBusyForTheConfiguredReadsAfterEachCharacter) {
  UartModel uart({.busy_reads = 4, .busy_values = {0x00, 0x40, 0xDF}});
  EXPECT_EQ(read_lsr(uart), kLsrIdle);  // idle before anything is sent
  for (int character = 0; character < 2; ++character) {
    ASSERT_TRUE(uart.write(kThrOffset, 4, 'a' + character, false, 0));
    // The sequence starts over with each character and wraps around.
    EXPECT_EQ(read_lsr(uart), 0x00u);
    EXPECT_EQ(read_lsr(uart), 0x40u);
    EXPECT_EQ(read_lsr(uart), 0xDFu);
    EXPECT_EQ(read_lsr(uart), 0x00u);
    EXPECT_EQ(read_lsr(uart), kLsrIdle);
    EXPECT_EQ(read_lsr(uart), kLsrIdle);
  }
}

TEST(UartModel, ConsoleTakesTheLowByteOfEachStoreAndSinkSeesItAtOnce) {
  UartModel uart({});
  std::string seen;
  uart.sink = [&](uint8_t byte) { seen.push_back(static_cast<char>(byte)); };
  uart.write(kThrOffset, 4, 0xFFFFFF80, false, 0);
  EXPECT_EQ(seen, "\x80");
  uart.write(kThrOffset, 4, 0x0000000A, false, 0);
  uart.write(kThrOffset, 4, 0x0000000D, false, 0);
  EXPECT_EQ(uart.console(), "\x80\n\r");
  EXPECT_EQ(seen, uart.console());
}

TEST(UartModel, LogStopsAtItsLimitAndCountsTheRest) {
  UartModel uart({.log_limit = 2});
  for (int i = 0; i < 5; ++i) uart.write(kThrOffset, 4, 'a' + i, false, 0);
  EXPECT_EQ(uart.log().size(), 2u);
  EXPECT_EQ(uart.dropped(), 3u);
  EXPECT_EQ(uart.console(), "abcde");  // the console is never cut
  uart.reset();
  EXPECT_TRUE(uart.log().empty());
  EXPECT_EQ(uart.dropped(), 0u);
}

}  // namespace
}  // namespace board
