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

// Creates a new, exclusive temp file beside `target`, its name ending in `suffix`; returns its
// descriptor or -1 (errno set).
int createTempBeside(const fs::path& target, fs::path& tempPath, std::string_view suffix = {}) {
  static std::atomic<unsigned> counter{0};
  std::string stem = ".";
  stem += target.filename().string().substr(0, 200);  // room for the suffix within a name's limit
  stem += ".tmp-";
  stem += std::to_string(::getpid());
  stem += '-';
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target.parent_path() / (stem + std::to_string(counter++) + std::string(suffix));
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

// Moves the file at `target`, if there is one, to a new name beside it; `aside` stays empty when
// there was none.
bool moveAside(const fs::path& target, fs::path& aside, int& failure) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0) {
    if (errno == ENOENT) return true;
    failure = errno;
    return false;
  }
  fs::path reserved;
  const int fd = createTempBeside(target, reserved, ".old");
  if (fd < 0) {
    failure = errno;
    return false;
  }
  ::close(fd);
  if (::rename(target.c_str(), reserved.c_str()) != 0) {
    failure = errno;
    ::unlink(reserved.c_str());
    return false;
  }
  aside = reserved;
  return true;
}

// The target as it was before moveAside: its old file back, or no file when it had none.
void putBack(const fs::path& target, const fs::path& aside) {
  if (aside.empty()) {
    ::unlink(target.c_str());
  } else {
    ::rename(aside.c_str(), target.c_str());
  }
}

}  // namespace

std::optional<StagedFile> stageFileBeside(const fs::path& target, std::string_view bytes,
                                          std::string_view suffix, std::string* error) {
  StagedFile file{{}, target};
  const int fd = createTempBeside(target, file.staged, suffix);
  if (fd < 0) {
    if (error) *error = describeFailure(target, errno);
    return std::nullopt;
  }
  keepPermissions(fd, target);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok) return file;
  ::unlink(file.staged.c_str());
  if (error) *error = describeFailure(target, failure);
  return std::nullopt;
}

bool replaceFilesTogether(const std::vector<StagedFile>& files, std::string* error) {
  std::vector<fs::path> asides;
  int failure = 0;
  std::size_t placed = 0;
  for (; placed < files.size(); ++placed) {
    const StagedFile& file = files[placed];
    asides.emplace_back();
    if (!moveAside(file.target, asides.back(), failure)) break;
    if (::rename(file.staged.c_str(), file.target.c_str()) != 0) {
      failure = errno;
      putBack(file.target, asides.back());
      break;
    }
  }
  if (placed == files.size()) {
    for (const fs::path& aside : asides) {
      if (!aside.empty()) ::unlink(aside.c_str());
    }
    return true;
  }
  for (std::size_t i = placed; i-- > 0;) putBack(files[i].target, asides[i]);
  discardStagedFiles(files);
  if (error) *error = describeFailure(files[placed].target, failure);
  return false;
}

void discardStagedFiles(const std::vector<StagedFile>& files) {
  for (const StagedFile& file : files) ::unlink(file.staged.c_str());
}

bool writeFileSafely(const fs::path& path, std::string_view bytes, std::string* error) {
  const std::optional<StagedFile> staged = stageFileBeside(path, bytes, {}, error);
  if (!staged) return false;
  if (::rename(staged->staged.c_str(), path.c_str()) == 0) return true;
  const int failure = errno;
  ::unlink(staged->staged.c_str());
  if (error) *error = describeFailure(path, failure);
  return false;
}

}  // namespace farnolia
