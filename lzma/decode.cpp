// The one-call LZMA decoder. The output buffer is the whole window: matches
// reach back into what this call has written, never further, and nothing
// is copied twice. All range-decoder operations and the helpers below are
// expanded in place, so the routine makes no calls and uses no static data.

#include "lzma/decoding_form.hpp"
#include "lzma/lzma.hpp"
#include "lzma/probability_model.hpp"
#include "lzma/range_decoder.hpp"

using namespace lzma_model;
using lzma_range::decode_bit;
using lzma_range::decode_direct;
using lzma_range::decode_reverse_tree;
using lzma_range::decode_tree;
using lzma_range::decode_tree_fixed;
using lzma_range::Form;
using lzma_range::normalize;
using lzma_range::RangeDecoder;
using lzma_range::tree_step;

namespace {

constexpr Form form = lzma_range::form;

// Decisions per literal: one per bit of the byte.
constexpr uint32_t literal_tree_bits = 8;
static_assert(1u << literal_tree_bits == literal_tree_top);

// rep0 after a new match when its distance field was all ones.
constexpr uint32_t end_marker_rep0 = 0;

// Kinds of match, numbered as the count of ones in their code: a new
// distance, then the four last distances rep0 to rep3 (kind 3, rep2, is
// what remains after the other tests).
constexpr uint32_t new_distance_kind = 0;
constexpr uint32_t rep0_kind = 1;
constexpr uint32_t rep1_kind = 2;
constexpr uint32_t rep3_kind = 4;

// State after each kind of symbol, written as comparisons so that no table
// lands in read-only data.
[[gnu::always_inline]] inline uint32_t state_after_literal(uint32_t state) {
  if (state < state_match_literal) return state_literals;
  if (state < state_non_literal_match) return state - state_row;
  return state - 2 * state_row;
}
[[gnu::always_inline]] inline uint32_t state_after_match(uint32_t state) {
  return state < literal_states ? state_literal_match : state_non_literal_match;
}
[[gnu::always_inline]] inline uint32_t state_after_rep(uint32_t state) {
  return state < literal_states ? state_literal_rep : state_non_literal_rep;
}
[[gnu::always_inline]] inline uint32_t state_after_short_rep(uint32_t state) {
  return state < literal_states ? state_literal_short_rep : state_non_literal_rep;
}

// The four most recent distances, newest first; each at least 1.
struct RecentDistances {
  uint32_t rep0, rep1, rep2, rep3;
};

// A literal after a match in the branch-free forms: all eight decisions
// with no branch on the bits. offset is 0x100 while every bit so far has
// agreed with match_byte and 0 from the first that did not, so entry
// offset + (match_byte's bit scaled to offset) + m is in the matched trees
// while they agree and in the plain tree after. m ends at 0x100 + byte.
// (Unused in the branching form.)
[[gnu::always_inline, maybe_unused]] inline bool decode_matched_literal(RangeDecoder& rc,
                                                                        uint32_t* coder,
                                                                        uint32_t match_byte,
                                                                        uint32_t& m) {
  match_byte <<= 1;
  uint32_t offset = literal_matched_trees;
  m = 1;
  if constexpr (form == Form::branch_free_x86) {
    // Each step also loads the entry that the next step takes after a 0
    // and after a 1, and its decision picks one of the two.
    uint32_t p = coder[offset + (match_byte & offset) + m];
#pragma GCC unroll 8
    for (uint32_t k = 0; k < literal_tree_bits; ++k) {
      const bool last = k + 1 == literal_tree_bits;
      const uint32_t match_bit = match_byte & offset;
      const uint32_t index = offset + match_bit + m;
      match_byte <<= 1;
      // A 0 keeps the offset when the match byte's bit is 0, a 1 when it
      // is 1.
      const uint32_t offset_zero = offset & ~match_bit;
      const uint32_t offset_one = match_bit;
      uint32_t next = last ? 0 : coder[offset_zero + (match_byte & offset_zero) + 2 * m];
      const uint32_t next_one =
          last ? 0 : coder[offset_one + (match_byte & offset_one) + 2 * m + 1];
      uint32_t bit;
      if (!lzma_range::decide_picking(rc, coder + index, p, next, next_one, bit)) return false;
      m = (m << 1) + bit;
      offset = bit ? offset_one : offset_zero;
      p = next;
    }
  } else {
    do {
      const uint32_t match_bit = match_byte & offset;
      match_byte <<= 1;
      uint32_t bit;
      if (!lzma_range::decode_bit_flat(rc, coder + offset + match_bit + m, bit)) return false;
      m = (m << 1) + bit;
      offset &= ~(match_bit ^ (0u - bit));
    } while (m < literal_tree_top);
  }
  return true;
}

// A literal's byte from its coder; after a match (after_match) decoded
// against the byte at rep0, out[match_pos], which is then a good guess:
// its bits choose between the two matched trees until the first bit that
// differs from it, and the plain tree serves the rest.
[[gnu::always_inline]] inline bool decode_literal(RangeDecoder& rc, uint32_t* coder,
                                                  bool after_match, const uint8_t* out,
                                                  uint32_t match_pos, uint32_t& byte) {
  uint32_t m = 1;
  if constexpr (form == Form::branching) {
    // The plain walk carries on from wherever the matched one stopped.
    if (after_match) {
      uint32_t rest = out[match_pos];
      do {
        const uint32_t match_bit = (rest >> 7) & 1;
        rest <<= 1;
        if (!tree_step(rc, coder + literal_matched_trees + (match_bit << 8), m)) return false;
        if ((m & 1) != match_bit) break;
      } while (m < literal_tree_top);
    }
    while (m < literal_tree_top) {
      if (!tree_step(rc, coder, m)) return false;
    }
  } else if (after_match) {
    if (!decode_matched_literal(rc, coder, out[match_pos], m)) return false;
  } else {
    if (!decode_tree_fixed<literal_tree_bits>(rc, coder, m)) return false;
  }
  byte = m - literal_tree_top;
  return true;
}

// The helpers below that take decisions outside the bit trees take them
// in the caller's bit, one variable for every such decision of the loop:
// with a variable of their own each, GCC 12 allocates the target's
// registers worse and the board decodes about one instruction per byte
// more (make bench).

// The kind of match, a unary code over is_rep, is_rep_g0, is_rep_g1 and
// is_rep_g2, groups that follow each other state_count entries apart: the
// number of ones before the first zero, or all four.
[[gnu::always_inline]] inline bool decode_match_kind(RangeDecoder& rc, uint32_t* probs,
                                                     uint32_t state, uint32_t& kind,
                                                     uint32_t& bit) {
  static_assert(is_rep_g0 == is_rep + state_count && is_rep_g1 == is_rep_g0 + state_count &&
                is_rep_g2 == is_rep_g1 + state_count);
  kind = new_distance_kind;
  for (uint32_t* prob = probs + is_rep + state; kind != rep3_kind; prob += state_count) {
    if (!decode_bit(rc, prob, bit)) return false;
    if (bit == 0) break;
    ++kind;
  }
  return true;
}

// A match with a new distance: the distances move back by one to make room
// for it.
[[gnu::always_inline]] inline void start_match(RecentDistances& reps, uint32_t& state) {
  reps.rep3 = reps.rep2;
  reps.rep2 = reps.rep1;
  reps.rep1 = reps.rep0;
  state = state_after_match(state);
}

// A repeated match of the given kind (rep0_kind and up): for rep0, one
// more decision tells the one-byte short form (short_rep set) from a
// match with a length; for the others the distance used moves to the
// front and those before it move back by one.
[[gnu::always_inline]] inline bool decode_rep_match(RangeDecoder& rc, uint32_t* probs,
                                                    uint32_t kind, uint32_t pos_state,
                                                    RecentDistances& reps, uint32_t& state,
                                                    bool& short_rep, uint32_t& bit) {
  short_rep = false;
  if (kind == rep0_kind) {
    if (!decode_bit(rc, probs + is_rep0_long + (state << pos_state_bits) + pos_state, bit)) {
      return false;
    }
    if (bit == 0) {
      short_rep = true;
      state = state_after_short_rep(state);
      return true;
    }
  } else {
    uint32_t distance = reps.rep1;
    if (kind != rep1_kind) {
      distance = reps.rep2;
      if (kind == rep3_kind) {
        distance = reps.rep3;
        reps.rep3 = reps.rep2;
      }
      reps.rep2 = reps.rep1;
    }
    reps.rep1 = reps.rep0;
    reps.rep0 = distance;
  }
  state = state_after_rep(state);
  return true;
}

// The length value of a match (0..271; the match copies 2 more bytes) from
// the length coder at coder: 3 bits from the low or mid tree of this
// pos_state, or 8 bits from the shared high tree. Two decision sites rather
// than one loop over both choices: on the target the loop saves 88 bytes
// but costs about one instruction per output byte. With new_distance the
// distance slot follows, from the slot tree of the length's class (lengths
// 2, 3, 4, and 5 or more); the branching form walks both trees with one
// loop.
[[gnu::always_inline]] inline bool decode_length(RangeDecoder& rc, uint32_t* probs,
                                                 uint32_t* coder, uint32_t pos_state,
                                                 bool new_distance, uint32_t& length,
                                                 uint32_t& slot, uint32_t& bit) {
  uint32_t* tree;
  uint32_t bits;
  if (!decode_bit(rc, coder + len_choice, bit)) return false;
  if (bit == 0) {
    tree = coder + len_low + (pos_state << low_length_bits);
    bits = low_length_bits;
    length = 0;
  } else {
    if (!decode_bit(rc, coder + len_choice2, bit)) return false;
    if (bit == 0) {
      tree = coder + len_mid + (pos_state << mid_length_bits);
      bits = mid_length_bits;
      length = low_lengths;
    } else {
      tree = coder + len_high;
      bits = high_length_bits;
      length = low_lengths + mid_lengths;
    }
  }
  if constexpr (form != Form::branching) {
    // Each walk has its count of steps fixed when compiling, so that
    // decode_tree_fixed can lay it out straight.
    static_assert(low_length_bits == mid_length_bits);
    uint32_t m;
    if (bits == high_length_bits) {
      if (!decode_tree_fixed<high_length_bits>(rc, tree, m)) return false;
    } else {
      if (!decode_tree_fixed<low_length_bits>(rc, tree, m)) return false;
    }
    length += m - (1u << bits);
    if (new_distance) {
      const uint32_t length_class =
          length < slot_length_classes - 1 ? length : slot_length_classes - 1;
      if (!decode_tree_fixed<slot_bits>(rc, probs + pos_slot + (length_class << slot_bits), m))
        return false;
      slot = m - (1u << slot_bits);
    }
  } else {
    bool slot_walk = false;
    for (;;) {
      uint32_t m;
      if (!decode_tree(rc, tree, bits, m)) return false;
      m -= 1u << bits;
      if (slot_walk) {
        slot = m;
        break;
      }
      length += m;
      if (!new_distance) break;
      const uint32_t length_class =
          length < slot_length_classes - 1 ? length : slot_length_classes - 1;
      tree = probs + pos_slot + (length_class << slot_bits);
      bits = slot_bits;
      slot_walk = true;
    }
  }
  return true;
}

// The distance of a new match, less one, from its slot: slots 0..3 are the
// distance itself; above them the slot gives the two leading bits and the
// count of the rest, which come from a SpecPos reverse tree (slots 4..13)
// or as direct bits followed by 4 reverse-coded Align bits.
[[gnu::always_inline]] inline bool decode_distance(RangeDecoder& rc, uint32_t* probs,
                                                   uint32_t slot, uint32_t& distance) {
  distance = slot;
  if (slot < first_modelled_slot) return true;
  uint32_t footer_bits = (slot >> 1) - 1;
  distance = (2 | (slot & 1)) << footer_bits;
  uint32_t* tree;
  // [[unlikely]]: a hint for the target's code, like those in the loop.
  if (slot < first_direct_slot) [[unlikely]] {
    tree = probs + spec_pos + distance - slot - 1;
  } else {
    uint32_t direct = 0;
    if (!decode_direct(rc, footer_bits - align_bits, direct)) return false;
    distance += direct << align_bits;
    tree = probs + align;
    footer_bits = align_bits;
  }
  uint32_t low;
  if (!decode_reverse_tree(rc, tree, footer_bits, low)) return false;
  distance += low;
  return true;
}

// One unaligned word of type Word from src to dst.
template <typename Word>
[[gnu::always_inline]] inline void copy_word(uint8_t* dst, const uint8_t* src) {
  Word word;
  __builtin_memcpy(&word, src, sizeof word);
  __builtin_memcpy(dst, &word, sizeof word);
}

// A match copy of count bytes from distance back, in words. Words are
// used only where no word reads a byte that the copy has yet to write: for
// 8 or more bytes from at least 8 back, 8-byte words with the last one
// ending at the end (it may rewrite bytes just written, with the same
// values); for 2 to 7 bytes from at least count back, two words that
// overlap in the middle. Nothing at or past dst + count is written. On
// success dst is moved to the end of the copy. Returns false, having
// written nothing, when the byte loop must do it; always when the build
// copies no words.
[[gnu::always_inline]] inline bool copy_in_words(uint8_t*& dst, uint32_t distance,
                                                 uint32_t count) {
  if constexpr (!lzma_range::word_copies) {
    return false;
  } else {
    uint8_t* const end = dst + count;
    if (distance >= 8 && count >= 8) {
      uint8_t* const last = end - 8;
      for (uint8_t* word = dst; word < last; word += 8) copy_word<uint64_t>(word, word - distance);
      copy_word<uint64_t>(last, last - distance);
      dst = end;
      return true;
    }
    if (distance < count || count < 2) return false;
    if (count >= 4) {
      copy_word<uint32_t>(dst, dst - distance);
      copy_word<uint32_t>(end - 4, end - 4 - distance);
    } else {
      copy_word<uint16_t>(dst, dst - distance);
      copy_word<uint16_t>(end - 2, end - 2 - distance);
    }
    dst = end;
    return true;
  }
}

// Copies length + 2 bytes from distance back, or as many of them as fit
// below out_size (the rest of a match that out_size cuts is not written),
// one at a time so that a short distance repeats itself (or in words where
// no word can see that). The caller has checked that distance <= out_pos.
[[gnu::always_inline]] inline void copy_match(uint8_t* out, uint32_t& out_pos, uint32_t out_size,
                                              uint32_t distance, uint32_t length,
                                              uint32_t& prev_byte) {
  uint32_t count = length + min_match_length;
  const uint32_t room = out_size - out_pos;
  if (count > room) count = room;
  uint8_t* dst = out + out_pos;
  const uint8_t* src = dst - distance;
  uint8_t* const end = dst + count;
  out_pos += count;
  if (!copy_in_words(dst, distance, count)) {
    do {
      *dst++ = *src++;
    } while (dst != end);
  }
  prev_byte = dst[-1];
}

}  // namespace

