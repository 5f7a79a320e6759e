/*
 * Runs the machine window, a modal dialog that shows the stitch pattern, edits its sections and
 * sewing settings, and hands control to the remote display and back. Button and menu work passes
 * through guarded, which drops an action while the machine is busy or another action runs. Start,
 * Quit and close first test whether the machine or its link is busy, and if so are retried by a
 * timer. Settings live in the global SewParameters: showSewParameters fills the controls from it,
 * and storeSewParameters reads them back and saves. The constructor installs callbacks that
 * capture the window and the destructor takes them out, so Form_Load belongs between construction
 * and showing.
 */
#include "machinewindow/frm_kestrava.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "documents/copyright_notes.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/manual_stitching.h"
#include "machinelink/display_commands.h"
#include "machinelink/frm_fw_loader.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/machine_window_hooks.h"
#include "machinewindow/section_editing.h"
#include "machinewindow/self_test.h"
#include "machinewindow/section_walk.h"
#include "machinewindow/placement_methods.h"
#include "machinewindow/remote_display_layout.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/sew_preferences.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/placement.h"
#include "sewing/placement_session.h"
#include "sewing/run_resume_point.h"
#include "sewing/sewing_loop.h"
#include "machinewindow/stitch_out_preview.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/picture_box.h"
#include "platform/twips_layout.h"
#include "sewing/motor_control.h"
#include "shell/branding.h"
#include "shell/help_menu.h"
#include "shell/mail_box.h"
#include "shell/startup.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// Filled from two sides: installMachineWindow sets the program-wide hooks, and the window's
// constructor sets the section editing ones. Callers test a hook before they call it, since either
// side may not have run.
MachineWindowHooks machineWindowHooks;
MachineWindowNeighbour machineWindowNeighbour;
// 1 from startRemoteDisplay until the display is stopped or left. btnStart_Click and closeEvent
// choose their path by it.
std::int32_t remoteDisplayOn = 0;
// 1 while the mouse on the pattern view marks and edits sections, which goes with the Optimize
// page. The other pages, the animation and the remote display set it to 0.
std::int32_t sectionMouseOn = 0;

namespace {

// These sizes are in twips, the unit placeTwips takes. twipsToPixels converts them where Qt wants
// pixels.
constexpr double kMenuHeightTwips = 330;
constexpr double kControlsWidth = 3600;
constexpr double kControlsHeight = 9000;
constexpr double kBandHeight = 735;
constexpr const char* kStartCaption = "Start Remote Display";
// How long a close waits for what moves the carriage to stop, and how often it looks.
constexpr std::int64_t kStopWaitMs = 10000;
// One look every 50 ms makes about 200 looks before the 10 s run out.
constexpr std::int64_t kStopLookMs = 50;
constexpr const char* kNotStoppedText =
    "The machine did not stop: the motor board does not answer. The window stays open. Switch "
    "the machine off before closing the window.";
constexpr const char* kStopCaption = "Stop Remote Display";
constexpr const char* kRunKeptTitle = "Sewing Stopped";

// "stitch 412 of 934"
std::string stitchOfRun(const KeptRun& run) {
  return "stitch " + std::to_string(run.stitch) + " of " + std::to_string(run.lastStitch);
}

std::string runKeptText(const KeptRun& run) {
  return "Sewing stopped at " + stitchOfRun(run) +
         ", and the motors are now off.\n\nTo sew on from that stitch, click Start Remote "
         "Display again with this same pattern: the display board comes back on Sewing Stopped, "
         "where Resume sews on.";
}

constexpr const char* kCarriageStoppedTitle = "Carriage Stopped";
constexpr const char* kCarriageStoppedText =
    "The carriage was stopped where it stood, and the motors are now off: it can be moved by "
    "hand.";

std::string runOfOtherPatternText(const KeptRun& run) {
  return "The sewing that stopped at " + stitchOfRun(run) +
         " can only go on with the pattern and the placement settings it was sewn with, and this "
         "window now has a different pattern or different settings.\n\nGive up that sewing and "
         "start the remote display anew?";
}

std::string runNoLongerResumableText(const KeptRun& run) {
  return "The sewing that stopped at " + stitchOfRun(run) +
         " can no longer go on from there: the machine has been set up again since it stopped "
         "(the sewing area calibrated anew, or the self test run). Place the pattern again to "
         "sew it.";
}

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Left and right borders together, in twips. The layouts count the outer window, so this is
// subtracted to get the width of the client area.
double frameWidthTwips() {
  return (kAssumedWindowFrame.left() + kAssumedWindowFrame.right()) * kTwipsPerPixel;
}
double frameHeightTwips() {
  return (kAssumedWindowFrame.top() + kAssumedWindowFrame.bottom()) * kTwipsPerPixel;
}

QRect screenPixels() {
  // Qt gives no primary screen when none is connected; 1280 by 1024 then keeps the layout
  // arithmetic going.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return machineWindowScreen(screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024));
}

// A whole number written in the text, or `fallback` when there is none.
std::int32_t wholeNumberOf(const std::string& value, std::int32_t fallback) {
  const std::optional<double> number = wholeNumber(value);
  // The limit keeps the result inside 16 bits, because storeSewParameters casts it to int16_t:
  // "40000" gives the fallback. The finite test comes first because lround has no defined result
  // for infinity or NaN.
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 32767) return fallback;
  return static_cast<std::int32_t>(std::lround(*number));
}

// These heads get pkEnter when Start or Stop is clicked and pkReset when the window goes. Model 22
// is tested apart from them because it also has to answer pings and be given its tension.
bool isPkHead(int model) { return model == 16 || model == 17 || model == 18; }

QLabel* caption(QWidget* parent, const char* words, double left, double top, double width) {
  auto* label = new QLabel(words, parent);
  placeTwips(label, left, top, width, 255);
  return label;
}

// A captioned value the operator cannot type into, between two pairs of arrows: `tens` on the
// left, `ones` on the right.
void spinRow(QWidget* page, const char* words, double captionTop, const char* initial,
             SpinArrows*& tens, QLineEdit*& value, SpinArrows*& ones) {
  // The three pointers are filled in here, so a caller must connect the arrows after this call. A
  // captionTop of 120 puts the row itself at 420.
  caption(page, words, 240, captionTop, 2000);
  const double top = captionTop + 300;
  tens = new SpinArrows(page);
  placeTwips(tens, 240, top, 255, 360);
  value = new QLineEdit(initial, page);
  value->setReadOnly(true);
  value->setAlignment(Qt::AlignCenter);
  placeTwips(value, 540, top, 900, 360);
  ones = new SpinArrows(page);
  placeTwips(ones, 1480, top, 255, 360);
}

}  // namespace

// Takes the neighbour's width off the right side, as setWidth keeps the left edge, but only if at
// least half the screen is left. On 1000 pixels a neighbour of 400 leaves 600 (2 * 600 >= 1000),
// while one of 600 would leave 400 and is ignored, so the full width comes back.
QRect machineWindowScreen(const QRect& available) {
  QRect screen = available;
  const int room = machineWindowNeighbour.width;
  if (room > 0 && 2 * (available.width() - room) >= available.width()) {
    screen.setWidth(available.width() - room);
  }
  return screen;
}

// Works out where the remote display's parts go, in screen coordinates and without touching a
// widget. nullopt means the layout found no arrangement, and layoutRemoteDisplay then leaves the
// window as it is.
std::optional<RemoteDisplayPlaces> remoteDisplayPlaces(const QRect& screen, const QSize& warning,
                                                       double areaWidth, double areaHeight) {
  const std::optional<RemoteDisplayLayout> layout =
      layoutRemoteDisplay(screen.width() * kTwipsPerPixel, screen.height() * kTwipsPerPixel,
                          kBandHeight, areaWidth, areaHeight);
  if (!layout) return std::nullopt;
  RemoteDisplayPlaces places;
  places.layout = *layout;
  // The layout's window size includes the frame, so the borders come off here; the frame rectangle
  // below adds them again around this client size.
  const QSize client(twipsToPixels(layout->windowWidth - frameWidthTwips()),
                     twipsToPixels(layout->windowHeight - frameHeightTwips()));
  const QPoint origin = screen.topLeft() + QPoint(kAssumedWindowFrame.left(), kAssumedWindowFrame.top());
  places.frame = QRect(screen.topLeft(), client.grownBy(kAssumedWindowFrame));
  places.client = QRect(origin, client);
  // Turns a rectangle in twips, measured from the client corner, into screen pixels. Left and top
  // are converted apart from the size, so a part keeps its pixel size wherever it stands.
  const auto at = [&origin](double left, double top, double width, double height) {
    return QRect(origin + QPoint(twipsToPixels(left), twipsToPixels(top)),
                 QSize(twipsToPixels(width), twipsToPixels(height)));
  };
  // The menu bar lies inside the client area, so its height is added to the layout's top values
  // here, for the band and for the warning.
  places.view = at(layout->viewLeft, kMenuHeightTwips + layout->viewTop, layout->viewWidth,
                   layout->viewHeight);
  places.band = at(40, kMenuHeightTwips + layout->bandTop, layout->windowWidth - 200, kBandHeight);
  // Centred on the client width: a warning 400 pixels wide in a client of 1000 starts at 300.
  places.warning = QRect(origin + QPoint((client.width() - warning.width()) / 2,
                                         twipsToPixels(kMenuHeightTwips + layout->warningTop)),
                         warning);
  return places;
}

