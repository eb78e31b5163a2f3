// The test encoder itself, checked by an independent decoder: whatever it
// writes, liblzma must decode to the bytes the encoder says it stands for.

#include "lzma/test/symbol_encoder.hpp"

#include <gtest/gtest.h>

#include "lzma/test/test_support.hpp"

namespace lzma_test {
namespace {

// Encodes data and hand-picked symbols, then has liblzma decode the streams and compares the
// result with the expected bytes.
TEST(SymbolEncoder, LiblzmaDecodesWhatItWrites) {
  std::vector<uint8_t> data = text_bytes(30000, 1);
  const std::vector<uint8_t> code = mips_code(40000);
  data.insert(data.end(), code.begin(), code.end());
  const std::vector<uint8_t> runs = run_bytes(20000, 2);
  data.insert(data.end(), runs.begin(), runs.end());
  // lc + lp stays within 4 here, the most liblzma accepts.
  const Properties props[] = {{0, 0, 0}, {3, 0, 2}, {1, 2, 2}, {0, 4, 4}, {4, 0, 1}, {2, 2, 3}};
  for (const Properties& p : props) {
    for (bool marker : {false, true}) {
      SCOPED_TRACE(testing::Message() << "props " << int(p.byte()) << " marker " << marker);
      const std::vector<uint8_t> stream = encode_data(p, data, marker);
      std::vector<uint8_t> out;
      ASSERT_TRUE(liblzma_decode(p, stream, data.size(), marker, out));
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(SymbolEncoder, LiblzmaDecodesChosenSymbols) {
  const Properties p{1, 2, 2};
  std::vector<Symbol> symbols;
  // Distance 65537 needs more than 65536 bytes of output before it.
  for (int i = 0; i < 70000; ++i)
    symbols.push_back(literal(static_cast<uint8_t>(i * 7 + (i >> 8))));
  // Walks the distance history: after match(200, 17) the front two are 200 and 5, so rep(1, 9)
  // copies from 5. After match(4096, 2) the list is 4096, 5, 200, 65537; rep(2, 5) takes 200 and
  // rep(3, 7) then takes 65537. Short repeats follow both a repeat and another long copy.
  const std::vector<Symbol> tail = {match(65537, 273), rep(0, 2),      short_rep(), literal(1),
                                    match(5, 3),       match(200, 17), rep(1, 9),   rep(0, 30),
                                    match(4096, 2),    rep(2, 5),      rep(3, 7),   short_rep()};
  symbols.insert(symbols.end(), tail.begin(), tail.end());
  std::vector<uint8_t> expected;
  const std::vector<uint8_t> stream = encode_symbols(p, symbols, &expected);
  std::vector<uint8_t> out;
  ASSERT_TRUE(liblzma_decode(p, stream, expected.size(), false, out));
  EXPECT_TRUE(out == expected);
}

}  // namespace
}  // namespace lzma_test
