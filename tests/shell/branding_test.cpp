/*
 * Checks how the branding and version files are read and how patterns and quilts are brought over
 * from an old installation, using real files under the program folder and in temporary folders.
 * The code under test hands back its results through globals such as brandingTitle,
 * updatesPageAddress and oldInstallFolder, so a value left by one call is still there at the next.
 * Windows and message boxes are answered by a script: a test registers the button press and the
 * expected message first, then starts the transfer, then looks at the files on disk. The fixture
 * swaps the process-wide program folder and puts it back afterwards.
 */
#include "shell/branding.h"

#include "platform/modal.h"
#include "platform/program_folder.h"
#include "shell/frm_directory_select.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// An empty name gives the folder itself with a trailing separator, which is how the tests below
// create it.
fs::path auxFile(const std::string& name) { return programFolder() / "supt/auxfiles" / name; }

TEST(Branding, MissingFilesAreCreatedWithTheirDefaultsAndReadBack) {
  // Removing the folder, not just the two files, makes the reader recreate the folder as well.
  fs::remove_all(programFolder() / "supt/auxfiles");
  readBrandingAndVersion();
  EXPECT_EQ(brandingTitle, "Future Use");
  EXPECT_EQ(versionText, "--");
  // The spaces inside the tags belong to the file format only: " Future Use " on disk is "Future
  // Use" in brandingTitle.
  EXPECT_EQ(readWholeFileForTest(auxFile("branding.xml")), "<Title> Future Use </Title>\r\n");
  EXPECT_EQ(readWholeFileForTest(auxFile("Version.xml")),
            "<BuildDate> -- </BuildDate>\n<ReleaseVersion> -- </ReleaseVersion>\r\n");

  // Without clearing, the values left by the first call would satisfy the checks even if the
  // second call read nothing from the new files.
  brandingTitle.clear();
  versionText.clear();
  readBrandingAndVersion();
  EXPECT_EQ(brandingTitle, "Future Use");
  EXPECT_EQ(versionText, "--");
}

TEST(Branding, ExistingFilesAreReadAsTheyAre) {
  // Another test in this file removes this folder, and a test may also run alone, so it is created
  // here.
  fs::create_directories(auxFile(""));
  // The files the program ships.
  const fs::path shipped = fs::path(FARNOLIA_SOURCE_DIR) / "share/supt/auxfiles";
  fs::copy_file(shipped / "branding.xml", auxFile("branding.xml"),
                fs::copy_options::overwrite_existing);
  fs::copy_file(shipped / "Version.xml", auxFile("Version.xml"),
                fs::copy_options::overwrite_existing);
  readBrandingAndVersion();
  EXPECT_EQ(brandingTitle, "Kestrava");
  EXPECT_EQ(updatesPageAddress, "") << "no updates page ships until the maker sets one";
  EXPECT_EQ(versionText, "1.0.0");

  // A file without the tag gives an empty text and stays as it is.
  const std::string noTag = "<Name> x </Name>\r\n";
  // Binary mode keeps the \r\n bytes exactly as given. The temporary stream closes at the end of
  // the statement, so the text is on disk before the reader opens the file.
  std::ofstream(auxFile("branding.xml"), std::ios::binary | std::ios::trunc) << noTag;
  // A leftover address shows that a read without the tag empties the global instead of leaving the
  // old value.
  updatesPageAddress = "https://left.example";
  readBrandingAndVersion();
  EXPECT_EQ(brandingTitle, "");
  EXPECT_EQ(updatesPageAddress, "");
  // Defaults are written only for a missing file; one that exists without the tag is not repaired.
  EXPECT_EQ(readWholeFileForTest(auxFile("branding.xml")), noTag);
}

TEST(Branding, TheUpdatesPageComesFromTheBrandingFile) {
  fs::create_directories(auxFile(""));
  std::ofstream(auxFile("branding.xml"), std::ios::binary | std::ios::trunc)
      << "<Title> Kestrava </Title>\r\n<UpdatesPage> https://maker.example/news </UpdatesPage>\r\n";
  readBrandingAndVersion();
  EXPECT_EQ(brandingTitle, "Kestrava");
  EXPECT_EQ(updatesPageAddress, "https://maker.example/news");

  // The placeholder that earlier versions shipped counts as no address.
  std::ofstream(auxFile("branding.xml"), std::ios::binary | std::ios::trunc)
      << "<Title> Kestrava </Title>\r\n<UpdatesPage> " << kPlaceholderUpdatesPage
      << " </UpdatesPage>\r\n";
  readBrandingAndVersion();
  EXPECT_EQ(updatesPageAddress, "");
}

