// Helpers shared by the decoder's host tests.

#include "lzma/test/test_support.hpp"

#include <lzma.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "lzma/lzma.hpp"

namespace lzma_test {

// Runs the decoder under test on a stream and supplies what the tests compare it with: liblzma as
// encoder and decoder, and sample data. decode() fills the table, output and counters with marker
// values first, so whatever the decoder leaves alone can be told apart. The random, text and run
// generators depend only on size and seed, while mips_code reads installed MIPS libraries.
DecodeResult decode(Properties props, const std::vector<uint8_t>& stream, uint32_t out_size) {
  // The junk fill makes a decode that relied on preset probabilities go wrong.
  std::vector<uint32_t> table(lzma_table_entries(props.lc, props.lp), 0xDEADBEEFu);
  DecoderState state{props.lc, props.lp, props.pb, table.data()};
  DecodeResult r{};
  r.out.assign(out_size, unwritten_fill);
  r.in_used = 0x55555555u;
  r.out_used = 0x55555555u;
  r.result = lzma_decode(&state, stream.data(), static_cast<uint32_t>(stream.size()), &r.in_used,
                         r.out.data(), out_size, &r.out_used);
  return r;
}

std::vector<uint8_t> liblzma_encode(Properties props, uint32_t preset, uint32_t dict_size,
                                    const std::vector<uint8_t>& data, bool end_marker) {
  lzma_options_lzma options;
  // lzma_lzma_preset returns true on failure. It fills the whole struct, so the overrides must
  // come after it.
  if (lzma_lzma_preset(&options, preset)) throw std::runtime_error("lzma_lzma_preset");
  options.lc = props.lc;
  options.lp = props.lp;
  options.pb = props.pb;
  options.dict_size = dict_size;
  // LZMA1 always ends with the marker; LZMA1EXT without ALLOW_EOPM never
  // writes one.
  options.ext_flags = 0;
  // All ones in both halves means the size is unknown.
  options.ext_size_low = UINT32_MAX;
  options.ext_size_high = UINT32_MAX;
  lzma_filter filters[2] = {
      {end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
      {LZMA_VLI_UNKNOWN, nullptr},
  };
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
  // A single lzma_code call must finish the stream, so the buffer leaves room for data that grows.
  // If it still runs out, the result is not LZMA_STREAM_END and the function throws.
  std::vector<uint8_t> out(data.size() + data.size() / 2 + 4096);
  strm.next_in = data.data();
  strm.avail_in = data.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  const size_t produced = out.size() - strm.avail_out;
  // Released before the check so that the failure path frees the encoder too.
  lzma_end(&strm);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("liblzma encoder failed");
  out.resize(produced);
  return out;
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> text_bytes(size_t n, uint32_t seed) {
  static const char* const words[] = {
      "the",     "loader", "copies",  "its",      "image",  "to",     "the",     "link",
      "address", "and",    "decodes", "kernel",   "into",   "RAM",    "of",      "a",
      "board",   "with",   "MIPS",    "cache",    "lines",  "serial", "console", "prints",
      "banner",  "then",   "jumps",   "entry",    "stream", "range",  "coder",   "probability",
      "table",   "match",  "literal", "distance", "length"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  v.reserve(n + 16);
  while (v.size() < n) {
    const char* w = words[rng() % std::size(words)];
    while (*w) v.push_back(static_cast<uint8_t>(*w++));
    v.push_back(rng() % 11 == 0 ? '\n' : ' ');
  }
  // The last word may run past n and is cut here.
  v.resize(n);
  return v;
}

std::vector<uint8_t> run_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    // Gives 0x00, 0x55, 0xAA or 0xFF. Runs reach 700 bytes, more than one match of 273 can cover,
    // and neighbours with the same value merge.
    const uint8_t value = static_cast<uint8_t>(rng() % 4 * 0x55);
    const size_t run = 1 + rng() % 700;
    for (size_t i = 0; i < run && v.size() < n; ++i) v.push_back(value);
  }
  return v;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> mips_code(size_t n) {
  // Read and joined once, on the first call; later calls copy from it. If a file cannot be read,
  // the exception leaves it unset and the next call tries again.
  static const std::vector<uint8_t> joined = [] {
    std::vector<uint8_t> v = read_file("/usr/mips-linux-gnu/lib/libc.so.6");
    const std::vector<uint8_t> cxx = read_file("/usr/mips-linux-gnu/lib/libstdc++.so.6");
    v.insert(v.end(), cxx.begin(), cxx.end());
    return v;
  }();
  if (n > joined.size()) throw std::runtime_error("mips_code: not that much code");
  return std::vector<uint8_t>(joined.begin(), joined.begin() + n);
}

}  // namespace lzma_test

namespace lzma_test {

bool liblzma_decode(Properties props, const std::vector<uint8_t>& stream, size_t out_size,
                    bool allow_end_marker, std::vector<uint8_t>& out) {
  lzma_options_lzma options{};
  options.dict_size = 1u << 30;
  options.lc = props.lc;
  options.lp = props.lp;
  options.pb = props.pb;
  // With the flag set, liblzma accepts an end marker after out_size bytes but does not demand one.
  options.ext_flags = allow_end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_set_ext_size(options, out_size);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  // The spare byte keeps avail_out above zero once out_size bytes are written.
  out.assign(out_size + 1, 0);
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  // Leaves just the bytes produced, after a failed decode as well.
  out.resize(out.size() - strm.avail_out);
  lzma_end(&strm);
  // A stream that is cut short or corrupt ends with another code, so the result is false.
  return ret == LZMA_STREAM_END;
}

}  // namespace lzma_test
