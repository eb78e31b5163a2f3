// The console's target code on the emulated board: what reaches the UART's
// registers, access by access.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "tests/support/images.hpp"
#include "tests/support/target_functions.hpp"

namespace {

using board::Board;
using board::StopReason;
using board::UartAccess;

// Calls the console functions directly on the board, without a boot, and checks the UART register
// log or the resulting text. The fixture gives each test a new board with the linked image loaded,
// so functions can be found by symbol and their log starts empty. The busy-UART test builds its
// own board because the setting has to be in the configuration passed to the constructor.
constexpr uint32_t thr = 0x00;
// Line status is register 5 of a 16550-style UART; at four bytes per register that is offset 0x14.
constexpr uint32_t lsr = 0x14;
constexpr uint32_t thre = 0x20;

class ConsoleOnBoard : public testing::Test {
 protected:
  void SetUp() override { b_.load_elf(boot_test::read_file(image().linked_path())); }
  static const boot_test::Image& image() { return boot_test::demo_image(); }

  board::CallResult call(std::string_view function, std::vector<uint32_t> args) {
    return b_.call(boot_test::function_address(image(), function), args);
  }

  Board b_;
};

TEST_F(ConsoleOnBoard, StoresEachByteWidenedWithItsSign) {
  // Bytes from 0x80 up are stored sign-extended, so 0xe9 arrives as 0xffffffe9, while 0x7f stays
  // as it is. The final newline brings a 0x0d store of its own.
  const uint32_t text = b_.put_bytes(std::vector<uint8_t>{0xe9, 0x80, 0xff, 0x7f, 0x0a});
  ASSERT_TRUE(call("console_write", {0, text, 5}).returned());

  std::vector<uint32_t> stored;
  for (const UartAccess& a : b_.uart_log()) {
    EXPECT_EQ(a.width, 4u);
    if (a.write) {
      EXPECT_EQ(a.offset, thr);
      stored.push_back(a.value);
    } else {
      EXPECT_EQ(a.offset, lsr);
    }
  }
  EXPECT_EQ(stored, (std::vector<uint32_t>{0xffffffe9, 0xffffff80, 0xffffffff, 0x7f, 0x0a, 0x0d}));
}

TEST_F(ConsoleOnBoard, OneNulByteTouchesNoRegister) {
  const uint32_t text = b_.put_bytes(std::vector<uint8_t>{0x00});
  ASSERT_TRUE(call("console_write", {0, text, 1}).returned());
  // Not even a status read is allowed, so the byte must be skipped before any polling.
  EXPECT_TRUE(b_.uart_log().empty());
}

// With the UART busy after every character, each store comes right after a
// load that saw THRE, and the busy values are polled through before and
// after it.
TEST(ConsoleOnBusyBoard, WaitsForTheHoldingRegisterBeforeAndAfterEveryStore) {
  board::Config config;
  // After each store the status register reads busy three times before THRE returns.
  config.uart.busy_reads = 3;
  Board b(config);
  b.load_elf(boot_test::read_file(boot_test::demo_image().linked_path()));
  const uint32_t text = b.put_bytes(std::vector<uint8_t>{'h', 'i'});
  ASSERT_TRUE(b.call(boot_test::function_address(boot_test::demo_image(), "console_write"),
                     std::vector<uint32_t>{0, text, 2})
                  .returned());
  EXPECT_EQ(b.console(), "hi");

  const auto& log = b.uart_log();
  size_t stores = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (!log[i].write) continue;
    ++stores;
    ASSERT_GT(i, 0u);
    EXPECT_FALSE(log[i - 1].write);
    EXPECT_NE(log[i - 1].value & thre, 0u) << "store without THRE seen";
    // After the store: three busy reads, then one with THRE set.
    ASSERT_GE(log.size(), i + 5);
    for (size_t k = 1; k <= 3; ++k) EXPECT_EQ(log[i + k].value & thre, 0u);
    EXPECT_NE(log[i + 4].value & thre, 0u);
  }
  // One store per letter; a newline in the text would have added another for its carriage return.
  EXPECT_EQ(stores, 2u);
}

TEST_F(ConsoleOnBoard, OverlongStringEndsInTheFatalMessage) {
  const uint32_t format = b_.put_string("abc%s");
  const uint32_t argument = b_.put_string(std::string(257, 'x'));
  const auto result = call("console_printf", {format, argument});
  EXPECT_EQ(result.stop.reason, StopReason::Halted) << result.stop.message;
  // The text before the conversion is already out when the 257-character argument is met, and none
  // of the argument follows it.
  EXPECT_EQ(b_.console(), "abcfatal error in lp_Print!");
}

TEST_F(ConsoleOnBoard, FormatsTheStartMessage) {
  const uint32_t format = b_.put_string("Starting kernel at %08x...\n\n");
  ASSERT_TRUE(call("console_printf", {format, 0x80060000}).returned());
  // Each newline goes out as \n\r, in that order.
  EXPECT_EQ(b_.console(), "Starting kernel at 80060000...\n\r\n\r");
}

}  // namespace
