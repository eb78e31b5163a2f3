// The emulator's numbers for MIPS exceptions, as its interrupt hook reports
// them, and where the faulting instruction can be found.
#pragma once

#include <string_view>

namespace board {

enum class CpuException : int {
  Interrupt = 8,
  InstructionWatch = 11,
  AddressErrorLoad = 12,   // misaligned load or instruction fetch
  AddressErrorStore = 13,  // misaligned store
  Syscall = 17,
  Breakpoint = 18,
  CoprocessorUnusable = 19,
  ReservedInstruction = 20,
  Overflow = 21,
  Trap = 22,
  DataWatch = 24,
  TlbLoad = 26,   // no mapping for a load or fetch in a mapped segment
  TlbStore = 27,  // no mapping for a store
};

std::string_view exception_name(int number);

// Exceptions that the translator raises at the instruction itself, which is
// then the last one of its block.
constexpr bool ends_block(int number) {
  const auto e = static_cast<CpuException>(number);
  return e == CpuException::Syscall || e == CpuException::Breakpoint ||
         e == CpuException::CoprocessorUnusable || e == CpuException::ReservedInstruction;
}

constexpr bool is_address_error(int number) {
  const auto e = static_cast<CpuException>(number);
  return e == CpuException::AddressErrorLoad || e == CpuException::AddressErrorStore;
}

constexpr bool is_tlb_miss(int number) {
  const auto e = static_cast<CpuException>(number);
  return e == CpuException::TlbLoad || e == CpuException::TlbStore;
}

}  // namespace board
