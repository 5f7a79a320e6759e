#include "common/safe_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileSafely, CreatesAndReplacesLeavingNoTempFile) {
  TempFolder folder;
  const auto path = folder / "quilt.qlt";
  std::string error;
  ASSERT_TRUE(writeFileSafely(path, "first", &error)) << error;
  EXPECT_EQ(readWholeFileForTest(path), "first");
  ASSERT_TRUE(writeFileSafely(path, std::string("a\0b", 3), &error)) << error;
  EXPECT_EQ(readWholeFileForTest(path), std::string("a\0b", 3));
  ASSERT_TRUE(writeFileSafely(path, "", &error)) << error;
  EXPECT_EQ(readWholeFileForTest(path), "");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"quilt.qlt"});
}

TEST(WriteFileSafely, ReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  const auto path = folder.write("prefs", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeFileSafely(path, "new"));
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteFileSafely, FailedRenameLeavesTheOldEntryAndNoTemp) {
  TempFolder folder;
  // A directory in the file's place makes the final rename fail after the temp file is written.
  const auto target = folder / "pattern.tpf";
  folder.write("pattern.tpf/inside.txt", "untouched");
  std::string error;
  EXPECT_FALSE(writeFileSafely(target, "new content", &error));
  EXPECT_NE(error.find("pattern.tpf"), std::string::npos) << error;
  EXPECT_EQ(readWholeFileForTest(target / "inside.txt"), "untouched");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"pattern.tpf"});
}

TEST(WriteFileSafely, UnwritableFolderFailsWithoutCreatingAnything) {
  TempFolder folder;
  const auto notAFolder = folder.write("plain.txt", "old");
  for (const auto& target : {folder / "missing" / "x.qlt", notAFolder / "x.qlt"}) {
    std::string error;
    EXPECT_FALSE(writeFileSafely(target, "new", &error)) << target;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(readWholeFileForTest(notAFolder), "old");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"plain.txt"});
}

// Files that belong together are put in place all or none: when the second cannot be placed,
// the first gets its old file back (or none, where it had none) and nothing staged is left.
TEST(ReplaceFilesTogether, AllOrNone) {
  for (const bool firstExisted : {true, false}) {
    SCOPED_TRACE(firstExisted ? "first file replaced" : "first file new");
    TempFolder folder;
    const auto first = folder / "Heart.tpf";
    if (firstExisted) folder.write("Heart.tpf", "old pattern");
    // A directory in the second file's place makes its rename fail.
    folder.write("Heart.tpf.bmp/inside", "untouched");
    const auto before = namesIn(folder.path());
    std::string error;
    const auto pattern = stageFileBeside(first, "new pattern", ".tpf", &error);
    const auto picture = stageFileBeside(folder / "Heart.tpf.bmp", "new picture", ".bmp", &error);
    ASSERT_TRUE(pattern && picture) << error;
    EXPECT_TRUE(pattern->staged.string().ends_with(".tpf"));
    EXPECT_FALSE(replaceFilesTogether({*pattern, *picture}, &error));
    EXPECT_NE(error.find("Heart.tpf.bmp"), std::string::npos) << error;
    EXPECT_EQ(namesIn(folder.path()), before);
    if (firstExisted) {
      EXPECT_EQ(readWholeFileForTest(first), "old pattern");
    }
  }
  TempFolder folder;
  folder.write("a", "old a");
  std::string error;
  const auto a = stageFileBeside(folder / "a", "new a", {}, &error);
  const auto b = stageFileBeside(folder / "b", "new b", {}, &error);
  ASSERT_TRUE(a && b) << error;
  ASSERT_TRUE(replaceFilesTogether({*a, *b}, &error)) << error;
  EXPECT_EQ(readWholeFileForTest(folder / "a"), "new a");
  EXPECT_EQ(readWholeFileForTest(folder / "b"), "new b");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace farnolia
