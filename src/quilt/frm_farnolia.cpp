/*
 * Builds the main window's widgets at fixed twip positions, connects them to the quilt commands
 * and shows the shared state on them. A user action first stores its value in quiltWindow,
 * quiltEditControls or trianglePanel where the command needs it there, then runs the command. The
 * way back is showQuiltWindowState, installed as the change handler, which copies that state onto
 * the widgets with signals blocked wherever a copied value could set off a command. The
 * constructor creates, binds and connects in that order; initMainWindow then prepares the first
 * display, and the destructor takes back the handlers and pictures lent to the shared state.
 */
#include "quilt/frm_farnolia.h"

#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "common/number_text.h"
#include "documents/copyright_notes.h"
#include "documents/pattern_choosing.h"
#include "documents/quilt_file.h"
#include "documents/stacker.h"
#include "documents/thumbnails.h"
#include "documents/undo_snapshots.h"
#include "pattern/arc_flattener.h"
#include "pattern/helpers.h"
#include "machinelink/display_commands.h"
#include "machinelink/machine_link.h"
#include "machinelink/usb_boards.h"
#include "platform/picture_box.h"
#include "platform/twips_layout.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_output.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quilt/row_ripple.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/block_selection.h"
#include "quiltedit/block_triangles.h"
#include "quiltedit/borders.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"
#include "quiltedit/quick_border.h"
#include "quiltedit/quick_pantograph.h"
#include "quiltedit/quilt_commands.h"
#include "shell/branding.h"
#include "shell/frm_about.h"
#include "shell/frm_new_quilt.h"
#include "shell/frm_preferences.h"
#include "shell/help_menu.h"
#include "shell/mail_box.h"
#include "shell/preferences.h"
#include "shell/usb_driver_check.h"

namespace farnolia {


namespace {

void showAt(QWidget* widget, const ControlPlace& place) {
  placeTwips(widget, place.Left, place.Top, place.Width, place.Height);
  widget->setVisible(place.Visible);
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

void showText(QLabel* label, const std::string& text) { label->setText(qText(text)); }

// Writes the text only when it differs, because setText moves the cursor to the end and drops the
// selection. The state is shown again while the user may be typing, and equal text then leaves the
// box alone.
void showText(QLineEdit* box, const std::string& text) {
  if (box->text() != qText(text)) box->setText(qText(text));
}

// Makes a combo box show the list kept in the shared state. Signals stay blocked throughout:
// clear, addItems and setCurrentIndex would raise currentTextChanged, which for the two ripple
// boxes writes the text back into quiltWindow and runs their click commands. The entries are
// rebuilt only when they differ from what the box holds.
void showList(QComboBox* box, const ComboControl& list) {
  const QSignalBlocker quiet(box);
  QStringList items;
  for (const std::string& item : list.List) items << qText(item);
  QStringList shown;
  for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
  if (shown != items) {
    box->clear();
    box->addItems(items);
  }
  // findText gives -1 for a text that is not in the list, and setCurrentIndex(-1) then leaves the
  // box with no entry chosen.
  box->setCurrentIndex(box->findText(qText(list.Text)));
  box->setVisible(list.Visible);
}

QLabel* label(QWidget* parent, const char* text, double left, double top, double width) {
  auto* caption = new QLabel(QString::fromUtf8(text), parent);
  placeTwips(caption, left, top, width, 255);
  return caption;
}

// Hands back the same pointer with its own type, so a creation can be wrapped in one expression
// and assigned straight to a member. A null toolTip leaves the widget without one.
template <class Widget>
Widget* named(Widget* widget, const QString& name, const char* toolTip = nullptr) {
  widget->setObjectName(name);
  if (toolTip) widget->setToolTip(QString::fromUtf8(toolTip));
  return widget;
}

// Runs a handler so that nothing it throws leaves the event.
template <class Handler>
void guarded(Handler&& handler) {
  // Qt does not support exceptions passing through its event dispatch, so a std::exception ends
  // here. What the handler did before throwing stays done, and the user gets no message from this
  // place.
  try {
    handler();
  } catch (const std::exception&) {
  }
}

// Indexed like btnCorner; the same index goes to btnCornerClick, so the order of the tips has to
// follow the order of those commands.
constexpr const char* kCornerTips[4] = {"Select/Unselect All", "Sselect/unelect border blocks",
                                       "Checkerboard Select", "Invert Select"};

}  // namespace

// The caption without the machine status. It is empty until setMainCaption fills it, and the
// caption handler puts each new status behind it.
std::string windowTitleBase;
// While this is not 0, OptQuickLayout_Click returns at once, so a change of the layout buttons
// does not set up the quilt again. initMainWindow puts it back to 0.
std::int32_t layoutSwitchBusy = 0;
// When set, closeEvent asks this instead of saveQuiltReminder; true lets the window close, false
// keeps it open.
std::function<bool()> mainWindowQuitRequest;

// The status is joined on without a space or dash, so it has to bring its own. With machine
// control off usbStatus is ignored.
std::string mainWindowCaption(bool machineControlOn, const std::string& usbStatus) {
  return machineControlOn ? windowTitleBase + usbStatus
                          : windowTitleBase + " - Motion Control Bypassed";
}

// The square of the triangle panel with its two diagonals as trianglePanel shows them.
class TriangleSquare : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Reads trianglePanel afresh at each paint and keeps no copy, so a changed flag shows only after
  // a repaint; showEditControls asks for one with update().
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A one-pixel pen draws the right and bottom sides of a rectangle one pixel past its width and
    // height. For a widget 56 pixels wide the sides must be at 0 and 55, hence the reduction by 1.
    const QRect square = rect().adjusted(0, 0, -1, -1);
    painter.drawRect(square);
    if (trianglePanel.lnTriTlBrVisible) painter.drawLine(square.topLeft(), square.bottomRight());
    if (trianglePanel.lnTriBrTlVisible) painter.drawLine(square.bottomLeft(), square.topRight());
  }
};

