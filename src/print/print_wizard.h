#pragma once

// The print wizard's steps: 0 choose the patterns, 1 stitch them, 2 set up the printer,
// 3 choose the area and the sheets, 4 print. The window (frmPrint) shows what a step asks
// through PrintWizardView and forwards its buttons here.

#include <cstdint>
#include <functional>
#include <string>

#include "quilt/block.h"
#include "quilt/quilt.h"

class QWidget;

namespace farnolia {

struct PrintWizardState {
  std::int32_t step = 0;
  std::int32_t kind = 0;  // 0 print, the only kind
};
extern PrintWizardState printWizardState;

// What the steps ask of the window.
class PrintWizardView {
 public:
  virtual ~PrintWizardView() = default;
  virtual void showWizardFrame(std::int32_t frame) = 0;
  virtual void setWizardMessage(const std::string& text) = 0;
  virtual void setWizardCaption(const std::string& text) = 0;
  // While busy the buttons are disabled and a close is refused.
  virtual void setPrintingBusy(bool busy) = 0;
  virtual void closeWizard() = 0;
  virtual QWidget* dialogOwner() = 0;
  // The sheet caption box, read when printing starts, and the pattern name the wizard put there
  // itself.
  virtual std::string printCaption() const = 0;
  virtual std::string suggestedCaption() const = 0;
  virtual bool printMapChecked() const = 0;
};
extern PrintWizardView* printWizardView;

// The step's frame numbers: 0 Select, 1 Printing, 3 Stitching.
inline constexpr std::int32_t kFrameSelects = 0, kFramePrinting = 1, kFrameStitching = 3;

// Runs work of the wizard; a file error or a limit it meets is told to the user and closes the
// wizard, any other failure is told as a print file error. Nothing leaves it.
void reportingPrintFailures(const std::function<void()>& work);

// Writes the stitch files, prepares the preview, resets the print area, runs step 0. A file
// error or a limit is reported and closes the wizard.
void startPrintWizard();
void moveWizardStep(std::int32_t change);
void runWizardStep();
void printWizardStep();

// 1 / stitches per inch to 3 decimals (halves to even), and 180 - keep angle.
float stitchLengthFor(double stitchesPerInch);
std::int16_t cornerLimitFor(double keepAngle);
// Re-stitches the selection after a change of the stitch settings; errors are reported and
// close the wizard.
void restitchSelection();

// The quilt's layout kept while the pattern editor's pattern is printed from a temporary
// 85 x 86 block layout, and the copied block it borrows.
extern Quilt savedQuiltLayout;
extern Block savedClipboardBlock;
// Keeps the nine dimensions and the clipboard cell, then switches to the temporary layout
// with the temporary pattern file selected in the clipboard cell.
void savePrintLayout();
// Puts the nine dimensions and the clipboard cell back.
void restorePrintLayout();

}  // namespace farnolia
