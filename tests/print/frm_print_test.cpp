/*
 * Drives the print wizard as a user would, with clicks, spinner presses and typed numbers, and
 * checks the shared print state and the PDF that comes out. printWizardState.step is 0 for
 * choosing patterns, 1 for stitching and 3 for area and pages; the printer dialog comes between
 * the last two, and Next at step 3 prints. The fixture lets the program printer write to quilt.pdf
 * and answers the dialog by script. The wizard's choices land in globals such as
 * stitchPrepSettings, sheetLayout and sheetRange, so a test must first bring the wizard to the
 * step that fills the values it reads.
 */
#include "print/frm_print.h"

#include <QImage>
#include <QTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "documents/pattern_file.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "patterneditor/window/editor_session.h"
#include "patterneditor/window/editor_state.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/printer_surface.h"
#include "print/print_preview.h"
#include "print/sheet_printing.h"
#include "print/stitch_files.h"
#include "print/stitch_generator.h"
#include "print_support.h"
#include "quilt/pattern_file_support.h"
#include "quilt/quilt_output.h"
#include "quilt/render_support.h"
#include "quiltedit/block_reset.h"
#include "shell/frm_number_entry.h"
#include "shell/preferences.h"
#include "shell/startup.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"

namespace farnolia {
namespace {

using namespace render_test;

// A 2 x 2 quilt of 8 in blocks; block (0, 0) holds a one-inch level line `copies` times.
class PrintWizardTest : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    print_test::makeLineQuilt(2, 2);
    // Printing from the editor changes this to 2 while its window is open; the last test checks
    // that the 1 comes back.
    outputAllBlocks = 1;
    setProgramPrinter(std::make_unique<PrinterSurface>(folder_ / "quilt.pdf"));
    stitchPrepSettings.smallestGapKept = 0.005f;
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so dropping the printer here makes sure it does
    // not outlive the folder its file is in.
    setProgramPrinter(nullptr);
    FakeClockTest::TearDown();
  }

  // A spinner rests at 0 and a change of its value is the press: -1 for the upper arrow, 1 for the
  // lower. The wizard sets it back to 0 each time. Without that, setting the same value again
  // would emit no signal and repeated presses would count as one.
  static void pressUpper(QScrollBar* spinner) { spinner->setValue(-1); }
  static void pressLower(QScrollBar* spinner) { spinner->setValue(1); }

  TempFolder folder_;
  print_test::ScriptedPrinterDialog printerDialog_;
};

TEST_F(PrintWizardTest, StepsFollowTheButtons) {
  struct Case {
    const char* name;
    std::int16_t copies;
    std::int32_t openingStep;
  };
  for (const Case& c : {Case{"one pattern opens at the stitching step", 1, 1}, Case{"two patterns", 2, 0}}) {
    SCOPED_TRACE(c.name);
    heldBlock(0, 0).Qty = c.copies;
    frmPrint w;
    w.load();
    EXPECT_EQ(w.windowTitle(), "Print Wizard");
    EXPECT_EQ(printWizardState.step, c.openingStep);
    EXPECT_EQ(patternCount, c.copies);
    // With a single pattern there is nothing to choose, so step 0 is passed over on opening and
    // again on going back.
    if (c.openingStep == 1) {
      EXPECT_EQ(w.lblWizardMessage->text(), "Select Stitch Size");
      w.btnPrevious->click();  // step 0 goes on at once
      EXPECT_EQ(printWizardState.step, 1);
      // isVisibleTo asks whether the panel would be seen if the window were, so the answer does
      // not depend on the window being on the screen.
      EXPECT_TRUE(w.fraStitching->isVisibleTo(&w));
      continue;
    }
    EXPECT_EQ(w.lblWizardMessage->text(), "Select the patterns you wish to print");
    EXPECT_TRUE(w.fraSelects->isVisibleTo(&w));
    w.btnPrevious->click();
    EXPECT_EQ(printWizardState.step, 0);
    w.btnClearAll->click();
    w.btnNext->click();  // nothing selected: back at step 0
    EXPECT_EQ(printWizardState.step, 0);
    w.btnSelectAll->click();
    w.btnNext->click();
    EXPECT_EQ(printWizardState.step, 1);
    EXPECT_TRUE(w.fraStitching->isVisibleTo(&w));
    EXPECT_FALSE(w.fraSelects->isVisibleTo(&w));
    EXPECT_EQ(patternSlot(stitchOutSlot).Segments, 26);  // 12 stitches of 0.083 in and a short one per inch
    printerDialog_.answer.kind = PrinterDialogResult::Kind::Cancelled;
    w.btnNext->click();  // the printer dialog, cancelled: on to the area step all the same
    EXPECT_EQ(printWizardState.step, 3);
    EXPECT_EQ(w.lblWizardMessage->text(), "Choose the area and pages you wish to print.  Select 'Next' to print");
    EXPECT_TRUE(w.fraPrinting->isVisibleTo(&w));
    EXPECT_EQ(previewMouseMode, 1);
    EXPECT_EQ(sheetLayout.sheetCount, 6);
    w.btnPrevious->click();  // skips the printer step
    EXPECT_EQ(printWizardState.step, 1);
    // Still one: going back from the area step must not open the printer dialog again.
    EXPECT_EQ(printerDialog_.shown, 1);
    w.btnCancel->click();
    EXPECT_FALSE(w.isOpen());
  }
}

