// The range decoder's decision in its written forms: decode_bit, its
// branch-free twins (portable masks, x86-64 conditional moves), and the
// tree step and walks in each form. All must give the same bit, interval,
// code and probability from any state, corrupt ones (Code at or above
// Range) included.

#include "lzma/range_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using lzma_range::Form;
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
    RangeDecoder a = start;
    uint32_t pa = p, bit_a = 9;
    ASSERT_TRUE(lzma_range::decode_bit(a, &pa, bit_a));
    struct Outcome {
      const char* form;
      RangeDecoder rc;
      uint32_t prob, bit;
    };
    std::vector<Outcome> outcomes;
    for (auto [name, flat] : {std::pair{"masks", &lzma_range::decode_bit_flat<Form::branch_free>},
                              std::pair{"x86", &lzma_range::decode_bit_flat<Form::branch_free_x86>}}) {
      Outcome o{name, start, p, 9};
      ASSERT_TRUE(flat(o.rc, &o.prob, o.bit));
      outcomes.push_back(o);
    }
    // Tree entries at index 1; the step moves the index to 2 + bit.
    for (auto [name, step] : {std::pair{"branching step", &lzma_range::tree_step<Form::branching>},
                              std::pair{"masks step", &lzma_range::tree_step<Form::branch_free>},
                              std::pair{"x86 step", &lzma_range::tree_step<Form::branch_free_x86>}}) {
      uint32_t tree[2] = {0, p}, m = 1;
      Outcome o{name, start, 0, 0};
      ASSERT_TRUE(step(o.rc, tree, m));
      o.prob = tree[1];
      o.bit = m - 2;
      outcomes.push_back(o);
    }
    for (const Outcome& o : outcomes) {
      SCOPED_TRACE(o.form);
      ASSERT_EQ(o.bit, bit_a);
      ASSERT_EQ(o.prob, pa);
      ASSERT_EQ(o.rc.range, a.range);
      ASSERT_EQ(o.rc.code, a.code);
      ASSERT_EQ(o.rc.next, a.next);
    }
  }
}

// The straight walk of a fixed count of steps, in form f, against the
// branching loop, on trees of random probabilities and random input, and
// with the input cut at every length: the same index, table, interval,
// code and cursor, and the same failure when the input runs out, and no
// entry written outside the tree.
template <uint32_t n, Form f>
void expect_fixed_walk_matches_loop(std::mt19937& rng) {
  constexpr uint32_t entries = 1u << n;
  uint8_t input[16];
  for (int i = 0; i < 20000; ++i) {
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(rng());
    // Entries 0 and 2^n lie outside the tree's 1..2^n - 1: neither may change.
    uint32_t tree_a[entries + 1], tree_b[entries + 1];
    for (uint32_t k = 0; k <= entries; ++k) tree_a[k] = tree_b[k] = 31 + rng() % (2017 - 31 + 1);
    const uint32_t cut = rng() % (sizeof input + 1);
    RangeDecoder a{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), input, input + cut};
    if (i % 4 != 0) a.range >>= rng() % 16;  // narrow intervals need input in the walk
    if (i % 3 == 0) a.code %= a.range | 1;
    RangeDecoder b = a;
    uint32_t m_a = 0, m_b = 0;
    const bool ok_a = lzma_range::decode_tree<Form::branching>(a, tree_a, n, m_a);
    const bool ok_b = lzma_range::decode_tree_fixed<n, f>(b, tree_b, m_b);
    ASSERT_EQ(ok_b, ok_a);
    ASSERT_EQ(b.next, a.next);
    if (!ok_a) continue;
    ASSERT_EQ(m_b, m_a);
    ASSERT_EQ(b.range, a.range);
    ASSERT_EQ(b.code, a.code);
    for (uint32_t k = 0; k <= entries; ++k) ASSERT_EQ(tree_b[k], tree_a[k]);
  }
}

template <Form f>
void expect_fixed_walks_match_loop(std::mt19937& rng) {
  expect_fixed_walk_matches_loop<3, f>(rng);
  expect_fixed_walk_matches_loop<6, f>(rng);
  expect_fixed_walk_matches_loop<8, f>(rng);
}

TEST(RangeDecoder, FixedWalkMatchesTheLoop) {
  std::mt19937 rng(7);
  expect_fixed_walks_match_loop<Form::branching>(rng);
  expect_fixed_walks_match_loop<Form::branch_free>(rng);
  expect_fixed_walks_match_loop<Form::branch_free_x86>(rng);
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
    for (auto decide : {&lzma_range::decode_bit, &lzma_range::decode_bit_flat<Form::branch_free>,
                        &lzma_range::decode_bit_flat<Form::branch_free_x86>}) {
      uint32_t p = 1024;
      for (int i = 0; i < 400; ++i) {
        // A fresh wide interval each time, so no input is needed.
        RangeDecoder rc{0xFFFFFFFFu, c.code, nullptr, nullptr};
        uint32_t bit;
        ASSERT_TRUE(decide(rc, &p, bit));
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
