# Thin wrapper over the two CMake builds:
#   $(BUILD)/host    tools, emulated board, tests (native compiler)
#   $(BUILD)/target  the loader's code and the image link step (cross compiler)
# Every entry point first installs whatever Debian packages are missing.

BUILD         ?= build
CROSS_COMPILE ?= mips-linux-gnu-
KERNEL        ?=
JOBS          ?= $(shell nproc)
BOARD_ARGS    ?=

HOST   := $(BUILD)/host
TARGET := $(BUILD)/target
DEMO_KERNEL := $(TARGET)/demo/demo_kernel.bin
IMAGE_KERNEL = $(if $(KERNEL),$(KERNEL),$(DEMO_KERNEL))

.PHONY: all setup build host target image run test bench clean

all: build

setup:
	@sh scripts/setup.sh

host: setup
	@cmake -S . -B $(HOST) -DCROSS_COMPILE=$(CROSS_COMPILE) \
	    -DLOADER_TARGET_BUILD_DIR=$(abspath $(TARGET)) >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

target: host
	@cmake -S . -B $(TARGET) -DCMAKE_TOOLCHAIN_FILE=cmake/mips-toolchain.cmake \
	    -DCROSS_COMPILE=$(CROSS_COMPILE) -DLOADER_HOST_BIN=$(abspath $(HOST))/bin >/dev/null
	@cmake --build $(TARGET) -j $(JOBS)

build: target

# The raw image $(BUILD)/loader and its ELF wrapper $(BUILD)/loader.elf, for
# KERNEL (a raw kernel image) or, by default, the demo kernel.
image: build
	@$(TARGET)/make_image $(IMAGE_KERNEL) $(BUILD)

run: image
	@$(HOST)/bin/boardsim $(BOARD_ARGS) --run-kernel $(BUILD)/loader

test: build
	@ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)

bench: build
	@$(HOST)/bin/loader_bench

clean:
	rm -rf $(BUILD)
