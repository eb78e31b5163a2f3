// Addresses and sizes that the host tools share with the image's link step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image_tools {

// The first-stage boot loader places the image here and the kernel is decoded
// here; it is also the ELF wrapper's segment address and entry.
inline constexpr uint32_t load_address = 0x80060000;

// Where the image runs after it has copied itself.
inline constexpr uint32_t link_base = 0x80a00000;

// The room from the load address up to the link base: the largest kernel
// that can be decoded without reaching the running loader, and the largest
// image that can be loaded without overlapping the place it copies itself to.
inline constexpr std::size_t kernel_room = link_base - load_address;
static_assert(kernel_room == 10'092'544);

}  // namespace image_tools
