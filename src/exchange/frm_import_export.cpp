/*
 * Builds the import/export dialog and passes its events to the global engine impExp, which reads
 * and changes the widgets through the ImportExportView functions at the end of the class. The
 * constructor needs its order: widgets, then menus, then connections, then the format lists. The
 * first show event hands the window to impExp.openWindow, and a close event asks
 * impExp.closeWindow, which may refuse. Engine calls made from events run inside guarded, so an
 * exception from them becomes a message. The preview's mouse events and the spin bars' steps go
 * the same way, the latter through onSpin.
 */
#include "exchange/frm_import_export.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "documents/copyright_notes.h"
#include "exchange/stitch_export.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "platform/safe_application.h"
#include "platform/twips_layout.h"
#include "shell/help_menu.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

// Sizes are in twips, 1440 to the inch: at 96 dots an inch 15 twips make a pixel, so 14475 is 965
// pixels.
constexpr double kWindowWidthTwips = 14475;
constexpr double kWindowHeightTwips = 10455;
constexpr double kPreviewLeftTwips = 60;
constexpr double kPreviewTopTwips = 120;
// 11475 + 2940 = 14415, which leaves 60 twips at the right edge, as much as the preview has at its
// left.
constexpr double kPanelLeftTwips = 11475;
constexpr double kPanelWidthTwips = 2940;

// Runs an event's work; an exception is reported instead of leaving the handler.
void guarded(const std::function<void()>& work) {
  // The work stops at the throw: what it changed before stays changed, and the rest of it does not
  // run. The catch sits here because Qt's event loop does not support exceptions passing through
  // it.
  try {
    work();
  } catch (const std::exception& e) {
    reportUnexpectedError(e.what());
  }
}

// A scroll bar used as a pair of arrows: with the range -1 to 1 and rest at 0, one click gives one
// valueChanged of -1 (up) or 1 (down). It works again only after onSpin has put it back to 0.
QScrollBar* spinBar(QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setObjectName(name);
  bar->setRange(-1, 1);
  bar->setValue(0);
  bar->setFixedSize(twipsToPixels(255), twipsToPixels(375));
  return bar;
}

// The Qt parent owns the button, so the fields that keep these pointers must not delete them.
QPushButton* button(const char* caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Enter in a box acts on that box alone, never on a button that last had the focus.
  b->setAutoDefault(false);
  return b;
}

// The tick is set before connectControls runs, so the starting state does not reach the engine as
// a toggle.
QCheckBox* checkBox(const char* caption, const char* name, bool ticked, QWidget* parent) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(ticked);
  return c;
}

