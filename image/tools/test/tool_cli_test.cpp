// Runs the built executables the way the image build does.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/tools/elf_wrapper.hpp"
#include "image/memory_map.hpp"
#include "image/tools/payload_packer.hpp"
#include "test_support.hpp"

namespace {

using namespace image_tools_test;

const std::string pack_kernel_exe = std::string(LOADER_HOST_BUILD_DIR) + "/bin/pack_kernel";
const std::string wrap_elf_exe = std::string(LOADER_HOST_BUILD_DIR) + "/bin/wrap_elf";
const std::string check_payload_exe = std::string(LOADER_HOST_BUILD_DIR) + "/bin/check_payload";

TEST(ToolCli, PackAndWrapWriteWhatTheLibraryGives) {
  TempDir dir;
  const std::vector<uint8_t> kernel = mips_code(200'000);
  write_bytes(dir.file("kernel"), kernel);

  const CommandResult pack = run_command(pack_kernel_exe + " --lc 0 --lp=1 --pb 3 --dict 0x10000 --preset 3e " +
                                             quoted(dir.file("kernel")) + " " + quoted(dir.file("payload")),
                                         dir);
  ASSERT_EQ(pack.exit_code, 0) << pack.out;
  EXPECT_EQ(pack.out, "");
  const image_tools::PackOptions options{.lc = 0, .lp = 1, .pb = 3, .dict_size = 0x10000, .preset = 3,
                                         .extreme = true};
  const std::vector<uint8_t> payload = read_bytes(dir.file("payload"));
  EXPECT_TRUE(payload == image_tools::pack_kernel(kernel, options));

  const CommandResult wrap =
      run_command(wrap_elf_exe + " " + quoted(dir.file("payload")) + " " + quoted(dir.file("loader.elf")), dir);
  ASSERT_EQ(wrap.exit_code, 0) << wrap.out;
  EXPECT_TRUE(read_bytes(dir.file("loader.elf")) == image_tools::wrap_elf(payload));

  // Nothing but the inputs and the outputs: no temporary file is left.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"kernel", "loader.elf", "payload"}));
}

// check_payload prints the end of the RAM that the boot of the image will
// use, from the image's size and the payload's lc and lp.
TEST(ToolCli, CheckPayloadGivesTheEndOfTheBootsRam) {
  TempDir dir;
  const image_tools::PackOptions options{.lc = 3, .lp = 1};
  const std::vector<uint8_t> payload = image_tools::pack_kernel(mips_code(50'000), options);
  write_bytes(dir.file("payload"), payload);
  for (const char* form : {"--code-size 6080 ", "--code-size=0x17c0 "}) {
    SCOPED_TRACE(form);
    const CommandResult result = run_command(check_payload_exe + " " + form + quoted(dir.file("payload")), dir);
    ASSERT_EQ(result.exit_code, 0) << result.out;
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%08x\n",
                  memory_map::boot_ram_end(static_cast<uint32_t>(6080 + payload.size()), 3, 1));
    EXPECT_EQ(result.out, expected);
  }
}

// A refusal names the user's file and says why, on one line, with status 1;
// so does an image that would not fit with the code in front of it.
TEST(ToolCli, CheckPayloadRefusesWithOneLine) {
  TempDir dir;
  std::vector<uint8_t> payload = image_tools::pack_kernel(mips_code(50'000), image_tools::PackOptions{});
  const uint32_t fitting_code = memory_map::max_image_size - static_cast<uint32_t>(payload.size());
  write_bytes(dir.file("good"), payload);
  payload[0] = 225;
  write_bytes(dir.file("bad"), payload);
  const struct {
    const char* what;
    std::string arguments;
    int exit_code;
    std::string message_part;
  } table[] = {
      {"properties", quoted(dir.file("bad")), 1, dir.file("bad") + ": properties byte 225"},
      {"image one byte too large", "--code-size " + std::to_string(fitting_code + 1) + " " + quoted(dir.file("good")),
       1, "the image would be 9568257 bytes, more than the 9568256 bytes that fit"},
      {"code size beyond the image limit", "--code-size 9568257 " + quoted(dir.file("good")), 2,
       "--code-size: invalid value"},
      {"two payloads", quoted(dir.file("good")) + " " + quoted(dir.file("bad")), 2, "not expected"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    const CommandResult result = run_command(check_payload_exe + " " + row.arguments, dir);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(row.message_part), std::string::npos) << result.err;
  }
  // At the limit it fits.
  const CommandResult at_limit =
      run_command(check_payload_exe + " --code-size " + std::to_string(fitting_code) + " " + quoted(dir.file("good")), dir);
  EXPECT_EQ(at_limit.exit_code, 0) << at_limit.err;
}

struct HelpCase {
  std::string tool;
  std::vector<std::string> parts;  // options with their defaults, positionals
};

// --help: the whole text on stdout, status 0, every option with its default.
TEST(ToolCli, HelpListsEveryOptionWithItsDefault) {
  const std::vector<HelpCase> table = {
      {pack_kernel_exe,
       {"--lc N=1", "--lp N=2", "--pb N=2", "--dict N=8388608", "--preset N[e]=6", "KERNEL", "PAYLOAD_OUT",
        "Exit status"}},
      {wrap_elf_exe, {"RAW_IMAGE", "ELF_OUT", "Exit status"}},
      {check_payload_exe, {"--code-size N=0", "PAYLOAD", "Exit status"}},
  };
  for (const HelpCase& row : table) {
    SCOPED_TRACE(row.tool);
    TempDir dir;
    const CommandResult result = run_command(row.tool + " --help", dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    for (const std::string& part : row.parts) EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
}

struct BadRun {
  const char* what;
  std::string tool;
  std::string arguments_before_paths;  // options
  std::size_t input_size;              // bytes written to the input file
  bool input_is_directory;
  bool input_missing;
  const char* message_part;
  std::string input_path = "";  // instead of the file written
};

// Each refusal gives one line on stderr, a non-zero exit and no output file;
// an output that already existed keeps its contents.
TEST(ToolCli, RefusesBadInputsWithoutWritingOutput) {
  const std::size_t kernel_too_large = memory_map::kernel_room + 1;
  const std::size_t image_too_large = memory_map::max_image_size + 1;
  const std::vector<BadRun> table = {
      {"empty kernel", pack_kernel_exe, "", 0, false, false, "empty"},
      {"oversized kernel", pack_kernel_exe, "", kernel_too_large, false, false,
       "10092545 bytes, more than the 10092544 bytes"},
      {"endless kernel", pack_kernel_exe, "", 0, false, false, "is at least 10092545 bytes, more than the 10092544", "/dev/zero"},
      {"missing kernel", pack_kernel_exe, "", 0, false, true, "No such file"},
      {"unreadable kernel", pack_kernel_exe, "", 0, true, false, "cannot read"},
      {"lc above 8", pack_kernel_exe, "--lc 9 --lp 0", 100, false, false, "lc 9"},
      {"lp above 4", pack_kernel_exe, "--lp=5 --lc 0", 100, false, false, "lp 5"},
      {"pb above 4", pack_kernel_exe, "--pb 5", 100, false, false, "pb 5"},
      {"lc + lp above 4", pack_kernel_exe, "--lc 3 --lp 2", 100, false, false, "liblzma"},
      {"malformed number", pack_kernel_exe, "--lc 1x", 100, false, false, "--lc: invalid value '1x'"},
      {"malformed number after =", pack_kernel_exe, "--dict=0x", 100, false, false,
       "--dict: invalid value '0x'"},
      {"number beyond 32 bits", pack_kernel_exe, "--dict 4294967296", 100, false, false,
       "--dict: invalid value '4294967296'"},
      {"bad preset", pack_kernel_exe, "--preset 6x", 100, false, false, "--preset: invalid value '6x'"},
      {"value missing", pack_kernel_exe, "--lc", 100, false, false, "--lc"},
      {"unknown option", pack_kernel_exe, "--level 3", 100, false, false, "--level"},
      {"empty image", wrap_elf_exe, "", 0, false, false, "empty"},
      {"oversized image", wrap_elf_exe, "", image_too_large, false, false,
       "9568257 bytes, more than the 9568256 bytes that fit"},
      {"endless image", wrap_elf_exe, "", 0, false, false, "is at least 9568257 bytes, more than the 9568256", "/dev/zero"},
      {"missing image", wrap_elf_exe, "", 0, false, true, "No such file"},
      {"unreadable image", wrap_elf_exe, "", 0, true, false, "cannot read"},
  };
  for (const BadRun& r : table) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    const std::string input = r.input_path.empty() ? dir.file("input") : r.input_path;
    if (r.input_path.empty()) {
      if (r.input_is_directory)
        std::filesystem::create_directory(input);
      else if (!r.input_missing)
        write_bytes(input, std::vector<uint8_t>(r.input_size, 0x33));
    }

    for (bool output_exists : {false, true}) {
      const std::string output = dir.file(output_exists ? "old_output" : "output");
      const std::vector<uint8_t> old_contents = {'o', 'l', 'd'};
      if (output_exists) write_bytes(output, old_contents);
      const std::vector<std::string> before = dir.entries();

      const CommandResult result =
          run_command(r.tool + " " + r.arguments_before_paths + " " + quoted(input) + " " + quoted(output), dir);
      EXPECT_NE(result.exit_code, 0);
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find(r.message_part), std::string::npos) << result.err;
      EXPECT_EQ(dir.entries(), before) << "an output or temporary file was left";
      if (output_exists) {
        EXPECT_TRUE(read_bytes(output) == old_contents);
      }
    }
  }
}

TEST(ToolCli, RefusesAnOutputInAMissingDirectory) {
  TempDir dir;
  write_bytes(dir.file("image"), pattern_bytes(1000));
  const CommandResult result =
      run_command(wrap_elf_exe + " " + quoted(dir.file("image")) + " " + quoted(dir.file("no/loader.elf")), dir);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"image"});
}

}  // namespace
