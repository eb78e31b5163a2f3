/* The demo kernel runs where the loader decodes it: at load_address, from
   the memory map that the host build writes (memory_map.ld). */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(_start)
INCLUDE memory_map.ld
SECTIONS
{
  . = load_address;
  .text : { KEEP(*(.text.entry)) *(.text .text.*) *(.rodata .rodata.*) }
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.gnu.attributes) *(.note*) }
}
