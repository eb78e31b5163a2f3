// UART transmit and the console sink.
#include "console/console.hpp"
#include "console/mmio.hpp"

namespace {

// The SoC's 16550-style UART, reached uncached through KSEG1; its registers
// are 32-bit words 4 bytes apart. Only these two are ever touched.
constexpr uintptr_t uart_base = 0xB8020000;
constexpr uintptr_t uart_thr = uart_base + 0x00;  // transmit holding, store only
constexpr uintptr_t uart_lsr = uart_base + 0x14;  // line status, load only
constexpr uint32_t lsr_thre = 0x20;               // LSR: holding register empty

constexpr uint32_t carriage_return = 0x0000000D;

// No time-out: the first-stage boot loader leaves a running UART behind.
inline void wait_transmit_empty() {
  while ((mmio_read32(uart_lsr) & lsr_thre) == 0) {
  }
}

}  // namespace

void uart_putc(uint32_t word) {
  wait_transmit_empty();
  mmio_write32(uart_thr, word);
  // Also after the store: the call returns only once the UART has taken the
  // character, so at most one character of ours is ever in flight.
  wait_transmit_empty();
}

void console_write(uint32_t /*context*/, const char* text, int32_t count) {
  // The format engine closes every print with a one-byte NUL run; it must not
  // reach the line. The count is tested first, so no other run is read here.
  if (count == 1 && text[0] == '\0') {
    return;
  }
  for (const char* const end = text + (count > 0 ? count : 0); text != end; ++text) {
    const int8_t byte = static_cast<int8_t>(*text);
    uart_putc(static_cast<uint32_t>(static_cast<int32_t>(byte)));
    if (byte == '\n') {
      uart_putc(carriage_return);
    }
  }
}
