// The three groups of figures that `make bench` prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/images.hpp"

namespace bench {

// Output megabytes per second over repeated runs.
struct Throughput {
  double median;
  double best;
};

struct HostDecode {
  size_t input_bytes;
  size_t output_bytes;
  int runs;
  Throughput ours;
  Throughput liblzma;
};

// Decodes the image's payload with our decoder and with liblzma, runs
// interleaved after a warm-up.
HostDecode measure_host_decode(const boot_test::Image& image, std::span<const uint8_t> kernel);

struct Phase {
  std::string name;
  uint64_t instructions;
};

struct BoardBoot {
  uint64_t total;             // up to the kernel's first instruction
  std::vector<Phase> phases;  // start-up, decoding, flushing, printing, the rest
  uint64_t decoding;
  uint32_t kernel_bytes;
  uint32_t stack_used;        // deepest, in bytes below the stack top
};

BoardBoot measure_board_boot(const boot_test::Image& image, uint32_t kernel_bytes);

}  // namespace bench
