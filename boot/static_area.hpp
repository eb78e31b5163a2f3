// The loader's static words. They live in the static area above the
// reserve, which startup clears; nothing else of the loader is writable
// static data.
#pragma once

#include <stdint.h>

#include "lzma/lzma.hpp"

struct StaticArea {
  uint32_t kernel_base;            // where the kernel is decoded and entered
  uint32_t kernel_size;            // decoded length: low 32 bits of the header's size field
  uint32_t payload_left;           // payload bytes not yet consumed
  const uint8_t* payload_cursor;   // next payload byte
  DecoderState decoder_state;      // parameters and table address of the decoder
};

#if defined(__mips__)
static_assert(sizeof(StaticArea) == 32, "the static words fill the 32-byte static area");
#endif

extern StaticArea static_area;
