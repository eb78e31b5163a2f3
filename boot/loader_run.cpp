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
constexpr uint32_t size_field_high_bytes = size_field_low_bytes;
constexpr uint32_t header_size = properties_field_size + size_field_low_bytes + size_field_high_bytes;
static_assert(header_size == 13);

// The boot path's messages, in the order of a boot, then the halt's. Each
// is an object of its own with byte alignment: GCC word-aligns string
// literals on MIPS, which would leave up to three fill bytes behind each
// text in the image.
alignas(1) constexpr char banner[] = "\n\nZelvory kernel loader for AR7XXX/AR9XXX\n";
alignas(1) constexpr char notice[] = "Kernel: LZMA payload, decoded to its load address\n";
alignas(1) constexpr char short_payload_message[] = "Payload is shorter than its 13-byte header!\n";
alignas(1) constexpr char bad_properties_message[] = "Incorrect LZMA stream properties!\n";
alignas(1) constexpr char bad_size_message[] = "Kernel size %u is outside 1..%u bytes!\n";
alignas(1) constexpr char huge_size_message[] = "Kernel size 0x%x%08x is outside 1..%u bytes!\n";
alignas(1) constexpr char decompressing_message[] = "Decompressing kernel... ";
alignas(1) constexpr char failed_message[] = "failed, ";
alignas(1) constexpr char data_error_message[] = "data error!\n";
alignas(1) constexpr char unknown_error_message[] = "unknown error %d!\n";
alignas(1) constexpr char done_message[] = "done!\n";
alignas(1) constexpr char starting_message[] = "Starting kernel at %08x...\n\n";
alignas(1) constexpr char halted_message[] = "\nSystem halted!\n";

[[noreturn]] void halt() {
  console_printf(halted_message);
  for (;;) {
    asm volatile("");
  }
}

// Calls the kernel at entry with a0..a3 as given. A SYNC first, so that the
// write-backs of the flush have reached memory, and a jump-and-link with an
// instruction hazard barrier, so that no instruction of the kernel is
// fetched before the invalidations have taken effect. The kernel is not
// expected to return; if it does, every register it may have changed is
// declared clobbered.
[[gnu::always_inline]] inline void call_kernel(uint32_t entry, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  register uint32_t target asm("$25") = entry;
  register uint32_t arg0 asm("$4") = a0;
  register uint32_t arg1 asm("$5") = a1;
  register uint32_t arg2 asm("$6") = a2;
  register uint32_t arg3 asm("$7") = a3;
  asm volatile(
      ".set push\n\t"
      ".set noreorder\n\t"
      "sync\n\t"
      "jalr.hb %[target]\n\t"
      " nop\n\t"
      ".set pop"
      : [target] "+r"(target), "+r"(arg0), "+r"(arg1), "+r"(arg2), "+r"(arg3)
      :
      : "$1", "$2", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$31",
        "hi", "lo", "memory");
}

}  // namespace

extern "C" uint32_t payload_read_byte() {
  static_area.payload_left -= 1;
  return *static_area.payload_cursor++;
}

extern "C" [[noreturn]] void loader_run(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // The entry values, copied into this frame before anything else runs.
  // Not the parameters themselves: the calling convention lets a function
  // keep its arguments in the 16 bytes above its stack pointer, which here
  // are the start of the decoder's workspace (unoptimised builds do so).
  // Volatile keeps the copy in this frame whatever the optimiser does.
  volatile uint32_t entry_args[4] = {a0, a1, a2, a3};
  StaticArea& s = static_area;

  board_setup();
  console_printf(banner);
  console_printf(notice);

  s.payload_cursor = payload_start;
  s.kernel_base = symbol_value(load_address);
  s.payload_left = symbol_value(payload_end) - symbol_value(payload_start);
  if (s.payload_left < header_size) {
    console_printf(short_payload_message);
    halt();
  }

  // The whole header first, then the size from it.
  uint8_t header[header_size];
  for (uint8_t& byte : header) {
    byte = static_cast<uint8_t>(payload_read_byte());
  }
  // The 64-bit little-endian size as its low and high word.
  uint32_t size_low = 0;
  uint32_t size_high = 0;
  for (uint32_t i = 0; i < size_field_low_bytes; ++i) {
    const uint8_t* const size_field = header + properties_field_size;
    size_low |= static_cast<uint32_t>(size_field[i]) << (8 * i);
    size_high |= static_cast<uint32_t>(size_field[size_field_low_bytes + i]) << (8 * i);
  }
  s.kernel_size = size_low;

  if (lzma_read_properties(&s.decoder_state, header, properties_field_size) != lzma_ok) {
    console_printf(bad_properties_message);
    halt();
  }

  // The kernel must fit between its load address and the running loader.
  // A size of 0, or the all-ones "size unknown" mark, cannot be decoded
  // to a bounded region either.
  const uint32_t room = symbol_value(kernel_room);
  if (size_high != 0) {
    console_printf(huge_size_message, size_high, s.kernel_size, room);
    halt();
  }
  if (s.kernel_size == 0 || s.kernel_size > room) {
    console_printf(bad_size_message, s.kernel_size, room);
    halt();
  }

  console_printf(decompressing_message);
  s.decoder_state.probs = decoder_workspace;
  uint32_t in_used;
  uint32_t out_used;
  int32_t result =
      lzma_decode(&s.decoder_state, s.payload_cursor, s.payload_left, &in_used,
                  reinterpret_cast<uint8_t*>(s.kernel_base), s.kernel_size, &out_used);
  // The decoder stops at an end marker; one before the header's size would
  // leave the rest of the kernel region as stale memory.
  if (result == lzma_ok) result = out_used == s.kernel_size ? lzma_ok : lzma_error;
  if (result != lzma_ok) {
    console_printf(failed_message);
    if (result == lzma_error) {
      console_printf(data_error_message);
    } else {
      console_printf(unknown_error_message, result);
    }
    halt();
  }
  console_printf(done_message);

  cache_flush_range(s.kernel_base, s.kernel_size);
  console_printf(starting_message, s.kernel_base);
  call_kernel(s.kernel_base, entry_args[0], entry_args[1], entry_args[2], entry_args[3]);

  // A kernel is not expected to return; if it does, stop here.
  halt();
}
