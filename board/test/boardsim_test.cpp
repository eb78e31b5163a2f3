// The boardsim command line, run as a program.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "board/cli.hpp"
#include "programs.hpp"

namespace board {
namespace {

using cli::ExitCode;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file name of this test's own: ctest runs the cases in parallel.
std::string scratch(const std::string& name) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string id = std::string(test->test_suite_name()) + "_" + test->name();
  for (char& c : id)
    if (c == '/') c = '_';
  return testing::TempDir() + "boardsim_" + id + "_" + name;
}

Outcome boardsim(const std::string& args) {
  const std::string out = scratch("stdout"), err = scratch("stderr");
  const std::string command =
      std::string(BOARDSIM_PATH) + " " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

int code(ExitCode c) { return static_cast<int>(c); }

TEST(Boardsim, ConsoleBytesGoToStdoutUnchanged) {
  const auto r = boardsim(test::program_path("hello.bin"));
  EXPECT_EQ(r.status, code(ExitCode::Halted)) << r.err;
  EXPECT_EQ(r.out, "Hi\n\r\x80\xff");
  EXPECT_NE(r.err.find("halted"), std::string::npos) << r.err;
}

TEST(Boardsim, KernelEntryExitsZeroAndReportsTheArguments) {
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
  EXPECT_EQ(r.out, "K");
  EXPECT_NE(r.err.find("then the kernel: halted"), std::string::npos) << r.err;
}

struct EndCase {
  const char* name;
  std::function<std::string()> args;  // made when the case runs
  ExitCode status;
  const char* message;  // part of stderr
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class BoardsimEnds : public testing::TestWithParam<EndCase> {};

TEST_P(BoardsimEnds, WithItsExitStatusAndAClearMessage) {
  const auto r = boardsim(GetParam().args());
  EXPECT_EQ(r.status, code(GetParam().status)) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

std::string file_with(const std::string& name, const std::string& bytes) {
  const std::string path = scratch(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::function<std::string()> text(const char* args) {
  return [args] { return std::string(args); };
}

std::string program(const char* name) { return test::program_path(name); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardsimEnds,
    testing::Values(
        EndCase{"fault", [] { return program("faults.bin"); }, ExitCode::Fault,
                "8-bit store to THR"},
        EndCase{"budget", [] { return "--max-insns 10 " + program("kernel_entry.bin"); },
                ExitCode::Budget, "budget of 10"},
        EndCase{"no_image", text(""), ExitCode::Usage, "no image given"},
        EndCase{"missing_file", [] { return scratch("does_not_exist"); }, ExitCode::Usage,
                "cannot read image"},
        EndCase{"directory", [] { return testing::TempDir(); }, ExitCode::Usage,
                "not a regular file"},
        EndCase{"empty_file", [] { return file_with("empty", ""); }, ExitCode::Usage, "empty"},
        EndCase{"broken_elf", [] { return file_with("broken.elf", "\x7f" "ELF\x01\x02"); },
                ExitCode::Usage, "truncated"},
        EndCase{"unknown_option", text("--frobnicate x"), ExitCode::Usage,
                "unknown option --frobnicate"},
        EndCase{"bad_number", text("--a1 12z x"), ExitCode::Usage,
                "invalid value '12z' for --a1"},
        EndCase{"negative_number", text("--max-insns -5 x"), ExitCode::Usage,
                "invalid value '-5'"},
        EndCase{"value_missing", text("x --status"), ExitCode::Usage, "--status needs a value"},
        EndCase{"ram_too_large", text("--ram 385 x"), ExitCode::Usage, "invalid value '385'"},
        EndCase{"ram_zero", text("--ram 0 x"), ExitCode::Usage, "--ram must be at least"},
        EndCase{"two_images", text("a b"), ExitCode::Usage, "more than one image"},
        EndCase{"image_outside_ram",
                [] { return "--load-addr 0x80fffff0 --ram 16 " + program("hello.bin"); },
                ExitCode::Usage, "outside RAM"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace board
