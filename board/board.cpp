// The board's public API: construction, loading, memory and registers,
// entering an image and calling a function.
#include "board/board.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "board/address_map.hpp"
#include "board/board_impl.hpp"
#include "board/hex.hpp"
#include "board/mips_decode.hpp"

namespace board {
namespace {

// The o32 calling convention: four argument registers, a 16-byte home area
// for them at the bottom of the caller's frame, 8-byte stack alignment.
constexpr unsigned kRegisterArgs = 4;
constexpr uint32_t kHomeAreaBytes = 16;
constexpr uint32_t kStackAlign = 8;
// Room left free above the initial stack pointer at the top of RAM.
constexpr uint32_t kStackTopGap = 16;
// put_bytes() allocations start in the middle of RAM, aligned like this, and
// stop this far below the top, where the stacks are.
constexpr uint32_t kArenaAlign = 8;
constexpr uint32_t kArenaTopGap = 1u << 20;
// The return page: `b .` and a nop in its delay slot, over and over.
constexpr uint32_t kBranchToSelf = 0x1000FFFF;
// Spells out kMaxRamBytes (0x18000000 is 384 MiB) and kPageBytes in words, so it must change along
// with them.
constexpr std::string_view kRamTooLarge = "RAM size must be a non-zero multiple of 4 KiB, at most 384 MiB";

// Works only for an align that is a power of two: align_up(20, 8) is 27 with its low three bits
// cleared, 24. A multiple of align comes back unchanged.
uint32_t align_up(uint32_t value, uint32_t align) { return (value + align - 1) & ~(align - 1); }

// Stores the bytes one by one, so the result is big-endian, as the emulated core expects, whatever
// the host's byte order.
void put_be32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

uint32_t get_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

// Sizes the buffers first, then opens the emulator and maps them into it. The emulator works
// directly on the storage of ram and return_page, so neither vector may be resized or reallocated
// once mapped.
Board::Impl::Impl(Config c) : config(std::move(c)), uart(config.uart) {
  if (config.ram_bytes == 0 || config.ram_bytes % kPageBytes != 0 ||
      config.ram_bytes > kMaxRamBytes)
    throw Error(std::string(kRamTooLarge));
  ram.assign(config.ram_bytes, 0);
  return_page.resize(kPageBytes);
  // Each step covers two words but writes only the first. The second stays zero from resize(), and
  // a zero word is a MIPS nop.
  for (uint32_t at = 0; at < kPageBytes; at += 2 * kWordBytes) put_be32(&return_page[at], kBranchToSelf);
  // Room for two bits per RAM word, packed 64 to an element and rounded up: 64 MiB is 16,777,216
  // words, so 33,554,432 bits in 524,288 elements.
  scanned.assign((2 * ram.size() / kWordBytes + 63) / 64, 0);
  arena_next = kKseg0Base + config.ram_bytes / 2;
  uart.sink = config.console_sink;

  // Sorts indices by start address and leaves config.profile alone, so that counts can stay in the
  // config's order. Ranges starting at 0x300, 0x100 and 0x200 give the order 1, 2, 0.
  profile_order.resize(config.profile.size());
  std::iota(profile_order.begin(), profile_order.end(), size_t{0});
  std::sort(profile_order.begin(), profile_order.end(),
            [&](size_t a, size_t b) { return config.profile[a].begin < config.profile[b].begin; });
  profile_counts.assign(config.profile.size(), 0);

  // Stays outside the try block: if opening fails there is no emulator to close.
  check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc),
        "opening the emulator");
  try {
    // Must come before the first mapping, because Unicorn fixes the CPU model when it initialises
    // the engine.
    check(uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_24KF), "selecting the 24KF core");
    check(uc_mem_map_ptr(uc, 0, ram.size(), UC_PROT_ALL, ram.data()), "mapping RAM");
    check(uc_mem_map_ptr(uc, kReturnAddress & kPhysicalBits, kPageBytes, UC_PROT_ALL,
                         return_page.data()),
          "mapping the return page");
    install_hooks();
  } catch (...) {
    // The destructor doesn't run for an object whose constructor throws, so the handle has to be
    // closed here.
    uc_close(uc);
    throw;
  }
  for (const FillRange& fill : config.fills)
    std::memset(ram_or_throw(fill.address, fill.length), fill.value, fill.length);
}

// The body runs before the members are destroyed, so the emulator is closed while the memory
// mapped into it still exists.
Board::Impl::~Impl() { uc_close(uc); }

