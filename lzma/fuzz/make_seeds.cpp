// Writes the fuzzer's seed corpus into a directory: valid streams of every
// kind of symbol, from the test encoder and from liblzma, in the fuzzer's
// input layout (selector byte, 16-bit out_size, stream).

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lzma/test/symbol_encoder.hpp"
#include "lzma/test/test_support.hpp"

namespace {

// The three prefix bytes must match how the fuzzer splits its input, or the stream would be
// decoded with other parameters or another out_size.
void write_seed(const std::string& dir, int n, lzma_test::Properties p, uint16_t out_size,
                const std::vector<uint8_t>& stream) {
  std::ofstream f(dir + "/seed" + std::to_string(n), std::ios::binary);
  // With lc 1, lp 2 and pb 2 the selector is (2 * 5 + 2) * 9 + 1 = 109; the fuzzer gets them back
  // by division and remainder.
  const uint8_t prefix[3] = {static_cast<uint8_t>((p.pb * 5 + p.lp) * 9 + p.lc),
                             static_cast<uint8_t>(out_size), static_cast<uint8_t>(out_size >> 8)};
  f.write(reinterpret_cast<const char*>(prefix), 3);
  f.write(reinterpret_cast<const char*>(stream.data()),
          static_cast<std::streamsize>(stream.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using namespace lzma_test;
  std::vector<uint8_t> data = text_bytes(600, 1);
  const std::vector<uint8_t> code = mips_code(900);
  data.insert(data.end(), code.begin(), code.end());
  int n = 0;
  // lc + lp stays within the fuzzer's max_literal_bits of 7, so it clamps none of these sets.
  const Properties props[] = {{1, 2, 2}, {3, 0, 2}, {0, 0, 0}, {0, 4, 4}, {4, 3, 1}};
  for (const Properties& p : props) {
    const uint16_t size = static_cast<uint16_t>(data.size());
    write_seed(dir, n++, p, size, encode_data(p, data, false));
    // Ten spare output bytes keep a full buffer from ending the decode, so the end marker has to.
    write_seed(dir, n++, p, size + 10, encode_data(p, data, true));
    if (p.lc + p.lp > 4) continue;  // beyond liblzma's limit
    write_seed(dir, n++, p, size, liblzma_encode(p, 6, 1 << 16, data, false));
    write_seed(dir, n++, p, size + 10, liblzma_encode(p, 6, 1 << 16, data, true));
  }
  // The symbols produce 2 + 200 + 40 + 1 + 1 + 5 + 3 + 2 = 254 bytes, below 400, so decoding runs
  // on to the marker.
  write_seed(
      dir, n++, {0, 0, 0}, 400,
      encode_symbols({0, 0, 0}, {literal(1), literal(2), match(2, 200), rep(1, 40), short_rep(),
                                 literal(3), match(129, 5), rep(3, 3), rep(2, 2), end_marker()}));
  return 0;
}
