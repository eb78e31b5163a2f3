// uart_putc and the console sink console_write.
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/test/uart_mock.hpp"

namespace console_test {
namespace {

using namespace std::string_literals;
using UartPutc = UartTest;
using ConsoleWrite = UartTest;

TEST_F(UartPutc, LoadsStoresTheWordAndLoadsAgain) {
  uart_putc(0x41);
  EXPECT_EQ(mock_accesses(), (std::vector{lsr_load(lsr_idle), thr_store(0x41), lsr_load(lsr_idle)}));
}

TEST_F(UartPutc, StoresTheWordUnchanged) {
  for (const uint32_t word : {0x12345678u, 0xFFFFFF80u, 0x0000000Du, 0u, 0xFFFFFFFFu}) {
    mock_reset();
    uart_putc(word);
    EXPECT_EQ(thr_words(), std::vector{word});
    EXPECT_TRUE(follows_uart_protocol());
  }
}

TEST_F(UartPutc, WaitsThroughBusyStatusBeforeAndAfterTheStore) {
  // Bit 5 clear (0x00, 0x40, 0xDF) keeps it waiting; the first value with bit
  // 5 set (0x20, 0x60) ends each wait, and no further load follows.
  mock_script_lsr({0x00, 0x40, 0xDF, 0x20, 0xDF, 0x00, 0x40, 0x60});
  uart_putc(0x5A);
  EXPECT_EQ(mock_accesses(),
            (std::vector{lsr_load(0x00), lsr_load(0x40), lsr_load(0xDF), lsr_load(0x20),
                         thr_store(0x5A), lsr_load(0xDF), lsr_load(0x00), lsr_load(0x40),
                         lsr_load(0x60)}));
  EXPECT_EQ(mock_script_left(), 0u);
}

TEST_F(ConsoleWrite, WaitsThroughBusyStatusForEveryCharacter) {
  mock_script_lsr({0x00, 0x20, 0x40, 0xDF, 0x60, 0xDF, 0x20, 0x00, 0x40, 0x00, 0x60, 0x20});
  console_write(0, "A\n", 2);
  EXPECT_EQ(mock_accesses(),
            (std::vector{lsr_load(0x00), lsr_load(0x20), thr_store(0x41),  //
                         lsr_load(0x40), lsr_load(0xDF), lsr_load(0x60),   //
                         lsr_load(0xDF), lsr_load(0x20), thr_store(0x0A),  //
                         lsr_load(0x00), lsr_load(0x40), lsr_load(0x00), lsr_load(0x60),
                         lsr_load(0x20), thr_store(0x0D),  //
                         lsr_load(lsr_idle)}));
  EXPECT_EQ(mock_script_left(), 0u);
}

struct WriteCase {
  const char* name;
  std::string run;
  int32_t count;
  std::string line;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWriteRuns : public UartTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ConsoleWriteRuns, SendsTheRunWithACarriageReturnAfterEveryLineFeed) {
  const WriteCase& c = GetParam();
  console_write(0, c.run.data(), c.count);
  EXPECT_EQ(line(), c.line);
  EXPECT_TRUE(follows_uart_protocol());
}

// Runs and what they put on the line.
const WriteCase write_cases[] = {
    {"LfBetweenLetters", "a\nb", 3, "a\n\rb"},
    {"SystemHalted", "\nSystem halted!\n", 16, "\n\rSystem halted!\n\r"},
    {"TwoLineFeeds", "\n\n", 2, "\n\r\n\r"},
    {"CrLf", "\r\n", 2, "\r\n\r"},
    {"LfCr", "\n\r", 2, "\n\r\r"},
    {"LoneCr", "\r", 1, "\r"},
    {"SingleLineFeed", "\n", 1, "\n\r"},
    {"SingleLetter", "A", 1, "A"},
    {"LetterThenNul", "A\0"s, 2, "A\0"s},
    {"NulThenLetter", "\0A"s, 2, "\0A"s},
    {"NulThenLineFeed", "\0\n"s, 2, "\0\n\r"s},
    {"TwoNuls", "\0\0"s, 2, "\0\0"s},
    {"HighBytes", "\xE9\x80\xFF\x7F", 4, "\xE9\x80\xFF\x7F"},
    {"FatalMessage", "fatal error in lp_Print!", 24, "fatal error in lp_Print!"},
    {"OnlyCountBytes", "abc\n", 3, "abc"},
    {"CountOneOfALongerRun", "\0abc"s, 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Runs, ConsoleWriteRuns, testing::ValuesIn(write_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ConsoleWrite, WordsAreMadeByWideningEachByteWithItsSign) {
  console_write(0, "a\nb", 3);
  EXPECT_EQ(thr_words(), (std::vector<uint32_t>{0x61, 0x0A, 0x0D, 0x62}));

  mock_reset();
  console_write(0, "\xE9\x80\xFF\x7F\n", 5);
  EXPECT_EQ(thr_words(),
            (std::vector<uint32_t>{0xFFFFFFE9, 0xFFFFFF80, 0xFFFFFFFF, 0x0000007F, 0x0A, 0x0D}));
}

TEST_F(ConsoleWrite, OneNulByteTouchesNoRegister) {
  const char nul = '\0';
  console_write(0, &nul, 1);
  EXPECT_TRUE(mock_accesses().empty());
}

TEST_F(ConsoleWrite, CountOfZeroOrLessSendsNothingAndReadsNothing) {
  // A null text: any read of it would crash the test.
  for (const int32_t count : {0, -1, -24, INT32_MIN}) {
    console_write(0, nullptr, count);
  }
  EXPECT_TRUE(mock_accesses().empty());
}

TEST_F(ConsoleWrite, ContextHasNoEffect) {
  console_write(0, "x\ny", 3);
  const std::vector<RegisterAccess> expected = mock_accesses();
  for (const uint32_t context : {1u, 0x80000000u, 0xFFFFFFFFu}) {
    mock_reset();
    console_write(context, "x\ny", 3);
    EXPECT_EQ(mock_accesses(), expected) << "context " << context;
  }
}

}  // namespace
}  // namespace console_test
