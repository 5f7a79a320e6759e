/*
 * Converts names in stored notation to std::filesystem paths and takes paths apart by their text
 * alone, without touching the disk.
 */
#include "common/paths.h"

#include <algorithm>

namespace farnolia {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

fs::path pathFromStored(std::string_view stored) {
  std::string text(stored);
  std::replace(text.begin(), text.end(), '\\', '/');
  return fs::path(text);
}

fs::path joinPath(const fs::path& folder, std::string_view relative) {
  while (!relative.empty() && isSeparator(relative.front())) relative.remove_prefix(1);
  // With an absolute right side operator/ would discard the folder, hence the stripping above. An
  // empty name gives the folder with a trailing separator.
  return folder / pathFromStored(relative);
}

std::string pathFileName(const fs::path& path) { return path.filename().string(); }

std::string pathBaseName(const fs::path& path) { return path.stem().string(); }

std::string pathExtension(const fs::path& path) { return path.extension().string(); }

fs::path pathFolder(const fs::path& path) { return path.parent_path(); }

fs::path pathParent(const fs::path& folder) {
  // "a/b/" has an empty file name, so its first parent_path is only "a/b"; the second one gives
  // "a".
  const fs::path withoutTrailing = folder.has_filename() ? folder : folder.parent_path();
  return withoutTrailing.parent_path();
}

bool extensionIs(const fs::path& path, std::string_view extension) {
  const std::string actual = pathExtension(path);
  // The four-iterator form also compares lengths, so ".tp" does not match ".tpf".
  return std::equal(actual.begin(), actual.end(), extension.begin(), extension.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

}  // namespace farnolia