namespace {

// Side of the square preview, used both for the picture's early size in the constructor and for
// the widget's place in createToolColumn; the two have to agree.
constexpr double kPatternPreviewTwips = 1080;

// The Read button and the Read Pattern menu entry: a chosen pattern goes into the pattern
// selection cell, then auto fill; mouse releases on the quilt stay ignored for a few moves.
void readPatternCommand() {
  mouseUpGate = 0;
  selectPattern("Farnolia");
  cleanPatternThumbs();
  // Set last, after the choosing and the thumbnail clean-up have returned. If either throws, this
  // line is skipped.
  mouseUpGate = -3;
}

// Right button with Shift on the machine button: the sample pantograph in every selected
// block and block (0, 0), then the hand-over to the machine.
// The machine window closed: the display board shows the head picture again.
void sendToMachineThenHeadPicture() {
  // The two steps depend on their order: the picture goes to the display when sendToMachine has
  // returned, and not at all if it throws.
  sendToMachine();
  sendDisplayBitmap(1, 1);
}

// Reached from eventFilter. Block (0, 0) is selected first so that applyToSelected has at least
// one target, and the pattern is chosen before opPlace puts it into the blocks. The selection of
// block (0, 0) is not taken back here.
void machineTestRun() {
  blockGrid(0, 0).Selected = 1;
  selectPattern("KTTestMode");
  applyToSelected(opPlace, 0);
  sendToMachineThenHeadPicture();
}

void exportCommand() {
  collectQuiltCopyrights();
  exportPatterns();
}

void importCommand() {
  collectQuiltCopyrights();
  importPattern();
}

// The menu entry and the Lintavo button both pass this code, so that the editor opens in the same
// way from either.
constexpr std::int32_t kPatternEditorCode = 5;

// With nothing selected the margin corner's unselect would turn into selecting every block.
void unselectAll() {
  if (anyBlockSelected()) mnuClearClick();
}

// Goes over 85 x 85 cells, 0 to 84 in both directions, whatever the quilt's own rows and columns
// are, so cells outside the present layout are emptied too. The redraw and the undo snapshot come
// once after the loops, not once per cell.
void clearWholeGrid() {
  for (int column = 0; column <= 84; ++column) {
    for (int row = 0; row <= 84; ++row) clearBlock(column, row);
  }
  redrawQuilt();
  writeQuiltUndo();
}

// The new-quilt dialog's entries as the dialog shows them when it loads: the quilt's own.
void takeQuiltIntoSetupEntries() {
  // Overwrites the shared entries, so whatever they held before is lost. OptQuickLayout_Click
  // calls this first, then changes the height and row entries and runs setupQuilt on the result.
  QuiltSetupEntries& entries = quiltSetupEntries;
  entries.txtRows = formatInteger(theQuilt.Rows);
  entries.txtColumns = formatInteger(theQuilt.Columns);
  entries.txtQuiltHeight = formatGeneral(theQuilt.Height);
  entries.txtQuiltWidth = formatGeneral(theQuilt.Width);
  entries.txtBlockHeight = formatGeneral(theQuilt.BlockHeight);
  entries.txtBlockWidth = formatGeneral(theQuilt.BlockWidth);
}

// Shows a tick without running the toggled handlers, which would write to the shared state or
// start a command. For a radio button, the neighbour that loses its mark still raises
// toggled(false), which connectToolColumn's handler ignores.
void setChecked(QAbstractButton* box, bool ticked) {
  const QSignalBlocker quiet(box);
  box->setChecked(ticked);
}

// An arrow control at rest: value 0 between presses, range -reach..reach.
QScrollBar* arrowControl(Qt::Orientation orientation, QWidget* parent, const QString& name,
                         int reach = 1, const char* toolTip = nullptr) {
  // Such a bar keeps no position: onArrow, or the handler of scrRowFill, reads the value as a
  // direction and puts it back to 0. A bar left at the end of its range could not report a second
  // press in the same direction.
  auto* bar = named(new QScrollBar(orientation, parent), name, toolTip);
  bar->setRange(-reach, reach);
  bar->setSingleStep(1);
  // The default page step of 10 would send a click beside the slider to the end of the range; with
  // 1 it counts as much as a click on an arrow.
  bar->setPageStep(1);
  bar->setValue(0);
  return bar;
}

QPushButton* button(QWidget* parent, const char* caption, const QString& name,
                    const char* toolTip, double left, double top, double width,
                    double height = 300) {
  auto* pushButton = named(new QPushButton(QString::fromUtf8(caption), parent), name, toolTip);
  placeTwips(pushButton, left, top, width, height);
  return pushButton;
}

// The groups share top 0 and height 1150 and so form one row, with left and width placing them 10
// twips apart: Flip covers 0 to 780, Stretch 790 to 2790, Scoot 2800 to 3500. A wider group means
// moving those to its right.
QGroupBox* group(QWidget* parent, const char* caption, const char* toolTip, double left,
                 double width) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  if (toolTip) box->setToolTip(QString::fromUtf8(toolTip));
  placeTwips(box, left, 0, width, 1150);
  return box;
}

}  // namespace

// Order matters here. The pictures can be bound only once their boxes exist, and
// showQuiltWindowState touches nearly every widget, so it comes last. Child widgets belong to
// their Qt parents and need no deleting.
frmFarnolia::frmFarnolia(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmFarnolia"));
  setWindowTitle(QStringLiteral("Farnolia"));
  menuBar = named(new QMenuBar(this), QStringLiteral("menuBar"));
  clientArea = new QWidget(this);
  createToolColumn();
  createQuiltFrame();
  createBlockControls();
  // Made after fraQuiltPic in the same parent, so it lies above the quilt frame when both are
  // visible.
  picZoom = named(new PictureBox(clientArea), QStringLiteral("picZoom"));
  createMenus();

  fillFeatureList();
  // From here on drawing through quiltWindow lands in these widgets' pictures. The binding is a
  // borrowed pointer, which the destructor takes back.
  quiltWindow.picQuilt.bind(&picQuilt->picture());
  quiltWindow.picZoom.bind(&picZoom->picture());
  quiltWindow.picPattern.bind(&picPattern->picture());
  // Start-up makes pattern thumbnails from the preview before the window is first shown and
  // its boxes get their sizes.
  quiltWindow.picPattern.setSize(kPatternPreviewTwips, kPatternPreviewTwips);
  // Connected after the widgets have their starting values, so that setting those, such as the
  // Quilt layout button or the slider position, does not run a command during construction.
  connectHandlers();
  setQuiltWindowChangeHandler([this] { showQuiltWindowState(); });
  // The machine link rebuilds the caption whenever the boards' state changes.
  setCaptionHandler([this](const std::string& status) {
    setWindowTitle(QString::fromStdString(windowTitleBase + status));
  });
  // Lets other code mark a layout button without switching the layout, as setChecked blocks the
  // signal. An index other than 0 or 1 is ignored.
  selectQuickLayoutButton = [this](int index) {
    if (index >= 0 && index < 2) setChecked(OptQuickLayout[index], true);
  };

  // The design size includes the window frame, which Qt's resize does not count, so the frame is
  // taken off. The menu bar's height is added because resizeEvent takes it away again from
  // clientArea. Form_Resize puts the frame back on, so quiltWindow gets the design size again,
  // apart from rounding to pixels.
  resize(twipsToPixels(kMainWindowDesignWidth - kWindowFrameTwipsX),
         twipsToPixels(kMainWindowDesignHeight - kWindowFrameTwipsY) +
             menuBar->sizeHint().height());
  showQuiltWindowState();
}

// The handlers hold this window's pointer and the bound pictures live in its child widgets. Qt
// deletes the children after this body has run, so the shared state has to let go of both here, or
// a later redraw would reach freed memory.
frmFarnolia::~frmFarnolia() {
  selectQuickLayoutButton = nullptr;
  setQuiltWindowChangeHandler(nullptr);
  setCaptionHandler(nullptr);
  quiltWindow.picQuilt.bind(nullptr);
  quiltWindow.picZoom.bind(nullptr);
  quiltWindow.picPattern.bind(nullptr);
}

// Puts the window into its starting state after construction. It changes mostly the shared state,
// and the widgets follow with showQuiltWindowState at the end.
void frmFarnolia::initMainWindow() {
  quiltWindow.picQuilt.picture().Cls();
  // A value of 0 would make the line drawing put its lines on the zoom picture as well as on the
  // stage.
  zoomOffFlag = 1;
  // Centred at the top of the screen; shrunk to what the screen has room for (the layout
  // follows the window's size).
  if (const QScreen* shown = screen()) {
    const QRect available = shown->availableGeometry();
    // Half of the spare width goes to the left of the window: on a screen 1920 pixels wide from 0,
    // a frame 1200 wide starts at 360. frameGeometry is used so that the borders count too.
    move(available.left() + (available.width() - frameGeometry().width()) / 2, available.top());
    fitOnScreen(*this);
  }
  fillFeatureList();
  setMainCaption();
  quiltWindow.QuiltProgressBar.setValue(0);
  clearBlock(kPatternSelectionCol, kPatternSelectionRow);
  layoutSwitchBusy = 0;
  // Form_Resize marks the frame as hidden before it arranges the window, so the flag is set here
  // before the state is shown.
  quiltWindow.fraQuiltPic.Visible = true;
  theArcFlattener.initFlattener();
  // createMenus leaves this entry hidden; it appears only when motion control is enabled.
  menuEntry(QStringLiteral("mnuReconnect"))->setVisible(motionControlEnabled());
  showQuiltWindowState();
}

