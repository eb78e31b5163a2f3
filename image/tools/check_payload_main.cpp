// check_payload: checks a payload as the loader will read it, and that the
// image built around it fits, before make_image links it.

#include <cstdio>
#include <string>

#include "image/memory_map.hpp"
#include "image/tools/file_io.hpp"
#include "image/tools/image_check.hpp"
#include "image/tools/number_option.hpp"
#include "image/tools/tool_error.hpp"
#include "image/tools/tool_main.hpp"

using namespace image_tools;

int main(int argc, char** argv) {
  CLI::App app(
      "Checks PAYLOAD as the loader will read it (header, properties, size, and a stream that decodes "
      "to exactly the size its header states) and that an image of CODE_SIZE bytes of code and "
      "messages followed by PAYLOAD fits below the link base. On success prints the address one past "
      "the last byte of RAM that the boot will use.",
      "check_payload");
  uint32_t code_size = 0;
  std::string payload_path;
  command_line::add_number(app, "--code-size", code_size,
                           "bytes of the image in front of the payload (code, messages, fill)",
                           memory_map::max_image_size);
  app.add_option("PAYLOAD", payload_path, "the payload: an LZMA stream with its 13-byte header")->required();
  app.footer("Exit status: 0 accepted, 1 refused (one line on stderr says why), 2 bad command line.");

  return tool_main(app, argc, argv, [&] {
    const std::size_t room = memory_map::max_image_size - code_size;
    const FileContents payload = read_file(payload_path, room);
    if (payload.over(room))
      throw ToolError(payload_path + ": " +
                      image_too_large("with " + std::to_string(code_size) +
                                      " bytes of code and messages and a payload of " +
                                      payload.size_text(room) + ", the image would be " +
                                      (payload.size ? std::to_string(code_size + *payload.size) + " bytes"
                                                    : "larger")));
    PayloadFacts facts{};
    try {
      facts = check_payload(payload.bytes);
    } catch (const ToolError& error) {
      throw ToolError(payload_path + ": " + error.what());
    }
    const uint32_t image_size = code_size + static_cast<uint32_t>(payload.bytes.size());
    std::printf("0x%08x\n", memory_map::boot_ram_end(image_size, facts.lc, facts.lp));
  });
}
