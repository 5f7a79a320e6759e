/*
 * Implements the path, file and folder helpers that the dialogs and other callers share. The path
 * functions cut and join texts without looking at the disk; the file functions pass their paths
 * through nativePath before the file system sees them. Failures are handled in two ways:
 * operations whose result the caller depends on throw FileError with the path in the message,
 * while lookups, deletion and listing report nothing and give an empty or unchanged result. Lists
 * of names travel as one text with "::" after each name, built by listFolder and taken apart by
 * popListItem.
 */
#include "shell/file_helpers.h"

#include "common/paths.h"
#include "common/safe_write.h"
#include "common/text_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace farnolia {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string::size_type lastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

// Position of the "." that starts the file name's extension, or npos.
std::string::size_type extensionDot(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return std::string::npos;
  const auto separator = lastSeparator(path);
  // The last dot belongs to a folder when a separator follows it, as in "old.files/star", so the
  // name has no extension.
  if (separator != std::string::npos && dot < separator) return std::string::npos;
  return dot;
}

// Matches a name against a pattern with * and ? without regard to case; "*.*" matches every
// name, with or without a dot.
bool wildcardMatches(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  const auto same = [](char a, char b) {
    // tolower needs a value in the range of unsigned char; a plain char above 127 may be negative,
    // which is undefined behaviour.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  std::size_t p = 0, n = 0, starAt = std::string::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The "*" first stands for no characters at all; resumeAt marks where the name continues if
      // that guess fails.
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string::npos) {
      // For "*.tpf" and "a.b.tpf" the first "." matches but "t" fails on "b", so the search
      // resumes at "b" and succeeds at the second ".".
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string errorText(const std::string& what, const std::string& path, const std::error_code& ec) {
  return what + " " + path + ": " + ec.message();
}

}  // namespace

std::string addBackslash(const std::string& path) {
  // An empty path is left empty because a lone "/" would mean the root folder.
  if (path.empty() || isSeparator(path.back())) return path;
  return path + '/';
}

std::string fileNameOf(const std::string& path) {
  const auto separator = lastSeparator(path);
  if (separator == std::string::npos) return path;
  return path.substr(separator + 1);
}

std::string folderOf(const std::string& path) {
  const auto separator = lastSeparator(path);
  if (separator == std::string::npos) return path;
  return path.substr(0, separator + 1);
}

std::string parentFolderOf(const std::string& path) {
  const auto separator = lastSeparator(path);
  // For "/name" the cut would leave an empty text, so the path is returned whole.
  if (separator == std::string::npos || separator == 0) return path;
  return path.substr(0, separator);
}

std::string extensionOf(const std::string& name) {
  const auto dot = extensionDot(name);
  if (dot == std::string::npos || dot + 1 == name.size()) return "INVALID";
  return name.substr(dot + 1);
}

// Removes one extension only: "p/star.tpf.bmp" gives "p/star.tpf". A name such as ".bmp" is kept,
// since cutting at its first character would leave no name.
std::string baseNameOf(const std::string& path) {
  const auto dot = extensionDot(path);
  const auto nameStart = lastSeparator(path) == std::string::npos ? 0 : lastSeparator(path) + 1;
  if (dot == std::string::npos || dot == nameStart) return path;
  return path.substr(0, dot);
}

std::string fileNotReadText(const std::string& kind, const std::string& path,
                            const std::string& reason, const std::string& advice) {
  return "The " + kind + " " + fileNameOf(path) + " could not be read. " + reason + " " + advice;
}

std::string checkDialogResult(const std::string& path) {
  if (path.empty() || path == dialogCancelAnswer) return "CANCEL";
  return "OK";
}

// Taking items from "a::b::" gives "a", then "b", and then the list is empty, so a caller can loop
// until it is. Text after the last "::" counts as a final item.
std::string popListItem(std::string& list) {
  const auto at = list.find("::");
  if (at == std::string::npos) {
    std::string item;
    item.swap(list);
    return item;
  }
  std::string item = list.substr(0, at);
  list.erase(0, at + 2);
  return item;
}

std::string nextToken(std::string& text, const std::string& delimiter, std::string& token) {
  const auto at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  // With "," as the delimiter, "ab,cd" gives the token "ab" and leaves "cd", but "a,b" ends the
  // scan, as its delimiter is at position 1. The rest after the last delimiter is discarded, not
  // returned as a token.
  if (at == std::string::npos || at < 2) {
    text.clear();
    token.clear();
    return "DONE";
  }
  token = text.substr(0, at);
  text.erase(0, at + delimiter.size());
  return "NOT DONE";
}

fs::path nativePath(const std::string& path) { return pathFromStored(path); }

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(nativePath(path), ec);
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::string error;
  // The CR LF is added whatever the text ends with, so a text that already ends in one gets a
  // second.
  if (!writeFileSafely(nativePath(path), utf8ToCp1252(text) + "\r\n", &error)) {
    throw FileError("Could not write " + path + ": " + error);
  }
}

