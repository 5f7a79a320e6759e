/*
 * Drives the import/export window through its own controls and checks what it leaves behind for
 * the window that asked for it. A test puts rows into flatLines, addresses the mail box and shows
 * the window; the close then answers through mailBox and importResultPath, while the stitches of
 * the preview sit in thePlotObject. All of these are globals whose values outlive a test. Message
 * and file dialogs are answered from a queue, and an answer has to be queued before the click that
 * raises its dialog. Imports that open the window modally are worked from a hook that runs once it
 * is shown.
 */
#include "exchange/frm_import_export.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "documents/work_folders.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_setup.h"
#include "shell/mail_box.h"
#include "stitchpath/plot_object.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

struct Row {
  double x1, y1, x2, y2;
};

// Writes row i of the vector to flatLines(i + 1), because the table counts from 1, and then sets
// flatLineCount. Entries above the new count keep their old contents: one row set after three
// leaves entries 2 and 3 filled, and only the count of 1 rules them out.
void setFlatRows(const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FlatLine& line = flatLines(static_cast<std::int32_t>(i + 1));
    line = FlatLine{rows[i].x1, rows[i].y1, rows[i].x2, rows[i].y2, 255, 0};
  }
  flatLineCount = static_cast<std::int32_t>(rows.size());
}

// Three sections: two 2-inch lines and a 1-inch line, far apart.
const std::vector<Row> kThreeSections = {{0, 0, 2, 0}, {0, 1, 2, 1}, {0, 3, 1, 3}};

// Gives each test a fresh plot object. The flat rows and the mail box are not reset between tests;
// open() overwrites the rows, the request and the caller.
class FrmImportExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thePlotObject.Init();
    // open() writes the mail segment file for an export, and its folder has to be there by then. A
    // folder that already exists is no error here.
    std::filesystem::create_directories(mailSegFilePath().parent_path());
  }
  // A hook set with onModalShown would otherwise outlive its test and still be in place for the
  // next modal window.
  void TearDown() override { clearModalHooks(); }

  // Opens the window as the caller would, for an export with the given rows.
  std::unique_ptr<frmImportExport> open(const std::string& request, const std::string& caller,
                                        const std::vector<Row>& rows = kThreeSections) {
    setFlatRows(rows);
    // The comparison is exact, so an import writes no segment file. Its rows still go into
    // flatLines, which lets a test see whether they are cleared.
    if (request == "EXPORT") mailBox.writeMailSegFile(flatLines, flatLineCount);
    // The mail box is filled before the window is built: tu carries the request and from names the
    // caller, and the close later turns them round.
    mailBox.tu = request;
    mailBox.from = caller;
    auto window = std::make_unique<frmImportExport>();
    window->show();
    return window;
  }
};

// Six openings times four ways to close make 24 windows, each opened afresh. The answer swaps the
// addresses: a window opened with tu "EXPORT" and from "LINTAVO" leaves tu "LINTAVO" and from
// "IMPORTEXPORT". Nothing was edited, so no Save File answer is queued. The request in lower case
// is expected to be answered like the others.
TEST_F(FrmImportExportTest, EveryCloseAnswersTheCallerWithCancel) {
  const struct {
    const char* request;
    const char* caller;
  } openings[] = {{"EXPORT", "FARNOLIA"}, {"EXPORT", "LINTAVO"}, {"EXPORT", "KESTRAVA"},
                  {"IMPORT", "FARNOLIA"}, {"IMPORT", "KESTRAVA"}, {"import", "LINTAVO"}};
  const std::function<void(frmImportExport&)> closes[] = {
      [](frmImportExport& w) { QTest::mouseClick(w.btnCancel, Qt::LeftButton); },
      [](frmImportExport& w) { w.mnuCancel->trigger(); },
      [](frmImportExport& w) { w.close(); },
      [](frmImportExport& w) { QTest::keyClick(&w, Qt::Key_Escape); },
  };
  for (const auto& o : openings) {
    for (const auto& closeWindow : closes) {
      auto window = open(o.request, o.caller);
      closeWindow(*window);
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(mailBox.tu, o.caller);
      EXPECT_EQ(mailBox.from, "IMPORTEXPORT");
      EXPECT_EQ(mailBox.message, "CANCEL");
      EXPECT_EQ(importResultPath, "CANCEL");
    }
  }
}

