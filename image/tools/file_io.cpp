#include "image/tools/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "image/tools/tool_error.hpp"

namespace image_tools {
namespace {

std::string failure(const std::string& path, const char* what, int error) {
  return path + ": " + what + ": " + std::strerror(error);
}

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now and reports the result, so that a late write error is seen.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The permissions an ordinary newly created file would get; mkstemp itself
// creates the file readable by its owner only.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string FileContents::size_text(std::size_t limit) const {
  if (size) return std::to_string(*size) + " bytes";
  if (over(limit)) return "at least " + std::to_string(limit + 1) + " bytes";
  return std::to_string(bytes.size()) + " bytes";
}

FileContents read_file(const std::string& path, std::size_t limit) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw ToolError(failure(path, "cannot open", errno));

  FileContents contents;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode))
    contents.size = static_cast<uint64_t>(info.st_size);

  std::vector<uint8_t>& data = contents.bytes;
  constexpr std::size_t chunk = 1 << 16;
  const std::size_t wanted = limit + 1;
  while (data.size() < wanted) {
    const std::size_t used = data.size();
    const std::size_t step = std::min(chunk, wanted - used);
    data.resize(used + step);
    const ssize_t got = ::read(fd.get(), data.data() + used, step);
    if (got < 0) {
      data.resize(used);
      if (errno == EINTR) continue;
      throw ToolError(failure(path, "cannot read", errno));
    }
    data.resize(used + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  // Read to its end, the file's size is what was read; cut short, a size
  // from fstat that is not above the limit (the file grew) says nothing.
  if (!contents.over(limit))
    contents.size = data.size();
  else if (contents.size && *contents.size <= limit)
    contents.size.reset();
  return contents;
}

void write_file_atomic(const std::string& path, std::span<const uint8_t> data) {
  const std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();

  FileDescriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) throw ToolError(failure(dir.string(), "cannot create a temporary file", errno));

  // From here on, any failure removes the temporary file.
  auto fail = [&](const char* what) {
    int error = errno;
    ::unlink(temp.c_str());
    throw ToolError(failure(path, what, error));
  };

  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = ::write(fd.get(), data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    done += static_cast<std::size_t>(put);
  }
  if (::fchmod(fd.get(), new_file_mode()) != 0) fail("cannot set permissions");
  if (::fsync(fd.get()) != 0) fail("cannot write");
  if (fd.close() != 0) fail("cannot write");
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace");
}

}  // namespace image_tools
