/*
 * Tests that the work folders are created below the program folder, that their paths can be joined
 * with a file name, and that a failure is reported. The program folder is a setting shared by the
 * whole process, so a test that moves it has to put it back.
 */
#include "documents/work_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_folder.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

TEST(WorkFolders, CreatesTheMissingFoldersAndKeepsWhatExists) {
  const fs::path home = programFolder();
  // One folder exists beforehand and another holds a file, so the start meets existing and missing
  // folders at once.
  fs::create_directories(home / "Undo");
  TempFolder scratch;
  const fs::path leftOver = home / "tmp" / "left.tpf";
  fs::create_directories(leftOver.parent_path());
  std::filesystem::copy_file(scratch.write("x", "old"), leftOver);

  EXPECT_TRUE(initWorkFolders());
  for (const char* name : {"tmp", "Patterns", "Undo", "Quilts"}) {
    EXPECT_TRUE(fs::is_directory(home / name)) << name;
  }
  EXPECT_EQ(readWholeFileForTest(leftOver), "old");
  EXPECT_TRUE(initWorkFolders()) << "a second start changes nothing";
  EXPECT_EQ(readWholeFileForTest(leftOver), "old");
}

TEST(WorkFolders, PathsEndInASeparatorSoThatANameCanFollow) {
  ASSERT_TRUE(initWorkFolders());
  const std::string tmp = workFolderPath("tmp");
  // The empty last part adds the separator; path comparison tells "tmp" from "tmp/".
  EXPECT_EQ(fs::path(tmp), programFolder() / "tmp" / "");
  EXPECT_EQ(tempPatternPath, tmp + "TempLintavo.tpf");
  ASSERT_TRUE(enterWorkFolder("tmp"));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), programFolder() / "tmp"));
}

TEST(WorkFolders, AFolderThatCannotBeCreatedIsReported) {
  TempFolder scratch;
  const fs::path blocked = scratch / "home";
  scratch.write("home/Undo", "a file where the folder belongs");
  const fs::path before = programFolder();
  setProgramFolder(blocked);
  dialogs().expectMessage("Work Folders", msgbox::kOk);
  EXPECT_FALSE(initWorkFolders());
  // Quilts exists although Undo was blocked, so one failure does not stop the other folders from
  // being created.
  EXPECT_TRUE(fs::is_directory(blocked / "Quilts"));
  setProgramFolder(before);
}

}  // namespace
}  // namespace farnolia
