// Runs the built executables the way the image build does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/tools/elf_wrapper.hpp"
#include "image/tools/image_constants.hpp"
#include "image/tools/payload_packer.hpp"
#include "test_support.hpp"

namespace {

using namespace image_tools_test;

const std::string pack_kernel_exe = std::string(LOADER_HOST_BUILD_DIR) + "/bin/pack_kernel";
const std::string wrap_elf_exe = std::string(LOADER_HOST_BUILD_DIR) + "/bin/wrap_elf";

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

struct BadRun {
  const char* what;
  std::string tool;
  std::string arguments_before_paths;  // options
  std::size_t input_size;              // bytes written to the input file
  bool input_is_directory;
  bool input_missing;
  const char* message_part;
};

// Each refusal gives one line on stderr, a non-zero exit and no output file;
// an output that already existed keeps its contents.
TEST(ToolCli, RefusesBadInputsWithoutWritingOutput) {
  const std::size_t too_large = image_tools::kernel_room + 1;
  const std::vector<BadRun> table = {
      {"empty kernel", pack_kernel_exe, "", 0, false, false, "empty"},
      {"oversized kernel", pack_kernel_exe, "", too_large, false, false, "10092544"},
      {"missing kernel", pack_kernel_exe, "", 0, false, true, "No such file"},
      {"unreadable kernel", pack_kernel_exe, "", 0, true, false, "cannot read"},
      {"lc above 8", pack_kernel_exe, "--lc 9 --lp 0", 100, false, false, "lc 9"},
      {"lp above 4", pack_kernel_exe, "--lp 5 --lc 0", 100, false, false, "lp 5"},
      {"pb above 4", pack_kernel_exe, "--pb 5", 100, false, false, "pb 5"},
      {"lc + lp above 4", pack_kernel_exe, "--lc 3 --lp 2", 100, false, false, "liblzma"},
      {"malformed number", pack_kernel_exe, "--lc 1x", 100, false, false, "--lc"},
      {"bad preset", pack_kernel_exe, "--preset 6x", 100, false, false, "--preset"},
      {"unknown option", pack_kernel_exe, "--level 3", 100, false, false, "--level"},
      {"empty image", wrap_elf_exe, "", 0, false, false, "empty"},
      {"oversized image", wrap_elf_exe, "", too_large, false, false, "10092544"},
      {"missing image", wrap_elf_exe, "", 0, false, true, "No such file"},
      {"unreadable image", wrap_elf_exe, "", 0, true, false, "cannot read"},
  };
  for (const BadRun& r : table) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    const std::string input = dir.file("input");
    if (r.input_is_directory)
      std::filesystem::create_directory(input);
    else if (!r.input_missing)
      write_bytes(input, std::vector<uint8_t>(r.input_size, 0x33));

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
