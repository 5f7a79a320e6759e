#include "print/frm_print.h"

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
    outputAllBlocks = 1;
    setProgramPrinter(std::make_unique<PrinterSurface>(folder_ / "quilt.pdf"));
    stitchPrepSettings.smallestGapKept = 0.005f;
  }
  void TearDown() override {
    setProgramPrinter(nullptr);
    FakeClockTest::TearDown();
  }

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
    if (c.openingStep == 1) {
      EXPECT_EQ(w.lblWizardMessage->text(), "Select Stitch Size");
      w.btnPrevious->click();  // step 0 goes on at once
      EXPECT_EQ(printWizardState.step, 1);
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
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 0.083f);
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 80);
  EXPECT_EQ(patternSlot(stitchOutSlot).Segments, 13);

  for (int i = 0; i < 4; ++i) pressLower(w.sldstitchesperinch1);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "1");
  EXPECT_EQ(w.sldstitchesperinch1->value(), 0);
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 1);
  EXPECT_EQ(patternSlot(stitchOutSlot).Segments, 1);
  for (int i = 0; i < 4; ++i) pressUpper(w.sldstitchesperinch1);
  pressUpper(w.sldstitchesperinch);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "36");
  w.txtStitchesPerInch->setText("15");
  pressUpper(w.sldstitchesperinch);
  EXPECT_FLOAT_EQ(stitchPrepSettings.stitchLength, 0.062f);  // 1/16 to 3 decimals, halves to even
  w.txtStitchesPerInch->setText("many");
  pressLower(w.sldstitchesperinch);
  EXPECT_EQ(w.txtStitchesPerInch->text(), "15");

  for (int i = 0; i < 9; ++i) pressUpper(w.sldPreservationAngle1);
  EXPECT_EQ(w.txtPreservationAngle->text(), "180");
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 0);
  for (int i = 0; i < 20; ++i) pressLower(w.sldPreservationAngle1);
  EXPECT_EQ(w.txtPreservationAngle->text(), "0");
  EXPECT_EQ(stitchPrepSettings.cornerLimit, 180);
}

TEST_F(PrintWizardTest, PrintingDisablesTheWizardAndPausesAfterEachSheet) {
  heldBlock(0, 0);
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
  EXPECT_EQ(sheetRange.last, 6);  // 16 x 16 in on 9.5 x 7 in tiles
  w.scrPrintMax->setValue(-2);
  EXPECT_EQ(w.txtPrintMax->text(), "2");
  w.chkPrintMap->setChecked(true);
  w.txtPrintCaption->setText("Feathers");

  bool checkedWhilePrinting = false;
  Timer duringPause;
  duringPause.setSingleShot(true);
  duringPause.setInterval(1000);
  duringPause.onTick([&] {
    checkedWhilePrinting = true;
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnCancel->isEnabled());
    w.close();
    EXPECT_TRUE(w.isOpen());
  });
  duringPause.setEnabled(true);
  const std::int64_t start = tickCount();
  w.btnNext->click();

  EXPECT_TRUE(checkedWhilePrinting);
  EXPECT_GE(tickCount() - start, 6000);
  EXPECT_LT(tickCount() - start, 6100);
  EXPECT_FALSE(w.isOpen());
  EXPECT_EQ(programPrinter().documentsSent(), 3);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "quilt-3.pdf"));
}

TEST_F(PrintWizardTest, EditorPrintPutsTheQuiltAndItsCopiedBlockBack) {
  installPatternFileReaders();
  pattern_files::loadSegments({pattern_files::lineSegment(0, 0, 300, 0), pattern_files::lineSegment(300, 0, 300, 200)});
  clipboardCell().Pattern = "copied.tpf";
  clipboardCell().ScootH = 1.5f;
  const Quilt before = theQuilt;
  printerDialog_.answer.kind = PrinterDialogResult::Kind::Confirmed;

  int shown = 0;
  onModalShown("frmPrint", [&](QWidget& window) {
    ++shown;
    auto& w = static_cast<frmPrint&>(window);
    EXPECT_EQ(theQuilt.Rows, 86);
    EXPECT_EQ(outputAllBlocks, 2);
    EXPECT_EQ(w.txtPrintCaption->text(), "heart.tpf");
    EXPECT_EQ(printWizardState.step, 1);  // the one pattern
    w.btnNext->click();
    w.btnNext->click();
  });
  printEditorPattern("heart.tpf");

  // An error on the way: the first stitch file cannot be made.
  std::filesystem::remove(tmpFilePath("stitches1.stmp"));
  std::filesystem::create_directories(tmpFilePath("stitches1.stmp") + "/in the way");
  dialogs().expectMessage("Print File Error", msgbox::kOk);
  printEditorPattern("heart.tpf");
  std::filesystem::remove_all(tmpFilePath("stitches1.stmp"));

  EXPECT_EQ(shown, 1);
  EXPECT_EQ(programPrinter().documentsSent(), 1);
  EXPECT_EQ(theQuilt.Rows, before.Rows);
  EXPECT_EQ(theQuilt.Columns, before.Columns);
  EXPECT_EQ(theQuilt.Width, before.Width);
  EXPECT_EQ(theQuilt.BlockHeight, before.BlockHeight);
  EXPECT_EQ(clipboardCell().Pattern, "copied.tpf");
  EXPECT_EQ(clipboardCell().ScootH, 1.5f);
  EXPECT_EQ(outputAllBlocks, 1);

  pattern_files::loadSegments({});
  printEditorPattern("empty.tpf");  // an empty pattern opens nothing
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace farnolia
