// Whole boots of the real image on the emulated board: the console
// transcript byte for byte, the decoded kernel, the cache flush over it and
// the hand-off; and every way the boot halts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "tests/support/cache_events.hpp"
#include "tests/support/images.hpp"
#include "tests/support/target_functions.hpp"

namespace {

using board::Board;
using board::CacheEvent;
using board::StopReason;
using boot_test::Image;
using boot_test::on_the_wire;

// Each test links or picks a loader image, loads it into an emulated board, runs it until it
// stops, and then judges the boot from what the board recorded: console text, memory, cache events
// and the stop. Boots that should succeed go through expect_kernel_flushed_and_entered, which
// needs the true kernel size to know the lines to expect. Boots with a bad payload go through
// expect_not_handed_off instead. The expected transcript is put together from the shared strings
// below, so a change in the loader's wording is made there or in the failure table.
constexpr uint32_t kernel_base = 0x80060000;
constexpr uint32_t link_base = 0x80a00000;
constexpr uint32_t line_size = boot_test::cache_line_size;

// Line ends are a plain \n here; comparisons pass the joined text through on_the_wire, because the
// console sends a carriage return after each newline.
const std::string announcement =
    "\n\nZelvory kernel loader for AR7XXX/AR9XXX\n"
    "Kernel: LZMA payload, decoded to its load address\n";
// The address is kernel_base written out, so the two must change together.
const std::string good_tail =
    "Decompressing kernel... done!\n"
    "Starting kernel at 80060000...\n\n";
// It starts with a newline, so after an error line that already ends in one the transcript shows a
// blank line.
const std::string halted = "\nSystem halted!\n";

std::string hex8(uint32_t v) {
  char text[9];
  // Eight digits and the NUL fill the nine bytes exactly. Zero padding matters where the result is
  // the low half of a 64-bit number: 0x64 must give 00000064.
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string demo_line(const std::array<uint32_t, 4>& a) {
  return "Demo kernel entered: a0=" + hex8(a[0]) + " a1=" + hex8(a[1]) + " a2=" + hex8(a[2]) +
         " a3=" + hex8(a[3]) + "\n";
}

// The events of cache_flush_range over the kernel, each line D then I;
// after the last of them, from loader_run, a SYNC and the jump with a hazard
// barrier into the kernel, and nothing else up to the kernel's entry.
void expect_kernel_flushed_and_entered(const Board& b, const Image& image, uint32_t kernel_size) {
  const boot_test::FunctionRange flush = boot_test::function_range(image, "cache_flush_range");
  const boot_test::FunctionRange loader_run = boot_test::function_range(image, "loader_run");
  const std::vector<CacheEvent>& log = b.cache_log();
  std::vector<CacheEvent> flush_events;
  // The log covers the whole boot, so the flush is picked out by the address of the instruction
  // that caused each event.
  for (const CacheEvent& e : log) {
    if (flush.contains(e.pc)) flush_events.push_back(e);
  }
  // The last line is the one holding the last byte: with 32-byte lines a kernel of 33 bytes ends
  // at 0x80060020, giving two lines, and one of 32 bytes ends at 0x8006001f, giving one. A size of
  // 0 would put the last line below kernel_base, so callers must pass at least 1.
  const std::vector<CacheEvent> expected =
      boot_test::line_events(kernel_base, (kernel_base + kernel_size - 1) & ~(line_size - 1));
  EXPECT_EQ(flush_events.size(), expected.size());
  // The size check above already reports the two counts; this one compares order, kind and address
  // without printing the vectors.
  EXPECT_TRUE(boot_test::without_pc(flush_events) == expected)
      << "cache_flush_range did not cover the kernel line by line";

  // The search runs backwards, and base() of the iterator found points one past that event, so the
  // range built from it starts with the first event after the flush.
  const auto last_flush = std::find_if(log.rbegin(), log.rend(),
                                       [&](const CacheEvent& e) { return flush.contains(e.pc); });
  // A failure here leaves only this helper; the calling test goes on.
  ASSERT_NE(last_flush, log.rend());
  const std::vector<CacheEvent> after(last_flush.base(), log.end());
  const std::vector<CacheEvent> hand_off = {
      boot_test::sync_event(),
      boot_test::hazard_jump_event(kernel_base, boot_test::return_address_register)};
  EXPECT_EQ(boot_test::without_pc(after), hand_off);
  // without_pc dropped the addresses for the comparison above, so the origin of each event is
  // checked separately.
  for (const CacheEvent& e : after) EXPECT_TRUE(loader_run.contains(e.pc)) << std::hex << e.pc;
}

// Neither the flush over the kernel nor the jump into it happened.
void expect_not_handed_off(const Board& b, const Image& image) {
  const boot_test::FunctionRange flush = boot_test::function_range(image, "cache_flush_range");
  for (const CacheEvent& e : b.cache_log()) {
    // Cache events from elsewhere in the loader are allowed; only the flush function must not have
    // run.
    EXPECT_FALSE(flush.contains(e.pc)) << "flushed at " << std::hex << e.pc;
    // Kind and address must both match, so a hazard jump to some other address does not fail the
    // test.
    EXPECT_FALSE(e.kind == board::CacheEventKind::HazardJump && e.address == kernel_base);
  }
}

// At the load address the image lies where the kernel is decoded to, so the loader must be running
// from elsewhere before the decode overwrites it. At the link base it already lies where it was
// linked to run.
enum class Delivery { RawAtLoadAddress, RawAtLinkBase, Elf };

// The image as built, or the same loader with its boot path compiled
// without optimisation (which keeps arguments and locals in memory).
enum class BootPath { Optimised, Unoptimised };

struct GoodBoot {
  const char* name;
  Delivery delivery;
  std::array<uint32_t, 4> args;
  // The default lets rows for the image as built leave the field out.
  BootPath path = BootPath::Optimised;
};
// Without this, gtest would print a failing row as raw bytes.
void PrintTo(const GoodBoot& c, std::ostream* os) { *os << c.name; }

class GoodBootTest : public testing::TestWithParam<GoodBoot> {};

TEST_P(GoodBootTest, DecodesFlushesAndCallsTheKernel) {
  const GoodBoot& c = GetParam();
  const Image& image =
      c.path == BootPath::Optimised ? boot_test::demo_image() : boot_test::unoptimised_image();
  const std::vector<uint8_t> kernel = boot_test::demo_kernel();

  board::Config config;
  config.args = c.args;
  // The demo line appears in the transcript only when the kernel is run; the PayloadHeader tests
  // leave this unset and expect the text to end at the start message.
  config.run_kernel = true;
  Board b(config);
  switch (c.delivery) {
    case Delivery::RawAtLoadAddress: b.load_raw(image.raw(), kernel_base); break;
    case Delivery::RawAtLinkBase: b.load_raw(image.raw(), link_base); break;
    case Delivery::Elf: b.load_file(image.elf_path().string()); break;
  }
  b.run();

  // The entry is dereferenced below, so the test must stop here if there is none; the message then
  // shows how far the boot came.
  ASSERT_TRUE(b.kernel_entry().has_value()) << b.stop().message << "\n" << b.console();
  EXPECT_EQ(b.console(), on_the_wire(announcement + good_tail + demo_line(c.args)));
  EXPECT_EQ(b.stop().reason, StopReason::Halted);  // the demo kernel's own loop

  const auto& entry = *b.kernel_entry();
  EXPECT_EQ(entry.args, c.args);
  // Entered by a call from loader_run: ra is the instruction after the
  // jump-and-link's delay slot, inside loader_run.
  const boot_test::FunctionRange loader_run = boot_test::function_range(image, "loader_run");
  // A return address follows a call and its delay slot, so it can never be the function's first
  // instruction.
  EXPECT_GT(entry.ra, loader_run.begin);
  EXPECT_TRUE(loader_run.contains(entry.ra));

  // Memory is read after the demo kernel has run, so this also relies on that kernel leaving its
  // own bytes unchanged.
  EXPECT_EQ(b.read_memory(kernel_base, static_cast<uint32_t>(kernel.size())), kernel);
  expect_kernel_flushed_and_entered(b, image, static_cast<uint32_t>(kernel.size()));
}

// The four words within each row differ from one another, so swapped or overwritten argument
// registers show up in the demo line and in entry.args.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, GoodBootTest,
    testing::Values(
        GoodBoot{"RawAtLoadAddress", Delivery::RawAtLoadAddress, {0x11111111, 0x22222222, 0x33333333, 0x44444444}},
        GoodBoot{"RawAtLoadAddressOnesAndZeros", Delivery::RawAtLoadAddress, {0xffffffff, 0, 0xaaaaaaaa, 0x55555555}},
        GoodBoot{"RawAtLinkBase", Delivery::RawAtLinkBase, {0, 0xffffffff, 0x55555555, 0xaaaaaaaa}},
        GoodBoot{"ElfFile", Delivery::Elf, {0x8badf00d, 0x00000001, 0x80000000, 0x7fffffff}},
        GoodBoot{"Unoptimised", Delivery::RawAtLoadAddress,
                 {0x11111111, 0x22222222, 0x33333333, 0x44444444}, BootPath::Unoptimised},
        GoodBoot{"UnoptimisedOnesAndZeros", Delivery::RawAtLoadAddress,
                 {0xffffffff, 0, 0xaaaaaaaa, 0x55555555}, BootPath::Unoptimised},
        GoodBoot{"UnoptimisedAtLinkBase", Delivery::RawAtLinkBase,
                 {0x80060000, 0x00000800, 0xdeadbeef, 0x00000001}, BootPath::Unoptimised}),
    [](const testing::TestParamInfo<GoodBoot>& row) { return row.param.name; });

TEST(RealisticKernel, BootsEndToEndWithinTheStack) {
  const Image& image = boot_test::realistic_image();
  const std::vector<uint8_t> kernel = boot_test::realistic_kernel();
  // Pins the input's size, so that a changed test kernel is noticed before the results are read.
  ASSERT_EQ(kernel.size(), 3451644u);

  board::Config config;
  config.run_kernel = true;
  config.track_min_sp = true;
  Board b(config);
  b.load_raw(image.raw());
  b.run();

  ASSERT_TRUE(b.kernel_entry().has_value()) << b.stop().message;
  EXPECT_EQ(b.console(), on_the_wire(announcement + good_tail + demo_line(config.args)));
  EXPECT_TRUE(b.read_memory(kernel_base, static_cast<uint32_t>(kernel.size())) == kernel);
  expect_kernel_flushed_and_entered(b, image, static_cast<uint32_t>(kernel.size()));

  // The deepest print path and the decode stay inside the 8 KiB stack.
  ASSERT_TRUE(b.min_sp().has_value());
  // The stack grows down from stack_top towards the static area, so the lowest stack pointer seen
  // must not drop below that area's end.
  EXPECT_GE(*b.min_sp(), image.symbol("static_area_end"));
  EXPECT_LE(*b.min_sp(), image.symbol("stack_top"));
}

// A kernel big enough that damage to its stream is caught by the decoder.
std::vector<uint8_t> medium_kernel() {
  std::vector<uint8_t> kernel = boot_test::realistic_kernel();
  // The source has 3451644 bytes, so this cuts it to 262144 and adds no zeros.
  kernel.resize(256 * 1024);
  return kernel;
}

// The payload is a function, so packing happens when the test runs and not when the rows are
// registered.
struct PayloadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> payload;
  std::string tail;        // what follows the announcement
  bool region_untouched;   // the kernel region still holds the image as loaded
};
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class PayloadTest : public testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadTest, ReportsAndStops) {
  const PayloadCase& c = GetParam();
  // The case name is part of the image's name, so each row links under a name of its own.
  const Image image = boot_test::link_payload(std::string("payload-") + c.name, c.payload());
  Board b;
  b.load_raw(image.raw());
  b.run();

  EXPECT_EQ(b.console(), on_the_wire(announcement + c.tail));
  EXPECT_EQ(b.stop().reason, StopReason::Halted) << b.stop().message;
  EXPECT_FALSE(b.kernel_entry().has_value());
  expect_not_handed_off(b, image);
  // Rows that fail before decoding starts leave the region as loaded. Once decoding has begun,
  // output may have replaced part of the image there, so those rows set the flag to false.
  if (c.region_untouched) {
    EXPECT_TRUE(b.read_memory(kernel_base, static_cast<uint32_t>(image.raw().size())) == image.raw());
  }
}