// An edit of the order or the size that no export has taken is not dropped without the
// question, however the window is closed: Cancel keeps the window, No closes it, Yes saves the
// pattern file first.
TEST_F(FrmImportExportTest, EditsAreNotDroppedWithoutAQuestion) {
  const std::pair<const char*, std::function<void(frmImportExport&)>> closes[] = {
      {"Escape", [](frmImportExport& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"Exit", [](frmImportExport& w) { QTest::mouseClick(w.btnCancel, Qt::LeftButton); }},
      {"close box", [](frmImportExport& w) { w.close(); }},
  };
  const std::pair<const char*, std::function<void(frmImportExport&)>> edits[] = {
      {"order", [](frmImportExport& w) { QTest::mouseClick(w.cmdOptimize[0], Qt::LeftButton); }},
      {"size",
       [](frmImportExport& w) {
         // The three default rows span x from 0 to 2, so 4 doubles the width and is a real change
         // of size.
         w.txtWidth->setText("4");
         QTest::mouseClick(w.btnApply, Qt::LeftButton);
       }},
  };
  // Three closes times two edits give six rounds. In each, the same close is tried twice: the
  // first is answered with Cancel, and because the edit is still pending the second has to ask
  // again before No lets the window go.
  for (const auto& [way, closeWindow] : closes) {
    for (const auto& [edit, makeEdit] : edits) {
      SCOPED_TRACE(std::string(way) + " after a " + edit + " edit");
      auto window = open("EXPORT", "FARNOLIA");
      makeEdit(*window);
      dialogs().expectMessage("Save File", msgbox::kCancel,
                              "Do you wish to save your current pattern?");
      closeWindow(*window);
      EXPECT_TRUE(window->isVisible());
      dialogs().expectMessage("Save File", msgbox::kNo);
      closeWindow(*window);
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(mailBox.message, "CANCEL");
      dialogs().verifyAndReset();
    }
  }
  ASSERT_TRUE(initWorkFolders());
  TempFolder folder;
  auto window = open("EXPORT", "FARNOLIA");
  QTest::mouseClick(window->btnFlipH, Qt::LeftButton);
  // Yes followed by a cancelled file dialog, which the empty name stands for, saves nothing, so
  // the close must not go through. The edit stays pending and the next Escape asks once more.
  dialogs().expectMessage("Save File", msgbox::kYes).expectSaveFile("");
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible()) << "nothing was saved";
  dialogs().expectMessage("Save File", msgbox::kYes)
      .expectSaveFile((folder / "Flipped.tpf").string());
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(folder / "Flipped.tpf"));
}

