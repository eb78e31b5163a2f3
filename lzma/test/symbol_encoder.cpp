// Range encoder and LZMA model for the test-side symbol encoder.

#include "lzma/test/symbol_encoder.hpp"

#include <algorithm>
#include <stdexcept>

#include "lzma/lzma.hpp"
#include "lzma/probability_model.hpp"

namespace lzma_test {

using namespace lzma_model;

// Turns chosen symbols into an LZMA range-coded stream and, in step, into the bytes they stand
// for. add() picks model entries from state_, reps_ and position_, codes each decision through
// encode_bit and the tree helpers, then updates that same state, so symbols must arrive in stream
// order. encode_bit and encode_direct narrow range_ and raise low_, shift_low moves settled bytes
// into stream_, and finish() pushes out the rest. encode_data lays a greedy parse on top, with its
// own copy of the four distances kept in step with the encoder's.
SymbolEncoder::SymbolEncoder(Properties props)
    : props_(props), probs_(lzma_table_entries(props.lc, props.lp), prob_init) {
  if (props.lc > lzma_max_lc || props.lp > lzma_max_lp || props.pb > lzma_max_pb) {
    throw std::invalid_argument("lzma_test::SymbolEncoder: lc, lp or pb out of range");
  }
}

void SymbolEncoder::shift_low() {
  // The top byte of low waits in cache (with a run of 0xFF bytes after it)
  // until it is known whether a carry will still ripple into it.
  if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
    // Bit 32 of low_ is the carry. It goes into the cached byte and on through the held 0xFF
    // bytes, which wrap to 0: cache 0x12 with two 0xFF behind it leaves as 13 00 00.
    const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
    uint8_t pending = cache_;
    do {
      stream_.push_back(static_cast<uint8_t>(pending + carry));
      pending = 0xFF;
    } while (--cache_size_ != 0);
    cache_ = static_cast<uint8_t>(low_ >> 24);
  }
  // Counts the byte now leaving low_: either the new cache_, or one more 0xFF held back because a
  // later carry could still change it.
  ++cache_size_;
  low_ = (low_ & 0x00FFFFFFu) << 8;
}

// A zero takes the lower part of the interval, in proportion to p, and a one takes the rest. From
// p = 1024 a zero moves p to 1056 and a one to 992. The decoder makes the same update, so a bit
// coded with the wrong index also spoils later bits. An index past the table throws from at().
void SymbolEncoder::encode_bit(uint32_t index, uint32_t bit) {
  uint32_t& p = probs_.at(index);
  const uint32_t bound = (range_ >> prob_bits) * p;
  if (bit == 0) {
    range_ = bound;
    p += (prob_one - p) >> move_bits;
  } else {
    low_ += bound;
    range_ -= bound;
    p -= p >> move_bits;
  }
  // Refilling range_ here keeps bound above zero for the next bit.
  while (range_ < range_top) {
    range_ <<= 8;
    shift_low();
  }
}

// Highest bit first. m starts at 1 and gathers the bits coded so far, so 5 in three bits uses
// entries 1, 3 and 6, and base + 0 is not touched.
void SymbolEncoder::encode_tree(uint32_t base, uint32_t bits, uint32_t value) {
  uint32_t m = 1;
  for (uint32_t i = bits; i-- > 0;) {
    const uint32_t bit = (value >> i) & 1;
    encode_bit(base + m, bit);
    m = (m << 1) + bit;
  }
}

// Lowest bit first, so 4 in three bits uses entries 1, 2 and 4.
void SymbolEncoder::encode_reverse_tree(uint32_t base, uint32_t bits, uint32_t value) {
  uint32_t m = 1;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint32_t bit = (value >> i) & 1;
    encode_bit(base + m, bit);
    m = (m << 1) + bit;
  }
}

// Each bit halves the interval and uses no table entry, so nothing adapts.
void SymbolEncoder::encode_direct(uint32_t bits, uint32_t value) {
  for (uint32_t i = bits; i-- > 0;) {
    range_ >>= 1;
    if ((value >> i) & 1) low_ += range_;
    while (range_ < range_top) {
      range_ <<= 8;
      shift_low();
    }
  }
}

