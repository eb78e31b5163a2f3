// Calling functions of a linked program by symbol, o32 convention.
#include <gtest/gtest.h>

#include <ostream>

#include "board/address_map.hpp"
#include "board/board.hpp"
#include "programs.hpp"

namespace board {
namespace {

// A function name, its arguments in o32 order and the v0 expected from it.
struct CallCase {
  const char* name;
  const char* function;
  std::vector<uint32_t> args;
  uint32_t result;
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class Calls : public testing::TestWithParam<CallCase> {};

TEST_P(Calls, ReturnV0) {
  Board b;
  test::load_elf(b, "calls");
  const auto result = b.call(GetParam().function, GetParam().args);
  ASSERT_TRUE(result.returned()) << result.stop.message;
  // A normal return is a stop at this address, where the called function jumps back to.
  EXPECT_EQ(result.stop.pc, kReturnAddress);
  EXPECT_EQ(result.v0, GetParam().result);
}

// weighted6 multiplies each argument by its position: 1 + 4 + 9 + 16 + 25 + 36 = 91. The two stack
// cases set a single argument, so swapped stack slots would give 6 for 5 or the reverse.
// add3_wraps relies on 32-bit wraparound: 0xFFFFFFFF + 2 = 1.
INSTANTIATE_TEST_SUITE_P(
    Functions, Calls,
    testing::Values(CallCase{"add3", "add3", {1, 2, 3}, 6},
                    CallCase{"add3_wraps", "add3", {0xFFFFFFFF, 2, 0}, 1},
                    CallCase{"weighted6", "weighted6", {1, 2, 3, 4, 5, 6}, 91},
                    CallCase{"fifth_on_stack", "weighted6", {0, 0, 0, 0, 1, 0}, 5},
                    CallCase{"sixth_on_stack", "weighted6", {0, 0, 0, 0, 0, 1}, 6},
                    CallCase{"rotate_r2", "swap_halfwords", {0x12345678}, 0x56781234}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Call, StringArgumentPlacedInBoardMemory) {
  Board b;
  test::load_elf(b, "calls");
  const uint32_t text = b.put_string("hello, board");
  const uint32_t other = b.put_string("x");
  // The text has 12 characters, so its NUL is at text + 12 and the next string may start only
  // after that.
  EXPECT_GT(other, text + 12);  // the first string, NUL included, is kept
  EXPECT_EQ(b.call("string_length", std::vector<uint32_t>{text}).v0, 12u);
  EXPECT_EQ(b.call("string_length", std::vector<uint32_t>{other}).v0, 1u);
}

TEST(Call, StackArgumentsGoJustAboveTheHomeAreaBelowTheGivenTop) {
  Board b;
  test::load_elf(b, "calls");
  constexpr uint32_t kTop = 0x80100000;
  const auto result = b.call("weighted6", std::vector<uint32_t>{0, 0, 0, 0, 7, 9},
                             {.stack_top = kTop});
  EXPECT_EQ(result.v0, 7u * 5 + 9 * 6);
  // Four home words take 16 bytes and the two stack arguments 8, so sp is 24 below the top, at
  // 0x800FFFE8. The fifth argument is at sp + 16 = kTop - 8 and the sixth at sp + 20 = kTop - 4.
  EXPECT_EQ(b.reg(Gpr::sp), kTop - 24);
  EXPECT_EQ(b.read_word(kTop - 8), 7u);
  EXPECT_EQ(b.read_word(kTop - 4), 9u);
}

TEST(Call, UnknownSymbolIsAnError) {
  Board b;
  test::load_elf(b, "calls");
  EXPECT_THROW(b.call("no_such_function"), Error);
}

TEST(Memory, OutsideRamIsAnError) {
  Config config;
  // With 1 MiB the last valid address is 0x800FFFFF. The read and the load below start inside RAM
  // and run past its end, so checking only the start address would not be enough.
  config.ram_bytes = 1u << 20;
  Board b(config);
  EXPECT_THROW(b.write_word(0x80100000, 1), Error);
  EXPECT_THROW(b.read_memory(0x800FFFFC, 8), Error);
  EXPECT_THROW(b.load_raw(std::vector<uint8_t>(16), 0x800FFFF8), Error);
  b.write_word(0xA00FFFFC, 0xCAFEF00D);  // KSEG1 reaches the same RAM
  EXPECT_EQ(b.read_word(0x800FFFFC), 0xCAFEF00Du);
}

TEST(Memory, FillsArePlacedBeforeTheImage) {
  Config config;
  // The fill covers 0x80060000 to 0x8006003F and the image lands on its first four bytes. Placed
  // in the other order, the fill would wipe out the image. The byte at 0x80060040 lies outside the
  // fill and is still 0.
  config.fills = {{0x80060000, 64, 0xA5}};
  Board b(config);
  const std::vector<uint8_t> image = {1, 2, 3, 4};
  b.load_raw(image);
  EXPECT_EQ(b.read_memory(0x80060000, 6), (std::vector<uint8_t>{1, 2, 3, 4, 0xA5, 0xA5}));
  EXPECT_EQ(b.read_memory(0x8006003F, 2), (std::vector<uint8_t>{0xA5, 0}));
}

TEST(Config, RejectsRamSizesTheBoardCannotHave) {
  // Zero, a size that is too small and one page more than the maximum.
  for (uint32_t bytes : {0u, 1000u, kMaxRamBytes + kPageBytes}) {
    Config config;
    config.ram_bytes = bytes;
    EXPECT_THROW(Board{config}, Error) << bytes;
  }
}

}  // namespace
}  // namespace board

namespace board {
namespace {

// Code rewritten from the host between calls runs as rewritten: blocks the
// emulator translated before are dropped.
TEST(Call, CodeRewrittenBetweenCallsRunsAsRewritten) {
  Board b;
  test::load_elf(b, "calls");
  // This first call is needed so that a translation of the old code exists when the words are
  // replaced.
  ASSERT_EQ(b.call("add3", std::vector<uint32_t>{1, 2, 3}).v0, 6u);
  constexpr uint32_t kJrRa = 0x03E00008;
  constexpr uint32_t kLiV0_42 = 0x2402002A;  // addiu v0, zero, 42
  const uint32_t add3 = b.symbol_address("add3");
  b.write_word(add3, kJrRa);
  // The addiu sits in the delay slot of jr ra, so it still executes before control reaches the
  // caller and v0 holds 42.
  b.write_word(add3 + 4, kLiV0_42);
  EXPECT_EQ(b.call("add3", std::vector<uint32_t>{1, 2, 3}).v0, 42u);
}

}  // namespace
}  // namespace board