// A format typed into a format box that the window does not know is answered with the formats
// it takes, at Enter and at the button; a known one may be typed in any case.
TEST_F(FrmImportExportTest, AnUnknownFormatIsAnsweredWithTheFormatsTaken) {
  auto window = open("EXPORT", "FARNOLIA");
  const struct {
    QComboBox* box;
    QPushButton* button;
    const char* title;
    const char* formats;
  } rows[] = {
      {window->cmbImport, window->btnImport, "Import",
       "\"ZZZ\" is not a format this window reads. The formats it reads are: TPF, CMD, CSV, "
       "DXF, PKF, QLI, TAP, TXT, XY, QDATA."},
      {window->cmbExport, window->btnExport, "Export",
       "\"ZZZ\" is not a format this window writes. The formats it writes are: TPF, CMD, CSV, "
       "DXF, PKF, QLI, TAP, TXT, XY, V7R, QDATA."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // An editable QComboBox adds typed text to its list at Return by default. The count taken
    // here, compared after the refusals, shows that "ZZZ" did not become an entry, while the text
    // itself stays in the box to be corrected.
    const int listed = row.box->count();
    row.box->lineEdit()->selectAll();
    QTest::keyClicks(row.box->lineEdit(), "ZZZ");
    // Enter and the button must each raise the message, so it is queued and used up twice, one at
    // a time.
    dialogs().expectMessage(row.title, msgbox::kOk, std::string(row.formats));
    QTest::keyClick(row.box->lineEdit(), Qt::Key_Return);
    dialogs().expectMessage(row.title, msgbox::kOk, std::string(row.formats));
    QTest::mouseClick(row.button, Qt::LeftButton);
    dialogs().verifyAndReset();
    EXPECT_EQ(row.box->count(), listed);
    EXPECT_EQ(row.box->currentText(), QStringLiteral("ZZZ"));
  }
  // Lower case and surrounding blanks must still name CSV. The proof is that the save dialog is
  // reached instead of the refusal; its empty answer then cancels the export.
  window->cmbExport->setEditText(" csv ");
  dialogs().expectSaveFile("");
  QTest::keyClick(window->cmbExport->lineEdit(), Qt::Key_Return);
  dialogs().verifyAndReset();
  window->close();
}

// open() fills three rows even for an import, so a flatLineCount of 0 at the end means they were
// dropped and not taken for a loaded pattern. Save as TPF is answered with a message here, and no
// save dialog is queued for it.
TEST_F(FrmImportExportTest, AnImportOpeningHasNothingToControlOrExport) {
  auto window = open("IMPORT", "FARNOLIA");
  EXPECT_EQ(window->txtHeight->text(), "");
  EXPECT_TRUE(window->fraControlBlocker->isVisible());
  EXPECT_FALSE(window->btnUsePattern->isEnabled());
  dialogs().expectMessage("Request Ignored", msgbox::kOk, "There is no pattern to save/export");
  QTest::mouseClick(window->btnSaveAsTPF, Qt::LeftButton);
  dialogs().expectOpenFile("");  // the pattern chooser, cancelled
  QTest::mouseClick(window->btnImport, Qt::LeftButton);
  EXPECT_EQ(flatLineCount, 0);
  EXPECT_TRUE(window->fraControlBlocker->isVisible());
}

// A straight 3-inch line keeps the arithmetic plain: 36 stitches at 12 to the inch, 90 at 30 and
// 18 at 6. That is why the count must more than double after the first arrow and fall below its
// starting value after the second.
TEST_F(FrmImportExportTest, StitchingArrowsStayInTheStitchersRangeAndRestitch) {
  auto window = open("EXPORT", "FARNOLIA", {{0, 0, 3, 0}});
  EXPECT_EQ(window->txtWidth->text(), "3");
  EXPECT_FALSE(window->fraControlBlocker->isVisible());
  const std::int32_t at12 = thePlotObject.getArraySize("stitches").value();
  // 25 + 10 would be 35, so the result shows the upper limit of 30 and not the plain sum.
  window->txtStitchesPerInch->setText("25");
  window->scrTen->setValue(-1);  // the upper arrow: +10
  EXPECT_EQ(window->txtStitchesPerInch->text(), "30");
  // The bar has to spring back to 0. A QScrollBar signals only a changed value, so one left at -1
  // would stay silent at the next press of the same arrow.
  EXPECT_EQ(window->scrTen->value(), 0);
  EXPECT_EQ(thePlotObject.stitchesPerInch(), 30);
  EXPECT_GT(thePlotObject.getArraySize("stitches").value(), 2 * at12) << "re-stitched";
  // 3 - 1 would give 2, which is raised to the lower limit of 6.
  window->txtStitchesPerInch->setText("3");  // below what the stitcher uses
  window->scrOne->setValue(1);               // the lower arrow: -1
  EXPECT_EQ(window->txtStitchesPerInch->text(), "6");
  EXPECT_EQ(thePlotObject.stitchesPerInch(), 6);
  EXPECT_LT(thePlotObject.getArraySize("stitches").value(), at12);
  window->sldPreservationAngle1->setValue(-1);
  EXPECT_EQ(window->txtPreservationAngle->text(), "150");
  dialogs().expectMessage("Save File", msgbox::kNo);  // the stitching was changed
  window->close();
}

// The target runs in a ring over the three default sections: 1 steps down to 3, and 3 steps up to
// 1. The second half types five widths that are refused and then one that is taken.
TEST_F(FrmImportExportTest, TheTargetSectionWrapsAndBadSizesAreRefused) {
  auto window = open("EXPORT", "LINTAVO");
  EXPECT_EQ(window->lblSectNumber->text(), "1");
  window->scrSectNumber->setValue(1);  // down from 1: the last section
  EXPECT_EQ(window->lblSectNumber->text(), "3");
  window->scrSectNumber->setValue(-1);  // up from the last: 1
  EXPECT_EQ(window->lblSectNumber->text(), "1");

  for (const char* typed : {"", "abc", "0", "-2", "3,5"}) {
    window->txtWidth->setText(typed);
    dialogs().expectMessage("Size", msgbox::kOk,
                            "The height and the width must be numbers above 0, with a point as "
                            "the decimal mark (3.5).");
    QTest::mouseClick(window->btnApply, Qt::LeftButton);
    // A refusal puts the width back to the 2 inches of the pattern, so each round starts from the
    // same valid size. "3,5" is refused as a whole and not read as 3.
    EXPECT_EQ(window->txtWidth->text(), "2") << typed;
  }
  window->txtWidth->setText("4");
  QTest::mouseClick(window->btnApply, Qt::LeftButton);
  // Only w is checked, but GetExtents takes a reference for each of these. Measuring the stitches
  // shows that the pattern itself was scaled and not just the text in the box.
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0,
         cx = 0, cy = 0, w = 0, h = 0;
  thePlotObject.GetExtents("stitches", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY, cx,
                           cy, w, h);
  EXPECT_DOUBLE_EQ(w, 4);
  dialogs().expectMessage("Save File", msgbox::kNo);  // the size was changed
  window->close();
}

// Two joined lines make a pattern 2 wide and 3 high. At 12 stitches to the inch a height of 99999
// needs about 1.2 million stitches for the upright line alone, far above the 500,000 named in the
// message. After the refusal both size boxes, the stitch count and the view must be as before.
TEST_F(FrmImportExportTest, ASizeThePreviewCannotStitchIsRefusedAndTheViewStays) {
  auto window = open("EXPORT", "LINTAVO", {{0, 0, 2, 0}, {2, 0, 2, 3}});
  const std::int32_t stitches = thePlotObject.getArraySize("stitches").value();
  // A reference, so reads after the click see the live view; the numbers on the next line are
  // copies of the state before it.
  const Picture& preview = window->picStitchPrep->picture();
  const double left = preview.ScaleLeft, top = preview.ScaleTop, width = preview.ScaleWidth;
  const QString heightBefore = window->txtHeight->text();

  window->txtHeight->setText("99999");
  dialogs().expectMessage("Size", msgbox::kOk,
                          "The preview cannot show the pattern at 2 x 99999 inches (width x "
                          "height). The stitch path would need more than 500,000 stitches. Use a "
                          "smaller pattern or fewer stitches per inch. The size stays at 2 x " +
                              heightBefore.toStdString() + " inches.");
  QTest::mouseClick(window->btnApply, Qt::LeftButton);
  EXPECT_EQ(window->txtWidth->text(), "2");
  EXPECT_EQ(window->txtHeight->text(), heightBefore);
  EXPECT_EQ(thePlotObject.getArraySize("stitches").value(), stitches);
  EXPECT_DOUBLE_EQ(preview.ScaleLeft, left);
  EXPECT_DOUBLE_EQ(preview.ScaleTop, top);
  EXPECT_DOUBLE_EQ(preview.ScaleWidth, width);
  // A refused size is not an edit, so no Save File answer is queued for this close.
  window->close();
}

// What a stitch-file reader does once it has read a file: rows into flatLines, then the preview.
void simulateImport(const std::vector<Row>& rows) {
  setFlatRows(rows);
  impExp.loadImportExportPreview();
}

TEST_F(FrmImportExportTest, UsePatternHandsAnImportToTheQuiltWindow) {
  ASSERT_TRUE(initWorkFolders());
  installPatternFileReaders();
  TempFolder folder;
  // importPattern() shows the window modally, so the clicks have to come from this hook, and it
  // must be registered before that call.
  onModalShown("frmImportExport", [](QWidget& shown) {
    // The cast is unchecked and rests on the hook being registered under the name of this window
    // class.
    auto& window = static_cast<frmImportExport&>(shown);
    simulateImport({{0, 0, 2, 0}, {2, 0, 2, 1}});
    ASSERT_TRUE(window.btnUsePattern->isEnabled());
    QTest::mouseClick(window.btnUsePattern, Qt::LeftButton);
  });
  dialogs().expectSaveFile((folder / "imported.tpf").string());
  importPattern();
  EXPECT_EQ(mailBox.message, "GOOD");
  EXPECT_EQ(mailBox.from, "IMPORTEXPORT");
  EXPECT_TRUE(std::filesystem::exists(folder / "imported.tpf"));
  EXPECT_TRUE(patternSelectionCell().hasPattern());
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath())) << "the hand-over cleans up";

  // The machine window takes the rows of the mail segment file.
  {
    auto machine = open("IMPORT", "KESTRAVA");
    simulateImport({{0, 0, 1, 0}});
    QTest::mouseClick(machine->btnUsePattern, Qt::LeftButton);
    EXPECT_FALSE(machine->isVisible());
    EXPECT_EQ(mailBox.message, "GOOD");
    // One flat row of 1 inch went in and twelve come back: the file holds the stitches of the
    // preview, not the row they were made from.
    EXPECT_EQ(mailBox.readMailSegFile(flatLines), 12) << "the stitches, 12 to the inch";
  }

  // Opened by the editor, the window hands over through Save as TPF only.
  auto window = open("IMPORT", "LINTAVO");
  // With a pattern loaded, the disabled button and menu entry are due to the caller and not to an
  // empty window.
  simulateImport({{0, 0, 2, 0}});
  EXPECT_FALSE(window->btnUsePattern->isEnabled());
  EXPECT_FALSE(window->mnuUsePattern->isEnabled());
  window->close();
}

