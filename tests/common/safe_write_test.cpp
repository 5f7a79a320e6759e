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

}  // namespace
}  // namespace farnolia