std::vector<uint8_t> with_properties(uint8_t properties) {
  auto payload = boot_test::pack(boot_test::demo_kernel());
  // An LZMA properties byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, so 225
  // is the first invalid value and 255 the last.
  payload[0] = properties;
  return payload;
}

std::vector<uint8_t> with_size(uint64_t size) {
  auto payload = boot_test::pack(boot_test::demo_kernel());
  // Only the stated size changes; the stream behind it stays intact, so a refusal can come only
  // from the size check.
  boot_test::set_header_size(payload, size);
  return payload;
}

// The upper size limit is the distance from kernel_base to link_base, 0x9a0000 or 10092544 bytes,
// so 0x9a0001 is the first size refused. Sizes above 32 bits appear in hexadecimal. The low word
// of 2^32 + 100 is 100, which is in range, so that row fails if only the low word is checked.
INSTANTIATE_TEST_SUITE_P(
    Failures, PayloadTest,
    testing::Values(
        PayloadCase{"Properties225", [] { return with_properties(225); },
                    "Incorrect LZMA stream properties!\n" + halted, true},
        PayloadCase{"Properties255", [] { return with_properties(255); },
                    "Incorrect LZMA stream properties!\n" + halted, true},
        PayloadCase{"Corrupted",
                    [] {
                      auto payload = boot_test::pack(medium_kernel());
                      // XOR with a non-zero value is certain to change the byte, and the middle of
                      // the payload lies well past the header, so the header checks still pass.
                      payload[payload.size() / 2] ^= 0x5a;
                      return payload;
                    },
                    "Decompressing kernel... failed, data error!\n" + halted, false},
        PayloadCase{"CutShort",
                    [] {
                      auto payload = boot_test::pack(boot_test::demo_kernel());
                      // The header still states the full size, so the decoder runs out of input
                      // before it is done.
                      payload.pop_back();
                      return payload;
                    },
                    "Decompressing kernel... failed, data error!\n" + halted, false},
        PayloadCase{"SizeZero", [] { return with_size(0); },
                    "Kernel size 0 is outside 1..10092544 bytes!\n" + halted, true},
        PayloadCase{"SizeBeyondTheRoom", [] { return with_size(0x9a0001); },
                    "Kernel size 10092545 is outside 1..10092544 bytes!\n" + halted, true},
        PayloadCase{"SizeUnknown", [] { return with_size(~uint64_t{0}); },
                    "Kernel size 0xffffffffffffffff is outside 1..10092544 bytes!\n" + halted, true},
        PayloadCase{"SizeTwoToThe32Plus100", [] { return with_size((uint64_t{1} << 32) + 100); },
                    "Kernel size 0x100000064 is outside 1..10092544 bytes!\n" + halted, true},
        PayloadCase{"SizeHighWordOnly",
                    [] {
                      // The low word is the true kernel size, so the high word alone makes the
                      // header wrong.
                      const uint64_t size = boot_test::demo_kernel().size();
                      return with_size((uint64_t{0xa5a5a5a5} << 32) | size);
                    },
                    "Kernel size 0xa5a5a5a5" + hex8(static_cast<uint32_t>(boot_test::demo_kernel().size())) +
                        " is outside 1..10092544 bytes!\n" + halted,
                    true},
        PayloadCase{"EndMarkerBeforeTheSize",
                    [] {
                      const std::vector<uint8_t> kernel = boot_test::demo_kernel();
                      // The header promises 1000 bytes more than the stream yields before its end
                      // marker.
                      return boot_test::pack_with_end_marker(kernel, kernel.size() + 1000);
                    },
                    "Decompressing kernel... failed, data error!\n" + halted, false},
        PayloadCase{"ShorterThanItsHeader",
                    [] {
                      auto payload = boot_test::pack(boot_test::demo_kernel());
                      // Leaves 12 of the 13 header bytes.
                      payload.resize(boot_test::header_size - 1);
                      return payload;
                    },
                    "Payload is shorter than its 13-byte header!\n" + halted, true}),
    [](const testing::TestParamInfo<PayloadCase>& row) { return row.param.name; });

