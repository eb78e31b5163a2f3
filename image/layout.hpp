// Addresses and sizes of the memory map, as the link step fixes them
// (image/loader.ld). Each is a linker symbol: its address is the value.
#pragma once

#include <stdint.h>

extern "C" {
extern const char load_address[];       // where the image is loaded and the kernel decoded
extern const char kernel_room[];        // bytes from load_address up to the link base
extern const uint8_t payload_start[];   // first byte of the LZMA payload
extern const uint8_t payload_end[];     // one past its last byte: the image's end
extern uint32_t decoder_workspace[];    // probability table of the decoder, at the stack top
}

inline uint32_t symbol_value(const void* symbol) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(symbol));
}
