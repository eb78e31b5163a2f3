// The image as the link step builds it: where the payload lands, what the
// raw image holds, and that the same kernel always gives the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/tools/image_constants.hpp"
#include "tests/support/images.hpp"

namespace {

using boot_test::Image;

TEST(Image, PayloadFollowsTheMessagesAtTheFirstWordBoundaryAndEndsTheImage) {
  const Image& image = boot_test::demo_image();
  const uint32_t link_base = image.symbol("link_base");
  const uint32_t payload_start = image.symbol("payload_start");
  const uint32_t payload_end = image.symbol("payload_end");
  const std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());

  // The messages end with the last NUL before the payload; the payload
  // starts at the first multiple of 4 after it, zeros in between.
  const auto& raw = image.raw();
  const size_t offset = payload_start - link_base;
  size_t messages_end = offset;
  while (messages_end > 0 && raw[messages_end - 1] == 0) --messages_end;
  EXPECT_EQ(offset % 4, 0u);
  // The last NUL and at most three bytes of fill.
  EXPECT_LE(offset - messages_end, 4u);

  EXPECT_EQ(payload_end - payload_start, payload.size());
  EXPECT_EQ(raw.size(), payload_end - link_base);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), raw.begin() + static_cast<long>(offset)));
}

TEST(Image, RawImageIsTheLinkedBytesFromTheLinkBase) {
  const Image& image = boot_test::demo_image();
  std::vector<uint8_t> linked;
  const uint32_t link_base = image.symbol("link_base");
  for (const auto& segment : image.linked().segments) {
    if (segment.bytes.empty()) continue;
    const size_t at = segment.address - link_base;
    if (linked.size() < at + segment.bytes.size()) linked.resize(at + segment.bytes.size());
    std::copy(segment.bytes.begin(), segment.bytes.end(), linked.begin() + static_cast<long>(at));
  }
  EXPECT_TRUE(linked == image.raw());
}

TEST(Image, SameKernelGivesTheSameFiles) {
  const std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());
  const Image again = boot_test::link_payload("reproducible", payload);
  const Image& built = boot_test::demo_image();
  EXPECT_TRUE(again.raw() == built.raw());
  EXPECT_TRUE(boot_test::read_file(again.elf_path()) == boot_test::read_file(built.elf_path()));
}

// The ELF wrapper carries the raw image unchanged at the segment's offset.
TEST(Image, ElfFileHoldsTheRawImageAtItsSegment) {
  const Image& image = boot_test::demo_image();
  const std::vector<uint8_t> elf = boot_test::read_file(image.elf_path());
  constexpr size_t segment_offset = 0x10000;
  ASSERT_GE(elf.size(), segment_offset + image.raw().size());
  EXPECT_TRUE(std::equal(image.raw().begin(), image.raw().end(), elf.begin() + segment_offset));
}

}  // namespace

namespace {

// The host tools hold their own copy of the addresses the link step fixes.
TEST(Image, ToolsAgreeWithTheLinkStepOnTheAddresses) {
  const Image& image = boot_test::demo_image();
  EXPECT_EQ(image.symbol("load_address"), image_tools::load_address);
  EXPECT_EQ(image.symbol("link_base"), image_tools::link_base);
  EXPECT_EQ(image.symbol("kernel_room"), image_tools::kernel_room);
}

}  // namespace