int32_t lzma_decode(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                    uint32_t* in_used, uint8_t* out, uint32_t out_size, uint32_t* out_used) {
  const uint32_t lc = decoder->lc;
  const uint32_t lp = decoder->lp;
  const uint32_t pb = decoder->pb;
  uint32_t* const probs = decoder->probs;

  *in_used = 0;
  *out_used = 0;
  // A record that no properties byte can give would shift out of range
  // below and index past any table its owner sized.
  if (lc > lzma_max_lc || lp > lzma_max_lp || pb > lzma_max_pb) return lzma_error;
  const uint32_t pb_mask = (1u << pb) - 1;

  {
    const uint32_t entries = lzma_table_entries(lc, lp);
    for (uint32_t i = 0; i < entries; ++i) probs[i] = prob_init;
  }

  RangeDecoder rc;
  rc.next = in;
  rc.end = in + in_size;
  rc.code = 0;
  // Byte 0 is the encoder's carry slot: it is read like the others but its
  // value leaves Code with the last shift.
  for (uint32_t i = 0; i < range_init_bytes; ++i) {
    if (rc.next == rc.end) return lzma_error;
    rc.code = (rc.code << 8) | *rc.next++;
  }
  rc.range = 0xFFFFFFFFu;

  // The literal coder number is ((out_pos & lp_mask) << lc) + (prev_byte
  // >> (8 - lc)). With out_pos above prev_byte in one word, both fields are
  // bits 8 - lc to 8 + lp - 1 of (out_pos << 8) + prev_byte; shifted left
  // by lc they give the number times 256, a third of a coder's entries.
  const uint32_t literal_bits = (0x100u << lp) - (0x100u >> lc);
  static_assert(lzma_literal_coder_entries == 3 * 0x100);
  uint32_t state = state_literals;
  RecentDistances reps{1, 1, 1, 1};
  uint32_t prev_byte = 0;
  uint32_t out_pos = 0;
  uint32_t bit;  // every decision outside the bit trees

  // The [[unlikely]] marks in the loop say nothing about how often each
  // kind of symbol comes; they steer GCC 12's block layout and register
  // allocation on the target, where with them the board decodes fewer
  // instructions per byte in less code (make bench).
  while (out_pos < out_size) {
    const uint32_t pos_state = out_pos & pb_mask;

    if (!decode_bit(rc, probs + is_match + (state << pos_state_bits) + pos_state, bit)) {
      return lzma_error;
    }
    if (bit == 0) [[unlikely]] {
      uint32_t* const coder =
          probs + literal + 3 * ((((out_pos << 8) + prev_byte) & literal_bits) << lc);
      if (!decode_literal(rc, coder, state >= literal_states, out, out_pos - reps.rep0,
                          prev_byte)) {
        return lzma_error;
      }
      out[out_pos++] = static_cast<uint8_t>(prev_byte);
      state = state_after_literal(state);
      continue;
    }

    uint32_t kind;
    if (!decode_match_kind(rc, probs, state, kind, bit)) return lzma_error;
    uint32_t* len_probs;
    if (kind == new_distance_kind) [[unlikely]] {
      start_match(reps, state);
      len_probs = probs + len_coder;
    } else {
      bool short_rep;
      if (!decode_rep_match(rc, probs, kind, pos_state, reps, state, short_rep, bit)) {
        return lzma_error;
      }
      if (short_rep) [[unlikely]] {
        // One byte from rep0. rep0 never exceeds out_pos once out_pos is
        // 1 or more: every distance in rep0..rep3 has passed the check.
        if (out_pos == 0) return lzma_error;
        prev_byte = out[out_pos - reps.rep0];
        out[out_pos++] = static_cast<uint8_t>(prev_byte);
        continue;
      }
      len_probs = probs + rep_len_coder;
    }

    uint32_t length;
    uint32_t slot = 0;
    if (!decode_length(rc, probs, len_probs, pos_state, kind == new_distance_kind, length, slot,
                       bit)) {
      return lzma_error;
    }
    if (kind == new_distance_kind) {
      uint32_t distance;
      if (!decode_distance(rc, probs, slot, distance)) return lzma_error;
      reps.rep0 = distance + 1;
      if (reps.rep0 == end_marker_rep0) break;
    }

    if (reps.rep0 > out_pos) return lzma_error;
    copy_match(out, out_pos, out_size, reps.rep0, length, prev_byte);
  }

  // One more normalisation so that in_used counts the byte that a decoder
  // normalising after each decision would have taken: the stream's whole
  // length when it ends with the encoder's flush.
  if (!normalize(rc)) return lzma_error;
  *in_used = static_cast<uint32_t>(rc.next - in);
  *out_used = out_pos;
  return lzma_ok;
}
