// Whole-file reading and all-or-nothing writing for the host tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace image_tools {

// A file as read_file gives it.
struct FileContents {
  std::vector<uint8_t> bytes;  // the whole file, or its first limit + 1 bytes
  // The file's size in bytes, when known: a file that holds more than the
  // limit is not read to its end, and only a regular file tells its size.
  std::optional<uint64_t> size;

  bool over(std::size_t limit) const { return bytes.size() > limit; }
  // "N bytes", or "at least LIMIT + 1 bytes" when the size is not known.
  std::string size_text(std::size_t limit) const;
};

// Reads the file at path, but no more than limit + 1 bytes of it, so that a
// file far too large (or endless, like /dev/zero) is refused without being
// read to its end. Throws ToolError, naming the file and the system's
// reason, when it cannot be opened or read.
FileContents read_file(const std::string& path, std::size_t limit);

// Writes data to path so that path either keeps what it held before or holds
// all of data: the bytes go to a temporary file in the same directory, which
// is renamed over path only once it is complete. Throws ToolError on failure
// and leaves no temporary file behind.
void write_file_atomic(const std::string& path, std::span<const uint8_t> data);

}  // namespace image_tools
