#include "image/tools/elf_wrapper.hpp"

#include <elf.h>

#include <array>
#include <string>
#include <string_view>

#include "image/tools/byte_sink.hpp"
#include "image/memory_map.hpp"
#include "image/tools/image_check.hpp"
#include "image/tools/tool_error.hpp"

namespace image_tools {
namespace {

using memory_map::load_address;

static_assert(load_address % segment_align == segment_offset % segment_align);
static_assert(sizeof(Elf32_Ehdr) + sizeof(Elf32_Phdr) <= segment_offset);

// Section indices, in file-header order.
enum SectionIndex : uint16_t { null_section, text_section, shstrtab_section, symtab_section,
                               strtab_section, section_count };

// The section header table and the symbol table hold 32-bit words.
constexpr uint32_t table_align = 4;

// A string table built in insertion order: a leading NUL, then each name
// followed by a NUL.
class StringTable {
 public:
  StringTable() : bytes_(1, 0) {}
  uint32_t add(std::string_view name) {
    uint32_t offset = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(0);
    return offset;
  }
  std::span<const uint8_t> bytes() const { return bytes_; }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

uint32_t align_up(uint32_t value, uint32_t align) { return (value + align - 1) / align * align; }

// Each record is written field by field in big-endian order, so the host's
// own struct layout and byte order play no part.
void put(ByteSink& out, const Elf32_Ehdr& h) {
  out.bytes(std::span(h.e_ident, EI_NIDENT));
  out.be16(h.e_type);
  out.be16(h.e_machine);
  out.be32(h.e_version);
  out.be32(h.e_entry);
  out.be32(h.e_phoff);
  out.be32(h.e_shoff);
  out.be32(h.e_flags);
  out.be16(h.e_ehsize);
  out.be16(h.e_phentsize);
  out.be16(h.e_phnum);
  out.be16(h.e_shentsize);
  out.be16(h.e_shnum);
  out.be16(h.e_shstrndx);
}

void put(ByteSink& out, const Elf32_Phdr& p) {
  for (uint32_t word : {p.p_type, p.p_offset, p.p_vaddr, p.p_paddr, p.p_filesz, p.p_memsz,
                        p.p_flags, p.p_align})
    out.be32(word);
}

void put(ByteSink& out, const Elf32_Shdr& s) {
  for (uint32_t word : {s.sh_name, s.sh_type, s.sh_flags, s.sh_addr, s.sh_offset, s.sh_size,
                        s.sh_link, s.sh_info, s.sh_addralign, s.sh_entsize})
    out.be32(word);
}

void put(ByteSink& out, const Elf32_Sym& s) {
  out.be32(s.st_name);
  out.be32(s.st_value);
  out.be32(s.st_size);
  out.u8(s.st_info);
  out.u8(s.st_other);
  out.be16(s.st_shndx);
}

Elf32_Sym global_symbol(uint32_t name, uint32_t value, uint16_t section) {
  return Elf32_Sym{.st_name = name, .st_value = value, .st_size = 0,
                   .st_info = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE),
                   .st_other = STV_DEFAULT, .st_shndx = section};
}

}  // namespace

std::vector<uint8_t> wrap_elf(std::span<const uint8_t> image) {
  if (image.empty()) throw ToolError("the image is empty");
  if (image.size() > memory_map::max_image_size)
    throw ToolError(image_too_large("the image is " + std::to_string(image.size()) + " bytes"));
  const uint32_t image_size = static_cast<uint32_t>(image.size());

  StringTable section_names;
  const uint32_t symtab_name = section_names.add(".symtab");
  const uint32_t strtab_name = section_names.add(".strtab");
  const uint32_t shstrtab_name = section_names.add(".shstrtab");
  const uint32_t text_name = section_names.add(".text");

  StringTable symbol_names;
  const uint32_t startup_name = symbol_names.add("startup");
  const uint32_t size_name = symbol_names.add("_binary_loader_bin_size");
  const uint32_t start_name = symbol_names.add("_binary_loader_bin_start");
  const uint32_t end_name = symbol_names.add("_binary_loader_bin_end");

  // Locals first; sh_info of .symtab is the index of the first global.
  const std::array<Elf32_Sym, 6> symbols = {
      Elf32_Sym{},
      Elf32_Sym{.st_name = 0, .st_value = load_address, .st_size = 0,
                .st_info = ELF32_ST_INFO(STB_LOCAL, STT_SECTION), .st_other = STV_DEFAULT,
                .st_shndx = text_section},
      global_symbol(startup_name, load_address, text_section),
      global_symbol(size_name, image_size, SHN_ABS),
      global_symbol(start_name, load_address, text_section),
      global_symbol(end_name, load_address + image_size, text_section),
  };
  constexpr uint32_t first_global_symbol = 2;

  // Layout: headers, fill, the image, .shstrtab, the section header table,
  // .symtab, .strtab.
  const uint32_t shstrtab_offset = segment_offset + image_size;
  const uint32_t shoff = align_up(shstrtab_offset + section_names.size(), table_align);
  const uint32_t symtab_offset = shoff + section_count * sizeof(Elf32_Shdr);
  const uint32_t symtab_size = symbols.size() * sizeof(Elf32_Sym);
  const uint32_t strtab_offset = symtab_offset + symtab_size;
  static_assert(sizeof(Elf32_Shdr) % table_align == 0);

  Elf32_Ehdr header{};
  header.e_ident[EI_MAG0] = ELFMAG0;
  header.e_ident[EI_MAG1] = ELFMAG1;
  header.e_ident[EI_MAG2] = ELFMAG2;
  header.e_ident[EI_MAG3] = ELFMAG3;
  header.e_ident[EI_CLASS] = ELFCLASS32;
  header.e_ident[EI_DATA] = ELFDATA2MSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_ident[EI_OSABI] = ELFOSABI_SYSV;
  header.e_ident[EI_ABIVERSION] = 0;
  header.e_type = ET_EXEC;
  header.e_machine = EM_MIPS;
  header.e_version = EV_CURRENT;
  header.e_entry = load_address;  // startup is the image's first byte
  header.e_phoff = sizeof(Elf32_Ehdr);
  header.e_shoff = shoff;
  header.e_flags = 0;
  header.e_ehsize = sizeof(Elf32_Ehdr);
  header.e_phentsize = sizeof(Elf32_Phdr);
  header.e_phnum = 1;
  header.e_shentsize = sizeof(Elf32_Shdr);
  header.e_shnum = section_count;
  header.e_shstrndx = shstrtab_section;

  const Elf32_Phdr segment{.p_type = PT_LOAD, .p_offset = segment_offset, .p_vaddr = load_address,
                           .p_paddr = load_address, .p_filesz = image_size,
                           .p_memsz = image_size, .p_flags = PF_R | PF_X,
                           .p_align = segment_align};

  const std::array<Elf32_Shdr, section_count> sections = {
      Elf32_Shdr{},
      Elf32_Shdr{.sh_name = text_name, .sh_type = SHT_PROGBITS,
                 .sh_flags = SHF_ALLOC | SHF_EXECINSTR, .sh_addr = load_address,
                 .sh_offset = segment_offset, .sh_size = image_size, .sh_link = 0, .sh_info = 0,
                 .sh_addralign = 1, .sh_entsize = 0},
      Elf32_Shdr{.sh_name = shstrtab_name, .sh_type = SHT_STRTAB, .sh_flags = 0, .sh_addr = 0,
                 .sh_offset = shstrtab_offset, .sh_size = section_names.size(), .sh_link = 0,
                 .sh_info = 0, .sh_addralign = 1, .sh_entsize = 0},
      Elf32_Shdr{.sh_name = symtab_name, .sh_type = SHT_SYMTAB, .sh_flags = 0, .sh_addr = 0,
                 .sh_offset = symtab_offset, .sh_size = symtab_size, .sh_link = strtab_section,
                 .sh_info = first_global_symbol, .sh_addralign = table_align,
                 .sh_entsize = sizeof(Elf32_Sym)},
      Elf32_Shdr{.sh_name = strtab_name, .sh_type = SHT_STRTAB, .sh_flags = 0, .sh_addr = 0,
                 .sh_offset = strtab_offset, .sh_size = symbol_names.size(), .sh_link = 0,
                 .sh_info = 0, .sh_addralign = 1, .sh_entsize = 0},
  };

  std::vector<uint8_t> file;
  file.reserve(strtab_offset + symbol_names.size());
  ByteSink out(file);
  put(out, header);
  put(out, segment);
  out.zeros(segment_offset - out.size());
  out.bytes(image);
  out.bytes(section_names.bytes());
  out.zeros(shoff - out.size());
  for (const Elf32_Shdr& section : sections) put(out, section);
  for (const Elf32_Sym& symbol : symbols) put(out, symbol);
  out.bytes(symbol_names.bytes());
  return file;
}

}  // namespace image_tools
