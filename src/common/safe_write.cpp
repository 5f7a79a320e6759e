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

// Bytes gathered before they are written, and the size of the probe past a cut-short file's end.
constexpr std::size_t kBufferBytes = 64 * 1024;
// The failure of a file that came out short for a reason the file system no longer tells.
constexpr int kCutShort = -1;

std::string describeFailure(const fs::path& path, int code) {
  const std::string reason = code == kCutShort ? "the file was cut short"
                                               : std::error_code(code, std::generic_category()).message();
  return "Cannot write " + path.string() + ": " + reason;
}

std::string describeReadFailure(const fs::path& path, int code) {
  return "Cannot read " + path.string() + ": " + std::error_code(code, std::generic_category()).message();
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
  StagedWriter writer;
  if (!writer.open(target, suffix, error)) return std::nullopt;
  writer.write(bytes);
  return writer.finish(error);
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
  StagedWriter writer;
  if (!writer.open(path, {}, error)) return false;
  writer.write(bytes);
  return writer.commit(error);
}

bool copyFileSafely(const fs::path& from, const fs::path& to, std::string* error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat source {};
  if (in < 0 || ::fstat(in, &source) != 0) {
    if (error) *error = describeReadFailure(from, errno);
    if (in >= 0) ::close(in);
    return false;
  }
  struct stat old {};
  const bool replacing = ::stat(to.c_str(), &old) == 0;
  StagedWriter out;
  bool ok = out.open(to, {}, error);
  if (ok && !replacing) ::chmod(out.stagedPath().c_str(), source.st_mode & 07777);
  std::string block(kBufferBytes, '\0');
  while (ok && !out.failed()) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error) *error = describeReadFailure(from, errno);
      ok = false;
    }
    if (got <= 0) break;
    out.write(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  ::close(in);
  return ok && out.commit(error);
}

bool StagedWriter::open(const fs::path& target, std::string_view suffix, std::string* error) {
  discard();
  target_ = target;
  failure_ = 0;
  fd_ = createTempBeside(target, staged_, suffix);
  if (fd_ < 0) {
    staged_.clear();
    if (error) *error = describeFailure(target, errno);
    return false;
  }
  keepPermissions(fd_, target);
  return true;
}

void StagedWriter::write(std::string_view bytes) {
  if (fd_ < 0 || failure_ != 0) return;
  if (buffer_.size() + bytes.size() < kBufferBytes) {
    buffer_.append(bytes);
    return;
  }
  if (flushBuffer() && !writeAll(fd_, bytes)) failure_ = errno;
}

bool StagedWriter::flushBuffer() {
  if (failure_ == 0 && !writeAll(fd_, buffer_)) failure_ = errno;
  buffer_.clear();
  return failure_ == 0;
}

void StagedWriter::failCutShort() {
  if (fd_ < 0 || failure_ != 0) return;
  buffer_.clear();
  const std::string probe(kBufferBytes, '\0');
  if (::lseek(fd_, 0, SEEK_END) < 0 || !writeAll(fd_, probe)) {
    failure_ = errno;
  } else {
    failure_ = kCutShort;  // the room is there now: no reason to tell
  }
}

bool StagedWriter::close(bool toDisk, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = describeFailure(target_, EBADF);
    return false;
  }
  if (flushBuffer() && toDisk && ::fsync(fd_) != 0) failure_ = errno;
  if (::close(fd_) != 0 && failure_ == 0) failure_ = errno;
  fd_ = -1;
  if (failure_ == 0) return true;
  if (error) *error = describeFailure(target_, failure_);
  discard();
  return false;
}

std::optional<StagedFile> StagedWriter::finish(std::string* error) {
  if (!close(true, error)) return std::nullopt;
  StagedFile file{staged_, target_};
  staged_.clear();  // handed on: no longer this writer's to remove
  return file;
}

bool StagedWriter::commit(std::string* error, bool toDisk) {
  if (!close(toDisk, error)) return false;
  // A file renamed over another is written out to the disk at once by some file systems (they
  // guard the replaced file's content so): a scratch file takes the place of an old one that is
  // removed first, and waits for the disk like any new file.
  if (!toDisk) ::unlink(target_.c_str());
  if (::rename(staged_.c_str(), target_.c_str()) == 0) {
    staged_.clear();
    return true;
  }
  const int failure = errno;
  discard();
  if (error) *error = describeFailure(target_, failure);
  return false;
}

void StagedWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (!staged_.empty()) ::unlink(staged_.c_str());
  staged_.clear();
}

}  // namespace farnolia
