/*
 * Checks the helpers that take paths and lists apart as text, and those that read, write, copy,
 * move, delete and list real files. The text helpers run through tables of input and expected
 * answer and touch no disk. The file helpers get a temporary folder for each test, are called with
 * string paths, and have their effect checked through std::filesystem and a raw read, so that a
 * helper is not proved by another helper alone.
 */
#include "shell/file_helpers.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// The helpers share one signature, so a plain function pointer lets one table and one loop cover
// them all. The name is kept only for the failure message.
struct PathCase {
  const char* helper;
  std::string (*function)(const std::string&);
  const char* input;
  const char* expected;
};

// Both separators count, and the last one of either kind decides: "a\b/c.tpf" gives "c.tpf". A dot
// in a folder name is no extension, so "C:\Pat.d\rose" is INVALID. Without a separator folderOf
// returns its input, and parentFolderOf does the same when the cut would leave nothing, as with
// "/x". For checkDialogResult only an empty text or exactly "CANCEL" is a cancel, so a file may be
// called Cancel.
const PathCase pathCases[] = {
    {"extensionOf", extensionOf, "rose.tpf", "tpf"},
    {"extensionOf", extensionOf, "a.b.c", "c"},
    {"extensionOf", extensionOf, "rose", "INVALID"},
    {"extensionOf", extensionOf, "rose.", "INVALID"},
    {"extensionOf", extensionOf, "", "INVALID"},
    {"extensionOf", extensionOf, "C:\\Pat.d\\Rose.TPF", "TPF"},
    {"extensionOf", extensionOf, "/home/q/.local/share/farnolia/Patterns/rose", "INVALID"},
    {"extensionOf", extensionOf, "C:\\Pat.d\\rose", "INVALID"},
    {"baseNameOf", baseNameOf, "C:\\Pat\\Rose.TPF", "C:\\Pat\\Rose"},
    {"baseNameOf", baseNameOf, "Rose", "Rose"},
    {"baseNameOf", baseNameOf, "/a/Quilts/b.c.qlt", "/a/Quilts/b.c"},
    {"baseNameOf", baseNameOf, "/home/q/.local/Patterns/rose", "/home/q/.local/Patterns/rose"},
    {"baseNameOf", baseNameOf, "/a/.hidden", "/a/.hidden"},
    {"fileNameOf", fileNameOf, "C:\\a\\b.tpf", "b.tpf"},
    {"fileNameOf", fileNameOf, "b.tpf", "b.tpf"},
    {"fileNameOf", fileNameOf, "C:\\a\\", ""},
    {"fileNameOf", fileNameOf, "/a/B.tpf", "B.tpf"},
    {"fileNameOf", fileNameOf, "a\\b/c.tpf", "c.tpf"},
    {"folderOf", folderOf, "C:\\a\\b.tpf", "C:\\a\\"},
    {"folderOf", folderOf, "/Home/a/b.tpf", "/Home/a/"},
    {"folderOf", folderOf, "b.tpf", "b.tpf"},
    {"parentFolderOf", parentFolderOf, "C:\\a\\b.tpf", "C:\\a"},
    {"parentFolderOf", parentFolderOf, "/a/b/", "/a/b"},
    {"parentFolderOf", parentFolderOf, "\\x", "\\x"},
    {"parentFolderOf", parentFolderOf, "/x", "/x"},
    {"parentFolderOf", parentFolderOf, "x", "x"},
    {"addBackslash", addBackslash, "/a/B", "/a/B/"},
    {"addBackslash", addBackslash, "/a/B/", "/a/B/"},
    {"addBackslash", addBackslash, "C:\\a\\", "C:\\a\\"},
    {"checkDialogResult", checkDialogResult, "CANCEL", "CANCEL"},
    {"checkDialogResult", checkDialogResult, "", "CANCEL"},
    {"checkDialogResult", checkDialogResult, "/q/Patterns/Cancel.tpf", "OK"},
    {"checkDialogResult", checkDialogResult, "C:\\q\\cancel", "OK"},
    {"checkDialogResult", checkDialogResult, "/q/Patterns/rose.tpf", "OK"},
};

