// Wraps the raw image in a minimal ELF32 big-endian MIPS executable: one
// loadable segment at the load address holding the image as section .text,
// with the symbols that give its start, end and size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace image_tools {

// The file offset of the segment and its alignment: the headers stay
// outside the segment, and offset and address agree modulo the alignment.
inline constexpr uint32_t segment_offset = 0x10000;
inline constexpr uint32_t segment_align = 0x10000;

// Returns the whole ELF file for image. Throws ToolError when image is empty
// or too large to be loaded at the load address and copy itself to the link
// base (memory_map::max_image_size).
std::vector<uint8_t> wrap_elf(std::span<const uint8_t> image);

}  // namespace image_tools
