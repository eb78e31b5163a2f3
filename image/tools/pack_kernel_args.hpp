// The command line of pack_kernel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/tools/payload_packer.hpp"

namespace image_tools {

inline constexpr const char* pack_kernel_usage =
    "usage: pack_kernel [--lc N] [--lp N] [--pb N] [--dict BYTES] [--preset N[e]] "
    "KERNEL PAYLOAD_OUT\n";

struct PackRequest {
  PackOptions options;
  std::string kernel_path;
  std::string payload_path;
};

// Parses the arguments after the program name. Returns nothing when help was
// asked for; throws ToolError for a malformed or out-of-range argument.
// Options take their value as the next argument or after "=".
std::optional<PackRequest> parse_pack_args(const std::vector<std::string>& args);

}  // namespace image_tools