// Two buttons of 180 twips stacked into the 255 by 360 that callers give the widget. It holds no
// value: it reports +1 or -1, and the receiver applies its own factor and limits.
SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent) {
  up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  placeTwips(up, 0, 0, 255, 180);
  placeTwips(down, 0, 180, 255, 180);
  connect(up, &QToolButton::clicked, this, [this] { Q_EMIT stepped(1); });
  connect(down, &QToolButton::clicked, this, [this] { Q_EMIT stepped(-1); });
}

// The controls must be built before the callbacks are installed, because the picture of
// picStitchPrep is handed out here. What is installed captures this window, so a callback added
// here needs its counterpart in the destructor.
frmKestrava::frmKestrava(QWidget* owner) : QDialog(owner) {
  setObjectName("frmKestrava");
  setModal(true);
  buildMenus();
  buildControls();
  setShowSewParametersHook([this] { showSewParameters(); });
  installSectionEditing();
  // The hidden label keeps the tension times ten and the visible one shows a tenth of it: "25" is
  // shown as 2.5. stepTension relies on the hidden one staying a whole number.
  setTensionLabelHandler([this](const std::string& value) {
    lblTension->setText(qs(value));
    lblTensionVis->setText(qs(formatGeneral(leadingNumber(value) / 10)));
  });
  setMachineViewPicture(&picStitchPrep->picture());
  // Lets the calibration side lay the window out for the remote display and take it back out,
  // without knowing the window's class.
  setCalibrationWindowSteps({[this] { layoutRemoteDisplay(); },
                             [this] { leaveRemoteDisplaySteps(); }});
  setSafetyStateView({[this](bool visible) { lblPlacementWarning->setVisible(visible); },
                      [this](bool visible) { fraKtWizInst->setVisible(visible); }});
  // The placement works on the window's rows as they stand (already in stitching order).
  setPlacementSessionSteps({[this] { storeSewParameters(); },
                            [this] { return &picStitchPrep->picture(); },
                            {}});
}

// Removes the callbacks that captured this window, as a call after this point would reach a
// destroyed object. The hooks set by installMachineWindow stay, since they hold no window and
// serve the next one.
frmKestrava::~frmKestrava() {
  setCalibrationWindowSteps({});
  setSafetyStateView({});
  setPlacementSessionSteps({});
  setShowSewParametersHook({});
  setTensionLabelHandler({});
  setMachineViewPicture(nullptr);
  machineWindowHooks.sectionClick = {};
  machineWindowHooks.autoReverseSections = {};
  machineWindowHooks.reverseAllSections = {};
  machineWindowHooks.removeAllTrimLines = {};
  machineWindowHooks.animateSections = {};
  // The plot object is global and may have been pointed at another picture since, so its
  // destination is cleared only when it is still this window's.
  if (thePlotObject.destObj() == &picStitchPrep->picture()) thePlotObject.clearDestObj();
}

// ---- Building ------------------------------------------------------------------------------

void frmKestrava::buildMenus() {
  menuBar = new QMenuBar(this);
  mnuFile = menuBar->addMenu("File");
  mnuKTExport = mnuFile->addAction("Export");
  mnuKTImport = mnuFile->addAction("Import");
  mnuFile->addSeparator();
  mnuCopyRightInfo = mnuFile->addAction("Copyright Information");
  mnuFile->addSeparator();
  mnuExit = mnuFile->addAction("Exit");
  mnuHelp = menuBar->addMenu("Help");
  mnuMachineHelp = mnuHelp->addAction("Machine Help");
  mnuccHelp = mnuHelp->addAction("Help Topics Menu");
  mnuCheckUpdates = mnuHelp->addAction("Check for Updates");
  mnuSelfTtest = mnuHelp->addAction("Self Test");
  connect(mnuKTExport, &QAction::triggered, this, [this] { guarded([this] {
    collectQuiltCopyrights();
    exportMailSegments();
  }); });
  connect(mnuKTImport, &QAction::triggered, this, [this] { guarded([this] {
    collectQuiltCopyrights();
    importMailSegments();
  }); });
  connect(mnuCopyRightInfo, &QAction::triggered, this, [this] { guarded([] { showCopyrightInfo(); }); });
  // Not wrapped in guarded: mnuExit_Click has to act while the machine is busy, when guarded would
  // drop the click.
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  connect(mnuMachineHelp, &QAction::triggered, this, [this] { guarded([] {
    showHelpFile(helpFolder() + kMachineHelpTopic + kHelpFileExtension);
  }); });
  connect(mnuccHelp, &QAction::triggered, this, [this] { guarded([this] { showHelpMenu(this); }); });
  connect(mnuCheckUpdates, &QAction::triggered, this, [this] { guarded([] {
    if (machineWindowHooks.checkFirmwareUpdates) {
      machineWindowHooks.checkFirmwareUpdates();
    } else {
      askUser("Check for Updates", "The firmware updater is not available yet.", "OK", "", "");
    }
  }); });
  connect(mnuSelfTtest, &QAction::triggered, this, [this] { guarded([] {
    if (!machineWindowHooks.showSelfTest) {
      askUser("Self Test", "The self test is not available yet.", "OK", "", "");
      return;
    }
    // The Help menu is disabled while the remote display runs, so the poll is normally off at this
    // point. The self test gets it for as long as its window is open.
    setKeyPollEnabled(true);
    machineWindowHooks.showSelfTest();
    setKeyPollEnabled(false);
  }); });
}

void frmKestrava::buildControls() {
  picStitchPrep = new PictureBox(this);
  connect(picStitchPrep, &PictureBox::mouseMove, this, [this](int, int, double x, double y) {
    guarded([&] {
      if (sectionMouseOn != 1) return;
      hoverSection(x, y);
      picStitchPrep->refresh();
    });
  });
  connect(picStitchPrep, &PictureBox::mouseUp, this, [this](int, int, double x, double y) {
    guarded([&] {
      if (sectionMouseOn == 1 && machineWindowHooks.sectionClick) machineWindowHooks.sectionClick(x, y);
    });
  });

  fraKtWizInst = new QFrame(this);
  fraKtWizInst->setFrameShape(QFrame::StyledPanel);
  fraKtWizInst->hide();
  lblPlacementWarning = new QLabel("The pattern is not within the Safety Area", this);
  QFont warningFont = lblPlacementWarning->font();
  warningFont.setPointSize(24);
  warningFont.setBold(true);
  lblPlacementWarning->setFont(warningFont);
  lblPlacementWarning->setStyleSheet("color: red; background: transparent;");
  lblPlacementWarning->setAlignment(Qt::AlignCenter);
  // The label must take its final size here, after font and text are set: layoutRemoteDisplay
  // passes that size on to centre the warning.
  lblPlacementWarning->adjustSize();
  lblPlacementWarning->hide();

  fraKtControls = new QFrame(this);
  picLogo = new QLabel(qs(brandingTitle), fraKtControls);
  picLogo->setAlignment(Qt::AlignCenter);
  QFont logoFont = picLogo->font();
  logoFont.setPointSize(16);
  logoFont.setBold(true);
  picLogo->setFont(logoFont);
  placeTwips(picLogo, 0, 0, kControlsWidth, 900);
  TabStrip1 = new QTabBar(fraKtControls);
  TabStrip1->addTab("Optimize");
  TabStrip1->addTab("Stitching");
  TabStrip1->addTab("Placement");
  placeTwips(TabStrip1, 0, 1000, kControlsWidth, 400);
  // tabBarClicked comes from the user's click alone, so the setCurrentIndex calls in Form_Load and
  // TabStrip1_Click do not come back here. Qt reports -1 for a click beside the tabs.
  // TabStrip1_Click counts from 1, hence the added one.
  connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0) guarded([&] { TabStrip1_Click(index + 1); });
  });
  // The pages share one place. The first three belong to the tabs; the page at index 3 has no tab
  // and covers them while the remote display is on.
  for (std::size_t i = 0; i < fraOptimize.size(); ++i) {
    fraOptimize[i] = new QFrame(fraKtControls);
    fraOptimize[i]->setFrameShape(QFrame::StyledPanel);
    fraOptimize[i]->setAutoFillBackground(true);  // a page in front hides the pages behind it
    placeTwips(fraOptimize[i], 0, 1400, kControlsWidth, 6000);
  }
  buildOptimizePage(fraOptimize[0]);
  buildStitchingPage(fraOptimize[1]);
  buildPlacementPage(fraOptimize[2]);
  auto* activated = new QLabel("The Front Panel is now activated", fraOptimize[3]);
  activated->setAlignment(Qt::AlignCenter);
  activated->setWordWrap(true);
  placeTwips(activated, 120, 2500, kControlsWidth - 240, 800);
  fraOptimize[3]->hide();
  fraOptimize[1]->hide();
  fraOptimize[2]->hide();

  btnStart = new QPushButton(kStartCaption, fraKtControls);
  placeTwips(btnStart, 240, 7600, kControlsWidth - 480, 450);
  // Connected without guarded, because btnStart_Click must also work as a stop while the machine
  // is busy.
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStart_Click(); });
  btnExit = new QPushButton("Quit", fraKtControls);
  placeTwips(btnExit, 240, 8200, kControlsWidth - 480, 450);
  connect(btnExit, &QPushButton::clicked, this, [this] { btnExit_Click(); });
}

