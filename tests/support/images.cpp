#include "tests/support/images.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "image/tools/payload_packer.hpp"
#include "lzma/test/test_support.hpp"

namespace boot_test {
namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + " (is the target build done?)");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Image::Image(fs::path dir)
    : dir_(std::move(dir)), raw_(read_file(raw_path())), linked_(board::parse_elf(read_file(linked_path()))) {}

uint32_t Image::symbol(std::string_view name) const {
  auto it = linked_.symbols.find(name);
  if (it == linked_.symbols.end()) throw std::runtime_error("no symbol " + std::string(name));
  return it->second;
}

static fs::path target_dir() { return LOADER_TARGET_BUILD_DIR; }

const Image& demo_image() {
  static const Image image(target_dir() / "image" / "demo");
  return image;
}

const Image& realistic_image() {
  static const Image image(target_dir() / "image" / "realistic");
  return image;
}

const Image& unoptimised_image() {
  static const Image image(target_dir() / "image" / "unoptimised");
  return image;
}

std::vector<uint8_t> demo_kernel() { return read_file(target_dir() / "demo" / "demo_kernel.bin"); }
std::vector<uint8_t> realistic_kernel() { return read_file(target_dir() / "demo" / "realistic_kernel.bin"); }

Image link_payload(std::string_view name, std::span<const uint8_t> payload) {
  const fs::path dir = fs::path(LOADER_HOST_BUILD_DIR) / "test-images" / std::string(name);
  fs::create_directories(dir);
  const fs::path payload_path = dir / "payload.lzma";
  write_file(payload_path, payload);
  // Unchecked: the tests link payloads that the loader must refuse itself.
  const std::string command = (target_dir() / "make_image").string() + " --unchecked-payload '" +
                              payload_path.string() + "' '" + dir.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("make_image failed: " + command);
  }
  return Image(dir);
}

std::vector<uint8_t> pack(std::span<const uint8_t> kernel) {
  return image_tools::pack_kernel(kernel, image_tools::PackOptions{});
}

std::vector<uint8_t> pack_with_end_marker(std::span<const uint8_t> kernel, uint64_t size) {
  const lzma_test::Properties props{1, 2, 2};
  constexpr uint32_t dictionary = 1u << 20;
  const std::vector<uint8_t> data(kernel.begin(), kernel.end());
  return lzma_test::with_header(props.byte(), dictionary, size,
                                lzma_test::liblzma_encode(props, 6, dictionary, data, true));
}

void set_header_size(std::vector<uint8_t>& payload, uint64_t size) {
  for (int i = 0; i < 8; ++i) payload[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

void set_header_dictionary(std::vector<uint8_t>& payload, uint32_t dictionary) {
  for (int i = 0; i < 4; ++i) payload[1 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
}

std::string on_the_wire(std::string_view text) {
  std::string wire;
  for (char c : text) {
    wire += c;
    if (c == '\n') wire += '\r';
  }
  return wire;
}

}  // namespace boot_test
