# Compiler and linker settings of the loader image.
#
# The image runs with nothing beneath it: no C library, no libgcc, no
# exceptions, no static constructors. Every flag below serves that, or keeps
# the compiler from inventing calls (memcpy, memset, __ashldi3, ...) that
# would then fail the link, which is what we want: nothing outside the image
# may be referenced.

# The compilers are chosen once, from CROSS_COMPILE, when the build is first
# configured; ld and objcopy are taken from the current CROSS_COMPILE. Stop
# rather than link one toolchain's objects with another's tools.
if(DEFINED CACHE{LOADER_COMPILERS_PREFIX} AND NOT LOADER_COMPILERS_PREFIX STREQUAL CROSS_COMPILE)
  message(FATAL_ERROR
    "CROSS_COMPILE is now '${CROSS_COMPILE}', but this build's compilers are "
    "'${LOADER_COMPILERS_PREFIX}gcc' and '${LOADER_COMPILERS_PREFIX}g++'. Configure it from "
    "scratch for the new tools (cmake --fresh, or remove ${PROJECT_BINARY_DIR}), "
    "or give CROSS_COMPILE=${LOADER_COMPILERS_PREFIX} again.")
endif()
set(LOADER_COMPILERS_PREFIX "${CROSS_COMPILE}" CACHE INTERNAL "CROSS_COMPILE of the compilers")

set(LOADER_TARGET_COMPILE_OPTIONS
  -march=mips32r2 -EB -msoft-float
  -mno-abicalls -fno-pic -G0
  -Os
  -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns
  -fno-stack-protector -fno-common
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections
  -mno-check-zero-division
  -Wall -Wextra -Wshadow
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
