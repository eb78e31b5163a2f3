# Thin wrapper over the two CMake builds (Ninja):
#   $(BUILD)/host    tools, emulated board, tests (native compiler)
#   $(BUILD)/target  the loader's code and the image link step (cross compiler)
# Every entry point first installs whatever Debian packages are missing, then
# builds what it needs and no more: run and image the tools, the board and the
# demo kernel's image; test and build everything.

BUILD         ?= build
CROSS_COMPILE ?= mips-linux-gnu-
KERNEL        ?=
JOBS          ?= $(shell nproc)
BOARD_ARGS    ?=
FUZZ_SECONDS  ?= 600

HOST   := $(BUILD)/host
TARGET := $(BUILD)/target
DEMO_KERNEL := $(TARGET)/demo/demo_kernel.bin
IMAGE_KERNEL = $(if $(KERNEL),$(KERNEL),$(DEMO_KERNEL))

# The two builds run one after the other, and each gets all the jobs: the N
# of `make -jN` (Ninja does not share make's job server), else JOBS.
.NOTPARALLEL:
jobs = $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(JOBS))

# Recipes run in bash so that a build piped through a filter still fails
# when the build fails.
SHELL       := /bin/bash
.SHELLFLAGS := -o pipefail -c

# $(call quote,TEXT): TEXT as one shell word, whatever it holds.
quote = '$(subst ','\'',$(1))'

# $(call cached,DIR,NAME): the value of NAME in DIR's CMake cache, if any.
cached = $(shell sed -n 's/^$(2):[A-Z]*=//p' $(call quote,$(1)/CMakeCache.txt) 2>/dev/null)

# $(call build,DIR,TARGETS): bring TARGETS (all when empty) of DIR up to date.
# Ninja lists each step it runs; a build with nothing to do prints nothing.
build = cmake --build $(call quote,$(1)) -j $(jobs) $(if $(2),--target $(2)) \
          | sed '/^ninja: no work to do\.$$/d'

HOST_CONFIG   := -DCROSS_COMPILE=$(call quote,$(CROSS_COMPILE)) \
                 -DLOADER_TARGET_BUILD_DIR=$(call quote,$(abspath $(TARGET)))
TARGET_CONFIG := -DCMAKE_TOOLCHAIN_FILE=$(call quote,$(CURDIR)/cmake/mips-toolchain.cmake) \
                 -DCROSS_COMPILE=$(call quote,$(CROSS_COMPILE)) \
                 -DLOADER_HOST_BIN=$(call quote,$(abspath $(HOST))/bin)

.PHONY: all setup configure tools build host target image run test fuzz bench clean

all: build

setup:
	@sh scripts/setup.sh

# Each build is configured once; later builds rerun CMake themselves when a
# CMakeLists.txt changes. A new CROSS_COMPILE reconfigures the host build
# (its tests call the cross tools) and configures the target build from
# scratch, since its compilers are chosen at the first configure.
configure: setup
	@if [ ! -f $(call quote,$(HOST)/build.ninja) ]; then \
	   cmake --fresh -G Ninja -S . -B $(call quote,$(HOST)) $(HOST_CONFIG) >/dev/null; \
	 elif [ $(call quote,$(call cached,$(HOST),CROSS_COMPILE)) != $(call quote,$(CROSS_COMPILE)) ]; then \
	   cmake -S . -B $(call quote,$(HOST)) $(HOST_CONFIG) >/dev/null; \
	 fi
	@if [ ! -f $(call quote,$(TARGET)/build.ninja) ] || \
	    [ $(call quote,$(call cached,$(TARGET),LOADER_COMPILERS_PREFIX)) != $(call quote,$(CROSS_COMPILE)) ]; then \
	   cmake --fresh -G Ninja -S . -B $(call quote,$(TARGET)) $(TARGET_CONFIG) >/dev/null; \
	 fi

# The host tools that the link step runs, and the board.
tools: configure
	@$(call build,$(HOST),link_tools boardsim)

host: configure
	@$(call build,$(HOST))

target: tools
	@$(call build,$(TARGET))

build: host target

# The raw image $(BUILD)/loader and its ELF wrapper $(BUILD)/loader.elf, for
# KERNEL (a raw kernel image) or, by default, the demo kernel.
image: tools
	@$(call build,$(TARGET),demo_image)
	@$(call quote,$(TARGET)/make_image) $(call quote,$(IMAGE_KERNEL)) $(call quote,$(BUILD))

run: image
	@$(call quote,$(HOST)/bin/boardsim) $(BOARD_ARGS) --run-kernel $(call quote,$(BUILD)/loader)

test: build
	@if [ -t 1 ]; then $(ctest) -j $(jobs) --progress; else $(ctest) -j $(jobs) | $(passes_dropped); fi

# The test run: on a terminal ctest's one updating progress line; in a log
# (CI) only the failing tests, each with its output, and the summary.
ctest = ctest --test-dir $(call quote,$(HOST)) --output-on-failure
passes_dropped = sed -E '/^ +Start +[0-9]+: /d; /^ *[0-9]+\/[0-9]+ Test +\#[0-9]+: .* Passed +[0-9.]+ sec$$/d'

# The fuzz tests alone, each for FUZZ_SECONDS.
fuzz: host
	@LOADER_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(HOST) -L fuzz --output-on-failure

bench: tools
	@$(call build,$(HOST),loader_bench)
	@$(call build,$(TARGET),realistic_image)
	@$(call quote,$(HOST)/bin/loader_bench)

clean:
	rm -rf $(call quote,$(BUILD))
