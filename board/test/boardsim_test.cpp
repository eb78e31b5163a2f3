// The boardsim command line, run as a program.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>

#include "board/cli.hpp"
#include "board/hex.hpp"
#include "programs.hpp"

namespace board {
namespace {

using cli::ExitCode;

// What one run of the program left behind. status is the exit code, or -1 when the process did not
// exit by itself, for example when a signal ended it; -1 equals no real exit status, which lies in
// 0..255.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary so that bytes such as 0x80 and line ends arrive unchanged. A file that cannot be
// opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file name of this test's own: ctest runs the cases in parallel.
std::string scratch(const std::string& name) {
  // This is null outside a running test, so scratch may only be called while a test runs, not
  // while the parameter lists are being built.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string id = std::string(test->test_suite_name()) + "_" + test->name();
  // Names of parameterized tests contain slashes, which would point into directories that do not
  // exist: Cases/BoardsimEnds becomes Cases_BoardsimEnds.
  for (char& c : id)
    if (c == '/') c = '_';
  return testing::TempDir() + "boardsim_" + id + "_" + name;
}

// Runs the program through the shell, which splits args at spaces. Both streams go to files of the
// current test, so a second call in the same test overwrites the output of the first; the Outcome
// holds copies.
Outcome boardsim(const std::string& args) {
  const std::string out = scratch("stdout"), err = scratch("stderr");
  const std::string command =
      std::string(BOARDSIM_PATH) + " " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  // std::system returns after the child has ended, so both files are complete when they are read
  // here. The raw value is a wait status and has to be unpacked before it can be compared with an
  // exit code.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// ExitCode is compared as int because that is what the process status gives.
int code(ExitCode c) { return static_cast<int>(c); }

TEST(Boardsim, ConsoleBytesGoToStdoutUnchanged) {
  const auto r = boardsim(test::program_path("hello.bin"));
  EXPECT_EQ(r.status, code(ExitCode::Halted)) << r.err;
  EXPECT_EQ(r.out, "Hi\n\r\x80\xff");
  // The stop report belongs on stderr; on stdout it would mix with the console bytes compared
  // above.
  EXPECT_NE(r.err.find("halted"), std::string::npos) << r.err;
}

TEST(Boardsim, KernelEntryExitsZeroAndReportsTheArguments) {
  // Covers both spellings of an option, with a space and with an equals sign. a1 and a2 are not
  // given, so the report must show their defaults, and 7 must appear padded to eight digits.
  const auto r = boardsim("--a0 0xdeadbeef --a3=7 " + test::program_path("kernel_entry.bin"));
  EXPECT_EQ(r.status, code(ExitCode::KernelEntered)) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("a0=0xdeadbeef a1=0x22222222 a2=0x33333333 a3=0x00000007"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ra=0x"), std::string::npos);
  EXPECT_NE(r.err.find("instructions executed"), std::string::npos);
}

TEST(Boardsim, RunKernelShowsTheKernelAndStillExitsZero) {
  const auto r = boardsim("--run-kernel --lsr-busy 2 " + test::program_path("kernel_entry.elf"));
  EXPECT_EQ(r.status, code(ExitCode::KernelEntered)) << r.err;
  // Only the kernel's own output is expected on the console. The exit status stays that of a
  // kernel entry even though the run ends later with a halt.
  EXPECT_EQ(r.out, "K");
  EXPECT_NE(r.err.find("then the kernel: halted"), std::string::npos) << r.err;
}

// --help goes to stdout with status 0 and lists every option with its
// default, and every exit status.
TEST(Boardsim, HelpListsEveryOptionWithItsDefault) {
  const auto r = boardsim("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const Config defaults;
  // The expected text is built from the library's constants, so a changed default must show up in
  // the help too; the RAM size is shifted right by 20 to give MiB. The plain literals are wrapped
  // in std::string because a braced list in a range-for needs a single element type.
  for (const std::string& part :
       {"--load-addr N=" + hex(kDefaultLoadAddress), "--a0 N=" + hex(kDefaultArgs[0]),
        "--a3 N=" + hex(kDefaultArgs[3]), "--status N=" + hex(kDefaultStatus),
        "--ram MiB=" + std::to_string(kDefaultRamBytes >> 20), "--lsr-busy N=" + std::to_string(defaults.uart.busy_reads),
        "--max-insns N=" + std::to_string(kDefaultMaxInstructions), std::string("--run-kernel"), std::string("IMAGE"),
        std::string("0 kernel entered"), std::string("1 internal error"), std::string("2 bad arguments or image"),
        std::string("3 halted"), std::string("4 fault"), std::string("5 instruction budget")})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// One way for a run to end. args is a function because its scratch files need the name of the
// running test, which is not known yet when the case list is built.
struct EndCase {
  const char* name;
  std::function<std::string()> args;  // made when the case runs
  ExitCode status;
  const char* message;  // part of stderr
};
// gtest finds this overload by argument type and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class BoardsimEnds : public testing::TestWithParam<EndCase> {};

TEST_P(BoardsimEnds, WithItsExitStatusAndAClearMessage) {
  const auto r = boardsim(GetParam().args());
  EXPECT_EQ(r.status, code(GetParam().status)) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // A usage error must be exactly one line, newline included, so that a help text or a second
  // message after it fails the test.
  if (r.status == code(ExitCode::Usage)) {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line:\n" << r.err;
  }
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed out.
std::string file_with(const std::string& name, const std::string& bytes) {
  const std::string path = scratch(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The lambda keeps the pointer, not a copy of the text, so args must outlive the case; string
// literals do.
std::function<std::string()> text(const char* args) {
  return [args] { return std::string(args); };
}

std::string program(const char* name) { return test::program_path(name); }

// Cases with the image name x fail on their arguments, so no such file is needed. In broken_elf
// the literal is split after \x7f because the E that follows would be read as another hex digit.
// The big image has one byte more than 1 MiB: 1048576 + 1 = 1048577. With 16 MiB, RAM ends at
// 0x81000000, so loading at 0x80fffff0 leaves 16 bytes, too few for hello.bin.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardsimEnds,
    testing::Values(
        EndCase{"fault", [] { return program("faults.bin"); }, ExitCode::Fault,
                "8-bit store to THR"},
        EndCase{"budget", [] { return "--max-insns 10 " + program("kernel_entry.bin"); },
                ExitCode::Budget, "budget of 10"},
        EndCase{"no_image", text(""), ExitCode::Usage, "IMAGE is required"},
        EndCase{"missing_file", [] { return scratch("does_not_exist"); }, ExitCode::Usage,
                "does_not_exist': no such file"},
        EndCase{"directory", [] { return testing::TempDir(); }, ExitCode::Usage,
                "not a regular file"},
        EndCase{"empty_file", [] { return file_with("empty", ""); }, ExitCode::Usage, "empty"},
        EndCase{"broken_elf", [] { return file_with("broken.elf", "\x7f" "ELF\x01\x02"); },
                ExitCode::Usage, "truncated"},
        EndCase{"unknown_option", text("--frobnicate x"), ExitCode::Usage,
                "not expected: --frobnicate"},
        EndCase{"bad_number", text("--a1 12z x"), ExitCode::Usage, "--a1: invalid value '12z'"},
        EndCase{"bad_number_after_equals", text("--a1=0x1g x"), ExitCode::Usage,
                "--a1: invalid value '0x1g'"},
        EndCase{"negative_number", text("--max-insns -5 x"), ExitCode::Usage,
                "--max-insns: invalid value '-5'"},
        EndCase{"number_beyond_32_bits", text("--status 0x100000000 x"), ExitCode::Usage,
                "--status: invalid value '0x100000000'"},
        EndCase{"value_missing", text("x --status"), ExitCode::Usage, "--status: 1 required"},
        EndCase{"ram_too_large", text("--ram 385 x"), ExitCode::Usage, "--ram: invalid value '385'"},
        EndCase{"ram_zero", text("--ram 0 x"), ExitCode::Usage, "--ram: invalid value '0'"},
        EndCase{"two_images", text("a b"), ExitCode::Usage, "not expected: b"},
        EndCase{"misaligned_load_address",
                [] { return "--load-addr 0x80060002 " + program("hello.bin"); }, ExitCode::Usage,
                "load address 0x80060002 is not word-aligned"},
        EndCase{"image_larger_than_ram",
                [] { return "--ram 1 " + file_with("big", std::string((1u << 20) + 1, '\0')); },
                ExitCode::Usage, "is 1048577 bytes, larger than the board's RAM (1048576 bytes)"},
        EndCase{"image_outside_ram",
                [] { return "--load-addr 0x80fffff0 --ram 16 " + program("hello.bin"); },
                ExitCode::Usage, "outside RAM"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace board
