// The image's entry on the emulated board: coprocessor 0 set-up, the
// relocation copy and its cache maintenance, the static area, the stack,
// and cache_flush_range.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <vector>

#include "board/board.hpp"
#include "tests/support/cache_events.hpp"
#include "tests/support/images.hpp"

namespace {

using board::Board;
using board::CacheEvent;
using board::Cp0Write;
using board::Gpr;
using board::StopReason;
using boot_test::Image;

using boot_test::line_events;
using boot_test::without_pc;
constexpr uint32_t line_size = boot_test::cache_line_size;

struct EntryCase {
  const char* name;
  uint32_t load_address;
  uint32_t status_in;
  uint32_t status_out;
  std::array<uint32_t, 4> args;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class StartupTest : public testing::TestWithParam<EntryCase> {};

// Runs the demo image from `load_address` up to the first instruction of
// loader_run, with a recognisable pattern in the RAM that follows the image
// and all ones in the static area.
TEST_P(StartupTest, HandsOverToLoaderRun) {
  const EntryCase& c = GetParam();
  const Image& image = boot_test::demo_image();
  const uint32_t link_base = image.symbol("link_base");
  const uint32_t static_start = image.symbol("static_area_start");
  const uint32_t static_end = image.symbol("static_area_end");
  const uint32_t copy_size = static_start - link_base;
  const bool relocates = c.load_address != link_base;

  board::Config config;
  config.load_address = c.load_address;
  config.kernel_entry = image.symbol("loader_run");
  config.status = c.status_in;
  config.args = c.args;
  Board b(config);
  b.load_raw(image.raw(), c.load_address);

  std::vector<uint8_t> trailing(copy_size - image.raw().size());
  for (size_t i = 0; i < trailing.size(); ++i) trailing[i] = static_cast<uint8_t>(i * 7 + 3);
  if (relocates) b.write_memory(c.load_address + static_cast<uint32_t>(image.raw().size()), trailing);
  b.write_memory(static_start, std::vector<uint8_t>(static_end - static_start, 0xff));

  ASSERT_EQ(b.run().reason, StopReason::KernelEntered) << b.stop().message;
  const auto& entry = *b.kernel_entry();

  EXPECT_EQ(entry.args, c.args);
  EXPECT_EQ(entry.sp, image.symbol("stack_top"));
  EXPECT_EQ(b.read_memory(static_start, static_end - static_start),
            std::vector<uint8_t>(static_end - static_start, 0));

  // The image at the link base, and behind it whatever followed the image
  // where it was loaded.
  EXPECT_EQ(b.read_memory(link_base, static_cast<uint32_t>(image.raw().size())), image.raw());
  if (relocates) {
    EXPECT_EQ(b.read_memory(link_base + static_cast<uint32_t>(image.raw().size()),
                            static_cast<uint32_t>(trailing.size())),
              trailing);
  }

  // The copy's maintenance and its SYNC, then on both paths the jump with
  // a hazard barrier into loader_run.
  std::vector<CacheEvent> expected_cache;
  if (relocates) {
    expected_cache = line_events(link_base, static_start - line_size);
    expected_cache.push_back(boot_test::sync_event());
  }
  expected_cache.push_back(boot_test::hazard_jump_event(image.symbol("loader_run"), 0));
  EXPECT_EQ(without_pc(b.cache_log()), expected_cache);

  std::vector<Cp0Write> writes = b.cp0_log();
  for (auto& w : writes) w.pc = 0;
  const std::vector<Cp0Write> expected_cp0 = {
      {0, 18, 0, 0}, {0, 19, 0, 0}, {0, 13, 0, 0}, {0, 12, 0, c.status_out}, {0, 9, 0, 0}, {0, 11, 0, 0},
  };
  EXPECT_EQ(writes, expected_cp0);
  EXPECT_EQ(b.cp0_status(), c.status_out);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, StartupTest,
    testing::Values(
        EntryCase{"LoadAddressAfterReset", 0x80060000, 0x00400004, 0x10400000,
                  {0x00000000, 0xffffffff, 0xaaaaaaaa, 0x55555555}},
        EntryCase{"LoadAddressInterruptsOn", 0x80060000, 0x0000ff01, 0x1000ff00,
                  {0xffffffff, 0x00000000, 0x55555555, 0xaaaaaaaa}},
        EntryCase{"LinkBase", 0x80a00000, 0x00400004, 0x10400000,
                  {0x00000000, 0xffffffff, 0xaaaaaaaa, 0x55555555}},
        EntryCase{"LinkBaseCu0Only", 0x80a00000, 0x10000000, 0x10000000,
                  {0x12345678, 0x9abcdef0, 0x0f0f0f0f, 0xf0f0f0f0}},
        EntryCase{"OtherLoadAddress", 0x80100000, 0x00400004, 0x10400000,
                  {0xdeadbeef, 0x00000001, 0x80000000, 0x7fffffff}}),
    [](const testing::TestParamInfo<EntryCase>& row) { return row.param.name; });

// An image whose end falls exactly where a 1,144,259-byte payload puts it:
// every bound above the image follows from that end.
TEST(MemoryMap, BoundsFollowFromTheImagesEnd) {
  const Image& demo = boot_test::demo_image();
  constexpr uint32_t image_end = 0x80b18d83;
  std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());
  ASSERT_LT(demo.symbol("payload_start") + payload.size(), image_end);
  payload.resize(image_end - demo.symbol("payload_start"), 0x5a);  // never read by the decoder
  const Image image = boot_test::link_payload("exact-end", payload);