// The menu entry and the button are created with placeholder captions, and both take the branding
// title here.
void frmFarnolia::setMainCaption() {
  menuEntry(QStringLiteral("mnuStitchAll"))->setText(QString::fromStdString(brandingTitle));
  btnKestrava->setText(QString::fromStdString(brandingTitle));
  // Has to be set before mainWindowCaption, which reads it. With a versionText of "9" the base is
  // "Farnolia V9", and with motion control off the title becomes "Farnolia V9 - Motion Control
  // Bypassed".
  windowTitleBase = "Farnolia V" + versionText;
  setWindowTitle(QString::fromStdString(
      mainWindowCaption(motionControlEnabled(), captionStatus + ftErrorText)));
}

// Fills the shared state, not the combo box; showList copies it over later. The texts double as
// keys: the Tools menu passes the same four to selectQuiltFeature, so a changed name has to change
// in both places. The three panels are hidden to agree with "None".
void frmFarnolia::fillFeatureList() {
  ComboControl& features = quiltWindow.cmbFeatures;
  features.List = {"None", "Repeat Pattern", "Triangle Blocks", "Row Rippling"};
  features.Text = "None";
  quiltWindow.fraEnvelopes.Visible = false;
  quiltWindow.fraBlockMerger.Visible = false;
  quiltWindow.fraTriangles.Visible = false;
  // createTrianglePanel fills its combo box from the same array, so this text is found there when
  // the state is shown.
  trianglePanel.cmbBlockTriangles = kBlockTriangleItems[0];
}

// The boxes are stacked by hand with 40 twips between them: Quick Layout ends at 1320, the
// progress bar runs from 1360 to 1540, Quilt Files from 1580 to 2480, and so on down to 7380. A
// taller box means moving those below it.
void frmFarnolia::createToolColumn() {
  fraAll = named(new QFrame(clientArea), QStringLiteral("fraAll"));

  fraQuickLayout = named(new QGroupBox(QStringLiteral("Quick Layout"), fraAll),
                         QStringLiteral("fraQuickLayout"));
  placeTwips(fraQuickLayout, 0, 0, 2650, 1320);
  // The index is the layout code that OptQuickLayout_Click gets: 1 for the full quilt, 0 for the
  // single row. It does not follow the order on screen.
  OptQuickLayout[1] = named(new QRadioButton(QStringLiteral("Quilt"), fraQuickLayout),
                            QStringLiteral("OptQuickLayout1"), "Displays full quilt");
  placeTwips(OptQuickLayout[1], 90, 230, 900, 260);
  OptQuickLayout[0] = named(new QRadioButton(QStringLiteral("Pantograph"), fraQuickLayout),
                            QStringLiteral("OptQuickLayout0"), "Displays single row");
  placeTwips(OptQuickLayout[0], 1000, 230, 1600, 260);
  // No handler is connected yet, so this marks the button without setting up a quilt.
  OptQuickLayout[1]->setChecked(true);
  btnQuiltSetup = button(fraQuickLayout, "New", QStringLiteral("btnQuiltSetup"),
                         "Create a new quilt layout", 90, 510, 900);
  chkAutoFill = named(new QCheckBox(QStringLiteral("Auto Fill"), fraQuickLayout),
                      QStringLiteral("chkAutoFill"), "Fill full quilt with pattern");
  placeTwips(chkAutoFill, 1100, 530, 1450, 260);
  label(fraQuickLayout, "Quilt H x W:", 90, 830, 1230);
  // The size fields are labels, not entry boxes: showQuiltWindowState fills them, and the user
  // changes sizes elsewhere.
  txtQuiltHeight = named(label(fraQuickLayout, "", 1330, 830, 480), QStringLiteral("txtQuiltHeight"));
  label(fraQuickLayout, "x", 1815, 830, 150);
  txtQuiltWidth = named(label(fraQuickLayout, "", 1965, 830, 450), QStringLiteral("txtQuiltWidth"));
  label(fraQuickLayout, "in", 2420, 830, 210);
  label(fraQuickLayout, "Block H x W:", 90, 1060, 1230);
  txtBlockHeight = named(label(fraQuickLayout, "", 1330, 1060, 480), QStringLiteral("txtBlockHeight"));
  label(fraQuickLayout, "x", 1815, 1060, 150);
  txtBlockWidth = named(label(fraQuickLayout, "", 1965, 1060, 450), QStringLiteral("txtBlockWidth"));
  label(fraQuickLayout, "in", 2420, 1060, 210);

  QuiltProgressBar = named(new QProgressBar(fraAll), QStringLiteral("QuiltProgressBar"));
  QuiltProgressBar->setRange(0, 100);
  QuiltProgressBar->setTextVisible(false);
  placeTwips(QuiltProgressBar, 0, 1360, 2650, 180);

  fraQuiltSetup = named(new QGroupBox(QStringLiteral("Quilt Files"), fraAll),
                        QStringLiteral("fraQuiltSetup"));
  placeTwips(fraQuiltSetup, 0, 1580, 2650, 900);
  btnBlockRead = button(fraQuiltSetup, "Open", QStringLiteral("btnBlockRead"),
                        "Opens and displays designed quilts", 120, 230, 1150);
  btnQuiltSave = button(fraQuiltSetup, "Save", QStringLiteral("btnQuiltSave"),
                        "Saves your quilt design", 1380, 230, 1150);
  txtQuiltName = named(new QLineEdit(fraQuiltSetup), QStringLiteral("txtQuiltName"), "Quilt file name");
  placeTwips(txtQuiltName, 120, 570, 2410, 290);

  fraPatternSelection = named(new QGroupBox(QStringLiteral("Pattern Selection"), fraAll),
                              QStringLiteral("fraPatternSelection"));
  placeTwips(fraPatternSelection, 0, 2520, 2650, 2350);
  btnPatternRead = button(fraPatternSelection, "Read", QStringLiteral("btnPatternRead"),
                          "Read a pattern", 120, 230, 1150);
  btnPlace = button(fraPatternSelection, "Place", QStringLiteral("btnPlace"),
                    "Puts pattern into selected block(s)", 1380, 230, 1150);
  txtPatternName = named(new QLineEdit(fraPatternSelection), QStringLiteral("txtPatternName"),
                         "Pattern file name");
  placeTwips(txtPatternName, 120, 560, 2410, 290);
  picPattern = named(new PictureBox(fraPatternSelection), QStringLiteral("picPattern"),
                     "Pattern viewer");
  // Centred in the group by its numbers: (2650 - 1080) / 2 = 785 twips on either side.
  placeTwips(picPattern, 785, 880, kPatternPreviewTwips, kPatternPreviewTwips);
  btnCopy = button(fraPatternSelection, "Copy", QStringLiteral("btnCopy"),
                   "Copies pattern from active block", 120, 2000, 1150);
  btnPaste = button(fraPatternSelection, "Paste", QStringLiteral("btnPaste"),
                    "Pastes copied pattern into selected block(s)", 1380, 2000, 1150);

  fraStitchPath = named(new QGroupBox(QStringLiteral("Quick Tools"), fraAll),
                        QStringLiteral("fraStitchPath"));
  placeTwips(fraStitchPath, 0, 4910, 2650, 1200);
  btnLintavo = button(fraStitchPath, "Lintavo", QStringLiteral("btnLintavo"), nullptr, 120, 230,
                      1150);
  btnPrint = button(fraStitchPath, "Print", QStringLiteral("btnPrint"),
                    "Starts selected process for entire quilt", 1380, 230, 1150);
  btnExport[0] = button(fraStitchPath, "Export", QStringLiteral("btnExport0"),
                        "Starts selected process for selected blocks", 120, 560, 1150);
  btnExport[1] = button(fraStitchPath, "Import", QStringLiteral("btnExport1"),
                        "Starts selected process for selected blocks", 1380, 560, 1150);
  btnKestrava = button(fraStitchPath, "Rarirude Dezadizu", QStringLiteral("btnKestrava"),
                       nullptr, 120, 890, 2410, 280);

  fraQuiltMisc = named(new QGroupBox(QStringLiteral("Advanced Tools"), fraAll),
                       QStringLiteral("fraQuiltMisc"));
  placeTwips(fraQuiltMisc, 0, 6150, 2650, 1230);
  cmbFeatures = named(new QComboBox(fraQuiltMisc), QStringLiteral("cmbFeatures"),
                      "Advanced Tools menu");
  placeTwips(cmbFeatures, 120, 230, 2410, 300);
  // A push button that stays down, so its clicked signal carries the new state, which
  // chkZoom_Click stores as 1 or 0.
  chkZoom = named(new QPushButton(QStringLiteral("Zoom"), fraQuiltMisc), QStringLiteral("chkZoom"),
                  "Zooms into selected blocks and out to entire quilt");
  chkZoom->setCheckable(true);
  placeTwips(chkZoom, 120, 560, 1150, 300);
  btnDelete = button(fraQuiltMisc, "Delete Sel", QStringLiteral("btnDelete"),
                     "Removes patterns from selected blocks", 1380, 560, 1150);
  btnReset = button(fraQuiltMisc, "Reset", QStringLiteral("btnReset"),
                    "Sets selected patterns to original shapes and orientations", 120, 890, 780);
  btnClearAll = button(fraQuiltMisc, "Delete All", QStringLiteral("btnClearAll"),
                       "Removes patterns from entire quilt", 935, 890, 780);
  btnKtQuit = button(fraQuiltMisc, "Quit", QStringLiteral("btnKtQuit"), "Exits Farnolia", 1750,
                     890, 780);
}

