/*
 * Builds the pattern editor's dialog and joins its widgets to the shared editor state. A click,
 * spin, choice or mouse event runs a command through guarded, the command changes the state or the
 * pattern, and showState then copies the state back into the widgets with their signals blocked,
 * so the refresh does not start commands again. The constructor must create the controls, frames,
 * menus and popup before showState runs, since that looks many of them up without a null test. The
 * state points at this window's pictures from the constructor until the destructor. At the end the
 * editor's functions are installed as the hooks other code calls.
 */
#include "patterneditor/window/frm_lintavo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "documents/pattern_save_load.h"
#include "documents/undo_snapshots.h"
#include "pattern/bottom_layer.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"
#include "pattern/mirror_baking.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/point_snap.h"
#include "pattern/segment_store.h"
#include "pattern/sketch_strokes.h"
#include "pattern/smoothing.h"
#include "pattern/start_point.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/matrix_tool.h"
#include "patterneditor/tools/mirror_generators.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/tools/simplify.h"
#include "patterneditor/window/background_filters.h"
#include "patterneditor/window/editor_modes.h"
#include "patterneditor/window/editor_mouse.h"
#include "patterneditor/window/editor_session.h"
#include "patterneditor/window/editor_state.h"
#include "patterneditor/window/editor_view.h"
#include "patterneditor/window/frm_pattern_password.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "platform/picture_box.h"
#include "platform/twips_layout.h"
#include "shell/branding.h"
#include "shell/frm_about.h"
#include "shell/frm_preferences.h"
#include "shell/help_menu.h"
#include "shell/mail_box.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

// Design geometry in twips.
constexpr double kDesignWidth = 12600;
// At the design size the drawing picture comes out square: 12600 - 120 - 2985 and 10320 - 0 - 825
// are both 9495 twips.
constexpr double kDesignHeight = 10320;
constexpr double kPictureLeft = 120;
constexpr double kPictureTop = 0;
// Measured from the right edge: at the design width the tool column starts at 12600 - 2400 =
// 10200, the left position that the controls are created with.
constexpr double kToolColumnOffset = 2400;
constexpr double kToolPanelTop = 3600;
constexpr double kLogoOffset = 2640;
// Measured from the bottom edge: at the design height the button row lies at 10320 - 360 = 9960,
// the top position that its buttons are created with.
constexpr double kBottomRowOffset = 360;
constexpr double kPictureRightMargin = 2985;
constexpr double kPictureBottomMargin = 825;
constexpr double kFrameWidth = 2175;
constexpr double kFrameHeight = 4400;
constexpr double kBarTwips = 255;
constexpr int kBackgroundLevel = 52;

// Runs a handler so that nothing it throws leaves the event; the window then shows the state.
template <class Handler>
void guarded(frmLintavo* window, Handler&& handler) {
  // The message is shown inside the catch, and the refresh follows on both paths, so a command
  // that failed halfway still leaves the widgets showing the state as it now is. A null window
  // skips the refresh; the constructor uses that and calls showState itself at its end.
  try {
    handler();
  } catch (const std::exception& error) {
    askUser("Lintavo", std::string("The command could not be completed: ") + error.what(), "OK",
            "", "");
  }
  if (window != nullptr) window->showState();
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

void redraw() { redrawPattern(kCommonPlotMode); }

// Hands back the widget with its own type, so creation and naming fit in one expression. The
// object name is more than a label: action finds menu items by it, so a renamed item is no longer
// found.
template <class Widget>
Widget* named(Widget* widget, const char* name, const char* toolTip = nullptr) {
  widget->setObjectName(QString::fromUtf8(name));
  if (toolTip) widget->setToolTip(QString::fromUtf8(toolTip));
  return widget;
}

QPushButton* button(QWidget* parent, const char* caption, const char* name, const char* toolTip,
                    double left, double top, double width, double height = 375) {
  auto* pushButton = named(new QPushButton(QString::fromUtf8(caption), parent), name, toolTip);
  placeTwips(pushButton, left, top, width, height);
  // Push buttons in a Qt dialog are auto-default unless told otherwise, and Enter pressed
  // elsewhere in the dialog would then click one of them.
  pushButton->setAutoDefault(false);
  return pushButton;
}

QPushButton* toggle(QWidget* parent, const char* caption, const char* name, const char* toolTip,
                    double left, double top, double width, double height = 375) {
  QPushButton* pushButton = button(parent, caption, name, toolTip, left, top, width, height);
  pushButton->setCheckable(true);
  return pushButton;
}

QLabel* label(QWidget* parent, const char* text, double left, double top, double width,
              double height = 255, const char* name = nullptr) {
  auto* caption = new QLabel(QString::fromUtf8(text), parent);
  if (name) caption->setObjectName(QString::fromUtf8(name));
  placeTwips(caption, left, top, width, height);
  return caption;
}

QCheckBox* checkBox(QWidget* parent, const char* caption, const char* name, const char* toolTip,
                    double left, double top, double width) {
  auto* box = named(new QCheckBox(QString::fromUtf8(caption), parent), name, toolTip);
  placeTwips(box, left, top, width, 255);
  return box;
}

QComboBox* list(QWidget* parent, const char* name, const char* toolTip,
                std::initializer_list<const char*> items, double left, double top,
                double width) {
  auto* box = named(new QComboBox(parent), name, toolTip);
  // The items go in before a handler is connected, and onChoice listens to a signal that Qt sends
  // for the user's choices, so filling the list runs no command.
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  placeTwips(box, left, top, width, 330);
  return box;
}

QScrollBar* valueBar(QWidget* parent, const char* name, int minimum, int maximum, int value,
                     double left, double top, double width) {
  auto* bar = named(new QScrollBar(Qt::Horizontal, parent), name);
  // The range comes before the value, because Qt limits a value to the range in force when it is
  // set. Callers connect their handler after this returns, so the start value does not run it.
  bar->setRange(minimum, maximum);
  bar->setValue(value);
  bar->setPageStep(1);
  placeTwips(bar, left, top, width, kBarTwips);
  return bar;
}

// A spin bar: -1, 0, 1, resting at 0. `sense` turns Qt's arrow into the value the handler
// receives (a vertical bar whose up arrow gives +1 has sense -1).
QScrollBar* spinBar(QWidget* parent, const char* name, Qt::Orientation orientation, double left,
                    double top, double width, double height) {
  auto* bar = named(new QScrollBar(orientation, parent), name);
  // Resting in the middle leaves exactly one step to either side, so a change can only be -1 or 1.
  // The page step of 1 makes a click beside the slider count as one step too.
  bar->setRange(-1, 1);
  bar->setValue(0);
  bar->setPageStep(1);
  placeTwips(bar, left, top, width, height);
  return bar;
}

// Listens to clicked, which Qt does not send when code calls setChecked. The window is the
// connection's context object, so the connection ends with the window and the captured pointer is
// not used after it.
template <class Handler>
void onClick(frmLintavo* window, QAbstractButton* source, Handler handler) {
  QObject::connect(source, &QAbstractButton::clicked, window,
                   [window, handler] { guarded(window, handler); });
}

// Lets go of a held spin arrow, so that it repeats no more (the release went to a message).
void releaseArrow(QScrollBar& bar) {
  // Qt stops an arrow's repeat when the bar receives the button's release. The event is built here
  // at the present cursor position, in the bar's own coordinates as well as the screen's, and sent
  // directly, so the bar has handled it when this returns.
  const QPointF at = QPointF(bar.mapFromGlobal(QCursor::pos()));
  QMouseEvent release(QEvent::MouseButtonRelease, at, QPointF(QCursor::pos()), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &release);
}

// A Matrix spacing arrow whose step will be refused with a message is let go first: the held
// arrow would otherwise repeat the step, and the message, under the message.
void releaseUnlessMatrixStepValid(QScrollBar& bar) {
  // The check comes before the step is run: once the message is open, the real release goes there
  // and not to the bar.
  if (!matrixStepSizeValid()) releaseArrow(bar);
}

template <class Handler>
void onSpin(frmLintavo* window, QScrollBar* bar, int sense, Handler handler,
            void (*beforeStep)(QScrollBar&) = nullptr) {
  QObject::connect(bar, &QScrollBar::valueChanged, window,
                   [window, bar, sense, handler, beforeStep](int v) {
                     // Zero is the rest position and asks for no step.
                     if (v == 0) return;
                     {
                       // The bar returns to rest before the handler runs, with its signal blocked
                       // so that this is not taken for another step. A held arrow therefore
                       // produces a fresh -1 or 1 at each repeat.
                       const QSignalBlocker quiet(bar);
                       bar->setValue(0);
                     }
                     // This has to happen before the handler, which may open a message and not
                     // return until it is answered.
                     if (beforeStep) beforeStep(*bar);
                     // For a vertical bar the up arrow makes v equal -1; with sense -1 the handler
                     // receives 1. With sense 1 it receives -1.
                     guarded(window, [&] { handler(sense * v); });
                   });
}

template <class Handler>
void onValue(frmLintavo* window, QScrollBar* bar, Handler handler) {
  // Unlike clicked, valueChanged is also sent when code moves the bar. Code that only displays a
  // value must therefore use setBar or setBarRange, which block the signal.
  QObject::connect(bar, &QScrollBar::valueChanged, window,
                   [window, handler](int v) { guarded(window, [&] { handler(v); }); });
}

template <class Handler>
void onChoice(frmLintavo* window, QComboBox* box, Handler handler) {
  QObject::connect(box, &QComboBox::activated, window, [window, box, handler](int) {
    // The text is read before the handler runs, so the handler keeps the user's choice even if the
    // list is changed meanwhile. Qt sends activated also when the user picks the item that is
    // already current, so the same tool can be chosen twice in a row.
    const std::string text = box->currentText().toStdString();
    guarded(window, [&] { handler(text); });
  });
}

void setBar(QScrollBar* bar, int value) {
  const QSignalBlocker quiet(bar);
  bar->setValue(value);
}

void setBarRange(QScrollBar* bar, const PatternEditorState::ScrollBar& state) {
  const QSignalBlocker quiet(bar);
  // At a low zoom the view can be wider than the plane, which puts the state's maximum below its
  // minimum. A view 17000 wide gives 8000 - 17000 = -9000; the bar then gets -8000 at both ends
  // and cannot move.
  bar->setRange(state.minimum, std::max(state.minimum, state.maximum));
  bar->setValue(state.value);
}

void setChecked(QAbstractButton* button, bool checked) {
  const QSignalBlocker quiet(button);
  button->setChecked(checked);
}

void setListText(QComboBox* box, const std::string& text) {
  const QSignalBlocker quiet(box);
  // A text that is not among the items gives index -1, which leaves a fixed list with nothing
  // chosen. An editable list takes the text as it stands, so a typed value outside the list
  // survives the refresh.
  const int index = box->findText(qText(text));
  if (box->isEditable()) {
    box->setEditText(qText(text));
  } else {
    box->setCurrentIndex(index);
  }
}

void keepReflectionsCommand() {
  // The group effect is ended before the reflections are turned into pattern, and the undo step is
  // written after both.
  endGroupEffect();
  keepReflections();
  writePatternUndo();
}

void clearPatternCommand() {
  // The segment count falls to zero through the store's own function, not by writing the count
  // directly. The redraw that follows is needed because the picture still shows the old segments.
  adjustSegmentCount(0);
  redraw();
}

void clearMirrorsCommand() {
  mirrorCount = 0;
  redraw();
}

void clearBottomLayerCommand() {
  bottomLayerCount = 0;
  // The bottom layer is painted into the cached background, so setting its count to zero changes
  // nothing on screen until the background is rebuilt. The pattern has to be drawn again after
  // that, over the new background.
  redrawBackground();
  redraw();
}

void setBackground(std::int16_t mode) {
  // The mode is stored first because paintBackground reads it from the state while the background
  // is being rebuilt.
  editorState.BackgroundMode = mode;
  redrawBackground();
  redraw();
}

template <class Filter>
void filterBackground(Picture& image, Filter filter) {
  // The filter changes the held image itself, so a second filter works on the result of the first.
  // Loading the image again is the way back to the unfiltered picture.
  filter(image);
  redrawBackground();
  redraw();
}

// A picture of the editor's own in the program folder's supt/Resources.
QString editorResource(const char* name) {
  return QString::fromStdString((programFolder() / "supt" / "Resources" / name).string());
}

}  // namespace