// Gives the host pointer for a range, or null unless all of it lies in RAM. The length is compared
// with the room left, not added to the address, so it can't overflow: with 64 MiB, 8 bytes at
// 0x83FFFFFC find only 4 left and give null. An empty range just at the end of RAM is accepted.
uint8_t* Board::Impl::ram_at(uint32_t address, uint32_t length) {
  const auto phys = physical(address);
  if (!phys || *phys > ram.size() || length > ram.size() - *phys) return nullptr;
  return ram.data() + *phys;
}

uint8_t* Board::Impl::ram_or_throw(uint32_t address, uint32_t length) {
  uint8_t* p = ram_at(address, length);
  if (!p)
    throw Error("range " + hex(address) + " + " + std::to_string(length) +
                " bytes lies outside RAM (" + std::to_string(ram.size()) + " bytes from physical 0)");
  return p;
}

// Checks the range and notes it in stale before the caller writes. Ranges are noted by KSEG0
// address whichever alias was used: 4 bytes at 0xA0001000 become 0x80001000 to 0x80001004. Empty
// writes add nothing.
uint8_t* Board::Impl::ram_for_write(uint32_t address, uint32_t length) {
  uint8_t* p = ram_or_throw(address, length);
  if (length != 0) {
    const uint32_t begin = kKseg0Base + static_cast<uint32_t>(p - ram.data());
    stale.emplace_back(begin, begin + length);
  }
  return p;
}

// For callers that treat an address outside RAM as an ordinary case; read_word() throws instead.
std::optional<uint32_t> Board::Impl::word_at(uint32_t address) {
  const uint8_t* p = ram_at(address, kWordBytes);
  if (!p) return std::nullopt;
  return get_be32(p);
}

// Relies on Unicorn numbering the general registers consecutively from UC_MIPS_REG_0. The Gpr
// enumerators follow the same hardware order, so their values can be passed as n, from 0 to 31.
uint32_t Board::Impl::gpr(unsigned n) const {
  uint32_t value = 0;
  uc_reg_read(uc, UC_MIPS_REG_0 + static_cast<int>(n), &value);
  return value;
}

void Board::Impl::set_gpr(unsigned n, uint32_t value) {
  uc_reg_write(uc, UC_MIPS_REG_0 + static_cast<int>(n), &value);
}

// --- Board ------------------------------------------------------------------

Board::Board(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Board::~Board() = default;

const Config& Board::config() const { return impl_->config; }

void Board::load_raw(std::span<const uint8_t> image) { load_raw(image, impl_->config.load_address); }

void Board::load_raw(std::span<const uint8_t> image, uint32_t address) {
  if (image.empty()) throw Error("image is empty");
  if (address % kWordBytes != 0)
    throw Error("load address " + hex(address) +
                " is not word-aligned: a first-stage boot loader enters an image at a word boundary");
  write_memory(address, image);
  impl_->entry = address;
  // Names from an ELF file loaded earlier would no longer match what is in RAM.
  impl_->symbols.clear();
}

// Places each segment and zeroes the part the file doesn't supply, such as .bss: 0x100 bytes in a
// memory size of 0x180 leave 0x80 to clear. Only memory_size is checked against RAM, so
// segment.bytes must not be longer. The entry and symbols change only after every segment is in
// place.
void Board::load_elf(std::span<const uint8_t> file) {
  ElfFile elf = parse_elf(file);
  for (const ElfSegment& segment : elf.segments) {
    uint8_t* p = impl_->ram_for_write(segment.address, segment.memory_size);
    std::copy(segment.bytes.begin(), segment.bytes.end(), p);
    std::fill(p + segment.bytes.size(), p + segment.memory_size, uint8_t{0});
  }
  impl_->entry = elf.entry;
  impl_->symbols = std::move(elf.symbols);
}

// A raw image that happens to begin with the ELF magic is taken for ELF here; load_raw() bypasses
// the test.
void Board::load(std::span<const uint8_t> bytes) {
  if (has_elf_magic(bytes))
    load_elf(bytes);
  else
    load_raw(bytes);
}

void Board::load_file(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // Tested before ec, which the library may also set for a missing file, so that this case gets
  // its own message.
  if (status.type() == std::filesystem::file_type::not_found)
    throw Error("cannot read image '" + path + "': no such file");
  if (ec) throw Error("cannot read image '" + path + "': " + ec.message());
  if (status.type() != std::filesystem::file_type::regular)
    throw Error("cannot read image '" + path + "': not a regular file");
  // No image larger than RAM can be loaded: refuse one before reading it,
  // and read no more than one byte beyond RAM should the file grow.
  const size_t limit = impl_->ram.size();
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw Error("cannot read image '" + path + "': " + ec.message());
  if (size > limit)
    throw Error("image '" + path + "' is " + std::to_string(size) + " bytes, larger than the board's RAM (" +
                std::to_string(limit) + " bytes)");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The read asks for one byte more than the file's size, so a normal one ends with both eof and
  // fail set: a 100-byte file yields 100 of 101 bytes. Only a failure without eof is an error.
  if (in.bad() || (in.fail() && !in.eof())) throw Error("cannot read image '" + path + "'");
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > limit) throw Error("image '" + path + "' grew beyond the board's RAM while read");
  try {
    load(bytes);
  } catch (const Error& e) {
    throw Error("image '" + path + "': " + e.what());
  }
}

