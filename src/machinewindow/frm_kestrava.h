#pragma once

// The machine window: the received pattern as stitch sections in the machine view, the
// stitching and placement settings, and the hand-over of the machine to the remote display.

#include "machinewindow/machine_busy.h"
#include "machinewindow/remote_display_layout.h"
#include "platform/clock.h"

#include <QDialog>
#include <QRect>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTabBar;
class QToolButton;
class QAction;

namespace farnolia {

class PictureBox;

// Two arrow buttons standing for an up/down spin: each click is a change of +1 or -1.
class SpinArrows : public QWidget {
  Q_OBJECT
 public:
  explicit SpinArrows(QWidget* parent);
  QToolButton* up;
  QToolButton* down;
 Q_SIGNALS:
  void stepped(int step);
};

// A window that stands beside the machine window (the simulated boards' front panel): the
// machine window leaves it `width` pixels at the right edge of the screen and, after each of its
// layouts, tells it its frame and the parts that must stay visible (screen coordinates).
struct MachineWindowNeighbour {
  int width = 0;
  std::function<void(const QRect& frame, const std::vector<QRect>& keepVisible)> laidOut;
};
extern MachineWindowNeighbour machineWindowNeighbour;

// The screen area the machine window lays itself out in: the available area of the screen
// less the neighbour's room at its right edge (kept only where the window still has half the
// screen's width).
QRect machineWindowScreen(const QRect& available);

// Where the machine window and its parts stand while the remote display runs, in screen
// pixels, the window's frame taken as kAssumedWindowFrame: the window spans `screen`'s width
// from its left edge, the view shows the sewing area, the band and the warning (of the size
// given) lie under it.
struct RemoteDisplayPlaces {
  RemoteDisplayLayout layout;
  QRect frame, client, view, band, warning;
};
std::optional<RemoteDisplayPlaces> remoteDisplayPlaces(const QRect& screen, const QSize& warning,
                                                       double areaWidth, double areaHeight);

class frmKestrava : public QDialog {
  Q_OBJECT

 public:
  explicit frmKestrava(QWidget* owner = nullptr);
  ~frmKestrava() override;

  // The load: pattern from the mail segment file, settings from ktPreferences. Problems are
  // reported; the window opens anyway with what could be read.
  void Form_Load();

  // ---- Controls ----
  QMenuBar* menuBar;
  QMenu* mnuFile;
  QMenu* mnuHelp;
  QAction* mnuKTExport;
  QAction* mnuKTImport;
  QAction* mnuCopyRightInfo;
  QAction* mnuExit;
  // Opens the machine side's help topic, which leads to the others.
  QAction* mnuMachineHelp;
  QAction* mnuccHelp;
  QAction* mnuCheckUpdates;
  QAction* mnuSelfTtest;

  PictureBox* picStitchPrep;
  QFrame* fraKtControls;
  QLabel* picLogo;
  QTabBar* TabStrip1;
  std::array<QFrame*, 4> fraOptimize{};
  QPushButton* btnStart;
  QPushButton* btnExit;
  QFrame* fraKtWizInst;
  QLabel* lblPlacementWarning;

  // Optimize
  QLabel* lblSectNumber;
  SpinArrows* scrSectNumber;
  QScrollBar* scrMoveKtNums;
  QPushButton* btnAutoReverse;
  std::array<QPushButton*, 2> cmdOptimize{};
  QSlider* sldAnimate;
  QPushButton* btnAnimate;
  QCheckBox* chkTrimCheck;

  // Stitching
  QLineEdit* txtStitchesPerInch;
  SpinArrows* VScroll2;
  SpinArrows* VScroll1;
  QLineEdit* txtPreservationAngle;
  SpinArrows* sldPreservationAngle1;
  SpinArrows* sldPreservationAngle;
  QComboBox* cmbTieOffs;
  QCheckBox* chkTrimPause;
  QCheckBox* chkAutoCut;
  std::array<QRadioButton*, 3> optSpeed{};
  QFrame* grpTension;
  QLabel* lblTensionVis;
  QLabel* lblTension;
  SpinArrows* udTension;

  // Placement
  QComboBox* PlaceMethod;
  QComboBox* cmbFillMethod;
  QLabel* fillImage;
  std::array<QRadioButton*, 2> optPatMargin{};
  QLineEdit* txtPatMargin;
  QToolButton* btnIncPatMargin;
  QToolButton* btnDecPatMargin;
  std::array<QRadioButton*, 2> optDitchMargin{};
  QLineEdit* txtDitchMargin;
  QToolButton* btnIncDitchMargin;
  QToolButton* btnDecDitchMargin;