TEST_F(PrintWizardTest, SpinnersKeepTheirBoxesInRangeAndRestitch) {
  heldBlock(0, 0);
  frmPrint w;
  w.load();
  ASSERT_EQ(printWizardState.step, 1);
  // The box starts at 12 stitches per inch, and 1/12 to three decimals is 0.083.
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 0.083f);
  // The limit is 180 less the angle in the box: 180 - 100 = 80.
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 80);
  // Twelve stitches of 0.083 in cover 0.996 in of the one-inch line, and the last 0.004 in make
  // the thirteenth segment.
  EXPECT_EQ(patternSlot(stitchOutSlot).Segments, 13);

  // This spinner takes coarse steps, so four presses would run past either end from where they
  // start. The box has to stop at 1 here and at 36 below.
  for (int i = 0; i < 4; ++i) pressLower(w.sldstitchesperinch1);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "1");
  EXPECT_EQ(w.sldstitchesperinch1->value(), 0);
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 1);
  // A stitch of one inch covers the whole line.
  EXPECT_EQ(patternSlot(stitchOutSlot).Segments, 1);
  for (int i = 0; i < 4; ++i) pressUpper(w.sldstitchesperinch1);
  pressUpper(w.sldstitchesperinch);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "36");
  w.txtStitchesPerInch->setText("15");
  pressUpper(w.sldstitchesperinch);
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 0.062f);  // 1/16 to 3 decimals, halves to even
  // Text that is not a number is dropped: the press counts down from the last good value, 16, and
  // gives 15.
  w.txtStitchesPerInch->setText("many");
  pressLower(w.sldstitchesperinch);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "15");

  for (int i = 0; i < 9; ++i) pressUpper(w.sldPreservationAngle1);
  EXPECT_EQ(w.txtPreservationAngle->text(), "180");
  // The largest angle gives the smallest limit and, below, the angle 0 gives 180.
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 0);
  for (int i = 0; i < 20; ++i) pressLower(w.sldPreservationAngle1);
  EXPECT_EQ(w.txtPreservationAngle->text(), "0");
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 180);
}