uint32_t Board::entry() const { return impl_->entry; }

std::optional<uint32_t> Board::symbol(std::string_view name) const {
  const auto it = impl_->symbols.find(name);
  if (it == impl_->symbols.end()) return std::nullopt;
  return it->second;
}

uint32_t Board::symbol_address(std::string_view name) const {
  const auto address = symbol(name);
  if (!address) throw Error("no symbol '" + std::string(name) + "' in the loaded ELF file");
  return *address;
}

void Board::write_memory(uint32_t address, std::span<const uint8_t> bytes) {
  // RAM is at most kMaxRamBytes: a longer span can't fit, and its length
  // must not be cut to 32 bits on the way to the range check.
  if (bytes.size() > kMaxRamBytes)
    throw Error(std::to_string(bytes.size()) + " bytes at " + hex(address) + " do not fit in RAM");
  // The whole range is checked before the copy starts, so a write that doesn't fit leaves RAM
  // untouched. An empty span still needs an address within RAM or at its end.
  std::copy(bytes.begin(), bytes.end(), impl_->ram_for_write(address, static_cast<uint32_t>(bytes.size())));
}

std::vector<uint8_t> Board::read_memory(uint32_t address, uint32_t length) const {
  const uint8_t* p = impl_->ram_or_throw(address, length);
  return {p, p + length};
}

void Board::write_word(uint32_t address, uint32_t value) {
  put_be32(impl_->ram_for_write(address, kWordBytes), value);
}

uint32_t Board::read_word(uint32_t address) const {
  return get_be32(impl_->ram_or_throw(address, kWordBytes));
}

// Hands out blocks upwards by moving arena_next past each one: after 5 bytes at 0x82000000 the
// next block starts at 0x82000008. arena_next moves only after the write has succeeded.
uint32_t Board::put_bytes(std::span<const uint8_t> bytes) {
  const uint32_t address = align_up(impl_->arena_next, kArenaAlign);
  if (bytes.size() > impl_->ram_top() - kArenaTopGap - address)
    throw Error("scratch area full: no room for " + std::to_string(bytes.size()) + " bytes");
  write_memory(address, bytes);
  impl_->arena_next = address + static_cast<uint32_t>(bytes.size());
  return address;
}

uint32_t Board::put_string(std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return put_bytes(bytes);
}

uint32_t Board::reg(Gpr r) const { return impl_->gpr(static_cast<unsigned>(r)); }
void Board::set_reg(Gpr r, uint32_t value) { impl_->set_gpr(static_cast<unsigned>(r), value); }

uint32_t Board::pc() const {
  uint32_t value = 0;
  uc_reg_read(impl_->uc, UC_MIPS_REG_PC, &value);
  return value;
}

uint32_t Board::cp0_status() const {
  uint32_t value = 0;
  uc_reg_read(impl_->uc, UC_MIPS_REG_CP0_STATUS, &value);
  return value;
}

void Board::set_cp0_status(uint32_t value) {
  check(uc_reg_write(impl_->uc, UC_MIPS_REG_CP0_STATUS, &value), "writing CP0 Status");
}

const StopInfo& Board::run() {
  Impl& b = *impl_;
  b.begin_record();
  b.calling = false;
  for (unsigned i = 0; i < kRegisterArgs; ++i)
    b.set_gpr(static_cast<unsigned>(Gpr::a0) + i, b.config.args[i]);
  // With the default 64 MiB the stack pointer starts at 0x83FFFFF0.
  set_reg(Gpr::sp, b.config.initial_sp ? b.config.initial_sp : b.ram_top() - kStackTopGap);
  set_reg(Gpr::ra, kReturnAddress);
  set_cp0_status(b.config.status);
  b.execute(b.entry, b.config.max_instructions);
  // Refers to the board's own record, which the next run() or call() overwrites; copy it to keep
  // it. call() returns a copy already.
  return b.stop;
}

