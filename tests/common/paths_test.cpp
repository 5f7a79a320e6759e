/*
 * Checks how stored names with either slash become paths, how a path is cut into name parts, and
 * how extensions are compared. The inputs are fixed strings and no test creates a file.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

TEST(Paths, StoredNamesAcceptBothSeparators) {
  EXPECT_EQ(pathFromStored("supt\\auxfiles\\x.xml"), fs::path("supt/auxfiles/x.xml"));
  EXPECT_EQ(pathFromStored("Patterns/Flowers\\Rose.TPF"), fs::path("Patterns/Flowers/Rose.TPF"));
  EXPECT_EQ(joinPath("/home/q", "supt\\Preferences\\Preferences"),
            fs::path("/home/q/supt/Preferences/Preferences"));
}

// A leading separator in the second part must not make it absolute: the plain path operator /
// would drop "/home/q" and give "/Undo/Undo1.qlt".
TEST(Paths, JoinStaysUnderTheFolder) {
  EXPECT_EQ(joinPath("/home/q", "\\Undo\\Undo1.qlt"), fs::path("/home/q/Undo/Undo1.qlt"));
  EXPECT_EQ(joinPath("/home/q/", "//tmp"), fs::path("/home/q/tmp"));
}

TEST(Paths, NamePartsKeepTheirCase) {
  struct Row {
    const char* path;
    const char* fileName;
    const char* baseName;
    const char* extension;
    const char* folder;
  };
  // The extension starts at the last dot, so "star.tpf.bmp" gives "star.tpf" and ".bmp". A dot
  // that opens the name starts no extension, while a final dot is one by itself. Base name plus
  // extension gives the file name in each row.
  const Row rows[] = {
      {"/q/Patterns/Star.TPF", "Star.TPF", "Star", ".TPF", "/q/Patterns"},
      {"/q/star.tpf.bmp", "star.tpf.bmp", "star.tpf", ".bmp", "/q"},
      {"Preferences", "Preferences", "Preferences", "", ""},
      {"/q/.hidden", ".hidden", ".hidden", "", "/q"},
      {"/q/name.", "name.", "name", ".", "/q"},
  };
  for (const auto& row : rows) {
    const fs::path path(row.path);
    EXPECT_EQ(pathFileName(path), row.fileName) << row.path;
    EXPECT_EQ(pathBaseName(path), row.baseName) << row.path;
    EXPECT_EQ(pathExtension(path), row.extension) << row.path;
    EXPECT_EQ(pathFolder(path), fs::path(row.folder)) << row.path;
  }
}

// For "/q/supt/" the standard parent_path only drops the slash and gives "/q/supt", so the
// trailing separator has to go first.
TEST(Paths, ParentOfAFolderWithOrWithoutTrailingSeparator) {
  EXPECT_EQ(pathParent("/q/supt/"), fs::path("/q"));
  EXPECT_EQ(pathParent("/q/supt"), fs::path("/q"));
}

TEST(Paths, ExtensionComparisonIgnoresCase) {
  struct Row {
    const char* path;
    const char* extension;
    bool expected;
  };
  // The name ".tpf" is all base name and has no extension, so it does not match ".tpf".
  const Row rows[] = {
      {"a/Star.TPF", ".tpf", true}, {"Star.Tpf", ".tpf", true},   {"star.tpf.bmp", ".tpf", false},
      {"star", ".tpf", false},      {"star.tp", ".tpf", false},   {"star.tpfx", ".tpf", false},
      {"x.QLT", ".qlt", true},      {".tpf", ".tpf", false},
  };
  for (const auto& row : rows) EXPECT_EQ(extensionIs(row.path, row.extension), row.expected) << row.path;
}

}  // namespace
}  // namespace farnolia
