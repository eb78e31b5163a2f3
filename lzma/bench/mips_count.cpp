// Instructions per output byte of the decoder as built for the loader
// image: links the target build's decoder library on its own, runs
// lzma_decode in an emulated big-endian MIPS32r2 core on the benchmark
// stream and counts every instruction executed. Prints figures only.
//
// Usage: lzma_mips_count [decoder-library.a]

#include <unicorn/unicorn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lzma/lzma.hpp"
#include "lzma/test/test_support.hpp"

namespace {

constexpr size_t kernel_bytes = 3451644;
constexpr uint32_t dictionary_bytes = 8u << 20;

// Emulated memory, one flat region from 0 (mapped one to one).
constexpr uint32_t memory_bytes = 64u << 20;
constexpr uint32_t code_address = 0x00100000;
constexpr uint32_t record_address = 0x00F00000;
constexpr uint32_t counts_address = 0x00F00100;
constexpr uint32_t input_address = 0x01000000;
constexpr uint32_t output_address = 0x01800000;
constexpr uint32_t table_address = 0x03000000;
constexpr uint32_t stack_top = 0x03F00000;
constexpr uint32_t return_address = 0x00000100;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return out;
}

void put_be32(uc_engine* uc, uint32_t address, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  uc_mem_write(uc, address, b, 4);
}
uint32_t get_be32(uc_engine* uc, uint32_t address) {
  uint8_t b[4];
  uc_mem_read(uc, address, b, 4);
  return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

void count_block(uc_engine*, uint64_t, uint32_t size, void* user) {
  *static_cast<uint64_t*>(user) += size / 4;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string library =
      argc > 1 ? argv[1] : std::string(LOADER_TARGET_BUILD_DIR) + "/lzma/liblzma_decoder.a";
  const std::string cross = LOADER_CROSS_COMPILE;
  const std::string elf = "/tmp/lzma_mips_count." + std::to_string(getpid()) + ".elf";
  const std::string bin = elf + ".bin";
  char address_text[16];
  std::snprintf(address_text, sizeof address_text, "0x%08x", code_address);
  // The C++ name of lzma_decode as the target compiler mangled it.
  std::string name;
  {
    std::istringstream symbols(run(cross + "nm " + library));
    for (std::string line; std::getline(symbols, line);) {
      if (line.find(" T ") != std::string::npos &&
          line.find("11lzma_decode") != std::string::npos) {
        name = line.substr(line.rfind(' ') + 1);
      }
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "lzma_decode not found in %s\n", library.c_str());
    return 1;
  }
  run(cross + "ld -EB -nostdlib --gc-sections -e " + name + " -u " + name +
      " -Ttext=" + address_text + " -o " + elf + " " + library);
  run(cross + "objcopy -O binary -j .text " + elf + " " + bin);
  uint32_t entry = 0;
  {
    std::istringstream symbols(run(cross + "nm " + elf));
    for (std::string line; std::getline(symbols, line);) {
      if (line.size() > 11 && line.substr(11) == name) {
        entry = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
      }
    }
  }
  std::printf("decoder .text, as linked alone: %s",
              run(cross + "size -A " + elf + " | grep '^.text'").c_str());
  const std::vector<uint8_t> code = lzma_test::read_file(bin);
  std::remove(elf.c_str());
  std::remove(bin.c_str());
  if (entry == 0) {
    std::fprintf(stderr, "lzma_decode not placed in %s\n", elf.c_str());
    return 1;
  }

  const std::vector<uint8_t> kernel = lzma_test::mips_code(kernel_bytes);
  const std::vector<uint8_t> stream =
      lzma_test::liblzma_encode({1, 2, 2}, 6, dictionary_bytes, kernel, false);

  uc_engine* uc;
  if (uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc) !=
      UC_ERR_OK) {
    std::fprintf(stderr, "unicorn: cannot open a MIPS32 big-endian core\n");
    return 1;
  }
  uc_mem_map(uc, 0, memory_bytes, UC_PROT_ALL);
  uc_mem_write(uc, code_address, code.data(), code.size());
  uc_mem_write(uc, input_address, stream.data(), stream.size());
  put_be32(uc, record_address + 0, 1);  // lc
  put_be32(uc, record_address + 4, 2);  // lp
  put_be32(uc, record_address + 8, 2);  // pb
  put_be32(uc, record_address + 12, table_address);
  // o32: four arguments in a0..a3, the rest on the stack above 16 bytes
  // of argument save area.
  const uint32_t sp = stack_top - 32;
  put_be32(uc, sp + 16, output_address);
  put_be32(uc, sp + 20, kernel_bytes);
  put_be32(uc, sp + 24, counts_address + 4);
  const int regs[] = {UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2,
                      UC_MIPS_REG_A3, UC_MIPS_REG_SP, UC_MIPS_REG_RA};
  const uint32_t values[] = {
      record_address, input_address, static_cast<uint32_t>(stream.size()), counts_address, sp,
      return_address};
  for (size_t i = 0; i < std::size(regs); ++i) uc_reg_write(uc, regs[i], &values[i]);

  uint64_t instructions = 0;
  uc_hook hook;
  uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(count_block), &instructions, 1, 0);
  const uc_err err = uc_emu_start(uc, entry, return_address, 0, 0);
  uint32_t v0 = 0;
  uc_reg_read(uc, UC_MIPS_REG_V0, &v0);
  std::vector<uint8_t> out(kernel_bytes);
  uc_mem_read(uc, output_address, out.data(), out.size());
  const uint32_t in_used = get_be32(uc, counts_address),
                 out_used = get_be32(uc, counts_address + 4);
  uc_close(uc);
  if (err != UC_ERR_OK || v0 != 0 || out != kernel || in_used != stream.size() ||
      out_used != kernel_bytes) {
    std::fprintf(stderr, "emulated decode failed: %s, result %u, %u of %zu bytes in, %u out\n",
                 uc_strerror(err), v0, in_used, stream.size(), out_used);
    return 1;
  }
  std::printf(
      "emulated MIPS32r2 decode of %zu bytes from %zu: %llu instructions, %.2f per output byte\n",
      kernel.size(), stream.size(), static_cast<unsigned long long>(instructions),
      double(instructions) / kernel_bytes);
  return 0;
}
