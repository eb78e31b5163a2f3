// The decoder against liblzma's encoder: varied inputs, every properties
// byte liblzma accepts, sizes from empty to megabytes, streams with and
// without the end marker, each behind a 13-byte stream header that the
// test parses with the loader's own properties check.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lzma/lzma.hpp"
#include "lzma/test/symbol_encoder.hpp"
#include "lzma/test/test_support.hpp"

namespace lzma_test {
namespace {

constexpr size_t header_bytes = 13;
constexpr uint64_t unknown_size = UINT64_MAX;

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> inputs(size_t n) {
  return {
      {"random", random_bytes(n, static_cast<uint32_t>(n))},
      {"text", text_bytes(n, 3)},
      {"zeros", std::vector<uint8_t>(n, 0)},
      {"runs", run_bytes(n, 4)},
      {"mips code", mips_code(n)},
  };
}

// Decodes a headered stream as the loader does: the properties from the
// header, the size field's low word (or, for an unknown size, room) as
// out_size, and everything after the header as input.
void check_round_trip(const std::vector<uint8_t>& original, Properties props, uint32_t preset,
                      bool end_marker) {
  const uint32_t dict_size = original.size() > (1u << 20) ? 8u << 20 : 1u << 16;
  const std::vector<uint8_t> raw = liblzma_encode(props, preset, dict_size, original, end_marker);
  const std::vector<uint8_t> file =
      with_header(props.byte(), dict_size, end_marker ? unknown_size : original.size(), raw);

  DecoderState d{};
  ASSERT_EQ(lzma_read_properties(&d, file.data(), 5), 0);
  ASSERT_EQ(d.lc, props.lc);
  ASSERT_EQ(d.lp, props.lp);
  ASSERT_EQ(d.pb, props.pb);
  uint32_t size_low;
  std::memcpy(&size_low, file.data() + 5, 4);  // little-endian host
  const uint32_t room = static_cast<uint32_t>(original.size()) + 300;
  const uint32_t out_size = end_marker ? room : size_low;
  std::vector<uint32_t> table(lzma_table_entries(d.lc, d.lp));
  d.probs = table.data();
  std::vector<uint8_t> out(room, unwritten_fill);
  uint32_t in_used = 1, out_used = 1;
  const uint32_t in_size = static_cast<uint32_t>(file.size() - header_bytes);
  ASSERT_EQ(lzma_decode(&d, file.data() + header_bytes, in_size, &in_used, out.data(), out_size,
                        &out_used),
            0);
  ASSERT_EQ(out_used, original.size());
  EXPECT_EQ(in_used, in_size) << "every byte of the stream consumed";
  ASSERT_TRUE(std::equal(original.begin(), original.end(), out.begin())) << "output differs";
  EXPECT_EQ(out[original.size()], unwritten_fill);

  if (end_marker && !original.empty()) {
    // Exactly the output size: the marker is never reached.
    ASSERT_EQ(lzma_decode(&d, file.data() + header_bytes, in_size, &in_used, out.data(),
                          static_cast<uint32_t>(original.size()), &out_used),
              0);
    EXPECT_EQ(out_used, original.size());
    EXPECT_LT(in_used, in_size);
  }
}

TEST(Differential, EveryPropertiesByteOnSmallInputs) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{300}, size_t{4000}}) {
    for (const Input& input : inputs(n)) {
      for (uint32_t pb = 0; pb <= 4; ++pb) {
        for (uint32_t lc = 0; lc <= 4; ++lc) {
          for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
            for (bool marker : {false, true}) {
              const Properties props{lc, lp, pb};
              SCOPED_TRACE(testing::Message()
                           << input.name << ", " << n << " bytes, properties 0x" << std::hex
                           << int(props.byte()) << (marker ? ", end marker" : ""));
              check_round_trip(input.bytes, props, 6, marker);
            }
          }
        }
      }
    }
  }
}

TEST(Differential, LargerInputs) {
  const Properties props[] = {{1, 2, 2}, {3, 0, 2}, {0, 0, 0}, {4, 0, 4}, {0, 4, 1}, {2, 1, 3}};
  for (size_t n : {size_t{70000}, size_t{1} << 20}) {
    for (const Input& input : inputs(n)) {
      for (const Properties& p : props) {
        // Megabytes only for the two common properties bytes.
        if (n > 100000 && p.byte() != 0x6d && p.byte() != 0x5d) continue;
        for (bool marker : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << input.name << ", " << n << " bytes, properties 0x" << std::hex
                       << int(p.byte()) << (marker ? ", end marker" : ""));
          check_round_trip(input.bytes, p, n > 100000 ? 6 : 1, marker);
        }
      }
    }
  }
}

TEST(Differential, KernelSizedMipsCode) {
  // The loader's payload shape: 3,451,644 bytes of MIPS code, 0x6d, 8 MiB
  // dictionary, no end marker.
  check_round_trip(mips_code(3451644), Properties{1, 2, 2}, 6, false);
}

}  // namespace
}  // namespace lzma_test