// length_value is the length less 2. Length 10 gives 8, the first value of the middle tree; length
// 273 gives 271, which is 255 in the high tree. The high tree is shared by all values of
// pos_state.
void SymbolEncoder::encode_length(uint32_t coder, uint32_t length_value, uint32_t pos_state) {
  if (length_value < low_lengths) {
    encode_bit(coder + len_choice, 0);
    encode_tree(coder + len_low + (pos_state << low_length_bits), low_length_bits, length_value);
  } else if (length_value < low_lengths + mid_lengths) {
    encode_bit(coder + len_choice, 1);
    encode_bit(coder + len_choice2, 0);
    encode_tree(coder + len_mid + (pos_state << mid_length_bits), mid_length_bits,
                length_value - low_lengths);
  } else {
    encode_bit(coder + len_choice, 1);
    encode_bit(coder + len_choice2, 1);
    encode_tree(coder + len_high, high_length_bits, length_value - low_lengths - mid_lengths);
  }
}

// d is the distance less one. For d = 9 (binary 1001) the top bit is 3 and the next bit 0, so the
// slot is 6, with two footer bits, base 8 and rest 1.
void SymbolEncoder::encode_distance(uint32_t length_value, uint32_t d) {
  const uint32_t length_class = std::min(length_value, slot_length_classes - 1);
  uint32_t slot;
  if (d < first_modelled_slot) {
    slot = d;
  } else {
    uint32_t top_bit = 31;
    while (((d >> top_bit) & 1) == 0) --top_bit;
    slot = (top_bit << 1) | ((d >> (top_bit - 1)) & 1);
  }
  encode_tree(pos_slot + (length_class << slot_bits), slot_bits, slot);
  if (slot < first_modelled_slot) return;
  const uint32_t footer_bits = (slot >> 1) - 1;
  const uint32_t base = (2 | (slot & 1)) << footer_bits;
  const uint32_t rest = d - base;
  if (slot < first_direct_slot) {
    // m starts at 1, which cancels the - 1, so the trees lie packed: slot 4 starts at spec_pos +
    // 0, slot 5 at + 1, slot 6 at + 2 and slot 7 at + 5.
    encode_reverse_tree(spec_pos + base - slot - 1, footer_bits, rest);
  } else {
    // Only the lowest align_bits bits are modelled here, in one tree shared by these slots; the
    // bits above them go out direct.
    encode_direct(footer_bits - align_bits, rest >> align_bits);
    encode_reverse_tree(align, align_bits, rest & ((1u << align_bits) - 1));
  }
}

void SymbolEncoder::encode_literal(uint8_t byte) {
  const uint32_t pos = static_cast<uint32_t>(position_);
  const uint32_t prev = output_.empty() ? 0 : output_.back();
  const uint32_t coder_index =
      ((pos & ((1u << props_.lp) - 1)) << props_.lc) + (prev >> (8 - props_.lc));
  const uint32_t coder = lzma_model::literal + lzma_literal_coder_entries * coder_index;
  uint32_t m = 1;
  int i = 7;
  if (state_ >= literal_states) {
    const uint32_t match_byte =
        valid_ && reps_[0] <= output_.size() ? output_[output_.size() - reps_[0]] : 0;
    // The matched trees serve while the byte agrees with match_byte. For 0x61 against 0x63, bits 7
    // to 1 use them, bit 1 being the first to differ, and bit 0 falls to the plain tree with m
    // carried over.
    for (; i >= 0; --i) {
      const uint32_t bit = (byte >> i) & 1;
      const uint32_t match_bit = (match_byte >> i) & 1;
      encode_bit(coder + literal_matched_trees + (match_bit << 8) + m, bit);
      m = (m << 1) + bit;
      if (bit != match_bit) {
        // break skips the loop's own decrement; without this the differing bit would be coded
        // twice.
        --i;
        break;
      }
    }
  }
  for (; i >= 0; --i) {
    const uint32_t bit = (byte >> i) & 1;
    encode_bit(coder + m, bit);
    m = (m << 1) + bit;
  }
  if (valid_) output_.push_back(byte);
  ++position_;
  if (state_ < state_match_literal) {
    state_ = state_literals;
  } else if (state_ < state_non_literal_match) {
    state_ -= state_row;
  } else {
    state_ -= 2 * state_row;
  }
}

