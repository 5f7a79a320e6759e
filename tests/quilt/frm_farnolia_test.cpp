/*
 * Drives the main quilt window through its real widgets and checks the result in the global quilt,
 * the block grid and the widgets themselves. One fixture shows a five by five quilt; a second
 * builds on it with undo, pattern readers and a pattern ready to place. Tests select blocks, work
 * a button, menu entry or scroll bar, then read the blocks back. Message boxes and file dialogs
 * are scripted, and modal windows are handled by hooks, so both must be registered before the
 * action that opens them. The quilt, the steps and the flags are globals that outlive a test,
 * which is why set-up assigns them again.
 */
#include "quilt/frm_farnolia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "documents/document_startup.h"
#include "documents/pattern_file.h"
#include "documents/stacker.h"
#include "documents/thumbnails.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "platform/twips_layout.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_operation.h"
#include "shell/branding.h"
#include "shell/frm_new_quilt.h"
#include "shell/help_menu.h"
#include "shell/mail_box.h"
#include "support/scripted_dialogs.h"
#include "support/desktop_recorder.h"
#include "support/temp_folder.h"
#include "quiltedit/block_triangles.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"
#include "quiltedit/quilt_commands.h"
#include "shell/preferences.h"
#include "support/test_support.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

// GoogleTest builds a new fixture for each test, so the window is constructed before SetUp lays
// out the quilt, and it still exists when TearDown forgets the quilt. Set-up must have laid the
// quilt out before the window is shown, since tests read positions and pixels straight away.
class FrmFarnoliaTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    setDefaultPreferences(true, true, true);
    defaultQuiltRows = 5;
    initQuiltEditor();
    setupQuilt(0);
    window.show();
    // The tests read isVisible and send mouse clicks, which need a window that is really on
    // screen. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  frmFarnolia window;
};

TEST_F(FrmFarnoliaTest, ShowsTheDefaultQuiltDrawnAndLaidOut) {
  // The picture widget sits where the layout put it, 15 twips to the pixel.
  const PictureControl& pic = quiltWindow.picQuilt;
  EXPECT_EQ(window.picQuilt->x(), twipsToPixels(pic.Left));
  EXPECT_EQ(window.picQuilt->width(), twipsToPixels(pic.Width));
  EXPECT_EQ(window.picQuilt->height(), twipsToPixels(pic.Height));
  EXPECT_EQ(window.fraQuiltPic->x(), twipsToPixels(quiltWindow.fraQuiltPic.Left));
  // Addresses are compared: the widget must show the very picture that the layout model draws
  // into, not a copy of it.
  EXPECT_EQ(&window.picQuilt->picture(), &pic.picture());

  // The button arrays count from 0, so index 4 is the fifth column or row and index 5 would belong
  // to a sixth column, which this quilt does not have.
  EXPECT_TRUE(window.btnCol[4]->isVisible());
  EXPECT_FALSE(window.btnCol[5]->isVisible());
  EXPECT_TRUE(window.btnRow[4]->isVisible());
  EXPECT_FALSE(window.picZoom->isVisible());
  EXPECT_EQ(window.txtQuiltHeight->text(), "40");
  EXPECT_EQ(window.txtBlockWidth->text(), "8");
  EXPECT_EQ(window.cmbEnvTop->count(), 5);
  EXPECT_EQ(window.cmbEnvTop->currentText(), "Normal");

  // Drawn: every block white, the active block (0, 0) too (it is not selected), black block
  // edges.
  const Picture& drawn = window.picQuilt->picture();
  // Points are in quilt units. With blocks 8 wide and 40 / 5 = 8 high, (4, 4) is the middle of
  // block (0, 0), (12, 12) the middle of block (1, 1), and (8, 12) lies on the edge between
  // columns 0 and 1.
  EXPECT_EQ(drawn.Point(4, 4), kWhite);
  EXPECT_EQ(drawn.Point(12, 12), kWhite);
  EXPECT_EQ(drawn.Point(8, 12), kBlack);
}

