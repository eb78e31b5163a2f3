// Splitting the LZMA properties byte into lc, lp and pb.

#include "lzma/lzma.hpp"

namespace {

// Bytes at the start of a stream header that this check may rely on: the
// properties byte and the dictionary size, which the decoder never uses.
constexpr int32_t properties_field_bytes = 5;

// The byte is (pb * 5 + lp) * 9 + lc.
constexpr uint32_t lc_values = lzma_max_lc + 1;
constexpr uint32_t lp_values = lzma_max_lp + 1;
constexpr uint32_t pb_values = lzma_max_pb + 1;
constexpr uint32_t pb_step = lc_values * lp_values;
constexpr uint32_t first_invalid_byte = pb_step * pb_values;
static_assert(first_invalid_byte == 225);

}  // namespace

int32_t lzma_read_properties(DecoderState* decoder, const uint8_t* bytes, int32_t count) {
  if (count < properties_field_bytes) return lzma_error;
  uint32_t x = bytes[0];
  if (x >= first_invalid_byte) return lzma_error;

  // Repeated subtraction, at most four steps for each field.
  uint32_t pb = 0;
  while (x >= pb_step) {
    ++pb;
    x -= pb_step;
  }
  uint32_t lp = 0;
  while (x >= lc_values) {
    ++lp;
    x -= lc_values;
  }
  decoder->pb = pb;
  decoder->lp = lp;
  decoder->lc = x;
  return lzma_ok;
}