// Bytes are appended one at a time because the source may overlap the new bytes: distance 1
// repeats the last byte length times. position_ advances even when the output is frozen, since
// pos_state and the literal coder depend on it.
void SymbolEncoder::copy(uint32_t distance, uint32_t length) {
  if (!valid_ || distance > output_.size() || distance == 0) {
    valid_ = false;
  } else {
    for (uint32_t i = 0; i < length; ++i) output_.push_back(output_[output_.size() - distance]);
  }
  position_ += length;
}

void SymbolEncoder::add(const Symbol& s) {
  // Both values are taken before the symbol changes state_ or position_, as the decoder sees them
  // when it reads the symbol.
  const uint32_t pos_state = static_cast<uint32_t>(position_) & ((1u << props_.pb) - 1);
  const uint32_t match_slot = (state_ << pos_state_bits) + pos_state;
  if (s.kind == SymbolKind::literal) {
    encode_bit(is_match + match_slot, 0);
    encode_literal(static_cast<uint8_t>(s.value));
    return;
  }
  encode_bit(is_match + match_slot, 1);
  if (s.kind == SymbolKind::match || s.kind == SymbolKind::end_marker) {
    const uint32_t length = s.kind == SymbolKind::end_marker ? min_match_length : s.length;
    if (length < min_match_length || length > max_match_length) {
      throw std::invalid_argument("lzma_test: match length out of range");
    }
    encode_bit(is_rep + state_, 0);
    encode_length(len_coder, length - min_match_length, pos_state);
    state_ = state_ < literal_states ? state_literal_match : state_non_literal_match;
    // The end marker is a match of minimum length with the largest distance field.
    const uint32_t d = s.kind == SymbolKind::end_marker ? 0xFFFFFFFFu : s.value - 1;
    encode_distance(length - min_match_length, d);
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
    reps_[1] = reps_[0];
    reps_[0] = d + 1;
    if (s.kind == SymbolKind::match) copy(s.value, length);
    return;
  }
  encode_bit(is_rep + state_, 1);
  if (s.kind == SymbolKind::short_rep) {
    encode_bit(is_rep_g0 + state_, 0);
    encode_bit(is_rep0_long + match_slot, 0);
    state_ = state_ < literal_states ? state_literal_short_rep : state_non_literal_rep;
    copy(reps_[0], 1);
    return;
  }
  if (s.length < min_match_length || s.length > max_match_length || s.value > 3) {
    throw std::invalid_argument("lzma_test: repeated match out of range");
  }
  // The index is coded as 0, 10, 110 or 111 for repeats 0 to 3; repeat 0 needs one more bit to set
  // it apart from a short repeat.
  if (s.value == 0) {
    encode_bit(is_rep_g0 + state_, 0);
    encode_bit(is_rep0_long + match_slot, 1);
  } else {
    encode_bit(is_rep_g0 + state_, 1);
    if (s.value == 1) {
      encode_bit(is_rep_g1 + state_, 0);
    } else {
      encode_bit(is_rep_g1 + state_, 1);
      encode_bit(is_rep_g2 + state_, s.value - 2);
    }
    const uint32_t distance = reps_[s.value];
    // Moves the chosen distance to the front: {a, b, c, d} with index 2 becomes {c, a, b, d}.
    for (uint32_t i = s.value; i > 0; --i) reps_[i] = reps_[i - 1];
    reps_[0] = distance;
  }
  encode_length(rep_len_coder, s.length - min_match_length, pos_state);
  state_ = state_ < literal_states ? state_literal_rep : state_non_literal_rep;
  copy(reps_[0], s.length);
}

void SymbolEncoder::add(const std::vector<Symbol>& symbols) {
  for (const Symbol& s : symbols) add(s);
}