TEST_F(PrintWizardTest, PrintingToAFileShowsProgressAndKeepsTheWizardBusy) {
  heldBlock(0, 0);
  // Two held blocks make two patterns, so the wizard opens at step 0 and needs one Next more than
  // with a single block.
  heldBlock(1, 1);
  frmPrint w;
  w.load();
  printerDialog_.answer.kind = PrinterDialogResult::Kind::Confirmed;
  printerDialog_.answer.settings.orientation = 2;
  w.btnNext->click();  // the stitching step
  w.btnNext->click();  // the printer, then the area
  ASSERT_EQ(printWizardState.step, 3);
  EXPECT_EQ(savedOrientation, 2);
  previewMouseUp(outputExtents.x0 + 1, outputExtents.y0 + 1);  // a release lays the sheets out afresh
  // Across, 16 / 9.5 rounds up to 2 tiles, and down, 16 / 7 rounds up to 3, which makes 6 sheets.
  EXPECT_EQ(sheetRange.last, 6);  // 16 x 16 in on 9.5 x 7 in tiles
  // The bar holds the sheet number negated, so that its upper arrow raises the number: -2 stands
  // for sheet 2.
  w.scrPrintMax->setValue(-2);
  EXPECT_EQ(w.txtPrintMax->text(), "2");
  // The map takes a page of its own ahead of the sheets, so sheets 1 and 2 make the "3" in the
  // progress message.
  w.chkPrintMap->setChecked(true);
  w.txtPrintCaption->setText("Feathers");

  std::vector<std::string> messages;
  Timer whilePrinting;  // fires at the first pumping, when the first page is announced
  whilePrinting.setSingleShot(true);
  whilePrinting.setInterval(1);
  whilePrinting.onTick([&] {
    messages.push_back(w.lblWizardMessage->text().toStdString());
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnCancel->isEnabled());
    // Closing must be refused here, because the print run that is under way still works with this
    // window.
    w.close();
    EXPECT_TRUE(w.isOpen());
  });
  whilePrinting.setEnabled(true);
  const std::int64_t start = tickCount();
  // The click returns only when the run is over and the wizard closed, so the timer above is what
  // gets to look at the window in between.
  w.btnNext->click();

  EXPECT_EQ(messages, std::vector<std::string>{"Farnolia is now printing..  page 1 of 3"});
  EXPECT_LT(tickCount() - start, 3000);  // no pause between pages of a file
  EXPECT_FALSE(w.isOpen());
  EXPECT_EQ(programPrinter().documentsSent(), 1);
  const std::vector<std::string> pages = print_test::pdfPages(folder_ / "quilt.pdf");
  ASSERT_EQ(pages.size(), 3u);
  // The map is pages[0], so sheet n is found at pages[n].
  EXPECT_NE(pages[1].find("Sheet 1: Feathers"), std::string::npos) << pages[1];
  EXPECT_NE(pages[2].find("Sheet 2: Feathers"), std::string::npos) << pages[2];
}

// A filled blue square of side `side` pixels anywhere in the image: a drag handle of the print
// area (its outline and the sheet grid are thin lines).
bool hasBlueSquare(const QImage& image, int side) {
  // Tries each position at which the square fits whole, and leaves the inner loops at the first
  // pixel that is not blue. An image smaller than the square gives false. The colour limits are
  // loose so that a slightly blended blue still counts, while a line thinner than `side` cannot
  // fill the square.
  const auto blue = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 160 && c.red() < 100 && c.green() < 100;
  };
  for (int y = 0; y + side <= image.height(); ++y) {
    for (int x = 0; x + side <= image.width(); ++x) {
      bool filled = true;
      for (int dy = 0; dy < side && filled; ++dy) {
        for (int dx = 0; dx < side && filled; ++dx) filled = blue(x + dx, y + dy);
      }
      if (filled) return true;
    }
  }
  return false;
}

