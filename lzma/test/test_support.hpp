// Helpers shared by the decoder's host tests: one call into the decoder
// with its own table, liblzma as the independent encoder, and test inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lzma/test/symbol_encoder.hpp"

namespace lzma_test {

struct DecodeResult {
  int32_t result;
  uint32_t in_used;
  uint32_t out_used;
  std::vector<uint8_t> out;  // all out_size bytes, unwritten ones left at fill
};

inline constexpr uint8_t unwritten_fill = 0xA5;

// Runs lzma_decode on stream with a fresh table into an out_size buffer
// that starts filled with unwritten_fill; the counts start at a non-zero
// value so that a missed reset shows.
DecodeResult decode(Properties props, const std::vector<uint8_t>& stream, uint32_t out_size);

// Raw LZMA1 stream (no header) from liblzma. With end_marker the encoder
// writes the end-of-payload marker, otherwise it writes none.
std::vector<uint8_t> liblzma_encode(Properties props, uint32_t preset, uint32_t dict_size,
                                    const std::vector<uint8_t>& data, bool end_marker);

// Test inputs.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed);
std::vector<uint8_t> text_bytes(size_t n, uint32_t seed);
std::vector<uint8_t> run_bytes(size_t n, uint32_t seed);  // long runs of a few values
// Real big-endian MIPS code: the cross toolchain's libc.so.6 followed by
// libstdc++.so.6, cut to n bytes (n at most their joint size).
std::vector<uint8_t> mips_code(size_t n);

std::vector<uint8_t> read_file(const std::string& path);

}  // namespace lzma_test

namespace lzma_test {

// liblzma's raw LZMA1 decoder on stream, told the output size; with
// allow_end_marker an end marker right after out_size bytes is accepted.
// Returns false when liblzma reports an error.
bool liblzma_decode(Properties props, const std::vector<uint8_t>& stream, size_t out_size,
                    bool allow_end_marker, std::vector<uint8_t>& out);

}  // namespace lzma_test
