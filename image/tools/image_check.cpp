#include "image/tools/image_check.hpp"

#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/payload_packer.hpp"
#include "image/tools/tool_error.hpp"
#include "lzma/lzma.hpp"

namespace image_tools {
namespace {

// The header: the properties byte, the 32-bit dictionary size, then the
// 64-bit size, little-endian.
constexpr std::size_t properties_bytes = 5;
constexpr std::size_t size_offset = 5;
constexpr uint64_t size_unknown = ~uint64_t{0};

// How to get a payload that the loader takes.
constexpr const char* repack_hint =
    "pack the raw kernel with make image KERNEL=..., or give the header the kernel's true size";

uint64_t header_size_field(std::span<const uint8_t> payload) {
  uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = size << 8 | payload[size_offset + i];
  return size;
}

}  // namespace

PayloadFacts check_payload(std::span<const uint8_t> payload) {
  if (payload.size() < payload_header_size)
    throw ToolError("the payload is " + std::to_string(payload.size()) + " bytes, shorter than its " +
                    std::to_string(payload_header_size) + "-byte header");

  DecoderState state{};
  if (lzma_read_properties(&state, payload.data(), properties_bytes) != lzma_ok)
    throw ToolError("properties byte " + std::to_string(payload[0]) +
                    " is not valid LZMA (it must be below 225); " + repack_hint);

  const uint64_t size = header_size_field(payload);
  if (size == size_unknown)
    throw ToolError("the header's size is the \"size unknown\" mark (all ones, as xz --format=lzma writes "
                    "it), but the loader needs the kernel's size: " + std::string(repack_hint));
  if (size == 0 || size > memory_map::kernel_room)
    throw ToolError("the header's size " + std::to_string(size) + " is outside 1.." +
                    std::to_string(memory_map::kernel_room) + " bytes, the room below the running loader; " +
                    repack_hint);
  const auto kernel_size = static_cast<uint32_t>(size);

  std::vector<uint32_t> table(lzma_table_entries(state.lc, state.lp));
  state.probs = table.data();
  std::vector<uint8_t> kernel(kernel_size);
  const std::span<const uint8_t> data = payload.subspan(payload_header_size);
  if (data.size() > UINT32_MAX) throw ToolError(image_too_large("the payload is " + std::to_string(payload.size()) + " bytes"));
  uint32_t in_used = 0;
  uint32_t out_used = 0;
  if (lzma_decode(&state, data.data(), static_cast<uint32_t>(data.size()), &in_used, kernel.data(),
                  kernel_size, &out_used) != lzma_ok)
    throw ToolError("the stream is corrupt or cut short: it does not decode to the " +
                    std::to_string(kernel_size) + " bytes its header states; " + repack_hint);
  if (out_used != kernel_size)
    throw ToolError("the stream ends (end marker) after " + std::to_string(out_used) + " of the " +
                    std::to_string(kernel_size) + " bytes its header states; " + repack_hint);
  return {kernel_size, state.lc, state.lp, state.pb};
}

std::string image_too_large(const std::string& image) {
  return image + ", more than the " + std::to_string(memory_map::max_image_size) +
         " bytes that fit (loaded at the load address, the image and the " +
         std::to_string(memory_map::image_reserve_size) +
         "-byte reserve behind it must end at or below the link base); use a smaller or more "
         "compressible kernel";
}

}  // namespace image_tools
