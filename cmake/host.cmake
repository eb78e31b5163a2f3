# Host build settings: tools, the emulated board, tests, benchmarks.

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_compile_options(-Wall -Wextra -Wshadow)
include_directories(${PROJECT_SOURCE_DIR})

# Where the tests find the other build and the cross tools. The top-level
# Makefile sets these; the defaults match its layout.
set(LOADER_TARGET_BUILD_DIR "${PROJECT_BINARY_DIR}/../target" CACHE PATH
    "Build directory of the target (MIPS) build")
set(CROSS_COMPILE "mips-linux-gnu-" CACHE STRING "Prefix of the GNU cross tools")

# Tests link this to learn those paths.
add_library(project_paths INTERFACE)
target_compile_definitions(project_paths INTERFACE
  LOADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  LOADER_HOST_BUILD_DIR="${PROJECT_BINARY_DIR}"
  LOADER_TARGET_BUILD_DIR="${LOADER_TARGET_BUILD_DIR}"
  LOADER_CROSS_COMPILE="${CROSS_COMPILE}")
