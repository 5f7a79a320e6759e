#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace farnolia {

// Path helpers over std::filesystem. Names keep their case; names are UTF-8 text.

// A path stored in a file or written in the program's own notation ("supt\auxfiles\x.xml"):
// both '\' and '/' separate folders.
std::filesystem::path pathFromStored(std::string_view stored);

// The folder joined with a relative name in stored notation. Leading separators of the name
// are dropped, so the result always lies under the folder's own path.
std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view relative);

// "a/b/star.tpf" -> "star.tpf"
std::string pathFileName(const std::filesystem::path& path);
// "a/b/star.tpf" -> "star"; "a/b/.hidden" -> ".hidden"
std::string pathBaseName(const std::filesystem::path& path);
// "a/b/star.TPF" -> ".TPF"; "" when the name has none
std::string pathExtension(const std::filesystem::path& path);
// The folder that holds the file: "a/b/star.tpf" -> "a/b"
std::filesystem::path pathFolder(const std::filesystem::path& path);
// The folder above a folder, with or without a trailing separator: "a/b/" and "a/b" -> "a"
std::filesystem::path pathParent(const std::filesystem::path& folder);

// Compares the extension with `extension` (with its dot, e.g. ".tpf") ignoring ASCII case.
bool extensionIs(const std::filesystem::path& path, std::string_view extension);

}  // namespace farnolia
