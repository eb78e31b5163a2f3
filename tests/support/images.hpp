// Loader images for the tests on the emulated board: the ones the target
// build makes (demo and realistic kernel) and ones linked on demand around
// a payload that a test crafts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/elf_file.hpp"

namespace boot_test {

std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// One built image: the raw image, its ELF wrapper, and the linked image
// with its symbols (at link addresses).
class Image {
 public:
  explicit Image(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path raw_path() const { return dir_ / "loader"; }
  std::filesystem::path elf_path() const { return dir_ / "loader.elf"; }
  std::filesystem::path linked_path() const { return dir_ / "loader.linked.elf"; }

  const std::vector<uint8_t>& raw() const { return raw_; }
  const board::ElfFile& linked() const { return linked_; }
  uint32_t symbol(std::string_view name) const;  // throws when absent

 private:
  std::filesystem::path dir_;
  std::vector<uint8_t> raw_;
  board::ElfFile linked_;
};

// The image of the demo kernel and of the realistic kernel (3,451,644 bytes
// of real MIPS code behind the demo kernel), as the target build made them.
const Image& demo_image();
const Image& realistic_image();
// The demo kernel's image around the boot path compiled without optimisation.
const Image& unoptimised_image();
std::vector<uint8_t> demo_kernel();
std::vector<uint8_t> realistic_kernel();

// Links the loader around `payload` (header included) into a directory of
// its own named after `name`, below the host build directory. The payload
// is linked as it is, unchecked, so that the loader's own checks can be
// tested with payloads that make_image would refuse.
Image link_payload(std::string_view name, std::span<const uint8_t> payload);

// The payload of a kernel with the default packing (lc 1, lp 2, pb 2).
std::vector<uint8_t> pack(std::span<const uint8_t> kernel);

// A payload whose range-coded data ends with an end marker, with `size` in
// the header's size field (which may exceed the data).
std::vector<uint8_t> pack_with_end_marker(std::span<const uint8_t> kernel, uint64_t size);

// The 13-byte header fields, little-endian.
constexpr size_t header_size = 13;
void set_header_size(std::vector<uint8_t>& payload, uint64_t size);
void set_header_dictionary(std::vector<uint8_t>& payload, uint32_t dictionary);

// The bytes the console shows for text: every LF followed by CR.
std::string on_the_wire(std::string_view text);

}  // namespace boot_test
