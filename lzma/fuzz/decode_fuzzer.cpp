// libFuzzer target for the decoder. Input layout: byte 0 chooses lc, lp
// and pb, bytes 1 and 2 give out_size (little-endian), the rest is the
// range-coded stream. Input, output and table are exact-size heap blocks,
// so AddressSanitizer sees any access outside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "lzma/lzma.hpp"

namespace {

constexpr size_t prefix_bytes = 3;
// Tables stay at most 2^7 literal coders (about 400 KB) to keep runs fast;
// the largest ones are covered by the sanitised tests.
constexpr uint32_t max_literal_bits = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < prefix_bytes) return 0;
  uint32_t lc = data[0] % 9;
  uint32_t lp = (data[0] / 9) % 5;
  const uint32_t pb = (data[0] / 45) % 5;
  if (lc + lp > max_literal_bits) lp = lc >= max_literal_bits ? 0 : max_literal_bits - lc;
  if (lc > max_literal_bits) lc = max_literal_bits;
  const uint32_t out_size = data[1] | (uint32_t{data[2]} << 8);
  const size_t in_size = size - prefix_bytes;

  std::unique_ptr<uint8_t[]> in(new uint8_t[in_size]);
  for (size_t i = 0; i < in_size; ++i) in[i] = data[prefix_bytes + i];
  std::unique_ptr<uint8_t[]> out(new uint8_t[out_size]);
  std::unique_ptr<uint32_t[]> table(new uint32_t[lzma_table_entries(lc, lp)]);
  DecoderState d{lc, lp, pb, table.get()};
  uint32_t in_used = 0xAAAAAAAA, out_used = 0xAAAAAAAA;
  const int32_t r = lzma_decode(&d, in.get(), static_cast<uint32_t>(in_size), &in_used, out.get(),
                                out_size, &out_used);
  const bool sound = r == 1 ? in_used == 0 && out_used == 0
                            : r == 0 && in_used >= 5 && in_used <= in_size && out_used <= out_size;
  if (!sound) std::abort();
  return 0;
}
