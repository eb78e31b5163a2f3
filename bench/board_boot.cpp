/*
 * Boots an image on the emulated board and splits the instructions executed before the kernel's
 * entry into named phases. The phases' address ranges go into the board's profile as one flat
 * list, and after the run the flat counts are added up again, phase by phase, in the same order.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "board/board.hpp"
#include "tests/support/target_functions.hpp"

namespace bench {
using boot_test::function_range;
using Function = boot_test::FunctionRange;

BoardBoot measure_board_boot(const boot_test::Image& image, uint32_t kernel_bytes) {
  const Function startup = function_range(image, "startup");
  // Start-up code runs at the load address as well as at its link address, so it gets two ranges.
  // Unsigned wrap-around keeps this offset right even if the load address is the lower one.
  const uint32_t load_offset = image.symbol("load_address") - image.symbol("link_base");

  // Each phase is one or more address ranges; the board counts per range.
  struct PhaseRanges {
    std::string name;
    std::vector<Function> ranges;
  };
  std::vector<PhaseRanges> phases = {
      {"start-up (copy, caches)", {startup, {startup.begin + load_offset, startup.end + load_offset}}},
      {"decoding", {function_range(image, "lzma_decode"), function_range(image, "lzma_read_properties")}},
      {"flushing", {function_range(image, "cache_flush_range")}},
      {"printing",
       {function_range(image, "console_printf"), function_range(image, "lp_Print"), function_range(image, "format_number"),
        function_range(image, "console_write"), function_range(image, "uart_putc")}},
  };

  board::Config config;
  config.track_min_sp = true;
  for (const auto& phase : phases) {
    for (const auto& r : phase.ranges) config.profile.push_back({phase.name, r.begin, r.end});
  }
  board::Board b(config);
  b.load_raw(image.raw());
  b.run();
  if (!b.kernel_entry()) throw std::runtime_error("the realistic kernel was not entered: " + b.stop().message);

  BoardBoot result{};
  result.total = b.kernel_entry()->instructions;
  const std::vector<uint64_t> counts = b.profile_counts();
  size_t k = 0;
  uint64_t counted = 0;
  for (const auto& phase : phases) {
    uint64_t n = 0;
    // k runs on across phases: start-up takes counts[0] and counts[1], decoding counts[2] and
    // counts[3]. Reordering either loop alone would credit counts to the wrong phase.
    for (size_t i = 0; i < phase.ranges.size(); ++i) n += counts[k++];
    result.phases.push_back({phase.name, n});
    counted += n;
    if (phase.name == "decoding") result.decoding = n;
  }
  result.phases.push_back({"the rest (boot sequence)", result.total - counted});
  result.kernel_bytes = kernel_bytes;
  result.stack_used = b.min_sp() ? image.symbol("stack_top") - *b.min_sp() : 0;
  return result;
}

}  // namespace bench
