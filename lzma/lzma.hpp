// The loader's LZMA decoder: properties check and a one-call decoder that
// writes straight into the output buffer, which is also its window.
#pragma once

#include <cstdint>

// The decoder's record: the three model parameters and the address of the
// probability table (4 * lzma_table_entries(lc, lp) bytes, provided by the
// caller).
struct DecoderState {
  uint32_t lc;      // literal context bits, 0..8
  uint32_t lp;      // literal position bits, 0..4
  uint32_t pb;      // position bits, 0..4
  uint32_t* probs;  // entry 0 of the probability table
};

// Splits the properties byte bytes[0] into lc, lp and pb. Returns 0, or 1
// (nothing written) when count < 5 or the byte is 225 or more.
int32_t lzma_read_properties(DecoderState* decoder, const uint8_t* bytes, int32_t count);

// Decodes the range-coded stream in[0..in_size) into out[0..out_size).
// Returns 0 on success, 1 on a data error. Both counts are zeroed at entry;
// on success they hold the input consumed and the output produced.
int32_t lzma_decode(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                    uint32_t* in_used, uint8_t* out, uint32_t out_size, uint32_t* out_used);
