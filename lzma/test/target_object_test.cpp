// The decoder as the target build compiled it: a routine that makes no
// calls, references nothing outside itself and keeps no static data, in
// a few kilobytes. Reads the target build's library with the cross tools.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

const std::string library = std::string(LOADER_TARGET_BUILD_DIR) + "/lzma/liblzma_decoder.a";
const std::string cross = LOADER_CROSS_COMPILE;
// Code budget of both routines together; the loader's code and messages
// must stay under 5,000 bytes.
constexpr unsigned long code_budget = 3072;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class TargetObject : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(library)) GTEST_SKIP() << "no target build at " << library;
  }
};

TEST_F(TargetObject, MakesNoCallsAndNeedsNoSymbols) {
  std::istringstream disassembly(run(cross + "objdump -d --no-show-raw-insn " + library));
  int instructions = 0;
  for (std::string line; std::getline(disassembly, line);) {
    std::istringstream fields(line);
    std::string address, mnemonic;
    if (!(fields >> address >> mnemonic) || address.back() != ':') continue;
    ++instructions;
    EXPECT_TRUE(mnemonic != "jal" && mnemonic != "jalr" && mnemonic != "jalx" &&
                mnemonic != "bal" && mnemonic != "bgezal" && mnemonic != "bltzal" &&
                mnemonic != "jalr.hb")
        << line;
  }
  EXPECT_GT(instructions, 100) << "disassembly not read";
  EXPECT_EQ(run(cross + "nm -u " + library).find(" U "), std::string::npos)
      << run(cross + "nm -u " + library);
}

TEST_F(TargetObject, HasNoStaticDataAndFitsItsBudget) {
  std::istringstream headers(run(cross + "objdump -h " + library));
  unsigned long code = 0;
  int sections = 0;
  for (std::string line; std::getline(headers, line);) {
    std::istringstream fields(line);
    std::string index, name, size;
    if (!(fields >> index >> name >> size) ||
        index.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    ++sections;
    const unsigned long bytes = std::stoul(size, nullptr, 16);
    if (name.rfind(".text", 0) == 0) code += bytes;
    for (const char* data : {".data", ".bss", ".rodata", ".sdata", ".sbss", ".lit"}) {
      if (name.rfind(data, 0) == 0) {
        EXPECT_EQ(bytes, 0u) << name;
      }
    }
  }
  EXPECT_GT(sections, 0) << "section headers not read";
  EXPECT_GT(code, 0u);
  EXPECT_LE(code, code_budget);
  std::printf("decoder code on the target: %lu bytes\n", code);
}

}  // namespace
