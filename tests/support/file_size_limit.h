#pragma once

// Files this process writes may grow to a given size and no further while the limit lives: a
// write past it fails (EFBIG) as a write to a full disk does, part way through the file.

#include <csignal>

#include <sys/resource.h>

namespace farnolia {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // The signal would end the process; ignored, the write fails instead.
    handlerBefore_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handlerBefore_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*handlerBefore_)(int) = SIG_DFL;
};

}  // namespace farnolia