std::string readTextFile(const std::string& path) {
  std::vector<std::string> lines;
  std::string error;
  // For a missing file the reader is not called and error stays empty, so the message then ends
  // after the path.
  if (!fileExists(path) || !readTextLines(nativePath(path), lines, &error)) {
    throw FileError("Could not read " + path + (error.empty() ? "" : ": " + error));
  }
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string readWholeFile(const std::string& path) {
  if (!fileExists(path)) return {};
  // Binary mode keeps the line ends as they are on disk, unlike readTextFile, which rebuilds them.
  std::ifstream in(nativePath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in && !in.eof()) return {};
  return cp1252ToUtf8(content.str());
}

void deleteFile(const std::string& path) {
  std::error_code ec;
  const auto target = nativePath(path);
  // symlink_status looks at a link itself, so a link to a folder is not taken for a folder; the
  // link is removed and the folder it points to stays.
  if (path.empty() || fs::is_directory(fs::symlink_status(target, ec))) return;
  fs::remove(target, ec);
}

void copyFileIfMissing(const std::string& source, const std::string& target) {
  std::error_code ec;
  // A link at the target counts as existing even when what it points to is gone, so it is not
  // replaced.
  if (fs::exists(fs::symlink_status(nativePath(target), ec))) return;
  if (!fs::is_regular_file(nativePath(source), ec)) {
    throw FileError("The file " + source + " is missing.");
  }
  std::string error;
  if (!copyFileSafely(nativePath(source), nativePath(target), &error)) {
    throw FileError("Could not copy " + source + " to " + target + ": " + error);
  }
}

void moveFileIfMissing(const std::string& source, const std::string& target) {
  std::error_code ec;
  const auto from = nativePath(source);
  const auto to = nativePath(target);
  if (!fs::exists(fs::symlink_status(from, ec))) return;
  // This test has to come before the rename, because rename can replace an existing file without
  // an error.
  if (fs::exists(fs::symlink_status(to, ec))) return;
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    // Another file system: copy (the target appears only whole), then remove the source.
    std::string error;
    if (!copyFileSafely(from, to, &error)) throw FileError("Could not move " + source + " to " + target + ": " + error);
    ec.clear();
    // If the source cannot be removed, the error is thrown below although the complete copy is
    // already at the target.
    fs::remove(from, ec);
  }
  if (ec) throw FileError(errorText("Could not move " + source + " to", target, ec));
}

void createFolderIfMissing(const std::string& folder) {
  std::error_code ec;
  const auto path = nativePath(folder);
  if (fs::is_directory(path, ec)) return;
  fs::create_directory(path, ec);
  if (ec) throw FileError(errorText("Could not create the folder", folder, ec));
}

void recreateFolder(const std::string& folder) {
  std::error_code ec;
  const auto path = nativePath(folder);
  fs::remove_all(path, ec);
  // Must stop here on failure: createFolderIfMissing accepts an existing folder and would leave
  // the old contents in it. A folder that was missing from the start is no error for remove_all.
  if (ec) throw FileError(errorText("Could not delete the folder", folder, ec));
  createFolderIfMissing(folder);
}

std::string listFolder(const std::string& searchPattern, bool foldersWanted, int& count) {
  const std::string pattern = fileNameOf(searchPattern);
  // folderOf returns its input when there is no separator, so a bare pattern such as "*.tpf" is
  // looked up in the current folder.
  const auto folder = nativePath(folderOf(searchPattern) == searchPattern ? std::string(".")
                                                                          : folderOf(searchPattern));
  std::error_code ec;
  std::vector<std::string> names;
  // A folder that cannot be opened sets ec and the loop does not start; an error on the way ends
  // it and keeps the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError) != foldersWanted) continue;
    const std::string name = it->path().filename().string();
    if (wildcardMatches(pattern, name)) names.push_back(name);
  }
  // The file system gives entries in no fixed order. This sort compares character codes, so "B"
  // comes before "a".
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& name : names) list += name + "::";
  // Adds to the caller's count, so it must be set to zero beforehand unless several listings are
  // to be totalled.
  count += static_cast<int>(names.size());
  return list;
}

}  // namespace farnolia