// Extraction with >> skips runs of white space, so "CSV  TXT " gives two words and a blank list
// gives none.
std::vector<std::string> wordsOf(const char* list) {
  std::istringstream in(list);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

// connectControls uses pointers that the two build functions assign, so it has to follow them. The
// lists can be filled after connecting because activated, the signal that starts an import or
// export, is sent for a user's choice and not for changes made by code.
frmImportExport::frmImportExport(QWidget* parent) : QDialog(parent) {
  setObjectName("frmImportExport");
  setWindowTitle("Farnolia Import Export");
  buildControls();
  buildMenus();
  connectControls();
  fillFormatLists();
  // The whole body where the screen has room for it; fitOnScreen shrinks the window where not.
  const QWidget* body = scrBody->widget();
  // The menu bar and the status line lie outside the scroll area, so their heights are handed over
  // apart from the size of the body.
  resize(scrolledWindowSize(*this, body->size(),
                            menuBar->sizeHint().height() + lblStatus->sizeHint().height(),
                            scrBody->verticalScrollBar()->sizeHint().width()));
  centreOnScreen(*this);
}

// The plot object is global, so its target is cleared only while it is still this window's
// picture; a target set since then by other code stays. The child widgets still exist here, as the
// QWidget base destroys them after this body.
frmImportExport::~frmImportExport() {
  // The stitch path must not draw on a picture that is gone.
  if (thePlotObject.destObj() == &picStitchPrep->picture()) thePlotObject.clearDestObj();
}

// fraKtControls has to exist before the group builders are called, since they make their widgets
// its children. The final height comes last because it depends on the size hint of the filled
// panel.
void frmImportExport::buildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // On a screen smaller than the window the body scrolls, so every control stays reachable.
  scrBody = new QScrollArea(this);
  scrBody->setObjectName("scrBody");
  scrBody->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scrBody);
  body->setFixedSize(twipsToPixels(kWindowWidthTwips), twipsToPixels(kWindowHeightTwips));
  outer->addWidget(scrBody);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setContentsMargins(4, 0, 4, 2);
  // The status line has its room from the start, so that the first export's message takes none
  // from the body; a long message is shortened to the window's width rather than widening it.
  lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  lblStatus->setFixedHeight(lblStatus->fontMetrics().height() + 2);
  // The filter shortens the message anew when the label changes width. It is in place before the
  // format boxes exist, which eventFilter has to allow for.
  lblStatus->installEventFilter(this);
  outer->addWidget(lblStatus);

  picStitchPrep = new PictureBox(body);
  picStitchPrep->setObjectName("picStitchPrep");
  placeTwips(picStitchPrep, kPreviewLeftTwips, kPreviewTopTwips, importPreviewWidthTwips,
             importPreviewHeightTwips);
  // Without tracking Qt sends moves only while a button is held, and then hovering would mark
  // nothing and the engine could not count the moves it skips after an import.
  picStitchPrep->setMouseTracking(true);

  fraKtControls = new QWidget(body);
  fraKtControls->setObjectName("fraKtControls");
  placeTwips(fraKtControls, kPanelLeftTwips, 0, kPanelWidthTwips, kWindowHeightTwips);
  auto* panel = new QVBoxLayout(fraKtControls);
  panel->setContentsMargins(0, 4, 4, 4);
  panel->setSpacing(2);
  panel->addWidget(buildFormatRows());
  ieProgress = new QProgressBar(fraKtControls);
  ieProgress->setObjectName("ieProgress");
  ieProgress->setRange(0, 10);
  ieProgress->setValue(0);
  ieProgress->setTextVisible(false);
  ieProgress->setFixedHeight(twipsToPixels(180));
  panel->addWidget(ieProgress);
  panel->addWidget(buildOptimizeGroup());
  panel->addWidget(buildPathGroup());
  panel->addWidget(buildStitchingGroup());
  panel->addWidget(buildSizeGroup());
  btnCancel = button("Exit", "btnCancel", fraKtControls);
  panel->addWidget(btnCancel);
  // The window grows below its designed height when the panel needs more at the UI font.
  const int height =
      std::max(twipsToPixels(kWindowHeightTwips), fraKtControls->sizeHint().height());
  // If the panel asks for 740 pixels where the design gives 697 (10455 twips at 15 a pixel), the
  // body becomes 740 high and nothing in the panel is squeezed.
  body->setFixedSize(twipsToPixels(kWindowWidthTwips), height);
  // The panel is placed by hand and not by a layout of the body, so it does not follow the body's
  // new height by itself.
  fraKtControls->setGeometry(fraKtControls->x(), 0, fraKtControls->width(), height);
  // The scroll area owns the body from here on; the constructor reads the body's size back through
  // widget().
  scrBody->setWidget(body);
}

// Both format boxes are editable, so the text in them may be no listed format; the engine trims,
// capitalises and checks it before use.
QWidget* frmImportExport::buildFormatRows() {
  auto* frame = new QFrame(fraKtControls);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(2);
  btnImport = button("Import", "btnImport", frame);
  cmbImport = new QComboBox(frame);
  cmbImport->setObjectName("cmbImport");
  cmbImport->setEditable(true);
  // Enter takes the typed format as it is (connectControls): it is never added to the list.
  cmbImport->setInsertPolicy(QComboBox::NoInsert);
  // An editable combo box completes typed text by default; Enter could then read a longer word
  // than the one the user typed.
  cmbImport->setCompleter(nullptr);
  btnExport = button("Export", "btnExport", frame);
  cmbExport = new QComboBox(frame);
  cmbExport->setObjectName("cmbExport");
  cmbExport->setEditable(true);
  cmbExport->setInsertPolicy(QComboBox::NoInsert);
  cmbExport->setCompleter(nullptr);
  btnSaveAsTPF = button("Save as TPF", "btnSaveAsTPF", frame);
  btnUsePattern = button("Use Pattern", "btnUsePattern", frame);
  btnUsePattern->setToolTip("Hands the imported pattern to the window that asked for it");
  grid->addWidget(btnImport, 0, 0);
  grid->addWidget(cmbImport, 0, 1);
  grid->addWidget(btnExport, 1, 0);
  grid->addWidget(cmbExport, 1, 1);
  grid->addWidget(btnSaveAsTPF, 2, 0);
  grid->addWidget(btnUsePattern, 2, 1);
  return frame;
}

