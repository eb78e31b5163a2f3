// Appends fixed-width integers to a byte vector in an explicit byte order,
// whatever the host's own order is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image_tools {

class ByteSink {
 public:
  explicit ByteSink(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t value) { out_.push_back(value); }
  void be16(uint16_t value) { put_be(value, 2); }
  void be32(uint32_t value) { put_be(value, 4); }
  void le32(uint32_t value) { put_le(value, 4); }
  void le64(uint64_t value) { put_le(value, 8); }

  void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  void zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }

  std::size_t size() const { return out_.size(); }

 private:
  void put_be(uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void put_le(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  std::vector<uint8_t>& out_;
};

}  // namespace image_tools
