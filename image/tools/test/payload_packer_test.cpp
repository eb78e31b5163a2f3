#include "image/tools/payload_packer.hpp"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/tool_error.hpp"
#include "test_support.hpp"

namespace {

using image_tools::PackOptions;
using image_tools::pack_kernel;
using image_tools::ToolError;
using namespace image_tools_test;

uint64_t le(const std::vector<uint8_t>& bytes, std::size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + i);
  return value;
}

struct Decoded {
  lzma_ret result;
  std::vector<uint8_t> data;
  std::size_t data_bytes_used;
};

// Decodes a payload with liblzma's raw decoder, told the parameters and the
// size from the header and allowing no end marker: the stream must yield
// exactly the stated size from exactly the bytes after the header.
Decoded decode_payload(const std::vector<uint8_t>& payload) {
  const uint8_t props = payload.at(0);
  lzma_options_lzma options{};
  options.lc = props % 9;
  options.lp = props / 9 % 5;
  options.pb = props / 45;
  options.dict_size = static_cast<uint32_t>(le(payload, 1, 4));
  const uint64_t size = le(payload, 5, 8);
  lzma_set_ext_size(options, size);
  options.ext_flags = 0;
  const lzma_filter filters[] = {{.id = LZMA_FILTER_LZMA1EXT, .options = &options},
                                 {.id = LZMA_VLI_UNKNOWN, .options = nullptr}};

  Decoded decoded{LZMA_PROG_ERROR, std::vector<uint8_t>(size + 1), 0};
  lzma_stream stream = LZMA_STREAM_INIT;
  decoded.result = lzma_raw_decoder(&stream, filters);
  if (decoded.result != LZMA_OK) return decoded;
  stream.next_in = payload.data() + image_tools::payload_header_size;
  stream.avail_in = payload.size() - image_tools::payload_header_size;
  stream.next_out = decoded.data.data();
  stream.avail_out = decoded.data.size();
  do decoded.result = lzma_code(&stream, LZMA_FINISH);
  while (decoded.result == LZMA_OK);
  decoded.data.resize(decoded.data.size() - stream.avail_out);
  decoded.data_bytes_used = payload.size() - image_tools::payload_header_size - stream.avail_in;
  lzma_end(&stream);
  return decoded;
}

void expect_round_trip(const std::vector<uint8_t>& kernel, const std::vector<uint8_t>& payload) {
  const Decoded decoded = decode_payload(payload);
  EXPECT_EQ(decoded.result, LZMA_STREAM_END);
  EXPECT_EQ(decoded.data_bytes_used, payload.size() - image_tools::payload_header_size);
  EXPECT_EQ(decoded.data.size(), kernel.size());
  EXPECT_TRUE(decoded.data == kernel);
}

// The kernel the loader is delivered with has this size; its header is
// given byte for byte.
TEST(PayloadPacker, PacksTheDeliveredKernelSizeWithTheDefaults) {
  const std::vector<uint8_t> kernel = mips_code(3'451'644);
  const std::vector<uint8_t> payload = pack_kernel(kernel, PackOptions{});

  const std::vector<uint8_t> header = {0x6d, 0x00, 0x00, 0x80, 0x00, 0xfc, 0xaa,
                                       0x34, 0x00, 0x00, 0x00, 0x00, 0x00};
  ASSERT_GT(payload.size(), header.size());
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 13), header);
  EXPECT_EQ(payload[13], 0) << "the range coder's first byte";
  expect_round_trip(kernel, payload);

  // Without its last byte the stream cannot be decoded: every byte is data.
  std::vector<uint8_t> cut = payload;
  cut.pop_back();
  EXPECT_NE(decode_payload(cut).result, LZMA_STREAM_END);

  EXPECT_TRUE(pack_kernel(kernel, PackOptions{}) == payload) << "packing is not deterministic";
}

// Other encoder settings: the header follows them and the stream still
// decodes to the kernel.
TEST(PayloadPacker, HonoursEncoderSettings) {
  const std::vector<uint8_t> kernel = mips_code(300'000);
  const std::vector<PackOptions> table = {
      {.lc = 0, .lp = 0, .pb = 0, .dict_size = 4096, .preset = 0, .extreme = false},
      {.lc = 3, .lp = 0, .pb = 2, .dict_size = 1u << 20, .preset = 9, .extreme = true},
      {.lc = 0, .lp = 4, .pb = 4, .dict_size = 65537, .preset = 1, .extreme = false},
      {.lc = 4, .lp = 0, .pb = 1, .dict_size = 8u << 20, .preset = 6, .extreme = true},
      {.lc = 2, .lp = 2, .pb = 3, .dict_size = 0x123457, .preset = 2, .extreme = false},
  };
  for (const PackOptions& o : table) {
    SCOPED_TRACE("lc " + std::to_string(o.lc) + " lp " + std::to_string(o.lp) + " pb " +
                 std::to_string(o.pb) + " dict " + std::to_string(o.dict_size));
    const std::vector<uint8_t> payload = pack_kernel(kernel, o);
    EXPECT_EQ(payload.at(0), (o.pb * 5 + o.lp) * 9 + o.lc);
    EXPECT_EQ(le(payload, 1, 4), o.dict_size);
    EXPECT_EQ(le(payload, 5, 8), kernel.size());
    expect_round_trip(kernel, payload);
  }
}

// A one-byte kernel and a kernel that fills the whole room both pack.
TEST(PayloadPacker, PacksKernelsAtTheSizeLimits) {
  for (std::size_t size : {std::size_t{1}, std::size_t{memory_map::kernel_room}}) {
    std::vector<uint8_t> kernel(size, 0x5a);
    expect_round_trip(kernel, pack_kernel(kernel, PackOptions{}));
  }
}

struct Refusal {
  const char* what;
  PackOptions options;
  std::size_t kernel_size;
  const char* message_part;  // the message must name the problem
};

TEST(PayloadPacker, RefusesWhatTheLoaderOrTheEncoderCannotTake) {
  const std::vector<Refusal> table = {
      {"lc above 8", {.lc = 9, .lp = 0}, 100, "lc 9"},
      {"lp above 4", {.lc = 0, .lp = 5}, 100, "lp 5"},
      {"pb above 4", {.pb = 5}, 100, "pb 5"},
      {"lc + lp above 4", {.lc = 3, .lp = 2}, 100, "lc + lp = 5"},
      {"lc 8 that the loader takes", {.lc = 8, .lp = 0}, 100, "lc + lp = 8"},
      {"dictionary too small", {.dict_size = 4095}, 100, "dictionary size 4095"},
      {"preset above 9", {.preset = 10}, 100, "preset 10"},
      {"empty kernel", {}, 0, "empty"},
      {"kernel beyond the room", {}, memory_map::kernel_room + 1, "10092545"},
  };
  for (const Refusal& r : table) {
    SCOPED_TRACE(r.what);
    const std::vector<uint8_t> kernel(r.kernel_size, 1);
    try {
      pack_kernel(kernel, r.options);
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
      EXPECT_NE(std::string(error.what()).find(r.message_part), std::string::npos) << error.what();
    }
  }
}

}  // namespace
