/*
 * Runs the pattern viewer on a real folder and checks that its lists, the preview and the quilt
 * stay in step. A click on a pattern sets the shared selection (path, selection cell and name) and
 * draws the preview; Delete and OK then carry the choice into the files or the block grid. The
 * fixture has to create the folder's contents before a viewer is built, because the lists are
 * expected to be filled on opening.
 */
#include "shell/frm_pattern_viewer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/pattern_file.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/edit_controls.h"
#include "pattern/pattern_edit_fixture.h"
#include "support/quilt_fixture.h"
#include "support/test_support.h"
#include "support/work_folders_fixture.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> itemsOf(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

// Gives null when the list has no such item. The match is on the whole text, so "Star" would not
// find "Star.tpf".
QListWidgetItem* itemNamed(QListWidget* list, const std::string& name) {
  const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

// Looks for a pixel that is not opaque white, the empty picture's colour. A picture without pixels
// counts as having no ink.
bool anyInk(const Picture& picture) {
  const QImage& image = picture.image();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    }
  }
  return false;
}

// The Patterns work folder with two sample patterns, a file that is no pattern and a
// sub-folder; a quilt of three blocks, two of them using the star.
class PatternViewerTest : public ::testing::Test {
 protected:
  // The work folders come first because the Patterns path is taken from them. That folder is
  // emptied before the samples are copied in, so the tests can compare the lists exactly. The path
  // ends in a slash, which is why file names are simply appended to it.
  void SetUp() override {
    ASSERT_TRUE(initWorkFolders());
    installPatternFileReaders();
    initUndoStacks();
    patterns = workFolderPath("Patterns");
    fs::remove_all(patterns);
    fs::create_directories(fs::path(patterns) / "sub");
    const fs::path samples = fs::path(FARNOLIA_SOURCE_DIR) / "share" / "Patterns";
    fs::copy_file(samples / "Star.tpf", fs::path(patterns) / "Star.tpf");
    fs::copy_file(samples / "Leaf.tpf", fs::path(patterns) / "Leaf.tpf");
    std::ofstream(fs::path(patterns) / "notes.txt") << "not a pattern";
    makeTestQuilt(3, 1, 4, 4, ReservedQuiltCells::Reset);
    blockGrid(0, 0).Pattern = patterns + "Star.tpf";
    blockGrid(1, 0).Pattern = patterns + "Leaf.tpf";
    blockGrid(2, 0).Pattern = patterns + "Star.tpf";
    quiltWindow.picPattern.setSize(1800, 1800);
  }
  // The pattern, the quilt and the work folders are program-wide state, so they are dropped after
  // each test.
  void TearDown() override {
    forgetPattern();
    forgetQuilt();
    forgetWorkFolders();
  }

  std::string patterns;
};

TEST_F(PatternViewerTest, OpensOnThePatternsAndPreviewsTheOneClicked) {
  frmPatternViewer viewer;
  EXPECT_EQ(viewer.windowTitle().toStdString(), "Read Pattern");
  EXPECT_EQ(viewer.btnOK->toolTip().toStdString(), "Loads selected pattern");
  EXPECT_EQ(viewer.btnDelete->toolTip().toStdString(), "CAUTION! Deletes selected pattern");
  EXPECT_EQ(viewer.folderPath(), patterns);
  // The sub-folder appears beside the way up, and notes.txt is missing from the pattern list
  // because it is no pattern.
  EXPECT_EQ(itemsOf(viewer.dirFolder), (std::vector<std::string>{"..", "sub"}));
  EXPECT_EQ(itemsOf(viewer.filPattern), (std::vector<std::string>{"Leaf.tpf", "Star.tpf"}));
  EXPECT_EQ(viewer.drvDrive->currentText().toStdString(), "/");

  viewer.filPatternClick(itemNamed(viewer.filPattern, "Star.tpf"));
  EXPECT_EQ(selectedPatternPath, patterns + "Star.tpf");
  EXPECT_EQ(patternSelectionCell().Pattern, patterns + "Star.tpf");
  EXPECT_EQ(quiltWindow.txtPatternName, "Star.tpf");
  EXPECT_TRUE(anyInk(viewer.picPreview->picture()));

  // Going into the sub-folder and back by ".." must give exactly the starting path, closing slash
  // included, since pattern paths are built by appending to it.
  viewer.dirFolderChange(itemNamed(viewer.dirFolder, "sub"));
  EXPECT_EQ(viewer.folderPath(), patterns + "sub/");
  EXPECT_TRUE(itemsOf(viewer.filPattern).empty());
  viewer.dirFolderChange(itemNamed(viewer.dirFolder, ".."));
  EXPECT_EQ(viewer.folderPath(), patterns);
  // Called without choosing another drive: the viewer leaves the Patterns folder for the root of
  // the drive shown, "/".
  viewer.drvDriveChange();
  EXPECT_EQ(viewer.folderPath(), "/");
}

