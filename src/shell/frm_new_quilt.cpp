/*
 * Keeps the six numbers of a quilt layout consistent while they are typed, spun or asked for, and
 * rebuilds the quilt from them. A text change reaches recalculate, which copies the texts into
 * form_, lets recalculateQuiltSetup work on that widget-free form and writes the result back
 * through showForm. Arrow presses join this path by setting a text; events caught by eventFilter
 * enter it with a field number, so the number entry opens first. updatingFields_ stops the
 * dialog's own writes from starting the cycle again. The constructor pushes the undo state that
 * reject steps back to.
 */
#include "shell/frm_new_quilt.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "platform/modal.h"
#include "quilt/block_grid.h"
#include "quilt/frm_farnolia.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "shell/frm_number_entry.h"

namespace farnolia {

float maxQuiltRows = 40;
float maxQuiltColumns = 40;

namespace {

// The number entry offers up to 50 rows and columns, more than the spin arrows reach.
constexpr double kNumberEntryMaxLines = 50;

bool isLineField(int field) { return field == kFieldRows || field == kFieldColumns; }

// The smallest value a field may hold: anything below would divide by zero or make no quilt.
float smallestOf(int field) {
  switch (quiltSetupKindOf(field)) {
    case 1: return quiltSetupLimits.QMIN;
    case 2: return quiltSetupLimits.BLKMIN;
    default: return 1;
  }
}

// Binds the arrows only. Typed values are tested by isAcceptable, which knows no QMAX; the two
// sizing functions enforce that one.
float largestSpinOf(int field) {
  if (field == kFieldRows) return maxQuiltRows;
  if (field == kFieldColumns) return maxQuiltColumns;
  return quiltSetupLimits.QMAX;
}

std::string fieldText(float value) {
  return formatGeneral(roundToDecimals(static_cast<double>(value), 3));
}

float roundedToThousandths(double value) {
  return static_cast<float>(roundToDecimals(value, 3));
}

// A value the form can hold: rows and columns 1..50, sizes above 0 as shown (3 decimals) and
// within the single-precision range, so nothing divides by zero and every value has a text.
bool isAcceptable(int field, double value) {
  if (!std::isfinite(value)) return false;
  if (isLineField(field)) return value >= kMinQuiltLines && value <= kMaxQuiltLines;
  // Has to come before the narrowing to float, since converting a double beyond the float range is
  // undefined behaviour.
  if (value > std::numeric_limits<float>::max()) return false;
  // Tests the value as it would be shown: 0.0004 rounds to 0 and is refused, 0.0006 becomes 0.001
  // and passes.
  return roundedToThousandths(value) > 0;
}

// The value of a field's text when it is wholly an acceptable number.
bool readField(const std::string& text, int field, float& value) {
  const std::optional<double> read = wholeNumber(text);
  // On refusal value stays untouched; recalculateQuiltSetup relies on this to keep the last
  // accepted number.
  if (!read || !isAcceptable(field, *read)) return false;
  value = static_cast<float>(*read);
  return true;
}

bool allAcceptable(QuiltSetupValues values) {
  for (int field = kFieldRows; field <= kFieldQuiltWidth; ++field) {
    if (!isAcceptable(field, values.byField(field))) return false;
  }
  return true;
}

const char* fieldNameOf(int field) {
  switch (field) {
    case kFieldRows: return "Rows";
    case kFieldColumns: return "Columns";
    case kFieldBlockHeight: return "Block Height";
    case kFieldBlockWidth: return "Block Width";
    case kFieldQuiltHeight: return "Quilt Height";
    default: return "Quilt Width";
  }
}

void askForField(QuiltSetupValues& values, int field) {
  float& value = values.byField(field);
  if (isLineField(field)) {
    value = static_cast<float>(askNumber(value, 1, kNumberEntryMaxLines, 1, fieldNameOf(field)));
  } else {
    value = static_cast<float>(askNumber(value, 1, quiltSetupLimits.QMAX, 0, fieldNameOf(field)));
  }
}

// Block sizes lead and quilt sizes are products. When a product passes QMAX, the kind decides what
// goes back: rows or columns for kind 3, otherwise the block size. With a QMAX of 100 and blocks
// 12 high, raising rows from 8 to 9 gives 108, so rows returns to 8 and the quilt height is 96.
void recalculateBlockSizing(QuiltSetupValues& values, const QuiltSetupValues& last, int kind) {
  const float qmax = quiltSetupLimits.QMAX;
  if (values.blockHeight * values.rows > qmax) {
    if (kind == 3) values.rows = last.rows; else values.blockHeight = last.blockHeight;
  }
  if (values.blockWidth * values.columns > qmax) {
    if (kind == 3) values.columns = last.columns; else values.blockWidth = last.blockWidth;
  }
  values.quiltHeight = values.blockHeight * values.rows;
  values.quiltWidth = values.blockWidth * values.columns;
}

// Quilt sizes lead and block sizes are quotients: 60 inches over 8 rows gives blocks of 7.5. QMAX
// is tested only for kind 1, as a new count of rows or columns leaves the quilt sizes alone. A
// refused size goes back before the division, so the quotients match it.
void recalculateQuiltSizing(QuiltSetupValues& values, const QuiltSetupValues& last, int kind) {
  if (kind == 1) {
    if (values.quiltHeight > quiltSetupLimits.QMAX) values.quiltHeight = last.quiltHeight;
    if (values.quiltWidth > quiltSetupLimits.QMAX) values.quiltWidth = last.quiltWidth;
  }
  values.blockHeight = values.quiltHeight / values.rows;
  values.blockWidth = values.quiltWidth / values.columns;
}

// The rounded numbers become lastAccepted, so a later fallback agrees with the text on screen: 60
// over 7 rows is kept as 8.571.
void showValues(QuiltSetupForm& form, const QuiltSetupValues& values) {
  QuiltSetupValues shown = values;
  for (int field = kFieldRows; field <= kFieldQuiltWidth; ++field) {
    float& value = shown.byField(field);
    value = roundedToThousandths(static_cast<double>(value));
    form.fields[field] = fieldText(value);
  }
  form.lastAccepted = shown;
}

}  // namespace

int quiltSetupKindOf(int field) {
  if (isLineField(field)) return 3;
  if (field == kFieldBlockHeight || field == kFieldBlockWidth) return 2;
  return 1;
}

float& QuiltSetupValues::byField(int field) {
  switch (field) {
    case kFieldRows: return rows;
    case kFieldColumns: return columns;
    case kFieldBlockHeight: return blockHeight;
    case kFieldBlockWidth: return blockWidth;
    case kFieldQuiltHeight: return quiltHeight;
    default: return quiltWidth;
  }
}

void loadQuiltSetupForm(QuiltSetupForm& form) {
  QuiltSetupValues values;
  values.blockWidth = theQuilt.BlockWidth;
  values.blockHeight = theQuilt.BlockHeight;
  values.rows = theQuilt.Rows;
  values.columns = theQuilt.Columns;
  values.quiltWidth = theQuilt.Columns * theQuilt.BlockWidth;
  values.quiltHeight = theQuilt.Rows * theQuilt.BlockHeight;
  form.blockSizing = false;
  showValues(form, values);
}

// Starts from the last accepted values and overlays each text that reads as acceptable, so one bad
// field does not disturb the reading of the others. The number entry comes next, and field 0 skips
// it. The sizing step then overwrites the dependent pair of sizes, whatever their texts said.
void recalculateQuiltSetup(QuiltSetupForm& form, int kind, int field) {
  const QuiltSetupValues last = form.lastAccepted;
  QuiltSetupValues values = last;
  for (int f = kFieldRows; f <= kFieldQuiltWidth; ++f) {
    readField(form.fields[f], f, values.byField(f));
  }
  if (field >= kFieldRows && field <= kFieldQuiltWidth) askForField(values, field);
  if (form.blockSizing) {
    recalculateBlockSizing(values, last, kind);
  } else {
    recalculateQuiltSizing(values, last, kind);
  }
  // A quotient too small to show (a tiny quilt over many rows) makes no quilt either.
  if (!allAcceptable(values)) values = last;
  // After a fallback this rewrites all six texts, the one just typed included. A quilt height of
  // 0.01 over 40 rows gives 0.00025, which shows as 0, so the whole change is dropped.
  showValues(form, values);
}

std::string spinQuiltSetupField(const QuiltSetupForm& form, int field, float step) {
  float value = 0;
  const double read = leadingNumber(form.fields[field]);
  if (std::isfinite(read)) value = static_cast<float>(read);
  const float spun = clampStep(value, smallestOf(field), largestSpinOf(field), step);
  // Takes the digits from the text of the single, because widening it directly would bring in its
  // binary error: 7.6f as a double is about 7.5999999.
  return formatGeneral(leadingNumber(formatSingle(spun)));
}

frmQuiltSetup::frmQuiltSetup() {
  setObjectName("frmQuiltSetup");
  setWindowTitle("Quilt Setup");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);