TEST(PathHelpers, GiveTheNamedPartsWithEitherSeparatorAndKeepCase) {
  for (const auto& row : pathCases) {
    EXPECT_EQ(row.function(row.input), row.expected) << row.helper << "(\"" << row.input << "\")";
  }
}

// Each call removes the first name together with its "::" from the list. A last name without the
// delimiter is taken whole, and an empty list marks the end.
TEST(PathHelpers, PopListItemTakesNamesInOrder) {
  std::string list = "Feathers::Hearts::";
  EXPECT_EQ(popListItem(list), "Feathers");
  EXPECT_EQ(list, "Hearts::");
  EXPECT_EQ(popListItem(list), "Hearts");
  EXPECT_EQ(list, "");
  list = "last";
  EXPECT_EQ(popListItem(list), "last");
  EXPECT_EQ(list, "");
}

// A delimiter at position 0 or 1 counts as not found. "ab::c" has it at position 2 and is cut into
// "ab" and "c"; "a::b" has it at 1, so the answer is DONE and both token and text are emptied,
// including the "b".
TEST(PathHelpers, NextTokenCutsAtTheDelimiterUnlessItStandsFirstOrSecond) {
  struct Row {
    const char* text;
    const char* answer;
    const char* token;
    const char* rest;
  };
  const Row rows[] = {
      {"COPY::Patterns\\a.tpf", "NOT DONE", "COPY", "Patterns\\a.tpf"},
      {"ab::c", "NOT DONE", "ab", "c"},
      {"a::b", "DONE", "", ""},
      {"::b", "DONE", "", ""},
      {"no delimiter", "DONE", "", ""},
  };
  for (const auto& row : rows) {
    std::string text = row.text;
    // The old value shows that the token is overwritten even when the answer is DONE.
    std::string token = "old";
    EXPECT_EQ(nextToken(text, "::", token), row.answer) << row.text;
    EXPECT_EQ(token, row.token) << row.text;
    EXPECT_EQ(text, row.rest) << row.text;
  }
}

class FileHelpersTest : public ::testing::Test {
 protected:
  // The helpers take strings, while folder / name gives the path used for checking.
  std::string at(const std::string& relative) const { return (folder.path() / relative).string(); }
  TempFolder folder;
};

TEST_F(FileHelpersTest, TextFilesAreCrLfAndWindows1252OnDisk) {
  // The longer first text would leave a tail behind if the second write did not truncate the file.
  writeTextFile(at("note.txt"), "old content that is longer");
  writeTextFile(at("note.txt"), "Caf\xC3\xA9\r\nline two");
  // In memory the text is UTF-8, so the two bytes C3 A9 become the single byte E9 on disk. A line
  // end is added after the last line.
  EXPECT_EQ(readWholeFileForTest(folder / "note.txt"), "Caf\xE9\r\nline two\r\n");
  EXPECT_EQ(readTextFile(at("note.txt")), "Caf\xC3\xA9\r\nline two\r\n");
  EXPECT_EQ(readWholeFile(at("note.txt")), "Caf\xC3\xA9\r\nline two\r\n");

  folder.write("lf.txt", "a\nb");
  // Bare line feeds come back as \r\n, and the unfinished last line gets one too.
  EXPECT_EQ(readTextFile(at("lf.txt")), "a\r\nb\r\n");
}

// The pairs differ on purpose: readTextFile throws where readWholeFile gives an empty text, and a
// copy throws where a move does nothing.
TEST_F(FileHelpersTest, MissingFilesAreAnErrorOnlyWhereTheFileMustExist) {
  EXPECT_FALSE(fileExists(at("missing.txt")));
  EXPECT_THROW(readTextFile(at("missing.txt")), FileError);
  EXPECT_EQ(readWholeFile(at("missing.txt")), "");
  EXPECT_NO_THROW(deleteFile(at("missing.txt")));
  EXPECT_THROW(copyFileIfMissing(at("missing.txt"), at("copy.txt")), FileError);
  EXPECT_NO_THROW(moveFileIfMissing(at("missing.txt"), at("moved.txt")));
  EXPECT_FALSE(fs::exists(folder / "copy.txt"));
  EXPECT_FALSE(fs::exists(folder / "moved.txt"));
  // Only the last level is created; the missing parent "no" is an error.
  EXPECT_THROW(createFolderIfMissing(at("no/parent")), FileError);
  EXPECT_THROW(writeTextFile(at("no/parent/x.txt"), "x"), FileError);
}

