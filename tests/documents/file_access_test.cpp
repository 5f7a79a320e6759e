/*
 * Checks checkFileAccess, whose second argument is 0 for reading and 1 for writing and whose
 * result is 1 to go ahead and 0 to stop. In these cases only writing over an existing file asks
 * the user.
 */
#include "documents/file_access.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace farnolia {
namespace {

TEST(CheckFileAccess, CancelledOrEmptyPathsAndMissingFilesGiveZeroWithoutAsking) {
  TempFolder folder;
  const std::string missing = (folder / "missing.tpf").string();
  // The word CANCEL stands in the path's place when a file dialog was dismissed, so both modes
  // refuse it.
  EXPECT_EQ(checkFileAccess("CANCEL", 0), 0);
  EXPECT_EQ(checkFileAccess("CANCEL", 1), 0);
  EXPECT_EQ(checkFileAccess("", 0), 0);
  EXPECT_EQ(checkFileAccess("", 1), 0);
  EXPECT_EQ(checkFileAccess(missing, 0), 0);
  EXPECT_EQ(checkFileAccess(folder.path().string(), 0), 0) << "a folder is no file";
  EXPECT_EQ(checkFileAccess(missing, 1), 1) << "a new name needs no question";
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST(CheckFileAccess, ReadingAnExistingFileIsAllowed) {
  TempFolder folder;
  EXPECT_EQ(checkFileAccess(folder.write("heart.tpf", "x").string(), 0), 1);
  EXPECT_TRUE(dialogs().asked().empty());
}

// The prompt leaves out the folder, and No gives 0.
TEST(CheckFileAccess, OverwritingAsksWithTheFileNameOnly) {
  TempFolder folder;
  const std::string path = folder.write("heart.tpf", "x").string();
  const std::string prompt = "heart.tpf exists. Do you wish to overwrite it?";
  dialogs().expectMessage("File Exists", msgbox::kNo, prompt);
  EXPECT_EQ(checkFileAccess(path, 1), 0);
  dialogs().expectMessage("File Exists", msgbox::kYes, prompt);
  EXPECT_EQ(checkFileAccess(path, 1), 1);
}

}  // namespace
}  // namespace farnolia
