# GNU cross tools for big-endian MIPS. The prefix follows the usual
# CROSS_COMPILE convention of firmware builds: a cache variable, else the
# environment, else mips-linux-gnu-.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)

if(NOT DEFINED CROSS_COMPILE)
  if(DEFINED ENV{CROSS_COMPILE} AND NOT "$ENV{CROSS_COMPILE}" STREQUAL "")
    set(CROSS_COMPILE "$ENV{CROSS_COMPILE}")
  else()
    set(CROSS_COMPILE "mips-linux-gnu-")
  endif()
endif()
set(CROSS_COMPILE "${CROSS_COMPILE}" CACHE STRING "Prefix of the GNU cross tools")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_COMPILE)

set(CMAKE_C_COMPILER   ${CROSS_COMPILE}gcc)
set(CMAKE_CXX_COMPILER ${CROSS_COMPILE}g++)
set(CMAKE_ASM_COMPILER ${CROSS_COMPILE}gcc)
set(CMAKE_AR           ${CROSS_COMPILE}ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${CROSS_COMPILE}ranlib CACHE FILEPATH "")
set(CMAKE_OBJCOPY      ${CROSS_COMPILE}objcopy CACHE FILEPATH "")
set(CMAKE_LINKER       ${CROSS_COMPILE}ld CACHE FILEPATH "")

# The compilers cannot link a program without a C library; probe them with
# a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
