/*
 * Turns the bytes of an ELF executable into an ElfFile: header checks first, then the loadable
 * segments, then the symbols. Offsets found in the file are followed through Reader, which throws
 * Error when a range does not fit in the input. Segment bytes and names are copied, so the result
 * does not depend on the input buffer afterwards.
 */
#include "board/elf_file.hpp"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "board/error.hpp"

namespace board {
namespace {

// Bounds-checked big-endian reads from the file image.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  void require(uint64_t offset, uint64_t length, const char* what) const {
    // The offset is tested first so that the subtraction cannot wrap, and offset + length is never
    // formed. In a file of 100 bytes, offset 96 with length 4 passes and length 5 throws.
    if (offset > bytes_.size() || length > bytes_.size() - offset)
      throw Error(std::string("ELF file truncated: ") + what + " lies past its end");
  }
  uint16_t u16(uint64_t offset) const {
    require(offset, 2, "a header field");
    return static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
  }
  uint32_t u32(uint64_t offset) const {
    require(offset, 4, "a header field");
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t{bytes_[offset]} << 24 | uint32_t{bytes_[offset + 1]} << 16 |
           uint32_t{bytes_[offset + 2]} << 8 | bytes_[offset + 3];
  }
  std::span<const uint8_t> slice(uint64_t offset, uint64_t length, const char* what) const {
    require(offset, length, what);
    // This is a view into the file image, not a copy.
    return bytes_.subspan(offset, length);
  }

 private:
  std::span<const uint8_t> bytes_;
};

struct Section {
  uint32_t type, offset, size, link, entsize;
};

Section read_section(const Reader& r, uint32_t table, uint16_t entsize, unsigned index) {
  // Computed in 64 bits so that a table near the 4 GiB mark cannot wrap round to the start of the
  // file.
  const uint64_t at = table + uint64_t{index} * entsize;
  return {r.u32(at + offsetof(Elf32_Shdr, sh_type)), r.u32(at + offsetof(Elf32_Shdr, sh_offset)),
          r.u32(at + offsetof(Elf32_Shdr, sh_size)), r.u32(at + offsetof(Elf32_Shdr, sh_link)),
          r.u32(at + offsetof(Elf32_Shdr, sh_entsize))};
}

void read_symbols(const Reader& r, uint32_t shoff, uint16_t shentsize, uint16_t shnum,
                  ElfFile& elf) {
  // An executable without section headers is accepted; its symbol map just stays empty.
  if (shoff == 0 || shnum == 0) return;
  if (shentsize < sizeof(Elf32_Shdr)) throw Error("ELF section header entries too small");
  r.require(shoff, uint64_t{shentsize} * shnum, "the section header table");
  for (unsigned i = 0; i < shnum; ++i) {
    const Section symtab = read_section(r, shoff, shentsize, i);
    if (symtab.type != SHT_SYMTAB) continue;
    // For a symbol table, sh_link is the section index of its names, so it is checked before it is
    // used as an index.
    if (symtab.link >= shnum) throw Error("ELF symbol table links to a missing string table");
    const Section strtab = read_section(r, shoff, shentsize, symtab.link);
    const auto names = r.slice(strtab.offset, strtab.size, "the string table");
    // An entry size of zero is read as the standard one, sizeof(Elf32_Sym), which also keeps the
    // loop below advancing.
    const uint32_t entsize = symtab.entsize ? symtab.entsize : sizeof(Elf32_Sym);
    if (entsize < sizeof(Elf32_Sym)) throw Error("ELF symbol entries too small");
    r.require(symtab.offset, symtab.size, "the symbol table");
    for (uint32_t at = symtab.offset; at + entsize <= symtab.offset + symtab.size; at += entsize) {
      const uint32_t name = r.u32(at + offsetof(Elf32_Sym, st_name));
      // Name offset 0 means that the symbol has no name. An offset past the string table skips the
      // symbol instead of rejecting the file.
      if (name == 0 || name >= names.size()) continue;
      const auto* text = reinterpret_cast<const char*>(names.data()) + name;
      // The length is bounded by the rest of the table, since the last name may lack its
      // terminating NUL.
      const std::string_view symbol(text, strnlen(text, names.size() - name));
      // emplace() keeps the first value when a name occurs more than once.
      elf.symbols.emplace(std::string(symbol), r.u32(at + offsetof(Elf32_Sym, st_value)));
    }
  }
}

}  // namespace

bool has_elf_magic(std::span<const uint8_t> bytes) {
  return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

ElfFile parse_elf(std::span<const uint8_t> bytes) {
  if (!has_elf_magic(bytes)) throw Error("not an ELF file (no ELF magic)");
  // This also covers the e_ident bytes that are indexed directly below.
  if (bytes.size() < sizeof(Elf32_Ehdr)) throw Error("ELF file truncated: header incomplete");
  if (bytes[EI_CLASS] != ELFCLASS32) throw Error("ELF file is not 32-bit (ELFCLASS32)");
  if (bytes[EI_DATA] != ELFDATA2MSB) throw Error("ELF file is not big-endian");
  const Reader r(bytes);
  if (r.u16(offsetof(Elf32_Ehdr, e_machine)) != EM_MIPS) throw Error("ELF file is not for MIPS");
  if (r.u16(offsetof(Elf32_Ehdr, e_type)) != ET_EXEC) throw Error("ELF file is not an executable");

  ElfFile elf;
  elf.entry = r.u32(offsetof(Elf32_Ehdr, e_entry));
  const uint32_t phoff = r.u32(offsetof(Elf32_Ehdr, e_phoff));
  const uint16_t phentsize = r.u16(offsetof(Elf32_Ehdr, e_phentsize));
  const uint16_t phnum = r.u16(offsetof(Elf32_Ehdr, e_phnum));
  if (phnum == 0) throw Error("ELF file has no program headers");
  if (phentsize < sizeof(Elf32_Phdr)) throw Error("ELF program header entries too small");
  r.require(phoff, uint64_t{phentsize} * phnum, "the program header table");
  for (unsigned i = 0; i < phnum; ++i) {
    const uint64_t at = phoff + uint64_t{i} * phentsize;
    if (r.u32(at + offsetof(Elf32_Phdr, p_type)) != PT_LOAD) continue;
    const uint32_t offset = r.u32(at + offsetof(Elf32_Phdr, p_offset));
    const uint32_t filesz = r.u32(at + offsetof(Elf32_Phdr, p_filesz));
    const uint32_t memsz = r.u32(at + offsetof(Elf32_Phdr, p_memsz));
    // The memory size has to cover the file bytes, because whatever it has beyond them is the
    // zero-filled tail.
    if (filesz > memsz) throw Error("ELF segment holds more file bytes than memory bytes");
    const auto data = r.slice(offset, filesz, "a loadable segment");
    // Only the file bytes are stored here; filling the tail up to memsz is left to whoever loads
    // the segment.
    elf.segments.push_back(
        {r.u32(at + offsetof(Elf32_Phdr, p_vaddr)), memsz, {data.begin(), data.end()}});
  }
  if (elf.segments.empty()) throw Error("ELF file has no loadable segment");

  read_symbols(r, r.u32(offsetof(Elf32_Ehdr, e_shoff)), r.u16(offsetof(Elf32_Ehdr, e_shentsize)),
               r.u16(offsetof(Elf32_Ehdr, e_shnum)), elf);
  return elf;
}

}  // namespace board