TEST_F(PrintWizardTest, SampleQuiltPrintsOnePdfOfMapAndSheetsEachNamingItsPatterns) {
  // Three blocks side by side, each with a sample pattern an inch wide at its centre: on 7 in
  // tiles sheet 1 holds the first, sheet 2 the second, sheet 3 the third and sheet 4 none.
  installPatternFileReaders();
  // Replaces the 2 x 2 quilt that SetUp made.
  print_test::makeLineQuilt(3, 1);
  const char* const names[] = {"Leaf.tpf", "Meander.tpf", "Star.tpf"};
  for (int column = 0; column < 3; ++column) {
    heldBlock(column, 0).Pattern = std::string(FARNOLIA_SOURCE_DIR) + "/share/Patterns/" + names[column];
  }
  loadedPatternPath.clear();
  frmPrint w;
  w.load();
  EXPECT_EQ(w.txtPrintCaption->text(), "");  // no block selected: nothing suggested
  w.btnNext->click();
  printerDialog_.answer.kind = PrinterDialogResult::Kind::Confirmed;
  w.btnNext->click();
  ASSERT_EQ(printWizardState.step, 3);
  previewMouseUp(outputExtents.x0 + 1, outputExtents.y0 + 1);
  // Three blocks of 8 in are 24 in wide, and 24 / 7 rounds up to 4 sheets. The block centres lie
  // at 4, 12 and 20 in, within the tiles 0 to 7, 7 to 14 and 14 to 21, so each of the first three
  // sheets holds one whole pattern.
  ASSERT_EQ(sheetRange.last, 4);
  ASSERT_TRUE(printPreview);
  EXPECT_TRUE(hasBlueSquare(printPreview->image(), 5));  // the handles are on the screen
  w.chkPrintMap->setChecked(true);
  w.btnNext->click();

  EXPECT_EQ(programPrinter().documentsSent(), 1);
  const std::vector<std::string> pages = print_test::pdfPages(folder_ / "quilt.pdf");
  // One page for the map and four for the sheets; the sheet without a pattern is printed too.
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_NE(pages[0].find("Quilt Map Layout:"), std::string::npos) << pages[0];
  const char* const footers[] = {"Sheet 1: Leaf.tpf", "Sheet 2: Meander.tpf", "Sheet 3: Star.tpf", "Sheet 4:"};
  for (int sheet = 0; sheet < 4; ++sheet) {
    EXPECT_NE(pages[sheet + 1].find(footers[sheet]), std::string::npos) << pages[sheet + 1];
    for (const char* name : names) {
      // A sheet's own pattern is passed over and the other names must be absent. The footer of
      // sheet 4 names none, so all three are looked for there.
      if (std::string(footers[sheet]).find(name) == std::string::npos) {
        EXPECT_EQ(pages[sheet + 1].find(name), std::string::npos) << name << " on sheet " << sheet + 1;
      }
    }
  }
  const std::string map = (folder_ / "map").string();
  // Renders only the first page. With -singlefile the picture is called map.png, with no page
  // number in its name, which is the name read next.
  print_test::run("pdftoppm -png -r 150 -f 1 -l 1 -singlefile '" + (folder_ / "quilt.pdf").string() + "' '" + map + "'");
  const QImage mapPage(QString::fromStdString(map + ".png"));
  ASSERT_FALSE(mapPage.isNull());
  // The same search found the handles in the preview above, so finding none here means they were
  // left off the printed map.
  EXPECT_FALSE(hasBlueSquare(mapPage, 5));
}