void frmKestrava::buildOptimizePage(QFrame* page) {
  caption(page, "Section Number", 240, 120, 2000);
  lblSectNumber = new QLabel("1", page);
  lblSectNumber->setToolTip("Target Section Number");
  lblSectNumber->setFrameShape(QFrame::Panel);
  lblSectNumber->setAlignment(Qt::AlignCenter);
  placeTwips(lblSectNumber, 240, 420, 900, 360);
  scrSectNumber = new SpinArrows(page);
  placeTwips(scrSectNumber, 1160, 420, 255, 360);
  connect(scrSectNumber, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepSectionNumber(step); }); });
  caption(page, "Move Numbers", 240, 960, 2000);
  scrMoveKtNums = new QScrollBar(Qt::Horizontal, page);
  scrMoveKtNums->setRange(1, 5);
  scrMoveKtNums->setValue(2);
  scrMoveKtNums->setToolTip("Re-positions location of target number labels");
  placeTwips(scrMoveKtNums, 240, 1260, 3000, 255);
  // Connected after the range and the start value are set, so that building the page does not
  // already move the section numbers.
  connect(scrMoveKtNums, &QScrollBar::valueChanged, this, [this](int value) {
    guarded([&] {
      moveMachineSectionNumbers(value);
      picStitchPrep->refresh();
    });
  });
  btnAutoReverse = new QPushButton("Auto Reverse", page);
  placeTwips(btnAutoReverse, 240, 1700, 3000, 400);
  cmdOptimize[0] = new QPushButton("Reverse All", page);
  cmdOptimize[0]->setToolTip("Reverses plot direction of the entire pattern");
  placeTwips(cmdOptimize[0], 240, 2200, 3000, 400);
  cmdOptimize[1] = new QPushButton("Remove All Trim Lines", page);
  cmdOptimize[1]->setToolTip("Removes all trim lines within the pattern");
  placeTwips(cmdOptimize[1], 240, 2700, 3000, 400);
  // Takes a pointer to the hook member and looks the hook up at the click. The constructor
  // installs the section editing after the controls are built, so a copy taken here would be
  // empty.
  const auto sectionAction = [this](QPushButton* button, std::function<void()> MachineWindowHooks::*hook) {
    connect(button, &QPushButton::clicked, this, [this, hook] {
      guarded([&] {
        if (machineWindowHooks.*hook) {
          (machineWindowHooks.*hook)();
        } else {
          askUser("Optimize", "Section editing is not available yet.", "OK", "", "");
        }
        picStitchPrep->refresh();
      });
    });
  };
  sectionAction(btnAutoReverse, &MachineWindowHooks::autoReverseSections);
  sectionAction(cmdOptimize[0], &MachineWindowHooks::reverseAllSections);
  sectionAction(cmdOptimize[1], &MachineWindowHooks::removeAllTrimLines);
  caption(page, "Slow", 240, 3300, 600);
  caption(page, "Fast", 2800, 3300, 600);
  sldAnimate = new QSlider(Qt::Horizontal, page);
  sldAnimate->setRange(0, 10);  // 0: a pause after every row
  sldAnimate->setValue(5);
  placeTwips(sldAnimate, 240, 3600, 3000, 300);
  btnAnimate = new QPushButton("Animate Stitching", page);
  placeTwips(btnAnimate, 240, 4100, 3000, 400);
  connect(btnAnimate, &QPushButton::clicked, this, [this] {
    guarded([&] {
      if (!machinePatternLoaded()) return;
      if (!machineWindowHooks.animateSections) {
        askUser("Optimize", "Animate Stitching is not available yet.", "OK", "", "");
        return;
      }
      // The walk pumps events while it animates: the controls, the menus and the view's
      // mouse stay off until it has finished, however it ends.
      fraKtControls->setEnabled(false);
      menuBar->setEnabled(false);
      sectionMouseOn = 0;
      const MachineBusyScope busy;  // a close stops the walk first
      // Its destructor puts the controls back even when the walk throws. The mouse goes back to 1
      // because the Animate button sits on the Optimize page, where the mouse edits sections.
      // Declared after busy, it runs before the busy mark is lifted.
      struct Restore {
        frmKestrava* window;
        ~Restore() {
          sectionMouseOn = 1;
          window->menuBar->setEnabled(true);
          window->fraKtControls->setEnabled(true);
        }
      } restore{this};
      machineWindowHooks.animateSections();
    });
  });
  chkTrimCheck = new QCheckBox("Check for Breaks", page);
  placeTwips(chkTrimCheck, 240, 4650, 3000, 300);
}

void frmKestrava::buildStitchingPage(QFrame* page) {
  // Passing VScroll2 as the left pair makes it step by ten and VScroll1 by one, which the factors
  // in the two connections below have to match.
  spinRow(page, "Stitches per Inch", 120, "12", VScroll2, txtStitchesPerInch, VScroll1);
  connect(VScroll2, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepStitchesPerInch(step, 10); }); });
  connect(VScroll1, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepStitchesPerInch(step, 1); }); });

  spinRow(page, "Keep Angles", 900, "100", sldPreservationAngle1, txtPreservationAngle,
          sldPreservationAngle);
  connect(sldPreservationAngle1, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepKeepAngle(step, 10); }); });
  connect(sldPreservationAngle, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepKeepAngle(step, 1); }); });

  caption(page, "Tie-off Stitch Count", 240, 1700, 2400);
  cmbTieOffs = new QComboBox(page);
  cmbTieOffs->setEditable(true);
  // The index of an entry equals its count, so index 2 selects two tie-off stitches, the same
  // value Form_Load starts with.
  for (int i = 0; i <= 5; ++i) cmbTieOffs->addItem(qs("   " + std::to_string(i)));
  cmbTieOffs->setCurrentIndex(2);
  placeTwips(cmbTieOffs, 240, 2000, 1200, 330);

  chkTrimPause = new QCheckBox("Pause at Trim Lines", page);
  chkTrimPause->setChecked(true);
  placeTwips(chkTrimPause, 240, 2450, 3000, 300);
  // clicked, unlike toggled, is not sent by setChecked, so showSewParameters can set the box
  // without writing back into SewParameters.
  connect(chkTrimPause, &QCheckBox::clicked, this, [this](bool checked) {
    SewParameters.TrimPause = checked ? 1 : 0;
  });
  chkAutoCut = new QCheckBox("Auto Trim Cut", page);
  chkAutoCut->setChecked(true);
  placeTwips(chkAutoCut, 240, 2800, 3000, 300);
  // -1 stands for on and 0 for off here, unlike TrimPause above, which uses 1 and 0.
  connect(chkAutoCut, &QCheckBox::clicked, this, [](bool checked) { autoTrimCut = checked ? -1 : 0; });

  caption(page, "Sewing Speed", 240, 3200, 2000);
  const char* speeds[] = {"Fast", "Medium", "Slow"};
  // The words stored in speedSelect differ from the button captions: Medium is stored as "Med",
  // the word Form_Load sets too.
  const char* speedWords[] = {"Fast", "Med", "Slow"};
  for (int i = 0; i < 3; ++i) {
    optSpeed[static_cast<std::size_t>(i)] = new QRadioButton(speeds[i], page);
    placeTwips(optSpeed[static_cast<std::size_t>(i)], 240 + i * 1050, 3500, 1050, 300);
    const std::string word = speedWords[i];
    connect(optSpeed[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [word] { thePlotObject.speedSelect = word; });
  }
  // setChecked sends no clicked signal, so this marks the button but leaves speedSelect alone.
  // Form_Load sets the word itself for that reason.
  optSpeed[1]->setChecked(true);

  grpTension = new QFrame(page);
  grpTension->setFrameShape(QFrame::StyledPanel);
  placeTwips(grpTension, 240, 4000, 3000, 700);
  caption(grpTension, "Tension:", 120, 200, 900);
  lblTensionVis = new QLabel("2.5", grpTension);
  placeTwips(lblTensionVis, 1100, 200, 700, 255);
  lblTension = new QLabel("25", grpTension);
  lblTension->hide();
  udTension = new SpinArrows(grpTension);
  placeTwips(udTension, 1900, 120, 255, 360);
  connect(udTension, &SpinArrows::stepped, this, [this](int step) { guarded([&] { stepTension(step); }); });
}

