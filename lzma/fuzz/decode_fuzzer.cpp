// libFuzzer target for the decoder in every form it is built in: the
// target's branching form, the portable branch-free form and the x86-64
// form, each a separate compilation of decode.cpp under its own name. All
// three decode every input; their results, counts, output buffers and
// adapted tables must agree, and each must keep the call's contract.
//
// Input layout: byte 0 chooses lc, lp and pb, bytes 1 and 2 give out_size
// (little-endian), the rest is the range-coded stream. Input, output and
// table are exact-size heap blocks, so AddressSanitizer sees any access
// outside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lzma/lzma.hpp"

extern "C" {
int32_t lzma_decode_branching(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                              uint32_t* in_used, uint8_t* out, uint32_t out_size,
                              uint32_t* out_used);
int32_t lzma_decode_portable(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                             uint32_t* in_used, uint8_t* out, uint32_t out_size,
                             uint32_t* out_used);
int32_t lzma_decode_x86(const DecoderState* decoder, const uint8_t* in, uint32_t in_size,
                        uint32_t* in_used, uint8_t* out, uint32_t out_size, uint32_t* out_used);
}

namespace {

constexpr size_t prefix_bytes = 3;
// Tables stay at most 2^7 literal coders (about 400 KB) to keep runs fast;
// the largest ones are covered by the sanitised tests.
constexpr uint32_t max_literal_bits = 7;
// Output bytes no form has written, so that a stray or missing write shows.
constexpr uint8_t unwritten = 0xA5;

using Decode = int32_t (*)(const DecoderState*, const uint8_t*, uint32_t, uint32_t*, uint8_t*,
                           uint32_t, uint32_t*);

struct Run {
  int32_t result;
  uint32_t in_used;
  uint32_t out_used;
  std::unique_ptr<uint8_t[]> out;
  std::unique_ptr<uint32_t[]> table;
};

Run decode(Decode f, uint32_t lc, uint32_t lp, uint32_t pb, const uint8_t* in, uint32_t in_size,
           uint32_t out_size, uint32_t entries) {
  Run r{-1, 0xAAAAAAAA, 0xAAAAAAAA, std::unique_ptr<uint8_t[]>(new uint8_t[out_size]),
        std::unique_ptr<uint32_t[]>(new uint32_t[entries])};
  std::memset(r.out.get(), unwritten, out_size);
  DecoderState d{lc, lp, pb, r.table.get()};
  r.result = f(&d, in, in_size, &r.in_used, r.out.get(), out_size, &r.out_used);
  const bool sound = r.result == lzma_error
                         ? r.in_used == 0 && r.out_used == 0
                         : r.result == lzma_ok && r.in_used >= 5 && r.in_used <= in_size &&
                               r.out_used <= out_size;
  if (!sound) std::abort();
  return r;
}

bool same(const Run& a, const Run& b, uint32_t out_size, uint32_t entries) {
  return a.result == b.result && a.in_used == b.in_used && a.out_used == b.out_used &&
         std::memcmp(a.out.get(), b.out.get(), out_size) == 0 &&
         std::memcmp(a.table.get(), b.table.get(), entries * sizeof(uint32_t)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < prefix_bytes) return 0;
  uint32_t lc = data[0] % 9;
  uint32_t lp = (data[0] / 9) % 5;
  const uint32_t pb = (data[0] / 45) % 5;
  if (lc + lp > max_literal_bits) lp = lc >= max_literal_bits ? 0 : max_literal_bits - lc;
  if (lc > max_literal_bits) lc = max_literal_bits;
  const uint32_t out_size = data[1] | (uint32_t{data[2]} << 8);
  const uint32_t in_size = static_cast<uint32_t>(size - prefix_bytes);
  const uint32_t entries = lzma_table_entries(lc, lp);

  std::unique_ptr<uint8_t[]> in(new uint8_t[in_size]);
  std::memcpy(in.get(), data + prefix_bytes, in_size);
  const Run branching =
      decode(lzma_decode_branching, lc, lp, pb, in.get(), in_size, out_size, entries);
  const Run portable = decode(lzma_decode_portable, lc, lp, pb, in.get(), in_size, out_size, entries);
  const Run x86 = decode(lzma_decode_x86, lc, lp, pb, in.get(), in_size, out_size, entries);
  if (!same(branching, portable, out_size, entries) || !same(branching, x86, out_size, entries)) {
    std::abort();
  }
  return 0;
}
