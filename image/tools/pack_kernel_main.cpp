// pack_kernel: compresses a raw kernel into the loader's payload container.

#include <string>
#include <string_view>
#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/file_io.hpp"
#include "image/tools/number_option.hpp"
#include "image/tools/payload_packer.hpp"
#include "image/tools/tool_error.hpp"
#include "image/tools/tool_main.hpp"

using namespace image_tools;

namespace {

// A preset level with an optional "e" for the extreme variant.
void set_preset(std::string_view text, PackOptions& options) {
  const bool extreme = text.ends_with('e');
  if (extreme) text.remove_suffix(1);
  const auto level = command_line::parse_number(text, max_preset);
  if (!level || text.starts_with("0x"))
    throw CLI::ValidationError("--preset", "invalid value '" + std::string(text) + (extreme ? "e" : "") +
                                               "' (expected a level 0 to " + std::to_string(max_preset) +
                                               ", optionally followed by e)");
  options.preset = static_cast<uint32_t>(*level);
  options.extreme = extreme;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Compresses the raw kernel KERNEL into the loader's payload PAYLOAD_OUT: a 13-byte "
               "header with the kernel's true size, then LZMA data without an end marker.",
               "pack_kernel");
  PackOptions options;
  std::string kernel_path;
  std::string payload_path;
  // The ranges are check_pack_options' to state, with the reason.
  const auto range = [](uint32_t max) { return ", 0 to " + std::to_string(max); };
  command_line::add_number(app, "--lc", options.lc,
                           "literal context bits" + range(max_lc) + " (lc + lp at most " +
                               std::to_string(encoder_max_lc_plus_lp) + ")");
  command_line::add_number(app, "--lp", options.lp, "literal position bits" + range(max_lp));
  command_line::add_number(app, "--pb", options.pb, "position bits" + range(max_pb));
  command_line::add_number(app, "--dict", options.dict_size, "dictionary size in bytes");
  app.add_option_function<std::string>(
         "--preset", [&](const std::string& text) { set_preset(text, options); },
         "liblzma preset level for the other encoder settings, e for its extreme variant")
      ->type_name("N[e]")
      ->default_str(std::to_string(options.preset));
  app.add_option("KERNEL", kernel_path, "the raw kernel, entered at its first byte")->required();
  app.add_option("PAYLOAD_OUT", payload_path, "the payload to write")->required();
  app.callback([&] {
    try {
      check_pack_options(options);
    } catch (const ToolError& error) {
      throw CLI::ValidationError(error.what());
    }
  });
  app.footer("Exit status: 0 written, 1 refused or failed (one line on stderr says why), 2 bad command line.");

  return tool_main(app, argc, argv, [&] {
    const FileContents kernel = read_file(kernel_path, memory_map::kernel_room);
    std::vector<uint8_t> payload;
    try {
      if (kernel.over(memory_map::kernel_room))
        throw ToolError(kernel_too_large(kernel.size_text(memory_map::kernel_room)));
      payload = pack_kernel(kernel.bytes, options);
    } catch (const ToolError& error) {
      throw ToolError(kernel_path + ": " + error.what());
    }
    write_file_atomic(payload_path, payload);
  });
}