void frmKestrava::buildPlacementPage(QFrame* page) {
  caption(page, "Placement Method:", 240, 120, 2400);
  PlaceMethod = new QComboBox(page);
  PlaceMethod->setEditable(true);
  placeTwips(PlaceMethod, 240, 400, 3000, 330);
  // activated is sent for a choice the user makes, not when the code fills the list or sets the
  // text, so loading the lists does not run the click handlers.
  connect(PlaceMethod, &QComboBox::activated, this, [this](int) { guarded([&] { PlaceMethod_Click(); }); });
  caption(page, "Fill Method:", 240, 820, 2400);
  cmbFillMethod = new QComboBox(page);
  cmbFillMethod->setEditable(true);
  placeTwips(cmbFillMethod, 240, 1100, 3000, 330);
  connect(cmbFillMethod, &QComboBox::activated, this, [this](int) { guarded([&] { cmbFillMethod_Click(); }); });
  fillImage = new QLabel(page);
  fillImage->setAlignment(Qt::AlignCenter);
  placeTwips(fillImage, 240, 1500, 3000, 1600);

  // Builds one margin box. In the options, index 0 is Out and index 1 is In, the order
  // showSewParameters and storeSewParameters count on. The ditch flag tells stepMargin which of
  // the two margins to change.
  const auto marginGroup = [this, page](const char* title, double top, std::array<QRadioButton*, 2>& options,
                                        QLineEdit*& box, QToolButton*& inc, QToolButton*& dec, bool ditch) {
    auto* group = new QFrame(page);
    group->setFrameShape(QFrame::StyledPanel);
    placeTwips(group, 240, top, 3000, 1250);
    caption(group, title, 120, 60, 2800);
    options[0] = new QRadioButton("Out", group);
    options[1] = new QRadioButton("In", group);
    placeTwips(options[0], 120, 420, 750, 300);
    placeTwips(options[1], 120, 780, 750, 300);
    options[1]->setChecked(true);
    box = new QLineEdit("0", group);
    box->setAlignment(Qt::AlignCenter);
    placeTwips(box, 1000, 560, 1100, 360);
    inc = new QToolButton(group);
    inc->setArrowType(Qt::UpArrow);
    dec = new QToolButton(group);
    dec->setArrowType(Qt::DownArrow);
    placeTwips(inc, 2200, 480, 300, 240);
    placeTwips(dec, 2200, 760, 300, 240);
    connect(inc, &QToolButton::clicked, this, [this, ditch] { guarded([&] { stepMargin(ditch, 1); }); });
    connect(dec, &QToolButton::clicked, this, [this, ditch] { guarded([&] { stepMargin(ditch, -1); }); });
  };
  marginGroup("Pattern Margin", 3250, optPatMargin, txtPatMargin, btnIncPatMargin, btnDecPatMargin, false);
  marginGroup("Stitch in the Ditch Margin", 4600, optDitchMargin, txtDitchMargin, btnIncDitchMargin,
              btnDecDitchMargin, true);
}

// ---- Guard ---------------------------------------------------------------------------------

template <typename Work>
void frmKestrava::guarded(Work work) {
  // A sewing loop, or an action of this window that waits on the boards, pumps events: the
  // window's actions wait until it has finished.
  if (machineBusy() || inAction_) return;
  // Marks that an action runs, because its dialogs and board waits pump events and a second click
  // can arrive meanwhile. Such a click is dropped, not queued. closeEvent and checkMachineStopped
  // read the same flag.
  inAction_ = true;
  try {
    work();
  } catch (const std::exception& error) {
    reportError("Machine Window", error.what());
  } catch (...) {
    reportError("Machine Window", "An unexpected error occurred.");
  }
  // Reached after an error as well, since both handlers above end normally. If the flag stayed
  // set, the window would take no further action and could not be closed.
  inAction_ = false;
}

// Called from catch blocks and the timer's look, where a second exception would escape into Qt's
// event handling. A message that cannot be shown is therefore swallowed.
void frmKestrava::reportError(const std::string& title, const std::string& message) {
  try {
    askUser(title, message, "OK", "", "");
  } catch (...) {
  }
}

void frmKestrava::saveTensionOrSay() {
  std::string error;
  if (!saveTension(&error)) reportError("Machine Preferences", error);
}

// ---- Load ----------------------------------------------------------------------------------

void frmKestrava::Form_Load() {
  guarded([this] {
    // Problems met while loading are collected here and told at the end, when the window is
    // completely set up, instead of halting the load part way.
    std::vector<std::string> problems;
    lblPlacementWarning->hide();
    mnuKTExport->setEnabled(true);
    mnuKTExport->setVisible(true);
    mnuKTImport->setEnabled(true);
    mnuKTImport->setVisible(true);
    sectionMouseOn = 1;
    remoteDisplayOn = 0;
    SewParameters.tieOffs = 2;
    SewParameters.machineOnOff = "OFF";
    optSpeed[1]->setChecked(true);
    thePlotObject.speedSelect = "Med";
    loadPlaceMethodList();
    const std::int32_t rows = mailBox.readMailSegFile(flatLines);
    // A result of zero or below starts the window with an empty pattern. importMailSegments
    // differs: there a refused file keeps the pattern already shown.
    flatLineCount = rows > 0 ? rows : 0;
    if (flatLineCount == 0) sectionCount = 0;
    machineViewMode = 0;
    showMachinePattern();
    std::string error;
    if (!loadSewPreferences(kSewPreferencesName, &error)) problems.push_back(error);
    showSewParameters();
    loadFillMethodList();
    // loadFillMethodList has just selected the first fill of the method, so the saved fill is put
    // back over it, and the placement code must be computed again from that text.
    cmbFillMethod->setEditText(qs(SewParameters.fillMethod));
    computePlacementCode();
    showPlacementPicture();
    const std::filesystem::path picture = placementPicturePath(placementCode);
    // There is a picture path but the label holds no image, which means showPlacementPicture
    // failed to load it.
    if (!picture.empty() && fillImage->pixmap().isNull()) {
      problems.push_back("The placement picture " + picture.string() + " could not be read.");
    }
    currentScreen = kIdleScreen;
    setWindowTitle(qs(brandingTitle));
    sewState = 0;
    const bool head22 = headModel() == 22;
    grpTension->setVisible(head22);
    chkAutoCut->setVisible(head22);
    autoTrimCut = 0;
    if (head22) {
      loadTension();
      // currentTension is a fraction held as text: "0.25" becomes 25 in the hidden label and 2.5
      // in the visible one. Rounding removes the small error the multiplication can leave.
      lblTension->setText(qs(formatGeneral(std::round(leadingNumber(currentTension) * 100))));
      lblTensionVis->setText(qs(formatGeneral(leadingNumber(lblTension->text().toStdString()) / 10)));
      headStatusByte = 12;
      // With other heads the box is hidden and autoTrimCut stays at the 0 set above, whatever the
      // box would say.
      autoTrimCut = chkAutoCut->isChecked() ? -1 : 0;
    }
    TabStrip1->setCurrentIndex(0);
    for (const std::string& problem : problems) askUser("Machine Window", problem, "OK", "", "");
  });
}

// ---- Settings ------------------------------------------------------------------------------

