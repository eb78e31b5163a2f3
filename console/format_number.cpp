// Number field rendering.
#include "console/console.hpp"

int32_t format_number(char* buf, uint32_t value, uint32_t base, uint32_t negative,
                      int32_t width, uint32_t left, uint32_t pad, uint32_t upper) {
  // The field is built back to front in buf itself and then turned around,
  // so the number of digits need not be known in advance and no second
  // buffer is needed.

  // Digits, least significant first; the value 0 still yields "0". Digits of
  // 10 and more are letters, computed rather than looked up.
  const uint32_t letter_offset = (upper != 0 ? 'A' : 'a') - 10;
  char* at = buf;
  do {
    const uint32_t digit = value % base;
    value /= base;
    *at++ = static_cast<char>(digit < 10 ? '0' + digit : letter_offset + digit);
  } while (value != 0);

  // The sign is never derived from value: a signed caller passes the
  // magnitude and sets negative.
  if (negative != 0) {
    *at++ = '-';
  }
  const int32_t content = static_cast<int32_t>(at - buf);
  const int32_t length = width > content ? width : content;
  char* end = buf + length;

  const char pad_byte = static_cast<char>(pad);
  char fill = pad_byte;
  char* reversed_end = end;
  if (left != 0) {
    // Left-justified fields are padded with spaces after the digits, whatever
    // pad byte was asked for; only the content is turned around.
    fill = ' ';
    reversed_end = at;
  } else if (negative != 0 && pad_byte == '0') {
    // Zeros go between the sign and the digits: the first of them replaces the
    // "-", which moves to the last byte (the first once turned around).
    --at;
    *--end = '-';
  }
  while (at < end) {
    *at++ = fill;
  }

  for (char *s = buf, *e = reversed_end - 1; s < e; ++s, --e) {
    const char byte = *s;
    *s = *e;
    *e = byte;
  }
  return length;
}
