// The range decoder's operations, for the decoding loop only. Each one is
// forced inline so that the decoder stays a single routine that makes no
// calls and keeps Range, Code and the input cursor in registers. The form
// of the decisions (branching or branch-free) is the build's choice, made
// in decoding_form.hpp; the walks take it as a template argument so that
// tests can set each form against the others.
//
// Every operation that may need an input byte returns false when the input
// has run out before that byte; it has then read nothing past the end, and
// the loop gives up at once.
#pragma once

#include <stdint.h>

#include "lzma/decoding_form.hpp"
#include "lzma/probability_model.hpp"

namespace lzma_range {

// Where a probability that keeps decoding 0 settles: 2048 - 31.
inline constexpr uint32_t flat_zero_target =
    lzma_model::prob_one - ((1u << lzma_model::move_bits) - 1);

struct RangeDecoder {
  uint32_t range;       // width of the interval; >= range_top after normalize
  uint32_t code;        // offset of the coded value inside the interval
  const uint8_t* next;  // next input byte; next <= end
  const uint8_t* end;   // one past the last readable input byte
};

// Widens the interval by one input byte when it has become too narrow. A
// decision leaves the range at 2^24 * 31 / 2048 or more and a direct bit at
// 2^23 or more, so one byte always suffices.
[[gnu::always_inline]] inline bool normalize(RangeDecoder& rc) {
  if (rc.range < lzma_model::range_top) {
    if (rc.next == rc.end) return false;
    rc.range <<= 8;
    rc.code = (rc.code << 8) | *rc.next++;
  }
  return true;
}

// Decodes one bit with the probability *prob, then moves the probability
// towards the bit just seen. bit is set to 0 or 1.
[[gnu::always_inline]] inline bool decode_bit(RangeDecoder& rc, uint32_t* prob, uint32_t& bit) {
  if (!normalize(rc)) return false;
  const uint32_t p = *prob;
  // (range >> 11) < 2^21 and p < 2^11: the product fits.
  const uint32_t bound = (rc.range >> lzma_model::prob_bits) * p;
  if (rc.code < bound) {
    rc.range = bound;
    *prob = p + ((lzma_model::prob_one - p) >> lzma_model::move_bits);
    bit = 0;
  } else {
    rc.range -= bound;
    rc.code -= bound;
    *prob = p - (p >> lzma_model::move_bits);
    bit = 1;
  }
  return true;
}

// The probability update of a decision without a branch on the bit: with
// t = 2048 - 31 for a 0 and t = 0 for a 1, p - ((p - t) >> 5), shifted
// arithmetically, equals p + ((2048 - p) >> 5) and p - (p >> 5) in turn.
[[gnu::always_inline]] inline uint32_t flat_update(uint32_t p, uint32_t one) {
  const uint32_t target = (one - 1) & flat_zero_target;
  return p - static_cast<uint32_t>(static_cast<int32_t>(p - target) >> lzma_model::move_bits);
}

// A decision without a branch on the bit, on a probability p already
// loaded (walks load the next step's probability ahead): normalises, moves
// the interval, moves *prob from p, and picks pick_one over pick when the
// bit is 1. Conditional moves keep the interval's update two steps long.
#if defined(__x86_64__)
[[gnu::always_inline]] inline bool decide_picking(RangeDecoder& rc, uint32_t* prob, uint32_t p,
                                                  uint32_t& pick, uint32_t pick_one,
                                                  uint32_t& bit) {
  if (!normalize(rc)) return false;
  const uint32_t bound = (rc.range >> lzma_model::prob_bits) * p;
  const uint32_t rest = rc.range - bound;
  const uint32_t lower = rc.code - bound;
  uint32_t range = bound;
  uint32_t code = rc.code;
  uint32_t one = 0;
  asm("cmpl %[bound], %[code]\n\t"
      "cmovael %[rest], %[range]\n\t"
      "cmovael %[lower], %[code]\n\t"
      "cmovael %[pick_one], %[pick]\n\t"
      "setae %b[one]"
      : [range] "+r"(range), [code] "+r"(code), [one] "+q"(one), [pick] "+r"(pick)
      : [bound] "r"(bound), [rest] "r"(rest), [lower] "r"(lower), [pick_one] "r"(pick_one)
      : "cc");
  rc.range = range;
  rc.code = code;
  *prob = flat_update(p, one);
  bit = one;
  return true;
}
#else
// Declared only, so that the x86-64 form's walks compile everywhere; no
// other processor selects that form.
bool decide_picking(RangeDecoder& rc, uint32_t* prob, uint32_t p, uint32_t& pick,
                    uint32_t pick_one, uint32_t& bit);
#endif

// The same decision as decode_bit without a branch on the bit: with
// conditional moves in the x86-64 form, with masks otherwise.
template <Form f = form>
[[gnu::always_inline]] inline bool decode_bit_flat(RangeDecoder& rc, uint32_t* prob,
                                                   uint32_t& bit) {
  if constexpr (f == Form::branch_free_x86) {
    uint32_t no_pick = 0;
    return decide_picking(rc, prob, *prob, no_pick, 0, bit);
  } else {
    if (!normalize(rc)) return false;
    const uint32_t p = *prob;
    const uint32_t bound = (rc.range >> lzma_model::prob_bits) * p;
    const uint32_t one = rc.code >= bound ? 1u : 0u;
    const uint32_t mask = 0u - one;
    rc.range = (bound & ~mask) | ((rc.range - bound) & mask);
    rc.code -= bound & mask;
    *prob = flat_update(p, one);
    bit = one;
    return true;
  }
}

// One decision inside a bit tree: decides with entry base[m] and moves m
// to its child, 2m + bit; the bit is then m & 1.
template <Form f = form>
[[gnu::always_inline]] inline bool tree_step(RangeDecoder& rc, uint32_t* base, uint32_t& m) {
  if constexpr (f != Form::branching) {
    uint32_t bit;
    if (!decode_bit_flat<f>(rc, base + m, bit)) return false;
    m = (m << 1) + bit;
  } else {
    // decode_bit with the child index formed on each side of the branch.
    if (!normalize(rc)) return false;
    uint32_t* const prob = base + m;
    const uint32_t p = *prob;
    const uint32_t bound = (rc.range >> lzma_model::prob_bits) * p;
    if (rc.code < bound) {
      rc.range = bound;
      *prob = p + ((lzma_model::prob_one - p) >> lzma_model::move_bits);
      m <<= 1;
    } else {
      rc.range -= bound;
      rc.code -= bound;
      *prob = p - (p >> lzma_model::move_bits);
      m = (m << 1) + 1;
    }
  }
  return true;
}

// Walks a bit tree from index 1 for n decisions, most significant bit
// first. On return m is the final tree index: 2^n plus the value.
template <Form f = form>
[[gnu::always_inline]] inline bool decode_tree(RangeDecoder& rc, uint32_t* base, uint32_t n,
                                               uint32_t& m) {
  m = 1;
  const uint32_t top = 1u << n;
  do {
    if (!tree_step<f>(rc, base, m)) return false;
  } while (m < top);
  return true;
}

// The same walk for a count of decisions known when compiling, laid out
// straight so that no loop exit has to be predicted. In the x86-64 form
// each step also loads both children's probabilities while its own
// decision is being made, and the decision picks one of them: the next
// step then waits for a conditional move rather than for a load. The last
// step loads no children, so nothing past the tree's 2^n entries is read.
template <uint32_t n, Form f = form>
[[gnu::always_inline]] inline bool decode_tree_fixed(RangeDecoder& rc, uint32_t* base,
                                                     uint32_t& m) {
  m = 1;
  if constexpr (f == Form::branch_free_x86) {
    uint32_t p = base[1];
#pragma GCC unroll 8
    for (uint32_t k = 0; k < n; ++k) {
      const bool last = k + 1 == n;
      uint32_t next = last ? 0 : base[2 * m];
      const uint32_t next_one = last ? 0 : base[2 * m + 1];
      uint32_t bit;
      if (!decide_picking(rc, base + m, p, next, next_one, bit)) return false;
      m = (m << 1) + bit;
      p = next;
    }
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      if (!tree_step<f>(rc, base, m)) return false;
    }
  }
  return true;
}

// The same walk with the bits put together from the least significant end;
// value gets the n bits, n >= 1.
template <Form f = form>
[[gnu::always_inline]] inline bool decode_reverse_tree(RangeDecoder& rc, uint32_t* base, uint32_t n,
                                                       uint32_t& value) {
  uint32_t m = 1;
  uint32_t v = 0;
  uint32_t k = 0;
  do {
    if (!tree_step<f>(rc, base, m)) return false;
    v |= (m & 1) << k;
  } while (++k != n);
  value = v;
  return true;
}

// n >= 1 bits of probability one half, most significant first, appended
// to value.
[[gnu::always_inline]] inline bool decode_direct(RangeDecoder& rc, uint32_t n, uint32_t& value) {
  uint32_t v = value;
  do {
    if (!normalize(rc)) return false;
    rc.range >>= 1;
    // A plain comparison rather than the sign of Code - Range: Code may
    // exceed twice Range in a corrupt stream, and the bit must still be
    // the one the comparison gives. No branch: these bits are noise.
    const uint32_t bit = rc.code >= rc.range ? 1u : 0u;
    rc.code -= rc.range & (0u - bit);
    v = (v << 1) | bit;
  } while (--n != 0);
  value = v;
  return true;
}

}  // namespace lzma_range
