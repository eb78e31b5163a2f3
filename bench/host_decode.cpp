/*
 * Times two decoders on the same LZMA stream taken from an image, and turns the times into
 * megabytes per second. The stream's header is parsed once, then each round clears the output
 * buffer, decodes into it and compares it with the expected kernel, first with one decoder and
 * then with the other. A wrong or incomplete result throws, so no figure comes from a failed
 * decode.
 */
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "bench/figures.hpp"
#include "lzma/lzma.hpp"

namespace bench {
namespace {

constexpr int warm_up_runs = 3;
constexpr int measured_runs = 25;
constexpr size_t header_size = 13;

using Clock = std::chrono::steady_clock;

struct Stream {
  DecoderState state;             // lc, lp and pb from the properties byte
  uint32_t dict;
  std::span<const uint8_t> data;  // range-coded, after the header
};

// The payload must hold at least the 13 header bytes: properties, a 4-byte dictionary size and an
// 8-byte output size. The last is skipped, as both decoders get the size from the output buffer.
Stream parse(std::span<const uint8_t> payload) {
  Stream s{};
  if (lzma_read_properties(&s.state, payload.data(), static_cast<int32_t>(header_size)) != lzma_ok) {
    throw std::runtime_error("bad properties byte");
  }
  // Little-endian: bytes 00 00 80 00 give 0x00800000, 8 MiB. The top byte is widened to unsigned
  // first, because shifting an int by 24 could reach its sign bit.
  s.dict = payload[1] | payload[2] << 8 | payload[3] << 16 | uint32_t{payload[4]} << 24;
  s.data = payload.subspan(header_size);
  return s;
}

// Our decoder, its table set up inside the call as at boot.
bool decode_ours(const Stream& s, std::vector<uint32_t>& table, std::vector<uint8_t>& out) {
  // A copy, so that the shared Stream stays const and holds no pointer to the table.
  DecoderState state = s.state;
  state.probs = table.data();
  uint32_t in_used, out_used;
  return lzma_decode(&state, s.data.data(), static_cast<uint32_t>(s.data.size()), &in_used, out.data(),
                     static_cast<uint32_t>(out.size()), &out_used) == 0 &&
         out_used == out.size();
}

// liblzma's LZMA1 decoder told the exact size, set-up and tear-down included.
bool decode_liblzma(const Stream& s, std::vector<uint8_t>& out) {
  lzma_options_lzma options{};
  options.dict_size = s.dict;
  options.lc = s.state.lc;
  options.lp = s.state.lp;
  options.pb = s.state.pb;
  lzma_set_ext_size(options, out.size());
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  strm.next_in = s.data.data();
  strm.avail_in = s.data.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  lzma_end(&strm);
  return ret == LZMA_STREAM_END && strm.avail_out == 0;
}

// Takes the times by value because sorting reorders them. With 25 runs the median is element 12;
// 10,000,000 bytes in 0.05 s come out as 200 MB/s. The list must not be empty.
Throughput throughput(std::vector<double> seconds, size_t bytes) {
  std::sort(seconds.begin(), seconds.end());
  return {bytes / seconds[seconds.size() / 2] / 1e6, bytes / seconds.front() / 1e6};
}

}  // namespace

HostDecode measure_host_decode(const boot_test::Image& image, std::span<const uint8_t> kernel) {
  const uint32_t offset = image.symbol("payload_start") - image.symbol("link_base");
  const Stream s = parse(std::span(image.raw()).subspan(offset));
  std::vector<uint32_t> table(lzma_table_entries(s.state.lc, s.state.lp));
  std::vector<uint8_t> out(kernel.size());

  std::vector<double> ours, theirs;
  for (int run = 0; run < warm_up_runs + measured_runs; ++run) {
    // Cleared outside the timed span, so that output left by the previous decode can't pass the
    // comparison below.
    std::fill(out.begin(), out.end(), 0);
    auto start = Clock::now();
    const bool ours_ok = decode_ours(s, table, out);
    const double ours_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ours_ok || !std::equal(out.begin(), out.end(), kernel.begin())) throw std::runtime_error("our decoder failed");

    std::fill(out.begin(), out.end(), 0);
    start = Clock::now();
    const bool theirs_ok = decode_liblzma(s, out);
    const double theirs_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!theirs_ok || !std::equal(out.begin(), out.end(), kernel.begin())) throw std::runtime_error("liblzma failed");

    if (run >= warm_up_runs) {
      ours.push_back(ours_seconds);
      theirs.push_back(theirs_seconds);
    }
  }
  return {s.data.size(), kernel.size(), measured_runs, throughput(ours, kernel.size()),
          throughput(theirs, kernel.size())};
}

}  // namespace bench