// Gives no positions: showQuiltWindowState places and shows these widgets from quiltWindow. The
// row and column buttons are made up to the maximum at once, so a change of layout only shows,
// hides and moves them.
void frmFarnolia::createQuiltFrame() {
  fraQuiltPic = named(new QFrame(clientArea), QStringLiteral("fraQuiltPic"));
  picQuilt = named(new PictureBox(fraQuiltPic), QStringLiteral("picQuilt"));
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    btnCol[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnCol%1").arg(i),
                      "Column Select Button");
    btnRow[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnRow%1").arg(i),
                      "Row Select Button");
  }
  for (int i = 0; i < 4; ++i) {
    btnCorner[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnCorner%1").arg(i),
                         kCornerTips[i]);
  }
  scrVQlt = named(new QScrollBar(Qt::Vertical, fraQuiltPic), QStringLiteral("scrVQlt"));
  scrHQlt = named(new QScrollBar(Qt::Horizontal, fraQuiltPic), QStringLiteral("scrHQlt"));
  // The scroll bars take part in the layout but accept no input, and no handler is connected to
  // them.
  scrVQlt->setEnabled(false);
  scrHQlt->setEnabled(false);
}

// Lays out the row of editing groups. The last three calls create feature panels that share one
// place, from 5400 to 9500 twips, so one of them at a time can be seen properly; the Visible flags
// in quiltWindow decide which.
void frmFarnolia::createBlockControls() {
  fraQuiltCtls = named(new QGroupBox(clientArea), QStringLiteral("fraQuiltCtls"));

  QGroupBox* flip = group(fraQuiltCtls, "  Flip",
                          "Flips selected patterns horizontally or vertically", 0, 780);
  btnHFlip = button(flip, "Horiz", QStringLiteral("btnHFlip"), nullptr, 60, 250, 660, 330);
  btnVFlip = button(flip, "Vert", QStringLiteral("btnVFlip"), nullptr, 60, 650, 660, 330);

  QGroupBox* stretch = group(fraQuiltCtls, "Stretch", "Stretches/shrinks selected patterns",
                             790, 2000);
  scrHStretch = arrowControl(Qt::Horizontal, stretch, QStringLiteral("scrHStretch"));
  placeTwips(scrHStretch, 60, 240, 560, 240);
  btnMaxH = button(stretch, "Max", QStringLiteral("btnMaxH"),
                   "Stretches pattern to fill block horizontally", 660, 220, 480, 280);
  scrVStretch = arrowControl(Qt::Vertical, stretch, QStringLiteral("scrVStretch"));
  placeTwips(scrVStretch, 60, 520, 240, 580);
  btnMaxV = button(stretch, "Max", QStringLiteral("btnMaxV"),
                   "Stretches pattern to fill block vertically", 340, 660, 480, 280);
  chkARLock = named(new QCheckBox(QStringLiteral("AR Lock"), stretch), QStringLiteral("chkARLock"),
                    "Locks aspect ration when stretching");
  placeTwips(chkARLock, 880, 560, 1080, 250);
  chkByEnds = named(new QCheckBox(QStringLiteral("by Ends"), stretch), QStringLiteral("chkByEnds"),
                    "Stretch pattern by end points");
  placeTwips(chkByEnds, 880, 830, 1080, 250);

  QGroupBox* scoot = group(fraQuiltCtls, "Scoot",
                           "Nudges pattern positions within selected blocks", 2800, 700);
  // A reach of 2 lets a drag of the slider report two steps at once, while a click on an arrow
  // still gives one.
  scrHScoot = arrowControl(Qt::Horizontal, scoot, QStringLiteral("scrHScoot"), 2);
  placeTwips(scrHScoot, 60, 260, 580, 240);
  scrVScoot = arrowControl(Qt::Vertical, scoot, QStringLiteral("scrVScoot"), 2);
  placeTwips(scrVScoot, 230, 540, 240, 560);

  createStepControls(fraQuiltCtls);
  createRipplePanel();
  createRepeatPanel();
  createTrianglePanel();
}

// The captions "Rotate 1" and "Step Size: 1" are written out to match the slider's starting value
// of 1. The handler that renews them runs when the slider moves, so a different start needs
// different captions here.
void frmFarnolia::createStepControls(QWidget* frame) {
  QGroupBox* rotate = group(frame, "", "Rotates selected patterns", 3510, 780);
  lblRotate = named(label(rotate, "Rotate 1", 60, 60, 700), QStringLiteral("lblRotate"));
  lblRotateDeg = named(label(rotate, "0", 60, 520, 420), QStringLiteral("lblRotateDeg"),
                       "Rotation Degrees");
  scrRotDeg = arrowControl(Qt::Vertical, rotate, QStringLiteral("scrRotDeg"));
  placeTwips(scrRotDeg, 480, 380, 240, 600);

  QGroupBox* step = group(frame, "", "Adjusts amount you stretch, scoot and rotate", 4300, 1090);
  lblQuiltStepSize = named(label(step, "Step Size: 1", 60, 60, 1000),
                           QStringLiteral("lblQuiltStepSize"));
  sldStepSize = named(new QSlider(Qt::Horizontal, step), QStringLiteral("sldStepSize"));
  sldStepSize->setRange(1, 5);
  sldStepSize->setValue(1);
  placeTwips(sldStepSize, 60, 380, 960, 300);
  btnRowFill = button(step, "Merge Blocks", QStringLiteral("btnRowFill"),
                      "Combines adjacent selected blocks", 15, 780, 1060, 300);
}