  EXPECT_EQ(image.symbol("payload_end"), image_end);
  EXPECT_EQ(image.symbol("image_reserve"), 0x80b18da0u);
  EXPECT_EQ(image.symbol("static_area_start"), 0x80b98da0u);
  EXPECT_EQ(image.symbol("stack_top"), 0x80b9adc0u);
  EXPECT_EQ(image.symbol("decoder_workspace"), 0x80b9adc0u);

  Board b;
  b.load_raw(image.raw());
  ASSERT_EQ(b.run().reason, StopReason::KernelEntered) << b.stop().message;
  EXPECT_EQ(b.read_memory(0x80a00000, static_cast<uint32_t>(image.raw().size())), image.raw());

  // The relocation's maintenance comes first in the log: 52,333 lines,
  // one SYNC, and the jump into loader_run.
  const auto& log = b.cache_log();
  constexpr size_t lines = 52333;
  ASSERT_GT(log.size(), 2 * lines + 2);
  std::vector<CacheEvent> head(log.begin(), log.begin() + 2 * lines + 2);
  std::vector<CacheEvent> expected = line_events(0x80a00000, 0x80b98d80);
  expected.push_back(boot_test::sync_event());
  expected.push_back(boot_test::hazard_jump_event(image.symbol("loader_run"), 0));
  EXPECT_EQ(without_pc(head), expected);
}

struct FlushCase {
  uint32_t address;
  uint32_t size;
  uint32_t first_line;
  uint32_t lines;  // 0: none
};
void PrintTo(const FlushCase& c, std::ostream* os) {
  *os << std::hex << c.address << "+" << std::dec << c.size;
}

class CacheFlushRangeTest : public testing::TestWithParam<FlushCase> {};

TEST_P(CacheFlushRangeTest, TouchesEveryLineOfTheRangeOnce) {
  const FlushCase& c = GetParam();
  Board b;
  b.load_elf(boot_test::read_file(boot_test::demo_image().linked_path()));
  const std::array<uint32_t, 2> args = {c.address, c.size};
  const auto result = b.call("cache_flush_range", args);
  ASSERT_TRUE(result.returned()) << result.stop.message;

  std::vector<CacheEvent> expected;
  if (c.lines > 0) expected = line_events(c.first_line, c.first_line + (c.lines - 1) * line_size);
  EXPECT_EQ(without_pc(b.cache_log()), expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CacheFlushRangeTest,
                         testing::Values(FlushCase{0x80060000, 1, 0x80060000, 1},
                                         FlushCase{0x80060000, 32, 0x80060000, 1},
                                         FlushCase{0x80060000, 33, 0x80060000, 2},
                                         FlushCase{0x80060010, 32, 0x80060000, 2},
                                         FlushCase{0x8006001f, 2, 0x80060000, 2},
                                         FlushCase{0x8006003f, 1, 0x80060020, 1},
                                         FlushCase{0x80060000, 0, 0, 0},
                                         FlushCase{0x80060000, 3451644, 0x80060000, 107864}));

}  // namespace
