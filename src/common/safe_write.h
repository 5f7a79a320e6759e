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

}  // namespace farnolia