// The shifts push out the cached byte and the bytes still in low_.
std::vector<uint8_t> SymbolEncoder::finish() {
  for (uint32_t i = 0; i < range_init_bytes; ++i) shift_low();
  return std::move(stream_);
}

std::vector<uint8_t> encode_symbols(Properties props, const std::vector<Symbol>& symbols,
                                    std::vector<uint8_t>* output) {
  SymbolEncoder encoder(props);
  encoder.add(symbols);
  if (output) *output = encoder.output();
  return encoder.finish();
}

namespace {

// Needs distance <= pos. The compared range may run past pos, which copy() reproduces byte by
// byte.
uint32_t common_length(const std::vector<uint8_t>& data, size_t pos, size_t distance) {
  const size_t limit = std::min<size_t>(max_match_length, data.size() - pos);
  uint32_t n = 0;
  while (n < limit && data[pos + n] == data[pos + n - distance]) ++n;
  return n;
}

}  // namespace

std::vector<uint8_t> encode_data(Properties props, const std::vector<uint8_t>& data,
                                 bool end_marker) {
  SymbolEncoder encoder(props);
  constexpr size_t hash_bits = 16;
  // Holds just the latest position per hash. A collision does no harm, as common_length compares
  // the real bytes.
  std::vector<int64_t> last_seen(size_t{1} << hash_bits, -1);
  auto hash_at = [&](size_t pos) {
    const uint32_t v = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16);
    return (v * 2654435761u) >> (32 - hash_bits);
  };
  uint32_t reps[4] = {1, 1, 1, 1};
  size_t pos = 0;
  while (pos < data.size()) {
    uint32_t best_rep = 0;
    uint32_t best_rep_length = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      if (reps[k] > pos) continue;
      const uint32_t n = common_length(data, pos, reps[k]);
      if (n > best_rep_length) {
        best_rep_length = n;
        best_rep = k;
      }
    }
    uint32_t match_distance = 0;
    uint32_t match_length = 0;
    if (pos + 3 <= data.size()) {
      const uint32_t h = hash_at(pos);
      if (last_seen[h] >= 0) {
        match_distance = static_cast<uint32_t>(pos - last_seen[h]);
        match_length = common_length(data, pos, match_distance);
      }
    }
    uint32_t advance;
    // A repeat wins unless the match is more than two bytes longer: 5 beats 7 but loses to 8.
    if (best_rep_length >= 2 && best_rep_length + 2 >= match_length) {
      encoder.add(rep(best_rep, best_rep_length));
      const uint32_t d = reps[best_rep];
      for (uint32_t i = best_rep; i > 0; --i) reps[i] = reps[i - 1];
      reps[0] = d;
      advance = best_rep_length;
    } else if (match_length >= 3) {
      encoder.add(match(match_distance, match_length));
      reps[3] = reps[2];
      reps[2] = reps[1];
      reps[1] = reps[0];
      reps[0] = match_distance;
      advance = match_length;
    } else if (pos >= reps[0] && data[pos] == data[pos - reps[0]]) {
      encoder.add(short_rep());
      advance = 1;
    } else {
      encoder.add(literal(data[pos]));
      advance = 1;
    }
    // Positions inside a match are recorded too, so later matches can start there.
    for (uint32_t i = 0; i < advance; ++i, ++pos) {
      if (pos + 3 <= data.size()) last_seen[hash_at(pos)] = static_cast<int64_t>(pos);
    }
  }
  if (end_marker) encoder.add(lzma_test::end_marker());
  if (encoder.output() != data) throw std::logic_error("lzma_test::encode_data: model mismatch");
  return encoder.finish();
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& stream, size_t n) {
  return std::vector<uint8_t>(stream.begin(), stream.begin() + std::min(n, stream.size()));
}

std::vector<uint8_t> with_header(uint8_t properties, uint32_t dictionary_size,
                                 uint64_t uncompressed_size, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> out;
  out.reserve(13 + stream.size());
  out.push_back(properties);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(dictionary_size >> (8 * i)));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(uncompressed_size >> (8 * i)));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace lzma_test
