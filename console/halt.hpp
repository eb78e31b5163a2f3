// How the console stops the system on its fatal path.
//
// On the target: an endless branch to itself ("b ." with a nop in the delay
// slot), which the emulated board recognises as a halt. Interrupts are off and
// there is one thread, so nothing ever runs again. The empty volatile asm keeps
// the compiler from treating the loop as side-effect free.
//
// On the host it is only declared: the program that links the console defines
// it, and the tests make it throw, so that the fatal path can be observed and
// left again.
#pragma once

#if defined(__mips__)

[[noreturn]] inline void console_halt() {
  for (;;) {
    asm volatile("");
  }
}

#else

[[noreturn]] void console_halt();

#endif