void printFromPatternEditor() { printEditorPattern(); }

frmLintavo::frmLintavo(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmLintavo"));
  setWindowTitle(QStringLiteral("Lintavo TM"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  // The body grows with the window; on a screen smaller than its design size it scrolls, so
  // every control stays reachable.
  scrBody = named(new QScrollArea(this), "scrBody");
  scrBody->setFrameShape(QFrame::NoFrame);
  scrBody->setWidgetResizable(true);
  body = new QWidget(scrBody);
  body->setMinimumSize(twipsToPixels(kDesignWidth), twipsToPixels(kDesignHeight));
  scrBody->setWidget(body);
  layout->addWidget(scrBody);
  // The order of these calls matters: the frames are placed on the body that exists by now, and
  // the picture's signals can be connected only after createControls has made it.
  createControls();
  createToolFrames();
  createMenus();
  createPopup();
  connectPicture();

  // Both values are shared with code outside this window and are kept here before the session and
  // the first zoom can change them; the destructor puts them back.
  flattenPictureBefore_ = flattenPicture;
  pickRadiusBefore_ = pickRadius;
  // From here on drawing reaches this window's picture. It must be set before the session opens,
  // because zoomIn and redrawBackground return at once while the pointer is null.
  editorState.PatPic = &PatPic->picture();
  editorState.picTemp = &picTemp;
  // Lets code without access to this class ask for a refresh. The callback holds this object's
  // address, so the destructor has to clear it.
  editorWindowChanged = [this] { showState(); };
  resize(scrolledWindowSize(*this, body->minimumSize(), menuBar->sizeHint().height(),
                            scrBody->verticalScrollBar()->sizeHint().width()));
  // The session below measures the drawing picture, so the picture needs its final size first.
  layoutWindow();
  guarded(nullptr, [this] {
    openEditorSession(PatPic->width() * kTwipsPerPixel, PatPic->height() * kTwipsPerPixel);
    // Code 0 leaves the zoom factor alone and only fits the view to the picture's measured size.
    zoomIn(0);
  });
  // Centred across the screen, just below its top edge. Without a primary screen the position is
  // left to the window system.
  if (const QScreen* screen = QApplication::primaryScreen()) {
    move((screen->availableGeometry().width() - width()) / 2, twipsToPixels(10));
  }
  showState();
}

frmLintavo::~frmLintavo() {
  // The callback goes first, then the pointers into this window. With the picture pointer null, a
  // later redrawBackground or zoom does nothing instead of drawing on a destroyed picture.
  editorWindowChanged = nullptr;
  editorState.PatPic = nullptr;
  editorState.picTemp = nullptr;
  flattenPicture = flattenPictureBefore_;
  pickRadius = pickRadiusBefore_;
}

double frmLintavo::widthTwips() const { return body->width() * kTwipsPerPixel; }
double frmLintavo::heightTwips() const { return body->height() * kTwipsPerPixel; }

QAction* frmLintavo::action(const char* name) const {
  // Searches all descendants, so items of submenus are found too, and gives null for an unknown
  // name. showState uses the result without a test, so the names it asks for must be the ones
  // given in createMenus and createPopup.
  return findChild<QAction*>(QString::fromUtf8(name));
}

void frmLintavo::createControls() {
  PatPic = named(new PictureBox(body), "PatPic");
  // A click gives the picture the keyboard focus, which it needs for the space key that
  // eventFilter watches for.
  PatPic->setFocusPolicy(Qt::ClickFocus);
  PatPic->installEventFilter(this);
  scrVScroll = named(new QScrollBar(Qt::Vertical, body), "scrVScroll");
  scrHScroll = named(new QScrollBar(Qt::Horizontal, body), "scrHScroll");
  for (QScrollBar* bar : {scrHScroll, scrVScroll}) {
    // The same limits as the state's start values. No handler is connected yet, so setting them
    // scrolls nothing; later limits follow the zoom and come from the state through showState.
    bar->setRange(-8000, 8000);
    bar->setSingleStep(50);
    bar->setPageStep(200);
  }
  picLogo = named(new QLabel(body), "picLogo");
  picLogo->setPixmap(QPixmap(editorResource("LintavoLogo.png")));
  picLogo->setScaledContents(true);
  ProgressBar = named(new QProgressBar(body), "ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  lblPatFileName = named(new QLabel(body), "lblPatFileName");
  for (int i = 0; i < 3; ++i) {
    // The temporary name text lives until the call ends, and label makes its own copy of it.
    lblCoord[static_cast<std::size_t>(i)] =
        label(body, "0", 0, 9840, 480, 255, QStringLiteral("lblCoord%1").arg(i).toUtf8().data());
  }
  lblCoord[0]->setToolTip("Mouse position across (x)");
  lblCoord[1]->setToolTip("Mouse position down (y)");
  lblCoord[2]->setToolTip("Number of line segments in the pattern");

  fraMainEdit = named(new QGroupBox(body), "fraMainEdit");
  label(fraMainEdit, "Pattern", 120, 180, 975);
  label(fraMainEdit, "Mirrors", 1200, 180, 975);
  optSketch = toggle(fraMainEdit, "Sketch", "optSketch", "Select pattern drawing mode", 120, 480, 975);
  optEdit = toggle(fraMainEdit, "Edit", "optEdit", "Select pattern edit mode", 120, 900, 975);
  optInstall = toggle(fraMainEdit, "Hang", "optInstall", "Select mirror drawing mode", 1080, 480, 975);
  optMove = toggle(fraMainEdit, "Adjust", "optMove", "Select mirror edit mode", 1080, 900, 975);
  optOptimize = toggle(fraMainEdit, "Optimize", "optOptimize", "Select pattern optimization mode",
                       120, 1140 + 180, 1935);
  placeTwips(fraMainEdit, 10200, 1920, kFrameWidth, 1800);
  modeButtons = new QButtonGroup(this);
  modeButtons->setExclusive(false);
  const std::pair<QPushButton*, std::int32_t> modes[] = {
      {optSketch, emSketch}, {optInstall, emHang}, {optEdit, emEdit}, {optMove, emAdjust},
      {optOptimize, emOptimize}};
  for (const auto& [modeButton, mode] : modes) {
    // The init-capture gives the handler its own copy of the mode code, which it needs after the
    // local table is gone.
    onClick(this, modeButton, [mode = mode] { modeButtonClick(mode); });
  }

  Label4 = label(body, "Ridid a ZO", 10200, 8040, 2175, 255, "Label4");
  cmbQuickNEZ = list(body, "cmbQuickNEZ", "Eazy Tools selection menu",
                     {"Spiral Stitch", "Flakes", "Poly Mirrors", "Hilberts", "Bowditches",
                      "Polygons"},
                     10200, 8280, kFrameWidth);
  // Qt chooses the first item as soon as a list is filled. Taking that back leaves the list
  // without a chosen tool at the start.
  cmbQuickNEZ->setCurrentIndex(-1);
  onChoice(this, cmbQuickNEZ, [](const std::string& text) { quickToolListClick(text); });
  btnZoomIn = button(body, "Zoom In", "btnZoomIn", "Zoom-in", 10200, 8760, 1095);
  btnZoomOut = button(body, "Zoom Out", "btnZoomOut", "Zoom out", 11400, 8760, 1095);
  btnClear = button(body, "Clear", "btnClear", "Clear drawing / mirrors", 10200, 9240, 1095);
  cmdPatEditQuit = button(body, "Quit", "cmdPatEditQuit", "Exit Lintavo", 11400, 9240, 1095);
  onClick(this, btnZoomIn, [] { zoomIn(2); });
  onClick(this, btnZoomOut, [] { zoomOut(2); });
  onClick(this, btnClear, [] { clearButtonClick(); });
  // Goes straight to close and not through guarded: closeEvent asks whether the editor may close
  // and does its own guarding, and a refresh after closing has no use.
  connect(cmdPatEditQuit, &QPushButton::clicked, this, &QWidget::close);

  chkGridSnap = toggle(body, "Grid Snap", "chkGridSnap", "Enable/disable snapping to grid", 120,
                       9960, 1080, 300);
  chkShowVertices = toggle(body, "Hide Nodes", "chkShowVertices", "Show/hide nodes", 1260, 9960,
                           1200, 300);
  chkDisableMirrors = toggle(body, "Disable Mirrors", "chkDisableMirrors", "Disable mirroring",
                             2520, 9960, 1620, 300);
  chkShowTrimLines = toggle(body, "Show Trim Lines", "chkShowTrimLines",
                            "Show disconnections between nodes", 4200, 9960, 1740, 300);
  cmdSnap = button(body, "Snap Selected", "cmdSnap", "Move selected points to the same location",
                   6720, 9960, 1560, 300);
  btnMirrorPlot = button(body, "Keep Reflections", "btnMirrorPlot",
                         "Save reflections and remove mirrors", 8340, 9960, 1740, 300);
  // Qt has already switched the button when clicked arrives, so isChecked gives the state the user
  // wants, not the one before the click. The same holds for the three toggles below.
  onClick(this, chkGridSnap, [this] { gridSnapClick(chkGridSnap->isChecked()); });
  onClick(this, chkShowVertices, [this] { showNodesClick(chkShowVertices->isChecked()); });
  onClick(this, chkDisableMirrors, [this] { disableMirrorsClick(chkDisableMirrors->isChecked()); });
  onClick(this, chkShowTrimLines, [this] { showTrimLinesClick(chkShowTrimLines->isChecked()); });
  onClick(this, cmdSnap, [] { snapSelected(); });
  onClick(this, btnMirrorPlot, [] { keepReflectionsCommand(); });
  // Connected last, after the bars have their ranges. From here on a user's scroll goes through
  // scrollBarChanged, while the zoom's own bar values arrive through setBarRange with the signal
  // blocked.
  onValue(this, scrHScroll, [](int v) { scrollBarChanged(true, v); });
  onValue(this, scrVScroll, [](int v) { scrollBarChanged(false, v); });
}

void frmLintavo::createToolFrames() {
  const auto frame = [this](ToolFrame id, const char* caption, const char* name,
                            const char* toolTip = nullptr) {
    auto* box = named(new QGroupBox(QString::fromUtf8(caption), body), name, toolTip);
    // The frames share one place in the tool column and start hidden. Each is stored under its
    // ToolFrame number, and showState shows the one whose number is in visibleToolFrame, so a new
    // frame needs a number of its own.
    placeTwips(box, 10200, kToolPanelTop, kFrameWidth, kFrameHeight);
    box->hide();
    toolFrames[static_cast<std::size_t>(id)] = box;
    return box;
  };

  // Draw Pattern.
  QGroupBox* draw = frame(tfPatternDraw, "Draw Pattern", "fraPatternDraw");
  label(draw, "Default Line Type", 120, 300, 1935);
  cmbLineTypes = list(draw, "cmbLineTypes", "Selects the line type to draw with",
                      {"Segments", "Splines", "Arcs", "Parabolas"}, 120, 540, 1935);
  onChoice(this, cmbLineTypes, [](const std::string& text) { lineTypeChoice(text); });
  constexpr const char* kLineTypeTips[4] = {"Draw Segments", "Draw Splines", "Draw Arcs",
                                            "Draw Parabolas"};
  constexpr const char* kLineTypePictures[4] = {"LintavoSegment.png", "LintavoSpline.png",
                                                "LintavoArc.png", "LintavoParabola.png"};
  for (int i = 0; i < 4; ++i) {
    // The four buttons stand 480 twips apart, at 120, 600, 1080 and 1560. The index is also the
    // line type code that the click passes on, in the order of the list above and of the Options
    // menu.
    QPushButton* typeButton = toggle(draw, "", QStringLiteral("optLineType%1").arg(i).toUtf8().data(),
                                     kLineTypeTips[i], 120 + i * 480, 960, 450, 450);
    typeButton->setIcon(QIcon(editorResource(kLineTypePictures[i])));
    typeButton->setIconSize(QSize(twipsToPixels(360), twipsToPixels(360)));
    optLineType[static_cast<std::size_t>(i)] = typeButton;
    onClick(this, typeButton, [i] { lineTypeButtonClick(i); });
  }
  label(draw, "Node Spacing", 120, 1560, 1935);
  chkNodeSpacing = checkBox(draw, "", "chkNodeSpacing",
                            "Enables placement of equal size, continuous lines", 120, 1860, 255);
  scrNodeSpacing = valueBar(draw, "scrNodeSpacing", 1, 40, 4, 420, 1860, 1080);
  // The start values of bar and label repeat those in the state. The label is not tied to the bar
  // directly: it changes when showState copies the state's text after the bar's handler has run.
  lblNodeSpacing = label(draw, "4", 1560, 1860, 480, 255, "lblNodeSpacing");
  lblNodeSpacing->setToolTip(QStringLiteral("Sets the length of the continuous lines"));
  onClick(this, chkNodeSpacing, [this] { nodeSpacingClick(chkNodeSpacing->isChecked()); });
  onValue(this, scrNodeSpacing, [](int v) { nodeSpacingBarChanged(v); });
  onClick(this, button(draw, "Reverse", "btnUndo", "Remove last line segment", 120, 2400, 900),
          [] { reverseButtonClick(); });
  onClick(this, button(draw, "Forward", "btnRedo", "Add last removed line segment", 1140, 2400, 900),
          [] { forwardButtonClick(); });

  // Edit Pattern.
  QGroupBox* edit = frame(tfPatternEdit, "Edit Pattern", "fraPatternEdit");
  chkGroupSelect = checkBox(edit, "Group", "chkGroupSelect",
                            "A box selection takes the whole connected run it touches", 120, 300,
                            1200);
  // Needs no command of its own, because the choice takes effect at the next box selection and
  // nothing on the picture changes now.
  onClick(this, chkGroupSelect, [this] { editorState.chkGroupSelect = chkGroupSelect->isChecked(); });
  onClick(this, button(edit, "All", "cmdAll", "Select all nodes", 120, 600, 600),
          [] { selectAllNodes(); redraw(); });
  onClick(this, button(edit, "None", "cmdNone", "Unselect all nodes", 780, 600, 600),
          [] { unselectAllNodes(); redraw(); });
  onClick(this, button(edit, "Insert", "btnInsert", "Insert segment between two selected nodes",
                       120, 1020, 900),
          [] { insertSegment(); writePatternUndo(); });
  onClick(this, button(edit, "Delete", "btnDelete", "Delete selected nodes/segments", 1140, 1020,
                       900),
          [] { deleteSelectedNodes(); writePatternUndo(); });
  label(edit, "Rotate", 120, 1500, 700)->setToolTip(QStringLiteral("Rotate selected nodes"));
  // The code's sign carries the direction. The up arrow gives -1, the sense turns it into 1, and
  // the transform receives -7; the down arrow gives 7.
  onSpin(this, spinBar(edit, "scrRotate1_0", Qt::Vertical, 300, 1800, 255, 480), -1,
         [](int v) { transformSelection(-7 * v); });
  label(edit, "Flip", 900, 1500, 900);
  onClick(this, button(edit, "Horiz", "btnPatHFlip", "Flip selected nodes horizontally", 870, 1800,
                       600, 300),
          [] { transformSelection(tcFlipX); });
  onClick(this, button(edit, "Vert", "btnPatVFlipFlip", "Flip selected nodes vertically", 1500,
                       1800, 600, 300),
          [] { transformSelection(tcFlipY); });
  label(edit, "Stretch", 120, 2400, 900)
      ->setToolTip(QStringLiteral("Shink / stretch selected nodes horizontally and vertically"));
  // The horizontal bar needs no reversal: the right arrow passes 3 and the left arrow -3. The
  // vertical bar below has sense -1, so its up arrow passes 4.
  onSpin(this, spinBar(edit, "scrPatHStretch", Qt::Horizontal, 120, 2700, 600, 255), 1,
         [](int v) { transformSelection(3 * v); });
  onSpin(this, spinBar(edit, "scrPatVStretch", Qt::Vertical, 780, 2580, 255, 480), -1,
         [](int v) { transformSelection(4 * v); });
  label(edit, "Scoot", 1140, 2400, 900);
  onSpin(this, spinBar(edit, "scrPatHScoot", Qt::Horizontal, 1140, 2700, 600, 255), 1,
         [](int v) { transformSelection(v); });
  // Sense 1 here, unlike the other vertical bars of this frame: the up arrow passes -2 and the
  // down arrow 2, in keeping with the y coordinate, which counts downwards.
  onSpin(this, spinBar(edit, "scrPatVScoot", Qt::Vertical, 1800, 2580, 255, 480), 1,
         [](int v) { transformSelection(2 * v); });
  onClick(this, button(edit, "-", "btnShrink0", "Shrink selected nodes with aspect ratio locked",
                       120, 3660, 450, 330),
          [] { transformSelection(tcShrink); });
  onClick(this, button(edit, "+", "btnGrow0", "Grow selected nodes with aspect ratio locked", 600,
                       3660, 450, 330),
          [] { transformSelection(tcGrow); });
  // Used for the Edit Pattern panel with index 0 and for Adjust Mirrors with index 1. The index
  // picks the state's label to change, so the two panels keep separate step sizes.
  const auto stepSize = [this](QGroupBox* parent, int index, double top, const char* labelTip,
                               const char* titleTip) {
    label(parent, "Step Size ", 120, top + 60, 960)->setToolTip(QString::fromUtf8(titleTip));
    // The left-hand bar changes the step size by tens, the one on the right of the number by ones.
    // Both call the same function and differ just in the last argument.
    onSpin(this, spinBar(parent, index == 0 ? "scrScootSize10_0" : "scrScootSize10_1",
                         Qt::Vertical, 1140, top, 255, 420),
           -1, [index](int v) { stepSizeStep(index, v, 10); });
    QLabel* value = label(parent, "10", 1440, top + 60, 420, 300,
                          index == 0 ? "lblScootValue0" : "lblScootValue1");
    value->setAlignment(Qt::AlignCenter);
    value->setToolTip(QString::fromUtf8(labelTip));
    lblScootValue[static_cast<std::size_t>(index)] = value;
    onSpin(this, spinBar(parent, index == 0 ? "scrScootSize0" : "scrScootSize1", Qt::Vertical, 1890,
                         top, 255, 420),
           -1, [index](int v) { stepSizeStep(index, v, 1); });
  };
  stepSize(edit, 0, 3180, "Size of adjustment for Rotate, Stretch and Scoot",
           "Set step sizes for Rotate, Stretch, Scoot");
  onClick(this, button(edit, "Copy", "btnChangeCopy", "Copy selected (immediately)", 1140, 3660,
                       960, 330),
          [] { copySelection(segmentCount()); });
  onClick(this, button(edit, "Smooth", "btnSmooth", "Smooth selected nodes", 120, 4020, 960, 330),
          [] { smoothSelected(); writePatternUndo(); });
  onClick(this, button(edit, "Simplify", "btnSimplify", "Remove un-needed nodes", 1140, 4020, 960,
                       330),
          [] { simplifyPattern(); writePatternUndo(); });

  // Hang Mirrors.
  QGroupBox* hang = frame(tfMirrorDraw, "Hang Mirrors", "fraMirrorDraw");
  label(hang, "Default Mirror Type", 120, 300, 1935);
  cmbMirrorType = list(hang, "cmbMirrorType", "Mirror type selection menu",
                       {"Single Sided", "Double Sided"}, 120, 540, 1935);
  onChoice(this, cmbMirrorType, [](const std::string& text) { mirrorTypeListClick(text); });
  label(hang, "Node Spacing", 120, 960, 1935);
  chkMirrorNodeSpacing = checkBox(hang, "", "chkMirrorNodeSpacing",
                                  "Enables placement of continous, equal sized mirrors", 120, 1260,
                                  255);
  scrMirrorNodeSpacing = valueBar(hang, "scrMirrorNodeSpacing", 2, 40, 20, 420, 1260, 1080);
  lblMirrorNodeSpacing = label(hang, "20", 1560, 1260, 480, 255, "lblMirrorNodeSpacing");
  lblMirrorNodeSpacing->setToolTip(QStringLiteral("Determines size of continous mirrors"));
  onClick(this, chkMirrorNodeSpacing,
          [this] { mirrorNodeSpacingClick(chkMirrorNodeSpacing->isChecked()); });
  onValue(this, scrMirrorNodeSpacing, [](int v) { mirrorNodeSpacingBarChanged(v); });
  onClick(this, button(hang, "Reverse", "btnMirrorUndo", "Remove last mirror", 120, 1680, 900),
          [] { removeLastMirror(); writePatternUndo(); });
  onClick(this, button(hang, "Forward", "btnMirrorRedo", "Add mirror that was last removed", 1140,
                       1680, 900),
          [] { restoreLastMirror(); writePatternUndo(); });
  label(hang, "Quick Mirrors", 120, 2220, 1935);
  // The preset number is kept beside the caption because the buttons' order on the panel is not
  // the order of the presets: the third button, for instance, places preset 4.
  struct Quick {
    const char* caption;
    const char* toolTip;
    std::int32_t preset;
  };
  constexpr Quick kQuick[6] = {
      {"Horiz", "Place a single horizontal mirror", 0},
      {"Vertical", "Place a single vertical mirror", 1},
      {"Horiz 2", "Place two horizontal mirrors, symmetrical about the y axis", 4},
      {"Vertical 2", "Place two vertical mirrors, symmetrical about the x axis", 5},
      {"H and V",
       "Place two pairs of horizontal and vertical mirrors symmetrical about the origin", 3},
      {"Diagonal", "Place a single diagonal mirror", 2}};
  for (int i = 0; i < 6; ++i) {
    // Two columns, three rows. Button 3 has column 1 and row 1, so it stands at 120 + 1020 = 1140
    // across and 2520 + 420 = 2940 down.
    QPushButton* quick = button(hang, kQuick[i].caption,
                                QStringLiteral("btnQuickMirror%1").arg(i).toUtf8().data(),
                                kQuick[i].toolTip, 120 + (i % 2) * 1020, 2520 + (i / 2) * 420, 1000);
    btnQuickMirror[static_cast<std::size_t>(i)] = quick;
    // Only the preset number is copied into the handler, since the table itself ends with this
    // function.
    onClick(this, quick, [preset = kQuick[i].preset] {
      placeQuickMirrors(preset);
      writePatternUndo();
    });
  }

  // Adjust Mirrors.
  QGroupBox* adjust = frame(tfMirrorEdit, "Adjust Mirrors", "fraMirrorEdit");
  onClick(this, button(adjust, "All", "btnMirrorAll", "Select all mirrors", 120, 300, 600),
          [] { selectAllMirrors(); redraw(); });
  onClick(this, button(adjust, "None", "btnMirrorNone", "Unselect all mirrors", 750, 300, 600),
          [] { unselectAllMirrors(); redraw(); });
  onClick(this, button(adjust, "Delete", "btnMirrorDelete", "Delete selected mirrors", 1380, 300,
                       750),
          [] { deleteSelectedMirrors(); writePatternUndo(); });
  label(adjust, "Rotate", 120, 900, 700)->setToolTip(QStringLiteral("Rotate selected mirrors"));
  // The same code and direction as the rotate bar for the pattern, but applied to the selected
  // mirrors.
  onSpin(this, spinBar(adjust, "scrRotate1_1", Qt::Vertical, 300, 1200, 255, 480), -1,
         [](int v) { transformSelectedMirrors(-7 * v); });
  label(adjust, "Stretch", 120, 1800, 900)
      ->setToolTip(QStringLiteral("Stretch/shrink selected mirrors"));
  onClick(this, button(adjust, "-", "btnShrink1", "Decrease selected mirrors' size", 120, 2100,
                       450, 330),
          [] { transformSelectedMirrors(tcShrink); });
  onClick(this, button(adjust, "+", "btnGrow1", "Increase selected mirrors' size", 600, 2100, 450,
                       330),
          [] { transformSelectedMirrors(tcGrow); });
  stepSize(adjust, 1, 2700, "Adjustment size for Rotate and Stretch",
           "Step size for mirror Rotate, Stretch");

  // Optimize.
  QGroupBox* optimize = frame(tfOptimize, "Optimize", "fraOptimize");
  label(optimize, "Section Number", 120, 300, 1935);
  lblSectNumber = label(optimize, "1", 120, 600, 900, 360, "lblSectNumber");
  lblSectNumber->setFrameShape(QFrame::Box);
  lblSectNumber->setAlignment(Qt::AlignCenter);
  lblSectNumber->setToolTip(QStringLiteral("Target Section Number"));
  // With sense -1 the up arrow passes 1. The label is not written here; showState copies the
  // number from the state after the step.
  onSpin(this, spinBar(optimize, "scrSectNumber", Qt::Vertical, 1080, 540, 255, 480), -1,
         [](int v) { stepSectionNumberBar(v); });
  constexpr const char* kOptimizeCaptions[3] = {"Reverse All", "Remove All Trim Lines",
                                                "Show Plot Order"};
  constexpr const char* kOptimizeTips[3] = {"Reverses plot direction of the entire pattern",
                                            "Removes all trim lines within the pattern",
                                            "Animates the plot order of the pattern"};
  for (int i = 0; i < 3; ++i) {
    // The buttons stand at 1200, 1680 and 2160. Their index is what optimizeButton uses to tell
    // them apart, so changing the order of the captions changes what each one does.
    onClick(this, button(optimize, kOptimizeCaptions[i],
                         QStringLiteral("cmdOptimize%1").arg(i).toUtf8().data(), kOptimizeTips[i],
                         30, 1200 + i * 480, 2115),
            [i] { optimizeButton(i); });
  }
  label(optimize, "Move Numbers", 120, 2760, 1935)
      ->setToolTip(QStringLiteral("Re-positions location of target number labels"));
  // Begins at 2, the middle of the range and the same value as moveNumbers in the state.
  HScroll1 = valueBar(optimize, "HScroll1", 0, 4, 2, 120, 3060, 1935);
  onValue(this, HScroll1, [](int v) { moveNumbersChanged(v); });

  // Ridid a ZO frames.
  const auto quickBar = [this](QGroupBox* parent, QuickToolBar id, const char* name,
                               const char* title, int minimum, int maximum, int value, double top,
                               bool withLabel = true) {
    // The title stands 270 twips above its bar, so a bar at 600 has its title at 330. A null title
    // leaves the space empty.
    if (title) label(parent, title, 120, top - 270, 1935);
    QScrollBar* bar = valueBar(parent, name, minimum, maximum, value, 120, top, 1380);
    quickBars[static_cast<std::size_t>(id)] = bar;
    // A bar without a label leaves its place in quickLabels null. showState tests for that before
    // it writes the number.
    if (withLabel) {
      quickLabels[static_cast<std::size_t>(id)] =
          label(parent, std::to_string(value).c_str(), 1560, top, 480);
    }
    // One handler serves all the bars of these frames and tells them apart by the id, which is
    // also their index in quickBars and in the value table of showState.
    onValue(this, bar, [id](int v) { quickToolBarChanged(id, v); });
  };
  const auto okButton = [this](QGroupBox* parent, const char* caption, const char* name,
                               QuickToolButton which, double left, double top) {
    // The button itself is not stored. The captured code decides what it does, so buttons with the
    // caption OK can share one function.
    onClick(this, button(parent, caption, name, nullptr, left, top, 900),
            [which] { quickToolButton(which); });
  };
  QGroupBox* spiral = frame(tfSpiralStitch, "Spiral Stitch", "fraSpiraStitch");
  quickBar(spiral, QuickToolBar::Spirals, "scrSpirals", "Spirals", 2, 25, 5, 600);
  quickBar(spiral, QuickToolBar::SpiralRadius, "scrSpiralRadius", "Radius", 1, 75, 10, 1260);
  okButton(spiral, "OK", "cmdSpiralStitchOK", QuickToolButton::SpiralOK, 120, 1800);

  QGroupBox* poly = frame(tfPolySplines, "Poly Mirrors", "fraPolySplines");
  quickBar(poly, QuickToolBar::PolySplines, "scrPolySplines", "Sides", 3, 50, 3, 600);
  okButton(poly, "OK", "btnPolySplinesPK", QuickToolButton::PolyMirrorsOK, 120, 1140);

  QGroupBox* flakes = frame(tfFlakes, "Flakes", "fraFlakes");
  quickBar(flakes, QuickToolBar::Flakes, "scrFlakes", "Branches", 1, 16, 6, 600);
  chkFlakeMirrorType = checkBox(flakes, "Double Sided Mirrors", "chkFlakeMirrorType", nullptr,
                                60, 1080, 2085);
  QFont smaller = chkFlakeMirrorType->font();
  // The smaller type is relative to the font in use, not a fixed size, so it follows the user's
  // font setting.
  smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
  chkFlakeMirrorType->setFont(smaller);
  onClick(this, chkFlakeMirrorType,
          [this] { flakeMirrorTypeClick(chkFlakeMirrorType->isChecked()); });
  okButton(flakes, "OK", "btnFlakeOK", QuickToolButton::FlakesOK, 120, 1500);

  QGroupBox* hilberts = frame(tfStippler, "Hilberts", "fraStippler");
  quickBar(hilberts, QuickToolBar::Stippler, "scrStippler", "Level", 1, 5, 1, 600);
  // This bar has no number label; the words Less and More below mark its ends.
  quickBar(hilberts, QuickToolBar::Hilbert, "scrHilbert", nullptr, 0, 10, 0, 1260, false);
  label(hilberts, "Less", 120, 1560, 600);
  label(hilberts, "More", 960, 1560, 540)->setAlignment(Qt::AlignRight);
  // Calls the generator directly, where the OK button goes through quickToolButton.
  onClick(this, button(hilberts, "Randomize", "btnRandomize", nullptr, 120, 1980, 1200),
          [] { makeHilberts(); });
  okButton(hilberts, "OK", "btnStipplerOK", QuickToolButton::HilbertsOK, 120, 2460);

  QGroupBox* bowditch = frame(tfBowditch, "Bowditch", "fraBowditch");
  quickBar(bowditch, QuickToolBar::Bowditch1, "scrBowditch1", nullptr, 1, 16, 3, 420);
  quickBar(bowditch, QuickToolBar::Bowditch2, "scrBowditch2", nullptr, 1, 16, 4, 840);
  quickBar(bowditch, QuickToolBar::Bowditch3, "scrBowditch3", nullptr, 1, 16, 4, 1260);
  okButton(bowditch, "OK", "btnBoditchOK", QuickToolButton::BowditchOK, 120, 1800);

  QGroupBox* matrix = frame(tfMatrix, "Matrix", "fraMatrix");
  quickBar(matrix, QuickToolBar::Columns, "scrColumns", "Columns", 1, 10, 1, 600);
  quickBar(matrix, QuickToolBar::Rows, "scrRows", "Rows", 1, 10, 1, 1200);
  label(matrix, "Spacing", 120, 1560, 900);
  lblColumnSpacing = label(matrix, "10", 120, 1860, 600, 300, "lblColumnSpacing");
  // Index 0 is the column spacing, 1 the row spacing. The last argument lets go of the arrow
  // before a step that will be refused, which the other spin bars do without.
  onSpin(this, spinBar(matrix, "scrColumnSpacing", Qt::Vertical, 780, 1800, 255, 420), -1,
         [](int v) { matrixSpacingStep(0, v); }, releaseUnlessMatrixStepValid);
  label(matrix, "Spacing", 1140, 1560, 900);
  lblRowSpacing = label(matrix, "10", 1140, 1860, 600, 300, "lblRowSpacing");
  onSpin(this, spinBar(matrix, "scrRowSpacing", Qt::Vertical, 1800, 1800, 255, 420), -1,
         [](int v) { matrixSpacingStep(1, v); }, releaseUnlessMatrixStepValid);
  label(matrix, "Spacing Step Size", 120, 2400, 1935);
  cmbMatrixSteps = list(matrix, "cmbMatrixSteps", nullptr, {"1", "5", "10", "25", "50", "100"},
                        120, 2700, 1200);
  // Has to come before the line edit is asked for below, because a list that is not editable has
  // none.
  cmbMatrixSteps->setEditable(true);
  // A typed step is checked, never added to the list.
  cmbMatrixSteps->setInsertPolicy(QComboBox::NoInsert);
  // Stores the text at each change, typed or picked, so the spacing arrows work with what stands
  // in the box now. It does not go through guarded, so typing neither checks the step nor triggers
  // a refresh that would write into the box.
  connect(cmbMatrixSteps, &QComboBox::currentTextChanged, this,
          [](const QString& text) { editorState.cmbMatrixSteps = text.toStdString(); });
  // Gives eventFilter the first look at the Enter key in this box.
  cmbMatrixSteps->lineEdit()->installEventFilter(this);
  okButton(matrix, "OK", "btnMatrixOK", QuickToolButton::MatrixOK, 120, 3240);

  QGroupBox* group = frame(tfGroupEdit, "Group Effects", "fraGoupEdit", "Pattern shaping tools");
  cmbGroupEdit = list(group, "cmbGroupEdit", nullptr,
                      {"Scale", "Distortion Lines", "Distortion Splines"}, 120, 420, 1935);
  onChoice(this, cmbGroupEdit, [](const std::string& text) { groupEffectSetUp(text); });
  okButton(group, "Apply", "btnBoxorApply", QuickToolButton::GroupApply, 120, 960);
  okButton(group, "OK", "btnApply", QuickToolButton::GroupOK, 120, 1440);
  okButton(group, "Cancel", "btnCancel", QuickToolButton::GroupCancel, 1140, 1440);

  QGroupBox* polygon = frame(tfPolygon, "Polygons", "fraPolygon");
  quickBar(polygon, QuickToolBar::Polygons, "scrPolygons", "Sides", 3, 50, 3, 600);
  okButton(polygon, "OK", "btnPolygonOK", QuickToolButton::PolygonOK, 120, 1140);
  okButton(polygon, "Cancel", "btnPolygonCancel", QuickToolButton::PolygonCancel, 1140, 1140);
}

void frmLintavo::createMenus() {
  struct Entry {
    const char* caption;  // nullptr: a separator
    const char* name;
    const char* shortcut;
    std::function<void()> run;
    bool checkable = false;
  };
  const auto add = [this](QMenu* menu, std::vector<Entry> entries) {
    for (Entry& entry : entries) {
      if (!entry.caption) {
        menu->addSeparator();
        // An entry without a caption becomes a separator line, and its other fields are not read.
        continue;
      }
      // The action belongs to its menu, which belongs to the menu bar and so to this window. That
      // chain is what lets the window find it by name.
      QAction* item = menu->addAction(QString::fromUtf8(entry.caption));
      item->setObjectName(QString::fromUtf8(entry.name));
      item->setCheckable(entry.checkable);
      if (entry.shortcut) item->setShortcut(QKeySequence(QString::fromUtf8(entry.shortcut)));
      // Listens to triggered, which Qt sends when the user chooses the item and not when
      // setChecked is called, so showState can set the marks without running commands.
      connect(item, &QAction::triggered, this,
              [this, run = std::move(entry.run)] { guarded(this, run); });
    }
  };
  const Entry separator{nullptr, nullptr, nullptr, {}};
  const auto menu = [this](const char* title, const char* name) {
    QMenu* created = menuBar->addMenu(QString::fromUtf8(title));
    created->setObjectName(QString::fromUtf8(name));
    return created;
  };
  add(menu("&File", "mnuFile"),
      {{"New", "mnuNewPattern", nullptr, [] { newEditorPattern(); }},
       {"Open Pattern (Auto Center)", "mnuOpenPattern", nullptr, [] { openEditorPattern(false); }},
       {"Open Pattern (as is)", "mnuOpenPatternAsIs", nullptr, [] { openEditorPattern(true); }},
       {"Save Pattern", "mnuSavePattern", nullptr,
        [] {
          // A copy is passed, so the call cannot change the state's file name label through its
          // argument.
          std::string name = editorState.lblPatFileName;
          savePattern(name);
        }},
       {"Open Mirror", "mnuOpenMirror", nullptr, [] { openMirrorFile(); redraw(); }},
       {"Save Mirror", "mnuSaveMirror", nullptr, [] { saveMirrorFile(); }},
       separator,
       {"Print", "mnuPrint", nullptr, [] { printFromPatternEditor(); }},
       separator,
       {"Export", "mnuExportAllLV", nullptr,
        [] {
          // An empty pattern is reported here and the export is not started.
          if (segmentCount() > 0) {
            exportEditorPattern();
          } else {
            askUser("Export Ignored", "There is no pattern to export.", "OK", "", "");
          }
        }},
       {"Import", "mnuImportLV", nullptr, [] { importEditorPattern(); }},
       separator,
       {"Copyright the Pattern", "mnuCopyright", nullptr,
        [] {
          // The mode holds just for this one call. It is cleared on the normal path and also when
          // something is thrown, and the exception then goes on to guarded, which reports it.
          // Without the catch a failure would leave the mode switched on.
          copyrightAddMode = true;
          try {
            addCopyright();
          } catch (...) {
            copyrightAddMode = false;
            throw;
          }
          copyrightAddMode = false;
        }},
       separator,
       {"Exit", "mnuExit", nullptr, [this] { close(); }}});
  add(menu("&Edit", "mnuEdit"),
      {{"Undo", "mnuUndo", "Ctrl+Z", [] { undoPatternStep(); }},
       {"Redo", "mnuRedo", "Ctrl+Y", [] { redoPatternStep(); }},
       separator,
       {"Select All", "mnuSelectAll", nullptr, [] { selectAllNodes(); selectAllMirrors(); redraw(); }},
       {"Select All (Pattern)", "mnuSelectAllPattern", nullptr, [] { selectAllNodes(); }},
       {"Select All (Mirrors)", "mnuSelectAllMirrors", nullptr,
        [] { selectAllMirrors(); redraw(); }},
       {"Unselect All", "mnuUnselectAll", nullptr, [] { unselectAllNodes(); redraw(); }},
       separator,
       {"Clear Pattern", "mnuClearPattern", nullptr, clearPatternCommand},
       {"Clear Mirrors", "mnuClearMirrors", nullptr, clearMirrorsCommand},
       {"Clear Bottom Layer", "mnuClearTraceLayer", nullptr, clearBottomLayerCommand},
       separator,
       {"Preferences", "mnuLC", nullptr,
        [this] {
          showPreferencesWindow(this);
          // The preferences window may have changed the handle scale and the colours. The
          // flattening display and handle size are therefore set anew first, then the background
          // with its grid colour, and the pattern is drawn over it last.
          setFlattenDisplay(PatPic->picture(), 0, kPickRadiusTwips);
          setPlainHandleSize();
          redrawBackground();
          redraw();
        }}});
  // Qt switches a checkable item by itself when it is chosen. The marks seen afterwards come from
  // showState, which sets them from the state, so that exactly one draw type is marked depends on
  // the state and not on these items.
  add(menu("&Options", "mnuOptions"),
      {{"Draw Segments", "mnuSegments", nullptr, [] { drawTypeMenuClick(0); }, true},
       {"Draw Splines", "mnuSplines", nullptr, [] { drawTypeMenuClick(1); }, true},
       {"Draw Arcs", "mnuArcs", nullptr, [] { drawTypeMenuClick(2); }, true},
       {"Draw Parabolas", "mnuDrawParabolas", nullptr, [] { drawTypeMenuClick(3); }, true},
       separator,
       {"Grid Snap", "mnuGridSnap", nullptr, [] { gridSnapClick(!editorState.chkGridSnap); }, true},
       {"Point Snap", "mnuPointSnap", nullptr,
        [] { editorState.pointSnapOn = editorState.pointSnapOn == 0 ? -1 : 0; }, true},
       {"Show Nodes", "mnuShowVertices", nullptr,
        [] { showNodesClick(!editorState.mnuShowVertices); }, true},
       {"Show Trim Lines", "mnuShowTrimLines", nullptr,
        [] { showTrimLinesClick(!editorState.mnuShowTrimLines); }, true}});
  add(menu("&Layers", "mnuLayersMain"),
      {{"Copy to Bottom Layer", "mnuLayers0", nullptr, [] { copyToBottomLayer(); }},
       {"Swap Layers", "mnuLayers1", nullptr, [] { swapLayers(); }},
       {"Merge Bottom to Top", "mnuLayers2", nullptr, [] { mergeBottomToTop(); }},
       {"Merge Top to Bottom", "mnuLayers3", nullptr, [] { mergeTopToBottom(); }}});
  add(menu("&Background", "mnuBackground"),
      {{"Clear", "mnuBackgroundClear", nullptr, [] { setBackground(0); }},
       {"Grid", "mnuBackgroundGrid", nullptr, [] { setBackground(1); }},
       separator,
       {"Load Image", "mnuLoadBackground", nullptr,
        [] {
          // After loading, the background must be rebuilt before the pattern is drawn, as the
          // picture still has the earlier background cached.
          loadBackgroundPicture();
          redrawBackground();
          redraw();
        }},
       {"Fade", "mnuFadeBackground", "Ctrl+F",
        [this] { filterBackground(picTemp, [](Picture& p) { backgroundFade(p, kBackgroundLevel); }); }},
       {"Gray Scale (B&&W)", "mnuBlackAndWhite", "Ctrl+G",
        [this] { filterBackground(picTemp, backgroundBlackAndWhite); }},
       {"Invert", "mnuInvert", "Ctrl+I", [this] { filterBackground(picTemp, backgroundInvert); }}});
  add(menu("&Tools", "mnuTools"),
      {{"Triangle Template 1", "mnuTriangleTemplate0", nullptr,
        [] { runQuickTool("Triangle Template 1"); }},
       {"Triangle Template 2", "mnuTriangleTemplate1", nullptr,
        [] { runQuickTool("Triangle Template 2"); }},
       {"Triangle Template 3", "mnuTriangleTemplate2", nullptr,
        [] { runQuickTool("Triangle Template 3"); }},
       {"Group Effects", "mnuGroupEffects", nullptr, [] { runQuickTool("Group Effects"); }},
       {"Matrix", "mnuMatrix", nullptr, [] { runQuickTool("Matrix"); }},
       {"Move Start Point", "mnuMoveStartPoint", nullptr, [] { moveStartPoint(); }},
       {"End Point Continuity", "mnuEndPointContinuity", nullptr,
        [] { runQuickTool("End Point Continuity"); }}});
  // The menu's title comes from the branding text, while its object name is fixed, so a lookup by
  // name does not depend on the branding.
  QMenu* machine = menu(brandingTitle.c_str(), "mnuKestrava");
  add(machine, {{"Send", "mnuToKestrava", nullptr, [] { sendPatternToMachine(); }}});
  // The caption is joined at run time, and the table above takes plain character pointers. The
  // item is therefore created with a short caption and given its full text here.
  action("mnuToKestrava")->setText(qText("Send to " + brandingTitle));
  add(menu("&Help", "mnuHelp"),
      {{"About Farnolia", "mnuAbout", nullptr, [this] { showAboutBox(this); }},
       {"Help Topics Menu", "mnuLintavoHelp", nullptr, [this] { showHelpMenu(this); }}});
}

void frmLintavo::createPopup() {
  mnuPopupMenus = new QMenu(QStringLiteral("Popup Menus"), this);
  mnuPopupMenus->setObjectName(QStringLiteral("mnuPopupMenus"));
  // Builds one popup item in the given menu, which may be a submenu. The names differ from those
  // of the menu bar even where the command is the same, because action looks through both by name.
  const auto item = [this](QMenu* menu, const char* caption, const char* name,
                           std::function<void()> run, bool checkable = false) {
    QAction* created = menu->addAction(QString::fromUtf8(caption));
    created->setObjectName(QString::fromUtf8(name));
    created->setCheckable(checkable);
    connect(created, &QAction::triggered, this, [this, run] { guarded(this, run); });
    return created;
  };
  // The separators get names too, so showPopup can hide one together with the items it sets apart;
  // otherwise lines would be left standing next to each other.
  const auto rule = [this](const char* name) {
    QAction* separator = mnuPopupMenus->addSeparator();
    separator->setObjectName(QString::fromUtf8(name));
  };
  QMenu* p = mnuPopupMenus;
  item(p, "Sketch Pattern", "mnuDrawPattern", [] { modeButtonClick(emSketch); }, true);
  item(p, "Edit Pattern", "mnuEditPattern", [] { modeButtonClick(emEdit); }, true);
  item(p, "Hang Mirrors", "mnuDrawMirrors", [] { modeButtonClick(emHang); }, true);
  item(p, "Adjust Mirrors", "mnuEditMirrors", [] { modeButtonClick(emAdjust); }, true);
  item(p, "Optimize", "mnuOptimize", [] { modeButtonClick(emOptimize); }, true);
  rule("mnuSepModes");
  item(p, "Undo  Ctl-z", "mnuPopUndo", [] { undoPatternStep(); });
  item(p, "Redo    Ctl-y", "mnuRedo1", [] { redoPatternStep(); });
  rule("mnuSepUndo");
  item(p, "Select All", "mnuPopSelectAll", [] { selectAllNodes(); selectAllMirrors(); redraw(); });
  item(p, "Unselect All", "mnuPopUnSelectAll", [] { unselectAllNodes(); redraw(); });
  rule("mnuSepSelect");
  QMenu* clear = p->addMenu(QStringLiteral("Clear"));
  // The visible entry for a submenu is its menuAction, so the name goes there and not on the menu.
  // showPopup hides the line type and mirror type submenus through names given this way.
  clear->menuAction()->setObjectName(QStringLiteral("mnuPopClear"));
  item(clear, "Pattern", "mnuPopClearPattern", clearPatternCommand);
  item(clear, "Mirrors", "mnuPopClearMirrors", clearMirrorsCommand);
  item(clear, "Trace Layer", "mnuPopClearTraceLayer", clearBottomLayerCommand);
  // Runs the three commands in turn. The last one rebuilds the background and draws again, so the
  // picture ends up showing all three as cleared.
  item(clear, "All", "mnuPopClearAll", [] {
    clearPatternCommand();
    clearMirrorsCommand();
    clearBottomLayerCommand();
  });
  rule("mnuSepClear");
  item(p, "Insert", "mnuInsertPattern1", [] { insertSegment(); });
  item(p, "Delete", "mnuDeletePattern1", [] { deleteSelectedNodes(); });
  rule("mnuSepInsert");
  QMenu* lineType = p->addMenu(QStringLiteral("Line Type"));
  lineType->menuAction()->setObjectName(QStringLiteral("mnuLineType3"));
  item(lineType, "Line", "mnuPopLine", [] { changeSelectedLineType("Line"); });
  item(lineType, "Spline", "mnuPopSpline", [] { changeSelectedLineType("Spline"); });
  item(lineType, "Arc", "mnuPopArc", [] { changeSelectedLineType("Arc"); });
  item(lineType, "Parabola", "mnuPopParabola", [] { changeSelectedLineType("Parabola"); });
  QMenu* mirrorType = p->addMenu(QStringLiteral("Mirror Type"));
  mirrorType->menuAction()->setObjectName(QStringLiteral("mnuMirrorType"));
  item(mirrorType, "Single Sided", "mnuSingleSided", [] { setMirrorType(ltSingleMirror); redraw(); });
  item(mirrorType, "Alternating Flipped", "mnuAlternatingFlipped",
       [] { setAlternatingFlipped(); redraw(); });
  item(mirrorType, "Double Sided", "mnuDoubleSided", [] { setMirrorType(ltDoubleMirror); redraw(); });
  rule("mnuSepLineType");
  item(p, "Flip Vertical", "munFlipVertical", [] { flipSelectionVertical(); });
  item(p, "Flip Horizontal", "mnuFlipHorizontal", [] { flipSelectionHorizontal(); });
  rule("mnuSepFlips");
  item(p, "Keep Reflections", "mnuPopKeepReflections", keepReflectionsCommand);
}

void frmLintavo::showPopup() {
  const PopupItems shown = popupItemsFor(editorState.EditMode);
  const std::pair<const char*, bool> items[] = {
      {"mnuPopSelectAll", shown.selectAll},     {"mnuPopUnSelectAll", shown.selectAll},
      {"mnuSepSelect", shown.selectAll},        {"mnuInsertPattern1", shown.insertDelete},
      {"mnuDeletePattern1", shown.insertDelete}, {"mnuSepInsert", shown.insertDelete},
      {"mnuLineType3", shown.lineType},         {"mnuSepLineType", shown.lineTypeRule},
      {"mnuMirrorType", shown.mirrorType},      {"munFlipVertical", shown.flips},
      {"mnuFlipHorizontal", shown.flips},       {"mnuSepFlips", shown.flips}};
  // Sets the listed items in both directions, so what an earlier mode hid comes back. Items that
  // are not in the list, such as the modes, undo and Clear, stay visible in every mode.
  for (const auto& [name, visible] : items) {
    if (QAction* found = action(name)) found->setVisible(visible);
  }
  // Does not return until the menu is closed. The chosen command runs through its own connection
  // to guarded.
  mnuPopupMenus->exec(QCursor::pos());
}

void frmLintavo::connectPicture() {
  connect(PatPic, &PictureBox::mouseDown, this, [this](int button, int, double x, double y) {
    // Stays false if the press throws, so no popup follows a failed press.
    bool popup = false;
    guarded(this, [&] { popup = editorMouseDown(button, x, y); });
    // The popup opens after guarded has refreshed the window, so the mode marks in it already fit
    // the present state.
    if (popup) showPopup();
  });
  connect(PatPic, &PictureBox::mouseMove, this, [this](int buttons, int, double x, double y) {
    // Moves do not go through guarded. They come in quick succession, and a full refresh or a
    // message box for each would get in the way of the drag, so a failure just cancels the mouse
    // action.
    try {
      editorMouseMove(buttons, x, y);
    } catch (const std::exception&) {
      editorState.MouseState = msCancelled;
    }
    // The coordinate labels are the one part of the window refreshed during a move; the rest waits
    // for the next guarded event.
    for (std::size_t i = 0; i < 3; ++i) lblCoord[i]->setText(qText(editorState.lblCoord[i]));
  });
  connect(PatPic, &PictureBox::mouseUp, this, [this](int button, int, double x, double y) {
    guarded(this, [&] { editorMouseUp(button, x, y); });
  });
}

bool frmLintavo::eventFilter(QObject* watched, QEvent* event) {
  // Only the picture's key presses count here. The space key is passed on as code 32 and is used
  // up; other keys go on to the normal handling.
  if (watched == PatPic && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
      guarded(this, [] { editorKeyDown(32); });
      return true;
    }
  }
  // Enter in the Spacing Step Size box checks the step typed; the key goes no further (the
  // list would hand it back to the box).
  if (isEnterKey(*event) && watched == cmbMatrixSteps->lineEdit()) {
    guarded(this, [] { checkMatrixStepSize(); });
    return true;
  }
  // Events that were not used up must reach the base class, or the watched widgets would lose
  // their normal behaviour.
  return QDialog::eventFilter(watched, event);
}

void frmLintavo::layoutWindow() {
  // Below the design size the layout keeps its design measurements, and the scroll area lets the
  // user reach the rest. Above it the picture takes the extra space, as the margins are fixed.
  const double w = std::max(widthTwips(), kDesignWidth);
  const double h = std::max(heightTwips(), kDesignHeight);
  toolColumnLeft_ = std::round(w - kToolColumnOffset);
  const double pictureWidth = w - kPictureLeft - kPictureRightMargin;
  const double pictureHeight = h - kPictureTop - kPictureBottomMargin;
  placeTwips(PatPic, kPictureLeft, kPictureTop, pictureWidth, pictureHeight);
  // A hidden widget hears of its new size only when shown: the picture takes it now.
  PatPic->picture().resize(PatPic->width(), PatPic->height());
  // The bars lie against the picture's lower and right edges. At the design size the vertical bar
  // starts at 120 + 9495 = 9615 and ends at 9870, clear of the tool column at 10200.
  placeTwips(scrHScroll, kPictureLeft, kPictureTop + pictureHeight, pictureWidth, kBarTwips);
  placeTwips(scrVScroll, kPictureLeft + pictureWidth, kPictureTop, kBarTwips, pictureHeight);
  const double logoLeft = w - kLogoOffset;
  placeTwips(picLogo, logoLeft, 120, 2535, 1080);
  placeTwips(ProgressBar, logoLeft, 1200, 2535, 255);
  placeTwips(lblPatFileName, logoLeft, 1560, 2535, 315);
  const auto moveLeft = [](QWidget* widget, double left) {
    // Changes the horizontal place and keeps the vertical one, which was set when the widget was
    // created.
    widget->move(twipsToPixels(left), widget->y());
  };
  for (QWidget* widget : {static_cast<QWidget*>(cmbQuickNEZ), static_cast<QWidget*>(Label4),
                          static_cast<QWidget*>(fraMainEdit), static_cast<QWidget*>(btnClear),
                          static_cast<QWidget*>(btnZoomIn), static_cast<QWidget*>(lblCoord[0])}) {
    moveLeft(widget, toolColumnLeft_);
  }
  moveLeft(lblCoord[1], toolColumnLeft_ + 500);
  for (QWidget* widget : {static_cast<QWidget*>(btnZoomOut), static_cast<QWidget*>(cmdPatEditQuit),
                          static_cast<QWidget*>(lblCoord[2])}) {
    // The second column of buttons stands 1200 twips to the right of the first: 11400 at the
    // design width, where they were created.
    moveLeft(widget, toolColumnLeft_ + 1200);
  }
  for (QWidget* widget : {chkGridSnap, chkShowVertices, chkDisableMirrors, chkShowTrimLines,
                          cmdSnap, btnMirrorPlot}) {
    widget->move(widget->x(), twipsToPixels(h - kBottomRowOffset));
  }
  for (QGroupBox* frame : toolFrames) {
    // Hidden frames are moved as well, so a frame is in the right place when showState shows it
    // later. Places in the table without a frame are skipped.
    if (frame) frame->move(twipsToPixels(toolColumnLeft_), twipsToPixels(kToolPanelTop));
  }
}

void frmLintavo::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // While the state points at another picture or at none, the zoom below would not work on this
  // window's picture, so only the base class handles the event.
  if (editorState.PatPic != &PatPic->picture()) return;
  // Hidden while its size and view change, so the steps in between are not seen. It is shown again
  // after guarded returns, which also happens when the work inside fails.
  PatPic->hide();
  layoutWindow();
  guarded(this, [this] {
    showModePanels();
    // The new view base has to be stored before zoomIn, which works out the view size from it.
    // Code 0 keeps the zoom factor, so a larger window shows more of the plane, not a larger
    // pattern.
    setViewBase(PatPic->width() * kTwipsPerPixel, PatPic->height() * kTwipsPerPixel);
    zoomIn(0);
  });
  PatPic->show();
}

void frmLintavo::closeEvent(QCloseEvent* event) {
  // Starts as a refusal: if the question throws, the window stays open and the work in it is kept.
  bool mayClose = false;
  guarded(this, [&] { mayClose = confirmEditorClose(); });
  if (mayClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Qt calls reject for the Escape key, and the base version would hide the dialog without a close
// event. Going through close brings Escape to the same question as Quit. closeEvent does not call
// its base version, which would lead back here.
void frmLintavo::reject() { close(); }

void frmLintavo::showState() {
  const PatternEditorState& s = editorState;
  // Mode buttons and popup checks.
  const std::int32_t pressed = pressedModeButton(s.EditMode, s.visibleToolFrame);
  const std::pair<QPushButton*, std::int32_t> modes[] = {
      {optSketch, emSketch}, {optInstall, emHang}, {optEdit, emEdit}, {optMove, emAdjust},
      {optOptimize, emOptimize}};
  // A mode button switches itself when it is clicked. This sets all five from the state again, so
  // a second click on the pressed button does not leave it looking released.
  for (const auto& [modeButton, mode] : modes) setChecked(modeButton, mode == pressed);
  const std::pair<const char*, std::int32_t> modeItems[] = {
      {"mnuDrawPattern", emSketch}, {"mnuDrawMirrors", emHang}, {"mnuEditPattern", emEdit},
      {"mnuEditMirrors", emAdjust}, {"mnuOptimize", emOptimize}};
  for (const auto& [name, mode] : modeItems) action(name)->setChecked(mode == pressed);
  // Tool frames.
  for (std::size_t i = 0; i < toolFrames.size(); ++i) {
    // The place in the table is the frame's number. Frames with another number are hidden in the
    // same pass, so at most one is visible.
    if (toolFrames[i]) toolFrames[i]->setVisible(static_cast<std::int32_t>(i) == s.visibleToolFrame);
  }
  // Menus and check boxes.
  action("mnuSegments")->setChecked(s.mnuSegments);
  action("mnuSplines")->setChecked(s.mnuSplines);
  action("mnuArcs")->setChecked(s.mnuArcs);
  action("mnuDrawParabolas")->setChecked(s.mnuDrawParabolas);
  action("mnuGridSnap")->setChecked(s.chkGridSnap);
  action("mnuPointSnap")->setChecked(s.pointSnapOn != 0);
  action("mnuShowVertices")->setChecked(s.mnuShowVertices);
  action("mnuShowTrimLines")->setChecked(s.mnuShowTrimLines);
  // The button was switched by the click itself; this replaces that with what the command stored,
  // which may differ if the command failed.
  setChecked(chkGridSnap, s.chkGridSnap);
  setChecked(chkShowVertices, s.chkShowVertices);
  chkShowVertices->setText(qText(s.chkShowVerticesCaption));
  setChecked(chkDisableMirrors, s.chkDisableMirrors);
  // The caption names what the next click will do, so it says Enable while the mirrors are off.
  chkDisableMirrors->setText(s.chkDisableMirrors ? QStringLiteral("Enable Mirrors")
                                                 : QStringLiteral("Disable Mirrors"));
  setChecked(chkShowTrimLines, s.chkShowTrimLines);
  chkShowTrimLines->setText(s.chkShowTrimLines ? QStringLiteral("Hide Trim Lines")
                                               : QStringLiteral("Show Trim Lines"));
  // Labels, bars and lists.
  lblPatFileName->setText(qText(s.lblPatFileName));
  for (std::size_t i = 0; i < 3; ++i) lblCoord[i]->setText(qText(s.lblCoord[i]));
  ProgressBar->setValue(s.ProgressBar.Value);
  // Range and value come together from the state, as a zoom changes both. Setting them here does
  // not scroll again, because the bar's signal is blocked.
  setBarRange(scrHScroll, s.scrHScroll);
  setBarRange(scrVScroll, s.scrVScroll);
  setListText(cmbQuickNEZ, s.cmbQuickNEZ);
  setListText(cmbLineTypes, s.cmbLineTypes);
  // With optLineType at -1 no index matches and all four buttons are released.
  for (std::size_t i = 0; i < 4; ++i) setChecked(optLineType[i], s.optLineType == int(i));
  setChecked(chkNodeSpacing, s.chkNodeSpacing);
  // A switched-off bar keeps its value, so the old spacing is there again when the box is checked.
  scrNodeSpacing->setEnabled(s.chkNodeSpacing);
  setBar(scrNodeSpacing, s.scrNodeSpacing);
  lblNodeSpacing->setText(qText(s.lblNodeSpacing));
  setChecked(chkGroupSelect, s.chkGroupSelect);
  for (std::size_t i = 0; i < 2; ++i) lblScootValue[i]->setText(qText(s.lblScootValue[i]));
  setListText(cmbMirrorType, s.cmbMirrorType);
  setChecked(chkMirrorNodeSpacing, s.chkMirrorNodeSpacing);
  scrMirrorNodeSpacing->setEnabled(s.chkMirrorNodeSpacing);
  setBar(scrMirrorNodeSpacing, s.scrMirrorNodeSpacing);
  // The number disappears while the spacing is off, though the state still holds it.
  lblMirrorNodeSpacing->setText(s.chkMirrorNodeSpacing ? QString::number(s.scrMirrorNodeSpacing)
                                                       : QString());
  lblSectNumber->setText(qText(s.lblSectNumber));
  setBar(HScroll1, s.moveNumbers);
  // The order has to follow the QuickToolBar numbers, since the loop below uses one index for the
  // bars, the labels and these values. A new bar needs its value at the matching place, or the
  // bars after it show the wrong numbers.
  const std::int32_t quickValues[12] = {s.scrSpirals,   s.scrSpiralRadius, s.scrPolySplines,
                                        s.scrFlakes,    s.scrStippler,     s.scrHilbert,
                                        s.scrBowditch1, s.scrBowditch2,    s.scrBowditch3,
                                        s.scrColumns,   s.scrRows,         s.scrPolygons};
  for (std::size_t i = 0; i < quickBars.size(); ++i) {
    if (quickBars[i]) setBar(quickBars[i], quickValues[i]);
    if (quickLabels[i]) quickLabels[i]->setText(QString::number(quickValues[i]));
  }
  // The loop has just written the bar's number here; the state's own text replaces it. The label
  // must exist, as it is used without a null test.
  quickLabels[static_cast<std::size_t>(QuickToolBar::Stippler)]->setText(qText(s.lblStippler));
  setChecked(chkFlakeMirrorType, s.chkFlakeMirrorType);
  lblColumnSpacing->setText(qText(s.lblColumnSpacing));
  lblRowSpacing->setText(qText(s.lblRowSpacing));
  // This list is editable, so a typed step that is not among its items is written back as it was
  // and not cleared.
  setListText(cmbMatrixSteps, s.cmbMatrixSteps);
  setListText(cmbGroupEdit, s.cmbGroupEdit);
}

void showPatternEditor(QWidget* owner) {
  // A call without an owner gets one from newDialogOwner. The window is a local object, so leaving
  // this function runs its destructor, which takes its pictures out of the state and restores the
  // flattening values.
  frmLintavo window(owner != nullptr ? owner : newDialogOwner());
  showModal(window);
}

// Has to run before the editor is opened: without these hooks a mode change would only store its
// number, and the background would stay plain white.
void installPatternEditor() {
  handOverWindows.showPatternEditor = [] { showPatternEditor(); };
  setEditModeHandler = switchEditMode;
  paintEditorBackground = paintBackground;
  // Goes through the same function as the Edit button, so a switch asked for by other code takes
  // the same path as a click.
  patternEditorHooks.switchToEditMode = [] { modeButtonClick(emEdit); };
  patternEditorHooks.showFileName = [](const std::string& fileName) {
    // The name is stored before the window is notified, because the window reads it from the state
    // when it refreshes.
    editorState.lblPatFileName = fileName;
    notifyEditorWindow();
  };
  patternEditorHooks.fitPatternToView = [] { fitPatternToView(); };
  patternEditorHooks.askPatternPassword = askPatternPassword;
}

}  // namespace farnolia
