// Reading an ELF32 big-endian MIPS executable: its loadable segments, its
// entry point and the symbols of its .symtab.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace board {

struct ElfSegment {
  uint32_t address;            // p_vaddr
  uint32_t memory_size;        // p_memsz; the part past the file bytes is zero
  std::vector<uint8_t> bytes;  // p_filesz bytes from the file
};

struct ElfFile {
  uint32_t entry = 0;
  std::vector<ElfSegment> segments;  // the PT_LOAD segments, in file order
  std::map<std::string, uint32_t, std::less<>> symbols;  // name -> st_value
};

bool has_elf_magic(std::span<const uint8_t> bytes);

// Throws Error, naming what is wrong, for anything that is not a well-formed
// ELF32 big-endian MIPS executable.
ElfFile parse_elf(std::span<const uint8_t> bytes);

}  // namespace board