// Boots an image linked around `payload` up to the kernel's entry, with the
// kernel region holding the image as loaded.
struct Boot {
  Image image;
  Board board;
  explicit Boot(std::string_view name, const std::vector<uint8_t>& payload)
      : image(boot_test::link_payload(name, payload)) {
    // With the default configuration the kernel is entered but its code is not run, so the console
    // holds the loader's text only.
    board.load_raw(image.raw());
    board.run();
  }
};

TEST(PayloadHeader, TheDictionarySizeIsIgnored) {
  const std::vector<uint8_t> kernel = boot_test::demo_kernel();
  // Both extremes of the field must boot just like the packed value.
  for (const uint32_t dictionary : {0u, 0xffffffffu}) {
    auto payload = boot_test::pack(kernel);
    boot_test::set_header_dictionary(payload, dictionary);
    Boot boot("dictionary-" + hex8(dictionary), payload);
    ASSERT_TRUE(boot.board.kernel_entry().has_value()) << boot.board.console();
    EXPECT_EQ(boot.board.console(), on_the_wire(announcement + good_tail));
    EXPECT_EQ(boot.board.read_memory(kernel_base, static_cast<uint32_t>(kernel.size())), kernel);
  }
}

TEST(PayloadHeader, EndMarkerRightAtTheStatedSizeBoots) {
  const std::vector<uint8_t> kernel = boot_test::demo_kernel();
  // Here the stated size equals the bytes before the marker, unlike the EndMarkerBeforeTheSize
  // row, where the same kind of stream is refused.
  Boot boot("end-marker-at-size", boot_test::pack_with_end_marker(kernel, kernel.size()));
  ASSERT_TRUE(boot.board.kernel_entry().has_value()) << boot.board.console();
  EXPECT_EQ(boot.board.console(), on_the_wire(announcement + good_tail));
  EXPECT_EQ(boot.board.read_memory(kernel_base, static_cast<uint32_t>(kernel.size())), kernel);
  expect_kernel_flushed_and_entered(boot.board, boot.image, static_cast<uint32_t>(kernel.size()));
}

}  // namespace