// The two ripple menus are created empty; showList fills them from quiltWindow when the state is
// shown.
void frmFarnolia::createRipplePanel() {
  fraEnvelopes = named(new QGroupBox(QStringLiteral("Row Rippling"), fraQuiltCtls),
                       QStringLiteral("fraEnvelopes"),
                       "Provides shaping of upper and lower edges of selected patterns");
  placeTwips(fraEnvelopes, 5400, 0, 4100, 1150);
  label(fraEnvelopes, "Inv", 1900, 60, 350)->setToolTip(
      QStringLiteral("Inverts the top/bottom shaping"));
  label(fraEnvelopes, "Repeats", 2250, 60, 800)->setToolTip(
      QStringLiteral("Sets the shaping repetition interval across a row"));
  label(fraEnvelopes, "top", 120, 330, 400);
  cmbEnvTop = named(new QComboBox(fraEnvelopes), QStringLiteral("cmbEnvTop"),
                    "Top row ripple pattern menu");
  placeTwips(cmbEnvTop, 560, 300, 1300, 330);
  chkInvTop = named(new QCheckBox(fraEnvelopes), QStringLiteral("chkInvTop"),
                    "Vertically flip top rippling");
  placeTwips(chkInvTop, 1950, 330, 280, 260);
  txtTopReps = named(new QLineEdit(QStringLiteral("1"), fraEnvelopes), QStringLiteral("txtTopReps"),
                     "Ripple Count, the number of ripples across en1tire top row ");
  placeTwips(txtTopReps, 2250, 300, 450, 330);
  scrTopReps = arrowControl(Qt::Vertical, fraEnvelopes, QStringLiteral("scrTopReps"));
  placeTwips(scrTopReps, 2720, 260, 240, 400);

  chkBtmEn = button(fraEnvelopes, "btm", QStringLiteral("chkBtmEn"),
                    "Locks bottom ripple count number to top", 60, 700, 480, 330);
  chkBtmEn->setCheckable(true);
  cmbEnvBtm = named(new QComboBox(fraEnvelopes), QStringLiteral("cmbEnvBtm"),
                    "Bottom row ripple menu");
  placeTwips(cmbEnvBtm, 560, 700, 1300, 330);
  chkInvBtm = named(new QCheckBox(fraEnvelopes), QStringLiteral("chkInvBtm"),
                    "Vertically flip bottom rippling");
  placeTwips(chkInvBtm, 1950, 730, 280, 260);
  txtBtmReps = named(new QLineEdit(QStringLiteral("1"), fraEnvelopes), QStringLiteral("txtBtmReps"),
                     "Ripple Count, the number of ripples across entire bottom row");
  placeTwips(txtBtmReps, 2250, 700, 450, 330);
  scrBtmReps = arrowControl(Qt::Vertical, fraEnvelopes, QStringLiteral("scrBtmReps"));
  placeTwips(scrBtmReps, 2720, 660, 240, 400);
  btnRippleReset = button(fraEnvelopes, "Re-initialize", QStringLiteral("btnRippleReset"),
                          "Resets ripples", 3020, 480, 1020, 330);
}

void frmFarnolia::createRepeatPanel() {
  fraBlockMerger = named(new QGroupBox(QStringLiteral("Repeat Pattern"), fraQuiltCtls),
                         QStringLiteral("fraBlockMerger"));
  placeTwips(fraBlockMerger, 5400, 0, 4100, 1150);
  txtRowFill = named(new QLineEdit(QStringLiteral("1"), fraBlockMerger),
                     QStringLiteral("txtRowFill"), "Pattern repeat number");
  placeTwips(txtRowFill, 120, 420, 600, 330);
  scrRowFill = arrowControl(Qt::Vertical, fraBlockMerger, QStringLiteral("scrRowFill"));
  placeTwips(scrRowFill, 740, 380, 240, 420);
  constexpr const char* kFillCaptions[3] = {"Evenly Spaced", "To Block Edges", "Nested"};
  constexpr const char* kFillTips[3] = {
      "Spaces patterns evenly across selected block(s)",
      "Spaces patterns out to edges of selected block(s)",
      "Stretches and connects patterns end to end in selected block(s)"};
  for (int i = 0; i < 3; ++i) {
    // The index is handed to optFillClick, so the order of captions and tips fixes which fill
    // method a button stands for. The buttons stand 280 twips apart, at 240, 520 and 800.
    optFill[i] = named(new QRadioButton(QString::fromUtf8(kFillCaptions[i]), fraBlockMerger),
                       QStringLiteral("optFill%1").arg(i), kFillTips[i]);
    placeTwips(optFill[i], 1150, 240 + 280 * i, 2800, 260);
  }
}

void frmFarnolia::createTrianglePanel() {
  fraTriangles = named(new QGroupBox(QStringLiteral("Block Triangles"), fraQuiltCtls),
                       QStringLiteral("fraTriangles"));
  placeTwips(fraTriangles, 5400, 0, 4100, 1150);
  cmbBlockTriangles = named(new QComboBox(fraTriangles), QStringLiteral("cmbBlockTriangles"),
                            "Triangle type selection menu");
  placeTwips(cmbBlockTriangles, 120, 300, 1800, 330);
  for (const char* item : kBlockTriangleItems) cmbBlockTriangles->addItem(QString::fromUtf8(item));
  btnTriangleRedo = button(fraTriangles, "Reset", QStringLiteral("btnTriangleRedo"),
                           "Enables all triangles in selected blocks", 120, 720, 900, 330);
  // Created before the four buttons that lie on it, since a later child of the same parent is
  // stacked above an earlier one.
  triangleSquare = new TriangleSquare(fraTriangles);
  placeTwips(triangleSquare, 2500, 220, 840, 840);
  // Top, right, bottom and left, near the middle of each side of the square.
  constexpr double kBoxLeft[4] = {2800, 3060, 2800, 2540};
  // With a button size of 240 the centres lie 260 twips from the middle of the square at (2920,
  // 640). The top one, for example, is centred at 2800 + 120 = 2920 and 260 + 120 = 380. Moving
  // the square means moving these as well.
  constexpr double kBoxTop[4] = {260, 520, 780, 520};
  for (int i = 0; i < 4; ++i) {
    optTriDraw[i] = button(fraTriangles, "", QStringLiteral("optTriDraw%1").arg(i),
                           "Enables/Disables triangle in selected blocks", kBoxLeft[i], kBoxTop[i],
                           240, 240);
    optTriDraw[i]->setCheckable(true);
  }
}

