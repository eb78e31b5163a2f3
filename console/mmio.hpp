// The console's I/O layer: one 32-bit load or store of a device register.
//
// On the target these are plain volatile word accesses (the addresses are
// KSEG1, so uncached). On the host they are only declared: the program that
// links the console (the host tests) defines them, as a mock that records
// every access and scripts the values that loads return. The UART code is the
// same source for both builds.
#pragma once

#include <stdint.h>

#if defined(__mips__)

inline uint32_t mmio_read32(uintptr_t address) {
  return *reinterpret_cast<const volatile uint32_t*>(address);
}

inline void mmio_write32(uintptr_t address, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(address) = value;
}

#else

uint32_t mmio_read32(uintptr_t address);
void mmio_write32(uintptr_t address, uint32_t value);

#endif
