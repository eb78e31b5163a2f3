// `make bench`: where the loader stands on decode speed, boot cost and
// size. Prints figures; asserts nothing about them.

#include <cstdio>
#include <exception>

#include "bench/figures.hpp"
#include "tests/support/images.hpp"

namespace {

// Rates are output megabytes per second, so a ratio above 1 means our decoder is the faster one.
void print_host(const bench::HostDecode& h) {
  std::printf("Host decode: %zu-byte stream to %zu bytes, %d interleaved runs each after a warm-up\n",
              h.input_bytes, h.output_bytes, h.runs);
  std::printf("  %-28s %10s %10s\n", "output MB/s", "median", "best");
  std::printf("  %-28s %10.1f %10.1f\n", "ours (-O2)", h.ours.median, h.ours.best);
  std::printf("  %-28s %10.1f %10.1f\n", "liblzma", h.liblzma.median, h.liblzma.best);
  std::printf("  %-28s %10.3f %10.3f\n", "ratio ours/liblzma", h.ours.median / h.liblzma.median,
              h.ours.best / h.liblzma.best);
}

void print_board(const bench::BoardBoot& b) {
  std::printf("Board boot of the realistic kernel: instructions up to the kernel's entry\n");
  // The phases include the remainder, so the percentages add up to 100 apart from rounding. The
  // casts to unsigned long long match %llu, since uint64_t is a different type on some hosts.
  for (const auto& phase : b.phases) {
    std::printf("  %-28s %14llu %6.2f%%\n", phase.name.c_str(), static_cast<unsigned long long>(phase.instructions),
                100.0 * static_cast<double>(phase.instructions) / static_cast<double>(b.total));
  }
  std::printf("  %-28s %14llu\n", "total", static_cast<unsigned long long>(b.total));
  // Divides by the size of the decoded kernel, not of the compressed payload: 50,000,000
  // instructions for 1,000,000 bytes print as 50.00.
  std::printf("  %-28s %14.2f\n", "decode instructions / byte",
              static_cast<double>(b.decoding) / static_cast<double>(b.kernel_bytes));
  std::printf("  %-28s %14u\n", "deepest stack use (bytes)", b.stack_used);
}

// Sizes are differences between symbols, so this needs link_base, messages_start and payload_start
// in ascending order. Any padding before the payload counts as messages.
void print_footprint(const boot_test::Image& image) {
  const uint32_t link_base = image.symbol("link_base");
  const uint32_t messages = image.symbol("messages_start");
  const uint32_t payload = image.symbol("payload_start");
  std::printf("Footprint (bytes)\n");
  std::printf("  %-28s %14u\n", "code", messages - link_base);
  std::printf("  %-28s %14u\n", "messages (with fill)", payload - messages);
  std::printf("  %-28s %14u\n", "payload offset in the image", payload - link_base);
}

}  // namespace

// Each group is measured and printed before the next begins, so a failure in the board run still
// leaves the host figures on stdout. The error goes to stderr and the exit status becomes 1.
int main() {
  try {
    const boot_test::Image& image = boot_test::realistic_image();
    const std::vector<uint8_t> kernel = boot_test::realistic_kernel();
    print_host(bench::measure_host_decode(image, kernel));
    std::printf("\n");
    print_board(bench::measure_board_boot(image, static_cast<uint32_t>(kernel.size())));
    std::printf("\n");
    print_footprint(image);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loader_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
