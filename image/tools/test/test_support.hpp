// Helpers shared by the image tools' tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace image_tools_test {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "image_tools.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // The names of everything in the directory.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Bytes that look like nothing in particular, the same on every run.
inline std::vector<uint8_t> pattern_bytes(std::size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t x = 0x12345678;
  for (auto& byte : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x >> 24);
  }
  return data;
}

// Real MIPS code: the cross C and C++ runtime libraries joined and cut to
// size bytes.
inline std::vector<uint8_t> mips_code(std::size_t size) {
  std::vector<uint8_t> data;
  for (const char* library :
       {"/usr/mips-linux-gnu/lib/libc.so.6", "/usr/mips-linux-gnu/lib/libstdc++.so.6"}) {
    std::vector<uint8_t> part = read_bytes(library);
    data.insert(data.end(), part.begin(), part.end());
  }
  if (data.size() < size) throw std::runtime_error("the MIPS libraries are too small");
  data.resize(size);
  return data;
}

struct CommandResult {
  int exit_code;
  std::string out;  // stdout and stderr together
  std::string err;  // stderr alone
};

// Runs a shell command line, capturing its output in files of dir.
inline CommandResult run_command(const std::string& command, const TempDir& dir) {
  const std::string out_file = dir.path().parent_path() / (dir.path().filename().string() + ".out");
  const std::string err_file = dir.path().parent_path() / (dir.path().filename().string() + ".err");
  int status = std::system((command + " >" + out_file + " 2>" + err_file).c_str());
  std::vector<uint8_t> out = read_bytes(out_file);
  std::vector<uint8_t> err = read_bytes(err_file);
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                       std::string(out.begin(), out.end()), std::string(err.begin(), err.end())};
  result.out += result.err;
  return result;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace image_tools_test
