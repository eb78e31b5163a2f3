// The format engine lp_Print behind console_printf, observed as
// the bytes that reach the UART (each LF followed by CR there).
#include <stdarg.h>

#include <string>

#include "console/console.hpp"
#include "console/test/uart_mock.hpp"

namespace console_test {
namespace {

using namespace std::string_literals;

const std::string fatal_message = "fatal error in lp_Print!";

// Texts longer than a literal run or a field may be.
const std::string& bytes(size_t count, char byte) {
  static std::string texts[512];
  std::string& text = texts[count];
  if (text.size() != count) {
    text.assign(count, byte);
  }
  return text;
}
const char* letters(size_t count) { return bytes(count, 'a').c_str(); }

struct PrintCase {
  const char* name;
  void (*print)();
  std::string line;    // everything that reaches the line
  bool halts = false;  // the fatal path: line ends with the fatal message
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class ConsolePrintf : public UartTest, public testing::WithParamInterface<PrintCase> {};

TEST_P(ConsolePrintf, SendsTheExpectedBytes) {
  const PrintCase& c = GetParam();
  if (c.halts) {
    EXPECT_THROW(c.print(), ConsoleHalted);
  } else {
    EXPECT_NO_THROW(c.print());
  }
  EXPECT_EQ(line(), c.line);
  EXPECT_TRUE(follows_uart_protocol());
}

// Formats, their arguments and the bytes on the line.
const PrintCase print_cases[] = {
    {"Hex08", [] { console_printf("%08x", 0x80060000u); }, "80060000"},
    {"Width5Negative", [] { console_printf("%5d|", -42); }, "  -42|"},
    {"LeftWidth5Negative", [] { console_printf("%-5d|", -42); }, "-42  |"},
    {"ZeroWidth5Negative", [] { console_printf("%05d", -42); }, "-0042"},
    {"LeftZeroWidth5Negative", [] { console_printf("%-05d|", -42); }, "-42  |"},
    {"UpperHex", [] { console_printf("%X", 0xabcu); }, "ABC"},
    {"LowerHex", [] { console_printf("%x", 0xabcu); }, "abc"},
    {"UpperHexZero08", [] { console_printf("%08X", 0x1fu); }, "0000001F"},
    {"Binary", [] { console_printf("%b", 5u); }, "101"},
    {"BinaryAllOnes", [] { console_printf("%b", 0xFFFFFFFFu); }, std::string(32, '1')},
    {"SignedMinimum", [] { console_printf("%d", 0x80000000u); }, "-2147483648"},
    {"UnsignedMaximum", [] { console_printf("%u", 0xFFFFFFFFu); }, "4294967295"},
    {"UpperCaseTwins", [] { console_printf("%D %U %O", -7, 7u, 8u); }, "-7 7 10"},
    {"CharWidth3", [] { console_printf("%3c|", 0x41); }, "  A|"},
    {"CharLeftWidth3", [] { console_printf("%-3c|", 0x41); }, "A  |"},
    {"CharZeroIgnored", [] { console_printf("%03c|", 0x41); }, "  A|"},
    {"CharLow8Bits", [] { console_printf("%c|", 0x141); }, "A|"},
    {"CharNul", [] { console_printf("%c", 0); }, ""},
    {"CharNulWidth1", [] { console_printf("%1c", 0); }, ""},
    {"CharNulWidth2", [] { console_printf("%2c|", 0); }, " \0|"s},
    {"CharNulLeftWidth2", [] { console_printf("%-2c|", 0); }, "\0 |"s},
    {"StringZeroIgnored", [] { console_printf("%05s", "ab"); }, "   ab"},
    {"StringLeft", [] { console_printf("%-5s|", "ab"); }, "ab   |"},
    {"StringLongerThanWidth", [] { console_printf("%5s|", "abcdefg"); }, "abcdefg|"},
    {"StringPrecisionIgnored", [] { console_printf("%.5s|", "abcdef"); }, "abcdef|"},
    {"StringEmpty", [] { console_printf("%s|", ""); }, "|"},
    {"StringEmptyWidth3", [] { console_printf("%3s|", ""); }, "   |"},
    {"Percent", [] { console_printf("%%"); }, "%"},
    {"UnknownDirective", [] { console_printf("%q"); }, "q"},
    {"DirectivesAreCaseSensitive", [] { console_printf("%B%S|"); }, "BS|"},
    {"PercentDropsWidth", [] { console_printf("%5%|"); }, "%|"},
    {"PercentLineFeed", [] { console_printf("%\n"); }, "\n\r"},
    {"LongFlag", [] { console_printf("%lx", 255u); }, "ff"},
    {"SecondLIsTheDirective", [] { console_printf("%llx"); }, "lx"},
    {"LAfterMinusIsTheDirective", [] { console_printf("%-lx"); }, "lx"},
    {"LThenMinus", [] { console_printf("%l-5d|", 5); }, "5    |"},
    {"PrecisionIgnored", [] { console_printf("%.3d", 7); }, "7"},
    {"WidthAndPrecision", [] { console_printf("%5.3d|", 7); }, "    7|"},
    {"MinusAfterZeroIsTheDirective", [] { console_printf("%0-5d", 5); }, "-5d"},
    {"SecondMinusIsTheDirective", [] { console_printf("%--5d|"); }, "-5d|"},
    {"ZeroAfterZeroIsAWidthDigit", [] { console_printf("%005d|", 5); }, "00005|"},
    {"WidthZero", [] { console_printf("%00d|", 5); }, "5|"},
    {"EmptyFormat", [] { console_printf(""); }, ""},
    {"EndsAfterPercent", [] { console_printf("abc%"); }, "abc"},
    {"EndsAfterL", [] { console_printf("abc%l"); }, "abc"},
    {"EndsAfterMinus", [] { console_printf("abc%-"); }, "abc"},
    {"EndsInWidth", [] { console_printf("abc%5"); }, "abc"},
    {"EndsAfterDot", [] { console_printf("abc%."); }, "abc"},
    {"CharStringNumber", [] { console_printf("%c%s%d|", 0x41, "bc", 5); }, "Abc5|"},
    {"ExtraWordsUnread", [] { console_printf("%d|", 7, 8, 9); }, "7|"},
    {"StringIsNotAFormat", [] { console_printf("%s|", "50%d\n"); }, "50%d\n\r|"},
    {"Literal256", [] { console_printf(letters(256)); }, bytes(256, 'a')},
    {"Literal257", [] { console_printf(letters(257)); }, fatal_message, true},
    {"TwoLiterals256AroundNumber",
     [] {
       static const std::string format = bytes(256, 'a') + "%d" + bytes(256, 'b');
       console_printf(format.c_str(), 42);
     },
     bytes(256, 'a') + "42" + bytes(256, 'b')},
    {"NumberWidth256", [] { console_printf("%256d|", 1); }, bytes(255, ' ') + "1|"},
    {"NumberWidth257", [] { console_printf("%257d", 1); }, fatal_message, true},
    {"NumberLeftWidth257", [] { console_printf("%-257d", 1); }, fatal_message, true},
    {"CharWidth257", [] { console_printf("%257c", 0x41); }, fatal_message, true},
    {"CharLeftWidth300", [] { console_printf("%-300c", 0x41); }, fatal_message, true},
    {"StringWidth257", [] { console_printf("%257s", "ab"); }, fatal_message, true},
    {"String256", [] { console_printf("%s|", letters(256)); }, bytes(256, 'a') + "|"},
    {"String257AfterText", [] { console_printf("abc%s", letters(257)); }, "abc" + fatal_message,
     true},
    {"Literal257AfterNumber",
     [] {
       static const std::string format = "xy%d" + bytes(257, 'a');
       console_printf(format.c_str(), 5);
     },
     "xy5" + fatal_message, true},
    {"UnknownError", [] { console_printf("unknown error %d!\n", 2); }, "unknown error 2!\n\r"},
    {"StartingKernel", [] { console_printf("Starting kernel at %08x...\n\n", 0x80060000u); },
     "Starting kernel at 80060000...\n\r\n\r"},

    // Our own choices: a null string, widths of 2^31 and more.
    {"NullStringIsNull", [] { console_printf("%s|", static_cast<const char*>(nullptr)); },
     "(null)|"},
    {"NullStringInAField", [] { console_printf("%-8s|%8s|", nullptr, nullptr); },
     "(null)  |  (null)|"},
    {"Width2Pow31IsFatal", [] { console_printf("ab%2147483648d", 1); }, "ab" + fatal_message,
     true},
    {"Width2Pow32Minus1IsFatal", [] { console_printf("%4294967295c", 0x41); }, fatal_message,
     true},
    {"WidthLeft2Pow31IsFatal", [] { console_printf("%-2147483648s", "x"); }, fatal_message,
     true},
    {"WidthWrapsModulo2Pow32", [] { console_printf("%4294967298d|", 5); }, " 5|"},

    // A few more.
    {"HugeWidthOnOtherByteIsDropped", [] { console_printf("%4294967295q|"); }, "q|"},
    {"OtherByteKeepsItsValue", [] { console_printf("%\xE9|"); }, "\xE9|"},
    {"Width256String", [] { console_printf("%-256s|", "ab"); }, "ab" + bytes(254, ' ') + "|"},
    {"CharWidth256", [] { console_printf("%256c", 0x41); }, bytes(255, ' ') + "A"},
    {"FatalAfterFields", [] { console_printf("%c%d\n%300d", 0x41, 7, 1); },
     "A7\n\r" + fatal_message, true},
    {"HighBytesInLiterals", [] { console_printf("\x80\xFF%d\xE9", 1); }, "\x80\xFF" "1\xE9"},
    {"SignedDirectiveOfPositive", [] { console_printf("%d %D", 2147483647, 0); }, "2147483647 0"},
    {"UnsignedOfNegative", [] { console_printf("%u %x", -1, -1); }, "4294967295 ffffffff"},
    {"OctalAndBinaryWithFlags", [] { console_printf("%-6o|%06b", 8u, 5u); }, "10    |000101"},
};

INSTANTIATE_TEST_SUITE_P(Formats, ConsolePrintf, testing::ValuesIn(print_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConsolePrintfFatal, TheFatalMessageEndsWithoutALineFeed) {
  mock_reset();
  EXPECT_THROW(console_printf("%300d", 1), ConsoleHalted);
  EXPECT_EQ(thr_words().size(), 24u);
  EXPECT_EQ(line(), fatal_message);
}

// lp_Print takes exactly one word per argument-taking directive and leaves
// the caller's cursor right after the last word it took.
constexpr uint32_t sentinel = 0x5EA1C0DE;

uint32_t next_word_after_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  lp_Print(format, &args);
  const uint32_t next = va_arg(args, uint32_t);
  va_end(args);
  return next;
}

TEST(LpPrint, AdvancesTheCursorByOneWordPerDirective) {
  mock_reset();
  EXPECT_EQ(next_word_after_print("no directives", sentinel), sentinel);
  EXPECT_EQ(next_word_after_print("%d", 1, sentinel), sentinel);
  EXPECT_EQ(next_word_after_print("%b%o%O%d%D%u%U%x%X%c", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, sentinel),
            sentinel);
  EXPECT_EQ(next_word_after_print("%s%-5s", "a", nullptr, sentinel), sentinel);
  EXPECT_EQ(next_word_after_print("%llx%q%%%5%%0-5d%--5d", sentinel), sentinel);
  EXPECT_EQ(next_word_after_print("%c%5", 0x41, sentinel), sentinel);
  EXPECT_EQ(line(), "no directives" "1" "123456789\n\r" "a(null)" "lxq%%-5d-5d" "A");
}

}  // namespace
}  // namespace console_test