  grid->addWidget(new QLabel("Rows", this), 0, 0);
  // Until all six edits exist, fieldEdit would return unset pointers. updatingFields_ starts out
  // true and eventFilter tests it first, so events during construction do not get that far.
  txtRows = addField(kFieldRows);
  grid->addWidget(txtRows, 0, 1);
  scrRows = addArrows(kFieldRows, 1);
  grid->addWidget(scrRows.up, 0, 2);
  grid->addWidget(scrRows.down, 0, 3);
  grid->addWidget(new QLabel("Columns", this), 1, 0);
  txtColumns = addField(kFieldColumns);
  grid->addWidget(txtColumns, 1, 1);
  scrColumns = addArrows(kFieldColumns, 1);
  grid->addWidget(scrColumns.up, 1, 2);
  grid->addWidget(scrColumns.down, 1, 3);

  optQuilt = new QRadioButton("Quilt Sizing", this);
  optBlock = new QRadioButton("Block Sizing", this);
  txtQuiltHeight = addField(kFieldQuiltHeight);
  txtQuiltWidth = addField(kFieldQuiltWidth);
  txtBlockHeight = addField(kFieldBlockHeight);
  txtBlockWidth = addField(kFieldBlockWidth);
  for (int i = 0; i < 4; ++i) {
    scrQuiltHeight[i] = addArrows(kFieldQuiltHeight, kQuiltSetupSpinSteps[i]);
    scrQuiltWidth[i] = addArrows(kFieldQuiltWidth, kQuiltSetupSpinSteps[i]);
    scrBlockHeight[i] = addArrows(kFieldBlockHeight, kQuiltSetupSpinSteps[i]);
    scrBlockWidth[i] = addArrows(kFieldBlockWidth, kQuiltSetupSpinSteps[i]);
  }
  // Arrows 3 and 2 to the left of a size field, 1 and 0 to its right.
  auto addSizeRow = [&](int row, const char* label, QLineEdit* edit,
                        const std::array<SpinArrows, 4>& arrows) {
    grid->addWidget(new QLabel(label, this), row, 0);
    auto* line = new QHBoxLayout;
    for (int i : {3, 2}) { line->addWidget(arrows[i].up); line->addWidget(arrows[i].down); }
    line->addWidget(edit);
    for (int i : {1, 0}) { line->addWidget(arrows[i].up); line->addWidget(arrows[i].down); }
    grid->addLayout(line, row, 1, 1, 3);
  };
  grid->addWidget(optQuilt, 2, 0, 1, 4);
  addSizeRow(3, "Height", txtQuiltHeight, scrQuiltHeight);
  addSizeRow(4, "Width", txtQuiltWidth, scrQuiltWidth);
  grid->addWidget(optBlock, 5, 0, 1, 4);
  addSizeRow(6, "Height", txtBlockHeight, scrBlockHeight);
  addSizeRow(7, "Width", txtBlockWidth, scrBlockWidth);
  layout->addWidget(new QLabel("Block height and width dimensions are in inches", this));

