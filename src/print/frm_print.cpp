/*
 * Builds the print wizard's window and turns its controls into calls on the wizard's shared state:
 * the stitch settings, the sheet range and the selection. The constructor makes and connects the
 * controls and registers the window in printWizardView; load then resets that state, sizes the
 * window and starts the wizard, so it has to run before the window is shown. The wizard answers
 * through the PrintWizardView overrides, which switch frames, texts and the busy state. The free
 * functions at the end run one wizard from start to close, and the pattern editor's one first sets
 * the quilt's layout aside.
 */
#include "print/frm_print.h"

#include <exception>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include "common/number_text.h"
#include "documents/pattern_save_load.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "platform/twips_layout.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/stitch_generator.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_output.h"
#include "shell/frm_number_entry.h"
#include "shell/startup.h"

namespace farnolia {

namespace {

// The spinners and the number entry share these limits, so neither can set a value the other would
// refuse.
constexpr float kMinStitchesPerInch = 1, kMaxStitchesPerInch = 36;
constexpr float kMinKeepAngle = 0, kMaxKeepAngle = 180;

// Runs a handler so that nothing it throws leaves the event: a file error closes the wizard
// with its message.
template <class Handler>
void guarded(Handler&& handler) {
  reportingPrintFailures(handler);
}

// Returns the widget it was given, so a control can be created, named and stored in one
// expression.
template <class Widget>
Widget* named(Widget* widget, const char* name, const char* toolTip = nullptr) {
  widget->setObjectName(QString::fromUtf8(name));
  if (toolTip) widget->setToolTip(QString::fromUtf8(toolTip));
  return widget;
}

// Position and width are twips inside the parent. The height is fixed at 420 twips, which is 28
// pixels at 15 twips to the pixel.
QPushButton* makeButton(QWidget* parent, const char* caption, const char* name, double left, double top,
                        double width, const char* toolTip = nullptr) {
  auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name, toolTip);
  placeTwips(b, left, top, width, 420);
  return b;
}

QLabel* makeLabel(QWidget* parent, const char* caption, double left, double top, double width) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  placeTwips(label, left, top, width, 300);
  return label;
}

// The text given here is also the starting value: load reads the stitches-per-inch and keep-angle
// boxes back with numberIn.
QLineEdit* makeBox(QWidget* parent, const char* text, const char* name, double left, double top, double width) {
  auto* box = named(new QLineEdit(QString::fromUtf8(text), parent), name);
  placeTwips(box, left, top, width, 330);
  return box;
}

// A spinner: a small vertical bar resting at 0 between presses, range -1..1.
QScrollBar* makeSpinner(QWidget* parent, const char* name, double left, double top) {
  auto* bar = named(new QScrollBar(Qt::Vertical, parent), name);
  bar->setRange(-1, 1);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setValue(0);
  placeTwips(bar, left, top, 255, 420);
  return bar;
}

// The step frames all get this same place, one on top of the other, so no more than one may be
// visible at a time; showWizardFrame sees to that.
QGroupBox* makeFrame(QWidget* parent, const char* caption, const char* name) {
  auto* frame = named(new QGroupBox(QString::fromUtf8(caption), parent), name);
  placeTwips(frame, 0, 360, 5400, 1400);
  return frame;
}

// A press on a spinner: the upper arrow lowers a vertical bar's value, so its direction is the
// value negated. The bar goes back to 0 without a second change.
template <class Handler>
void onSpinner(QScrollBar* bar, QObject* context, Handler handler) {
  QObject::connect(bar, &QScrollBar::valueChanged, context, [bar, handler](int value) {
    if (value == 0) return;
    // guarded keeps an exception in here, so the bar still goes back to 0 below. Left at 1 or -1
    // it would not change on the next press the same way, and that press would be lost.
    guarded([&] { handler(-value); });
    const QSignalBlocker quiet(bar);
    bar->setValue(0);
  });
}

