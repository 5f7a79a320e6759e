#pragma once

// Helpers for paths, files and folders used across the whole program.
//
// Paths are texts. Names read from files may use `\` or `/` as separators; every helper here
// accepts both. Paths the program builds are joined with `/` (`addBackslash` appends `/`).
// Folder and file names keep their case.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace farnolia {

// A file or folder operation that could not be carried out. The message names the path.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a cancelled file dialog answers; no file dialog ever answers it for a real file,
// since a chosen file always comes with its folder.
inline constexpr const char* dialogCancelAnswer = "CANCEL";

// ---- Paths and names (texts only, no file system access) ----

// The path with a separator appended unless it already ends in `\` or `/`.
// An empty path stays empty.
std::string addBackslash(const std::string& path);

// The text after the last separator; the whole path when it has none.
std::string fileNameOf(const std::string& path);

// The path up to and including its last separator; the whole path when it has none.
std::string folderOf(const std::string& path);

// The path up to, without, its last separator; the whole path when it has none or when the only
// one is the first character.
std::string parentFolderOf(const std::string& path);

// The text after the last "." of the file name; "INVALID" when the name is empty, has no "." or
// ends with ".". A "." in a folder name never counts.
std::string extensionOf(const std::string& name);

// The path without the extension of its file name (the whole path when the file name has no "."
// or only one at its first character). Case is kept.
std::string baseNameOf(const std::string& path);

// "The <kind> <file name> could not be read. <reason> <advice>": the text of a refused read,
// the reason saying in plain words what is wrong and where.
std::string fileNotReadText(const std::string& kind, const std::string& path,
                            const std::string& reason, const std::string& advice);

// "CANCEL" when the text is what a cancelled dialog answers (or empty), else "OK".
std::string checkDialogResult(const std::string& path);

// The text before the first "::"; the list loses that text and the "::". When the list holds no
// "::", the whole list is the item and the list becomes empty.
std::string popListItem(std::string& list);

// "NOT DONE" with the token set to the text before the first delimiter and the text cut after
// it; "DONE" with text and token both emptied when the delimiter is missing or begins at the
// first or second character.
std::string nextToken(std::string& text, const std::string& delimiter, std::string& token);

// The path as the file system wants it: every `\` becomes `/`.
std::filesystem::path nativePath(const std::string& path);

// ---- Files and folders ----

bool fileExists(const std::string& path);

// Writes the text followed by CR LF, replacing the file (through a temp file, so a failure
// leaves the old one). Text is UTF-8 in memory, Windows-1252 on disk. Throws FileError.
void writeTextFile(const std::string& path, const std::string& text);

// The file's lines, each followed by CR LF, in one text (UTF-8). Throws FileError when the file
// is missing or cannot be read.
std::string readTextFile(const std::string& path);

// The whole content as one text (UTF-8); empty when the file is missing or reading fails.
std::string readWholeFile(const std::string& path);

// Deletes the file when it exists; every error is ignored. Folders are never deleted.
void deleteFile(const std::string& path);

// Copies the source to the target when the target does not exist. Throws FileError when the
// source is missing or the copy fails.
void copyFileIfMissing(const std::string& source, const std::string& target);

// Moves the source to the target when the source exists and the target does not.
// Throws FileError when the move fails.
void moveFileIfMissing(const std::string& source, const std::string& target);

// Creates the folder when it does not exist; its parent must exist. Throws FileError.
void createFolderIfMissing(const std::string& folder);

// Deletes the folder with all its contents when it exists, then creates it empty.
// Throws FileError.
void recreateFolder(const std::string& folder);

// The names that match the search pattern (a folder path followed by "\*.*", or another
// pattern with * and ?, matched without regard to case): the sub-folders when foldersWanted,
// else the files; each name followed by "::", in name order. The count grows by one per name.
// An empty text and an unchanged count when nothing matches or the folder does not exist.
std::string listFolder(const std::string& searchPattern, bool foldersWanted, int& count);

}  // namespace farnolia
