// Host decode throughput of the loader's decoder against liblzma's raw
// LZMA1 decoder, on the loader's payload shape: 3,451,644 bytes of real
// MIPS big-endian code (libc.so.6 then libstdc++.so.6), lc 1 lp 2 pb 2,
// 8 MiB dictionary, preset 6, no end marker. Both decode into the same
// preallocated buffer, set-up included. Prints figures; checks nothing
// beyond the decoded bytes.

#include <lzma.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "lzma/lzma.hpp"
#include "lzma/test/test_support.hpp"

namespace {

constexpr size_t kernel_bytes = 3451644;
constexpr uint32_t dictionary_bytes = 8u << 20;
constexpr int warm_up_runs = 3;
constexpr int measured_runs = 25;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool ours(const std::vector<uint8_t>& stream, std::vector<uint32_t>& table,
          std::vector<uint8_t>& out) {
  DecoderState d{1, 2, 2, table.data()};
  uint32_t in_used, out_used;
  return lzma_decode(&d, stream.data(), static_cast<uint32_t>(stream.size()), &in_used, out.data(),
                     static_cast<uint32_t>(out.size()), &out_used) == 0 &&
         out_used == out.size();
}

bool theirs(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
  lzma_options_lzma options{};
  options.dict_size = dictionary_bytes;
  options.lc = 1;
  options.lp = 2;
  options.pb = 2;
  options.ext_flags = 0;
  lzma_set_ext_size(options, out.size());
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  const bool ok = ret == LZMA_STREAM_END && strm.avail_out == 0;
  lzma_end(&strm);
  return ok;
}

struct Figures {
  double median_mbs, best_mbs;
};

Figures figures(std::vector<double> secs) {
  std::sort(secs.begin(), secs.end());
  const double median = secs[secs.size() / 2];
  return {kernel_bytes / median / 1e6, kernel_bytes / secs.front() / 1e6};
}

}  // namespace

int main() {
  // Both decoders on one core, the one we started on, so that a move
  // between cores or clock domains does not land on one side only.
  const int cpu = sched_getcpu();
  if (cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  const std::vector<uint8_t> kernel = lzma_test::mips_code(kernel_bytes);
  const std::vector<uint8_t> stream =
      lzma_test::liblzma_encode({1, 2, 2}, 6, dictionary_bytes, kernel, false);
  std::printf(
      "stream: %zu bytes of MIPS code packed to %zu bytes (lc 1, lp 2, pb 2, 8 MiB, preset 6)\n",
      kernel.size(), stream.size());

  std::vector<uint32_t> table(lzma_table_entries(1, 2));
  std::vector<uint8_t> out(kernel_bytes);
  std::vector<double> ours_s, theirs_s;
  for (int run = 0; run < warm_up_runs + measured_runs; ++run) {
    std::fill(out.begin(), out.end(), 0);
    auto t = Clock::now();
    if (!ours(stream, table, out) || out != kernel) {
      std::printf("our decoder failed\n");
      return 1;
    }
    const double a = seconds_since(t);
    std::fill(out.begin(), out.end(), 0);
    t = Clock::now();
    if (!theirs(stream, out) || out != kernel) {
      std::printf("liblzma failed\n");
      return 1;
    }
    const double b = seconds_since(t);
    if (run >= warm_up_runs) {
      ours_s.push_back(a);
      theirs_s.push_back(b);
    }
  }
  const Figures o = figures(ours_s), l = figures(theirs_s);
  std::printf("%d interleaved runs each after %d warm-up runs, output MB/s:\n", measured_runs,
              warm_up_runs);
  std::printf("  ours     median %8.1f  best %8.1f\n", o.median_mbs, o.best_mbs);
  std::printf("  liblzma  median %8.1f  best %8.1f  (%s)\n", l.median_mbs, l.best_mbs,
              lzma_version_string());
  std::printf("  ratio ours/liblzma: median %.3f  best %.3f\n", o.median_mbs / l.median_mbs,
              o.best_mbs / l.best_mbs);
  return 0;
}
