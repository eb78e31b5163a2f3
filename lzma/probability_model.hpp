// Layout and constants of the LZMA probability model: where each group of
// adaptive probabilities sits in the decoder's table, and the numbers of the
// range coder that works on them. Shared by the decoder and the host-side
// test encoder, so both walk exactly the same table.
#pragma once

#include <stdint.h>

#include "lzma/lzma.hpp"

namespace lzma_model {

// Range coder: 11-bit probabilities (units of 1/2048 that the next bit is
// 0), adapted by 1/32 of the distance to the bound after every decision;
// the interval is widened by one byte whenever it drops below 2^24.
inline constexpr uint32_t prob_bits = 11;
inline constexpr uint32_t prob_one = 1u << prob_bits;
inline constexpr uint32_t prob_init = prob_one / 2;
inline constexpr uint32_t move_bits = 5;
inline constexpr uint32_t range_top = 1u << 24;
// The encoder's first output byte is a carry slot and always 0; Code is
// filled from the next four.
inline constexpr uint32_t range_init_bytes = 5;

// The state machine's 12 states, each named after the last symbols,
// oldest first ("match, literal" is a match followed by one literal). A
// "rep" is a repeated match with a length, a "short rep" the one-byte
// repeated match; "non-literal" is any of the three kinds of match.
inline constexpr uint32_t state_literals = 0;  // three literals, or the start
inline constexpr uint32_t state_match_literal_literal = 1;
inline constexpr uint32_t state_rep_literal_literal = 2;
inline constexpr uint32_t state_short_rep_literal_literal = 3;
inline constexpr uint32_t state_match_literal = 4;
inline constexpr uint32_t state_rep_literal = 5;
inline constexpr uint32_t state_short_rep_literal = 6;
inline constexpr uint32_t state_literal_match = 7;
inline constexpr uint32_t state_literal_rep = 8;
inline constexpr uint32_t state_literal_short_rep = 9;
inline constexpr uint32_t state_non_literal_match = 10;
inline constexpr uint32_t state_non_literal_rep = 11;  // after a rep or a short rep
inline constexpr uint32_t state_count = 12;
// Below this the last symbol was a literal; from it up a literal is
// decoded against the byte at the last distance.
inline constexpr uint32_t literal_states = state_literal_match;
// States after a symbol of each kind of match follow each other in this
// order, one row of three per history: a literal moves a state one row
// towards state_literals.
inline constexpr uint32_t state_row = state_match_literal - state_match_literal_literal;
static_assert(state_rep_literal == state_match_literal + 1 &&
              state_short_rep_literal == state_match_literal + 2 && state_row == 3);
static_assert(state_literal_match - state_match_literal == state_row &&
              state_literal_short_rep - state_short_rep_literal == state_row);
static_assert(state_non_literal_match - state_match_literal == 2 * state_row &&
              state_non_literal_rep == state_count - 1);
// pos_state takes up to pb = 4 bits, so every per-state group reserves 16
// slots per state.
inline constexpr uint32_t pos_state_bits = 4;
inline constexpr uint32_t pos_states = 1u << pos_state_bits;

// Matches copy at least this many bytes; the length coders give the rest.
inline constexpr uint32_t min_match_length = 2;
inline constexpr uint32_t low_length_bits = 3;
inline constexpr uint32_t mid_length_bits = 3;
inline constexpr uint32_t high_length_bits = 8;
inline constexpr uint32_t low_lengths = 1u << low_length_bits;
inline constexpr uint32_t mid_lengths = 1u << mid_length_bits;
inline constexpr uint32_t max_match_length =
    min_match_length + low_lengths + mid_lengths + (1u << high_length_bits) - 1;
static_assert(max_match_length == 273);

// Distances: a 6-bit slot per length class (lengths 2, 3, 4 and 5 or more),
// slots 0..3 are the distance itself, slots 4..13 add reverse-coded bits
// from SpecPos, slots 14..63 add direct bits and 4 reverse-coded Align bits.
inline constexpr uint32_t slot_bits = 6;
inline constexpr uint32_t slot_length_classes = 4;
inline constexpr uint32_t first_modelled_slot = 4;
inline constexpr uint32_t first_direct_slot = 14;
inline constexpr uint32_t align_bits = 4;

// Literal coders: a plain 8-bit tree (entries 1..255) and, for decoding
// against the byte at distance rep0, two more trees at 0x100 and 0x200
// chosen by that byte's bit at the same position.
inline constexpr uint32_t literal_tree_top = 0x100;
inline constexpr uint32_t literal_matched_trees = 0x100;

// Inside each of the two length coders.
inline constexpr uint32_t len_choice = 0;
inline constexpr uint32_t len_choice2 = 1;
inline constexpr uint32_t len_low = 2;
inline constexpr uint32_t len_mid = len_low + (pos_states << low_length_bits);
inline constexpr uint32_t len_high = len_mid + (pos_states << mid_length_bits);
inline constexpr uint32_t len_coder_entries = len_high + (1u << high_length_bits);

// SpecPos: for slots 4..13, a reverse tree of n = slot/2 - 1 bits, which
// uses 2^n - 1 entries: 2 * (1 + 3 + 7 + 15 + 31) in all.
inline constexpr uint32_t spec_pos_entries = 114;

// Groups of the table, in table order.
inline constexpr uint32_t is_match = 0;
inline constexpr uint32_t is_rep = is_match + (state_count << pos_state_bits);
inline constexpr uint32_t is_rep_g0 = is_rep + state_count;
inline constexpr uint32_t is_rep_g1 = is_rep_g0 + state_count;
inline constexpr uint32_t is_rep_g2 = is_rep_g1 + state_count;
inline constexpr uint32_t is_rep0_long = is_rep_g2 + state_count;
inline constexpr uint32_t pos_slot = is_rep0_long + (state_count << pos_state_bits);
inline constexpr uint32_t spec_pos = pos_slot + (slot_length_classes << slot_bits);
inline constexpr uint32_t align = spec_pos + spec_pos_entries;
inline constexpr uint32_t len_coder = align + (1u << align_bits);
inline constexpr uint32_t rep_len_coder = len_coder + len_coder_entries;
inline constexpr uint32_t literal = rep_len_coder + len_coder_entries;

static_assert(is_rep == 192 && is_rep_g0 == 204 && is_rep_g1 == 216 && is_rep_g2 == 228);
static_assert(is_rep0_long == 240 && pos_slot == 432 && spec_pos == 688 && align == 802);
static_assert(len_coder == 818 && rep_len_coder == 1332 && literal == 1846);
static_assert(len_mid == 130 && len_high == 258 && len_coder_entries == 514);
static_assert(rep_len_coder - len_coder == len_coder_entries);
static_assert(literal == lzma_fixed_entries);
static_assert(spec_pos_entries == 2 * (1 + 3 + 7 + 15 + 31));
static_assert(lzma_literal_coder_entries == 3 * literal_tree_top);

}  // namespace lzma_model