// Start-up makes the missing thumbnails after the window is set up but before it is shown.
TEST(FrmFarnoliaStartTest, ThumbnailsMadeBeforeTheWindowIsShownHoldThePattern) {
  setDefaultPreferences(true, true, true);
  initQuiltEditor();
  setupQuilt(0);
  initDocumentFiles();
  frmFarnolia window;
  const std::string pattern = workFolderPath("Patterns") + "Star.tpf";
  std::filesystem::copy_file(std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share/Patterns/Star.tpf",
                             pattern);
  // The window exists by now but show() has not been called, so the thumbnails must not depend on
  // a visible widget to draw on.
  createAllPatternThumbs();

  Picture thumbnail(1, 1);
  ASSERT_TRUE(thumbnail.loadFile(pattern + ".bmp"));
  // 1080 twips at 15 to the pixel make a square of 72 pixels.
  const int side = twipsToPixels(1080);
  ASSERT_EQ(thumbnail.pixelWidth(), side);
  ASSERT_EQ(thumbnail.pixelHeight(), side);
  // One unit now equals one pixel, so adding 0.5 to x and y below samples the middle of each pixel
  // instead of its border.
  thumbnail.Scale(0, 0, side, side);
  int inked = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) inked += thumbnail.Point(x + 0.5, y + 0.5) != kWhite;
  }
  // More than 72 of the 72 x 72 pixels must differ from white, which is more than one straight
  // line across the thumbnail would ink.
  EXPECT_GT(inked, side) << "the star's outline is drawn";
}

TEST_F(FrmFarnoliaTest, ZoomBoxSwapsTheQuiltFrameForTheZoomPicture) {
  blockGrid(1, 1).Selected = 1;
  QTest::mouseClick(window.chkZoom, Qt::LeftButton);
  // The flag reads the opposite way to the check box: 0 while zoomed in, 1 while the whole quilt
  // is shown. Frame and zoom picture take turns, so exactly one of the two is visible in either
  // state.
  EXPECT_EQ(zoomOffFlag, 0);
  EXPECT_FALSE(window.fraQuiltPic->isVisible());
  EXPECT_TRUE(window.picZoom->isVisible());

  QTest::mouseClick(window.chkZoom, Qt::LeftButton);
  EXPECT_EQ(zoomOffFlag, 1);
  EXPECT_TRUE(window.fraQuiltPic->isVisible());
  EXPECT_FALSE(window.picZoom->isVisible());
}

TEST_F(FrmFarnoliaTest, ResizeLaysTheQuiltOutAgain) {
  const int before = window.picQuilt->height();
  window.resize(window.width() + 300, window.height() + 200);
  // Gives the event loop a turn, so that work queued by the resize is done before the new layout
  // is read.
  QTest::qWait(0);
  // The model keeps the outer width in twips: the widget's own width times 15, plus a constant for
  // the window frame, which QWidget::width() leaves out.
  EXPECT_DOUBLE_EQ(quiltWindow.Width, window.width() * 15.0 + kWindowFrameTwipsX);
  EXPECT_GT(window.picQuilt->height(), before);
  EXPECT_TRUE(window.fraQuiltPic->isVisible());
  EXPECT_EQ(window.fraAll->x(), twipsToPixels(quiltWindow.fraAll.Left));
}


// The window over the default quilt with the undo ring started and a real pattern read, and
// the controls' arrow steps at their start values.
class FrmFarnoliaCommandsTest : public FrmFarnoliaTest {
 protected:
  // The base set-up comes first because the loops below need the quilt's column and row counts,
  // and reading a pattern needs the readers installed here.
  void SetUp() override {
    FrmFarnoliaTest::SetUp();
    initWorkFolders();
    initUndoStacks();
    installPatternFileReaders();
    controlEventsOn = 1;
    arLockFlag = 0;
    quiltEditControls = QuiltEditControls{};
    // An arrow press changes a block by the current step, so these values are what the control
    // table further down expects: 1 for rotation, 0.05 for scoot and 0.025 for stretch. The step
    // size test changes them, hence the fresh start.
    rotateStep = 1;
    scootStep = 0.05f;
    stretchStep = 0.025f;
    for (int c = 0; c < theQuilt.Columns; ++c) {
      for (int r = 0; r < theQuilt.Rows; ++r) blockGrid(c, r).Selected = 0;
    }
    readPatternForQuilt(kPattern);
    // The pattern just read is held in the reserved cell (86, 86), outside the blocks of the
    // quilt. Placing needs it there, so a failed read ends the test before its body runs.
    ASSERT_TRUE(patternSelectionCell().hasPattern());
  }

  // Block (1, 1) alone selected and holding the pattern, with one undo snapshot.
  void placeIntoSelectedBlock() {
    // Sets this one flag and leaves the others alone, so the block is the sole one selected
    // because SetUp cleared the rest. It stays selected after the call, and tests go on to work
    // controls on it.
    blockGrid(1, 1).Selected = 1;
    applyToSelected(opPlace, 0);
    ASSERT_TRUE(blockGrid(1, 1).hasPattern());
  }