void frmKestrava::showSewParameters() {
  const SewSettings& s = SewParameters;
  PlaceMethod->setEditText(qs(s.placementMethod));
  cmbFillMethod->setEditText(qs(s.fillMethod));
  cmbTieOffs->setEditText(qs(formatInteger(s.tieOffs)));
  chkTrimPause->setChecked(s.TrimPause == 1);
  txtPatMargin->setText(qs(marginShownText(s.patternMargin)));
  // The sign of a margin is its direction: -0.25 selects Out, while 0 and 0.25 select In.
  optPatMargin[s.patternMargin >= 0 ? 1 : 0]->setChecked(true);
  txtDitchMargin->setText(qs(marginShownText(s.ditchMargin)));
  optDitchMargin[s.ditchMargin >= 0 ? 1 : 0]->setChecked(true);
  txtStitchesPerInch->setText(qs(formatInteger(s.stitchesPerInch())));
  txtPreservationAngle->setText(qs(formatInteger(s.PreserveAngle)));
  computePlacementCode();
  showPlacementPicture();
}

// Takes the controls into SewParameters and saves them to the preferences. keptRunSettled,
// startRemoteDisplay, the placement and the quit steps call it so that what follows works with the
// settings on the screen.
void frmKestrava::storeSewParameters() {
  SewSettings& s = SewParameters;
  s.placementMethod = PlaceMethod->currentText().toStdString();
  s.fillMethod = cmbFillMethod->currentText().toStdString();
  SettingTexts typed;
  typed.tieOffs = cmbTieOffs->currentText().toStdString();
  typed.patternMargin = text(txtPatMargin);
  typed.patternInwards = optPatMargin[1]->isChecked();
  typed.ditchMargin = text(txtDitchMargin);
  typed.ditchInwards = optDitchMargin[1]->isChecked();
  // Returns a text for what it refused. The other settings are still stored and saved below, and
  // the refusals are told last.
  const std::vector<std::string> refused = storeSettingTexts(typed);
  s.TrimPause = chkTrimPause->isChecked() ? 1 : 0;
  // The stored value is the fallback, so a text that is no whole number leaves the setting as it
  // was.
  s.setStitchesPerInch(static_cast<std::int16_t>(wholeNumberOf(text(txtStitchesPerInch), s.stitchesPerInch())));
  s.PreserveAngle = static_cast<std::int16_t>(wholeNumberOf(text(txtPreservationAngle), s.PreserveAngle));
  std::string error;
  if (!saveSewPreferences(kSewPreferencesName, &error)) reportError("Machine Preferences", error);
  // The boxes show the stored values again behind the message.
  if (!refused.empty()) reportError("Machine Window", joinedRefusals(refused));
}

void frmKestrava::loadPlaceMethodList() {
  PlaceMethod->clear();
  for (const std::string& method : placementMethods()) PlaceMethod->addItem(qs(method));
  // Qt selects the first item added to an empty combo box. Clearing the text keeps that method
  // from passing as a choice until showSewParameters fills in the saved one.
  PlaceMethod->setEditText("");
}

void frmKestrava::loadFillMethodList() {
  const std::string method = PlaceMethod->currentText().toStdString();
  // Read before the clear below, which empties the text of an editable combo box as well.
  const std::string keptText = cmbFillMethod->currentText().toStdString();
  cmbFillMethod->clear();
  const std::vector<std::string>& fills = fillMethodsFor(method);
  for (const std::string& fill : fills) cmbFillMethod->addItem(qs(fill));
  // Selects the first fill that goes with the method, or keeps the old text when the method has
  // none. Form_Load and leaveRemoteDisplaySteps set the saved fill again after this.
  cmbFillMethod->setEditText(qs(fills.empty() ? keptText : fills.front()));
  computePlacementCode();
  showPlacementPicture();
}

// The code is built from the current texts of both boxes, typed or chosen. It has to be computed
// again after either text changes and before showPlacementPicture, which finds its picture by it.
void frmKestrava::computePlacementCode() {
  placementMethodCodeValue = placementMethodCode(PlaceMethod->currentText().toStdString());
  fillMethodCodeValue = fillMethodCode(cmbFillMethod->currentText().toStdString());
  placementCode = placementMethodCodeValue + fillMethodCodeValue;
}

void frmKestrava::showPlacementPicture() {
  const std::filesystem::path path = placementPicturePath(placementCode);
  // With no picture for the code, the one shown before stays.
  if (path.empty()) return;
  QPixmap picture;
  // A picture that cannot be read leaves the image empty: it is only a help.
  if (!picture.load(QString::fromStdString(path.string()))) picture = QPixmap();
  fillImage->setPixmap(picture);
}

void frmKestrava::PlaceMethod_Click() {
  loadFillMethodList();
  cmbFillMethod_Click();
}

void frmKestrava::cmbFillMethod_Click() {
  computePlacementCode();
  showPlacementPicture();
}

// ---- Spins and margins ---------------------------------------------------------------------

void frmKestrava::stepStitchesPerInch(int step, int factor) {
  // The range is 6 to 15: from 12, the tens arrow up gives 22 and is held at 15, and down gives 2
  // and is held at 6. A text that is no number counts as 8.
  const std::int32_t value = std::clamp(wholeNumberOf(text(txtStitchesPerInch), 8) + factor * step, 6, 15);
  txtStitchesPerInch->setText(qs(formatInteger(value)));
  if (step != 0) recomputeStitchPreview();
}

void frmKestrava::stepKeepAngle(int step, int factor) {
  // Held between 1 and 180, so from 175 a step of ten up ends at 180. The angle is stored by
  // storeSewParameters; until then it lives in the box and the preview.
  const std::int32_t value = std::clamp(wholeNumberOf(text(txtPreservationAngle), 0) + factor * step, 1, 180);
  txtPreservationAngle->setText(qs(formatInteger(value)));
  if (step != 0) recomputeStitchPreview();
}

void frmKestrava::stepSectionNumber(int step) {
  std::int32_t value = wholeNumberOf(lblSectNumber->text().toStdString(), 1) + step;
  value = std::max(value, 1);
  // The upper limit is applied last, so with no sections the label shows 0 and not 1.
  value = std::min(value, sectionCount);
  lblSectNumber->setText(qs(formatInteger(value)));
}

void frmKestrava::installSectionEditing() {
  machineWindowHooks.sectionClick = [this](double x, double y) {
    std::int32_t target = wholeNumberOf(lblSectNumber->text().toStdString(), 1);
    // target goes in as the section number on the label and may be changed by the click, so the
    // label is written from it afterwards.
    farnolia::sectionClick(x, y, target);
    lblSectNumber->setText(qs(formatInteger(target)));
    picStitchPrep->refresh();
  };
  machineWindowHooks.autoReverseSections = [] { farnolia::autoReverseSections(); };
  machineWindowHooks.reverseAllSections = [] { farnolia::reverseAllSections(); };
  machineWindowHooks.removeAllTrimLines = [] { walkSections(kWalkJoinAll); };
  machineWindowHooks.animateSections = [this] {
    SectionWalkOptions options;
    // Break check and speed are read once, when the walk starts. The controls are disabled while
    // it runs, so they cannot change under it.
    options.checkBreaks = chkTrimCheck->isChecked();
    options.animateSpeed = sldAnimate->value();
    options.showProgress = [this] { picStitchPrep->refresh(); };
    walkSections(kWalkAnimate, options);
    picStitchPrep->refresh();
  };
}

void frmKestrava::stepMargin(bool ditch, int step) {
  const float stored = ditch ? SewParameters.ditchMargin : SewParameters.patternMargin;
  // A stored zero has no direction, so the Out or In button decides it; otherwise the sign does.
  const bool outwards = stored < 0 || (stored == 0 && (ditch ? optDitchMargin : optPatMargin)[0]->isChecked());
  // The step changes the size, in eighths, and the sign is put back after: from -0.25, up gives
  // -0.375 and down gives -0.125. The size stops at 0, so stepping down cannot turn Out into In.
  const float size = std::max(0.0f, std::fabs(stored) + 0.125f * static_cast<float>(step));
  const float margin = outwards ? -size : size;
  if (ditch) {
    SewParameters.ditchMargin = margin;
    txtDitchMargin->setText(qs(marginShownText(margin)));
  } else {
    SewParameters.setPatternMargin(margin);
    txtPatMargin->setText(qs(marginShownText(margin)));
  }
}

void frmKestrava::stepTension(int step) {
  // Counts in tenths of the shown value, so the limits 2 and 98 appear as 0.2 and 9.8. This
  // changes the labels alone; readyTheEightSeriesHead reads the visible one when the remote
  // display starts.
  const std::int32_t value = std::clamp(wholeNumberOf(lblTension->text().toStdString(), 25) + step, 2, 98);
  lblTension->setText(qs(formatInteger(value)));
  lblTensionVis->setText(qs(formatGeneral(value / 10.0)));
}