  auto* buttons = new QHBoxLayout;
  btnBlockSetupOK = new QPushButton("OK", this);
  btnBlockSetupCancel = new QPushButton("Cancel", this);
  btnApply = new QPushButton("Apply", this);
  for (QPushButton* button : {btnBlockSetupOK, btnBlockSetupCancel, btnApply}) {
    // Otherwise Enter in a field would press one of these buttons, since push buttons in a QDialog
    // are auto-default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  connect(optQuilt, &QRadioButton::clicked, this, [this] { setSizing(false); });
  connect(optBlock, &QRadioButton::clicked, this, [this] { setSizing(true); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApply_Click(); });
  connect(btnBlockSetupOK, &QPushButton::clicked, this, [this] { btnBlockSetupOK_Click(); });
  connect(btnBlockSetupCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Load: the quilt as it is now becomes a step to come back to.
  quiltNameBefore_ = quiltWindow.txtQuiltName;
  pushQuiltUndo();
  loadQuiltSetupForm(form_);
  showForm();
  optQuilt->setChecked(true);
  // setChecked raises no clicked signal, so the sizing mode has to be applied by hand.
  setSizing(false);
  updatingFields_ = false;
}

QLineEdit* frmQuiltSetup::addField(int field) {
  auto* edit = new QLineEdit(this);
  edit->setAlignment(Qt::AlignRight);
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textChanged, this, [this, field] {
    if (!updatingFields_) recalculate(quiltSetupKindOf(field), 0);
  });
  return edit;
}

frmQuiltSetup::SpinArrows frmQuiltSetup::addArrows(int field, float step) {
  SpinArrows arrows;
  arrows.up = new QToolButton(this);
  arrows.up->setArrowType(Qt::UpArrow);
  arrows.down = new QToolButton(this);
  arrows.down->setArrowType(Qt::DownArrow);
  connect(arrows.up, &QToolButton::clicked, this, [this, field, step] { spin(field, step); });
  connect(arrows.down, &QToolButton::clicked, this, [this, field, step] { spin(field, -step); });
  return arrows;
}

QLineEdit* frmQuiltSetup::fieldEdit(int field) const {
  switch (field) {
    case kFieldRows: return txtRows;
    case kFieldColumns: return txtColumns;
    case kFieldBlockHeight: return txtBlockHeight;
    case kFieldBlockWidth: return txtBlockWidth;
    case kFieldQuiltHeight: return txtQuiltHeight;
    default: return txtQuiltWidth;
  }
}

bool frmQuiltSetup::eventFilter(QObject* watched, QEvent* event) {
  if (updatingFields_ || !asksForNumber(*event)) {
    return QDialog::eventFilter(watched, event);
  }
  for (int field = kFieldRows; field <= kFieldQuiltWidth; ++field) {
    QLineEdit* edit = fieldEdit(field);
    if (watched != edit) continue;
    // A disabled edit holds a derived size, so the event passes on and no number entry opens.
    if (!edit->isEnabled()) return false;
    recalculate(quiltSetupKindOf(field), field);
    return true;  // the number entry took the value; the key or click goes no further
  }
  return QDialog::eventFilter(watched, event);
}

// setText raises textChanged, which would start a recalculation in the middle of the loop. The
// earlier flag is put back, not simply false, because the constructor calls this while it is still
// true.
void frmQuiltSetup::showForm() {
  const bool wasUpdating = updatingFields_;
  updatingFields_ = true;
  for (int field = kFieldRows; field <= kFieldQuiltWidth; ++field) {
    fieldEdit(field)->setText(QString::fromStdString(form_.fields[field]));
  }
  updatingFields_ = wasUpdating;
}

void frmQuiltSetup::readFields() {
  for (int field = kFieldRows; field <= kFieldQuiltWidth; ++field) {
    form_.fields[field] = fieldEdit(field)->text().toStdString();
  }
}

void frmQuiltSetup::recalculate(int kind, int field) {
  readFields();
  recalculateQuiltSetup(form_, kind, field);
  showForm();
}

// Ends in the same recalculation as typing: with a quilt height of 60 in quilt sizing, rows going
// from 8 to 9 turns the block height into 6.667. If the text comes out unchanged, as at a limit,
// Qt raises no event and nothing is recalculated.
void frmQuiltSetup::spin(int field, float step) {
  readFields();
  updatingFields_ = false;
  // The new text raises the field's change event, which recalculates.
  fieldEdit(field)->setText(QString::fromStdString(spinQuiltSetupField(form_, field, step)));
}

// Only the leading pair of sizes stays editable; rows and columns are open in both modes. No value
// is recalculated here; the new direction applies from the next change on.
void frmQuiltSetup::setSizing(bool blockSizing) {
  form_.blockSizing = blockSizing;
  for (int field : {kFieldQuiltHeight, kFieldQuiltWidth}) fieldEdit(field)->setEnabled(!blockSizing);
  for (int field : {kFieldBlockHeight, kFieldBlockWidth}) fieldEdit(field)->setEnabled(blockSizing);
  for (int i = 0; i < 4; ++i) {
    for (SpinArrows* arrows : {&scrQuiltHeight[i], &scrQuiltWidth[i]}) {
      arrows->up->setEnabled(!blockSizing);
      arrows->down->setEnabled(!blockSizing);
    }
    for (SpinArrows* arrows : {&scrBlockHeight[i], &scrBlockWidth[i]}) {
      arrows->up->setEnabled(blockSizing);
      arrows->down->setEnabled(blockSizing);
    }
  }
}

namespace {

// setupQuilt gets no sizes as arguments, so the texts are stored in the shared quiltSetupEntries
// before it runs.
void setupQuiltFromFields(const frmQuiltSetup& window) {
  quiltSetupEntries.txtRows = window.txtRows->text().toStdString();
  quiltSetupEntries.txtColumns = window.txtColumns->text().toStdString();
  quiltSetupEntries.txtQuiltHeight = window.txtQuiltHeight->text().toStdString();
  quiltSetupEntries.txtQuiltWidth = window.txtQuiltWidth->text().toStdString();
  quiltSetupEntries.txtBlockHeight = window.txtBlockHeight->text().toStdString();
  quiltSetupEntries.txtBlockWidth = window.txtBlockWidth->text().toStdString();
  setupQuilt(3);
  setupQuilt(3);
}

void selectLayoutButton(int index) {
  if (selectQuickLayoutButton) selectQuickLayoutButton(index);
}

}  // namespace

// The picture is hidden, and the window told so, before the rebuild and shown again after it.
// Unlike OK, this writes no undo state itself and leaves the dialog open.
void frmQuiltSetup::btnApply_Click() {
  quiltWindow.fraQuiltPic.Visible = false;
  quiltWindowChanged();
  setupQuiltFromFields(*this);
  quiltWindow.fraQuiltPic.Visible = true;
  quiltWindowChanged();
}

// theQuilt.Rows is read twice with different meanings: first for the quilt before the rebuild, at
// the end for the new layout, where a single row selects button 0 and more rows button 1. Merges
// are fitted after the rebuild and before the undo state is written, so that state includes them.
void frmQuiltSetup::btnBlockSetupOK_Click() {
  if (theQuilt.Rows > 1) selectLayoutButton(1);
  setupQuiltFromFields(*this);
  fitMergesToQuilt();
  // The undo ring's newest state is the quilt as it stands: without this step a later step
  // back (or a later dialog's Cancel) would skip the accepted layout.
  writeQuiltUndo();
  layoutSwitchBusy = -1;
  selectLayoutButton(theQuilt.Rows < 2 ? 0 : 1);
  layoutSwitchBusy = 0;
  accept();
}

// Takes back the step pushed by the constructor. The name is restored after it, so the opening
// name stands whatever the undo did, and the window is notified once both are in place.
void frmQuiltSetup::reject() {
  undoQuiltStep();
  quiltWindow.txtQuiltName = quiltNameBefore_;
  quiltWindowChanged();
  QDialog::reject();
}

void showNewQuiltDialog() {
  frmQuiltSetup window;
  showModal(window);
}

void newQuiltCommand() {
  if (saveQuiltReminder() != -1) showNewQuiltDialog();
}

}  // namespace farnolia
