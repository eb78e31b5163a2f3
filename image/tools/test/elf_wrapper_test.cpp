#include "image/tools/elf_wrapper.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/memory_map.hpp"
#include "image/tools/tool_error.hpp"
#include "test_support.hpp"

namespace {

using memory_map::max_image_size;
using image_tools::wrap_elf;
using namespace image_tools_test;

constexpr uint32_t base = memory_map::load_address;
constexpr uint32_t segment = 0x10000;

uint32_t be(const std::vector<uint8_t>& f, std::size_t at, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | f.at(at + i);
  return value;
}

struct Field {
  const char* name;
  std::size_t offset;
  int width;
  uint32_t expected;
};

void expect_fields(const std::vector<uint8_t>& file, std::size_t base_offset,
                   const std::vector<Field>& fields, const std::string& where) {
  for (const Field& f : fields)
    EXPECT_EQ(be(file, base_offset + f.offset, f.width), f.expected)
        << where << " field " << f.name << " at " << base_offset + f.offset;
}

// The ten words of a section header, in file order.
using SectionRow = std::array<uint32_t, 10>;

void expect_section(const std::vector<uint8_t>& file, uint32_t shoff, int index,
                    const SectionRow& expected) {
  for (int word = 0; word < 10; ++word)
    EXPECT_EQ(be(file, shoff + 40 * index + 4 * word, 4), expected[word])
        << "section " << index << " word " << word;
}

struct SymbolRow {
  uint32_t name, value, size;
  uint8_t info, other;
  uint16_t shndx;
};

void expect_symbol(const std::vector<uint8_t>& file, uint32_t symtab, int index,
                   const SymbolRow& s) {
  const std::size_t at = symtab + 16 * index;
  EXPECT_EQ(be(file, at, 4), s.name) << "symbol " << index;
  EXPECT_EQ(be(file, at + 4, 4), s.value) << "symbol " << index;
  EXPECT_EQ(be(file, at + 8, 4), s.size) << "symbol " << index;
  EXPECT_EQ(file.at(at + 12), s.info) << "symbol " << index;
  EXPECT_EQ(file.at(at + 13), s.other) << "symbol " << index;
  EXPECT_EQ(be(file, at + 14, 2), s.shndx) << "symbol " << index;
}

const std::string shstrtab_text("\0.symtab\0.strtab\0.shstrtab\0.text\0", 33);
const std::string strtab_text(
    "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0", 81);

std::string text_at(const std::vector<uint8_t>& file, std::size_t at, std::size_t size) {
  return std::string(file.begin() + at, file.begin() + at + size);
}

// The image that the loader is delivered as: every offset and value of the
// file is known for it.
TEST(ElfWrapper, WrapsTheDeliveredImageFieldByField) {
  const std::vector<uint8_t> image = pattern_bytes(1'150'339);
  const std::vector<uint8_t> file = wrap_elf(image);

  ASSERT_EQ(file.size(), 1'216'285u);
  const std::vector<uint8_t> ident = {0x7f, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), ident);
  expect_fields(file, 0,
                {{"e_type", 16, 2, 2},         {"e_machine", 18, 2, 8},     {"e_version", 20, 4, 1},
                 {"e_entry", 24, 4, base},     {"e_phoff", 28, 4, 0x34},    {"e_shoff", 32, 4, 0x128da4},
                 {"e_flags", 36, 4, 0},        {"e_ehsize", 40, 2, 52},     {"e_phentsize", 42, 2, 32},
                 {"e_phnum", 44, 2, 1},        {"e_shentsize", 46, 2, 40},  {"e_shnum", 48, 2, 5},
                 {"e_shstrndx", 50, 2, 2}},
                "ELF header");
  expect_fields(file, 0x34,
                {{"p_type", 0, 4, 1},          {"p_offset", 4, 4, 0x10000}, {"p_vaddr", 8, 4, base},
                 {"p_paddr", 12, 4, base},     {"p_filesz", 16, 4, 0x118d83},
                 {"p_memsz", 20, 4, 0x118d83}, {"p_flags", 24, 4, 5},       {"p_align", 28, 4, 0x10000}},
                "program header");