// The group holds two pages in a stack, the controls and the "No Pattern to Control" label, of
// which one shows at a time. showNoPatternFrame switches between them.
QGroupBox* frmImportExport::buildOptimizeGroup() {
  fraOptimizeOrder = new QGroupBox("Optimize Order", fraKtControls);
  fraOptimizeOrder->setObjectName("fraOptimizeOrder");
  optimizeStack_ = new QStackedLayout(fraOptimizeOrder);
  auto* page = new QWidget(fraOptimizeOrder);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  auto* sectionCaption = new QLabel("Section Number", page);
  lblSectNumber = new QLabel("1", page);
  lblSectNumber->setObjectName("lblSectNumber");
  lblSectNumber->setToolTip("Target Section Number");
  lblSectNumber->setAlignment(Qt::AlignCenter);
  lblSectNumber->setFrameShape(QFrame::Box);
  lblSectNumber->setAutoFillBackground(true);
  lblSectNumber->setStyleSheet("background: white;");
  scrSectNumber = spinBar(page, "scrSectNumber");
  grid->addWidget(sectionCaption, 0, 0);
  grid->addWidget(lblSectNumber, 0, 1);
  grid->addWidget(scrSectNumber, 0, 2);
  auto* moveCaption = new QLabel("Move Numbers", page);
  moveCaption->setToolTip("Re-positions location of target number labels");
  scrMoveKtNums = new QScrollBar(Qt::Horizontal, page);
  scrMoveKtNums->setObjectName("scrMoveKtNums");
  // The engine divides this value by 8 to place the numbers: the start value 2 gives 0.25, and the
  // range 1 to 7 gives 0.125 to 0.875, so neither end point is reached.
  scrMoveKtNums->setRange(1, 7);
  scrMoveKtNums->setValue(2);
  scrMoveKtNums->setToolTip("Re-positions location of target number labels");
  grid->addWidget(moveCaption, 1, 0);
  grid->addWidget(scrMoveKtNums, 1, 1, 1, 2);
  btnAutoReverse = button("Auto Reverse", "btnAutoReverse", page);
  btnAutoReverse->setToolTip("Press button repeatedly until pattern is fully reversed.");
  cmdOptimize[0] = button("Reverse All", "cmdOptimize0", page);
  cmdOptimize[0]->setToolTip("Reverses plot direction of the entire pattern");
  cmdOptimize[1] = button("Remove All Trim Lines", "cmdOptimize1", page);
  cmdOptimize[1]->setToolTip("Removes all trim lines within the pattern");
  btnVlipV = button("Flip V", "btnVlipV", page);
  btnFlipH = button("Flip H", "btnFlipH", page);
  chkShowTrims = checkBox("Show Trim Lines", "chkShowTrims", true, page);
  chkShowSectionNumbers = checkBox("Show Section Numbers", "chkShowSectionNumbers", true, page);
  grid->addWidget(btnAutoReverse, 2, 0, 1, 3);
  grid->addWidget(cmdOptimize[0], 3, 0, 1, 3);
  grid->addWidget(cmdOptimize[1], 4, 0, 1, 3);
  auto* flips = new QHBoxLayout();
  flips->addWidget(btnVlipV);
  flips->addWidget(btnFlipH);
  grid->addLayout(flips, 5, 0, 1, 3);
  grid->addWidget(chkShowTrims, 6, 0, 1, 3);
  grid->addWidget(chkShowSectionNumbers, 7, 0, 1, 3);
  fraControlBlocker = new QLabel("No Pattern to Control", fraOptimizeOrder);
  fraControlBlocker->setObjectName("fraControlBlocker");
  fraControlBlocker->setAlignment(Qt::AlignCenter);
  fraControlBlocker->setFrameShape(QFrame::StyledPanel);
  // The controls page must be added first: showNoPatternFrame finds it as widget(0).
  optimizeStack_->addWidget(page);
  optimizeStack_->addWidget(fraControlBlocker);
  return fraOptimizeOrder;
}

