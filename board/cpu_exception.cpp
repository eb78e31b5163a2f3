/*
 * Translates the emulator's exception number into a fixed phrase; the views point at string
 * literals, so they stay valid for the whole program.
 */
#include "board/cpu_exception.hpp"

namespace board {

std::string_view exception_name(int number) {
  // The enum has a fixed underlying type, so casting any int is defined. A number without an
  // enumerator, such as 9, matches no case and gets the general phrase at the end.
  switch (static_cast<CpuException>(number)) {
    case CpuException::Interrupt: return "interrupt";
    case CpuException::InstructionWatch: return "watch point on fetch";
    case CpuException::AddressErrorLoad: return "address error on load or fetch";
    case CpuException::AddressErrorStore: return "address error on store";
    case CpuException::Syscall: return "syscall";
    case CpuException::Breakpoint: return "breakpoint";
    case CpuException::CoprocessorUnusable: return "coprocessor unusable";
    case CpuException::ReservedInstruction: return "reserved instruction";
    case CpuException::Overflow: return "arithmetic overflow";
    case CpuException::Trap: return "trap";
    case CpuException::DataWatch: return "watch point on load or store";
    case CpuException::TlbLoad: return "no TLB mapping for a load or fetch";
    case CpuException::TlbStore: return "no TLB mapping for a store";
  }
  return "other exception";
}

}  // namespace board