TEST_F(PrintWizardTest, NumberBoxesTakeTypedNumbersWithinTheirLimits) {
  installNumberEntryWindow();
  heldBlock(0, 0);
  heldBlock(1, 1);
  frmPrint w;
  w.load();
  w.btnNext->click();
  ASSERT_EQ(printWizardState.step, 1);
  struct Row {
    QLineEdit* frmPrint::*box;
    const char* typed;
    const char* refusal;  // null: taken
    // The rows build on each other: a refused number leaves what the rows before it set. So 37
    // leaves the opening 12 in place, and only 16 changes it.
    const char* shown;    // the box afterwards
    const char* limits;   // "minimum maximum" as the number entry shows them
  };
  const Row stitchRows[] = {
      {&frmPrint::txtStitchesPerInch, "abc", "This is not a number. Please re-enter the number", "12", "1 36"},
      {&frmPrint::txtStitchesPerInch, "37", "This is higher than the maximum limit. Please re-enter the number", "12", "1 36"},
      {&frmPrint::txtStitchesPerInch, "0.5", "This is lower than the minimum limit. Please re-enter the number", "12", "1 36"},
      {&frmPrint::txtStitchesPerInch, "16", nullptr, "16", "1 36"},
      {&frmPrint::txtPreservationAngle, "-5", "This is lower than the minimum limit. Please re-enter the number", "100", "0 180"},
      {&frmPrint::txtPreservationAngle, "90.5", "This number must be an integer. Please re-enter the number", "100", "0 180"},
      {&frmPrint::txtPreservationAngle, "120", nullptr, "120", "0 180"},
  };
  // Runs one row. The hook has to be set before the key is sent, since the key click does not
  // return until the number window has closed again; all the work in that window is done by the
  // hook.
  const auto enter = [&](const Row& row) {
    SCOPED_TRACE(std::string(row.typed));
    QLineEdit* box = w.*row.box;
    int shown = 0;
    onModalShown("frmNumberEntry", [&](QWidget& window) {
      ++shown;
      auto& entry = static_cast<frmNumberEntry&>(window);
      // The limits text is split at its space, so "1 36" is expected as "Minimum: 1 Maximum: 36".
      EXPECT_EQ(entry.lblMin->text().toStdString() + " " + entry.lblMax->text().toStdString(),
                std::string("Minimum: ") + std::string(row.limits).substr(0, std::string(row.limits).find(' ')) +
                    " Maximum: " + std::string(row.limits).substr(std::string(row.limits).find(' ') + 1));
      // Registered before Return is pressed, because the refusal appears while that key is being
      // handled.
      if (row.refusal) dialogs().expectMessage("Invalid Entry", msgbox::kOk, row.refusal);
      entry.txtNumber->setText(row.typed);
      QTest::keyClick(entry.txtNumber, Qt::Key_Return);
      if (row.refusal) entry.btnCancel->click();  // refused: the window stayed open
    });
    // The 5 only opens the window and is not entered, as the check of the box's text shows.
    QTest::keyClick(box, Qt::Key_5);  // a key in the box asks for the number
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(box->text().toStdString(), row.shown);
    dialogs().verifyAndReset();
    // Each row sets its own hook, so the old one, which refers to this call's locals, must be gone
    // before the next.
    clearModalHooks();
  };
  const std::int32_t stitchesBefore = patternSlot(stitchOutSlot).Segments;
  for (const Row& row : stitchRows) enter(row);
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 0.062f);
  // The angle of 120 was the last one taken, and 180 - 120 = 60.
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 60);
  EXPECT_GT(patternSlot(stitchOutSlot).Segments, stitchesBefore);  // stitched again, finer

  printerDialog_.answer.kind = PrinterDialogResult::Kind::Cancelled;
  w.btnNext->click();
  previewMouseUp(outputExtents.x0 + 1, outputExtents.y0 + 1);
  ASSERT_EQ(sheetRange.maximum, 6);
  // The limits stay 1 to 6 even after the last sheet is set to 4. A first sheet of 5 is therefore
  // accepted, and the last sheet has to follow it.
  const Row rangeRows[] = {
      {&frmPrint::txtPrintMax, "7", "This is higher than the maximum limit. Please re-enter the number", "6", "1 6"},
      {&frmPrint::txtPrintMax, "4", nullptr, "4", "1 6"},
      {&frmPrint::txtPrintMin, "5", nullptr, "5", "1 6"},
      {&frmPrint::txtPrintMin, "2.5", "This number must be an integer. Please re-enter the number", "5", "1 6"},
  };
  for (const Row& row : rangeRows) enter(row);
  EXPECT_EQ(sheetRange.first, 5);
  EXPECT_EQ(sheetRange.last, 5);  // the first sheet raised past the last takes it along
  EXPECT_EQ(w.txtPrintMax->text(), "5");
  // This hook is global, so it is cleared to keep the window out of later tests.
  showNumberEntryWindow = nullptr;
}