// The fallback covers both a text that wholeNumber does not accept and a number that is not
// finite, which would otherwise go on into the stitch settings.
float numberIn(const QLineEdit* box, float fallback) {
  const std::optional<double> value = wholeNumber(box->text().toStdString());
  return value && std::isfinite(*value) ? static_cast<float>(*value) : fallback;
}

}  // namespace

// The registration comes last, so that the wizard's steps find a view whose controls all exist and
// are connected.
frmPrint::frmPrint() {
  setObjectName("frmPrint");
  setWindowTitle("Print Setup");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  buildControls();
  connectControls();
  printWizardView = this;
}

frmPrint::~frmPrint() {
  // The pointers are cleared only while they still refer to this window, so one that has since
  // been set to something else is left alone. picPrintPic can still be used here, because Qt
  // deletes child widgets in the base class destructor, after this body.
  if (printWizardView == this) printWizardView = nullptr;
  if (printPreview == &picPrintPic->picture()) printPreview = nullptr;
  // The preview goes with the window: nothing may draw on it afterwards.
  if (flattenPicture == &picPrintPic->picture()) flattenPicture = nullptr;
  // The callback captures this window and would otherwise call showSheetRange on a destroyed
  // object.
  sheetRangeChanged = nullptr;
}

// The widgets belong to their Qt parents, so none is deleted by hand. Positions inside the control
// frame are set here; the preview and the control frame itself get theirs in layoutPrintWindow,
// which knows the screen.
void frmPrint::buildControls() {
  picPrintPic = named(new PictureBox(this), "picPrintPic");
  fraPrintPreview = named(new QWidget(this), "fraPrintPreview");
  QWidget* panel = fraPrintPreview;
  lblWizardMessage = named(new QLabel(panel), "lblWizardMessage");
  placeTwips(lblWizardMessage, 120, 0, 9135, 330);
  btnPrevious = makeButton(panel, "Previous", "btnPrevious", 5640, 720, 1140);
  btnNext = makeButton(panel, "Next", "btnNext", 6900, 720, 1140);
  btnCancel = makeButton(panel, "Cancel", "btnCancel", 8160, 720, 1140);

  fraSelects = makeFrame(panel, "Select:", "fraSelects");
  btnSelectAll = makeButton(fraSelects, "All", "btnSelectAll", 240, 480, 1200, "Selects all patterns");
  btnClearAll = makeButton(fraSelects, "None", "btnClearAll", 1560, 480, 1200, "Un-selects all patterns");

  fraStitching = makeFrame(panel, "Stitching:", "fraStitching");
  chkShowStitch = named(new QCheckBox(QStringLiteral("Show Stitches"), fraStitching), "chkShowStitch");
  chkShowStitch->setChecked(true);
  placeTwips(chkShowStitch, 3420, 600, 1920, 300);
  makeLabel(fraStitching, "Stitches per Inch", 200, 360, 1760);
  // Of the two spinners beside a box, the left one steps by 10 and the right one by 1;
  // connectControls gives them these steps.
  sldstitchesperinch1 = makeSpinner(fraStitching, "sldstitchesperinch1", 1980, 315);
  txtStitchesPerInch = makeBox(fraStitching, "12", "txtStitchesPerInch", 2280, 360, 700);
  sldstitchesperinch = makeSpinner(fraStitching, "sldstitchesperinch", 3000, 315);
  makeLabel(fraStitching, "Keep Angles", 240, 900, 1700);
  sldPreservationAngle1 = makeSpinner(fraStitching, "sldPreservationAngle1", 1980, 855);
  txtPreservationAngle = makeBox(fraStitching, "100", "txtPreservationAngle", 2280, 900, 700);
  sldPreservationAngle = makeSpinner(fraStitching, "sldPreservationAngle", 3000, 855);

  fraPrinting = makeFrame(panel, "Printing:", "fraPrinting");
  txtPrintCaption = makeBox(fraPrinting, "Enter Sheet Caption Here", "txtPrintCaption", 240, 360, 4900);
  chkPrintMap = named(new QCheckBox(QStringLiteral("Print Map"), fraPrinting), "chkPrintMap");
  placeTwips(chkPrintMap, 240, 900, 1500, 300);
  makeLabel(fraPrinting, "Range:", 1780, 900, 850);
  scrPrintMin = named(new QScrollBar(Qt::Vertical, fraPrinting), "scrPrintMin");
  placeTwips(scrPrintMin, 2640, 855, 255, 420);
  txtPrintMin = makeBox(fraPrinting, "1", "txtPrintMin", 2940, 900, 700);
  scrPrintMax = named(new QScrollBar(Qt::Vertical, fraPrinting), "scrPrintMax");
  placeTwips(scrPrintMax, 3840, 855, 255, 420);
  txtPrintMax = makeBox(fraPrinting, "1", "txtPrintMax", 4140, 900, 700);
  // The range boxes take their numbers only through the number entry.
  for (QLineEdit* shown : {txtPrintMin, txtPrintMax}) shown->setReadOnly(true);
  // The bars hold minus the sheet number, so that the upper arrow raises the number.
  for (QScrollBar* bar : {scrPrintMin, scrPrintMax}) {
    // A single sheet until showSheetRange sets the real range. The bars are not connected yet, so
    // setting them calls no sheet handler.
    bar->setRange(-1, -1);
    bar->setValue(-1);
  }
  // Of the frames sharing one place, fraSelects stays shown until showWizardFrame chooses.
  fraStitching->hide();
  fraPrinting->hide();
}