TEST_F(FileHelpersTest, CopyAndMoveNeverOverwriteAnExistingTarget) {
  folder.write("source.txt", "new");
  folder.write("target.txt", "old");
  copyFileIfMissing(at("source.txt"), at("target.txt"));
  moveFileIfMissing(at("source.txt"), at("target.txt"));
  EXPECT_EQ(readWholeFileForTest(folder / "target.txt"), "old");
  // The move was skipped as a whole: the source is not deleted when the target already exists.
  EXPECT_TRUE(fs::exists(folder / "source.txt"));

  copyFileIfMissing(at("source.txt"), at("copy.txt"));
  moveFileIfMissing(at("source.txt"), at("moved.txt"));
  EXPECT_EQ(readWholeFileForTest(folder / "copy.txt"), "new");
  EXPECT_EQ(readWholeFileForTest(folder / "moved.txt"), "new");
  EXPECT_FALSE(fs::exists(folder / "source.txt"));
}

TEST_F(FileHelpersTest, DeleteFileLeavesFoldersAlone) {
  folder.write("Sub/inner.txt", "x");
  fs::create_directory(folder / "Empty");
  deleteFile(at("Sub"));
  // The empty folder is a case of its own, because std::filesystem::remove would delete it.
  deleteFile(at("Empty"));
  EXPECT_TRUE(fs::exists(folder / "Sub/inner.txt"));
  EXPECT_TRUE(fs::is_directory(folder / "Empty"));
  // Backslashes in the path are accepted on every platform.
  deleteFile(at("Sub\\inner.txt"));
  EXPECT_FALSE(fs::exists(folder / "Sub/inner.txt"));
}

TEST_F(FileHelpersTest, RecreateFolderEmptiesItAndCreatesAMissingOne) {
  folder.write("Work/a.txt", "a");
  folder.write("Work/Deep/b.txt", "b");
  // Leaves the file readable only, so the emptying must also cope with files that may not be
  // written.
  fs::permissions(folder / "Work/a.txt", fs::perms::owner_read);
  recreateFolder(at("Work"));
  EXPECT_TRUE(fs::is_directory(folder / "Work"));
  EXPECT_TRUE(fs::is_empty(folder / "Work"));
  recreateFolder(at("Fresh"));
  EXPECT_TRUE(fs::is_directory(folder / "Fresh"));
}

TEST_F(FileHelpersTest, ListFolderNamesFilesOrFoldersAndCountsThem) {
  folder.write("List/b.TPF", "");
  folder.write("List/a.tpf", "");
  folder.write("List/readme", "");
  folder.write("List/Feathers/c.tpf", "");
  fs::create_directory(folder / "List/Hearts");

  // The count is added to, not set, so it starts at 1 to show the difference: 1 + 3 files = 4, + 2
  // folders = 6, + 2 patterns = 8.
  int count = 1;
  // "*.*" also matches "readme", which has no dot. Names come sorted, each followed by "::", the
  // form popListItem takes apart.
  EXPECT_EQ(listFolder(at("List") + "\\*.*", false, count), "a.tpf::b.TPF::readme::");
  EXPECT_EQ(count, 4);
  EXPECT_EQ(listFolder(at("List") + "/*.*", true, count), "Feathers::Hearts::");
  EXPECT_EQ(count, 6);
  // The pattern ignores case, so b.TPF is listed, with its own spelling kept.
  EXPECT_EQ(listFolder(at("List") + "/*.tpf", false, count), "a.tpf::b.TPF::");
  EXPECT_EQ(count, 8);
  // A missing folder is treated like an empty one: no names, no error, and the count stays at 8.
  EXPECT_EQ(listFolder(at("Missing") + "/*.*", false, count), "");
  EXPECT_EQ(listFolder(at("List/Hearts") + "/*.*", false, count), "");
  EXPECT_EQ(count, 8);
}

}  // namespace
}  // namespace farnolia
