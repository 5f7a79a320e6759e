#pragma once

#include <filesystem>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace farnolia {

// Replaces the file's content with `bytes` so that a failure never leaves half a file: the
// bytes go to a new temp file beside it, are flushed to disk, and the temp file is renamed
// over the old one (which keeps its permission bits in the new file). On failure returns
// false, sets *error, leaves the old file untouched and no temp file behind.
bool writeFileSafely(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);

// Copies the file `from` to `to` the same way: staged beside `to` and renamed over it when whole.
// A new file takes the permission bits of `from` (a script stays runnable), a replaced one keeps
// its own. On failure *error names the file and the reason, and `to` is as it was.
bool copyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string* error = nullptr);

// Files that must change together (a document and the files beside it that belong to it): each
// is first staged whole beside its target, and put in place only when every one is staged.
struct StagedFile {
  std::filesystem::path staged;
  std::filesystem::path target;
};

// Writes the bytes to a new temp file beside `target`, flushed to disk, with the target's
// permission bits; its name ends in `suffix` (so a reader that goes by the extension takes it).
// On failure nothing is left behind, *error names the target and the reason, and the answer is
// empty.
std::optional<StagedFile> stageFileBeside(const std::filesystem::path& target,
                                          std::string_view bytes, std::string_view suffix = {},
                                          std::string* error = nullptr);

// Renames every staged file over its target, all or none: when one cannot be put in place, the
// targets already replaced get their old files back (a target that did not exist is removed).
// The staged files are gone afterwards either way.
bool replaceFilesTogether(const std::vector<StagedFile>& files, std::string* error = nullptr);

// Removes the staged files (a save given up before its files were put in place).
void discardStagedFiles(const std::vector<StagedFile>& files);

// A file written a piece at a time (or by someone else through its path) beside its target and
// put in place only when whole: the temp file is made by open, filled by write, flushed and
// renamed over the target by commit. Whatever is not committed is removed, at the latest when
// the writer goes. Failures name the target and the reason.
class StagedWriter {
 public:
  StagedWriter() = default;
  ~StagedWriter() { discard(); }
  StagedWriter(const StagedWriter&) = delete;
  StagedWriter& operator=(const StagedWriter&) = delete;

  // Makes a new temp file beside `target`, its name ending in `suffix`, with the target's
  // permission bits. An unfinished file of this writer is discarded first.
  bool open(const std::filesystem::path& target, std::string_view suffix = {},
            std::string* error = nullptr);
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& stagedPath() const { return staged_; }
  // Appends the bytes (buffered). After a failure the writer takes nothing more, and commit
  // reports the failure.
  void write(std::string_view bytes);
  bool failed() const { return failure_ != 0; }
  // For a staged file that someone else wrote through its path and that came out short: the
  // file system is asked why by writing on past its end (it answers as it answered them), and
  // the staging is failed with that reason.
  void failCutShort();
  // Flushes the file (to the disk too, unless `toDisk` is false: a scratch file that is written
  // again each time need not wait for it), closes it and renames it over the target. On
  // failure the target is as it was and the temp file is gone. A scratch file replaces its
  // target by removing it first and renaming the whole new file in, so that nothing writes it
  // out at once; should that rename fail, the target is gone rather than as it was.
  bool commit(std::string* error = nullptr, bool toDisk = true);
  // Flushes and closes the file but leaves it staged for replaceFilesTogether.
  std::optional<StagedFile> finish(std::string* error = nullptr);
  // Removes the temp file unless it was committed or handed on.
  void discard();

 private:
  bool flushBuffer();
  bool close(bool toDisk, std::string* error);

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path staged_;
  std::string buffer_;
  int failure_ = 0;
};

}  // namespace farnolia
