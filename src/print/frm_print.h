#pragma once

// The print wizard window "Print Wizard": the preview of the output blocks above a control
// frame with the step message, the Select, Stitching and Printing frames and the Previous,
// Next and Cancel buttons. It forwards its controls to the wizard's steps.

#include <optional>
#include <string>

#include <QDialog>

#include "print/print_wizard.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace farnolia {

class PictureBox;

class frmPrint : public QDialog, public PrintWizardView {
  Q_OBJECT

 public:
  frmPrint();
  ~frmPrint() override;

  // The load steps: starting values, the stitch settings, the preview, then startPrintWizard.
  void load();
  // False once the wizard closed itself (also during load, after an error).
  bool isOpen() const { return open_; }

  QPushButton* btnPrevious;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QLabel* lblWizardMessage;
  PictureBox* picPrintPic;
  QWidget* fraPrintPreview;
  QGroupBox* fraSelects;
  QGroupBox* fraStitching;
  QGroupBox* fraPrinting;
  QPushButton* btnSelectAll;
  QPushButton* btnClearAll;
  QCheckBox* chkShowStitch;
  QLineEdit* txtStitchesPerInch;
  QScrollBar* sldstitchesperinch1;
  QScrollBar* sldstitchesperinch;
  QLineEdit* txtPreservationAngle;
  QScrollBar* sldPreservationAngle1;
  QScrollBar* sldPreservationAngle;
  QLineEdit* txtPrintCaption;
  QCheckBox* chkPrintMap;
  QScrollBar* scrPrintMin;
  QScrollBar* scrPrintMax;
  QLineEdit* txtPrintMin;
  QLineEdit* txtPrintMax;

  // PrintWizardView
  void showWizardFrame(std::int32_t frame) override;
  void setWizardMessage(const std::string& text) override;
  void setWizardCaption(const std::string& text) override;
  void setPrintingBusy(bool busy) override;
  void closeWizard() override;
  QWidget* dialogOwner() override { return this; }
  std::string printCaption() const override;
  std::string suggestedCaption() const override { return suggestedCaption_; }
  bool printMapChecked() const override;
  // Puts a pattern name into the caption box as the wizard's own suggestion.
  void suggestCaption(const std::string& caption);

  // A spinner press: +1 the upper arrow, -1 the lower one; step 10 or 1.
  void spinStitchesPerInch(int direction, int step);
  void spinKeepAngle(int direction, int step);
  // A number typed into the stitches-per-inch or keep-angle box through the number entry.
  void takeStitchesPerInch(float value);
  void takeKeepAngle(float value);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildControls();
  void connectControls();
  void layoutPrintWindow();
  void showSheetRange();
  // The box's number after a spinner press, kept within its limits (a box that does not hold a
  // number starts from the last number it showed).
  float spinBox(const QLineEdit* box, float last, float minimum, float maximum, int direction, int step);
  // The number entry of a box: its number within the limits, or nothing when it was cancelled or
  // gave the number the box already held.
  std::optional<float> enterNumber(const QLineEdit* box, float last, float minimum, float maximum,
                                   bool wholeOnly, const char* fieldName);

  bool open_ = true;
  bool busy_ = false;
  float lastStitchesPerInch_ = 12;
  float lastKeepAngle_ = 100;
  std::string suggestedCaption_;
};

// The quilt window's Print: the wizard for the output scope already decided (outputAllBlocks).
void showPrintWizard(const std::optional<std::string>& caption = std::nullopt);

// Tells the user that a Print command found nothing to print, and why ("There is nothing to
// print: " followed by `why`).
void tellNothingToPrint(const std::string& why);

// The pattern editor's File > Print: for an empty pattern, only the message that there is
// nothing to print; otherwise the pattern is
// saved to the temporary pattern file and printed from a temporary layout, with the editor's
// file name as the sheet caption. The quilt's layout and its copied block are put back on
// every way out.
void printEditorPattern(const std::string& fileNameLabel);

}  // namespace farnolia
