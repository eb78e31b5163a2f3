// The checks that keep the image tools from building an image that cannot
// boot: a payload is read as the loader reads it, and the image must fit
// below the link base when loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace image_tools {

// What the loader takes from a payload that check_payload accepts.
struct PayloadFacts {
  uint32_t kernel_size;  // bytes the stream decodes to
  uint32_t lc, lp, pb;   // the properties byte, split
};

// Checks payload as the loader reads it: the 13-byte header, a properties
// byte below 225, a size of 1 to the kernel room with a zero high word, and
// range-coded data that the loader's decoder turns into exactly that many
// bytes. Throws ToolError, saying what is wrong and how to fix it.
PayloadFacts check_payload(std::span<const uint8_t> payload);

// The refusal of an image that does not fit, as one line: `image` says
// what the image is ("the image is N bytes"), the rest gives the limit and
// what to do.
std::string image_too_large(const std::string& image);

}  // namespace image_tools
