// How runs end: a branch to itself, the budget, reaching the kernel entry.
#include <gtest/gtest.h>

#include "board/board.hpp"
#include "board/elf_file.hpp"
#include "programs.hpp"

namespace board {
namespace {

class SelfLoop : public testing::TestWithParam<const char*> {};

TEST_P(SelfLoop, EndsTheRunAsAHaltAtTheLoop) {
  Board b;
  test::load_elf(b, "calls");
  const auto result = b.call(GetParam());
  EXPECT_EQ(result.stop.reason, StopReason::Halted);
  EXPECT_EQ(result.stop.pc, b.symbol_address(std::string(GetParam()) + "_at"));
}

INSTANTIATE_TEST_SUITE_P(Branches, SelfLoop, testing::Values("spin", "jump_self"));

TEST(Budget, StopsBeforeTheBlockThatWouldExceedIt) {
  Board b;
  test::load_elf(b, "calls");
  constexpr uint64_t kBudget = 1000;
  constexpr uint64_t kLoopBlock = 3;  // addiu, b, nop
  const auto result = b.call("loop", {}, {.max_instructions = kBudget});
  EXPECT_EQ(result.stop.reason, StopReason::Budget);
  EXPECT_LE(result.instructions, kBudget);
  EXPECT_GT(result.instructions, kBudget - kLoopBlock);
  EXPECT_EQ(result.instructions % kLoopBlock, 0u);
  // The loop counted once per pass in t0.
  EXPECT_EQ(b.reg(Gpr::t0), result.instructions / kLoopBlock);
}

TEST(Budget, AppliesToAWholeBootToo) {
  Config config;
  config.max_instructions = 20;
  Board b(config);
  b.load_file(test::program_path("hello.bin"));
  EXPECT_EQ(b.run().reason, StopReason::Budget);
  EXPECT_LE(b.instructions(), 20u);
  EXPECT_LT(b.console().size(), 6u);
}

// The symbols of the kernel_entry program, linked at the link base.
const ElfFile& kernel_entry_program() {
  static const ElfFile elf = parse_elf(test::read_program("kernel_entry.elf"));
  return elf;
}

Config with_args() {
  Config config;
  config.args = {0xA0A0A0A0, 0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3};
  return config;
}

TEST(KernelEntry, StopsThereAfterRunningAtTheLinkBaseWithRegistersRecorded) {
  Config config = with_args();
  Board b(config);
  b.load_file(test::program_path("kernel_entry.bin"));  // raw, at the load address
  EXPECT_EQ(b.run().reason, StopReason::KernelEntered);
  EXPECT_EQ(b.stop().pc, kDefaultKernelEntry);
  ASSERT_TRUE(b.kernel_entry());
  EXPECT_EQ(b.kernel_entry()->args, config.args);
  EXPECT_EQ(b.kernel_entry()->ra, kernel_entry_program().symbols.at("return_point"));
  EXPECT_EQ(b.kernel_entry()->instructions, b.instructions());
  EXPECT_TRUE(b.console().empty());  // the kernel did not run
}

TEST(KernelEntry, ElfLoadedAtTheLinkBaseEntersTheKernelToo) {
  Board b(with_args());
  b.load_file(test::program_path("kernel_entry.elf"));
  EXPECT_EQ(b.entry(), kDefaultLinkBase);
  EXPECT_EQ(b.run().reason, StopReason::KernelEntered);
  EXPECT_EQ(b.kernel_entry()->args, with_args().args);
}

TEST(KernelEntry, RunKernelGoesOnUntilTheKernelHalts) {
  Config config = with_args();
  config.run_kernel = true;
  Board b(config);
  b.load_file(test::program_path("kernel_entry.bin"));
  EXPECT_EQ(b.run().reason, StopReason::Halted);
  const auto& symbols = kernel_entry_program().symbols;
  EXPECT_EQ(b.stop().pc,
            kDefaultKernelEntry + symbols.at("kernel_halt") - symbols.at("kernel"));
  ASSERT_TRUE(b.kernel_entry());
  EXPECT_EQ(b.kernel_entry()->args, config.args);
  EXPECT_EQ(b.console(), "K");
  EXPECT_GT(b.instructions(), b.kernel_entry()->instructions);
}

TEST(KernelEntry, EntryAddressBeforeTheLinkBaseWasReachedIsNoHandOff) {
  // hello runs at the kernel entry address from its first instruction.
  Board b;
  b.load_file(test::program_path("hello.bin"));
  EXPECT_EQ(b.run().reason, StopReason::Halted);
  EXPECT_FALSE(b.kernel_entry());
}

}  // namespace
}  // namespace board

namespace board {
namespace {

TEST(Tracking, LowestStackPointerIsSeen) {
  Config config;
  config.track_min_sp = true;
  Board b(config);
  test::load_elf(b, "calls");
  constexpr uint32_t kTop = 0x80200000;
  const auto result = b.call("descend", std::vector<uint32_t>{5}, {.stack_top = kTop});
  ASSERT_TRUE(result.returned());
  EXPECT_EQ(result.v0, 5u);
  const uint32_t entry_sp = kTop - 16;  // the o32 home area
  EXPECT_EQ(b.min_sp(), entry_sp - 6 * 16);
}

TEST(Tracking, ProfileRangesSplitTheCountWhereTheCodeRan) {
  Config config;
  config.profile = {{"relocated", kDefaultLinkBase, kDefaultLinkBase + 0x1000},
                    {"as loaded", kDefaultLoadAddress, kDefaultLoadAddress + 0x1000},
                    {"nowhere", 0x80800000, 0x80801000}};
  Board b(config);
  b.load_file(test::program_path("kernel_entry.bin"));
  ASSERT_EQ(b.run().reason, StopReason::KernelEntered);
  const auto counts = b.profile_counts();
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_GT(counts[0], 0u);
  EXPECT_GT(counts[1], 0u);
  EXPECT_EQ(counts[2], 0u);
  EXPECT_EQ(counts[0] + counts[1], b.instructions());
  // The copy loop runs as loaded: 6 instructions per word copied.
  EXPECT_GT(counts[1], counts[0]);
}

}  // namespace
}  // namespace board
