// Whole-file reading and all-or-nothing writing for the host tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image_tools {

// Reads the whole file at path. Throws ToolError, naming the file and the
// system's reason, when it cannot be opened or read.
std::vector<uint8_t> read_file(const std::string& path);

// Writes data to path so that path either keeps what it held before or holds
// all of data: the bytes go to a temporary file in the same directory, which
// is renamed over path only once it is complete. Throws ToolError on failure
// and leaves no temporary file behind.
void write_file_atomic(const std::string& path, std::span<const uint8_t> data);

}  // namespace image_tools
