// The image as the link step builds it: where the payload lands, what the
// raw image holds, and that the same kernel always gives the same files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board/board.hpp"

#include "image/memory_map.hpp"
#include "tests/support/images.hpp"

namespace {

using boot_test::Image;

// Checks the linked image from two sides: its bytes and symbols against the payload and the memory
// map, and the make_image program run through the shell. The first tests read images made by the
// test support code. The later ones call make_image with a command line in a fresh scratch
// directory and look at its exit status, its two output streams and the files it leaves. Size
// limits and addresses come from memory_map, except where the tool's printed wording spells the
// numbers out.
TEST(Image, PayloadFollowsTheMessagesAtTheFirstWordBoundaryAndEndsTheImage) {
  const Image& image = boot_test::demo_image();
  const uint32_t link_base = image.symbol("link_base");
  const uint32_t payload_start = image.symbol("payload_start");
  const uint32_t payload_end = image.symbol("payload_end");
  const std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());

  // The messages end with the last NUL before the payload; the payload
  // starts at the first multiple of 4 after it, zeros in between.
  const auto& raw = image.raw();
  // The raw image starts at link_base, so a symbol's distance from it is its index in the raw
  // bytes.
  const size_t offset = payload_start - link_base;
  // Walks back over zeros to one past the last non-zero byte. If the last character sits at offset
  // 0x100, this ends at 0x101; the NUL is at 0x101, the payload starts at 0x104 and the gap is 3.
  // The widest gap is the NUL plus three fill bytes.
  size_t messages_end = offset;
  while (messages_end > 0 && raw[messages_end - 1] == 0) --messages_end;
  EXPECT_EQ(offset % 4, 0u);
  // The last NUL and at most three bytes of fill.
  EXPECT_LE(offset - messages_end, 4u);

  EXPECT_EQ(payload_end - payload_start, payload.size());
  // Nothing may follow the payload, not even padding.
  EXPECT_EQ(raw.size(), payload_end - link_base);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), raw.begin() + static_cast<long>(offset)));
}

TEST(Image, RawImageIsTheLinkedBytesFromTheLinkBase) {
  const Image& image = boot_test::demo_image();
  std::vector<uint8_t> linked;
  const uint32_t link_base = image.symbol("link_base");
  for (const auto& segment : image.linked().segments) {
    // A segment without bytes must not lengthen the rebuilt image, since the raw file ends with
    // the last stored byte.
    if (segment.bytes.empty()) continue;
    const size_t at = segment.address - link_base;
    // Only ever grows, so the order of the segments does not matter, and gaps between them are
    // filled with zeros.
    if (linked.size() < at + segment.bytes.size()) linked.resize(at + segment.bytes.size());
    std::copy(segment.bytes.begin(), segment.bytes.end(), linked.begin() + static_cast<long>(at));
  }
  EXPECT_TRUE(linked == image.raw());
}

TEST(Image, SameKernelGivesTheSameFiles) {
  const std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());
  // Linked under another name, so equal files also show that the name does not find its way into
  // them.
  const Image again = boot_test::link_payload("reproducible", payload);
  const Image& built = boot_test::demo_image();
  EXPECT_TRUE(again.raw() == built.raw());
  EXPECT_TRUE(boot_test::read_file(again.elf_path()) == boot_test::read_file(built.elf_path()));
}

// The ELF wrapper carries the raw image unchanged at the segment's offset.
TEST(Image, ElfFileHoldsTheRawImageAtItsSegment) {
  const Image& image = boot_test::demo_image();
  const std::vector<uint8_t> elf = boot_test::read_file(image.elf_path());
  constexpr size_t segment_offset = 0x10000;
  // Keeps the comparison below within the file.
  ASSERT_GE(elf.size(), segment_offset + image.raw().size());
  EXPECT_TRUE(std::equal(image.raw().begin(), image.raw().end(), elf.begin() + segment_offset));
}

}  // namespace

