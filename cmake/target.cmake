# Compiler and linker settings of the loader image.
#
# The image runs with nothing beneath it: no C library, no libgcc, no
# exceptions, no static constructors. Every flag below serves that, or keeps
# the compiler from inventing calls (memcpy, memset, __ashldi3, ...) that
# would then fail the link, which is what we want: nothing outside the image
# may be referenced.

set(LOADER_TARGET_COMPILE_OPTIONS
  -march=mips32r2 -EB -msoft-float
  -mno-abicalls -fno-pic -G0
  -Os
  -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns
  -fno-stack-protector -fno-common
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections
  -mno-check-zero-division
  -Wall -Wextra
)
# -nostdinc++: the C++ library headers pull in the hosted C library; target
# code uses the compiler's own freestanding <stdint.h>, <stdarg.h>, <stddef.h>.
set(LOADER_TARGET_CXX_OPTIONS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit -nostdinc++)
add_compile_options(${LOADER_TARGET_COMPILE_OPTIONS})
foreach(option ${LOADER_TARGET_CXX_OPTIONS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${option}>)
endforeach()
add_compile_definitions(LOADER_TARGET=1)
include_directories(${PROJECT_SOURCE_DIR})
