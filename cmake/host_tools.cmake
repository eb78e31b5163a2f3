# The link step runs tools of the host build (pack_kernel, check_payload,
# wrap_elf) and reads its memory_map.ld, all from LOADER_HOST_BIN. Given the
# host build's directory as well (LOADER_HOST_BUILD_DIR, as the presets give
# it), this build configures the host build if it has not been configured
# yet and brings those files up to date before it links an image, so that it
# can be built on its own. The Makefile builds them itself and gives only
# LOADER_HOST_BIN.

set(LOADER_HOST_BUILD_DIR "" CACHE PATH "Build directory of the host build, to build the host tools in")
if(NOT LOADER_HOST_BUILD_DIR)
  return()
endif()
set(LOADER_HOST_BIN "${LOADER_HOST_BUILD_DIR}/bin" CACHE PATH
    "Directory of the host tools (pack_kernel, wrap_elf)")

if(NOT EXISTS "${LOADER_HOST_BUILD_DIR}/CMakeCache.txt")
  message(STATUS "Configuring the host build in ${LOADER_HOST_BUILD_DIR}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -G ${CMAKE_GENERATOR} -S ${PROJECT_SOURCE_DIR} -B ${LOADER_HOST_BUILD_DIR}
            -DCROSS_COMPILE=${CROSS_COMPILE} -DLOADER_TARGET_BUILD_DIR=${PROJECT_BINARY_DIR}
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The host build in ${LOADER_HOST_BUILD_DIR} could not be configured")
  endif()
endif()

add_custom_target(host_tools
  COMMAND ${CMAKE_COMMAND} --build ${LOADER_HOST_BUILD_DIR} --target link_tools
  BYPRODUCTS ${LOADER_HOST_BIN}/pack_kernel ${LOADER_HOST_BIN}/check_payload
             ${LOADER_HOST_BIN}/wrap_elf ${LOADER_HOST_BIN}/memory_map.ld
  COMMENT "Host tools: pack_kernel, check_payload, wrap_elf, memory_map.ld"
  USES_TERMINAL
  VERBATIM)
