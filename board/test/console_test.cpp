// The console on the hello program: bytes through THR, LSR polled.
#include <gtest/gtest.h>

#include "board/board.hpp"
#include "programs.hpp"

namespace board {
namespace {

// The last two bytes have the top bit set, so sign extension on the way to THR would show, and the
// newline pair would reveal any line-end conversion.
const std::string kHello = "Hi\n\r\x80\xff";

// Keeps the stores of the log in order. Any store counts, whatever its offset; the caller checks
// that the offset is THR.
std::vector<UartAccess> thr_stores(const Board& b) {
  std::vector<UartAccess> stores;
  for (const auto& a : b.uart_log())
    if (a.write) stores.push_back(a);
  return stores;
}

TEST(Console, ThrStoresReachTheConsoleAsSent) {
  Board b;
  b.load_file(test::program_path("hello.bin"));
  b.run();
  EXPECT_EQ(b.stop().reason, StopReason::Halted);
  EXPECT_EQ(b.console(), kHello);
  const auto stores = thr_stores(b);
  ASSERT_EQ(stores.size(), kHello.size());
  for (size_t i = 0; i < stores.size(); ++i) {
    EXPECT_EQ(stores[i].offset, kThrOffset);
    EXPECT_EQ(stores[i].width, 4u);
    EXPECT_EQ(stores[i].value, static_cast<uint8_t>(kHello[i]));  // lbu: zero-extended
  }
}

TEST(Console, BusyLsrIsPolledThroughBeforeTheNextCharacter) {
  Config config;
  config.uart.busy_reads = 3;
  Board b(config);
  test::load_elf(b, "hello");
  b.run();
  ASSERT_EQ(b.stop().reason, StopReason::Halted);
  EXPECT_EQ(b.stop().pc, b.symbol_address("done"));
  EXPECT_EQ(b.console(), kHello);

  // After every character: the three busy values in order, then idle; and
  // no character is stored without a THRE read just before it.
  const auto& log = b.uart_log();
  // Counted separately so that a log without stores cannot pass by skipping the loop's checks.
  size_t characters = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (!log[i].write) continue;
    ++characters;
    // Guards the i - 1 below: a store as the very first access would have no LSR read before it.
    ASSERT_GT(i, 0u);
    EXPECT_FALSE(log[i - 1].write);
    EXPECT_NE(log[i - 1].value & kLsrThre, 0u);
    // Four reads must follow each store, at i + 1 to i + 4, even after the last character, because
    // the program waits for idle before it halts.
    ASSERT_GE(log.size(), i + 5);
    // None of the three busy values has THRE (0x20) set, although 0xDF has all the other bits set.
    // A program that waited for any nonzero LSR would stop polling at 0x40 and fail here.
    const uint32_t expected[] = {0x00, 0x40, 0xDF, kLsrIdle};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_FALSE(log[i + 1 + k].write);
      EXPECT_EQ(log[i + 1 + k].offset, kLsrOffset);
      EXPECT_EQ(log[i + 1 + k].value, expected[k]) << "read " << k << " after character " << i;
    }
  }
  EXPECT_EQ(characters, kHello.size());
}

TEST(Console, RawAndElfImagesRunAlike) {
  Board raw;
  // load receives only bytes, no file name, so the raw image and the ELF have to be told apart by
  // their content.
  raw.load(test::read_program("hello.bin"));
  Board elf;
  elf.load(test::read_program("hello.elf"));
  EXPECT_EQ(raw.entry(), elf.entry());
  raw.run();
  elf.run();
  EXPECT_EQ(raw.stop().reason, StopReason::Halted);
  EXPECT_EQ(elf.stop().reason, StopReason::Halted);
  EXPECT_EQ(raw.stop().pc, elf.stop().pc);
  EXPECT_EQ(raw.console(), elf.console());
  EXPECT_EQ(raw.uart_log(), elf.uart_log());
  EXPECT_EQ(raw.instructions(), elf.instructions());
  // Two boards that both executed nothing would agree on everything above; this rules that out.
  EXPECT_GT(raw.instructions(), 0u);
}

TEST(Console, SinkReceivesEachByteWhileRunning) {
  Config config;
  std::string streamed;
  // The sink refers to streamed, which is declared before the board and therefore outlives it.
  config.console_sink = [&](uint8_t byte) { streamed.push_back(static_cast<char>(byte)); };
  Board b(config);
  b.load_file(test::program_path("hello.bin"));
  b.run();
  EXPECT_EQ(streamed, kHello);
}

}  // namespace
}  // namespace board
