// format_number: the fields it renders and the bytes it leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "console/console.hpp"

namespace {

struct NumberCase {
  const char* name;
  uint32_t value;
  uint32_t base;
  uint32_t negative;
  int32_t width;
  uint32_t left;
  uint32_t pad;
  uint32_t upper;
  std::string field;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << "value " << c.value << " base " << c.base << " negative " << c.negative << " width "
       << c.width << " left " << c.left << " pad 0x" << std::hex << c.pad << std::dec
       << " upper " << c.upper << " -> \"" << c.field << "\"";
}

class FormatNumber : public testing::TestWithParam<NumberCase> {};

// Renders into the middle of a buffer full of canary bytes: exactly L bytes
// may change, from buf onward, and nothing terminates the field.
TEST_P(FormatNumber, WritesExactlyTheField) {
  const NumberCase& c = GetParam();
  constexpr char canary = '\xA5';
  constexpr size_t offset = 16;
  std::array<char, offset + 300> memory;
  memory.fill(canary);
  char* const buf = memory.data() + offset;

  const int32_t length =
      format_number(buf, c.value, c.base, c.negative, c.width, c.left, c.pad, c.upper);

  ASSERT_EQ(length, static_cast<int32_t>(c.field.size()));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), c.field);
  for (size_t i = 0; i < memory.size(); ++i) {
    if (i < offset || i >= offset + static_cast<size_t>(length)) {
      ASSERT_EQ(memory[i], canary) << "byte " << static_cast<long>(i - offset) << " of buf";
    }
  }
}

// The reference table of fields.
const NumberCase worked_examples[] = {
    {"HexAddressWidth8", 0x80060000, 16, 0, 8, 0, '0', 0, "80060000"},
    {"HexLower", 0xabc, 16, 0, 0, 0, ' ', 0, "abc"},
    {"HexUpper", 0xabc, 16, 0, 0, 0, ' ', 1, "ABC"},
    {"Binary", 5, 2, 0, 0, 0, ' ', 0, "101"},
    {"Octal", 8, 8, 0, 0, 0, ' ', 0, "10"},
    {"Zero", 0, 10, 0, 0, 0, ' ', 0, "0"},
    {"NegativeZero", 0, 10, 1, 0, 0, ' ', 0, "-0"},
    {"NegativeRightAligned", 42, 10, 1, 5, 0, ' ', 0, "  -42"},
    {"NegativeLeftAligned", 42, 10, 1, 5, 1, ' ', 0, "-42  "},
    {"NegativeZeroPadded", 42, 10, 1, 5, 0, '0', 0, "-0042"},
    {"NegativeLeftIgnoresZeros", 42, 10, 1, 5, 1, '0', 0, "-42  "},
    {"NegativeFillsWidth", 42, 10, 1, 3, 0, '0', 0, "-42"},
    {"NegativeWiderThanWidth", 42, 10, 1, 2, 0, '0', 0, "-42"},
    {"PositiveZeroPadded", 42, 10, 0, 5, 0, '0', 0, "00042"},
    {"PositiveLeftIgnoresZeros", 42, 10, 0, 5, 1, '0', 0, "42   "},
    {"NegativeOtherPadByte", 7, 10, 1, 4, 0, '*', 0, "**-7"},
    {"LeftIgnoresOtherPadByte", 7, 10, 0, 3, 1, '*', 0, "7  "},
    {"UpperHexLeftAligned", 0x1f, 16, 0, 4, 1, ' ', 1, "1F  "},
    {"WidthBelowZero", 0xff, 16, 0, -3, 0, '0', 0, "ff"},
    {"WidthBelowLength", 0xff, 16, 0, 1, 0, '0', 0, "ff"},
    {"OctalMaximum", 0xffffffff, 8, 0, 0, 0, ' ', 0, "37777777777"},
    {"DecimalMaximum", 4294967295, 10, 0, 0, 0, ' ', 0, "4294967295"},
    {"HexMaximum", 0xffffffff, 16, 0, 0, 0, ' ', 1, "FFFFFFFF"},
    {"MostNegative", 2147483648, 10, 1, 0, 0, ' ', 0, "-2147483648"},
    {"MostNegativeZeroPadded", 2147483648, 10, 1, 12, 0, '0', 0, "-02147483648"},
};
static_assert(std::size(worked_examples) == 25);