namespace {

// The link step takes its addresses from the memory map, and the bounds
// that the tools derive from it are where the linked image has them.
TEST(Image, LinkedSymbolsFollowTheMemoryMap) {
  // Several of these addresses depend on the image size, so one small and one large image are
  // checked against the same formulas.
  for (const Image* image : {&boot_test::demo_image(), &boot_test::realistic_image()}) {
    SCOPED_TRACE(image->dir().string());
    const auto size = static_cast<uint32_t>(image->raw().size());
    EXPECT_EQ(image->symbol("load_address"), memory_map::load_address);
    EXPECT_EQ(image->symbol("link_base"), memory_map::link_base);
    EXPECT_EQ(image->symbol("kernel_room"), memory_map::kernel_room);
    // The bytes copied on relocation end exactly where the static area begins.
    EXPECT_EQ(image->symbol("static_area_start") - memory_map::link_base, memory_map::relocation_copy_size(size));
    EXPECT_EQ(image->symbol("static_area_end") - image->symbol("static_area_start"), memory_map::static_area_size);
    EXPECT_EQ(image->symbol("stack_top"), memory_map::stack_top(size));
    // The workspace starts at the address where the stack starts: the stack grows down from it and
    // the workspace extends upwards.
    EXPECT_EQ(image->symbol("decoder_workspace"), memory_map::stack_top(size));
  }
}

// --- make_image as a user runs it ------------------------------------------

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// The shell takes everything between single quotes literally, so spaces are fine, but the path
// itself must not contain a single quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A fresh directory of this test's own below the host build directory.
fs::path scratch_dir() {
  // Works only while a test is running. For parameterised tests the suite and test names contain
  // slashes, so the result is a nested path, unique to each row.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(LOADER_HOST_BUILD_DIR) / "test-images" / "make_image" /
                 (std::string(test->test_suite_name()) + "." + test->name());
  // Files left by an earlier run would upset the checks that an output directory was not created.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

ToolRun make_image(const std::string& arguments, const fs::path& scratch) {
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  const std::string command = (fs::path(LOADER_TARGET_BUILD_DIR) / "make_image").string() + " " + arguments +
                              " >" + quoted(out) + " 2>" + quoted(err);
  const int raw = std::system(command.c_str());
  // std::system returns a wait status and not the exit code, so it is unpacked; -1 stands for a
  // program that did not exit normally, for example one ended by a signal.
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
  const std::vector<uint8_t> out_bytes = boot_test::read_file(out);
  const std::vector<uint8_t> err_bytes = boot_test::read_file(err);
  run.out.assign(out_bytes.begin(), out_bytes.end());
  run.err.assign(err_bytes.begin(), err_bytes.end());
  // Both streams are in memory by now, and the scratch directory can serve the next run, as the
  // refusal test needs.
  fs::remove(out);
  fs::remove(err);
  return run;
}

// The number of bytes before the payload, measured on the demo image; payload_for_image_of counts
// on it being the same for other payloads.
uint32_t code_size() {
  const Image& image = boot_test::demo_image();
  return image.symbol("payload_start") - image.symbol("link_base");
}

// The demo kernel's payload, padded with bytes that the loader never reads
// to make an image of image_size bytes.
std::vector<uint8_t> payload_for_image_of(uint32_t image_size) {
  std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());
  // The header still states the demo kernel's size, so decoding is complete before the padding is
  // reached. image_size must be at least code_size() plus the packed size: a smaller value would
  // cut the stream, and one below code_size() would wrap around.
  payload.resize(image_size - code_size(), 0);
  return payload;
}

// Counts newline characters, so a last line without one is not counted.
std::string count_lines(const std::string& text) { return std::to_string(std::count(text.begin(), text.end(), '\n')); }

TEST(MakeImage, HelpListsEveryOptionOnStdout) {
  const fs::path dir = scratch_dir();
  const ToolRun run = make_image("--help", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The entries with = also pin the default values shown in the help text, so a changed default
  // has to be changed here too.
  for (const char* part : {"KERNEL OUTDIR", "--payload PAYLOAD", "--unchecked-payload PAYLOAD",
                           "testing the loader's own checks", "--lc N=1", "--lp N=2", "--pb N=2",
                           "--dict N=8388608", "--preset N[e]=6", "loader.linked.elf", "Exit status"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

// Both forms of an option, and one line per file written with the image's
// size, the payload's size and the end of the RAM that the boot uses.
TEST(MakeImage, WritesTheImageAndSaysWhatItWrote) {
  const fs::path dir = scratch_dir();
  // The space in the name checks that the tool copes with such a path all the way through the
  // link.
  const fs::path out = dir / "out dir";
  // The values given are the defaults that the help text shows, so the result must equal the demo
  // image byte for byte.
  const ToolRun run = make_image("--lc=1 --lp 2 --pb=2 " + quoted(LOADER_TARGET_BUILD_DIR "/demo/demo_kernel.bin") + " " +
                                 quoted(out),
                             dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const Image made(out);
  const Image& built = boot_test::demo_image();
  EXPECT_TRUE(made.raw() == built.raw());
  const std::vector<uint8_t> payload = boot_test::pack(boot_test::demo_kernel());
  const auto image_size = static_cast<uint32_t>(made.raw().size());
  char ram[16];
  // The 1 and 2 must follow the values given to --lc and --lp above.
  std::snprintf(ram, sizeof ram, "0x%08x", memory_map::boot_ram_end(image_size, 1, 2));
  const std::string o = out.string();
  const std::string expected =
      "make_image: wrote " + o + "/loader: " + std::to_string(image_size) + " bytes, payload " +
      std::to_string(payload.size()) + " bytes; the boot uses RAM up to " + ram + "\n" +
      "make_image: wrote " + o + "/loader.elf: " + std::to_string(fs::file_size(made.elf_path())) + " bytes\n" +
      "make_image: wrote " + o + "/loader.map: the link map\n" +
      "make_image: wrote " + o + "/loader.linked.elf: the linked image with its symbols\n";
  // The whole of stdout is compared, so an extra line or a different order of files fails as well.
  EXPECT_EQ(run.out, expected);
}

// The largest image boots; one byte more is refused before the link.
TEST(MakeImage, ImageAtTheLimitBoots) {
  const fs::path dir = scratch_dir();
  // Padding brings the image to exactly the largest size accepted; the row
  // ImageOneByteOverTheLimit uses the same helper with one byte more.
  boot_test::write_file(dir / "payload", payload_for_image_of(memory_map::max_image_size));
  const ToolRun run = make_image("--payload " + quoted(dir / "payload") + " " + quoted(dir / "out"), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const Image image(dir / "out");
  ASSERT_EQ(image.raw().size(), memory_map::max_image_size);

  board::Board b;
  b.load_raw(image.raw());
  b.run();
  ASSERT_TRUE(b.kernel_entry().has_value()) << b.stop().message << "\n" << b.console();
  EXPECT_NE(b.console().find("Decompressing kernel... done!"), std::string::npos) << b.console();
}

struct Refusal {
  const char* name;
  // The arguments, given the directory with the inputs and the output
  // directory's path.
  std::function<std::string(const fs::path& inputs, const std::string& outdir)> arguments;
  // The rows expect 2 for a mistake on the command line and 1 for an input, output directory or
  // size that cannot be used.
  int status;
  const char* message_part;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class MakeImageRefuses : public testing::TestWithParam<Refusal> {};

// Each refusal: one line on stderr from make_image, a non-zero status, and
// the output directory as it was: not created when missing, its files
// untouched when present.
TEST_P(MakeImageRefuses, WithOneLineAndNothingWritten) {
  const Refusal& r = GetParam();
  const fs::path dir = scratch_dir();
  const std::vector<uint8_t> kernel = boot_test::demo_kernel();
  const std::vector<uint8_t> good = boot_test::pack(kernel);
  // Takes the payload by value, so each change starts from an intact copy and good stays as
  // packed.
  auto with = [&](std::vector<uint8_t> payload, auto change) {
    change(payload);
    return payload;
  };
  // Every row gets the full set of inputs and names the ones it needs; the damaged ones differ
  // from good.lzma in one respect each.
  boot_test::write_file(dir / "kernel.bin", kernel);
  boot_test::write_file(dir / "good.lzma", good);
  boot_test::write_file(dir / "empty.bin", {});
  boot_test::write_file(dir / "short.lzma", std::span(good).first(boot_test::header_size - 1));
  boot_test::write_file(dir / "props225.lzma", with(good, [](auto& p) { p[0] = 225; }));
  // The low word is still the true size, so only a check of all 64 bits refuses this file.
  boot_test::write_file(dir / "highword.lzma",
                        with(good, [&](auto& p) { boot_test::set_header_size(p, (uint64_t{1} << 32) | kernel.size()); }));
  boot_test::write_file(dir / "cut.lzma", with(good, [](auto& p) { p.pop_back(); }));
  // All 64 bits set is the .lzma format's mark for an unknown size, where only the end marker
  // tells where the data stops.
  boot_test::write_file(dir / "xz.lzma", boot_test::pack_with_end_marker(kernel, ~uint64_t{0}));
  // The marker comes one byte before the stated size is reached.
  boot_test::write_file(dir / "marker.lzma", boot_test::pack_with_end_marker(kernel, kernel.size() + 1));
  boot_test::write_file(dir / "over.lzma", payload_for_image_of(memory_map::max_image_size + 1));
  boot_test::write_file(dir / "a_file", {});

  // The second round repeats the same command with a directory that already holds a file, to show
  // that a refusal leaves earlier output alone.
  for (bool outdir_exists : {false, true}) {
    SCOPED_TRACE(outdir_exists ? "output directory present" : "output directory missing");
    const fs::path outdir = dir / (outdir_exists ? "old" : "new");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    if (outdir_exists) {
      fs::create_directory(outdir);
      boot_test::write_file(outdir / "loader", old);
    }
    const ToolRun run = make_image(r.arguments(dir, quoted(outdir)), dir);
    EXPECT_EQ(run.status, r.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(count_lines(run.err), "1") << run.err;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("make_image: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(r.message_part), std::string::npos) << run.err;
    // The message must name the file the user gave and not one that the tool made for its own
    // work.
    EXPECT_EQ(run.err.find("payload.lzma"), std::string::npos) << "names a file of its own: " << run.err;
    if (outdir_exists) {
      // Counts the directory's entries; the old file must still be the only one.
      EXPECT_EQ(std::distance(fs::directory_iterator(outdir), fs::directory_iterator()), 1);
      EXPECT_TRUE(boot_test::read_file(outdir / "loader") == old);
    } else {
      EXPECT_FALSE(fs::exists(outdir));
    }
  }
}

// Builds an argument function from a template: @kernel.bin becomes the inputs directory, a slash
// and kernel.bin, and the output directory follows after a space. The text in after comes last,
// which lets the ValueMissing row end the command line with --dict and no value.
std::function<std::string(const fs::path&, const std::string&)> args(std::string before, std::string after = "") {
  return [before, after](const fs::path& in, const std::string& outdir) {
    std::string text = before;
    for (std::string::size_type at; (at = text.find("@")) != std::string::npos;) text.replace(at, 1, in.string() + "/");
    return text + " " + outdir + after;
  };
}

// Several rows depend on how many plain arguments are left: NoOutdir passes one path where two are
// needed, and KernelWithPayload passes two where a payload option allows one. The sizes in the
// last row are memory_map::max_image_size + 1 and the limit itself, so its text must change
// whenever that limit does.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeImageRefuses,
    testing::Values(
        Refusal{"UnknownOption", args("--level 3 @kernel.bin"), 2, "unknown option --level"},
        Refusal{"PackOptionWithPayload", args("--lc 3 --payload @good.lzma"), 2,
                "--lc applies to packing a KERNEL"},
        Refusal{"PresetAfterPayload", args("--payload=@good.lzma --preset=9"), 2, "--preset applies"},
        Refusal{"TwoPayloads", args("--payload @good.lzma --unchecked-payload @good.lzma"), 2, "one payload"},
        Refusal{"KernelWithPayload", args("--payload @good.lzma @kernel.bin"), 2, "OUTDIR only"},
        Refusal{"ValueMissing", args("@kernel.bin", " --dict"), 2, "--dict needs a value"},
        Refusal{"NoOutdir", args("", " "), 2, "expected KERNEL and OUTDIR"},
        Refusal{"PackValueOutOfRange", args("--lc 9 @kernel.bin"), 2, "lc 9 is out of range"},
        Refusal{"MissingKernel", args("@nothing.bin"), 1, "No such file"},
        Refusal{"MissingPayload", args("--payload @nothing.lzma"), 1, "nothing.lzma: no such file"},
        Refusal{"OutdirIsAFile", [](const fs::path& in, const std::string&) {
                  // Ignores the output directory it is handed and names an existing plain file
                  // instead; the checks on the unused directory still apply.
                  return quoted(in / "kernel.bin") + " " + quoted(in / "a_file"); },
                1, "a_file: exists and is not a directory"},
        Refusal{"EmptyPayload", args("--payload @empty.bin"), 1, "empty.bin: the payload is 0 bytes"},
        Refusal{"ShortPayload", args("--payload @short.lzma"), 1, "shorter than its 13-byte header"},
        Refusal{"Properties225", args("--payload @props225.lzma"), 1, "properties byte 225"},
        Refusal{"SizeHighWordSet", args("--payload @highword.lzma"), 1, "is outside 1..10092544 bytes"},
        Refusal{"StreamCutShort", args("--payload @cut.lzma"), 1, "corrupt or cut short"},
        Refusal{"XzSizeUnknown", args("--payload @xz.lzma"), 1, "\"size unknown\" mark"},
        Refusal{"EndMarkerBeforeTheSize", args("--payload @marker.lzma"), 1, "end marker"},
        Refusal{"ImageOneByteOverTheLimit", args("--payload @over.lzma"), 1,
                "the image would be 9568257 bytes, more than the 9568256 bytes that fit"}),
    [](const testing::TestParamInfo<Refusal>& test_info) { return std::string(test_info.param.name); });

// A kernel of random bytes that packs to more than the image can hold is
// refused before the link, in make_image's words, naming the kernel.
TEST(MakeImage, RefusesAKernelWhoseImageWouldNotFit) {
  const fs::path dir = scratch_dir();
  // More than the 9568256 bytes an image may have, yet below the 10092544 allowed for a kernel, so
  // the image limit is what refuses it. Random bytes do not shrink when packed.
  std::vector<uint8_t> kernel(9'800'000);
  // The generator's state must not be 0, because shifts and XORs would keep it there. A fixed
  // start gives the same kernel on each run.
  uint32_t x = 0x2545f491;
  for (uint8_t& byte : kernel) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x);
  }
  boot_test::write_file(dir / "random.bin", kernel);
  // The lowest preset saves time, and a higher one would gain nothing on random data.
  const ToolRun run = make_image("--preset 0 " + quoted(dir / "random.bin") + " " + quoted(dir / "out"), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(count_lines(run.err), "1") << run.err;
  // The line must begin with the path of the kernel as it was given on the command line.
  EXPECT_EQ(run.err.rfind("make_image: " + (dir / "random.bin").string() + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("more than the 9568256 bytes that fit"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("smaller or more compressible kernel"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
