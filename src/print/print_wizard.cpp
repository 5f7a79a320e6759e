/*
 * Drives the print wizard as a small state machine held in printWizardState.step. A step function
 * returns true after setting another step that should run at once, and false when the wizard
 * should wait for the user or has closed; printWizardStep loops on that result. Steps hand work to
 * the selection, stitching, preview and sheet printing code. The window's entry points run inside
 * reportingPrintFailures, so exceptions from that work end in a message and a closed wizard.
 * savePrintLayout and restorePrintLayout are a separate pair that swaps the quilt's dimensions and
 * clipboard cell.
 */
#include "print/print_wizard.h"

#include <exception>

#include "common/rounding.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/sheet_printing.h"
#include "print/stitch_files.h"
#include "print/stitch_generator.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_output.h"
#include "quiltedit/block_reset.h"
#include "shell/startup.h"

namespace farnolia {

PrintWizardState printWizardState;
PrintWizardView* printWizardView = nullptr;
Quilt savedQuiltLayout;
Block savedClipboardBlock;

namespace {

constexpr float kTempBlockSide = 7;
constexpr std::int16_t kTempRows = 86;
constexpr std::int16_t kTempColumns = 85;
constexpr float kTempBorder = 0.5f;

// The frame number doubles as the preview's mouse mode: frame 0 lets the mouse select patterns, 1
// move the print area, and 3 makes the preview ignore it.
void showFrame(std::int32_t frame) {
  previewMouseMode = frame;
  if (printWizardView) printWizardView->showWizardFrame(frame);
}

void showMessage(const std::string& text) {
  if (printWizardView) printWizardView->setWizardMessage(text);
}

void closeWizard() {
  if (printWizardView) printWizardView->closeWizard();
}

bool selectionStep() {
  showFrame(kFrameSelects);
  showMessage("Select the patterns you wish to print");
  redrawPreviewAndBackup();
  // A lone pattern that is already selected leaves nothing to choose, so the wizard goes straight
  // on to stitching.
  if (patternCount == 1 && !listSelectedPatterns(0).empty()) {
    printWizardState.step = 1;
    return true;
  }
  return false;
}

bool stitchingStep() {
  showFrame(kFrameStitching);
  showMessage("Select Stitch Size");
  const std::string list = listSelectedPatterns(0);
  // With nothing selected there is nothing to stitch, so control returns to step 0.
  if (list.empty()) {
    printWizardState.step = 0;
    return true;
  }
  concatSelectedPatterns(list);
  currentSelectionSlot = concatSlot;
  stitchCurrentPattern();
  return false;
}

bool printerStep() {
  showMessage("Configure your printer, select paper orientation");
  // areaStep restores this backup through drawPrintArea, so the print area appears over the
  // preview as it looks now.
  savePreviewImage();
  const PrinterSetupOutcome outcome = setupPrinter(printWizardView ? printWizardView->dialogOwner() : nullptr);
  if (outcome == PrinterSetupOutcome::Failed) {
    closeWizard();
    return false;
  }
  // Any outcome except Failed moves on to the area step, so the wizard does not wait on step 2.
  printWizardState.step = 3;
  return true;
}

void areaStep() {
  showFrame(kFramePrinting);
  showMessage("Choose the area and pages you wish to print.  Select 'Next' to print");
  // Passing false keeps a sheet range chosen earlier, within the new count. The layout comes
  // before the drawing, which needs its tile sizes.
  layoutSheets(false);
  drawPrintArea();
}

constexpr const char* kPrintingMessage = "Farnolia is now printing..";

void showPrintProgress(std::int32_t page, std::int32_t pages) {
  showMessage(std::string(kPrintingMessage) + "  page " + std::to_string(page) + " of " + std::to_string(pages));
  pumpEvents();  // the message shows before the page is drawn
}

void printingStep() {
  showMessage(kPrintingMessage);
  if (printWizardView) {
    // Caption and map choice are read before printSheets runs, as closeWizard follows directly
    // after it.
    sheetCaption = printWizardView->printCaption();
    // A caption the user left as the wizard suggested it gives way to each sheet's own patterns;
    // the pattern editor's one pattern keeps its name.
    sheetsNamePatterns = outputAllBlocks != 2 && sheetCaption == printWizardView->suggestedCaption();
    printMapTicked = printWizardView->printMapChecked();
    printWizardView->setPrintingBusy(true);
  }
  printPageStarting = showPrintProgress;
  printSheets();
  printPageStarting = nullptr;
  if (printWizardView) printWizardView->setPrintingBusy(false);
  closeWizard();
}

// Runs the current step; true when the step set another step to run at once.
bool runOneStep() {
  if (printWizardView) printWizardView->setWizardCaption("Print Wizard");
  switch (printWizardState.step) {
    case 0: return selectionStep();
    case 1: return stitchingStep();
    case 2: return printerStep();
    case 3: areaStep(); return false;
    default: printingStep(); return false;
  }
}

// Copies the layout dimensions alone; the blocks in the grid stay where they are.
void copyDimensions(const Quilt& from, Quilt& to) {
  to.BlockHeight = from.BlockHeight;
  to.BlockWidth = from.BlockWidth;
  to.Height = from.Height;
  to.Width = from.Width;
  to.BorderSide = from.BorderSide;
  to.BorderTop = from.BorderTop;
  to.MaxRowHeight = from.MaxRowHeight;
  to.Rows = from.Rows;
  to.Columns = from.Columns;
}

}  // namespace

void reportingPrintFailures(const std::function<void()>& work) {
  try {
    work();
  } catch (const PrintRoadError& error) {
    warnUser(error.title(), error.what());
    closeWizard();
  } catch (const std::exception& error) {
    warnUser("Print File Error", error.what());
    closeWizard();
  }
}

void startPrintWizard() {
  reportingPrintFailures([] {
    // Order matters: the orientation is noted before printerStep can change it, and the stitch
    // files are written before preparePreview draws from them. resetPrintArea copies
    // outputExtents, which must be computed by then.
    savedOrientation = static_cast<std::int16_t>(printerOrientation());
    makeQuiltStitchFiles();
    preparePreview();
    previewMouse.buttonDown = 0;
    resetPrintArea();
    printWizardState.step = 0;
    printWizardStep();
  });
}

void moveWizardStep(std::int32_t change) {
  printWizardState.step += change;
  if (printWizardState.step < 0) printWizardState.step = 0;
  // Going back from step 3 gives 2, but the printer step would lead forward to 3 again, so the
  // wizard goes on back to stitching at 1.
  if (change == -1 && printWizardState.step == 2) printWizardState.step = 1;
  runWizardStep();
}

void runWizardStep() {
  reportingPrintFailures([] { printWizardStep(); });
}

void printWizardStep() {
  // A step that moves on runs the next one; the two steps that can bounce between each other
  // (0 and 1) do so at most once each, as step 0 moves on only when it has something to stitch.
  for (int runs = 0; runs < 8 && runOneStep(); ++runs) {
  }
}

// 12 stitches per inch give 1 / 12 = 0.0833, rounded to 0.083.
float stitchLengthFor(double stitchesPerInch) {
  return static_cast<float>(roundToDecimals(1 / stitchesPerInch, 3));
}

std::int16_t cornerLimitFor(double keepAngle) { return toInt16(180 - keepAngle); }

void restitchSelection() {
  reportingPrintFailures([] { stitchCurrentPattern(); });
}

// Pair each call with restorePrintLayout: a second call in between would save the temporary layout
// over the quilt's own.
void savePrintLayout() {
  copyDimensions(theQuilt, savedQuiltLayout);
  savedClipboardBlock = clipboardCell();
  theQuilt.BlockHeight = kTempBlockSide;
  theQuilt.BlockWidth = kTempBlockSide;
  theQuilt.Rows = kTempRows;
  theQuilt.Columns = kTempColumns;
  theQuilt.BorderSide = kTempBorder;
  theQuilt.BorderTop = kTempBorder;
  // One block more than the row count is included: 2 * 0.5 + 86 * 7 + 7 = 610 high, and likewise
  // 603 wide for 85 columns.
  theQuilt.Height = 2 * kTempBorder + (kTempRows * kTempBlockSide + kTempBlockSide);
  theQuilt.Width = 2 * kTempBorder + (kTempColumns * kTempBlockSide + kTempBlockSide);
  theQuilt.MaxRowHeight = kTempBlockSide;
  // The cell is cleared before the pattern and selection are set, so nothing of the copied block,
  // already saved above, mixes with them.
  clearBlock(kClipboardCol, kClipboardRow);
  clipboardCell().Pattern = tempPatternPath;
  clipboardCell().Selected = 1;
}

void restorePrintLayout() {
  copyDimensions(savedQuiltLayout, theQuilt);
  clipboardCell() = savedClipboardBlock;
}

}  // namespace farnolia
