// Entry points of the boot path.
#pragma once

#include <stdint.h>

extern "C" {
// Entered by a jump from startup, running at the link base with the
// static area zeroed and the stack set; a0..a3 are the values the
// first-stage boot loader entered the image with. Never returns.
[[noreturn]] void loader_run(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);

// Returns the next payload byte and advances the payload cursor.
uint32_t payload_read_byte();

// Board hook, called once before any output.
void board_setup();

// Writes back and invalidates the caches over [address, address + size).
void cache_flush_range(uint32_t address, uint32_t size);
}
