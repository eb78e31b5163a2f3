// Packs a raw kernel into the payload container: a 13-byte header (the
// properties byte, the dictionary size as 32 bits little-endian, the true
// uncompressed size as 64 bits little-endian), then LZMA range-coded data
// with no end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image_tools {

// Size of the payload header.
inline constexpr std::size_t payload_header_size = 13;

// The largest values the loader's properties check accepts.
inline constexpr uint32_t max_lc = 8;
inline constexpr uint32_t max_lp = 4;
inline constexpr uint32_t max_pb = 4;

// liblzma's encoder accepts lc + lp up to this, below what the loader takes.
inline constexpr uint32_t encoder_max_lc_plus_lp = 4;

// The dictionary sizes liblzma's encoder accepts (4 KiB to 1.5 GiB).
inline constexpr uint32_t min_dict_size = 4096;
inline constexpr uint32_t max_dict_size = 1536u << 20;

// liblzma's preset levels run from 0 to this.
inline constexpr uint32_t max_preset = 9;

struct PackOptions {
  uint32_t lc = 1;                // literal context bits
  uint32_t lp = 2;                // literal position bits
  uint32_t pb = 2;                // position bits
  uint32_t dict_size = 8u << 20;  // bytes; written to the header, also the encoder's window
  uint32_t preset = 6;            // liblzma preset level for the remaining encoder settings
  bool extreme = false;           // the preset's slower "extreme" variant
};

// The properties byte of the header: (pb * 5 + lp) * 9 + lc.
uint8_t properties_byte(const PackOptions& options);

// Throws ToolError, saying which value is out of range and why, for options
// the loader or liblzma's encoder would not accept.
void check_pack_options(const PackOptions& options);

// The refusal of a kernel of `size` ("N bytes") that exceeds the room.
std::string kernel_too_large(const std::string& size);

// Returns the payload for kernel. Throws ToolError for bad options, an empty
// kernel, a kernel larger than the room between the load address and the
// link base, or an encoder failure.
std::vector<uint8_t> pack_kernel(std::span<const uint8_t> kernel, const PackOptions& options);

}  // namespace image_tools