TEST_F(FrmImportExportTest, TheWindowCannotBeClosedOrUsedWhileTheAnimationRuns) {
  useFakeClock(true);
  auto window = open("EXPORT", "FARNOLIA");
  // Both flags start at the value that fails the test, so a timer that never ticks is noticed.
  bool closedDuringAnimation = true;
  bool controlsDuringAnimation = true;
  // The click on Animate returns only when the animation is over. A single tick after 5 ms of the
  // fake clock therefore looks at the window, and tries to close it, from the inside.
  Timer during;
  during.setSingleShot(true);
  during.setInterval(5);
  during.onTick([&] {
    controlsDuringAnimation = window->fraKtControls->isEnabled() || window->menuBar->isEnabled();
    window->close();
    closedDuringAnimation = !window->isVisible();
  });
  during.setEnabled(true);
  QTest::mouseClick(window->btnAnimate, Qt::LeftButton);
  useFakeClock(false);
  EXPECT_FALSE(closedDuringAnimation);
  EXPECT_FALSE(controlsDuringAnimation);
  EXPECT_TRUE(window->fraKtControls->isEnabled());
  EXPECT_TRUE(window->isVisible());
  QTest::mouseClick(window->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(mailBox.message, "CANCEL");
}

TEST_F(FrmImportExportTest, ClicksZoomAndDragsPanTheView) {
  auto window = open("EXPORT", "FARNOLIA");
  const Picture& p = window->preview();
  const double homeWidth = p.ScaleWidth;
  const double homeLeft = p.ScaleLeft;
  // Plays one press from hover to release. Equal down and up points make a click; different ones
  // make a drag, with the button held during the second move.
  auto click = [](int button, double x, double y, double upX, double upY) {
    impExp.previewMouseMove(0, 0, x, y);
    impExp.previewMouseDown(button, 0, x, y);
    impExp.previewMouseMove(button, 0, upX, upY);
    impExp.previewMouseUp(button, 0, upX, upY);
  };
  click(kLeftButton, 1.5, 2.5, 1.5, 2.5);  // an empty place between the rows
  // A left click halves the visible width and centres the view on the clicked x, 1.5.
  EXPECT_DOUBLE_EQ(p.ScaleWidth, homeWidth / 2);
  EXPECT_DOUBLE_EQ(p.ScaleLeft + p.ScaleWidth / 2, 1.5);
  // Pulling from 1.5 to 2 shifts the picture half an inch to the right, so the middle of the view
  // goes from 1.5 to 1.
  click(kLeftButton, 1.5, 2.5, 2, 2.5);  // dragged: the view follows
  EXPECT_DOUBLE_EQ(p.ScaleLeft + p.ScaleWidth / 2, 1);
  click(kRightButton, 1.5, 2.5, 1.5, 2.5);
  EXPECT_DOUBLE_EQ(p.ScaleWidth, homeWidth) << "zoomed out exactly onto the fitted view";
  EXPECT_DOUBLE_EQ(p.ScaleLeft, homeLeft);

  // After an import the first five moves are ignored and the sixth is handled.
  dialogs().expectOpenFile("");  // cancelled
  impExp.importFile("DXF");
  // Each move carries its own number as x, so a handled one would show in xMove. The last x before
  // them was 1.5, which equals none of the five.
  for (int move = 1; move <= 5; ++move) {
    impExp.previewMouseMove(0, 0, move, 0);
    EXPECT_NE(theMouseCtl.xMove, move) << move;
  }
  impExp.previewMouseMove(0, 0, 6, 0);
  EXPECT_EQ(theMouseCtl.xMove, 6);
  window->close();
}

TEST_F(FrmImportExportTest, SaveAsTpfHandsAnImportToTheEditor) {
  ASSERT_TRUE(initWorkFolders());
  installPatternFileReaders();
  // Empties the segment store, so that the 24 segments counted at the end come from the import.
  adjustSegmentCount(0);
  TempFolder folder;
  const std::string saved = (folder / "From Elsewhere.tpf").string();
  onModalShown("frmImportExport", [saved](QWidget& shown) {
    auto& window = static_cast<frmImportExport&>(shown);
    simulateImport({{0, 0, 1, 0}, {1, 0, 1, 1}});
    dialogs().expectSaveFile(saved);
    QTest::mouseClick(window.btnSaveAsTPF, Qt::LeftButton);
    // The save leaves the window open, and this click closes it. The answer is therefore "CANCEL"
    // although a file was saved; the editor's result is the path in importResultPath.
    QTest::mouseClick(window.btnCancel, Qt::LeftButton);
  });
  importEditorPattern();
  EXPECT_EQ(importResultPath, saved);
  EXPECT_EQ(mailBox.message, "CANCEL");
  // One straight segment per stitch: 12 stitches to the inch over two inches.
  EXPECT_EQ(segmentCount(), 24);
  EXPECT_EQ(selectedPatternPath, saved);
}

TEST_F(FrmImportExportTest, AnExportSaysWhereTheFileWentAndACancelledOneSaysNothing) {
  TempFolder folder;
  auto window = open("EXPORT", "FARNOLIA");
  dialogs().expectSaveFile("");
  QTest::mouseClick(window->btnExport, Qt::LeftButton);
  EXPECT_EQ(window->lblStatus->text(), "");
  window->cmbExport->setCurrentText("CSV");
  // The name is chosen with .txt while the format is CSV: the extension is replaced, and the
  // status line names the file as written.
  dialogs().expectSaveFile((folder / "Border.txt").string());
  QTest::mouseClick(window->btnExport, Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(folder / "Border.csv"));
  EXPECT_EQ(window->lblStatus->text().toStdString(),
            "Exported Border.csv to " + (folder.path() / "").string());
  window->close();
}

// After an import the status line tells that import's result, not the export before it; an
// import whose file dialog was cancelled leaves the line as it was.
TEST_F(FrmImportExportTest, AnImportSaysWhatItTookFromWhichFile) {
  TempFolder folder;
  const std::string empty = folder.write("empty.csv", "").string();
  auto window = open("EXPORT", "FARNOLIA");
  window->cmbExport->setCurrentText("CSV");
  dialogs().expectSaveFile((folder / "Border.csv").string());
  QTest::mouseClick(window->btnExport, Qt::LeftButton);
  const std::string exported = "Exported Border.csv to " + (folder.path() / "").string();
  // Stops here if the export failed, since the first import row expects this very text to be still
  // in place.
  ASSERT_EQ(window->lblStatus->text().toStdString(), exported);

  window->cmbImport->setCurrentText("CSV");
  // The rows run in order on one window and build on each other: a cancelled dialog expects the
  // status left by the step before it, so moving a row changes what is right for the next.
  const struct {
    const char* name;
    std::string chosen;  // "" cancels the dialog
    const char* message;  // the message the import shows first, if any
    std::string status;
  } imports[] = {
      {"dialog cancelled", "", nullptr, exported},
      {"a file without stitches", empty, "No Stitches", "Nothing imported from empty.csv"},
      {"the exported file", (folder / "Border.csv").string(), nullptr,
       "Imported Border.csv from " + (folder.path() / "").string()},
      {"dialog cancelled after an import", "", nullptr,
       "Imported Border.csv from " + (folder.path() / "").string()},
  };
  for (const auto& row : imports) {
    SCOPED_TRACE(row.name);
    dialogs().expectOpenFile(row.chosen);
    if (row.message) dialogs().expectMessage(row.message, msgbox::kOk);
    QTest::mouseClick(window->btnImport, Qt::LeftButton);
    dialogs().verifyAndReset();
    EXPECT_EQ(window->lblStatus->text().toStdString(), row.status);
  }
  window->close();
}

}  // namespace
}  // namespace farnolia
