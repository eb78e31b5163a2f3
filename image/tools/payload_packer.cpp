#include "image/tools/payload_packer.hpp"

#include <lzma.h>

#include <string>

#include "image/tools/byte_sink.hpp"
#include "image/memory_map.hpp"
#include "image/tools/tool_error.hpp"

namespace image_tools {
namespace {

// The encoder's own limits, as liblzma states them.
static_assert(encoder_max_lc_plus_lp == LZMA_LCLP_MAX && min_dict_size == LZMA_DICT_SIZE_MIN);
static_assert(max_pb <= LZMA_PB_MAX);
// The largest properties byte stays below 225, the loader's limit.
static_assert((max_pb * 5 + max_lp) * 9 + max_lc < 225);

void check_at_most(const char* name, uint32_t value, uint32_t limit) {
  if (value > limit)
    throw ToolError(std::string(name) + " " + std::to_string(value) + " is out of range: the loader accepts 0 to " +
                    std::to_string(limit));
}

lzma_options_lzma encoder_options(const PackOptions& options) {
  lzma_options_lzma lzma{};
  uint32_t preset = options.preset | (options.extreme ? LZMA_PRESET_EXTREME : 0);
  if (lzma_lzma_preset(&lzma, preset))
    throw ToolError("liblzma does not support preset " + std::to_string(options.preset));
  lzma.lc = options.lc;
  lzma.lp = options.lp;
  lzma.pb = options.pb;
  lzma.dict_size = options.dict_size;
  // No end marker: the header carries the true size instead.
  lzma.ext_flags = 0;
  return lzma;
}

std::string encoder_error(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "liblzma's encoder ran out of memory";
    case LZMA_OPTIONS_ERROR: return "liblzma's encoder rejected the options";
    default: return "liblzma's encoder failed (error " + std::to_string(ret) + ")";
  }
}

// Raw range-coded data for kernel, without a header and without an end
// marker (LZMA1EXT with LZMA_LZMA1EXT_ALLOW_EOPM clear).
void encode(std::span<const uint8_t> kernel, lzma_options_lzma& lzma, std::vector<uint8_t>& out) {
  lzma_set_ext_size(lzma, kernel.size());
  const lzma_filter filters[] = {{.id = LZMA_FILTER_LZMA1EXT, .options = &lzma},
                                 {.id = LZMA_VLI_UNKNOWN, .options = nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_encoder(&stream, filters);
  if (ret != LZMA_OK) throw ToolError(encoder_error(ret));

  stream.next_in = kernel.data();
  stream.avail_in = kernel.size();
  const std::size_t start = out.size();
  std::size_t used = start;
  out.resize(start + kernel.size() / 2 + 4096);
  do {
    if (used == out.size()) out.resize(out.size() * 2);
    stream.next_out = out.data() + used;
    stream.avail_out = out.size() - used;
    ret = lzma_code(&stream, LZMA_FINISH);
    used = out.size() - stream.avail_out;
  } while (ret == LZMA_OK);
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) throw ToolError(encoder_error(ret));
  out.resize(used);
}

}  // namespace

std::string kernel_too_large(const std::string& size) {
  return "the kernel is " + size + ", more than the " + std::to_string(memory_map::kernel_room) +
         " bytes between the load address and the link base";
}

uint8_t properties_byte(const PackOptions& options) {
  return static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
}

void check_pack_options(const PackOptions& options) {
  check_at_most("lc", options.lc, max_lc);
  check_at_most("lp", options.lp, max_lp);
  check_at_most("pb", options.pb, max_pb);
  if (options.lc + options.lp > encoder_max_lc_plus_lp)
    throw ToolError("lc + lp = " + std::to_string(options.lc + options.lp) +
                    " is more than liblzma's encoder supports (" +
                    std::to_string(encoder_max_lc_plus_lp) +
                    "), although the loader itself would accept it");
  if (options.dict_size < min_dict_size || options.dict_size > max_dict_size)
    throw ToolError("dictionary size " + std::to_string(options.dict_size) +
                    " is out of range: liblzma's encoder accepts " + std::to_string(min_dict_size) +
                    " to " + std::to_string(max_dict_size) + " bytes");
  if (options.preset > max_preset)
    throw ToolError("preset " + std::to_string(options.preset) + " is out of range: 0 to " +
                    std::to_string(max_preset));
}

std::vector<uint8_t> pack_kernel(std::span<const uint8_t> kernel, const PackOptions& options) {
  check_pack_options(options);
  if (kernel.empty()) throw ToolError("the kernel is empty");
  if (kernel.size() > memory_map::kernel_room)
    throw ToolError(kernel_too_large(std::to_string(kernel.size()) + " bytes"));

  lzma_options_lzma lzma = encoder_options(options);

  std::vector<uint8_t> payload;
  ByteSink header(payload);
  header.u8(properties_byte(options));
  header.le32(options.dict_size);
  header.le64(kernel.size());
  encode(kernel, lzma, payload);
  return payload;
}

}  // namespace image_tools