// The speed slider and the break check have no connections. Their values are read when an
// animation starts, so moving them during one would change nothing.
QGroupBox* frmImportExport::buildPathGroup() {
  auto* group = new QGroupBox("Stitching Path", fraKtControls);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  sldAnimate = new QSlider(Qt::Horizontal, group);
  sldAnimate->setObjectName("sldAnimate");
  sldAnimate->setRange(1, 5);
  sldAnimate->setValue(4);
  grid->addWidget(new QLabel("Slow", group), 0, 0);
  grid->addWidget(sldAnimate, 0, 1);
  grid->addWidget(new QLabel("Fast", group), 0, 2);
  btnAnimate = button("Animate Stitching", "btnAnimate", group);
  chkTrimCheck = checkBox("Check for Breaks", "chkTrimCheck", false, group);
  grid->addWidget(btnAnimate, 1, 0, 1, 3);
  grid->addWidget(chkTrimCheck, 2, 0, 1, 3);
  return group;
}

// The two boxes have no connections either: a typed value takes effect the next time the engine
// stitches the preview, and is pulled into its range then.
QGroupBox* frmImportExport::buildStitchingGroup() {
  auto* group = new QGroupBox("Stitching", fraKtControls);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  // Caption, then the box between its coarse (left) and fine (right) spin bars.
  auto row = [&](int r, const char* caption, QScrollBar*& ten, const char* tenName,
                 QLineEdit*& text, const char* textName, const char* initial, QScrollBar*& one,
                 const char* oneName) {
    // The pointers come in by reference, so this lambda assigns the window's own fields. One call
    // fills two grid rows, the caption in r and the controls in r + 1, which is why the calls
    // below pass 0 and 2.
    grid->addWidget(new QLabel(caption, group), r, 0, 1, 3);
    ten = spinBar(group, tenName);
    text = new QLineEdit(initial, group);
    text->setObjectName(textName);
    one = spinBar(group, oneName);
    grid->addWidget(ten, r + 1, 0);
    grid->addWidget(text, r + 1, 1);
    grid->addWidget(one, r + 1, 2);
  };
  row(0, "Stitches per Inch", scrTen, "scrTen", txtStitchesPerInch, "txtStitchesPerInch", "12",
      scrOne, "scrOne");
  // The names give no hint of the step: sldPreservationAngle1 is the coarse bar, moving the angle
  // by 10, and sldPreservationAngle the fine one, moving it by 1.
  row(2, "Keep Angles", sldPreservationAngle1, "sldPreservationAngle1", txtPreservationAngle,
      "txtPreservationAngle", "140", sldPreservationAngle, "sldPreservationAngle");
  return group;
}

// The size boxes start empty and are filled by the engine when a pattern is loaded. Typing in them
// only notes which one was edited last; Apply does the scaling.
QGroupBox* frmImportExport::buildSizeGroup() {
  auto* group = new QGroupBox("Size", fraKtControls);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  txtHeight = new QLineEdit(group);
  txtHeight->setObjectName("txtHeight");
  txtWidth = new QLineEdit(group);
  txtWidth->setObjectName("txtWidth");
  grid->addWidget(new QLabel("Height", group), 0, 0);
  grid->addWidget(txtHeight, 0, 1);
  grid->addWidget(new QLabel("Width", group), 1, 0);
  grid->addWidget(txtWidth, 1, 1);
  chkAspectRatio = checkBox("Lock Proportions", "chkAspectRatio", false, group);
  grid->addWidget(chkAspectRatio, 2, 0, 1, 2);
  btnApply = button("Apply", "btnApply", group);
  btnReset = button("Reset", "btnReset", group);
  grid->addWidget(btnApply, 3, 0);
  grid->addWidget(btnReset, 3, 1);
  return group;
}