// ---- View ----------------------------------------------------------------------------------

void frmKestrava::showMachinePattern() {
  menuBar->setEnabled(true);
  mnuFile->setEnabled(true);
  mnuHelp->setEnabled(true);
  const QRect screen = screenPixels();
  MachineViewMetrics metrics;
  metrics.screenWidth = screen.width() * kTwipsPerPixel;
  metrics.screenHeight = screen.height() * kTwipsPerPixel;
  metrics.controlsWidth = kControlsWidth;
  metrics.controlsHeight = kControlsHeight;
  metrics.frameWidth = frameWidthTwips();
  // To the layout the menu bar counts as part of the frame, which keeps the picture clear of it.
  // The client height below takes off the borders alone, because the menu bar is drawn inside the
  // client area.
  metrics.frameHeight = frameHeightTwips() + kMenuHeightTwips;
  markerFraction = 0.2f;
  buildFlatSections();
  const MachineViewLayout layout = layoutMachineView(metrics);
  const double clientWidth = layout.windowWidth - metrics.frameWidth;
  const double clientHeight = layout.windowHeight - frameHeightTwips();
  setFixedSize(twipsToPixels(clientWidth), twipsToPixels(clientHeight));
  move(screen.left() + twipsToPixels(layout.windowLeft), screen.top() + twipsToPixels(layout.windowTop));
  menuBar->setGeometry(0, 0, twipsToPixels(clientWidth), twipsToPixels(kMenuHeightTwips));
  placeTwips(picStitchPrep, layout.pictureLeft, kMenuHeightTwips + layout.pictureTop, layout.pictureWidth,
             layout.pictureHeight);
  // The picture must have the widget's pixel size before the pattern is drawn into it further
  // down.
  picStitchPrep->picture().resize(picStitchPrep->width(), picStitchPrep->height());
  placeTwips(fraKtControls, layout.controlsLeft, kMenuHeightTwips, kControlsWidth, kControlsHeight);
  placeTwips(fraKtWizInst, 40, kMenuHeightTwips + layout.pictureTop + layout.pictureHeight + 20,
             layout.pictureWidth, kBandHeight);
  fraKtControls->show();
  fraKtWizInst->hide();
  // The prefix calls the free function that draws the pattern; without it this method would be
  // looked up.
  farnolia::showMachinePattern(layout);
  picStitchPrep->refresh();
  tellNeighbour({menuBar, fraKtControls, fraKtWizInst});
}

void frmKestrava::recomputeStitchPreview() {
  std::string error;
  // Works from the texts in the boxes and not from SewParameters, so the preview follows a step of
  // the arrows before anything is stored.
  if (!farnolia::recomputeStitchPreview(wholeNumberOf(text(txtStitchesPerInch), 8),
                                        wholeNumberOf(text(txtPreservationAngle), 0), &error)) {
    reportError("Stitch-out Preview", error);
  }
  picStitchPrep->refresh();
}

void frmKestrava::TabStrip1_Click(int tab) {
  // Tabs count from 1 here. The fourth page is not a tab and is shown by remoteDisplayOnLayout
  // alone.
  if (tab < 1 || tab > 3) return;
  for (int i = 0; i < 3; ++i) {
    fraOptimize[static_cast<std::size_t>(i)]->setEnabled(true);
    fraOptimize[static_cast<std::size_t>(i)]->setVisible(i == tab - 1);
  }
  fraOptimize[tab - 1]->raise();
  TabStrip1->setCurrentIndex(tab - 1);
  if (tab == 1) {
    sectionMouseOn = 1;
    rebuildSectionView();
  } else if (tab == 2) {
    sectionMouseOn = 0;
    // The Stitching page shows the pattern as it would be stitched, while the other two go back to
    // the section view. The picture is rebuilt at each change of page because both views share it.
    recomputeStitchPreview();
  } else {
    sectionMouseOn = 0;
    rebuildSectionView();
  }
  picStitchPrep->refresh();
}

// ---- Remote display ------------------------------------------------------------------------

void frmKestrava::setStartCaption(const std::string& words) { btnStart->setText(qs(words)); }

void frmKestrava::remoteDisplayOnLayout() {
  // Tabs and menus go off and the fourth page covers the settings, so these cannot change while
  // the panel is in charge. Start, now captioned Stop, and Quit stay usable.
  TabStrip1->setEnabled(false);
  setStartCaption(kStopCaption);
  fraOptimize[3]->show();
  fraOptimize[3]->raise();
  fraKtControls->show();
  fraKtWizInst->hide();
  mnuFile->setEnabled(false);
  mnuHelp->setEnabled(false);
  commandBuffer.setLimit(52);
}

void frmKestrava::remoteDisplayOffLayout() {
  TabStrip1->setEnabled(true);
  setStartCaption(kStartCaption);
  fraOptimize[3]->hide();
  fraKtControls->show();
  fraKtWizInst->hide();
  std::string error;
  // The load runs only when the save succeeded. After a failed save the settings in memory stay as
  // they are, instead of being replaced by older ones from the store.
  if (!saveSewPreferences(kSewPreferencesName, &error) ||
      !loadSewPreferences(kSewPreferencesName, &error)) {
    reportError("Machine Preferences", error);
  }
  loadktScreen(kIdleScreen);
  mnuFile->setEnabled(true);
  mnuHelp->setEnabled(true);
}

void frmKestrava::showWizardInstructions() {
  fraKtControls->hide();
  fraKtWizInst->show();
}

void frmKestrava::layoutRemoteDisplay() {
  const std::optional<RemoteDisplayPlaces> places = remoteDisplayPlaces(
      screenPixels(), lblPlacementWarning->size(), sewingAreaWidth, sewingAreaHeight);
  if (!places) return;
  // The places are in screen coordinates and child widgets want client ones, so this corner is
  // subtracted from the view, the band and the warning.
  const QPoint origin = places->client.topLeft();
  setFixedSize(places->client.size());
  move(places->frame.topLeft());
  picStitchPrep->setGeometry(places->view.translated(-origin));
  Picture& picture = picStitchPrep->picture();
  picture.resize(picStitchPrep->width(), picStitchPrep->height());
  // Gives the picture the layout's coordinate system, which was worked out from the sewing area's
  // width and height, in place of the one used for editing.
  picture.ScaleLeft = places->layout.scaleLeft;
  picture.ScaleTop = places->layout.scaleTop;
  picture.ScaleWidth = places->layout.scaleWidth;
  picture.ScaleHeight = places->layout.scaleHeight;
  fraKtControls->hide();
  fraKtWizInst->setGeometry(places->band.translated(-origin));
  fraKtWizInst->show();
  sectionMouseOn = 0;
  lblPlacementWarning->move(places->warning.topLeft() - origin);
  tellNeighbour({picStitchPrep, fraKtWizInst, lblPlacementWarning});
}

// Where the window's own parts stand on the screen, its frame taken as the one assumed (the
// real one is known only once shown).
void frmKestrava::tellNeighbour(std::initializer_list<const QWidget*> keepVisible) {
  if (!machineWindowNeighbour.laidOut) return;
  const QPoint client = pos() + QPoint(kAssumedWindowFrame.left(), kAssumedWindowFrame.top());
  std::vector<QRect> parts;
  // geometry() is relative to the parent widget, so this holds for direct children of the window,
  // which is what the callers pass.
  for (const QWidget* part : keepVisible) parts.push_back(part->geometry().translated(client));
  machineWindowNeighbour.laidOut(QRect(pos(), size().grownBy(kAssumedWindowFrame)), parts);
}

void frmKestrava::showSafetyState(const std::string& state) {
  // "out" shows the warning; other words hide it, among them the "reset" sent when the display
  // starts, stops or closes.
  if (state == "out") {
    lblPlacementWarning->show();
    lblPlacementWarning->raise();
  } else {
    lblPlacementWarning->hide();
  }
}

// Asks until the head answers or the user cancels. A round pauses 1 s after pkEnter, 1 s after a
// first ping whose count is thrown away, and 1 s after each of five pings, so about 7 s pass
// before the message. A count other than zero ends it early with true; OK begins another round.
bool frmKestrava::headAnswersPings() {
  while (true) {
    pkEnter();
    sleepMs(1000);
    pingCountValue = 0;
    pingCount();
    sleepMs(1000);
    pingCountValue = 0;  // only the pings of the attempt below count
    for (int ping = 0; ping < 5; ++ping) {
      pingCount();
      sleepMs(1000);
      if (pingCountValue != 0) return true;
    }
    const std::string answer = askUser(
        brandingTitle,
        "Sewing Machine not responding.  Make sure the cables are connected properly, the BSR "
        "is disconnected and the Sewing Machine is turned on",
        "OK", "Cancel", "");
    if (answer == "cancel") {
      pkReset();
      sleepMs(1000);
      return false;
    }
  }
}