  // ---- What other parts call ----
  void showSewParameters();
  void storeSewParameters();
  void loadPlaceMethodList();
  void loadFillMethodList();
  void computePlacementCode();
  void showPlacementPicture();
  void showMachinePattern();
  void recomputeStitchPreview();
  void remoteDisplayOnLayout();
  void remoteDisplayOffLayout();
  void showWizardInstructions();
  void layoutRemoteDisplay();
  void showSafetyState(const std::string& state);
  void exportMailSegments();
  void importMailSegments();

  // Whatever ends the window's modal loop goes through its close.
  void done(int result) override;

  // ---- Events ----
  void btnStart_Click();
  void btnExit_Click();
  void mnuExit_Click();
  void TabStrip1_Click(int tab);  // 1..3
  void stepStitchesPerInch(int step, int factor);
  void stepKeepAngle(int step, int factor);
  void stepSectionNumber(int step);
  void stepMargin(bool ditch, int step);
  void stepTension(int step);
  void PlaceMethod_Click();
  void cmbFillMethod_Click();

  int placementMethodCodeValue = 0;
  int fillMethodCodeValue = 0;
  int placementCode = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildControls();
  void buildOptimizePage(QFrame* page);
  void buildStitchingPage(QFrame* page);
  void buildPlacementPage(QFrame* page);
  void buildMenus();
  // Points the section-editing hooks at this window's view and controls.
  void installSectionEditing();
  // Runs an event's work with no exception leaving it and nothing done while the machine is
  // busy.
  template <typename Work>
  void guarded(Work work);
  // Model 22 as the remote display starts: foot down, its state and its tension, with the
  // head's pauses.
  void readyTheEightSeriesHead();
  bool headAnswersPings();
  // Before the remote display starts with a run kept: true when the start goes on (the run
  // fits, or has been given up); false when the operator keeps the run of another pattern.
  bool keptRunSettled();
  // What leaving the remote display did with the machine, for the one message that says so.
  enum class MachineLeft {
    asItWas,          // nothing moved or stood stopped part way
    runKept,          // a run stood stopped part way: it is kept, the motors off
    carriageStopped,  // the leave stopped the carriage on its way: the motors off
  };
  // Keeps the run when it stands stopped part way through the pattern; switches the motors off
  // when it does, and when the leave had to stop the carriage (a jog to the start, a trace).
  MachineLeft leaveTheMachineStanding();
  // The message for what leaving the remote display did (none when it left the machine as
  // it was).
  void tellHowTheMachineWasLeft(MachineLeft left);
  void startRemoteDisplay();
  void stopRemoteDisplay();
  void storeAndSaveOnQuit();
  void leaveRemoteDisplay();
  // The window's own part of leaving the remote display.
  void leaveRemoteDisplaySteps();
  void whenWindowGoes();
  // Tells the window beside this one (if any) where this window and its parts now stand.
  void tellNeighbour(std::initializer_list<const QWidget*> keepVisible);
  void setStartCaption(const std::string& caption);
  void reportError(const std::string& title, const std::string& text);
  // Writes the head's thread tension; a failure is told with the file and the reason.
  void saveTensionOrSay();
  // While the machine is busy: asks what runs to stop, and does `then` once it has (the machine
  // idle and no action of this window left). When it has not stopped within the bounded wait
  // (a board that does not answer), says so and drops `then`: the window stays.
  void afterMachineStops(std::function<void()> then);
  // The window leaves the machine once it stands: until then no key of the display board starts
  // anything (leaving_).
  void leaveOnceTheMachineStands();
  // `then` once the frame or read of the link under way has ended (a click taken by the events
  // its wait pumps): what it sends to the boards would wait behind it, and a message after it
  // would tell of a machine state the boards have not taken yet.
  void afterTheLinkIsIdle(std::function<void()> then);
  // What stops the machine has ended, and no frame or read of the link is under way.
  static bool machineAtRest();
  void checkMachineStopped();

  Timer stopWait_;
  std::function<void()> afterStop_;
  std::int64_t stopGiveUpAt_ = 0;
  // A close or a stop of the remote display found the machine at work and stopped it.
  bool leaveStoppedTheMachine_ = false;
  // From a close, Quit or Stop Remote Display that waits for the machine to stand until it has
  // gone on, or given up: no key of the display board starts anything meanwhile.
  std::optional<LeavingTheMachineScope> leaving_;
  bool quitStepsDone_ = false;
  bool windowGone_ = false;
  bool inAction_ = false;
};

// Installs the window behind handOverWindows.showMachine.
void installMachineWindow();

}  // namespace farnolia