// A whole path component must match the installation name, in either case, and everything after it
// is cut off. In "/old/Farnolia2/Farnolia/x/" the first candidate is longer than the name, so the
// cut comes after the second and gives "/old/Farnolia2/Farnolia/". A refused path comes back
// unchanged.
TEST(OldInstallation, CheckOldFolderCutsAfterTheInstallationFolder) {
  struct Row {
    const char* chosen;
    const char* verdict;
    const char* folder;
  };
  const Row rows[] = {
      {"/old/Farnolia/Patterns/", "OK", "/old/Farnolia/"},
      {"/old/farnolia/", "OK", "/old/farnolia/"},
      {"C:\\Old\\Farnolia\\Patterns\\", "OK", "C:\\Old\\Farnolia\\"},
      {"/old/Farnolia2/Farnolia/x/", "OK", "/old/Farnolia2/Farnolia/"},
      {"/old/Farnolia2/", "INVALID DIRECTORY", "/old/Farnolia2/"},
      {"/home/user/", "INVALID DIRECTORY", "/home/user/"},
  };
  for (const auto& row : rows) {
    // checkOldFolder rewrites its argument, so each row works on its own copy.
    std::string folder = row.chosen;
    EXPECT_EQ(checkOldFolder(folder), row.verdict) << row.chosen;
    EXPECT_EQ(folder, row.folder) << row.chosen;
  }
}

// A program folder named like an installation, so that it can be chosen as the old one.
class OldInstallationTest : public ::testing::Test {
 protected:
  // The program folder is shared by the whole test process. It is saved before the change so that
  // TearDown can restore it for later tests.
  void SetUp() override {
    savedProgramFolder_ = programFolder();
    fs::create_directories(root_ / "new/Farnolia");
    setProgramFolder(root_ / "new/Farnolia");
    // Only the path is set here; a test that needs an old installation creates it by writing files
    // below it.
    oldFolder_ = root_ / "old/Farnolia";
  }
  void TearDown() override { setProgramFolder(savedProgramFolder_); }

  // While the folder window is open: go to the folder, then press the button.
  void chooseInWindow(const fs::path& folder, const char* button) {
    // The hook has to be registered before the transfer starts, because the press must happen
    // while the window is open. The folder is captured by value, since the hook runs after this
    // method has returned. Any button text other than "OK" presses Cancel.
    onModalShown("frmDirectorySelect", [folder, button](QWidget& widget) {
      auto& window = dynamic_cast<frmDirectorySelect&>(widget);
      window.setDirectoryPath(folder.string());
      QPushButton* pressed = std::string(button) == "OK" ? window.btnOK : window.btnCancel;
      QTest::mouseClick(pressed, Qt::LeftButton);
    });
  }

  TempFolder root_;
  fs::path oldFolder_;
  fs::path savedProgramFolder_;
};

// The old files are laid over the new installation: a.tpf exists on both sides and the old one
// wins, keep.tpf exists only in the new one and stays. Only Patterns and Quilts are taken, so
// Farnolia.exe keeps its new content and Other does not appear.
TEST_F(OldInstallationTest, PatternsAndQuiltsAreCopiedFolderByFolder) {
  root_.write("old/Farnolia/Patterns/a.tpf", "old a");
  root_.write("old/Farnolia/Patterns/Feathers/Deep/b.tpf", "old b");
  root_.write("old/Farnolia/Quilts/q.qlt", "old quilt");
  root_.write("old/Farnolia/Farnolia.exe", "old program");
  root_.write("old/Farnolia/Other/x.txt", "not transferred");
  root_.write("new/Farnolia/Patterns/a.tpf", "new a");
  root_.write("new/Farnolia/Patterns/keep.tpf", "kept");
  root_.write("new/Farnolia/Farnolia.exe", "new program");

  // The choice is a subfolder, so the path must first be cut back to the installation folder, or
  // Quilts beside it would not be found.
  chooseInWindow(oldFolder_ / "Patterns", "OK");
  dialogs().expectMessage("File Transfer Successful", msgbox::kOk,
                          "Congratulations!\r\nThe file transfer is complete.\r\n"
                          "Re-start Farnolia after you exit this message.");
  // True comes back after a success, a refusal and a failed copy alike; the cancel test gets
  // false.
  EXPECT_TRUE(transferOldInstallation());

  const fs::path now = root_ / "new/Farnolia";
  EXPECT_EQ(readWholeFileForTest(now / "Patterns/a.tpf"), "old a");
  EXPECT_EQ(readWholeFileForTest(now / "Patterns/Feathers/Deep/b.tpf"), "old b");
  EXPECT_EQ(readWholeFileForTest(now / "Patterns/keep.tpf"), "kept");
  EXPECT_EQ(readWholeFileForTest(now / "Quilts/q.qlt"), "old quilt");
  EXPECT_EQ(readWholeFileForTest(now / "Farnolia.exe"), "new program");
  EXPECT_FALSE(fs::exists(now / "Other"));
  // The old installation is copied from, not moved.
  EXPECT_EQ(readWholeFileForTest(oldFolder_ / "Patterns/a.tpf"), "old a");
}

