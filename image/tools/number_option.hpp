// Number options of the command-line tools (the image tools and boardsim):
// a whole unsigned number, in decimal or, after "0x", in hexadecimal.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace command_line {

// The value of text, or nothing when it is not such a number or exceeds max.
inline std::optional<uint64_t> parse_number(std::string_view text, uint64_t max) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
    return std::nullopt;
  return value;
}

// Adds the option `name` (e.g. "--lc"), which stores its value in `value`
// and refuses, naming the option, anything but a number up to max. The
// help shows the value that `value` holds now as the default.
template <class T>
CLI::Option* add_number(CLI::App& app, const std::string& name, T& value, const std::string& description,
                        uint64_t max = std::numeric_limits<T>::max()) {
  static_assert(std::is_unsigned_v<T>);
  auto store = [&value, name, max](const std::string& text) {
    const std::optional<uint64_t> number = parse_number(text, max);
    if (!number)
      throw CLI::ValidationError(name, "invalid value '" + text + "' (expected a number up to " +
                                           std::to_string(max) + ", decimal or 0x hex)");
    value = static_cast<T>(*number);
  };
  return app.add_option_function<std::string>(name, store, description)
      ->type_name("N")
      ->default_str(std::to_string(value));
}

}  // namespace command_line
