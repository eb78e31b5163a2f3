// wrap_elf: wraps the raw loader image in its ELF executable.

#include <string>
#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/elf_wrapper.hpp"
#include "image/tools/file_io.hpp"
#include "image/tools/image_check.hpp"
#include "image/tools/tool_error.hpp"
#include "image/tools/tool_main.hpp"

using namespace image_tools;

int main(int argc, char** argv) {
  CLI::App app("Wraps the raw loader image RAW_IMAGE in an ELF executable ELF_OUT: one segment at the "
               "load address holding the image byte for byte, entered at its first byte.",
               "wrap_elf");
  std::string image_path;
  std::string elf_path;
  app.add_option("RAW_IMAGE", image_path, "the raw image")->required();
  app.add_option("ELF_OUT", elf_path, "the ELF file to write")->required();
  app.footer("Exit status: 0 written, 1 refused or failed (one line on stderr says why), 2 bad command line.");

  return tool_main(app, argc, argv, [&] {
    const FileContents image = read_file(image_path, memory_map::max_image_size);
    std::vector<uint8_t> elf;
    try {
      if (image.over(memory_map::max_image_size))
        throw ToolError(image_too_large("the image is " + image.size_text(memory_map::max_image_size)));
      elf = wrap_elf(image.bytes);
    } catch (const ToolError& error) {
      throw ToolError(image_path + ": " + error.what());
    }
    write_file_atomic(elf_path, elf);
  });
}