TEST_F(PrintWizardTest, EditorPrintPutsTheQuiltAndItsCopiedBlockBack) {
  installPatternFileReaders();
  pattern_files::loadSegments({pattern_files::lineSegment(0, 0, 300, 0), pattern_files::lineSegment(300, 0, 300, 200)});
  // Printing from the editor borrows both the quilt and the copied block. Values that are easy to
  // recognise, and a copy of the quilt, show afterwards whether they were put back.
  clipboardCell().Pattern = "copied.tpf";
  clipboardCell().ScootH = 1.5f;
  const Quilt before = theQuilt;
  printerDialog_.answer.kind = PrinterDialogResult::Kind::Confirmed;

  int shown = 0;
  onModalShown("frmPrint", [&](QWidget& window) {
    ++shown;
    auto& w = static_cast<frmPrint&>(window);
    // The pattern is laid out as a quilt of its own while the window is open; the fixture's quilt
    // has 2 rows.
    EXPECT_EQ(theQuilt.Rows, 86);
    EXPECT_EQ(outputAllBlocks, 2);
    EXPECT_EQ(w.txtPrintCaption->text(), "heart.tpf");
    EXPECT_EQ(printWizardState.step, 1);  // the one pattern
    // The first Next goes through the printer dialog to the area step, the second prints.
    w.btnNext->click();
    w.btnNext->click();
  });
  editorState.lblPatFileName = "heart.tpf";
  printEditorPattern();

  // An error on the way: the first stitch file cannot be made.
  std::filesystem::remove(tmpFilePath("stitches1.stmp"));
  // A folder with something in it takes the file's name, so the file can neither be opened for
  // writing nor be cleared away by a plain remove.
  std::filesystem::create_directories(tmpFilePath("stitches1.stmp") + "/in the way");
  dialogs().expectWarning("Print File Error");
  printEditorPattern("heart.tpf");
  std::filesystem::remove_all(tmpFilePath("stitches1.stmp"));

  // Still one window and one document: the failed attempt ended before the wizard opened.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(programPrinter().documentsSent(), 1);

  // A pattern never saved prints under the temporary pattern's name.
  clearModalHooks();
  // A new hook is needed because the first one expects the caption "heart.tpf".
  onModalShown("frmPrint", [&](QWidget& window) {
    ++shown;
    auto& w = static_cast<frmPrint&>(window);
    EXPECT_EQ(w.txtPrintCaption->text(), "TempLintavo.tpf");
    w.btnNext->click();
    w.btnNext->click();
  });
  editorState.lblPatFileName.clear();
  printEditorPattern();
  EXPECT_EQ(shown, 2);
  const std::vector<std::string> pages = print_test::pdfPages(folder_ / "quilt.pdf");
  // The second document was written over the first at the same path, so the file holds one page
  // and not two.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Sheet 1: TempLintavo.tpf"), std::string::npos) << pages[0];
  // These checks follow a finished print, a failed one and another finished one, so a way out that
  // did not restore the quilt would show here.
  EXPECT_EQ(theQuilt.Rows, before.Rows);
  EXPECT_EQ(theQuilt.Columns, before.Columns);
  EXPECT_EQ(theQuilt.Width, before.Width);
  EXPECT_EQ(theQuilt.BlockHeight, before.BlockHeight);
  EXPECT_EQ(clipboardCell().Pattern, "copied.tpf");
  EXPECT_EQ(clipboardCell().ScootH, 1.5f);
  EXPECT_EQ(outputAllBlocks, 1);

  // An empty pattern opens nothing, and says why.
  pattern_files::loadSegments({});
  dialogs().expectMessage("Nothing to Print", msgbox::kOk,
                          "There is nothing to print: the pattern has no lines yet.");
  printEditorPattern("empty.tpf");
  // Nothing pending means that the message was shown, and the count below means that no wizard
  // opened.
  EXPECT_EQ(dialogs().pendingExpectations(), 0u);
  EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace farnolia
