/*
 * Checks the ELF parser against a program assembled at build time and against damaged copies of
 * it. The first test compares the parsed segment, entry and symbols with the raw image of the same
 * program. The damage cases then each read the file afresh, patch or cut the bytes in memory and
 * expect an Error whose text names the problem. The file is big-endian, so small helpers read and
 * write its fields byte by byte, independent of the host's byte order.
 */
#include "board/elf_file.hpp"

#include <elf.h>
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "board/error.hpp"
#include "programs.hpp"

namespace board {
namespace {

TEST(ElfFile, ReadsSegmentEntryAndSymbolsOfAnAssembledProgram) {
  const auto elf = parse_elf(test::read_program("hello.elf"));
  const auto raw = test::read_program("hello.bin");
  EXPECT_EQ(elf.entry, 0x80060000u);
  ASSERT_EQ(elf.segments.size(), 1u);
  EXPECT_EQ(elf.segments[0].address, 0x80060000u);
  // The raw image is the same code without ELF headers, so it serves as the reference for the
  // segment's contents.
  EXPECT_EQ(elf.segments[0].bytes, raw);
  EXPECT_EQ(elf.symbols.at("_start"), elf.entry);
  // `done` is the halt loop, inside the code.
  EXPECT_GT(elf.symbols.at("done"), elf.entry);
  EXPECT_LT(elf.symbols.at("done"), elf.entry + raw.size());
}

void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v >> 8);
  f[at + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  // Most significant byte first: the shifts are 24, 16, 8 and 0.
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t get32(const std::vector<uint8_t>& f, size_t at) {
  // The bytes are widened to uint32_t before shifting, since a byte of 0x80 or more shifted left
  // by 24 would not fit a signed int.
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

// damage edits the file in place and may also shorten it.
struct BadElf {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* message;  // part of the error text
};
void PrintTo(const BadElf& c, std::ostream* os) { *os << c.name; }

class ElfRejects : public testing::TestWithParam<BadElf> {};

TEST_P(ElfRejects, NamesWhatIsWrong) {
  auto file = test::read_program("hello.elf");
  GetParam().damage(file);
  try {
    parse_elf(file);
    // Reached only when the parser accepts the damaged file. FAIL records the failure and returns,
    // so the handler below does not see it.
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Only the position of the field comes from the host's struct; its value is read with get32.
const size_t kPhoff = offsetof(Elf32_Ehdr, e_phoff);

// header_cut keeps the magic but leaves 30 bytes, fewer than the 52 of an ELF32 header. The
// segment cases patch the first program header, found through e_phoff; turning it into a note
// leaves nothing to load, as hello.elf has a single loadable segment.
INSTANTIATE_TEST_SUITE_P(
    Damage, ElfRejects,
    testing::Values(
        BadElf{"no_magic", [](auto& f) { f[1] = 'X'; }, "magic"},
        BadElf{"header_cut", [](auto& f) { f.resize(30); }, "truncated"},
        BadElf{"elf64", [](auto& f) { f[EI_CLASS] = ELFCLASS64; }, "32-bit"},
        BadElf{"little_endian", [](auto& f) { f[EI_DATA] = ELFDATA2LSB; }, "big-endian"},
        BadElf{"not_mips", [](auto& f) { put16(f, offsetof(Elf32_Ehdr, e_machine), EM_ARM); },
               "MIPS"},
        BadElf{"relocatable", [](auto& f) { put16(f, offsetof(Elf32_Ehdr, e_type), ET_REL); },
               "executable"},
        BadElf{"program_headers_past_end",
               [](auto& f) { put32(f, kPhoff, static_cast<uint32_t>(f.size())); },
               "program header table"},
        BadElf{"segment_past_end",
               [](auto& f) {
                 // Far beyond the end of the file, while the header table itself stays intact, so
                 // the error must come from the segment's range and not from the table check.
                 put32(f, get32(f, kPhoff) + offsetof(Elf32_Phdr, p_offset), 0x7FFFFFF0);
               },
               "loadable segment"},
        BadElf{"no_load_segment",
               [](auto& f) { put32(f, get32(f, kPhoff) + offsetof(Elf32_Phdr, p_type), PT_NOTE); },
               "no loadable segment"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace board
