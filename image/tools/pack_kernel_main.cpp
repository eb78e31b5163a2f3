// pack_kernel: compresses a raw kernel into the loader's payload container.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "image/tools/file_io.hpp"
#include "image/tools/pack_kernel_args.hpp"
#include "image/tools/payload_packer.hpp"
#include "image/tools/tool_error.hpp"

using namespace image_tools;

namespace {

void run(const PackRequest& request) {
  const std::vector<uint8_t> kernel = read_file(request.kernel_path);
  std::vector<uint8_t> payload;
  try {
    payload = pack_kernel(kernel, request.options);
  } catch (const ToolError& error) {
    throw ToolError(request.kernel_path + ": " + error.what());
  }
  write_file_atomic(request.payload_path, payload);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<PackRequest> request;
  try {
    request = parse_pack_args(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& error) {
    std::fprintf(stderr, "pack_kernel: %s (see pack_kernel --help)\n", error.what());
    return 2;
  }
  if (!request) {
    std::fputs(pack_kernel_usage, stdout);
    return 0;
  }
  try {
    run(*request);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pack_kernel: %s\n", error.what());
    return 1;
  }
  return 0;
}
