#include "common/safe_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/file_size_limit.h"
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

// A file written a piece at a time arrives byte for byte, whatever the sizes of the pieces
// (small ones gathered, large ones written through); one never committed leaves nothing.
TEST(StagedWriter, PiecesArriveInOrderAndAnUncommittedFileLeavesNothing) {
  TempFolder folder;
  const auto path = folder.write("stitches.stmp", "old");
  std::string expected;
  {
    StagedWriter writer;
    ASSERT_TRUE(writer.open(path));
    for (const std::size_t size : {10u, 40000u, 40000u, 100000u, 3u}) {
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      writer.write(piece);
      expected += piece;
    }
    EXPECT_EQ(readWholeFileForTest(path), "old") << "nothing is in place before the commit";
    std::string error;
    ASSERT_TRUE(writer.commit(&error)) << error;
  }
  EXPECT_EQ(readWholeFileForTest(path), expected);
  {
    StagedWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.write("given up");
  }
  EXPECT_EQ(readWholeFileForTest(path), expected);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"stitches.stmp"});
}

// A scratch file (not waited for on the disk) takes the place of the old one or of none, with the
// old one's permission bits, and leaves nothing else behind.
TEST(StagedWriter, AScratchFileTakesThePlaceOfTheOldOne) {
  for (const bool oldOne : {true, false}) {
    SCOPED_TRACE(oldOne);
    TempFolder folder;
    const auto path = folder / "stitches1.stmp";
    if (oldOne) {
      folder.write("stitches1.stmp", "the last print's stitches");
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
    StagedWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.write("this print's");
    std::string error;
    ASSERT_TRUE(writer.commit(&error, false)) << error;
    EXPECT_EQ(readWholeFileForTest(path), "this print's");
    if (oldOne) {
      EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"stitches1.stmp"});
  }
}

// A file someone else wrote through the staged path and that came out short is failed with the
// file system's own reason when it still has one, and never put in place.
TEST(StagedWriter, AFileCutShortIsFailedWithTheReason) {
  TempFolder folder;
  const auto path = folder.write("print.pdf", "old print");
  for (const bool stillFull : {true, false}) {
    SCOPED_TRACE(stillFull ? "the disk is still full" : "there is room again");
    StagedWriter writer;
    ASSERT_TRUE(writer.open(path, ".pdf"));
    std::string error;
    if (stillFull) {
      const FileSizeLimit full(16);
      writer.failCutShort();
    } else {
      writer.failCutShort();
    }
    EXPECT_FALSE(writer.commit(&error));
    EXPECT_EQ(error, "Cannot write " + path.string() + (stillFull ? ": File too large" : ": the file was cut short"));
    EXPECT_EQ(readWholeFileForTest(path), "old print");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"print.pdf"});
  }
}

}  // namespace
}  // namespace farnolia