// Builds the menus from tables of caption, object name, shortcut and command. The entries mostly
// call the same functions as the buttons, so a command behaves alike from either side.
void frmFarnolia::createMenus() {
  struct Entry {
    const char* caption;  // nullptr: a separator
    const char* name;
    const char* shortcut;
    std::function<void()> run;
  };
  const auto add = [this](const char* title, std::vector<Entry> entries) {
    QMenu* menu = menuBar->addMenu(QString::fromUtf8(title));
    for (Entry& entry : entries) {
      // Tested first, because a separator has neither a name nor a command to read.
      if (!entry.caption) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
      // menuEntry finds the action by this name later, so the names in the tables are keys and not
      // just labels.
      action->setObjectName(QString::fromUtf8(entry.name));
      if (entry.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(entry.shortcut)));
      // The command moves into the connection, because the table is gone once add returns. It runs
      // guarded like the buttons' commands.
      connect(action, &QAction::triggered, this,
              [run = std::move(entry.run)] { guarded(run); });
    }
  };
  const Entry separator{nullptr, nullptr, nullptr, {}};
  add("&File", {{"New", "mnuNew", nullptr, [] { newQuiltCommand(); }},
                {"Open Quilt", "mnuOpenQuilt", nullptr, [] { openQuiltCommand(); }},
                {"Save Quilt", "mnuSaveQuilt", nullptr, [] { saveQuilt(0); }},
                separator,
                {"Read Pattern", "mnuOpenPattern", nullptr,
                 [] {
                   // Set on the menu path only; the Read button runs the same command without it.
                   suppressSelectFlag = 1;
                   readPatternCommand();
                 }},
                separator,
                {"Print", "mnuPrint", nullptr, [] { startQuiltOutput(); }},
                separator,
                {"Export", "mnuExport", nullptr, [] { exportCommand(); }},
                {"Import", "mnuImport", nullptr, [] { importCommand(); }},
                separator,
                {"Kestrava", "mnuStitchAll", nullptr, [] { sendToMachineThenHeadPicture(); }},
                separator,
                {"Copyright Information", "mnuCopyright", nullptr, [] { showQuiltCopyrights(); }},
                separator,
                {"Quit", "mnuQuit", nullptr, [this] { close(); }}});
  // While a text box such as txtPatternName has the focus, QLineEdit claims keys like Ctrl+C and
  // Del for its own editing, so they act on the text and not on the blocks.
  add("&Edit", {{"Undo", "mnuUndo", "Ctrl+Z", [] { undoQuiltStep(); }},
                {"Re-do", "mnuRedo", "Ctrl+Y", [] { redoQuiltStep(); }},
                separator,
                {"Copy", "mnuCopy", "Ctrl+C", [] { copyClick(); }},
                {"Paste", "paste", "Ctrl+V", [] { pasteClick(); }},
                {"Delete", "mnuDelete", "Del", [] { mnuDeleteClick(); }},
                {"Place", "mnuPlace", nullptr, [] { mnuPlaceClick(); }},
                separator,
                {"Flip Horizontal", "mnuHFlip", nullptr, [] { flipHClick(); }},
                {"Flip Vertical", "mnuVFlip", nullptr, [] { flipVClick(); }},
                {"Rotate CW", "mnuCWRotate", nullptr, [] { mnuCWRotateClick(); }},
                {"Rotate CCW", "mnuCCWRotate", nullptr, [] { mnuCCWRotateClick(); }},
                separator,
                {"Clear All", "mnuClearAll", nullptr, [] { clearWholeGrid(); }},
                separator,
                {"Preferences", "mnuQLC", nullptr,
                 [this] {
                   // The redraw comes after showPreferencesWindow returns, so the quilt is drawn
                   // with the preferences as they are then.
                   showPreferencesWindow(this);
                   redrawQuilt();
                 }}});
  // The codes of the four block entries combine two choices: 1 for even blocks plus 2 for even
  // rows. Even blocks on even rows is therefore 1 + 2 = 3, and odd blocks on odd rows is 0.
  add("&Select",
      {{"Select All", "mnuSelect", nullptr, [] { mnuSelectClick(); }},
       {"Unselect All", "mnuClear", nullptr, [] { unselectAll(); }},
       {"Checker Board", "mnuCheckerBoard", nullptr, [] { mnuCheckerBoardClick(); }},
       separator,
       {"Alternating Rows", "mnuAlternatingRows", nullptr, [] { mnuAlternatingRowsClick(); }},
       {"Alternating Columns", "mnuAlternatingColumns", nullptr,
        [] { mnuAlternatingColumnsClick(); }},
       separator,
       {"Odd Blocks on Odd Rows", "mnuAlternatingBlocks0", nullptr,
        [] { mnuAlternatingBlocksClick(0); }},
       {"Even Blocks on Odd Rows", "mnuAlternatingBlocks1", nullptr,
        [] { mnuAlternatingBlocksClick(1); }},
       {"Odd Blocks on Even Rows", "mnuAlternatingBlocks2", nullptr,
        [] { mnuAlternatingBlocksClick(2); }},
       {"Even Blocks on Even Rows", "mnuAlternatingBlocks3", nullptr,
        [] { mnuAlternatingBlocksClick(3); }},
       separator,
       {"Border", "mnuBorderSel0", nullptr, [] { mnuBorderSelClick(0); }},
       {"Corners", "mnuBorderSel1", nullptr, [] { mnuBorderSelClick(1); }},
       {"Borders with no Corners", "mnuBorderSel2", nullptr, [] { mnuBorderSelClick(2); }},
       separator,
       {"Opposite", "mnuOpposite", nullptr, [] { mnuOppositeClick(); }}});
  add("&View", {{"Zoom", "mnuZoom", nullptr, [this] { mnuZoom_Click(); }}});
  add("&Tools",
      {{"Lintavo", "mnuLintavo", nullptr, [] { openPatternEditor(kPatternEditorCode); }},
       separator,
       {"None", "mnuNone", nullptr, [] { selectQuiltFeature("None"); }},
       {"Row Rippling", "mnuRowEnveloping", nullptr, [] { selectQuiltFeature("Row Rippling"); }},
       {"Repeat Pattern", "mnuRepeatPattern", nullptr,
        [] { selectQuiltFeature("Repeat Pattern"); }},
       {"Triangle Blocks", "mnuTriangleBlocks", nullptr,
        [] { selectQuiltFeature("Triangle Blocks"); }},
       separator,
       {"CW Border", "mnuBorder0", nullptr, [] { mnuBorderClick(0); }},
       {"CCW Border", "mnuBorder1", nullptr, [] { mnuBorderClick(1); }},
       separator,
       {"Quick Pantograph", "mnuQuickPantagraph", nullptr, [] { quickPantograph(); }},
       {"Quick Border", "mnuQuickBorder", nullptr, [] { makeQuickBorder(); }},
       separator,
       {"Reconnect", "mnuReconnect", nullptr, [] { reconnectFromMenu(); }}});
  add("&Help", {{"About Farnolia", "mnuAbout", nullptr, [this] { showAboutBox(this); }},
                {"Help Topics Menu", "mnuFarnoliaHelp", nullptr, [this] { showHelpMenu(this); }},
                {"Updates", "mnuUpgrade", nullptr, [] { showUpdatesPage(); }}});
  // Stays hidden until initMainWindow has asked whether motion control is enabled.
  menuEntry(QStringLiteral("mnuReconnect"))->setVisible(false);
}

// Searches the menus below the bar as well, since findChild goes through all descendants. An
// unknown name gives null, and the callers here use the result directly, so the name has to be one
// that createMenus sets.
QAction* frmFarnolia::menuEntry(const QString& name) const {
  return menuBar->findChild<QAction*>(name);
}

// Meant to run once per window: the handlers are lambdas, which Qt cannot recognise as duplicates,
// so a second call would make each command run twice.
void frmFarnolia::connectHandlers() {
  connectQuiltFrame();
  connectToolColumn();
  connectBlockControls();
  connectPanels();
}

// Clicks and presses forwarded as they are, each guarded.
template <class Handler>
static void onClick(QAbstractButton* source, QObject* context, Handler handler) {
  // clicked comes from a press by the user and not from setChecked, so showing the state cannot
  // start a command. The handler is copied into the connection, which ends when the window is
  // destroyed.
  QObject::connect(source, &QAbstractButton::clicked, context, [handler] { guarded(handler); });
}

// An arrow control: a press reports its value (the arrow's direction, sign as `sense`), then the
// control goes back to 0 without raising a second change.
template <class Handler>
static void onArrow(QScrollBar* bar, QObject* context, int sense, Handler handler) {
  // The up and left arrows of a scroll bar lower its value, so sense -1 turns them into positive
  // steps: the up arrow of scrVScoot gives -1, and the handler gets -1 x -1 = 1.
  QObject::connect(bar, &QScrollBar::valueChanged, context, [bar, sense, handler](int value) {
    if (value == 0) return;
    guarded([&] { handler(sense * value); });
    const QSignalBlocker quiet(bar);
    // Runs even if the handler threw, because guarded has caught that. Without the return to 0, a
    // bar with a reach of 1 would stick at its end and ignore further presses that way.
    bar->setValue(0);
  });
}

void frmFarnolia::connectQuiltFrame() {
  // The two whole numbers the picture box sends along are not passed on, so the selection code
  // sees the position alone.
  connect(picQuilt, &PictureBox::mouseDown, this, [](int, int, double x, double y) {
    guarded([&] { picQuiltMouseDown(static_cast<float>(x), static_cast<float>(y)); });
  });
  connect(picQuilt, &PictureBox::mouseMove, this, [](int, int, double x, double y) {
    guarded([&] { picQuiltMouseMove(static_cast<float>(x), static_cast<float>(y)); });
  });
  connect(picQuilt, &PictureBox::mouseUp, this, [](int, int, double x, double y) {
    guarded([&] { picQuiltMouseUp(static_cast<float>(x), static_cast<float>(y)); });
  });
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    // The index is captured by value, as the loop variable is gone when the button is clicked.
    onClick(btnCol[i], this, [i] { btnColClick(i); });
    onClick(btnRow[i], this, [i] { btnRowClick(i); });
  }
  for (int i = 0; i < 4; ++i) onClick(btnCorner[i], this, [i] { btnCornerClick(i); });
}

