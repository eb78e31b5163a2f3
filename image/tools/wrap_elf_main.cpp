// wrap_elf: wraps the raw loader image in its ELF executable.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "image/tools/elf_wrapper.hpp"
#include "image/tools/file_io.hpp"
#include "image/tools/tool_error.hpp"

using namespace image_tools;

namespace {

constexpr const char* usage = "usage: wrap_elf RAW_IMAGE ELF_OUT\n";

void run(const std::string& image_path, const std::string& elf_path) {
  const std::vector<uint8_t> image = read_file(image_path);
  std::vector<uint8_t> elf;
  try {
    elf = wrap_elf(image);
  } catch (const ToolError& error) {
    throw ToolError(image_path + ": " + error.what());
  }
  write_file_atomic(elf_path, elf);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "wrap_elf: expected RAW_IMAGE and ELF_OUT; %s", usage);
    return 2;
  }
  try {
    run(args[0], args[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wrap_elf: %s\n", error.what());
    return 1;
  }
  return 0;
}
