/*
 * Memory map of the loader image. Read top to bottom it is the layout in
 * memory, at link addresses. The fixed addresses and sizes are named in
 * image/memory_map.hpp, which the host tools, the emulated board and the
 * tests include; the host build writes them out as memory_map.ld, which is
 * included here, so this script holds no number of its own. Everything
 * above the image is derived from the image's end, so a payload of another
 * length moves the reserve, the static area, the stack and the decoder
 * workspace with it.
 *
 * The image is loaded at load_address by the first-stage boot loader,
 * copies itself (with the reserve behind it) to link_base and runs there;
 * the kernel is then decoded to load_address.
 */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)
EXTERN(startup)

/* load_address, link_base, kernel_room, cache_line_size,
   image_reserve_size, static_area_size, stack_size. */
INCLUDE memory_map.ld

SECTIONS
{
  . = link_base;

  /* Code: startup is the image's first byte. */
  .text : {
    KEEP(*(.text.startup))
    *(.text .text.*)
  }

  /* Messages: the console's end marker and fatal message open the region. */
  .rodata : ALIGN(4) {
    messages_start = .;
    KEEP(*(.rodata.console))
    *(.rodata .rodata.*)
  }

  /* Payload: the LZMA stream, the image's last bytes. */
  .payload : ALIGN(4) {
    payload_start = .;
    KEEP(*(.payload))
    payload_end = .;
  }

  /* Nothing may need initialised or zeroed data: the image carries none,
     and only the static area is cleared at start-up. */
  .data : { *(.data .data.* .sdata .sdata.* .got) }
  .bss (NOLOAD) : { *(.bss .bss.* .sbss .sbss.* COMMON) }
  ASSERT(SIZEOF(.data) == 0 && SIZEOF(.bss) == 0, "the image must not hold initialised or zeroed data")

  /* Beyond the image: the reserve, then the static area, the stack and the
     decoder workspace. The relocation copy covers [link_base, static_area_start).
     The reserve is room that the boot itself never touches: the copy fills
     it with the RAM that follows the image as loaded, so that up to
     image_reserve_size bytes placed right behind the image arrive intact
     behind the relocated image, clear of the static area, the stack and
     the decoder's table. Its price is image room: the copy, reserve
     included, must fit below link_base when read from load_address. */
  . = ALIGN(payload_end, cache_line_size);
  image_reserve = .;
  . += image_reserve_size;

  .static_area (NOLOAD) : {
    static_area_start = .;
    KEEP(*(.static_area))
    static_area_end = .;
  }

  .stack (NOLOAD) : {
    . += stack_size;
    stack_top = .;
  }
  decoder_workspace = stack_top;

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame) *(.pdr) *(.reginfo)
    *(.MIPS.abiflags) *(.MIPS.options) *(.gnu.attributes) *(.mdebug.*)
  }
}

ASSERT(startup == link_base, "startup must be the image's first byte")
ASSERT(SIZEOF(.static_area) == static_area_size, "the static words must fill the 32-byte static area")
ASSERT(static_area_start == image_reserve + image_reserve_size, "the relocation copy must end at the static area")
ASSERT(link_base % cache_line_size == 0 && static_area_start % cache_line_size == 0,
       "the relocation copy must be whole cache lines")
ASSERT(stack_top - static_area_end == stack_size, "the stack must sit right above the static area")
ASSERT(load_address < link_base, "the kernel region lies below the running loader")
ASSERT(kernel_room == link_base - load_address, "the kernel room is what lies below the link base")
ASSERT(load_address + (static_area_start - link_base) <= link_base,
       "the relocation copy's source must not overlap its destination")