// Runs once, from the constructor; a second run would connect the handlers again and make a press
// act twice. Handlers that call into the wizard's steps go through guarded.
void frmPrint::connectControls() {
  connect(btnPrevious, &QPushButton::clicked, this, [] { guarded([] { moveWizardStep(-1); }); });
  connect(btnNext, &QPushButton::clicked, this, [] { guarded([] { moveWizardStep(+1); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { closeWizard(); });
  const auto selectAll = [](std::int32_t flag) {
    guarded([flag] {
      selectAllPatterns(flag);
      redrawPreviewAndBackup();
    });
  };
  connect(btnSelectAll, &QPushButton::clicked, this, [selectAll] { selectAll(1); });
  connect(btnClearAll, &QPushButton::clicked, this, [selectAll] { selectAll(0); });
  // clicked comes from the user's own action and not from setChecked, so ticking the box in code
  // does not stitch again.
  connect(chkShowStitch, &QCheckBox::clicked, this, [this] {
    showStitchesTicked = chkShowStitch->isChecked();
    // load sets the slot to 0. Until it becomes positive the tick is just remembered, and there is
    // nothing to stitch again.
    if (currentSelectionSlot > 0) guarded([] { restitchSelection(); });
  });
  onSpinner(sldstitchesperinch1, this, [this](int direction) { spinStitchesPerInch(direction, 10); });
  onSpinner(sldstitchesperinch, this, [this](int direction) { spinStitchesPerInch(direction, 1); });
  onSpinner(sldPreservationAngle1, this, [this](int direction) { spinKeepAngle(direction, 10); });
  onSpinner(sldPreservationAngle, this, [this](int direction) { spinKeepAngle(direction, 1); });
  // The bar's value is negated back into a sheet number: -3 is sheet 3.
  connect(scrPrintMin, &QScrollBar::valueChanged, this, [](int value) { guarded([value] { setFirstSheet(-value); }); });
  connect(scrPrintMax, &QScrollBar::valueChanged, this, [](int value) { guarded([value] { setLastSheet(-value); }); });
  connect(picPrintPic, &PictureBox::mouseDown, this, [](int, int, double x, double y) { guarded([=] { previewMouseDown(x, y); }); });
  connect(picPrintPic, &PictureBox::mouseMove, this, [](int, int, double x, double y) { guarded([=] { previewMouseMove(x, y); }); });
  connect(picPrintPic, &PictureBox::mouseUp, this, [](int, int, double x, double y) { guarded([=] { previewMouseUp(x, y); }); });
  sheetRangeChanged = [this] { showSheetRange(); };
  askNumberOnPress(txtStitchesPerInch, [this] {
    guarded([this] {
      // The stitches per inch may be a fraction, while the keep angle below is entered as a whole
      // number. An empty result leaves the box, the setting and the stitches as they are.
      const std::optional<float> value = enterNumber(txtStitchesPerInch, lastStitchesPerInch_, kMinStitchesPerInch,
                                                     kMaxStitchesPerInch, false, "Stitches per Inch");
      if (value) takeStitchesPerInch(*value);
    });
  });
  askNumberOnPress(txtPreservationAngle, [this] {
    guarded([this] {
      const std::optional<float> value =
          enterNumber(txtPreservationAngle, lastKeepAngle_, kMinKeepAngle, kMaxKeepAngle, true, "Keep Angles");
      if (value) takeKeepAngle(*value);
    });
  });
  // fieldName is kept as a pointer, so it has to outlive the connection, as a string literal does.
  // sheetRange.maximum is read at the press and not when connecting, so the limit follows the
  // present number of sheets.
  const auto askSheet = [](QLineEdit* box, const char* fieldName, void (*take)(std::int32_t)) {
    askNumberOnPress(box, [box, fieldName, take] {
      guarded([&] { take(static_cast<std::int32_t>(askNumber(box->text().toDouble(), 1, sheetRange.maximum, 1, fieldName))); });
    });
  };
  askSheet(txtPrintMin, "First Sheet", setFirstSheet);
  askSheet(txtPrintMax, "Last Sheet", setLastSheet);
}

// The sheet layout and range, the stitch settings and the selection slots are shared and outlive a
// window, so they are set afresh here. layoutPrintWindow computes the output range, so
// showSheetRange follows it. startPrintWizard comes last because it needs all of this in place,
// and it may already close the wizard, which the caller learns from isOpen.
void frmPrint::load() {
  sheetLayout = SheetLayout{};
  sheetRange = SheetRange{};
  showStitchesTicked = chkShowStitch->isChecked();
  // The boxes are read rather than reset, so the stitch settings agree with what the window shows.
  lastStitchesPerInch_ = numberIn(txtStitchesPerInch, 12);
  lastKeepAngle_ = numberIn(txtPreservationAngle, 100);
  stitchPrepSettings.stitchLength = stitchLengthFor(lastStitchesPerInch_);
  stitchPrepSettings.cornerLimit = cornerLimitFor(lastKeepAngle_);
  printPreview = &picPrintPic->picture();
  setFlattenDisplay(*printPreview, 0, 165);
  btnNext->setEnabled(true);
  btnPrevious->setEnabled(true);
  currentSelectionSlot = 0;
  stitchOutSlot = 0;
  layoutPrintWindow();
  showSheetRange();
  startPrintWizard();
}

// Overwrites the text in the caption box. The copy lets suggestedCaption still give the proposed
// text after the user has edited the box.
void frmPrint::suggestCaption(const std::string& caption) {
  suggestedCaption_ = caption;
  txtPrintCaption->setText(QString::fromStdString(caption));
}

void frmPrint::layoutPrintWindow() {
  // With outputAllBlocks at 2, as printEditorPattern sets it, the caption is the file name that
  // showPrintWizard puts in after load.
  if (outputAllBlocks != 2) suggestCaption(outputSheetCaption());
  computeOutputRange();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The room inside the frame and title bar a window manager adds.
  const QRect area = (screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768)) - kAssumedWindowFrame;
  // The sizes are worked out in twips and the screen counts in pixels. Without a screen the
  // assumed 1024 by 768 less the frame margins is 1016 by 734 pixels, passed on as 15240 by 11010
  // twips.
  const PrintWindowSize size = printWindowSize(area.width() * kTwipsPerPixel, area.height() * kTwipsPerPixel);
  setFixedSize(twipsToPixels(size.windowWidth), twipsToPixels(size.windowHeight));
  placeTwips(picPrintPic, size.previewLeft, size.previewTop, size.previewWidth, size.previewHeight);
  // The picture takes the box's size now, not when the hidden window first shows.
  picPrintPic->picture().resize(picPrintPic->width(), picPrintPic->height());
  placeTwips(fraPrintPreview, size.frameLeft, size.frameTop, kPrintFrameWidthTwips, kPrintFrameHeightTwips);
  // Follows the resize above, so that the scale is set on a picture that already has its final
  // size.
  setPreviewScale(picPrintPic->picture());
  // Centring measures the window, so it has to follow setFixedSize.
  centreOnScreen(*this);
}

// Copies sheetRange into the bars and boxes. With a maximum of 5, first 2 and last 4, the bars run
// from -5 to -1 and stand at -2 and -4, and the boxes show 2 and 4. Without the blockers, setting
// a bar would call setFirstSheet or setLastSheet while the other controls still hold old numbers.
void frmPrint::showSheetRange() {
  const QSignalBlocker quietMin(scrPrintMin);
  const QSignalBlocker quietMax(scrPrintMax);
  for (QScrollBar* bar : {scrPrintMin, scrPrintMax}) bar->setRange(-sheetRange.maximum, -1);
  scrPrintMin->setValue(-sheetRange.first);
  scrPrintMax->setValue(-sheetRange.last);
  txtPrintMin->setText(QString::number(sheetRange.first));
  txtPrintMax->setText(QString::number(sheetRange.last));
}

// The product of direction and step is the signed amount to add: +10 for the upper arrow of a tens
// spinner, -1 for the lower arrow of a ones spinner.
float frmPrint::spinBox(const QLineEdit* box, float last, float minimum, float maximum, int direction, int step) {
  return clampStep(numberIn(box, last), minimum, maximum, static_cast<float>(direction * step));
}

std::optional<float> frmPrint::enterNumber(const QLineEdit* box, float last, float minimum, float maximum,
                                           bool wholeOnly, const char* fieldName) {
  const float shown = numberIn(box, last);
  const double entered = askNumber(shown, minimum, maximum, wholeOnly ? 1 : 0, fieldName);
  // A cancelled entry is recognised by the shown number coming back. The result is narrowed to
  // float before comparing, because shown is a float and a fraction held more exactly in a double
  // could differ from it.
  if (static_cast<float>(entered) == shown) return std::nullopt;
  return static_cast<float>(entered);
}

void frmPrint::spinStitchesPerInch(int direction, int step) {
  takeStitchesPerInch(spinBox(txtStitchesPerInch, lastStitchesPerInch_, kMinStitchesPerInch, kMaxStitchesPerInch, direction, step));
}

void frmPrint::spinKeepAngle(int direction, int step) {
  takeKeepAngle(spinBox(txtPreservationAngle, lastKeepAngle_, kMinKeepAngle, kMaxKeepAngle, direction, step));
}

// The spinners and the number entry both end here. The box, the remembered number and the stitch
// setting change together; the remembered number stands in when the box does not hold a number.
// Nothing is limited here, so callers pass a value already within the limits.
void frmPrint::takeStitchesPerInch(float value) {
  txtStitchesPerInch->setText(QString::fromStdString(formatSingle(value)));
  lastStitchesPerInch_ = value;
  stitchPrepSettings.stitchLength = stitchLengthFor(value);
  // Comes after the new stitchLength is stored, so that stitching again uses it.
  if (currentSelectionSlot > 0) restitchSelection();
}

// Works like takeStitchesPerInch, with the angle turned into the corner limit, and expects a value
// already within its limits.
void frmPrint::takeKeepAngle(float value) {
  txtPreservationAngle->setText(QString::fromStdString(formatSingle(value)));
  lastKeepAngle_ = value;
  stitchPrepSettings.cornerLimit = cornerLimitFor(value);
  if (currentSelectionSlot > 0) restitchSelection();
}

// A number that matches none of the three frames hides them all.
void frmPrint::showWizardFrame(std::int32_t frame) {
  fraSelects->setVisible(frame == kFrameSelects);
  fraPrinting->setVisible(frame == kFramePrinting);
  fraStitching->setVisible(frame == kFrameStitching);
}

void frmPrint::setWizardMessage(const std::string& text) { lblWizardMessage->setText(QString::fromStdString(text)); }

void frmPrint::setWizardCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

// While busy_ is set, closeWizard, closeEvent and reject refuse to close the window, so a call
// with true needs a later call with false, on failure too. Disabling fraPrinting also disables the
// caption, map and range controls inside it.
void frmPrint::setPrintingBusy(bool busy) {
  busy_ = busy;
  for (QWidget* control : {static_cast<QWidget*>(btnPrevious), static_cast<QWidget*>(btnNext),
                           static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(fraPrinting),
                           static_cast<QWidget*>(picPrintPic)}) {
    control->setEnabled(!busy);
  }
  // Ending the busy state sets the mode to kFramePrinting whatever it was before, so this belongs
  // to the printing step.
  previewMouseMode = busy ? 3 : kFramePrinting;
}

// Hides the window without destroying it; the object belongs to showPrintWizard. During load the
// window is not visible yet, and open_ is then what tells the caller that the wizard has ended.
void frmPrint::closeWizard() {
  if (busy_) return;
  open_ = false;
  hide();
}

std::string frmPrint::printCaption() const { return txtPrintCaption->text().toStdString(); }

bool frmPrint::printMapChecked() const { return chkPrintMap->isChecked(); }

// Closing from the title bar arrives here without passing closeWizard, so the busy test and open_
// are handled again.
void frmPrint::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  open_ = false;
  QDialog::closeEvent(event);
}

// The Escape key reaches a QDialog through reject, so this way out needs the busy test as well.
void frmPrint::reject() {
  if (busy_) return;
  open_ = false;
  QDialog::reject();
}

// The state is reset before the window exists, so nothing of an earlier run is carried over. The
// window lives on this stack frame, and its destructor withdraws the shared pointers when the
// function returns or throws.
void showPrintWizard(const std::optional<std::string>& caption) {
  printWizardState = PrintWizardState{};
  frmPrint window;
  window.load();
  // Has to follow load, which may put in a caption of its own that this one replaces.
  if (caption) window.suggestCaption(*caption);
  // A wizard that already closed itself during load, for example after an error, is not shown.
  if (window.isOpen()) showModal(window);
}

void tellNothingToPrint(const std::string& why) {
  askUser("Nothing to Print", "There is nothing to print: " + why, "", "OK", "");
}

void printEditorPattern(const std::string& fileNameLabel) {
  // Tested before anything is changed, so this way out has nothing to put back.
  if (segmentCount() == 0) {
    tellNothingToPrint("the pattern has no lines yet.");
    return;
  }
  loadedPatternPath.clear();
  // Has to come before the guard is made: from there on a return or an exception runs the guard's
  // destructor, which restores what is saved here.
  savePrintLayout();
  struct LayoutGuard {
    ~LayoutGuard() {
      restorePrintLayout();
      // Sets 1 whatever the value was before the call. showPrintWizard's window is already
      // destroyed by then, so no wizard sees the change.
      outputAllBlocks = 1;
    }
  } guard;
  // A copy, so that whatever savePattern does to its argument leaves tempPatternPath as it is.
  std::string name = tempPatternPath;
  savePattern(name);
  // Has to be set before the wizard starts, since its load reads it when it chooses the caption
  // and computes the output range.
  outputAllBlocks = 2;
  showPrintWizard(fileNameLabel);
}

}  // namespace farnolia
