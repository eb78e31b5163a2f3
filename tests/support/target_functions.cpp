#include "tests/support/target_functions.hpp"

#include <stdexcept>
#include <string>

namespace boot_test {

uint32_t function_address(const Image& image, std::string_view name) {
  const std::string mangled_prefix = "_Z" + std::to_string(name.size()) + std::string(name);
  for (const auto& [symbol, value] : image.linked().symbols) {
    if (symbol == name || symbol.rfind(mangled_prefix, 0) == 0) return value;
  }
  throw std::runtime_error("no function " + std::string(name) + " in the image");
}

FunctionRange function_range(const Image& image, std::string_view name) {
  const uint32_t begin = function_address(image, name);
  uint32_t end = image.symbol("messages_start");
  for (const auto& [symbol, value] : image.linked().symbols) {
    if (value > begin && value < end) end = value;
  }
  return {begin, end};
}

}  // namespace boot_test