void frmFarnolia::connectToolColumn() {
  for (int i = 0; i < 2; ++i) {
    // Choosing one radio button raises toggled for both, off for the old one and on for the new
    // one. Acting on the latter alone sets the quilt up once per choice.
    connect(OptQuickLayout[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) guarded([this, i] { OptQuickLayout_Click(i); });
    });
  }
  onClick(btnQuiltSetup, this, [] { newQuiltCommand(); });
  // Just records the setting for the commands that look at it later; ticking the box fills nothing
  // by itself.
  connect(chkAutoFill, &QCheckBox::toggled, this,
          [](bool on) { quiltEditControls.chkAutoFill = on ? 1 : 0; });
  onClick(btnBlockRead, this, [] { openQuiltCommand(); });
  onClick(btnQuiltSave, this, [] { saveQuilt(0); });
  onClick(btnPatternRead, this, [] { readPatternCommand(); });
  onClick(btnPlace, this, [] { btnPlaceClick(); });
  onClick(btnCopy, this, [] { copyClick(); });
  onClick(btnPaste, this, [] { pasteClick(); });
  onClick(btnLintavo, this, [] { openPatternEditor(kPatternEditorCode); });
  onClick(btnPrint, this, [] { startQuiltOutput(); });
  onClick(btnExport[0], this, [] { exportCommand(); });
  onClick(btnExport[1], this, [] { importCommand(); });
  onClick(btnKestrava, this, [] { sendToMachineThenHeadPicture(); });
  // The clicked signal covers the left button only, so the right press with Shift has to be caught
  // as an event before the button handles it.
  btnKestrava->installEventFilter(this);
  connect(chkZoom, &QPushButton::clicked, this, [this](bool ticked) { chkZoom_Click(ticked); });
  // textActivated is raised by the user's choice, also when the entry already shown is chosen
  // again, but not when the program changes the box.
  connect(cmbFeatures, &QComboBox::textActivated, this,
          [this](const QString& text) { cmbFeatures_Click(text); });
  onClick(btnDelete, this, [] { btnDeleteClick(); });
  onClick(btnReset, this, [] { btnResetClick(); });
  onClick(btnClearAll, this, [] { clearWholeGrid(); });
  onClick(btnKtQuit, this, [this] { close(); });
}

void frmFarnolia::connectBlockControls() {
  onClick(btnHFlip, this, [] { flipHClick(); });
  onClick(btnVFlip, this, [] { flipVClick(); });
  // The upper and left ends of the controls count positive, except the stretch control across.
  onArrow(scrHStretch, this, 1, [](int v) { scrHStretchChange(v); });
  onArrow(scrVStretch, this, -1, [](int v) { scrVStretchChange(v); });
  onArrow(scrHScoot, this, -1, [](int v) { scrHScootChange(v); });
  onArrow(scrVScoot, this, -1, [](int v) { scrVScootChange(v); });
  onArrow(scrRotDeg, this, -1, [](int v) { scrRotDegChange(v); });
  onClick(btnMaxH, this, [] { btnMaxHClick(); });
  onClick(btnMaxV, this, [] { btnMaxVClick(); });
  // The setting is stored before the command runs, so code that reads quiltEditControls during the
  // command already finds the new value.
  connect(chkARLock, &QCheckBox::toggled, this, [](bool on) {
    quiltEditControls.chkARLock = on ? 1 : 0;
    chkARLockClick(on ? 1 : 0);
  });
  connect(chkByEnds, &QCheckBox::toggled, this,
          [](bool on) { quiltEditControls.chkByEnds = on ? 1 : 0; });
  connect(sldStepSize, &QSlider::valueChanged, this,
          [this](int position) { guarded([&] { sldStepSize_Change(position); }); });
  onClick(btnRowFill, this, [] { btnRowFillClick(); });
}

void frmFarnolia::connectPanels() {
  // The command takes no argument, so the new text has to be in quiltWindow before it is called.
  // This signal is also raised by changes from the program, which is why showList blocks it.
  connect(cmbEnvTop, &QComboBox::currentTextChanged, this, [](const QString& text) {
    quiltWindow.cmbEnvTop.Text = text.toStdString();
    guarded([] { cmbEnvTopClick(); });
  });
  connect(cmbEnvBtm, &QComboBox::currentTextChanged, this, [](const QString& text) {
    quiltWindow.cmbEnvBtm.Text = text.toStdString();
    guarded([] { cmbEnvBtmClick(); });
  });
  connect(chkInvTop, &QCheckBox::toggled, this,
          [](bool on) { guarded([on] { chkInvTopClick(on ? 1 : 0); }); });
  connect(chkInvBtm, &QCheckBox::toggled, this,
          [](bool on) { guarded([on] { chkInvBtmClick(on ? 1 : 0); }); });
  onArrow(scrTopReps, this, -1, [](int v) { scrTopRepsChange(v); });
  onArrow(scrBtmReps, this, -1, [](int v) { scrBtmRepsChange(v); });
  // The caption follows the state: "lkd" while the button is down, "btm" otherwise. This handler
  // is skipped when the state is shown with signals blocked, so showEditControls sets the caption
  // itself.
  connect(chkBtmEn, &QPushButton::toggled, this, [this](bool on) {
    quiltEditControls.chkBtmEn = on ? 1 : 0;
    chkBtmEn->setText(on ? QStringLiteral("lkd") : QStringLiteral("btm"));
  });
  onClick(btnRippleReset, this, [] { btnRippleResetClick(); });

  // textEdited follows the user's typing and is not raised by setText, so text written by showText
  // does not come back here. The raw text is stored at each keystroke, possibly empty or not a
  // number.
  connect(txtRowFill, &QLineEdit::textEdited, this,
          [](const QString& text) { quiltEditControls.txtRowFill = text.toStdString(); });
  connect(txtTopReps, &QLineEdit::textEdited, this,
          [](const QString& text) { quiltEditControls.txtTopReps = text.toStdString(); });
  connect(txtBtmReps, &QLineEdit::textEdited, this,
          [](const QString& text) { quiltEditControls.txtBtmReps = text.toStdString(); });
  // The repeat control applies the count on every press, also one that leaves it at 1.
  connect(scrRowFill, &QScrollBar::valueChanged, this, [this](int value) {
    if (value == 0) return;
    // The sign is turned as for the other vertical arrows: up gives -1 on the bar and +1 for the
    // command.
    guarded([value] { scrRowFillChange(-value); });
    const QSignalBlocker quiet(scrRowFill);
    scrRowFill->setValue(0);
  });
  for (int i = 0; i < 3; ++i) onClick(optFill[i], this, [i] { optFillClick(i); });

  connect(cmbBlockTriangles, &QComboBox::textActivated, this, [](const QString& text) {
    trianglePanel.cmbBlockTriangles = text.toStdString();
    guarded([] { cmbBlockTrianglesClick(); });
  });
  onClick(btnTriangleRedo, this, [] { btnTriangleRedoClick(); });
  for (int i = 0; i < 4; ++i) {
    connect(optTriDraw[i], &QPushButton::clicked, this, [i](bool on) {
      // optTriDrawClick gets just the index, so the new state is stored first.
      quiltEditControls.optTriDraw[i] = on ? 1 : 0;
      guarded([i] { optTriDrawClick(i); });
    });
  }
}

