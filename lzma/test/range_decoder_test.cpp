// The range decoder's decision in its written forms: decode_bit, its
// branch-free twin, and the tree step in the form of each machine (with a
// branch on the target, branch-free on the host). All must give the same
// bit, interval, code and probability from any state, corrupt ones (Code
// at or above Range) included.

#include "lzma/range_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace {

using lzma_range::RangeDecoder;

TEST(RangeDecoder, BranchFreeDecisionsMatchTheBranchingOne) {
  std::mt19937 rng(99);
  const uint8_t input[1] = {0x5A};
  for (int i = 0; i < 2000000; ++i) {
    RangeDecoder start{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), input,
                       input + 1};
    if (i % 3 == 0) start.code %= start.range | 1;  // the usual Code < Range
    // Probabilities as adaptation can leave them (31..2017), and the ends.
    uint32_t p = 31 + rng() % (2017 - 31 + 1);
    if (i % 1000 == 0) p = i % 2000 ? 31 : 2017;
    RangeDecoder a = start, b = start, c = start, d = start;
    uint32_t pa = p, pb = p, bit_a = 9, bit_b = 9;
    // Tree entries at index 1; the step moves the index to 2 + bit.
    uint32_t tree_c[2] = {0, p}, tree_d[2] = {0, p}, m_c = 1, m_d = 1;
    ASSERT_TRUE(lzma_range::decode_bit(a, &pa, bit_a));
    ASSERT_TRUE(lzma_range::decode_bit_flat(b, &pb, bit_b));
    ASSERT_TRUE(lzma_range::tree_step<false>(c, tree_c, m_c));
    ASSERT_TRUE(lzma_range::tree_step<true>(d, tree_d, m_d));
    for (const auto& [rc, prob, bit] : {std::tuple{b, pb, bit_b}, std::tuple{c, tree_c[1], m_c - 2},
                                        std::tuple{d, tree_d[1], m_d - 2}}) {
      ASSERT_EQ(bit, bit_a);
      ASSERT_EQ(prob, pa);
      ASSERT_EQ(rc.range, a.range);
      ASSERT_EQ(rc.code, a.code);
      ASSERT_EQ(rc.next, a.next);
    }
  }
}

TEST(RangeDecoder, ProbabilitiesSettleAt31And2017) {
  // A run of zeros climbs from 1024 to 2017 and stays; a run of ones falls
  // to 31 and stays.
  struct Case {
    uint32_t code;
    uint32_t bit;
    uint32_t settles_at;
  };
  for (const Case& c : {Case{0, 0, 2017}, Case{0xFFFFFFFFu, 1, 31}}) {
    for (bool flat : {false, true}) {
      uint32_t p = 1024;
      for (int i = 0; i < 400; ++i) {
        // A fresh wide interval each time, so no input is needed.
        RangeDecoder rc{0xFFFFFFFFu, c.code, nullptr, nullptr};
        uint32_t bit;
        ASSERT_TRUE(flat ? lzma_range::decode_bit_flat(rc, &p, bit)
                         : lzma_range::decode_bit(rc, &p, bit));
        ASSERT_EQ(bit, c.bit);
      }
      EXPECT_EQ(p, c.settles_at);
    }
  }
}

TEST(RangeDecoder, NormalisationNeedsAByteOnlyBelow2To24) {
  const uint8_t byte[1] = {0xAB};
  RangeDecoder at{1u << 24, 5, byte, byte};  // no input left, none needed
  EXPECT_TRUE(lzma_range::normalize(at));
  RangeDecoder below{(1u << 24) - 1, 5, byte, byte};  // one needed, none left
  EXPECT_FALSE(lzma_range::normalize(below));
  EXPECT_EQ(below.next, byte);
  RangeDecoder fed{(1u << 24) - 1, 5, byte, byte + 1};
  EXPECT_TRUE(lzma_range::normalize(fed));
  EXPECT_EQ(fed.range, ((1u << 24) - 1) << 8);
  EXPECT_EQ(fed.code, 0x5ABu);
  EXPECT_EQ(fed.next, byte + 1);
}

}  // namespace
