// The decoder on streams stated symbol by symbol: edge cases of the loop,
// the checks, the counts and the end of the call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzma/lzma.hpp"
#include "lzma/test/symbol_encoder.hpp"
#include "lzma/test/test_support.hpp"

namespace lzma_test {
namespace {

// Runs the decoder on symbol lists written out by hand and on data the test encoder parses itself.
// cases() pairs each list with the output size asked for, the result, the bytes expected and the
// share of input that should be consumed; encode_symbols turns the list into a stream and check()
// holds one call's outcome against the row. The first three tests go over these same rows:
// plainly, on a reused table, and with input cut short or extended. The later tests build their
// own streams and look at short input, the probability table after a call, and the corners of the
// properties.
constexpr Properties p000{0, 0, 0};
// The fields are lc, lp and pb, so the properties byte is (2 * 5 + 2) * 9 + 1 = 109 = 0x6d.
constexpr Properties p6d{1, 2, 2};

std::vector<uint8_t> bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<Symbol> literals(const std::vector<uint8_t>& data) {
  std::vector<Symbol> s;
  for (uint8_t b : data) s.push_back(literal(b));
  return s;
}

// Lets a row join a literal run and a braced std::vector of other symbols in one expression. The
// left operand is taken by value, so the caller's list is not changed.
std::vector<Symbol> operator+(std::vector<Symbol> a, const std::vector<Symbol>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Applies copies with explicit distances: an expectation computed without
// the encoder's repeated-distance bookkeeping.
struct Copy {
  uint32_t distance, length;
};
// Needs every distance to be at least 1 and no larger than the bytes present when its copy starts,
// since nothing here checks it.
std::vector<uint8_t> apply(std::vector<uint8_t> out, const std::vector<Copy>& copies) {
  for (const Copy& c : copies) {
    // Copying byte by byte against the growing size lets a copy read what it has just written, as
    // an overlapping LZ match must: {1, 2} with distance 2 and length 5 becomes 1, 2, 1, 2, 1, 2,
    // 1. A block copy of the old contents would run out after two bytes.
    for (uint32_t i = 0; i < c.length; ++i) out.push_back(out[out.size() - c.distance]);
  }
  return out;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> distinct_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  // 37 is odd, so the values stay distinct modulo 256 for up to 256 bytes (11, 48, 85, ...). A
  // copy from a wrong distance therefore shows up as a wrong byte instead of matching by luck.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

// How far in_used should get: the full stream; just the five bytes that start the range decoder;
// past those five but short of the end, because output filled up before the end marker; or 0 for a
// failed call.
enum class InUsed { whole, five, short_of_whole, zero };

// out_size is what the call is offered and may exceed expected.size() when an end marker stops
// decoding early, as with "abc" and room for 10.
struct Case {
  const char* name;
  Properties props;
  std::vector<Symbol> symbols;
  uint32_t out_size;
  int32_t result;
  std::vector<uint8_t> expected;  // bytes written; checked for result 0 only
  InUsed in_used;
};

// In the rep rotation row the four matches leave the repeated distances as 9, 7, 5, 3. rep(2, 3)
// takes 5 and moves it to the front (5, 9, 7, 3), rep(3, 3) takes 3 (3, 5, 9, 7), rep(1, 4) takes
// 5 again, and the last two symbols stay on it. That is where the distances 5, 3, 5, 5, 5 in its
// expectation come from. The length row uses both ends of the three length ranges: 2 and 9, 10 and
// 17, 18 and 273.
std::vector<Case> cases() {
  // 65537 literals are the fewest that let a match at distance 65537 start, so that copy begins at
  // out[0].
  const std::vector<uint8_t> big = random_bytes(65537, 7);
  // One row per case.
  // clang-format off
  return {
      {"end marker first", p6d, {end_marker()}, 10, 0, {}, InUsed::whole},
      {"end marker first, no output asked", p6d, {end_marker()}, 0, 0, {}, InUsed::five},
      {"end marker after n bytes, room to spare", p6d,
       literals(bytes("abc")) + std::vector{end_marker()},
       10, 0, bytes("abc"), InUsed::whole},
      {"end marker after n bytes, out_size n", p6d,
       literals(bytes("abc")) + std::vector{end_marker()},
       3, 0, bytes("abc"), InUsed::short_of_whole},
      {"match at distance 1", p000,
       {literal(0x41), match(1, 4)}, 5, 0, bytes("AAAAA"), InUsed::whole},
      {"match cut by out_size", p000,
       {literal(0x41), match(1, 4)}, 3, 0, bytes("AAA"), InUsed::whole},
      {"match at distance 2 after one literal", p000,
       {literal(0x41), match(2, 2)}, 3, 1, {}, InUsed::zero},
      {"match reaching exactly to out[0]", p000, {literal(1), literal(2), match(2, 5)}, 7, 0,
       {1, 2, 1, 2, 1, 2, 1}, InUsed::whole},
      {"short repeated match first", p000, {short_rep(), literal(1)}, 2, 1, {}, InUsed::zero},
      {"repeated match on rep0 first", p000, {rep(0, 2)}, 2, 1, {}, InUsed::zero},
      {"repeated match on rep1 first", p000, {rep(1, 2)}, 2, 1, {}, InUsed::zero},
      {"repeated match on rep2 first", p000, {rep(2, 3)}, 3, 1, {}, InUsed::zero},
      {"repeated match on rep3 first", p000, {rep(3, 9)}, 9, 1, {}, InUsed::zero},
      {"matched literal", p000, {literal(0xFF), literal(0x00), match(2, 2), literal(0xDF)}, 5, 0,
       {0xFF, 0x00, 0xFF, 0x00, 0xDF}, InUsed::whole},
      {"literal, short repeated match, literal", p6d,
       {literal('x'), short_rep(), literal('y')}, 3, 0,
       bytes("xxy"), InUsed::whole},
      {"rep rotation", p6d,
       literals(distinct_bytes(12)) +
           std::vector{match(3, 2), match(5, 2), match(7, 2), match(9, 2), rep(2, 3), rep(3, 3),
                       rep(1, 4), rep(0, 2), short_rep()},
       12 + 8 + 13, 0,
       apply(distinct_bytes(12),
             {{3, 2}, {5, 2}, {7, 2}, {9, 2}, {5, 3}, {3, 3}, {5, 4}, {5, 2}, {5, 1}}),
       InUsed::whole},
      {"distance 65537 and length 273", p6d,
       literals(big) + std::vector{match(65537, 273), literal(9)},
       65537 + 274, 0, concat(apply(big, {{65537, 273}}), {9}), InUsed::whole},
      {"every length coder branch", p000,
       literals(distinct_bytes(3)) +
           std::vector{match(3, 2), match(2, 9), match(3, 10), match(1, 17), match(2, 18),
                       match(1, 273), rep(1, 9), rep(1, 18)},
       3 + 2 + 9 + 10 + 17 + 18 + 273 + 9 + 18, 0,
       apply(distinct_bytes(3),
             {{3, 2}, {2, 9}, {3, 10}, {1, 17}, {2, 18}, {1, 273}, {2, 9}, {1, 18}}),
       InUsed::whole},
      {"every kind of distance slot", p000,
       literals(random_bytes(300000, 3)) +
           std::vector{match(1, 2), match(4, 3), match(5, 4), match(7, 5), match(8, 6), match(9, 2),
                       match(17, 2), match(33, 3), match(65, 2), match(100, 2), match(129, 7),
                       match(200, 8), match(4097, 2), match(131072, 3), match(262145, 4),
                       match(299999, 5)},
       300000 + 2 + 3 + 4 + 5 + 6 + 2 + 2 + 3 + 2 + 2 + 7 + 8 + 2 + 3 + 4 + 5, 0,
       apply(random_bytes(300000, 3),
             {{1, 2}, {4, 3}, {5, 4}, {7, 5}, {8, 6}, {9, 2}, {17, 2}, {33, 3}, {65, 2}, {100, 2},
              {129, 7}, {200, 8}, {4097, 2}, {131072, 3}, {262145, 4}, {299999, 5}}),
       InUsed::whole},
      {"new match farther than out_pos later on", p6d,
       literals(distinct_bytes(40)) + std::vector{match(41, 2)},
       42, 1, {}, InUsed::zero},
      {"big lc and lp", {8, 4, 4},
       literals(bytes("properties at their top")) + std::vector{match(3, 3)},
       26, 0, apply(bytes("properties at their top"), {{3, 3}}), InUsed::whole},
  };
  // clang-format on
}

// A failed ASSERT leaves only this function, so the caller's loop still goes on to its next row.
void check(const Case& c, const std::vector<uint8_t>& stream, const DecodeResult& r) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(r.result, c.result);
  // A failing call may already have written some output, so only its counts are compared.
  if (c.result != 0) {
    EXPECT_EQ(r.in_used, 0u);
    EXPECT_EQ(r.out_used, 0u);
    return;
  }
  EXPECT_EQ(r.out_used, c.expected.size());
  // Must hold before the loop below indexes r.out up to out_size.
  ASSERT_EQ(r.out.size(), c.out_size);
  for (size_t i = 0; i < c.out_size; ++i) {
    // Past the expected bytes the buffer must still hold its fill, which shows that the decoder
    // wrote nothing beyond what it reported.
    const uint8_t want = i < c.expected.size() ? c.expected[i] : unwritten_fill;
    ASSERT_EQ(r.out[i], want) << "output byte " << i;
  }
  switch (c.in_used) {
    case InUsed::whole:
      EXPECT_EQ(r.in_used, stream.size());
      break;
    case InUsed::five:
      EXPECT_EQ(r.in_used, 5u);
      break;
    case InUsed::short_of_whole:
      EXPECT_LT(r.in_used, stream.size());
      // Above 5 because literals were decoded, below the full size because the end marker was left
      // unread.
      EXPECT_GT(r.in_used, 5u);
      break;
    case InUsed::zero:
      EXPECT_EQ(r.in_used, 0u);
      break;
  }
}

TEST(Decode, SymbolStreams) {
  // Rows meant to fail are encoded in the same way, so the encoder has to accept symbols that no
  // valid data could produce, such as distance 2 after one literal.
  for (const Case& c : cases()) {
    const std::vector<uint8_t> stream = encode_symbols(c.props, c.symbols);
    check(c, stream, decode(c.props, stream, c.out_size));
  }
}

TEST(Decode, FirstByteIsIgnoredAndTableIsReset) {
  // The carry slot's value plays no part, and a second call on a table the
  // first call left adapted decodes the same.
  for (const Case& c : cases()) {
    std::vector<uint8_t> stream = encode_symbols(c.props, c.symbols);
    // Makes sure that 0xFF and 0x80 below really differ from what the encoder wrote.
    ASSERT_EQ(stream[0], 0) << c.name;
    // Declared outside the loop over first bytes so that the second and third calls start from the
    // probabilities the previous call left.
    std::vector<uint32_t> table(lzma_table_entries(c.props.lc, c.props.lp), 0);
    DecoderState d{c.props.lc, c.props.lp, c.props.pb, table.data()};
    for (uint8_t first : {0x00, 0xFF, 0x80}) {
      stream[0] = first;
      // Both counts start at 1, so a count of 0 in a failing row has to come from the decoder.
      DecodeResult r{0, 1, 1, std::vector<uint8_t>(c.out_size, unwritten_fill)};
      r.result = lzma_decode(&d, stream.data(), static_cast<uint32_t>(stream.size()), &r.in_used,
                             r.out.data(), c.out_size, &r.out_used);
      check(c, stream, r);
    }
  }
}

TEST(Decode, EveryShorterCutFailsAndEveryLongerOneSucceeds) {
  // A cut before the last byte the decoder needs fails with both counts 0;
  // input left over after it changes nothing.
  for (const Case& c : cases()) {
    if (c.result != 0) continue;
    const std::vector<uint8_t> stream = encode_symbols(c.props, c.symbols);
    const DecodeResult whole = decode(c.props, stream, c.out_size);
    ASSERT_EQ(whole.result, 0) << c.name;
    // Trying every cut costs roughly the square of the stream's length.
    if (stream.size() > 2000) continue;  // the long streams: the sanitised tests cut them
    for (size_t n = 0; n < stream.size(); ++n) {
      const DecodeResult r = decode(c.props, cut(stream, n), c.out_size);
      // The limit is what the uncut call consumed, not the stream's size. With the end marker
      // first and no output asked, in_used is 5: cuts to 0 through 4 bytes fail, and any from 5 up
      // succeed.
      if (n < whole.in_used) {
        ASSERT_EQ(r.result, 1) << c.name << " cut at " << n;
        EXPECT_EQ(r.in_used, 0u);
        EXPECT_EQ(r.out_used, 0u);
      } else {
        ASSERT_EQ(r.result, 0) << c.name << " cut at " << n;
        EXPECT_EQ(r.in_used, whole.in_used);
        // Compares the whole buffer, including any fill after the decoded bytes.
        EXPECT_EQ(r.out, whole.out);
      }
    }
    std::vector<uint8_t> longer = stream;
    longer.insert(longer.end(), {1, 2, 3});
    const DecodeResult r = decode(c.props, longer, c.out_size);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.in_used, whole.in_used) << c.name;
  }
}

TEST(Decode, ShortInputFailsWhateverTheOutputSize) {
  // Fewer than five bytes never fill Code and nothing is written; five
  // bytes may complete one literal, but never the normalisation after it.
  const std::vector<uint8_t> stream = encode_symbols(p6d, literals(bytes("hello")));
  for (size_t n = 0; n <= 5; ++n) {
    for (uint32_t out_size : {0u, 1u, 5u}) {
      // Five bytes are enough when no output is asked, so this pair succeeds; the call after the
      // loops covers that outcome.
      if (n == 5 && out_size == 0) continue;
      const DecodeResult r = decode(p6d, cut(stream, n), out_size);
      EXPECT_EQ(r.result, 1) << n << " bytes, out_size " << out_size;
      EXPECT_EQ(r.in_used, 0u);
      EXPECT_EQ(r.out_used, 0u);
      if (n < 5) {
        EXPECT_EQ(r.out, std::vector<uint8_t>(out_size, unwritten_fill));
      }
    }
  }
  const DecodeResult r = decode(p6d, stream, 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.in_used, 5u);
  EXPECT_EQ(r.out_used, 0u);
}

TEST(Decode, TableIsSetEvenWhenNothingCanBeDecoded) {
  // Filled with 7 so that the 1024 expected below can only have been stored by the call. 1024 is
  // one half on LZMA's 11-bit probability scale, the starting value of every entry.
  std::vector<uint32_t> table(lzma_table_entries(1, 2), 7);
  DecoderState d{1, 2, 2, table.data()};
  uint32_t in_used = 9, out_used = 9;
  const uint8_t in[1] = {0};
  // No input and no output are offered, so the null output pointer goes with a size of 0.
  EXPECT_EQ(lzma_decode(&d, in, 0, &in_used, nullptr, 0, &out_used), 1);
  EXPECT_EQ(in_used, 0u);
  EXPECT_EQ(out_used, 0u);
  for (uint32_t v : table) ASSERT_EQ(v, 1024u);
}

TEST(Decode, MissingOnlyTheFinalNormalisationByteFails) {
  // Find streams whose very last byte is needed only by the normalisation
  // after the last symbol: without it every output byte is written (or the
  // end marker read) and the call still fails with both counts 0.
  for (bool with_marker : {false, true}) {
    int found = 0;
    for (size_t n = 1; n < 80 && found < 3; ++n) {
      const std::vector<uint8_t> data = random_bytes(n, static_cast<uint32_t>(n));
      std::vector<Symbol> symbols = literals(data);
      if (with_marker) symbols.push_back(end_marker());
      const std::vector<uint8_t> stream = encode_symbols(p6d, symbols);
      // The four spare bytes keep the decoder from stopping at a full output, so it goes on to
      // read the marker.
      const uint32_t out_size = static_cast<uint32_t>(n) + (with_marker ? 4 : 0);
      // Confirms that the uncut call needs the last byte; otherwise cutting it would prove
      // nothing.
      ASSERT_EQ(decode(p6d, stream, out_size).in_used, stream.size());
      const DecodeResult r = decode(p6d, cut(stream, stream.size() - 1), out_size);
      // If the data is incomplete, the missing byte was needed by a symbol and this stream is not
      // the kind sought. r.out holds at least n bytes, so the comparison stays in range.
      if (!std::equal(data.begin(), data.end(), r.out.begin())) continue;
      ++found;
      EXPECT_EQ(r.result, 1);
      EXPECT_EQ(r.in_used, 0u);
      EXPECT_EQ(r.out_used, 0u);
    }
    // Without this the test would pass even if no such stream turned up.
    EXPECT_EQ(found, 3) << (with_marker ? "with" : "without") << " end marker";
  }
}

TEST(Decode, MatchedLiteralUsesMatchedTreeUntilFirstDifference) {
  // 0xDF against match byte 0xFF: bits 7 and 6 agree, bit 5 is the first
  // that differs, so exactly three entries of the "match bit 1" tree move
  // and the "match bit 0" tree is never touched.
  const std::vector<uint8_t> stream =
      encode_symbols(p000, {literal(0xFF), literal(0x00), match(2, 2), literal(0xDF)});
  std::vector<uint32_t> table(lzma_table_entries(0, 0));
  DecoderState d{0, 0, 0, table.data()};
  std::vector<uint8_t> out(5);
  uint32_t in_used, out_used;
  ASSERT_EQ(lzma_decode(&d, stream.data(), static_cast<uint32_t>(stream.size()), &in_used,
                        out.data(), 5, &out_used),
            0);
  // The literal coders follow the fixed entries, and with lc and lp both 0 there is just one.
  const uint32_t* coder = table.data() + lzma_fixed_entries;
  std::vector<uint32_t> moved_one, moved_zero;
  // Index 0 is skipped because a bit tree's root is at 1. A single update is enough to move an
  // entry off 1024, to 1056 for a 0 bit or 992 for a 1 bit.
  for (uint32_t m = 1; m < 0x100; ++m) {
    if (coder[0x100 + m] != 1024) moved_zero.push_back(m);
    if (coder[0x200 + m] != 1024) moved_one.push_back(m);
  }
  EXPECT_EQ(moved_zero, std::vector<uint32_t>{});
  // The index starts at 1 and each decoded bit is appended to it: bit 7 is 1 and gives 3, bit 6 is
  // 1 and gives 7, and bit 5 is decoded at 7. It comes out 0 where the match byte has 1, so the
  // remaining bits use the plain tree.
  EXPECT_EQ(moved_one, (std::vector<uint32_t>{1, 3, 7}));
}

TEST(Decode, RoundTripsEveryPropertyRange) {
  // Beyond liblzma's lc + lp <= 4: the test encoder's greedy parse, which
  // uses every kind of symbol, at the corners of the parameter space.
  std::vector<uint8_t> data = text_bytes(20000, 5);
  const std::vector<uint8_t> code = mips_code(30000);
  data.insert(data.end(), code.begin(), code.end());
  const std::vector<uint8_t> runs = run_bytes(5000, 9);
  data.insert(data.end(), runs.begin(), runs.end());
  const Properties props[] = {{0, 0, 0}, {8, 0, 0}, {0, 4, 4}, {8, 4, 4}, {5, 3, 1},
                              {3, 4, 2}, {4, 4, 3}, {6, 2, 0}, {1, 2, 2}};
  for (const Properties& p : props) {
    for (bool marker : {false, true}) {
      SCOPED_TRACE(testing::Message() << "lc " << p.lc << " lp " << p.lp << " pb " << p.pb
                                      << (marker ? " with" : " without") << " end marker");
      const std::vector<uint8_t> stream = encode_data(p, data, marker);
      // With a marker, 100 bytes of room make the decoder read on to it; without one, the exact
      // size is what ends the call.
      const uint32_t out_size = static_cast<uint32_t>(data.size()) + (marker ? 100 : 0);
      const DecodeResult r = decode(p, stream, out_size);
      ASSERT_EQ(r.result, 0);
      EXPECT_EQ(r.in_used, stream.size());
      ASSERT_EQ(r.out_used, data.size());
      // Only the data's length is compared, as r.out is 100 bytes longer when there is a marker.
      EXPECT_TRUE(std::equal(data.begin(), data.end(), r.out.begin()));
    }
  }
}

}  // namespace
}  // namespace lzma_test
