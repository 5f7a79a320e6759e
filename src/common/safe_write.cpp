#include "common/safe_write.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace farnolia {

namespace fs = std::filesystem;

namespace {

std::string describeFailure(const fs::path& path, int code) {
  return "Cannot write " + path.string() + ": " + std::error_code(code, std::generic_category()).message();
}

// Creates a new, exclusive temp file beside `target`; returns its descriptor or -1 (errno set).
int createTempBeside(const fs::path& target, fs::path& tempPath) {
  static std::atomic<unsigned> counter{0};
  std::string stem = ".";
  stem += target.filename().string().substr(0, 200);  // room for the suffix within a name's limit
  stem += ".tmp-";
  stem += std::to_string(::getpid());
  stem += '-';
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target.parent_path() / (stem + std::to_string(counter++));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The new file takes the permission bits of the file it replaces.
void keepPermissions(int fd, const fs::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

bool writeFileSafely(const fs::path& path, std::string_view bytes, std::string* error) {
  fs::path tempPath;
  const int fd = createTempBeside(path, tempPath);
  if (fd < 0) {
    if (error) *error = describeFailure(path, errno);
    return false;
  }
  keepPermissions(fd, path);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    if (error) *error = describeFailure(path, failure);
  }
  return ok;
}

}  // namespace farnolia
