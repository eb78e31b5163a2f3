// The serial console: polled UART transmit, the console sink, number
// rendering and the printf-style format engine behind console_printf.
#pragma once

// The C forms of these headers on purpose: on the target the compiler's own
// freestanding <stdint.h> and <stdarg.h> serve them, whereas the C++ forms go
// through libstdc++'s configuration and the cross C library's headers, which
// have no soft-float variant.
#include <stdarg.h>
#include <stdint.h>

// The longest literal run and the longest rendered field of lp_Print, in
// bytes: exactly this many is accepted, one more takes the fatal path.
inline constexpr int32_t max_field_length = 256;

// C linkage: the routines keep their plain names in the link map and the
// image's symbols, where firmware engineers and the tests look them up.
extern "C" {

// Sends one character word to the UART: waits for the transmit holding
// register to be empty, stores the word unchanged, and waits again.
void uart_putc(uint32_t word);

// The console sink: sends count bytes from text, each LF followed by CR.
// A one-byte run holding NUL sends nothing. context is never read.
void console_write(uint32_t context, const char* text, int32_t count);

// Renders value as a field of digits in base, with an optional minus sign,
// padded to width; writes it at buf (not terminated) and returns its length.
int32_t format_number(char* buf, uint32_t value, uint32_t base, uint32_t negative,
                      int32_t width, uint32_t left, uint32_t pad, uint32_t upper);

// The format engine: walks format once and sends everything through
// console_write. Each argument-taking directive takes one word from args.
void lp_Print(const char* format, va_list* args);

// The one print call.
void console_printf(const char* format, ...);

}  // extern "C"
