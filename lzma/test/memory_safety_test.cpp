// Built with AddressSanitizer and UndefinedBehaviorSanitizer over the
// decoder's own sources, in the target's form of the bit trees: input, output and table each live
// in a heap block of exactly their size, so one byte read or written outside them stops the test.
// Streams are cut at every byte, have bits flipped, or are random bytes; records hold values
// that no properties byte gives.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "lzma/lzma.hpp"
#include "lzma/range_decoder.hpp"
#include "lzma/test/symbol_encoder.hpp"
#include "lzma/test/test_support.hpp"

namespace lzma_test {
namespace {

static_assert(lzma_range::form == lzma_range::Form::branching,
              "this build checks the target's form");

struct Outcome {
  int32_t result;
  uint32_t in_used;
  uint32_t out_used;
  std::vector<uint8_t> out;  // the first out_used bytes
};

// Every buffer is its own exact-size allocation.
Outcome decode_exact(Properties p, const uint8_t* data, size_t in_size, uint32_t out_size) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[in_size]);
  for (size_t i = 0; i < in_size; ++i) in[i] = data[i];
  std::unique_ptr<uint8_t[]> out(new uint8_t[out_size]);
  std::unique_ptr<uint32_t[]> table(new uint32_t[lzma_table_entries(p.lc, p.lp)]);
  DecoderState d{p.lc, p.lp, p.pb, table.get()};
  Outcome o{-1, 7, 7, {}};
  o.result = lzma_decode(&d, in.get(), static_cast<uint32_t>(in_size), &o.in_used, out.get(),
                         out_size, &o.out_used);
  if (o.result == 0 && o.out_used <= out_size) o.out.assign(out.get(), out.get() + o.out_used);
  return o;
}

void expect_sound(const Outcome& o, size_t in_size, uint32_t out_size) {
  ASSERT_TRUE(o.result == 0 || o.result == 1) << o.result;
  if (o.result == 1) {
    ASSERT_EQ(o.in_used, 0u);
    ASSERT_EQ(o.out_used, 0u);
  } else {
    ASSERT_LE(o.in_used, in_size);
    ASSERT_GE(o.in_used, 5u);
    ASSERT_LE(o.out_used, out_size);
  }
}

struct Stream {
  const char* name;
  Properties props;
  std::vector<uint8_t> bytes;
  uint32_t out_size;
  std::vector<uint8_t> decoded;
};

std::vector<Stream> streams() {
  std::vector<uint8_t> mixed = text_bytes(1500, 1);
  const std::vector<uint8_t> code = mips_code(1500);
  mixed.insert(mixed.end(), code.begin(), code.end());
  const uint32_t n = static_cast<uint32_t>(mixed.size());
  const std::vector<uint8_t> runs = run_bytes(2000, 5);
  return {
      {"liblzma, no end marker",
       {1, 2, 2},
       liblzma_encode({1, 2, 2}, 6, 1 << 16, mixed, false),
       n,
       mixed},
      {"liblzma, end marker",
       {3, 0, 2},
       liblzma_encode({3, 0, 2}, 6, 1 << 16, mixed, true),
       n + 50,
       mixed},
      {"test encoder, all symbol kinds",
       {0, 4, 4},
       encode_data({0, 4, 4}, mixed, true),
       n + 1,
       mixed},
      {"test encoder, lc 8 lp 4", {8, 4, 0}, encode_data({8, 4, 0}, runs, false), 2000, runs},
  };
}

TEST(MemorySafety, EveryCut) {
  for (const Stream& s : streams()) {
    SCOPED_TRACE(s.name);
    for (size_t n = 0; n <= s.bytes.size(); ++n) {
      const Outcome o = decode_exact(s.props, s.bytes.data(), n, s.out_size);
      expect_sound(o, n, s.out_size);
      if (n < s.bytes.size()) {
        ASSERT_EQ(o.result, 1) << "cut at " << n;
      } else {
        ASSERT_EQ(o.result, 0);
        ASSERT_EQ(o.in_used, n);
        ASSERT_TRUE(o.out == s.decoded) << "decoded bytes differ";
      }
    }
  }
}

TEST(MemorySafety, FlippedBits) {
  for (const Stream& s : streams()) {
    SCOPED_TRACE(s.name);
    std::vector<uint8_t> bytes = s.bytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (uint8_t mask : {0x01, 0x10, 0x80}) {
        bytes[i] ^= mask;
        for (uint32_t out_size : {s.out_size, s.out_size * 3}) {
          expect_sound(decode_exact(s.props, bytes.data(), bytes.size(), out_size), bytes.size(),
                       out_size);
        }
        bytes[i] ^= mask;
      }
    }
  }
}

TEST(MemorySafety, RandomBytes) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    const Properties p{static_cast<uint32_t>(rng() % 9), static_cast<uint32_t>(rng() % 5),
                       static_cast<uint32_t>(rng() % 5)};
    if (p.lc + p.lp > 6 && i % 50 != 0) continue;  // big tables only now and then
    std::vector<uint8_t> bytes(rng() % 300);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    // Some with a zero carry byte and a small Code, as real streams have.
    if (!bytes.empty() && i % 2) bytes[0] = 0;
    if (bytes.size() > 1 && i % 4 == 1) bytes[1] = 0;
    const uint32_t out_size = rng() % 4 == 0 ? 0 : rng() % 5000;
    expect_sound(decode_exact(p, bytes.data(), bytes.size(), out_size), bytes.size(), out_size);
  }
}

TEST(MemorySafety, RecordOutOfRangeIsADataErrorBeforeAnyShift) {
  // A record that no properties byte gives: refused with both counts 0 and
  // the table untouched. From 32 up a shift by the field would be undefined,
  // which this build stops on.
  struct Row {
    const char* name;
    uint32_t lc, lp, pb;
  };
  const Row rows[] = {
      {"lc 9", 9, 0, 0},
      {"lp 5", 0, 5, 0},
      {"pb 5", 0, 0, 5},
      {"lc 32", 32, 0, 0},
      {"lp 32", 0, 32, 0},
      {"pb 32", 0, 0, 32},
      {"pb 33", 0, 0, 33},
      {"pb all ones", 0, 0, 0xFFFFFFFF},
      {"lc all ones", 0xFFFFFFFF, 0, 0},
      {"all three 40", 40, 40, 40},
  };
  const std::vector<uint8_t> stream =
      encode_symbols({0, 0, 0}, {literal('a'), literal('b'), literal('c')});
  constexpr uint32_t sentinel = 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint32_t> table(lzma_table_entries(0, 0), sentinel);
    DecoderState d{row.lc, row.lp, row.pb, table.data()};
    uint8_t out[3] = {};
    uint32_t in_used = 9, out_used = 9;
    EXPECT_EQ(lzma_decode(&d, stream.data(), static_cast<uint32_t>(stream.size()), &in_used, out, 3,
                          &out_used),
              1);
    EXPECT_EQ(in_used, 0u);
    EXPECT_EQ(out_used, 0u);
    for (uint32_t v : table) ASSERT_EQ(v, sentinel);
  }
}

}  // namespace
}  // namespace lzma_test