// The menu bar is attached to the dialog's layout, so buildControls must have created that layout
// before.
void frmImportExport::buildMenus() {
  menuBar = new QMenuBar(this);
  layout()->setMenuBar(menuBar);
  QMenu* file = menuBar->addMenu("File");
  file->setObjectName("mnuFile");
  mnuSaveAsTPF = file->addAction("Save as TPF");
  mnuSaveAsTPF->setObjectName("mnuSaveAsTPF");
  mnuUsePattern = file->addAction("Use Pattern");
  mnuUsePattern->setObjectName("mnuUsePattern");
  mnuCancel = file->addAction("Cancel");
  mnuCancel->setObjectName("mnuCancel");
  file->addSeparator();
  mnuCopyRightInfo = file->addAction("Copyright Information");
  mnuCopyRightInfo->setObjectName("mnuCopyRightInfo");
  QMenu* help = menuBar->addMenu("Help");
  help->setObjectName("mnuHelp");
  mnuHelpMenu = help->addAction("Help Topics Menu");
  mnuHelpMenu->setObjectName("mnuHelpMenu");
}

void frmImportExport::fillFormatLists() {
  const auto fill = [](QComboBox* combo, const char* list) {
    combo->clear();
    for (const std::string& word : wordsOf(list)) combo->addItem(QString::fromStdString(word));
    // Adding the first item to an empty combo box selects it, so the starting format has to be set
    // after the loop.
    combo->setCurrentText("TPF");
  };
  fill(cmbImport, importFormatList);
  fill(cmbExport, exportFormatList);
}

// The sign is turned because the up arrow of a vertical scroll bar lowers its value: up on scrTen
// arrives as -1, becomes step 1, and asks for 10 more stitches per inch.
void frmImportExport::onSpin(QScrollBar* bar, int value, const std::function<void(int)>& step) {
  if (value == 0) return;
  {
    // Signals are blocked so that the reset does not come back here as another change. The reset
    // precedes the step, so the bar is at rest even when the step throws.
    const QSignalBlocker blocker(bar);
    bar->setValue(0);
  }
  guarded([&] { step(-value); });
}

