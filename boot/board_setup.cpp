#include "boot/boot.hpp"

// This board needs nothing before the console is used: the first-stage
// boot loader has set up the UART and the memory controller.
extern "C" void board_setup() {}