// Returning true ends the event, so the button does not see a Shift and right press. Other events,
// including plain clicks, go on as usual.
bool frmFarnolia::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnKestrava && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::RightButton && (press->modifiers() & Qt::ShiftModifier)) {
      guarded([] { machineTestRun(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Copies the shared state to the widgets, one way. It may run in the middle of a command, through
// the change handler, so nothing in it may start another: the helpers block signals, or the
// signals concerned come from the user alone.
void frmFarnolia::showQuiltWindowState() {
  const QuiltWindowControls& state = quiltWindow;
  const ControlPlace& tools = state.fraAll;
  // Takes the place alone; the Visible flag of the tool column is not used, unlike for the other
  // frames.
  placeTwips(fraAll, tools.Left, tools.Top, tools.Width, tools.Height);
  showAt(fraQuiltCtls, state.fraQuiltCtls);
  showAt(fraQuiltPic, state.fraQuiltPic);
  // The feature panels keep the places they were built at; only whether they show changes.
  fraEnvelopes->setVisible(state.fraEnvelopes.Visible);
  fraBlockMerger->setVisible(state.fraBlockMerger.Visible);
  fraTriangles->setVisible(state.fraTriangles.Visible);
  showAt(picQuilt, state.picQuilt);
  showAt(picZoom, state.picZoom);
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    showAt(btnCol[i], state.btnCol[i]);
    showAt(btnRow[i], state.btnRow[i]);
  }
  for (int i = 0; i < 4; ++i) showAt(btnCorner[i], state.btnCorner[i]);
  showAt(scrVQlt, state.scrVQlt);
  showAt(scrHQlt, state.scrHQlt);

  showText(txtQuiltHeight, state.txtQuiltHeight);
  showText(txtQuiltWidth, state.txtQuiltWidth);
  showText(txtBlockHeight, state.txtBlockHeight);
  showText(txtBlockWidth, state.txtBlockWidth);
  showText(txtQuiltName, state.txtQuiltName);
  showText(txtPatternName, state.txtPatternName);
  showList(cmbEnvTop, state.cmbEnvTop);
  showList(cmbEnvBtm, state.cmbEnvBtm);
  showList(cmbFeatures, state.cmbFeatures);
  QuiltProgressBar->setValue(state.QuiltProgressBar.value());
  // Ticked for exactly 1; other values show the button as up.
  setChecked(chkZoom, state.chkZoom == 1);
  showEditControls();
}

// The second half of showQuiltWindowState, for the values in quiltEditControls and trianglePanel.
// The check boxes count as ticked at exactly 1, whereas a triangle button is down for a value
// other than 0.
void frmFarnolia::showEditControls() {
  const QuiltEditControls& controls = quiltEditControls;
  setChecked(chkAutoFill, controls.chkAutoFill == 1);
  setChecked(chkARLock, controls.chkARLock == 1);
  setChecked(chkByEnds, controls.chkByEnds == 1);
  setChecked(chkInvTop, controls.chkInvTop == 1);
  setChecked(chkInvBtm, controls.chkInvBtm == 1);
  setChecked(chkBtmEn, controls.chkBtmEn == 1);
  // Has to be set here as well, since the blocked signal above keeps the toggled handler from
  // changing the caption.
  chkBtmEn->setText(controls.chkBtmEn == 1 ? QStringLiteral("lkd") : QStringLiteral("btm"));
  showText(lblRotateDeg, controls.lblRotateDeg);
  showText(txtTopReps, controls.txtTopReps);
  showText(txtBtmReps, controls.txtBtmReps);
  showText(txtRowFill, controls.txtRowFill);
  for (int i = 0; i < 4; ++i) {
    setChecked(optTriDraw[i], controls.optTriDraw[i] != 0);
    optTriDraw[i]->setVisible(trianglePanel.optTriDrawVisible[i]);
  }
  {
    const QSignalBlocker quiet(cmbBlockTriangles);
    // On a box that cannot be edited this picks the entry with that text and leaves the choice as
    // it was when there is none.
    cmbBlockTriangles->setCurrentText(QString::fromStdString(trianglePanel.cmbBlockTriangles));
  }
  // The diagonals have no widgets of their own, so a repaint is what brings changed flags onto the
  // screen.
  triangleSquare->update();
}

// Qt has no automatic layout here, so the menu bar and the area below it are placed by hand. With
// a window 800 pixels high and a menu of 22, clientArea starts at 22 and is 778 high. Form_Resize
// reads that size, so it has to come after setGeometry.
void frmFarnolia::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int menuHeight = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width(), menuHeight);
  clientArea->setGeometry(0, menuHeight, width(), height() - menuHeight);
  guarded([this] { Form_Resize(); });
}

void frmFarnolia::closeEvent(QCloseEvent* event) {
  // Stays true if the question throws, so the window closes in that case instead of becoming
  // impossible to leave.
  bool mayClose = true;
  guarded([&] {
    // With no quit request installed, saveQuiltReminder asks about the quilt, and its answer -1
    // keeps the window open.
    mayClose = mainWindowQuitRequest ? mainWindowQuitRequest() : saveQuiltReminder() != -1;
  });
  if (mayClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Turns the client area's pixels back into the outer size in twips that the arranging code works
// with, hence the added frame. Both pictures are marked hidden before arrangeMainWindow; the
// widgets themselves follow when the state is shown next.
void frmFarnolia::Form_Resize() {
  quiltWindow.Width = clientArea->width() * kTwipsPerPixel + kWindowFrameTwipsX;
  quiltWindow.Height = clientArea->height() * kTwipsPerPixel + kWindowFrameTwipsY;
  quiltWindow.fraQuiltPic.Visible = false;
  quiltWindow.picZoom.Visible = false;
  arrangeMainWindow();
}

void frmFarnolia::chkZoom_Click(bool ticked) {
  guarded([ticked] {
    // chkZoomClick takes no argument, so the new state has to be stored before the call.
    quiltWindow.chkZoom = ticked ? 1 : 0;
    chkZoomClick();
  });
}

// Decides by the stored state and not by the button: 0 becomes 1, and any other value becomes 0.
void frmFarnolia::mnuZoom_Click() { setZoomBox(quiltWindow.chkZoom == 0 ? 1 : 0); }

void frmFarnolia::cmbFeatures_Click(const QString& text) {
  guarded([&text] { selectQuiltFeature(text.toStdString()); });
}

void frmFarnolia::sldStepSize_Change(int position) {
  // Comes first because rotateStepCaption takes no argument and so has to find the new step in
  // shared state.
  setStepSize(position, theQuilt.Width, theQuilt.Height);
  lblRotate->setText(QString::fromStdString(rotateStepCaption()));
  lblQuiltStepSize->setText(QStringLiteral("Step Size: %1").arg(position));
}

// Switches between the full quilt and a single row by editing the setup entries and running the
// setup again. With 5 rows of blocks 10 high, the pantograph gets height 10 and 1 row while
// QuiltRowsOld keeps 5; switching back gives 10 x 5 = 50 and 5 rows.
void frmFarnolia::OptQuickLayout_Click(int index) {
  if (layoutSwitchBusy != 0) return;
  // The quilt as it stands is switched, also when it was opened from a file after the setup
  // entries were last used.
  takeQuiltIntoSetupEntries();
  QuiltSetupEntries& entries = quiltSetupEntries;
  if (index == 0) {
    // Has to be read before txtRows is overwritten with "1" below, or the way back would lose the
    // row count.
    QuiltRowsOld = static_cast<int>(leadingNumber(entries.txtRows));
    entries.txtQuiltHeight = entries.txtBlockHeight;
    entries.txtRows = "1";
    // A single row is left, and the active block may have been in one of the rows that go away.
    activeBlock = {0, 0};
  } else {
    // Without a remembered row count the quilt keeps the rows it has.
    const int rows = QuiltRowsOld > 0 ? QuiltRowsOld : theQuilt.Rows;
    // The full height is worked out again from the block height, so it is the rows' total and not
    // the height the quilt had before the switch.
    entries.txtQuiltHeight = formatGeneral(leadingNumber(entries.txtBlockHeight) * rows);
    entries.txtRows = formatInteger(rows);
  }
  setupQuilt(3);
  setupQuilt(3);
  // Comes after the setup, so that the merged blocks are fitted to the new number of rows and not
  // the old one.
  fitMergesToQuilt();
}

}  // namespace farnolia
