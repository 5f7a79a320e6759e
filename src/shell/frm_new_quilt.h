#pragma once

// The new-quilt dialog "Quilt Setup": rows, columns, quilt and block sizes kept consistent in
// quilt sizing (block sizes follow) or block sizing (quilt sizes follow). Apply and OK rebuild
// the quilt from its six fields; Cancel steps back to the quilt it opened on.

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QPushButton;
class QToolButton;

namespace farnolia {

// Upper limits of the rows and columns spin arrows; start-up stores 40 in both.
extern float maxQuiltRows;
extern float maxQuiltColumns;

// Field numbers of the six entries.
enum QuiltSetupField : int {
  kFieldRows = 1,
  kFieldColumns = 2,
  kFieldBlockHeight = 3,
  kFieldBlockWidth = 4,
  kFieldQuiltHeight = 5,
  kFieldQuiltWidth = 6,
};

// The kind of a field: 1 quilt size, 2 block size, 3 rows or columns.
int quiltSetupKindOf(int field);

struct QuiltSetupValues {
  float blockHeight = 0;
  float blockWidth = 0;
  float rows = 0;
  float columns = 0;
  float quiltHeight = 0;
  float quiltWidth = 0;

  float& byField(int field);
};

// What the dialog shows and remembers, without its widgets.
struct QuiltSetupForm {
  std::array<std::string, 7> fields;  // texts by field number 1..6
  bool blockSizing = false;
  QuiltSetupValues lastAccepted;
};

// Loads the form from the current quilt, in quilt sizing.
void loadQuiltSetupForm(QuiltSetupForm& form);

// Recalculates the six values after a change of a field of the kind; field 1..6 first asks for
// that field's value with the number entry. Values that are not numbers, or rows, columns and
// sizes below the smallest one allowed, go back to their last accepted value, so nothing ever
// divides by zero. Fields are shown rounded to 3 decimals, which become the last accepted values.
void recalculateQuiltSetup(QuiltSetupForm& form, int kind, int field);

// The field after a spin arrow press: value + step, kept within the field's limits.
std::string spinQuiltSetupField(const QuiltSetupForm& form, int field, float step);

// Spin steps by arrow index: 0.01, 0.1, 1, 10.
inline constexpr std::array<float, 4> kQuiltSetupSpinSteps = {0.01f, 0.1f, 1.0f, 10.0f};

class frmQuiltSetup : public QDialog {
  Q_OBJECT

 public:
  frmQuiltSetup();

  QLineEdit* txtRows;
  QLineEdit* txtColumns;
  QLineEdit* txtQuiltHeight;
  QLineEdit* txtQuiltWidth;
  QLineEdit* txtBlockHeight;
  QLineEdit* txtBlockWidth;
  QRadioButton* optQuilt;
  QRadioButton* optBlock;
  QPushButton* btnBlockSetupOK;
  QPushButton* btnBlockSetupCancel;
  QPushButton* btnApply;

  // Up and down arrows: for rows and columns one pair, for each size four pairs by spin index.
  struct SpinArrows {
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
  };
  SpinArrows scrRows;
  SpinArrows scrColumns;
  std::array<SpinArrows, 4> scrQuiltHeight;
  std::array<SpinArrows, 4> scrQuiltWidth;
  std::array<SpinArrows, 4> scrBlockHeight;
  std::array<SpinArrows, 4> scrBlockWidth;

  QLineEdit* fieldEdit(int field) const;
  const QuiltSetupForm& form() const { return form_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Cancel, Escape and the close box: back to the quilt (and its name) the dialog opened on.
  void reject() override;

 private:
  QLineEdit* addField(int field);
  SpinArrows addArrows(int field, float step);
  void showForm();
  void readFields();
  void recalculate(int kind, int field);
  void spin(int field, float step);
  void setSizing(bool blockSizing);
  void btnApply_Click();
  void btnBlockSetupOK_Click();

  QuiltSetupForm form_;
  std::string quiltNameBefore_;
  bool updatingFields_ = true;
};

// Shows the dialog modally.
void showNewQuiltDialog();
// The quilt window's New button and File > New: the save reminder first; after its Cancel
// nothing changes, otherwise the dialog.
void newQuiltCommand();

}  // namespace farnolia
