#include "image/tools/image_check.hpp"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/payload_packer.hpp"
#include "image/tools/tool_error.hpp"
#include "test_support.hpp"

namespace {

using image_tools::check_payload;
using image_tools::PackOptions;
using image_tools::ToolError;
using namespace image_tools_test;

const std::vector<uint8_t>& kernel() {
  static const std::vector<uint8_t> code = mips_code(100'000);
  return code;
}

std::vector<uint8_t> packed() { return image_tools::pack_kernel(kernel(), PackOptions{}); }

// What xz --format=lzma writes: the "size unknown" mark, and an end marker
// after the last symbol.
std::vector<uint8_t> xz_lzma_alone() {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&stream, &options) != LZMA_OK) throw std::runtime_error("lzma_alone_encoder");
  std::vector<uint8_t> out(kernel().size() + 4096);
  stream.next_in = kernel().data();
  stream.avail_in = kernel().size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  out.resize(out.size() - stream.avail_out);
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
  return out;
}

void set_size(std::vector<uint8_t>& payload, uint64_t size) {
  for (int i = 0; i < 8; ++i) payload[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

std::vector<uint8_t> with_size(std::vector<uint8_t> payload, uint64_t size) {
  set_size(payload, size);
  return payload;
}

// Payloads that the loader takes, with what it takes from them.
TEST(CheckPayload, AcceptsWhatTheLoaderDecodes) {
  const image_tools::PayloadFacts facts = check_payload(packed());
  EXPECT_EQ(facts.kernel_size, kernel().size());
  EXPECT_EQ(facts.lc, 1u);
  EXPECT_EQ(facts.lp, 2u);
  EXPECT_EQ(facts.pb, 2u);

  // Bytes behind the stream are never read; an end marker after the stated
  // size is never reached.
  std::vector<uint8_t> padded = packed();
  padded.resize(padded.size() + 1000, 0xa5);
  EXPECT_EQ(check_payload(padded).kernel_size, kernel().size());
  EXPECT_EQ(check_payload(with_size(xz_lzma_alone(), kernel().size())).kernel_size, kernel().size());

  const PackOptions other{.lc = 0, .lp = 4, .pb = 0};
  const image_tools::PayloadFacts facts_other = check_payload(image_tools::pack_kernel(kernel(), other));
  EXPECT_EQ(facts_other.lc, 0u);
  EXPECT_EQ(facts_other.lp, 4u);
  EXPECT_EQ(facts_other.pb, 0u);
}

struct BadPayload {
  const char* name;
  std::function<std::vector<uint8_t>()> payload;
  const char* message_part;
};

// Each payload that would halt the boot, refused with what is wrong.
TEST(CheckPayload, RefusesWhatWouldHaltTheBoot) {
  const std::vector<BadPayload> table = {
      {"empty", [] { return std::vector<uint8_t>{}; }, "0 bytes, shorter than its 13-byte header"},
      {"header cut", [] { auto p = packed(); p.resize(12); return p; },
       "12 bytes, shorter than its 13-byte header"},
      {"properties 225", [] { auto p = packed(); p[0] = 225; return p; }, "properties byte 225"},
      {"properties 255", [] { auto p = packed(); p[0] = 255; return p; }, "properties byte 255"},
      {"size 0", [] { return with_size(packed(), 0); }, "size 0 is outside 1..10092544"},
      {"size beyond the room", [] { return with_size(packed(), memory_map::kernel_room + 1); },
       "size 10092545 is outside 1..10092544"},
      {"high word set", [] { return with_size(packed(), (uint64_t{1} << 32) | kernel().size()); },
       "size 4295067296 is outside"},
      {"size unknown, as xz writes it", xz_lzma_alone, "\"size unknown\" mark"},
      {"end marker before the size", [] { return with_size(xz_lzma_alone(), kernel().size() + 1); },
       "ends (end marker) after 100000 of the 100001 bytes"},
      {"cut short", [] { auto p = packed(); p.pop_back(); return p; }, "corrupt or cut short"},
      {"stated size beyond the data", [] { return with_size(packed(), kernel().size() + 1); },
       "corrupt or cut short"},
      {"corrupt", [] { auto p = packed(); p[p.size() / 2] ^= 0x5a; return p; }, "corrupt or cut short"},
  };
  for (const BadPayload& row : table) {
    SCOPED_TRACE(row.name);
    try {
      check_payload(row.payload());
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(row.message_part), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// The memory map's derived bounds against the layout of the delivered
// image (1,150,339 bytes, lc 1, lp 2).
TEST(MemoryMap, BoundsOfTheDeliveredImage) {
  EXPECT_EQ(memory_map::relocation_copy_size(1'150'339), 0x198da0u);
  EXPECT_EQ(memory_map::stack_top(1'150'339), 0x80b9adc0u);
  EXPECT_EQ(memory_map::boot_ram_end(1'150'339, 1, 2), 0x80ba2a98u);
  EXPECT_EQ(memory_map::max_image_size, 9'568'256u);
}

}  // namespace
