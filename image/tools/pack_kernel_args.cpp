#include "image/tools/pack_kernel_args.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "image/tools/tool_error.hpp"

namespace image_tools {
namespace {

// A whole unsigned decimal number, or hexadecimal after "0x".
uint32_t parse_number(const std::string& option, std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw ToolError(option + " needs an unsigned number that fits in 32 bits, not \"" +
                    std::string(text) + "\"");
  return value;
}

// A preset level with an optional "e" for the extreme variant.
void parse_preset(const std::string& option, std::string_view text, PackOptions& options) {
  options.extreme = text.ends_with('e');
  if (options.extreme) text.remove_suffix(1);
  if (text.empty() || text.size() > 2 || text.starts_with("0x"))
    throw ToolError(option + " needs a level 0 to " + std::to_string(max_preset) +
                    ", optionally followed by e");
  options.preset = parse_number(option, text);
}

}  // namespace

std::optional<PackRequest> parse_pack_args(const std::vector<std::string>& args) {
  PackRequest request;
  std::vector<std::string> paths;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || !arg.starts_with("-") || arg == "-") {
      paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return std::nullopt;

    std::string name = arg;
    std::string value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (name == "--lc" || name == "--lp" || name == "--pb" || name == "--dict" ||
               name == "--preset") {
      if (i + 1 == args.size()) throw ToolError(name + " needs a value");
      value = args[++i];
    }

    if (name == "--lc")
      request.options.lc = parse_number(name, value);
    else if (name == "--lp")
      request.options.lp = parse_number(name, value);
    else if (name == "--pb")
      request.options.pb = parse_number(name, value);
    else if (name == "--dict")
      request.options.dict_size = parse_number(name, value);
    else if (name == "--preset")
      parse_preset(name, value, request.options);
    else
      throw ToolError("unknown option " + arg);
  }
  if (paths.size() != 2) throw ToolError("expected KERNEL and PAYLOAD_OUT");
  check_pack_options(request.options);
  request.kernel_path = paths[0];
  request.payload_path = paths[1];
  return request;
}

}  // namespace image_tools
