// The boot sequence: banner, payload header, LZMA decode into the kernel
// region, cache flush, and the call into the kernel.

#include "boot/boot.hpp"
#include "boot/static_area.hpp"
#include "console/console.hpp"
#include "image/layout.hpp"
#include "lzma/lzma.hpp"

namespace {

// The payload header: properties byte and dictionary size, then the
// 64-bit little-endian uncompressed size.
constexpr int32_t properties_field_size = 5;
constexpr uint32_t size_field_low_bytes = 4;
constexpr uint32_t size_field_high_bytes = 4;
constexpr uint32_t header_size = properties_field_size + size_field_low_bytes + size_field_high_bytes;
static_assert(header_size == 13);

constexpr int32_t decode_data_error = 1;

using KernelEntry = void (*)(uint32_t, uint32_t, uint32_t, uint32_t);

[[noreturn]] void halt() {
  console_printf("\nSystem halted!\n");
  for (;;) {
    asm volatile("");
  }
}

}  // namespace

extern "C" uint32_t payload_read_byte() {
  static_area.payload_left -= 1;
  return *static_area.payload_cursor++;
}

extern "C" [[noreturn]] void loader_run(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // a0..a3 stay in this frame, on the stack below the decoder's workspace,
  // until the kernel is called.
  StaticArea& s = static_area;

  board_setup();
  console_printf("\n\nZelvory kernel loader for AR7XXX/AR9XXX\n");
  console_printf("Kernel: LZMA payload, decoded to its load address\n");

  s.payload_cursor = payload_start;
  s.kernel_base = symbol_value(load_address);
  s.payload_left = symbol_value(payload_end) - symbol_value(payload_start);
  if (s.payload_left < header_size) {
    console_printf("Payload is shorter than its 13-byte header!\n");
    halt();
  }

  uint8_t properties[properties_field_size];
  for (uint8_t& byte : properties) {
    byte = static_cast<uint8_t>(payload_read_byte());
  }
  uint32_t size = 0;
  for (uint32_t i = 0; i < size_field_low_bytes; ++i) {
    size |= payload_read_byte() << (8 * i);
  }
  s.kernel_size = size;
  for (uint32_t i = 0; i < size_field_high_bytes; ++i) {
    payload_read_byte();  // the high word of the size is not used
  }

  if (lzma_read_properties(&s.decoder_state, properties, properties_field_size) != 0) {
    console_printf("Incorrect LZMA stream properties!\n");
    halt();
  }

  // The kernel must fit between its load address and the running loader.
  // A size of 0, or the all-ones "size unknown" mark, cannot be decoded
  // to a bounded region either.
  const uint32_t room = symbol_value(kernel_room);
  if (s.kernel_size == 0 || s.kernel_size > room) {
    console_printf("Kernel size %u is outside 1..%u bytes!\n", s.kernel_size, room);
    halt();
  }

  console_printf("Decompressing kernel... ");
  s.decoder_state.probs = decoder_workspace;
  uint32_t in_used;
  uint32_t out_used;
  const int32_t result =
      lzma_decode(&s.decoder_state, s.payload_cursor, s.payload_left, &in_used,
                  reinterpret_cast<uint8_t*>(s.kernel_base), s.kernel_size, &out_used);
  if (result != 0) {
    console_printf("failed, ");
    if (result == decode_data_error) {
      console_printf("data error!\n");
    } else {
      console_printf("unknown error %d!\n", result);
    }
    halt();
  }
  console_printf("done!\n");

  cache_flush_range(s.kernel_base, s.kernel_size);
  console_printf("Starting kernel at %08x...\n\n", s.kernel_base);
  reinterpret_cast<KernelEntry>(s.kernel_base)(a0, a1, a2, a3);

  // A kernel is not expected to return; if it does, stop here.
  halt();
}