  const uint32_t shoff = 0x128da4;
  expect_section(file, shoff, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expect_section(file, shoff, 1, {27, 1, 6, base, 0x10000, 0x118d83, 0, 0, 1, 0});
  expect_section(file, shoff, 2, {17, 3, 0, 0, 0x128d83, 33, 0, 0, 1, 0});
  expect_section(file, shoff, 3, {1, 2, 0, 0, 0x128e6c, 96, 4, 2, 4, 16});
  expect_section(file, shoff, 4, {9, 3, 0, 0, 0x128ecc, 81, 0, 0, 1, 0});

  const uint32_t symtab = 0x128e6c;
  expect_symbol(file, symtab, 0, {0, 0, 0, 0x00, 0, 0});
  expect_symbol(file, symtab, 1, {0, base, 0, 0x03, 0, 1});
  expect_symbol(file, symtab, 2, {1, base, 0, 0x10, 0, 1});
  expect_symbol(file, symtab, 3, {9, 0x118d83, 0, 0x10, 0, 0xfff1});
  expect_symbol(file, symtab, 4, {33, base, 0, 0x10, 0, 1});
  expect_symbol(file, symtab, 5, {58, base + 0x118d83, 0, 0x10, 0, 1});

  EXPECT_EQ(text_at(file, 0x128d83, 33), shstrtab_text);
  EXPECT_EQ(text_at(file, 0x128ecc, 81), strtab_text);

  EXPECT_EQ(std::count(file.begin() + 0x54, file.begin() + 0x10000, 0), 65'452);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + 0x10000));
}

// Every size-dependent value follows the image's size, and the section
// header table is moved up to a multiple of 4 with zero fill when needed.
class ElfWrapperLayout : public testing::TestWithParam<std::size_t> {};

TEST_P(ElfWrapperLayout, PlacesEveryPieceByTheRules) {
  const std::size_t n = GetParam();
  const std::vector<uint8_t> image = pattern_bytes(n);
  const std::vector<uint8_t> file = wrap_elf(image);

  const uint32_t shstrtab = segment + n;
  const uint32_t shoff = (shstrtab + 33 + 3) / 4 * 4;
  const uint32_t symtab = shoff + 5 * 40;
  const uint32_t strtab = symtab + 6 * 16;
  ASSERT_EQ(file.size(), strtab + 81u);

  EXPECT_EQ(be(file, 32, 4), shoff);
  EXPECT_EQ(be(file, 0x34 + 16, 4), n);
  EXPECT_EQ(be(file, 0x34 + 20, 4), n);
  expect_section(file, shoff, 1, {27, 1, 6, base, segment, static_cast<uint32_t>(n), 0, 0, 1, 0});
  expect_section(file, shoff, 2, {17, 3, 0, 0, shstrtab, 33, 0, 0, 1, 0});
  expect_section(file, shoff, 3, {1, 2, 0, 0, symtab, 96, 4, 2, 4, 16});
  expect_section(file, shoff, 4, {9, 3, 0, 0, strtab, 81, 0, 0, 1, 0});
  expect_symbol(file, symtab, 3, {9, static_cast<uint32_t>(n), 0, 0x10, 0, 0xfff1});
  expect_symbol(file, symtab, 5, {58, base + static_cast<uint32_t>(n), 0, 0x10, 0, 1});

  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + segment));
  EXPECT_EQ(text_at(file, shstrtab, 33), shstrtab_text);
  EXPECT_TRUE(std::all_of(file.begin() + shstrtab + 33, file.begin() + shoff,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(text_at(file, strtab, 81), strtab_text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ElfWrapperLayout,
                         testing::Values(1, 2, 3, 4, 1'150'339, 1'150'340, 1'150'341, 1'150'342,
                                         max_image_size));

// The largest image is the one whose relocation copy still fits below the
// link base: one byte more is refused, with the limit in the message.
TEST(ElfWrapper, RefusesAnEmptyOrOversizedImage) {
  EXPECT_THROW(wrap_elf({}), image_tools::ToolError);
  try {
    wrap_elf(std::vector<uint8_t>(max_image_size + 1));
    ADD_FAILURE() << "accepted";
  } catch (const image_tools::ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("the image is 9568257 bytes, more than the 9568256 bytes"),
              std::string::npos)
        << error.what();
  }
}

// readelf is an independent reader of the format: it must take the file
// without a complaint and see the segment and the symbols.
struct ReadelfCase {
  std::string name;  // of the reader
  std::string readelf;
  std::size_t image_size;
};

void PrintTo(const ReadelfCase& c, std::ostream* os) { *os << c.name << " on " << c.image_size << " bytes"; }

class ElfWrapperReadelf : public testing::TestWithParam<ReadelfCase> {};

TEST_P(ElfWrapperReadelf, ReadsTheFileCleanly) {
  const ReadelfCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("loader.elf");
  write_bytes(path, wrap_elf(pattern_bytes(c.image_size)));

  const CommandResult result = run_command(quoted(c.readelf) + " -a -W " + quoted(path), dir);
  EXPECT_EQ(result.exit_code, 0);
  std::string lower = result.out;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  EXPECT_EQ(lower.find("warning"), std::string::npos) << result.out;
  EXPECT_EQ(lower.find("error"), std::string::npos) << result.out;

  char load[128];
  std::snprintf(load, sizeof load, "LOAD           0x010000 0x%08x 0x%08x 0x%06zx 0x%06zx R E 0x10000", base,
                base, c.image_size, c.image_size);
  EXPECT_NE(result.out.find(load), std::string::npos) << result.out;
  char entry[64];
  std::snprintf(entry, sizeof entry, "Entry point address:               0x%x", base);
  EXPECT_NE(result.out.find(entry), std::string::npos);
  for (const char* symbol : {" startup", " _binary_loader_bin_start", " _binary_loader_bin_end",
                             " _binary_loader_bin_size"})
    EXPECT_NE(result.out.find(symbol), std::string::npos) << symbol << "\n" << result.out;
}

std::vector<ReadelfCase> readelf_cases() {
  std::vector<ReadelfCase> cases;
  const std::pair<std::string, std::string> readers[] = {
      {"host", "readelf"}, {"cross", std::string(LOADER_CROSS_COMPILE) + "readelf"}};
  for (const auto& [name, readelf] : readers)
    for (std::size_t size : {1'150'339, 1'150'340})
      cases.push_back({name, readelf, size});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Readers, ElfWrapperReadelf, testing::ValuesIn(readelf_cases()),
                         [](const testing::TestParamInfo<ReadelfCase>& test_info) {
                           return test_info.param.name + "_" + std::to_string(test_info.param.image_size);
                         });

}  // namespace