std::string row_name(const testing::TestParamInfo<NumberCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FormatNumber, testing::ValuesIn(worked_examples), row_name);

// Edge cases: zero, widths that set no minimum, pad bytes, flags, lengths.
const NumberCase edge_cases[] = {
    // 0 is "0" in every base.
    {"ZeroBinary", 0, 2, 0, 0, 0, ' ', 0, "0"},
    {"ZeroOctal", 0, 8, 0, 0, 0, ' ', 0, "0"},
    {"ZeroUpperHex", 0, 16, 0, 0, 0, ' ', 1, "0"},
    // Widths that set no minimum, the most negative one included.
    {"WidthZero", 0xff, 16, 0, 0, 0, ' ', 0, "ff"},
    {"WidthOfTheLength", 0xff, 16, 0, 2, 0, ' ', 0, "ff"},
    {"WidthMostNegative", 0xff, 16, 0, INT32_MIN, 0, ' ', 0, "ff"},
    {"WidthMostNegativeLeft", 42, 10, 1, INT32_MIN, 1, '0', 0, "-42"},
    // left set: spaces, also for a pad byte of "0" or "*".
    {"LeftPadsSpacesNotZeros", 7, 10, 0, 3, 1, '0', 0, "7  "},
    {"LeftPadsSpacesNotOtherByte", 42, 10, 1, 5, 1, '*', 0, "-42  "},
    // Only bits 0 to 7 of pad count; other pad bytes are written unchanged.
    {"PadLowByteZeroNegative", 42, 10, 1, 5, 0, 0x130, 0, "-0042"},
    {"PadLowByteZeroPositive", 42, 10, 0, 5, 0, 0x130, 0, "00042"},
    {"PadByteFF", 7, 10, 0, 3, 0, 0xFF, 0, "\xFF\xFF" "7"},
    {"PadByteB0Negative", 7, 10, 1, 4, 0, 0xB0, 0, "\xB0\xB0-7"},
    {"PadLowByteA0Negative", 7, 10, 1, 4, 0, 0x2A0, 0, "\xA0\xA0-7"},
    // upper changes the letters only.
    {"UpperHexLetters", 0x1234abcd, 16, 0, 0, 0, ' ', 1, "1234ABCD"},
    {"LowerHexLetters", 0x1234abcd, 16, 0, 0, 0, ' ', 0, "1234abcd"},
    {"UpperDecimalUnchanged", 1234567890, 10, 0, 0, 0, ' ', 1, "1234567890"},
    // Any non-zero word sets a flag.
    {"LeftAnyNonZeroWord", 42, 10, 0, 5, 0x100, ' ', 0, "42   "},
    {"NegativeAnyNonZeroWord", 42, 10, 5, 0, 0, ' ', 0, "-42"},
    {"UpperAnyNonZeroWord", 0xabc, 16, 0, 0, 0, ' ', 0x80000000, "ABC"},
    // The longest contents.
    {"LongestBinary", 0xffffffff, 2, 0, 0, 0, ' ', 0, std::string(32, '1')},
    {"LongestNegativeBinary", 0xffffffff, 2, 1, 0, 0, '0', 0, "-" + std::string(32, '1')},
    {"HighBitBinary", 0x80000000, 2, 0, 0, 0, ' ', 0, "1" + std::string(31, '0')},
    // Fields as long as the format engine's limit.
    {"Width256", 1, 10, 0, 256, 0, ' ', 0, std::string(255, ' ') + "1"},
    {"Width256NegativeZeroPadded", 1, 10, 1, 256, 0, '0', 0, "-" + std::string(254, '0') + "1"},
    {"Width256NegativeLeft", 1, 10, 1, 256, 1, '0', 0, "-1" + std::string(254, ' ')},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, FormatNumber, testing::ValuesIn(edge_cases), row_name);

// The case that exercises every step of the zero-padded negative layout.
TEST(FormatNumberExample, MinusFortyTwoInFiveWithZeros) {
  char buf[5];
  EXPECT_EQ(format_number(buf, 42, 10, 1, 5, 0, '0', 0), 5);
  EXPECT_EQ(std::string(buf, 5), "-0042");
}

}  // namespace
