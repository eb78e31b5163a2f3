// The format engine lp_Print and the print call console_printf.
#include "console/console.hpp"
#include "console/halt.hpp"

namespace {

// The engine's constant texts. They open the messages region of the image:
// the linker script puts the input section .rodata.console first there, so
// the zero word and the fatal message land at the region's first bytes, in
// this order. One object keeps the order fixed.
struct EngineTexts {
  char end_marker[4];      // a zero word; its first byte closes every print
  char fatal_message[25];  // 24 bytes and a NUL; no line feed
  char null_string[7];     // what "%s" prints for a null pointer
};

[[gnu::section(".rodata.console")]] alignas(4) constexpr EngineTexts texts = {
    {0, 0, 0, 0},
    "fatal error in lp_Print!",
    "(null)",
};

constexpr int32_t fatal_message_length = sizeof(texts.fatal_message) - 1;
static_assert(fatal_message_length == 24);

// A literal run or a field over the limit. Nothing of it has been sent, and
// nothing further will be.
[[noreturn]] void fail() {
  console_write(0, texts.fatal_message, fatal_message_length);
  console_halt();
}

bool is_digit(char byte) { return static_cast<uint8_t>(byte - '0') < 10; }

// The base of a number directive, or 0 for any other byte. Folding the case
// bit pairs o/O, d/D, u/U and x/X and nothing else; b has no upper-case twin.
uint32_t number_base(char directive) {
  const char folded = static_cast<char>(directive | 0x20);
  if (directive == 'b') {
    return 2;
  }
  if (folded == 'o') {
    return 8;
  }
  if (folded == 'd' || folded == 'u') {
    return 10;
  }
  if (folded == 'x') {
    return 16;
  }
  return 0;
}

// Renders the field of a number (base not 0), "c" or "s" directive into
// field, taking one argument word, and returns its length; or takes the
// fatal path before writing anything when the field would be too long.
int32_t render_field(char* field, char directive, uint32_t base, uint32_t left, uint32_t pad,
                     uint32_t width, va_list* args) {
  // A string is taken as a pointer so that the same source also runs on a
  // host with 64-bit addresses; everything else is one 32-bit word.
  char character;
  const char* text = &character;
  uint32_t text_length;  // of a c or s field; 0 for a number (see the limit)
  uint32_t value = 0;
  if (directive == 's') {
    text = va_arg(*args, const char*);
    if (text == nullptr) {
      text = texts.null_string;
    }
    text_length = 0;
    while (text[text_length] != '\0') {
      ++text_length;
    }
  } else {
    value = va_arg(*args, uint32_t);
    character = static_cast<char>(value);
    text_length = directive == 'c' ? 1 : 0;
  }

  // The limit, before anything of the field is written. A number's content
  // never exceeds 33 bytes, so for numbers only the width can break it.
  const uint32_t length = width > text_length ? width : text_length;
  if (length > max_field_length) {
    fail();
  }

  if (base != 0) {
    uint32_t negative = 0;
    if ((directive | 0x20) == 'd' && static_cast<int32_t>(value) < 0) {
      negative = 1;
      value = 0 - value;  // 0x80000000 stays itself: "-2147483648"
    }
    // upper: zero for "x" alone. Only base 16 has letters, so for b, o, d
    // and u its value does not matter, and "X" gets a non-zero flag.
    const uint32_t upper = static_cast<uint32_t>(directive ^ 'x');
    return format_number(field, value, base, negative, static_cast<int32_t>(width), left, pad,
                         upper);
  }

  // Character and string fields are always filled with spaces: the content
  // goes at the front (left-justified) or the back.
  for (uint32_t i = 0; i < length; ++i) {
    field[i] = ' ';
  }
  char* const at = left != 0 ? field : field + (length - text_length);
  for (uint32_t i = 0; i < text_length; ++i) {
    at[i] = text[i];
  }
  return static_cast<int32_t>(length);
}

}  // namespace

void lp_Print(const char* format, va_list* args) {
  // One field at a time, written from its first byte and never terminated.
  char field[max_field_length];
  const char* p = format;

  for (;;) {
    // The literal run up to the next "%" or NUL, sent in place (also when
    // empty) once it is known to fit the limit.
    const char* const run = p;
    while (*p != '\0' && *p != '%') {
      ++p;
    }
    if (p - run > max_field_length) {
      fail();
    }
    console_write(0, run, static_cast<int32_t>(p - run));
    if (*p == '\0') {
      break;
    }

    // The conversion, in its fixed order, each element at most once: "l"
    // right after "%", "-", "0", the width, "." and its digits.
    ++p;
    if (*p == 'l') {
      ++p;
    }
    uint32_t left = 0;
    if (*p == '-') {
      left = 1;
      ++p;
    }
    uint32_t pad = ' ';
    if (*p == '0') {
      pad = '0';
      ++p;
    }
    uint32_t width = 0;  // modulo 2^32; 2^31 and more is over the limit
    while (is_digit(*p)) {
      width = width * 10 + static_cast<uint32_t>(*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      while (is_digit(*p)) {
        ++p;
      }
    }

    // The directive byte. A NUL ends the output: the loop continues on it,
    // which sends an empty run and then the end marker.
    const char directive = *p;
    if (directive == '\0') {
      continue;
    }
    // Any other byte than those of the fields, "%" included, goes out alone,
    // in place; flags and width are dropped and no argument is taken.
    const char* out = p++;
    int32_t count = 1;
    const uint32_t base = number_base(directive);
    if (base != 0 || directive == 'c' || directive == 's') {
      count = render_field(field, directive, base, left, pad, width, args);
      out = field;
    }
    console_write(0, out, count);
  }

  console_write(0, texts.end_marker, 1);
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  lp_Print(format, &args);
  va_end(args);
}