void frmImportExport::connectControls() {
  // The signal's own arguments are dropped, which Qt allows for a slot that takes fewer. Handlers
  // that need the argument connect directly and call guarded themselves. With this window as
  // context the connections end when it is destroyed.
  const auto on = [this](auto* sender, auto signal, std::function<void()> work) {
    connect(sender, signal, this, [work] { guarded(work); });
  };
  on(btnImport, &QPushButton::clicked, [this] { impExp.importFile(cmbImport->currentText().toStdString()); });
  // activated is sent even when the entry picked is the one already shown, so the same format can
  // be imported twice in a row from the list.
  connect(cmbImport, &QComboBox::activated, this, [this](int index) {
    guarded([&] { impExp.importFile(cmbImport->itemText(index).toStdString()); });
  });
  on(btnExport, &QPushButton::clicked, [this] { impExp.exportFile(cmbExport->currentText().toStdString()); });
  // Enter in a format box: eventFilter.
  cmbImport->lineEdit()->installEventFilter(this);
  cmbExport->lineEdit()->installEventFilter(this);
  connect(cmbExport, &QComboBox::activated, this, [this](int index) {
    guarded([&] { impExp.exportFile(cmbExport->itemText(index).toStdString()); });
  });
  on(btnSaveAsTPF, &QPushButton::clicked, [] { impExp.exportFile("TPF"); });
  on(mnuSaveAsTPF, &QAction::triggered, [] { impExp.exportFile("TPF"); });
  on(btnUsePattern, &QPushButton::clicked, [] { impExp.usePattern(); });
  on(mnuUsePattern, &QAction::triggered, [] { impExp.usePattern(); });
  on(btnCancel, &QPushButton::clicked, [] { impExp.exitWindow(); });
  on(mnuCancel, &QAction::triggered, [] { impExp.exitWindow(); });
  on(mnuCopyRightInfo, &QAction::triggered, [] { showCopyrightInfo(); });
  on(mnuHelpMenu, &QAction::triggered, [this] { showHelpMenu(this); });

  connect(scrSectNumber, &QScrollBar::valueChanged, this, [this](int v) {
    onSpin(scrSectNumber, v, [](int step) { impExp.stepTargetSection(step); });
  });
  connect(scrTen, &QScrollBar::valueChanged, this, [this](int v) {
    onSpin(scrTen, v, [](int step) { impExp.stepStitchesPerInch(10 * step); });
  });
  connect(scrOne, &QScrollBar::valueChanged, this, [this](int v) {
    onSpin(scrOne, v, [](int step) { impExp.stepStitchesPerInch(step); });
  });
  connect(sldPreservationAngle1, &QScrollBar::valueChanged, this, [this](int v) {
    onSpin(sldPreservationAngle1, v, [](int step) { impExp.stepKeepAngle(10 * step); });
  });
  connect(sldPreservationAngle, &QScrollBar::valueChanged, this, [this](int v) {
    onSpin(sldPreservationAngle, v, [](int step) { impExp.stepKeepAngle(step); });
  });
  // These three change what is drawn over the stitches and not the stitches, so a redraw is enough
  // and the view keeps its zoom.
  on(scrMoveKtNums, &QScrollBar::valueChanged, [] { impExp.redrawWithOverlays(); });
  on(chkShowTrims, &QCheckBox::toggled, [] { impExp.redrawWithOverlays(); });
  on(chkShowSectionNumbers, &QCheckBox::toggled, [] { impExp.redrawWithOverlays(); });
  on(btnAutoReverse, &QPushButton::clicked, [] { impExp.autoReverse(); });
  on(cmdOptimize[0], &QPushButton::clicked, [] { impExp.reverseAll(); });
  on(cmdOptimize[1], &QPushButton::clicked, [] { impExp.removeAllTrimLines(); });
  // The arguments are the factors for x and y: Flip V negates y, Flip H negates x.
  on(btnVlipV, &QPushButton::clicked, [] { impExp.flipPreview(1, -1); });
  on(btnFlipH, &QPushButton::clicked, [] { impExp.flipPreview(-1, 1); });
  on(btnAnimate, &QPushButton::clicked, [] { impExp.animatePreview(); });
  // textEdited is sent for the user's typing and not for setText, so sizes written by the engine
  // do not count as typed. Where the engine wants them to count, it calls heightTyped or
  // widthTyped itself.
  on(txtHeight, &QLineEdit::textEdited, [] { impExp.heightTyped(); });
  on(txtWidth, &QLineEdit::textEdited, [] { impExp.widthTyped(); });
  connect(chkAspectRatio, &QCheckBox::toggled, this,
          [](bool ticked) { guarded([&] { impExp.lockProportionsChanged(ticked); }); });
  on(btnApply, &QPushButton::clicked, [] { impExp.applySize(); });
  on(btnReset, &QPushButton::clicked, [] { impExp.resetSize(); });

  connect(picStitchPrep, &PictureBox::mouseDown, this, [](int b, int s, double x, double y) {
    guarded([&] { impExp.previewMouseDown(b, s, x, y); });
  });
  connect(picStitchPrep, &PictureBox::mouseMove, this, [](int b, int s, double x, double y) {
    guarded([&] { impExp.previewMouseMove(b, s, x, y); });
  });
  connect(picStitchPrep, &PictureBox::mouseUp, this, [](int b, int s, double x, double y) {
    guarded([&] { impExp.previewMouseUp(b, s, x, y); });
  });
}

// Qt sends a show event again when a hidden window reappears; opening twice would reset the
// session and its edits. The flag is set before the call, so a failed opening is not repeated
// either.
void frmImportExport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  opened_ = true;
  guarded([this] { impExp.openWindow(*this); });
}

