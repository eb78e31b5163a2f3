// The loader's LZMA decoder: properties check and a one-call decoder that
// writes straight into the output buffer, which is also its window.
#pragma once

#include <stdint.h>

// The decoder's record: the three model parameters and the address of the
// probability table (4 * lzma_table_entries(lc, lp) bytes, provided by the
// caller).
struct DecoderState {
  uint32_t lc;      // literal context bits, 0..8
  uint32_t lp;      // literal position bits, 0..4
  uint32_t pb;      // position bits, 0..4
  uint32_t* probs;  // entry 0 of the probability table
};

// On the target the record fills four of the eight words of the loader's
// static area, whose 32 bytes the link step fixes.
static_assert(sizeof(void*) != 4 || sizeof(DecoderState) == 16,
              "DecoderState is four 32-bit words on a 32-bit target");

// Largest parameter values a properties byte can give.
inline constexpr uint32_t lzma_max_lc = 8;
inline constexpr uint32_t lzma_max_lp = 4;
inline constexpr uint32_t lzma_max_pb = 4;

// The table: 1846 entries of fixed groups, then 2^(lc + lp) literal coders
// of 768 entries each.
inline constexpr uint32_t lzma_fixed_entries = 1846;
inline constexpr uint32_t lzma_literal_coder_entries = 768;

// Number of 32-bit entries in the probability table for lc and lp.
constexpr uint32_t lzma_table_entries(uint32_t lc, uint32_t lp) {
  return lzma_fixed_entries + (lzma_literal_coder_entries << (lc + lp));
}

static_assert(lzma_table_entries(1, 2) == 7990, "table of the loader's payload (0x6d)");
static_assert(lzma_table_entries(0, 0) == 2614, "smallest table");
static_assert(lzma_table_entries(lzma_max_lc, lzma_max_lp) == 3147574, "largest table");

// Results of both calls.
inline constexpr int32_t lzma_ok = 0;
inline constexpr int32_t lzma_error = 1;

// C linkage: plain names in the link map and the image's symbols.
extern "C" {

// Splits the properties byte bytes[0] into lc, lp and pb. Returns 0, or 1
// (nothing written) when count < 5 or the byte is 225 or more. bytes[0] is
// read only after the count test; bytes[1..4] (the dictionary size) never.
int32_t lzma_read_properties(DecoderState* decoder, const uint8_t* bytes, int32_t count);

// Decodes the range-coded stream in[0..in_size) into out[0..out_size).
// Returns 0 on success, 1 on a data error. Both counts are zeroed at entry;
// on success they hold the input consumed and the output produced, and on
// a data error both stay 0. Decoding stops when out_size bytes are written
// or at the stream's end marker, whichever comes first. No byte at or past
// in + in_size is read and none at or past out + out_size is written. A
// record whose lc, lp or pb is out of range is a data error; the table is
// then left untouched.
int32_t lzma_decode(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                    uint32_t* in_used, uint8_t* out, uint32_t out_size, uint32_t* out_used);

}  // extern "C"