// Builds the caller's frame downwards from the stack top. Six arguments leave two for the stack,
// so 16 + 8 = 24 bytes: from the default top 0x83FFFFF0, sp becomes 0x83FFFFD8, with args[4] at sp
// + 16 and args[5] at sp + 20. Five arguments need 20 bytes, rounded up to the same 24.
CallResult Board::call(uint32_t function, std::span<const uint32_t> args,
                       const CallOptions& options) {
  Impl& b = *impl_;
  // Rounds a caller's stack_top down to a multiple of 8, so that sp stays aligned once the rounded
  // frame size is taken off.
  const uint32_t top = (options.stack_top ? options.stack_top : b.ram_top() - kStackTopGap) &
                       ~(kStackAlign - 1);
  const size_t on_stack = args.size() > kRegisterArgs ? args.size() - kRegisterArgs : 0;
  const uint32_t sp = top - align_up(kHomeAreaBytes + static_cast<uint32_t>(on_stack) * kWordBytes,
                                     kStackAlign);
  // Done before the new record begins, so if these words fall outside RAM the call throws without
  // having started a run.
  for (size_t i = 0; i < on_stack; ++i)
    write_word(sp + kHomeAreaBytes + static_cast<uint32_t>(i) * kWordBytes, args[kRegisterArgs + i]);
  b.begin_record();
  b.calling = true;
  // Unused argument registers are zeroed, so a callee that reads one doesn't see a value left from
  // an earlier run.
  for (unsigned i = 0; i < kRegisterArgs; ++i)
    b.set_gpr(static_cast<unsigned>(Gpr::a0) + i, i < args.size() ? args[i] : 0);
  set_reg(Gpr::sp, sp);
  set_reg(Gpr::ra, kReturnAddress);
  set_reg(Gpr::t9, function);  // position-independent callees find themselves through t9
  set_cp0_status(b.config.status);
  b.execute(function, options.max_instructions);
  // v0 and v1 are read however the run ended, so check returned() before using them as results.
  return {b.stop, reg(Gpr::v0), reg(Gpr::v1), b.instructions};
}

CallResult Board::call(std::string_view symbol, std::span<const uint32_t> args,
                       const CallOptions& options) {
  return call(symbol_address(symbol), args, options);
}

const StopInfo& Board::stop() const { return impl_->stop; }
const std::string& Board::console() const { return impl_->uart.console(); }
const std::vector<UartAccess>& Board::uart_log() const { return impl_->uart.log(); }
const std::vector<CacheEvent>& Board::cache_log() const { return impl_->cache_log; }
const std::vector<Cp0Write>& Board::cp0_log() const { return impl_->cp0_log; }
uint64_t Board::instructions() const { return impl_->instructions; }
const std::optional<KernelEntry>& Board::kernel_entry() const { return impl_->kernel_entry; }
std::optional<uint32_t> Board::min_sp() const { return impl_->min_sp; }
std::vector<uint64_t> Board::profile_counts() const { return impl_->profile_counts; }

// The switch has no default, which lets compilers warn about an enumerator without a text. The
// last return covers values outside the enumeration.
std::string_view to_string(StopReason reason) {
  switch (reason) {
    case StopReason::None: return "not run";
    case StopReason::KernelEntered: return "kernel entered";
    case StopReason::Halted: return "halted";
    case StopReason::Returned: return "returned";
    case StopReason::Budget: return "instruction budget used up";
    case StopReason::Fault: return "fault";
  }
  return "unknown";
}

// Like the texts for StopReason, these are string literals, so the view stays valid after the
// board is gone.
std::string_view to_string(FaultKind kind) {
  switch (kind) {
    case FaultKind::None: return "none";
    case FaultKind::UartAccess: return "illegal UART access";
    case FaultKind::UnmappedRead: return "load from unmapped address";
    case FaultKind::UnmappedWrite: return "store to unmapped address";
    case FaultKind::UnmappedFetch: return "fetch from unmapped address";
    case FaultKind::CpuException: return "CPU exception";
    case FaultKind::Emulator: return "emulator error";
  }
  return "unknown";
}

}  // namespace board