void frmKestrava::readyTheEightSeriesHead() {
  pkEnter();
  sleepMs(1000);
  footDown();
  sleepMs(200);
  queryHead();
  sleepMs(200);
  // The visible label is ten times what the head is sent: "2.5" goes out as "0.25".
  setTension(formatGeneral(leadingNumber(lblTensionVis->text().toStdString()) / 10));
  sleepMs(200);
  getTension();
  sleepMs(300);
  getTension();
  sleepMs(300);
  // This compares texts, not numbers. Readings written like the limits, as "0.25", order the same
  // way as their values, and an empty reading sorts below "0.10". In the replaced cases the saved
  // tension is loaded and sent.
  if (currentTension > "0.99" || currentTension < "0.10") {
    loadTension();
    setTension(currentTension);
  }
  saveTensionOrSay();
}

void frmKestrava::startRemoteDisplay() {
  const int model = headModel();
  remoteDisplayOn = 1;
  showSafetyState("reset");
  // From here the plot object draws into this window's picture; the destructor breaks that link
  // again.
  thePlotObject.setDestObj(picStitchPrep->picture());
  if (model == 16 || model == 18) pkEnter();
  storeSewParameters();
  remoteDisplayOnLayout();
  disableMotors();
  // The head is readied before the panel's first screen: its pauses hold the thread, and no key
  // is read until that screen stands.
  if (model == 22) readyTheEightSeriesHead();
  if (keptRunFit() == KeptRunFit::fits) {
    // The run stopped when the display was last left comes back on its stopped screen.
    layoutRemoteDisplay();
    // Comes after the layout, so the stopped screen finds the view and its scale already in place.
    bringBackKeptRun();
  } else if (machineWindowHooks.calCheck) {
    dropKeptRun();
    machineWindowHooks.calCheck(1);
  } else {
    loadktScreen(8);  // the calibration screen, as for an area not yet calibrated
  }
  setKeyPollEnabled(true);
}

void frmKestrava::stopRemoteDisplay() {
  // The carriage is dealt with first, while the run that stopped can still be kept. What came of
  // it is told last, once the boards and the window are back, because the message waits for the
  // user.
  const MachineLeft left = leaveTheMachineStanding();
  if (headModel() == 22) {
    // The foot goes up and has half a second before the head is reset.
    footUp();
    sleepMs(500);
    pkReset();
    saveTensionOrSay();
  }
  setKeyPollEnabled(false);
  remoteDisplayOn = 0;
  showSafetyState("reset");
  remoteDisplayOffLayout();
  sendDisplayBitmap(1, 1);
  tellHowTheMachineWasLeft(left);
}

void frmKestrava::btnStart_Click() {
  // One button both starts and stops. While the machine works, a click with the display on asks
  // for a stop and calls this method again once it stands; with the display off, the click is
  // ignored. While just the link is busy, the click waits for it. Otherwise the caption decides
  // which way to go.
  if (machineBusy()) {
    if (remoteDisplayOn == 1) afterMachineStops([this] { btnStart_Click(); });
    return;
  }
  if (machineIoBusy()) {
    if (remoteDisplayOn == 1) leaveOnceTheMachineStands();
    afterTheLinkIsIdle([this] { btnStart_Click(); });
    return;
  }
  guarded([this] {
    // Read before the head checks, so the direction is fixed before their waits.
    const bool starting = btnStart->text() == kStartCaption;
    // The head's checks before the stop pump events: no key may start anything meanwhile.
    std::optional<LeavingTheMachineScope> leaving;
    if (!starting) leaving.emplace();
    if (starting && !keptRunSettled()) return;
    const int model = headModel();
    if (isPkHead(model)) pkEnter();
    // Cancel in the ping message ends the click here, with the display left on or off as it was.
    if (model == 22 && !headAnswersPings()) return;
    if (starting) {
      startRemoteDisplay();
    } else {
      stopRemoteDisplay();
    }
  });
}

// Decides what becomes of a sewing run kept from before, and returns false only when the user
// declines to give it up; the start is then called off and the run stays kept. A run that fits is
// left alone for startRemoteDisplay to bring back.
bool frmKestrava::keptRunSettled() {
  const KeptRun run = keptRun();
  // Stitch 0 means no run is kept.
  if (run.stitch == 0) return true;
  // The settings the start would take from the controls decide whether the run fits.
  storeSewParameters();
  switch (keptRunFit()) {
    case KeptRunFit::none:
    case KeptRunFit::fits:
      return true;
    case KeptRunFit::otherPattern:
      if (askUser(kRunKeptTitle, runOfOtherPatternText(run), "Yes", "No", "") != "yes") return false;
      break;
    case KeptRunFit::machineChanged:
      askUser(kRunKeptTitle, runNoLongerResumableText(run), "OK", "", "");
      break;
  }
  dropKeptRun();
  return true;
}

frmKestrava::MachineLeft frmKestrava::leaveTheMachineStanding() {
  // Reads and clears the mark that afterMachineStops set, so one stop is reported once.
  const bool stoppedIt = std::exchange(leaveStoppedTheMachine_, false);
  // What stopped may have moved the carriage by its motors (a jog, a trace) or left it to the
  // operator's hands (manual stitching, motors off): only the first is news.
  const bool motorsWereOn = motorsEnabled;
  // A kept run takes precedence over a stopped carriage. For example, a trace stopped with motors
  // on gives carriageStopped, while manual stitching stopped with motors off stays asItWas and is
  // not announced, though the motors are still switched off below.
  MachineLeft left = MachineLeft::asItWas;
  if (keepStoppedRun()) {
    left = MachineLeft::runKept;
  } else if (stoppedIt && motorsWereOn) {
    left = MachineLeft::carriageStopped;
  }
  // The carriage may be pushed by hand until the machine is used again, which syncs it first.
  // A fault may have left the motors engaged while the program believes them off: they are
  // switched off whatever it believes.
  if (left != MachineLeft::asItWas || stoppedIt) switchMotorsOff();
  return left;
}

void frmKestrava::tellHowTheMachineWasLeft(MachineLeft left) {
  switch (left) {
    case MachineLeft::runKept:
      askUser(kRunKeptTitle, runKeptText(keptRun()), "OK", "", "");
      break;
    case MachineLeft::carriageStopped:
      askUser(kCarriageStoppedTitle, kCarriageStoppedText, "OK", "", "");
      break;
    case MachineLeft::asItWas:
      break;
  }
}

void frmKestrava::leaveRemoteDisplay() {
  stopManualStitching();
  // With the hook installed, leaving goes through the front panel's own exit. The direct call
  // below serves when there is no hook.
  if (machineWindowHooks.exitFrontPanel) {
    machineWindowHooks.exitFrontPanel();
    return;
  }
  leaveRemoteDisplaySteps();
}

void frmKestrava::leaveRemoteDisplaySteps() {
  // A path traced in manual stitching is laid out as the window's pattern from now on.
  if (manualModeUsed == 1) machineViewMode = 2;
  setKeyPollEnabled(false);
  remoteDisplayOn = 0;
  remoteDisplayOffLayout();
  // Gives the window its editing size and controls back. The fill method has to be set again
  // afterwards, since reloading the list selects the first fill.
  showMachinePattern();
  loadFillMethodList();
  cmbFillMethod->setEditText(qs(SewParameters.fillMethod));
  computePlacementCode();
  showPlacementPicture();
}

// ---- Quit and close ------------------------------------------------------------------------

void frmKestrava::storeAndSaveOnQuit() {
  storeSewParameters();
  std::string error;
  if (!saveSewPreferences(kSewPreferencesName, &error)) reportError("Machine Preferences", error);
  if (headModel() == 22) saveTensionOrSay();
  // Tells closeEvent that the settings are already saved, so Quit followed by its close does not
  // save them twice.
  quitStepsDone_ = true;
}

void frmKestrava::btnExit_Click() {
  if (machineBusy()) {
    afterMachineStops([this] { btnExit_Click(); });
    return;
  }
  guarded([this] { storeAndSaveOnQuit(); });
  // If another action is still running, guarded has dropped the saving and inAction_ is still set;
  // the window then stays open.
  if (!inAction_) close();
}

void frmKestrava::mnuExit_Click() {
  if (machineBusy()) {
    afterMachineStops([this] { mnuExit_Click(); });
    return;
  }
  if (inAction_) return;
  // The order matters: the previous sender becomes the receiver before this window writes its own
  // name as sender.
  mailBox.tu = mailBox.from;
  mailBox.from = "KESTRAVA";
  close();
}