TEST_F(PatternViewerTest, DeleteAsksThenRemovesThePatternFromFolderAndQuilt) {
  frmPatternViewer viewer;
  // Calling the click handler directly does not move the list's current item as a real click
  // would, so it is set by hand first.
  viewer.filPattern->setCurrentItem(itemNamed(viewer.filPattern, "Star.tpf"));
  viewer.filPatternClick(viewer.filPattern->currentItem());

  // No is tried first because Yes removes the file. After No both the file and the quilt's cells
  // must be as they were.
  dialogs().expectMessage("Delete Pattern", msgbox::kNo);
  QTest::mouseClick(viewer.btnDelete, Qt::LeftButton);
  EXPECT_TRUE(fs::exists(patterns + "Star.tpf"));
  EXPECT_EQ(blockGrid(0, 0).Pattern, patterns + "Star.tpf");
  EXPECT_EQ(dialogs().asked().back().prompt, "Do you want to delete Star.tpf?");

  dialogs().expectMessage("Delete Pattern", msgbox::kYes);
  QTest::mouseClick(viewer.btnDelete, Qt::LeftButton);
  EXPECT_FALSE(fs::exists(patterns + "Star.tpf"));
  EXPECT_EQ(itemsOf(viewer.filPattern), (std::vector<std::string>{"Leaf.tpf"}));
  // Both cells that used the star lose it, while the leaf between them stays, so cells are cleared
  // by their pattern and not by position.
  EXPECT_EQ(blockGrid(0, 0).Pattern, "");
  EXPECT_EQ(blockGrid(2, 0).Pattern, "");
  EXPECT_EQ(blockGrid(1, 0).Pattern, patterns + "Leaf.tpf");
  EXPECT_EQ(selectedPatternPath, "");
  EXPECT_EQ(patternSelectionCell().Pattern, "");
  EXPECT_EQ(quiltWindow.txtPatternName, "");
  EXPECT_FALSE(anyInk(viewer.picPreview->picture()));
  EXPECT_FALSE(anyInk(quiltWindow.picPattern.picture()));
}

TEST_F(PatternViewerTest, OkClosesTheModalWindowAndAutoFillsTheQuilt) {
  frmPatternViewer viewer;
  // With auto-fill on, OK puts the chosen pattern into every cell. The middle cell held the leaf
  // already, so the outer two show the effect. The setting is expected back at 0 afterwards, so
  // one OK uses it up.
  quiltEditControls.chkAutoFill = 1;
  onModalShown("frmPatternViewer", [](QWidget& window) {
    auto& shown = static_cast<frmPatternViewer&>(window);
    shown.filPatternClick(itemNamed(shown.filPattern, "Leaf.tpf"));
    QTest::mouseClick(shown.btnOK, Qt::LeftButton);
  });
  showModal(viewer);
  EXPECT_FALSE(viewer.isVisible());
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(blockGrid(column, 0).Pattern, patterns + "Leaf.tpf") << column;
  }
  EXPECT_EQ(quiltEditControls.chkAutoFill, 0);

  // The same viewer is shown a second time with a new hook, which checks that it can be reopened
  // after OK and that Cancel closes it too.
  onModalShown("frmPatternViewer",
               [](QWidget& window) { static_cast<frmPatternViewer&>(window).btnCancel->click(); });
  showModal(viewer);
  EXPECT_FALSE(viewer.isVisible());
}

}  // namespace
}  // namespace farnolia