// The Exit button, the Cancel menu item, Esc and the title bar all end here. Once
// impExp.closeWindow has said yes the engine has let go of this view, so the event must then be
// accepted.
void frmImportExport::closeEvent(QCloseEvent* event) {
  // A close that fails part way keeps the window, and what was done in it.
  bool mayClose = false;
  guarded([&] { mayClose = impExp.closeWindow(); });
  if (mayClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

// QDialog's own reject hides the window without a close event. Going through close() makes Esc ask
// about unsaved edits like the other ways out.
void frmImportExport::reject() { close(); }

Picture& frmImportExport::preview() { return picStitchPrep->picture(); }

// The section number is a label and not an edit box, so it has no result here; boxText and
// setBoxText deal with it before they call this and use the pointer unchecked.
QLineEdit* frmImportExport::box(ImpExpBox which) const {
  switch (which) {
    case ImpExpBox::Height: return txtHeight;
    case ImpExpBox::Width: return txtWidth;
    case ImpExpBox::StitchesPerInch: return txtStitchesPerInch;
    case ImpExpBox::KeepAngle: return txtPreservationAngle;
    case ImpExpBox::SectionNumber: break;
  }
  return nullptr;
}

std::string frmImportExport::boxText(ImpExpBox which) const {
  if (which == ImpExpBox::SectionNumber) return lblSectNumber->text().toStdString();
  return box(which)->text().toStdString();
}

void frmImportExport::setBoxText(ImpExpBox which, const std::string& text) {
  if (which == ImpExpBox::SectionNumber) {
    lblSectNumber->setText(QString::fromStdString(text));
    return;
  }
  box(which)->setText(QString::fromStdString(text));
}

bool frmImportExport::ticked(ImpExpCheck check) const {
  switch (check) {
    case ImpExpCheck::ShowTrims: return chkShowTrims->isChecked();
    case ImpExpCheck::ShowNumbers: return chkShowSectionNumbers->isChecked();
    case ImpExpCheck::CheckBreaks: return chkTrimCheck->isChecked();
    case ImpExpCheck::LockProportions: return chkAspectRatio->isChecked();
  }
  return false;
}

int frmImportExport::moveNumbersValue() const { return scrMoveKtNums->value(); }

int frmImportExport::animationSpeed() const { return sldAnimate->value(); }

void frmImportExport::showNoPatternFrame(bool shown) {
  // The cast gives both branches of the conditional the same pointer type, as a QLabel* and a
  // QWidget* would otherwise have to be converted.
  optimizeStack_->setCurrentWidget(shown ? static_cast<QWidget*>(fraControlBlocker)
                                         : optimizeStack_->widget(0));
}

void frmImportExport::setCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

std::string frmImportExport::caption() const { return windowTitle().toStdString(); }

void frmImportExport::setProgress(int value) { ieProgress->setValue(value); }

void frmImportExport::showStatus(const std::string& text) {
  // The whole message is kept because the label may hold a shortened one: when the window is
  // widened, the text is shortened afresh from this copy.
  statusText_ = QString::fromStdString(text);
  lblStatus->setToolTip(statusText_);
  fitStatusText();
}

// The message shortened in the middle to the line's width: the file name and the end of the
// folder stay; the whole is in the tooltip.
void frmImportExport::fitStatusText() {
  // Setting the text cannot widen the label, as its horizontal size policy is Ignored; so this
  // does not set off another resize.
  const int room = lblStatus->contentsRect().width();
  lblStatus->setText(lblStatus->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, room));
}

// The Enter test stands before the access to the format boxes, because the label's filter is
// installed before cmbImport and cmbExport have values. Returning true keeps the key from the
// combo box and the dialog, which could otherwise act on it a second time; the resize of the label
// is passed on.
bool frmImportExport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblStatus && event->type() == QEvent::Resize) fitStatusText();
  // Enter in a format box imports or exports the format typed; the key goes no further.
  if (isEnterKey(*event) && watched == cmbImport->lineEdit()) {
    guarded([this] { impExp.importFile(cmbImport->currentText().toStdString()); });
    return true;
  }
  if (isEnterKey(*event) && watched == cmbExport->lineEdit()) {
    guarded([this] { impExp.exportFile(cmbExport->currentText().toStdString()); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The preview is left enabled: during an animation the engine shuts out its mouse events with
// previewMouseGate, and refuses a close from the title bar by its animating flag.
void frmImportExport::setControlsEnabled(bool enabled) {
  fraKtControls->setEnabled(enabled);
  menuBar->setEnabled(enabled);
}

// The button and the menu item do the same thing, so they are switched together.
void frmImportExport::setUsePatternEnabled(bool enabled) {
  btnUsePattern->setEnabled(enabled);
  mnuUsePattern->setEnabled(enabled);
}

// This is the engine's request to close. It comes back through closeEvent to impExp.closeWindow,
// so the engine must set its answer in mailBox before calling it, and the window may still stay
// open.
void frmImportExport::closeWindow() { close(); }

// The caller reads the outcome from mailBox after this returns. The window lives on the stack, so
// by then its destructor has also detached the plot object from the preview.
void showFrmImportExport() {
  frmImportExport window;
  showModal(window);
}

}  // namespace farnolia