// QDialog calls reject for the Escape key; going through close gives it the same stop and save
// steps.
void frmKestrava::reject() { close(); }

void frmKestrava::done(int result) {
  // The window only ends through its close: that stops the machine first and leaves the
  // remote display and the boards as a close does.
  if (!windowGone_) {
    close();
    return;
  }
  // Reached once closeEvent has set windowGone_, when nothing is left to stop or save.
  QDialog::done(result);
}

void frmKestrava::closeEvent(QCloseEvent* event) {
  // QDialog::done can bring another close event while the dialog ends. By then the steps are done,
  // so it is accepted at once.
  if (windowGone_) {
    event->accept();
    return;
  }
  if (machineBusy()) {
    // The close is refused for now and asked again from the timer once the machine stands.
    afterMachineStops([this] { close(); });
    event->ignore();
    return;
  }
  if (machineIoBusy()) {
    leaveOnceTheMachineStands();
    afterTheLinkIsIdle([this] { close(); });
    event->ignore();
    return;
  }
  if (inAction_) {
    event->ignore();
    return;
  }
  bool goes = false;
  guarded([&] {
    const LeavingTheMachineScope leaving;
    showSafetyState("reset");
    // With the remote display on, a close leaves the display and keeps the window: goes stays
    // false and the event is ignored. The next close ends the window.
    if (remoteDisplayOn == 1) {
      remoteDisplayOn = 0;
      // The user can change settings again after the display is left, so an earlier save no longer
      // counts.
      quitStepsDone_ = false;
      const MachineLeft left = leaveTheMachineStanding();
      leaveRemoteDisplay();
      tellHowTheMachineWasLeft(left);
      return;
    }
    if (!quitStepsDone_) storeAndSaveOnQuit();
    whenWindowGoes();
    goes = true;
  });
  if (goes) {
    // Set before QDialog::done, so that closing again from inside it passes straight through.
    windowGone_ = true;
    event->accept();
    QDialog::done(QDialog::Accepted);
  } else {
    event->ignore();
  }
}

bool frmKestrava::machineAtRest() { return !machineBusy() && !machineIoBusy(); }

// Asks for the stop, notes that this window caused it so leaveTheMachineStanding can report it,
// holds the keys off, and runs `then` when nothing moves or talks. It returns at once; the waiting
// is done by the timer.
void frmKestrava::afterMachineStops(std::function<void()> then) {
  requestMachineStop();
  leaveStoppedTheMachine_ = true;
  leaveOnceTheMachineStands();
  afterTheLinkIsIdle(std::move(then));
}

void frmKestrava::leaveOnceTheMachineStands() {
  // A second request during the same wait keeps the scope already held.
  if (!leaving_) leaving_.emplace();
}

void frmKestrava::afterTheLinkIsIdle(std::function<void()> then) {
  // The latest request replaces an earlier one: a close asked for after Stop runs instead of the
  // Stop. The line below keeps the first request's deadline, so repeated clicks do not extend the
  // 10 s.
  afterStop_ = std::move(then);
  if (stopWait_.isEnabled()) return;
  stopGiveUpAt_ = tickCount() + kStopWaitMs;
  stopWait_.setInterval(kStopLookMs);
  stopWait_.onTick([this] { checkMachineStopped(); });
  stopWait_.setEnabled(true);
}

// One look of the timer, with three outcomes: the machine rests and no action runs, so the stored
// step is run; the time is up, so it is given up; or the next look follows in 50 ms.
void frmKestrava::checkMachineStopped() {
  const bool stopped = machineAtRest();
  if (stopped && inAction_) {
    // The machine stands; a window this one opened (the self test) goes first.
    QWidget* modal = QApplication::activeModalWidget();
    // The open window keeps its action inside guarded. Closing it lets that action return, and a
    // later look then finds inAction_ clear.
    if (modal != nullptr && modal != this) modal->close();
  }
  if (stopped && !inAction_) {
    // The timer goes off before `then` runs, because `then` may wait again and afterTheLinkIsIdle
    // sets a new deadline only when the timer is off.
    stopWait_.setEnabled(false);
    // Moved out first, so a step that `then` stores for a new wait is not overwritten.
    const std::function<void()> then = std::exchange(afterStop_, {});
    // Keys stay off while `then` leaves; a wait it asks again holds them off anew.
    const LeavingTheMachineScope stillLeaving;
    // Released after stillLeaving is in place, so there is no gap between the two, and left empty
    // so that `then` can begin a new one.
    leaving_.reset();
    if (then) then();
    leaveStoppedTheMachine_ = false;
    return;
  }
  if (tickCount() < stopGiveUpAt_) return;
  stopWait_.setEnabled(false);
  afterStop_ = {};
  leaveStoppedTheMachine_ = false;
  leaving_.reset();
  // Giving up drops the stored step and lifts the hold on the keys. The message is for a machine
  // that did not come to rest; when only an action of this window was still open, nothing is said.
  if (!stopped) reportError("Machine Window", kNotStoppedText);
}

void frmKestrava::whenWindowGoes() {
  // The poll is switched off first, then the screen is set to idle, and after that the head and
  // the motors are released.
  setKeyPollEnabled(false);
  // No key of the board may reach an action of a window that is gone.
  currentScreen = kIdleScreen;
  const int model = headModel();
  if (isPkHead(model) || model == 22) pkReset();
  disableMotors();
}

// ---- Export and import ---------------------------------------------------------------------

void frmKestrava::exportMailSegments() {
  if (flatLineCount == 0) {
    askUser("Nothing to Export", "There is currently nothing to export", "OK", "", "");
    return;
  }
  // The import/export window may fill the table with its own rows: the window's pattern is
  // put back afterwards.
  const std::int32_t keptCount = flatLineCount;
  std::vector<FlatLine> kept;
  kept.reserve(static_cast<std::size_t>(keptCount));
  // Table rows count from 1 and the vector from 0, so row 1 is kept[0]; the copy back below shifts
  // by the same one.
  for (std::int32_t row = 1; row <= keptCount; ++row) kept.push_back(flatLines(row));
  // An empty result means there is no file to hand over, so the mail box is left as it was and no
  // window opens.
  if (mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) return;
  mailBox.tu = "EXPORT";
  mailBox.from = "KESTRAVA";
  mailBox.attachment = "MAIL SEG FILE";
  if (handOverWindows.showImportExport) {
    handOverWindows.showImportExport();
  } else {
    askUser("Not Available", "The import/export window is not available yet.", "OK", "", "");
  }
  for (std::int32_t row = 1; row <= keptCount; ++row) flatLines(row) = kept[static_cast<std::size_t>(row - 1)];
  flatLineCount = keptCount;
  // Drawn again because the table may have held other rows meanwhile and the sections are built
  // from it.
  showMachinePattern();
}

void frmKestrava::importMailSegments() {
  // Tested before the mail box is addressed, so a missing window changes nothing.
  if (!handOverWindows.showImportExport) {
    askUser("Not Available", "The import/export window is not available yet.", "OK", "", "");
    return;
  }
  mailBox.tu = "IMPORT";
  mailBox.from = "KESTRAVA";
  handOverWindows.showImportExport();
  const std::int32_t rows = mailBox.readMailSegFile(flatLines);
  // A file that was refused leaves the window's pattern as it was.
  if (rows != kMailFileRefused) {
    flatLineCount = rows;
    // A readable file without rows empties the pattern, and the section count has to follow.
    if (rows == 0) sectionCount = 0;
  }
  showMachinePattern();
  // Removed once it has been read, whether it was taken or refused, so a later load does not find
  // these rows again.
  mailBox.deleteMailSegFile();
}

// Connects this window to the rest of the program. It has to run before
// handOverWindows.showMachine is used. These hooks capture nothing, so they stay valid between
// windows.
void installMachineWindow() {
  machineWindowHooks.calCheck = [](std::int32_t mode) { calCheck(mode); };
  machineWindowHooks.exitFrontPanel = [] { exitFrontPanel(); };
  machineWindowHooks.checkFirmwareUpdates = [] { checkFirmwareUpdates(); };
  machineWindowHooks.showSelfTest = [] { showSelfTest(); };
  handOverWindows.showMachine = [] {
    // The window lives on the stack for one showing: the constructor installs its callbacks,
    // Form_Load fills it before it appears, and the destructor removes the callbacks once
    // showModal returns.
    frmKestrava window(newDialogOwner());
    window.Form_Load();
    showModal(window);
  };
}

}  // namespace farnolia
