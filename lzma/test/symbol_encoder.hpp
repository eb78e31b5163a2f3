// Host-side LZMA encoder of chosen symbols, for tests: each test states the
// stream it needs as a list of literals, matches, repeated matches and end
// markers, in any lc/lp/pb (lc + lp up to 12), valid or not. The encoder
// runs the same model as the decoder (table, state machine, four repeated
// distances, length coders, distance slots) and a range encoder, and keeps
// the bytes a decoder should produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzma/probability_model.hpp"

namespace lzma_test {

enum class SymbolKind { literal, match, rep, short_rep, end_marker };

struct Symbol {
  SymbolKind kind;
  uint32_t value;   // literal: the byte; match: distance (1 = last byte); rep: 0..3
  uint32_t length;  // match, rep: bytes to copy, 2..273
};

inline Symbol literal(uint8_t byte) { return {SymbolKind::literal, byte, 0}; }
inline Symbol match(uint32_t distance, uint32_t length) {
  return {SymbolKind::match, distance, length};
}
inline Symbol rep(uint32_t index, uint32_t length) { return {SymbolKind::rep, index, length}; }
inline Symbol short_rep() { return {SymbolKind::short_rep, 0, 0}; }
inline Symbol end_marker() { return {SymbolKind::end_marker, 0, 0}; }

struct Properties {
  uint32_t lc;
  uint32_t lp;
  uint32_t pb;
  // The properties byte, (pb * 5 + lp) * 9 + lc, valid for lc <= 8, lp <= 4, pb <= 4.
  uint8_t byte() const { return static_cast<uint8_t>((pb * 5 + lp) * 9 + lc); }
};

class SymbolEncoder {
 public:
  explicit SymbolEncoder(Properties props);

  // Each call codes one symbol and applies it to the expected output. A
  // symbol that reaches before the first byte is coded all the same (for
  // tests of the decoder's checks); from then on output() stops growing.
  void add(const Symbol& symbol);
  void add(const std::vector<Symbol>& symbols);

  // Flushes the range encoder; the encoder is spent afterwards.
  std::vector<uint8_t> finish();

  // What a decoder produces from the symbols so far.
  const std::vector<uint8_t>& output() const { return output_; }
  // False once a symbol reached outside the output.
  bool valid() const { return valid_; }

 private:
  void encode_bit(uint32_t index, uint32_t bit);
  void encode_tree(uint32_t base, uint32_t bits, uint32_t value);
  void encode_reverse_tree(uint32_t base, uint32_t bits, uint32_t value);
  void encode_direct(uint32_t bits, uint32_t value);
  void encode_length(uint32_t coder, uint32_t length_value, uint32_t pos_state);
  void encode_distance(uint32_t length_value, uint32_t distance_field);
  void encode_literal(uint8_t byte);
  void copy(uint32_t distance, uint32_t length);
  void shift_low();

  Properties props_;
  std::vector<uint32_t> probs_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t cache_size_ = 1;
  std::vector<uint8_t> stream_;
  uint32_t state_ = lzma_model::state_literals;
  uint32_t reps_[4] = {1, 1, 1, 1};
  std::vector<uint8_t> output_;
  uint64_t position_ = 0;  // bytes the symbols stand for, valid or not
  bool valid_ = true;
};

// Codes symbols in one go. When output is given, it receives the bytes a
// decoder should produce.
std::vector<uint8_t> encode_symbols(Properties props, const std::vector<Symbol>& symbols,
                                    std::vector<uint8_t>* output = nullptr);

// Codes arbitrary data with a simple greedy parse that uses every kind of
// symbol (literals, matches, repeated matches on all four distances, short
// repeated matches), optionally followed by the end marker.
std::vector<uint8_t> encode_data(Properties props, const std::vector<uint8_t>& data,
                                 bool end_marker);

// The first n bytes of a stream (all of it when n is larger).
std::vector<uint8_t> cut(const std::vector<uint8_t>& stream, size_t n);

// The 13-byte stream header (properties byte, 32-bit little-endian
// dictionary size, 64-bit little-endian uncompressed size) before a stream.
std::vector<uint8_t> with_header(uint8_t properties, uint32_t dictionary_size,
                                 uint64_t uncompressed_size, const std::vector<uint8_t>& stream);

}  // namespace lzma_test