TEST_F(OldInstallationTest, RefusedFoldersEndTheProgramWithTheirMessage) {
  struct Row {
    fs::path chosen;
    const char* title;
    const char* prompt;
  };
  const Row rows[] = {
      {root_ / "new/Farnolia", "Same Directory",
       "You have selected your new Farnolia directory as the old.\r\n"
       "Please re-start Farnolia and try again."},
      {root_ / "new", "Invalid Directory",
       "You have selected a non-Farnolia directory.\r\nPlease re-start Farnolia and try again."},
  };
  root_.write("new/Farnolia/Patterns/a.tpf", "new a");
  fs::create_directories(root_ / "link-holder");
  // The link has another path text but leads to the new installation, so comparing the two paths
  // as strings would miss that they are the same folder.
  fs::create_directory_symlink(root_ / "new/Farnolia", root_ / "link-holder/Farnolia");
  // The null prompt leaves the message text out of the expectation, so only the title and the
  // buttons are given.
  const Row throughLink{root_ / "link-holder/Farnolia/Patterns", "Same Directory", nullptr};

  for (const auto& row : {rows[0], rows[1], throughLink}) {
    SCOPED_TRACE(row.chosen.string());
    chooseInWindow(row.chosen, "OK");
    dialogs().expectMessage(row.title, msgbox::kOk,
                            row.prompt ? std::optional<std::string>(row.prompt) : std::nullopt);
    EXPECT_TRUE(transferOldInstallation());
    // Script and hooks are emptied after each row, so an answer left unused cannot serve the next
    // one.
    dialogs().verifyAndReset();
    clearModalHooks();
  }
  EXPECT_EQ(readWholeFileForTest(root_ / "new/Farnolia/Patterns/a.tpf"), "new a");
}

TEST_F(OldInstallationTest, CancelGoesOnWithoutAMessage) {
  root_.write("old/Farnolia/Patterns/a.tpf", "old a");
  chooseInWindow(oldFolder_, "Cancel");
  EXPECT_FALSE(transferOldInstallation());
  EXPECT_EQ(oldInstallFolder, "CANCEL");
  // SetUp creates the new installation without a Patterns folder, so finding one here would mean
  // that something was copied.
  EXPECT_FALSE(fs::exists(root_ / "new/Farnolia/Patterns"));
}

TEST_F(OldInstallationTest, ACopyThatFailsIsReportedNotCalledASuccess) {
  root_.write("old/Farnolia/Quilts/q.qlt", "old quilt");
  // A plain file named Quilts stands where the folder would have to be created, which makes the
  // copy fail.
  root_.write("new/Farnolia/Quilts", "a file where the folder belongs");
  chooseInWindow(oldFolder_, "OK");
  dialogs().expectMessage("File Transfer Failed", msgbox::kOk);
  EXPECT_TRUE(transferOldInstallation());
  EXPECT_EQ(readWholeFileForTest(root_ / "new/Farnolia/Quilts"), "a file where the folder belongs");
}

TEST(DirectorySelectWindow, ListsFoldersAndFilesAndWalksTheTree) {
  TempFolder root;
  root.write("top/Farnolia/readme.txt", "x");
  root.write("top/Farnolia/Patterns/a.tpf", "x");
  root.write("top/other.txt", "x");

  frmDirectorySelect window;
  EXPECT_EQ(oldInstallFolder, frmDirectorySelect::startFolder());
  window.setDirectoryPath((root / "top").string());
  EXPECT_EQ(window.lblDirPath->text().toStdString(), (root / "top").string());
  // The two entries are ".." and the one subfolder; files go to the other list. The assertion
  // stops the test here, because item() gives null for a row that does not exist.
  ASSERT_EQ(window.dirDirSel->count(), 2);
  EXPECT_EQ(window.dirDirSel->item(0)->text(), "..");
  EXPECT_EQ(window.dirDirSel->item(1)->text(), "Farnolia");
  ASSERT_EQ(window.filFileSelect->count(), 1);
  EXPECT_EQ(window.filFileSelect->item(0)->text(), "other.txt");

  window.dirDirSel->setCurrentRow(1);
  QTest::keyClick(window.dirDirSel, Qt::Key_Return);
  EXPECT_EQ(window.directoryPath(), (root / "top/Farnolia").string());
  EXPECT_EQ(window.filFileSelect->item(0)->text(), "readme.txt");

  // Row 0 is "..", so Return on it goes up one level.
  window.dirDirSel->setCurrentRow(0);
  QTest::keyClick(window.dirDirSel, Qt::Key_Return);
  EXPECT_EQ(window.directoryPath(), (root / "top").string());

  // Closing by the close box keeps the folder the window started in.
  window.close();
  EXPECT_EQ(oldInstallFolder, frmDirectorySelect::startFolder());
}

}  // namespace
}  // namespace farnolia
