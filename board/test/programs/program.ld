/* Test programs: everything in one section at the address given with
   -Ttext, so the raw binary is exactly that section. */
ENTRY(_start)
SECTIONS
{
  .text : { *(.text*) *(.rodata*) *(.data*) *(.bss*) }
  /* Assembler bookkeeping that must not land in the image. */
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.gnu.attributes) *(.comment) }
}