  QAction* menu(const char* name) {
    QAction* entry = window.menuEntry(QString::fromUtf8(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
  }
  // Searches the window's whole tree of children by object name and type. A base class matches
  // too, so QAbstractButton finds push buttons, check boxes and radio buttons alike, while an
  // unrelated type gives null and a failure naming the control.
  template <class Widget>
  Widget* control(const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The block selection as one line per row, rows joined by '/'.
  static std::string selection() {
    // Rows are the outer loop although the grid takes the column first, so the text reads like the
    // quilt seen from above. Five by five gives 25 digits and 4 slashes; column 2 alone is "00100"
    // in each row.
    std::string grid;
    for (int r = 0; r < theQuilt.Rows; ++r) {
      if (r > 0) grid += '/';
      for (int c = 0; c < theQuilt.Columns; ++c) grid += blockGrid(c, r).Selected ? '1' : '0';
    }
    return grid;
  }

  const std::string kPattern = std::string(FARNOLIA_FIXTURES_DIR) + "/quiltedit/placed.tpf";
};

TEST_F(FrmFarnoliaCommandsTest, PlaceButtonAsksForASelectionFirst) {
  // The answer is queued before the click because the handler runs, message box included, before
  // mouseClick returns.
  dialogs().expectMessage("No Selected Blocks", msgbox::kOk);
  QTest::mouseClick(window.btnPlace, Qt::LeftButton);
  EXPECT_FALSE(blockGrid(2, 3).hasPattern());

  blockGrid(2, 3).Selected = 1;
  QTest::mouseClick(window.btnPlace, Qt::LeftButton);
  EXPECT_TRUE(blockGrid(2, 3).hasPattern());
  EXPECT_FALSE(blockGrid(1, 1).hasPattern());
}

// How a control is worked: a click, a menu entry, or an arrow press (the left or upper arrow
// lowers a Qt scroll bar by one step, the right or lower arrow raises it).
enum class Press { Click, Menu, UpperOrLeftArrow, LowerOrRightArrow };

// One control and its expected effect: the widget's or menu entry's object name, how it is worked,
// which block value to read, and the difference that value must show after a single press.
struct ControlRow {
  const char* name;
  Press press;
  std::function<double(const Block&)> read;
  double change;
};

TEST_F(FrmFarnoliaCommandsTest, EveryBlockControlChangesTheSelectedBlocks) {
  const auto flipH = [](const Block& b) { return static_cast<double>(b.FlipH); };
  const auto flipV = [](const Block& b) { return static_cast<double>(b.FlipV); };
  const auto rotation = [](const Block& b) { return static_cast<double>(b.Rotate()); };
  // Turns having a pattern into 1 or 0, so a deletion can be checked as a change of -1 like the
  // numeric settings.
  const auto patterned = [](const Block& b) { return b.hasPattern() ? 1.0 : 0.0; };
  // A change of -2 is a sign switch from 1 to -1. Clockwise lowers the rotation and anticlockwise
  // raises it. The arrows do not all point the same way: the upper or left arrow raises rotation,
  // vertical stretch and repeats but lowers scoot, while horizontal stretch is raised by the right
  // one. For optFill2 the difference equals nmNested because a freshly placed block has fill mode
  // 0.
  const std::vector<ControlRow> rows = {
      {"btnHFlip", Press::Click, flipH, -2},
      {"mnuHFlip", Press::Menu, flipH, -2},
      {"btnVFlip", Press::Click, flipV, -2},
      {"mnuVFlip", Press::Menu, flipV, -2},
      {"mnuCWRotate", Press::Menu, rotation, -90},
      {"mnuCCWRotate", Press::Menu, rotation, 90},
      {"scrRotDeg", Press::UpperOrLeftArrow, rotation, 1},
      {"scrHStretch", Press::LowerOrRightArrow, [](const Block& b) { return b.ScaleH; }, 0.025},
      {"scrVStretch", Press::UpperOrLeftArrow, [](const Block& b) { return b.ScaleV; }, 0.025},
      {"scrHScoot", Press::UpperOrLeftArrow, [](const Block& b) { return b.ScootH; }, -0.05},
      {"scrVScoot", Press::UpperOrLeftArrow, [](const Block& b) { return b.ScootV; }, -0.05},
      {"scrTopReps", Press::UpperOrLeftArrow, [](const Block& b) { return b.RepT(); }, 0.5},
      {"scrBtmReps", Press::UpperOrLeftArrow, [](const Block& b) { return b.RepB(); }, 0.5},
      {"chkInvTop", Press::Click, [](const Block& b) { return static_cast<double>(b.InvT); }, -2},
      {"chkInvBtm", Press::Click, [](const Block& b) { return static_cast<double>(b.InvB); }, -2},
      {"optFill2", Press::Click, [](const Block& b) { return static_cast<double>(b.NestMode); }, nmNested},
      {"btnDelete", Press::Click, patterned, -1},
      {"mnuDelete", Press::Menu, patterned, -1},
  };
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    placeIntoSelectedBlock();
    const double before = row.read(blockGrid(1, 1));
    switch (row.press) {
      case Press::Click:  // also for the buttons of hidden panels
        // click() acts on the button without sending mouse events, so the button need not be
        // visible, though a disabled one would ignore it.
        control<QAbstractButton>(row.name)->click();
        break;
      case Press::Menu:
        menu(row.name)->trigger();
        break;
      case Press::UpperOrLeftArrow:
      case Press::LowerOrRightArrow: {
        QScrollBar* bar = control<QScrollBar>(row.name);
        // Runs the same slider action as a press on the bar's arrow, signals included. The window
        // uses the bar as a pair of buttons: it applies one step to the block and puts the bar
        // back to 0, so the value read next does not show how far the block has moved.
        bar->triggerAction(row.press == Press::UpperOrLeftArrow
                               ? QAbstractSlider::SliderSingleStepSub
                               : QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar->value(), 0);  // at rest again
        break;
      }
    }
    // The tolerance is needed because steps such as 0.05 and 0.025 have no exact binary form.
    EXPECT_NEAR(row.read(blockGrid(1, 1)) - before, row.change, 1e-5);
    EXPECT_FALSE(blockGrid(2, 2).hasPattern());  // unselected blocks stay as they were
    // Deleting here and placing again at the top of the loop gives each row a block with its start
    // values. btnHFlip leaves FlipH at -1, for example, yet mnuHFlip must measure a drop from 1
    // again.
    applyToSelected(opDelete, 0);
  }
}

TEST_F(FrmFarnoliaCommandsTest, StepSizeSliderSetsTheArrowSteps) {
  placeIntoSelectedBlock();
  // QSlider signals a change when the new value differs from the old one, and it is that signal
  // which updates the labels and steps. At position 5 the rotation step is 90, so one arrow press
  // takes the block from 0 to 90.
  window.sldStepSize->setValue(5);
  EXPECT_EQ(window.lblQuiltStepSize->text(), "Step Size: 5");
  EXPECT_EQ(window.lblRotate->text(), "Rotate 90");
  window.scrRotDeg->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(blockGrid(1, 1).Rotate(), 90);
  EXPECT_EQ(window.lblRotateDeg->text(), "90");
}

TEST_F(FrmFarnoliaCommandsTest, DeleteSelWhileZoomedInGoesBackToTheWholeQuilt) {
  placeIntoSelectedBlock();
  blockGrid(1, 1).Selected = 1;
  QTest::mouseClick(window.chkZoom, Qt::LeftButton);
  ASSERT_FALSE(window.fraQuiltPic->isVisible());
  QTest::mouseClick(control<QPushButton>("btnDelete"), Qt::LeftButton);
  EXPECT_FALSE(blockGrid(1, 1).hasPattern());
  // Deleting while zoomed in has to leave the zoom completely: the flag, the two pictures and the
  // check box must agree, or the next click on the box would start from the wrong state.
  EXPECT_EQ(zoomOffFlag, 1);
  EXPECT_TRUE(window.fraQuiltPic->isVisible());
  EXPECT_FALSE(window.picZoom->isVisible());
  EXPECT_FALSE(window.chkZoom->isChecked());
}

TEST_F(FrmFarnoliaCommandsTest, DeleteAllIsUndone) {
  placeIntoSelectedBlock();
  QTest::mouseClick(window.btnClearAll, Qt::LeftButton);
  EXPECT_FALSE(blockGrid(1, 1).hasPattern());
  // Clearing the quilt empties its blocks but not the reserved cell, so the pattern can be placed
  // again without reading the file.
  EXPECT_TRUE(patternSelectionCell().hasPattern());
  menu("mnuUndo")->trigger();
  EXPECT_TRUE(blockGrid(1, 1).hasPattern());
}

TEST_F(FrmFarnoliaCommandsTest, SelectionControlsSelectTheirBlocks) {
  struct Row {
    const char* name;
    bool isMenu;
    const char* selected;
  };
  // Button numbers count from 0, so btnCol2 is the third column. The border entries fit together:
  // entry 0 marks all 16 edge blocks, entry 1 the 4 corners and entry 2 the 12 edge blocks between
  // them.
  const Row rows[] = {
      {"mnuSelect", true, "11111/11111/11111/11111/11111"},
      {"mnuClear", true, "00000/00000/00000/00000/00000"},
      {"btnCorner0", false, "11111/11111/11111/11111/11111"},
      {"btnCol2", false, "00100/00100/00100/00100/00100"},
      {"btnRow1", false, "00000/11111/00000/00000/00000"},
      {"mnuBorderSel0", true, "11111/10001/10001/10001/11111"},
      {"mnuBorderSel1", true, "10001/00000/00000/00000/10001"},
      {"mnuBorderSel2", true, "01110/10001/10001/10001/01110"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The selection is emptied before each row, so marks left by the previous control cannot show
    // up in this result.
    for (int c = 0; c < theQuilt.Columns; ++c) {
      for (int r = 0; r < theQuilt.Rows; ++r) blockGrid(c, r).Selected = 0;
    }
    if (row.isMenu) {
      menu(row.name)->trigger();
    } else {
      QTest::mouseClick(control<QPushButton>(row.name), Qt::LeftButton);
    }
    EXPECT_EQ(selection(), row.selected);
  }
}

TEST_F(FrmFarnoliaCommandsTest, ClickOnTheQuiltSelectsUnlessAPatternWasJustRead) {
  // The quilt is 40 by 40 units, so its middle is at 20, inside the third block, which spans 16 to
  // 24 both ways. That is block (2, 2).
  const QPoint block22 = window.picQuilt->rect().center();
  dialogs().expectOpenFile(kPattern);
  QTest::mouseClick(window.btnPatternRead, Qt::LeftButton);
  EXPECT_EQ(window.txtPatternName->text(), "placed.tpf");
  // The first click after a read must be swallowed: the block under the pointer stays unselected.
  QTest::mouseClick(window.picQuilt, Qt::LeftButton, {}, block22);
  EXPECT_EQ(blockGrid(2, 2).Selected, 0);

  // The mouse passing over the quilt, no button held, opens the way for the next click.
  for (int step = 1; step <= 3; ++step) {
    // Each step goes to a different point, so Qt sees real movement, and three pixels are too few
    // to leave the block.
    QTest::mouseMove(window.picQuilt, block22 + QPoint(step, step));
  }
  QTest::mouseClick(window.picQuilt, Qt::LeftButton, {}, block22);
  EXPECT_EQ(blockGrid(2, 2).Selected, 1);
}

TEST_F(FrmFarnoliaCommandsTest, ActiveBlockSettingsFillTheControlsWithoutActing) {
  Block& block = blockGrid(1, 1);
  placeIntoSelectedBlock();
  // The inversion flags are signs: -1 shows as a ticked box and 1 as an empty one. The fields are
  // written directly, so nothing reaches the controls until setActiveBlock is called.
  block.InvT = -1;
  block.InvB = 1;
  block.ENVT = rtHills;
  block.setRotate(45);
  setActiveBlock(1, 1);
  EXPECT_TRUE(window.chkInvTop->isChecked());
  EXPECT_FALSE(window.chkInvBtm->isChecked());
  EXPECT_EQ(window.cmbEnvTop->currentText(), "Hills");
  EXPECT_EQ(window.lblRotateDeg->text(), "45");
  // Ticking a box from code sends the same toggle signal as a user's click. Had it been acted on,
  // the inversion would have been applied to the block once more and its sign changed.
  EXPECT_EQ(block.InvT, -1);  // filling the boxes applied nothing
  EXPECT_EQ(controlEventsOn, 1);

  setActiveBlock(2, 2);  // no pattern: the start values
  EXPECT_FALSE(window.chkInvTop->isChecked());
  EXPECT_EQ(window.cmbEnvTop->currentText(), "Normal");
  EXPECT_EQ(window.txtRowFill->text(), "1");
}

TEST_F(FrmFarnoliaCommandsTest, FeatureMenuShowsItsPanel) {
  struct Row {
    const char* name;
    QGroupBox* shown;
  };
  const Row rows[] = {{"mnuRowEnveloping", window.fraEnvelopes},
                      {"mnuRepeatPattern", window.fraBlockMerger},
                      {"mnuTriangleBlocks", window.fraTriangles},
                      {"mnuNone", nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    menu(row.name)->trigger();
    EXPECT_EQ(window.cmbFeatures->currentText(), menu(row.name)->text());
    for (QGroupBox* panel : {window.fraEnvelopes, window.fraBlockMerger, window.fraTriangles}) {
      // For mnuNone the expected panel is null, which equals none of the three, so all of them
      // must be hidden.
      EXPECT_EQ(panel->isVisible(), panel == row.shown);
    }
    if (row.shown != nullptr) {
      // Where it was built, beside the block controls, and not shrunk to nothing.
      EXPECT_EQ(row.shown->x(), twipsToPixels(5400));
      EXPECT_EQ(row.shown->width(), twipsToPixels(4100));
    }
  }
  // The loop ended with mnuNone, so the triangle panel is opened afresh here and must start with
  // the first diagonal type.
  menu("mnuTriangleBlocks")->trigger();
  EXPECT_EQ(triangleType, nmDiagonal1);
}

TEST_F(FrmFarnoliaCommandsTest, PantographAndBackRestoresTheRows) {
  // Option 0 reduces the quilt to one row, so its height becomes one block height. Option 1 brings
  // back the former row count, which therefore has to be remembered while the single row is shown.
  QTest::mouseClick(window.OptQuickLayout[0], Qt::LeftButton);
  EXPECT_EQ(theQuilt.Rows, 1);
  EXPECT_FLOAT_EQ(theQuilt.Height, theQuilt.BlockHeight);
  QTest::mouseClick(window.OptQuickLayout[1], Qt::LeftButton);
  EXPECT_EQ(theQuilt.Rows, 5);
  EXPECT_FLOAT_EQ(theQuilt.Height, 5 * theQuilt.BlockHeight);

  // A quilt laid out by other means (an opened file) is the one the switch works on, not the
  // sizes last entered in the quilt setup.
  const QuiltSetupEntries stale = quiltSetupEntries;
  // Builds a quilt of 4 rows and 3 columns with blocks of 10, hence 40 high and 30 wide. The old
  // entries are put back right after setupQuilt, so the entries and the quilt now disagree on
  // purpose.
  quiltSetupEntries = {"4", "3", "40", "30", "10", "10"};
  setupQuilt(3);
  quiltSetupEntries = stale;
  QTest::mouseClick(window.OptQuickLayout[0], Qt::LeftButton);
  EXPECT_EQ(theQuilt.Rows, 1);
  EXPECT_EQ(theQuilt.Columns, 3);
  EXPECT_FLOAT_EQ(theQuilt.BlockWidth, 10);
  EXPECT_FLOAT_EQ(theQuilt.Height, 10);
  QTest::mouseClick(window.OptQuickLayout[1], Qt::LeftButton);
  // Four rows, not the five restored earlier: the count to return to is taken from the current
  // quilt on each switch to one row.
  EXPECT_EQ(theQuilt.Rows, 4);
  EXPECT_EQ(theQuilt.Columns, 3);
}

TEST_F(FrmFarnoliaCommandsTest, UnbuiltWindowsSaySoAndChangeNothing) {
  // The hand-over file can be written only if its folder exists, and the check below is about that
  // file being removed again.
  std::filesystem::create_directories(mailSegFilePath().parent_path());
  placeIntoSelectedBlock();
  struct Row {
    const char* name;
    bool isMenu;
    const char* prompt;
  };
  const Row rows[] = {{"btnLintavo", false, "The pattern editor window is not available yet."},
                      {"mnuLintavo", true, "The pattern editor window is not available yet."},
                      {"btnKestrava", false, "The machine window is not available yet."},
                      {"mnuStitchAll", true, "The machine window is not available yet."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs().expectMessage("Not Available", msgbox::kOk, row.prompt);
    if (row.isMenu) {
      menu(row.name)->trigger();
    } else {
      QTest::mouseClick(control<QPushButton>(row.name), Qt::LeftButton);
    }
    // Nothing left pending means that the message did appear for this row, with the expected title
    // and prompt.
    EXPECT_EQ(dialogs().pendingExpectations(), 0u);
    EXPECT_FALSE(std::filesystem::exists(mailSegFilePath())) << "the hand-over cleans up";
  }
  EXPECT_TRUE(blockGrid(1, 1).hasPattern());
}

// Print on a quilt whose blocks hold no pattern (a pattern read but not placed) says why it
// opens no wizard, from the button and from the File menu; once a block holds one it opens.
TEST_F(FrmFarnoliaCommandsTest, PrintOfAnEmptyQuiltSaysThereIsNothingToPrint) {
  int opened = 0;
  // The hook closes the wizard at once, since the command that opened it does not return while it
  // is open. It refers to a local counter, so it is cleared before the test ends.
  onModalShown("frmPrint", [&opened](QWidget& print) {
    ++opened;
    print.close();
  });
  const char* prompt =
      "There is nothing to print: no block of the quilt holds a pattern. Read a pattern and "
      "place it in a block first.";
  dialogs().expectMessage("Nothing to Print", msgbox::kOk, prompt);
  QTest::mouseClick(control<QPushButton>("btnPrint"), Qt::LeftButton);
  // An expectation answers one message box, so the menu entry needs its own.
  dialogs().expectMessage("Nothing to Print", msgbox::kOk, prompt);
  menu("mnuPrint")->trigger();
  EXPECT_EQ(dialogs().pendingExpectations(), 0u);
  EXPECT_EQ(opened, 0);

  placeIntoSelectedBlock();
  menu("mnuPrint")->trigger();
  clearModalHooks();
  EXPECT_EQ(opened, 1);
}

TEST_F(FrmFarnoliaCommandsTest, ExportAndImportOpenTheImportExportWindow) {
  std::filesystem::create_directories(mailSegFilePath().parent_path());
  placeIntoSelectedBlock();
  int shown = 0;
  // Cancels the window from inside its own modal loop; without this the click and the menu command
  // would not return.
  onModalShown("frmImportExport", [&shown](QWidget& importExport) {
    ++shown;
    QTest::mouseClick(importExport.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  QTest::mouseClick(control<QPushButton>("btnExport0"), Qt::LeftButton);
  menu("mnuImport")->trigger();
  clearModalHooks();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(mailBox.tu, "FARNOLIA");
  EXPECT_EQ(mailBox.from, "IMPORTEXPORT");
  // The reply stays in the mail box after the window has closed, so it can still be read although
  // the file that carried it is gone.
  EXPECT_EQ(mailBox.message, "CANCEL");
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath())) << "the hand-over cleans up";
  EXPECT_TRUE(blockGrid(1, 1).hasPattern());
}

// File > New asks first, as the New button does: Cancel there changes nothing. Answered No, the
// setup's Apply and then its Cancel (or Escape) leave the quilt, its name and its undo steps as
// they were.
TEST_F(FrmFarnoliaCommandsTest, FileNewAsksFirstAndCancelKeepsTheQuiltItsNameAndItsUndo) {
  writeQuiltUndo();  // as start-up leaves it
  placeIntoSelectedBlock();
  quiltWindow.txtQuiltName = "Sampler.qlt";
  // Taken after the placement, so the comparison covers the placement's own undo step. An Apply
  // that is later cancelled must leave the stack at this same position.
  const std::int32_t steps = quiltUndoStack.stackPointer();
  const int columns = theQuilt.Columns;
  // Checked after each way out. It compares with values taken before the loops, so damage left by
  // an earlier round also shows in the later ones.
  const auto unchanged = [&] {
    EXPECT_EQ(theQuilt.Columns, columns);
    EXPECT_TRUE(blockGrid(1, 1).hasPattern());
    EXPECT_EQ(quiltWindow.txtQuiltName, "Sampler.qlt");
    EXPECT_EQ(quiltUndoStack.stackPointer(), steps);
  };
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"File > New", [this] { menu("mnuNew")->trigger(); }},
      {"New button", [this] { QTest::mouseClick(window.btnQuiltSetup, Qt::LeftButton); }},
  };
  using Leave = std::function<void(frmQuiltSetup&)>;
  const std::pair<const char*, Leave> leaves[] = {
      {"Cancel", [](frmQuiltSetup& setup) { setup.btnBlockSetupCancel->click(); }},
      {"Escape", [](frmQuiltSetup& setup) { QTest::keyClick(&setup, Qt::Key_Escape); }},
  };
  for (const auto& [command, run] : commands) {
    SCOPED_TRACE(command);
    dialogs().expectMessage("Save Quilt Reminder", msgbox::kCancel);
    run();  // no setup window may open: an unexpected one fails the test
    // Confirms that the reminder was asked and empties the script, so the next round starts
    // without leftovers.
    dialogs().verifyAndReset();
    unchanged();
    for (const auto& [leave, close] : leaves) {
      SCOPED_TRACE(leave);
      // The init-capture copies the action under its own name because C++17 lambdas cannot capture
      // a structured binding directly.
      onModalShown("frmQuiltSetup", [close = close, columns](QWidget& shown) {
        auto& setup = static_cast<frmQuiltSetup&>(shown);
        setup.scrColumns.down->click();
        setup.btnApply->click();
        // Apply already changes the real quilt while the setup window is open, here from 5 columns
        // to 4, and gives it the name of a new quilt. Leaving by Cancel or Escape therefore has to
        // restore the old state, not merely close the window.
        EXPECT_EQ(theQuilt.Columns, columns - 1);
        EXPECT_EQ(quiltWindow.txtQuiltName, kNewQuiltName);
        close(setup);
      });
      dialogs().expectMessage("Save Quilt Reminder", msgbox::kNo);
      run();
      clearModalHooks();
      dialogs().verifyAndReset();
      unchanged();
    }
  }
  // After two commands with two ways out each, a single undo must still reach the placement made
  // at the start.
  menu("mnuUndo")->trigger();
  EXPECT_FALSE(blockGrid(1, 1).hasPattern()) << "the placement is still a step back";
}

// Open and Quit ask to save only a quilt that changed since it was last saved or opened.
TEST_F(FrmFarnoliaCommandsTest, OpenAndQuitAskOnlyAfterAChange) {
  mainWindowQuitRequest = nullptr;
  placeIntoSelectedBlock();
  TempFolder folder;
  const std::string path = (folder / "Sampler.qlt").string();
  // The file does not exist yet, so this first save brings no overwrite question; the second save
  // to the same path does.
  dialogs().expectSaveFile(path);
  menu("mnuSaveQuilt")->trigger();
  dialogs().verifyAndReset();

  dialogs().expectOpenFile("");  // Open, then its dialog cancelled: no question before it
  menu("mnuOpenQuilt")->trigger();
  dialogs().verifyAndReset();

  // Placing a pattern is the change that makes the quilt differ from the saved file, so Quit must
  // now ask.
  blockGrid(2, 2).Selected = 1;
  applyToSelected(opPlace, 0);
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kCancel);
  menu("mnuQuit")->trigger();
  dialogs().verifyAndReset();
  EXPECT_TRUE(window.isVisible());

  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
  menu("mnuSaveQuilt")->trigger();
  menu("mnuQuit")->trigger();
  // The titles were emptied by the last verifyAndReset, so this list covers the second save and
  // the quit: the overwrite question appears and no save reminder follows it.
  EXPECT_EQ(dialogs().messageTitles(), std::vector<std::string>{"File Exists"});
  EXPECT_FALSE(window.isVisible()) << "saved and unchanged: no question";
}

TEST_F(FrmFarnoliaCommandsTest, QuitAsksToSaveAPatternedQuiltAndCancelKeepsTheWindow) {
  mainWindowQuitRequest = nullptr;
  placeIntoSelectedBlock();
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kCancel);
  QTest::mouseClick(window.btnKtQuit, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());

  // No discards the changes and lets the window close, whereas Cancel above stopped the quit.
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kNo);
  menu("mnuQuit")->trigger();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(FrmFarnoliaCommandsTest, HelpMenuEntriesOpenTheirWindows) {
  const char* const shownWindows[][2] = {{"mnuAbout", "frmAbout"},
                                         {"mnuFarnoliaHelp", "frmHelpMenu"}};
  for (const auto& [entry, windowName] : shownWindows) {
    SCOPED_TRACE(entry);
    bool shown = false;
    // The hook of the previous round refers to a flag that has gone out of scope, so it is removed
    // before a new one is set.
    clearModalHooks();
    onModalShown(windowName, [&shown](QWidget& opened) {
      shown = true;
      opened.close();
    });
    menu(entry)->trigger();
    EXPECT_TRUE(shown);
  }
  clearModalHooks();

  updatesPageAddress = "https://maker.example/updates";
  // The recorder keeps addresses across tests, so the list is emptied first and the comparison
  // covers this one command.
  openedUrls().clear();
  menu("mnuUpgrade")->trigger();
  EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://maker.example/updates"});

  // Without an address nothing opens; the user is told why.
  updatesPageAddress.clear();
  openedUrls().clear();
  dialogs().expectMessage("Updates", msgbox::kOk, kNoUpdatesPageText);
  menu("mnuUpgrade")->trigger();
  EXPECT_TRUE(openedUrls().empty());
  dialogs().verifyAndReset();
}

}  // namespace
}  // namespace farnolia
