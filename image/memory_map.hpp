// The loader's memory map: the addresses and sizes that every part of the
// build agrees on. This is the one place where they are written down. The
// host tools, the emulated board and the tests include this header; the
// linker scripts (image/loader.ld, demo/demo_kernel.ld) take the same values
// from memory_map.ld, which the host build generates from it.
//
// The rest of the layout follows from the image's end when it is linked:
// the image's end aligned up to a cache line, then the reserve, the static
// area, the stack, and from the stack top upward the decoder's table.
#pragma once

#include <stdint.h>

#include "lzma/lzma.hpp"

namespace memory_map {

// Where the first-stage boot loader places the image and enters its first
// byte, and where the kernel is decoded and entered.
inline constexpr uint32_t load_address = 0x80060000;

// Where the image runs once it has copied itself.
inline constexpr uint32_t link_base = 0x80a00000;

// Bytes per line of both caches.
inline constexpr uint32_t cache_line_size = 32;

// Copied along with the image and used by nothing else (see loader.ld).
inline constexpr uint32_t image_reserve_size = 0x80000;

// The static words, cleared at start-up.
inline constexpr uint32_t static_area_size = 32;

// The one stack, growing down from the stack top.
inline constexpr uint32_t stack_size = 0x2000;

// The room from the load address up to the link base: the largest kernel
// that can be decoded without reaching the running loader.
inline constexpr uint32_t kernel_room = link_base - load_address;

constexpr uint32_t align_up(uint32_t value, uint32_t align) {
  return (value + align - 1) / align * align;
}

// The relocation copy of an image of image_size bytes: the image, its fill
// up to a cache line and the reserve. The copy reads this many bytes from
// the load address and writes them from the link base up to the static area.
constexpr uint32_t relocation_copy_size(uint32_t image_size) {
  return align_up(image_size, cache_line_size) + image_reserve_size;
}

// The largest image whose relocation copy, read from the load address,
// ends at or below the link base, where the copy writes.
inline constexpr uint32_t max_image_size = (kernel_room - image_reserve_size) / cache_line_size * cache_line_size;
static_assert(relocation_copy_size(max_image_size) <= kernel_room);
static_assert(relocation_copy_size(max_image_size + 1) > kernel_room);

// The stack top of an image of image_size bytes: also where the decoder's
// table starts.
constexpr uint32_t stack_top(uint32_t image_size) {
  return link_base + relocation_copy_size(image_size) + static_area_size + stack_size;
}

// One past the last byte of RAM that the boot uses: the end of the decoder's
// table, whose size grows with lc + lp.
constexpr uint32_t boot_ram_end(uint32_t image_size, uint32_t lc, uint32_t lp) {
  return stack_top(image_size) + 4 * lzma_table_entries(lc, lp);
}

static_assert(load_address % cache_line_size == 0 && link_base % cache_line_size == 0);
static_assert(load_address < link_base, "the kernel region lies below the running loader");

}  // namespace memory_map
