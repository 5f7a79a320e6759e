// The machine window closed while a run sews, on the simulated boards with the fake clock: the
// run stops with the motors off and one message naming the stitch, and the next remote display
// of the same pattern comes back on the stopped screen at that stitch, from which Resume sews
// the rest to the done screen. Another pattern or other placement settings give the run up only
// when the operator agrees; a machine set up anew gives it up with a word.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "board_state_at_messages.h"
#include "machine_window_folders.h"
#include "frontpanel/panel_keys.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/frm_kestrava.h"
#include "machinewindow/machine_window_hooks.h"
#include "pattern/flat_lines.h"
#include "platform/picture_box.h"
#include "sewing/placement_on_sim.h"
#include "sewing/run_resume_point.h"
#include "shell/mail_box.h"
#include "sim/frm_virtual_panel.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

constexpr const char* kTitle = "Sewing Stopped";

class RunResumePoint : public PlacementOnSim {
 protected:
  void SetUp() override {
    PlacementOnSim::SetUp();
    prepareMachineWindowFolders();
    machineWindowHooks.calCheck = [](std::int32_t mode) { calCheck(mode); };
    machineWindowHooks.exitFrontPanel = [] { exitFrontPanel(); };
  }
  void TearDown() override {
    watcher.setEnabled(false);
    window.reset();
    dropKeptRun();
    machineWindowHooks = {};
    dialogs().verifyAndReset();
    PlacementOnSim::TearDown();
  }

  // The pattern the quilt window hands over, its lines as given.
  static void handOver(const std::vector<TestLine>& lines) {
    clearFlatLines();
    for (const TestLine& line : lines) addFlatLine(line.x1, line.y1, line.x2, line.y2, 7);
    ASSERT_FALSE(mailBox.writeMailSegFile(flatLines, flatLineCount).empty());
    clearFlatLines();
  }
  // The three lines apart from each other that placeBlock places.
  static std::vector<TestLine> threeLines() { return {{0, 0, 3, 0}, {0, 1, 3, 1}, {0, 2, 3, 2}}; }

  // The machine window opened on the pattern handed over, with the settings of its
  // preferences: the placement of placementSettings, no tie-offs, a pause at trims when
  // trimPause is 1.
  void openWindow(const std::string& stitchesPerInch = "10") {
    std::ofstream(programFolder() / "supt" / "Preferences" / "ktPreferences", std::ios::binary)
        << "STITCHESPERINCH " << stitchesPerInch
        << "\r\nPRESERVEANGLE 100\r\nTIEOFFS 0\r\nTRIMPAUSE " << trimPause << "\r\n"
        << placementSettings
        << "PATTERNMARGIN 0\r\nDITCHMARGIN 0\r\nENDOFFILE\r\n";
    window = std::make_unique<frmKestrava>();
    window->Form_Load();
    window->setWindowModality(windowModality);
    window->show();
  }

  // A new window on three lines, the remote display started on a new machine, the area
  // calibrated by keys, the Block placed by its four corners and the carriage at stitch 1.
  void readyAtTheStart(int headModel) {
    ASSERT_NO_FATAL_FAILURE(calibratedOn(headModel, threeLines()));
    placeBlock();  // the window's own settings are taken as the placement starts
    ASSERT_EQ(currentScreen, 17);
    press(6);
    ASSERT_EQ(currentScreen, kAtStartScreen);
    ASSERT_GT(lastStitch, 60);
  }

  // A new window on `lines`, the remote display started on a new machine and the area
  // calibrated by keys: the main screen.
  void calibratedOn(int headModel, const std::vector<TestLine>& lines) {
    connect(headModel);
    motorFineScale = 1;
    ASSERT_NO_FATAL_FAILURE(handOver(lines));
    ASSERT_NO_FATAL_FAILURE(openWindow());
    window->btnStart_Click();
    ASSERT_EQ(currentScreen, kCalibrationScreen);
    push(-3, -3);
    press(1);
    push(27.3, 19.1);
    press(8);
    ASSERT_EQ(currentScreen, kMainScreen);
  }

  std::size_t sewn() { return sewnStitches().size(); }
  std::vector<std::string> sewnStitches() {
    std::vector<std::string> lines;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The table's stitches from `from` on as the board logs them sewn (one of no length is not).
  static std::vector<std::string> tableAsSewn(std::int32_t from) {
    std::vector<std::string> rows;
    for (std::int32_t i = from; i <= lastStitch; ++i) {
      if (sewStitchTable(i, 1) == sewStitchTable(i, 3) && sewStitchTable(i, 2) == sewStitchTable(i, 4)) {
        continue;
      }
      rows.push_back("sew " + std::to_string(sewStitchTable(i, 1)) + "," +
                     std::to_string(sewStitchTable(i, 2)) + " -> " +
                     std::to_string(sewStitchTable(i, 3)) + "," +
                     std::to_string(sewStitchTable(i, 4)));
    }
    return rows;
  }

  // Sews from the at-start screen and clicks the close box once half the pattern is sewn
  // (between two frames, as a click comes, or within a wait of the link, whose events a click
  // may come with); answers the message that follows.
  void closeMidRun(bool withinALinkWait = false) {
    machine->motor().clearLogs();
    dialogs().expectMessage(kTitle, msgbox::kOk);
    const std::size_t half = static_cast<std::size_t>(lastStitch / 2);
    watcher.setInterval(5);
    watcher.onTick([this, half, withinALinkWait] {
      if (sewn() < half || machineIoBusy() != withinALinkWait) return;
      watcher.setEnabled(false);
      window->close();
    });
    watcher.setEnabled(true);
    press(8);
    runFor(5000);
    watcher.setEnabled(false);
  }

  // Closes the window for good and opens a new one on `lines` with the remote display started.
  void reopenAndStart(const std::vector<TestLine>& lines, const std::string& stitchesPerInch = "10") {
    // A close while the remote display runs only leaves it.
    if (!window->close()) {
      ASSERT_TRUE(window->close());
    }
    window.reset();
    ASSERT_NO_FATAL_FAILURE(handOver(lines));
    ASSERT_NO_FATAL_FAILURE(openWindow(stitchesPerInch));
    window->btnStart_Click();
    runFor(100);
  }

  // Pixels of the placed pattern's stitches in the machine view.
  int stitchPixelsInTheView() const {
    const QImage& image = window->picStitchPrep->picture().image();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(0, 0, 255);
    }
    return count;
  }

  std::unique_ptr<frmKestrava> window;
  Qt::WindowModality windowModality = Qt::NonModal;
  Timer watcher;
  std::string placementSettings = "PLACEMETHOD Block\r\nFILLMETHOD Center\r\n";
  int trimPause = 0;
};

// While it lives, each message is answered by the script and then shown for real, a box of
// Qt's owned as the dialog functions own it, and its default button pressed as soon as it is up.
class MessagesShownForReal : public DialogBackend {
 public:
  MessagesShownForReal() { setDialogBackend(this); }
  ~MessagesShownForReal() override { setDialogBackend(&dialogs()); }
  int messageBox(const std::string& prompt, int style, const std::string& title) override {
    const int answer = dialogs().messageBox(prompt, style, title);
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->defaultButton()->click();
      }
    });
    qtDialogBackend().messageBox(prompt, style, title);
    return answer;
  }
  std::string openFile(const FileDialogRequest& request) override { return dialogs().openFile(request); }
  std::string saveFile(const FileDialogRequest& request) override { return dialogs().saveFile(request); }
  std::optional<RgbColor> chooseColor(RgbColor initial) override { return dialogs().chooseColor(initial); }
};

// A click on the panel as a real one comes, through the window system, where Qt's modal check
// applies; true when the button was enabled to take it.
bool clickOnPanel(frmVirtualPanel& panel, QAbstractButton& button) {
  if (!button.isEnabled()) return false;
  QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {},
                    button.mapTo(&panel, button.rect().center()));
  return true;
}

// Heads 16 and 22, the carriage left where it stopped or pushed by hand meanwhile: the close
// stops the run with the motors off and one message naming the stitch; a new window on the same
// pattern comes back on the stopped screen at that stitch with the placement drawn, and Resume
// sews from there to the done screen, every stitch once.
TEST_F(RunResumePoint, CloseMidRunAndTheSamePatternResumesWhereItStopped) {
  for (const auto& [headModel, pushedByHand] :
       {std::tuple{16, false}, {16, true}, {22, false}, {22, true}}) {
    SCOPED_TRACE("head " + std::to_string(headModel) + (pushedByHand ? ", pushed" : ""));
    ASSERT_NO_FATAL_FAILURE(readyAtTheStart(headModel));
    closeMidRun();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    const std::int32_t stoppedAt = resumeStitch;
    ASSERT_GT(stoppedAt, 1);
    ASSERT_LT(stoppedAt, lastStitch);
    EXPECT_NE(dialogs().asked()[0].prompt.find("stitch " + std::to_string(stoppedAt) + " of " +
                                               std::to_string(lastStitch)),
              std::string::npos)
        << dialogs().asked()[0].prompt;
    EXPECT_FALSE(machine->motor().engaged());
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_EQ(remoteDisplayOn, 0);
    EXPECT_EQ(currentScreen, kIdleScreen);
    EXPECT_EQ(keptRun().stitch, stoppedAt);

    if (pushedByHand) push(0.4, -0.3);
    const std::vector<std::string> sewnBefore = sewnStitches();
    ASSERT_NO_FATAL_FAILURE(reopenAndStart(threeLines()));
    EXPECT_EQ(remoteDisplayOn, 1);
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_EQ(resumeStitch, stoppedAt);
    EXPECT_FALSE(machine->motor().engaged());
    EXPECT_FALSE(window->fraKtControls->isVisible());
    EXPECT_GT(stitchPixelsInTheView(), 0);
    EXPECT_EQ(keptRun().stitch, 0);  // live again, no longer kept

    machine->motor().clearLogs();
    press(7);
    for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    EXPECT_EQ(currentScreen, kDoneScreen);
    expectCountersOnTheCarriage();
    // From where the stop left the carriage on its stitch (after a push by hand it goes back
    // there first) to the last stitch: with what was sewn before, every stitch once.
    std::vector<std::string> sewnAfter = sewnStitches();
    sewnAfter.insert(sewnAfter.begin(), sewnBefore.begin(), sewnBefore.end());
    int joined = 0;
    EXPECT_EQ(sewnWithStopsJoined(sewnAfter, tableAsSewn(1), &joined), tableAsSewn(1));
    dialogs().verifyAndReset();
    window.reset();
    nextCase();
  }
}

// The trim pause on, heads 16 and 22: the window closed at TRIM PAUSE keeps the run, and the
// next remote display of the pattern comes back on the stopped screen. Resume then takes the
// carriage to the next section's start with the head off and waits there at SECTION START, as
// Next Section does, sewing nothing; Continue sews on to the done screen, every stitch once.
TEST_F(RunResumePoint, ARunKeptAtTheTrimPauseResumesToWaitAtTheNextSectionsStart) {
  for (int headModel : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(headModel));
    trimPause = 1;
    ASSERT_NO_FATAL_FAILURE(readyAtTheStart(headModel));
    SewParameters.TrimPause = 1;
    machine->motor().clearLogs();
    press(8);
    for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    ASSERT_EQ(currentScreen, kTrimPauseScreen);
    const std::int32_t next = currentStitch + 1;
    dialogs().expectMessage(kTitle, msgbox::kOk);
    window->close();
    runFor(2000);
    ASSERT_EQ(keptRun().stitch, next);
    const std::vector<std::string> sewnBefore = sewnStitches();
    ASSERT_NO_FATAL_FAILURE(reopenAndStart(threeLines()));
    ASSERT_EQ(currentScreen, kStoppedScreen);
    press(7);
    for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    EXPECT_EQ(currentScreen, kSectionStartScreen) << machine->display().screen().footer;
    const auto at = machine->motor().motorCounters();
    EXPECT_EQ(at[0], sewStitchTable(next, 1));
    EXPECT_EQ(at[1], sewStitchTable(next, 2));
    EXPECT_EQ(sewnStitches(), sewnBefore);
    // Continue, and Next Section and Continue at the next trim.
    for (int k = 0; k < 4 && currentScreen != kDoneScreen; ++k) {
      press(8);
      for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    }
    EXPECT_EQ(currentScreen, kDoneScreen);
    EXPECT_EQ(sewnStitches(), tableAsSewn(1));
    dialogs().verifyAndReset();
    window.reset();
    nextCase();
  }
}

// The close box clicked while the run sews, between two frames of the link or within a wait of
// it, heads 16 and 22: the message that says the motors are now off comes once the motor board
// has taken MOTOR DISABLE and DISENGAGE, the head off, and not before.
TEST_F(RunResumePoint, TheMessageThatTheMotorsAreOffComesOnceTheBoardHasThemOff) {
  for (const auto& [headModel, withinALinkWait] :
       {std::tuple{16, false}, {16, true}, {22, false}, {22, true}}) {
    SCOPED_TRACE("head " + std::to_string(headModel) +
                 (withinALinkWait ? ", clicked within a wait of the link" : ""));
    ASSERT_NO_FATAL_FAILURE(readyAtTheStart(headModel));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(headModel)));
    BoardStateAtEachMessage board(machine);
    closeMidRun(withinALinkWait);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].prompt.find("the motors are now off"), std::string::npos);
    EXPECT_EQ(board.engagedAtMessage, std::vector<bool>{false});
    EXPECT_EQ(board.headRunningAtMessage, std::vector<bool>{false});
    dialogs().verifyAndReset();
    window.reset();
    nextCase();
  }
}

// One Point with the Start Point fill chosen after the method (Center stored), finished with
// and without its point and closed mid-run: a new window on the pattern's lines reversed and in
// another order draws the placement the kept stitches were sewn from (not one made from the
// fill stored before, nor from the lines' new first point), and Resume sews them to the done
// screen, where the same placement is drawn and found within the area.
TEST_F(RunResumePoint, APlacementComesBackAsItWasSewn) {
  const std::vector<TestLine> zigzag = {
      {11, 8, 13, 10}, {13, 10, 15, 8}, {15, 8, 17, 10}, {17, 10, 19, 8}};
  const std::vector<TestLine> turned = {
      {19, 8, 17, 10}, {15, 8, 13, 10}, {17, 10, 15, 8}, {13, 10, 11, 8}};
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "point marked" : "no point");
    placementSettings = "PLACEMETHOD One Point\r\nFILLMETHOD Center\r\n";
    ASSERT_NO_FATAL_FAILURE(calibratedOn(16, zigzag));
    installPanelKeys();
    useShippedMachineList();
    press(1);  // the placement menu
    press(1);  // the methods
    press(1);  // One Point, its default point set from the Center fill stored
    press(1);  // the Start Point fill
    ASSERT_EQ(currentScreen, kOnePointScreen);
    if (marked) {
      carriageTo(6, 5);
      press(1);
    }
    press(8);
    ASSERT_EQ(currentScreen, 17) << machine->display().screen().footer;
    const CountRows shown = placedStitchCounts();
    press(6);
    ASSERT_EQ(currentScreen, kAtStartScreen);
    ASSERT_EQ(stitchTableRows(), shown);
    closeMidRun();
    ASSERT_NE(keptRun().stitch, 0);

    placementSettings = "PLACEMETHOD One Point\r\nFILLMETHOD Start Point\r\n";
    ASSERT_NO_FATAL_FAILURE(reopenAndStart(turned));
    ASSERT_EQ(currentScreen, kStoppedScreen);
    EXPECT_EQ(placedStitchCounts(), shown);
    EXPECT_EQ(stitchTableRows(), shown);
    press(7);
    for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    EXPECT_EQ(currentScreen, kDoneScreen);
    EXPECT_EQ(placedStitchCounts(), shown);
    EXPECT_FALSE(window->lblPlacementWarning->isVisible());
    EXPECT_EQ(machine->display().screen().footer.find("OUT OF SAFETY AREA"), std::string::npos);
    dialogs().verifyAndReset();
    window.reset();
    nextCase();
  }
}

// What the next remote display finds instead of the pattern and machine the run was kept for.
struct Change {
  const char* what;
  std::vector<TestLine> lines;
  std::string stitchesPerInch;
  std::function<void()> meanwhile;  // done to the machine before the window opens again
  int answer;                       // to the message, when one is expected
  bool messageExpected;
  std::int16_t screen;   // shown by the display board afterwards
  bool stillKept;        // the run is still kept afterwards
};

TEST_F(RunResumePoint, AnotherPatternOrMachineGivesTheRunUpOnlyWhenSaid) {
  const std::vector<TestLine> reordered = {{3, 2, 0, 2}, {0, 0, 3, 0}, {3, 1, 0, 1}};
  const std::vector<TestLine> another = {{0, 0, 3, 0}, {0, 1, 3, 1}, {0, 2, 2.5, 2}};
  const Change changes[] = {
      // The order and direction of the window's lines are the operator's to change: the kept
      // stitch table sews in its own.
      {"lines reordered and reversed", reordered, "10", {}, 0, false, kStoppedScreen, false},
      {"another pattern, kept", another, "10", {}, msgbox::kNo, true, kIdleScreen, true},
      {"another pattern, given up", another, "10", {}, msgbox::kYes, true, kMainScreen, false},
      {"another stitch length, kept", threeLines(), "12", {}, msgbox::kNo, true, kIdleScreen, true},
      {"calibration forgotten", threeLines(), "10", [] { sewingAreaWidth = sewingAreaHeight = 0; },
       msgbox::kOk, true, kCalibrationScreen, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_NO_FATAL_FAILURE(readyAtTheStart(16));
    closeMidRun();
    ASSERT_NE(keptRun().stitch, 0);
    if (change.meanwhile) change.meanwhile();
    if (change.messageExpected) dialogs().expectMessage(kTitle, change.answer);
    ASSERT_NO_FATAL_FAILURE(reopenAndStart(change.lines, change.stitchesPerInch));
    EXPECT_EQ(dialogs().asked().size(), change.messageExpected ? 2u : 1u);
    EXPECT_EQ(currentScreen, change.screen);
    EXPECT_EQ(remoteDisplayOn, change.screen == kIdleScreen ? 0 : 1);
    EXPECT_EQ(keptRun().stitch != 0, change.stillKept);
    dialogs().verifyAndReset();
    window.reset();
    nextCase();
  }
}

// A run given up for another pattern is not offered again when its own pattern comes back.
TEST_F(RunResumePoint, ARunGivenUpIsNotOfferedAgain) {
  ASSERT_NO_FATAL_FAILURE(readyAtTheStart(16));
  closeMidRun();
  dialogs().expectMessage(kTitle, msgbox::kYes);
  ASSERT_NO_FATAL_FAILURE(reopenAndStart({{0, 0, 1, 0}}));
  ASSERT_EQ(currentScreen, kMainScreen);
  ASSERT_NO_FATAL_FAILURE(reopenAndStart(threeLines()));
  EXPECT_EQ(currentScreen, kMainScreen);
  EXPECT_EQ(dialogs().asked().size(), 2u);
}

// The machine window modal, as the program shows it, and the close's message shown for real over
// it: afterwards the panel's push arrows move the carriage while the motors are off, and its
// Resume key, after Start Remote Display, sews the rest to the done screen.
TEST_F(RunResumePoint, ThePanelActsThroughTheWindowSystemAfterAMessageOverTheMachineWindow) {
  windowModality = Qt::ApplicationModal;
  ASSERT_NO_FATAL_FAILURE(readyAtTheStart(22));
  frmVirtualPanel panel(machine);
  panel.show();
  window->activateWindow();  // its close box is clicked
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), window.get());
  {
    const MessagesShownForReal realBoxes;
    closeMidRun();
  }
  ASSERT_EQ(dialogs().asked().size(), 1u);
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(QApplication::activeModalWidget(), window.get());
  const std::int32_t stoppedAt = resumeStitch;
  ASSERT_FALSE(machine->motor().engaged());

  runFor(200);  // the panel follows the boards
  panel.cmbPushStep->setCurrentText("0.1 in");
  for (const auto& [arrow, dx, dy] : {std::tuple{3, 0.1, 0.0}, {2, 0.0, 0.1}, {0, -0.1, 0.0}}) {
    SCOPED_TRACE("arrow " + std::to_string(arrow));
    const auto before = machine->motor().positionInches();
    ASSERT_TRUE(clickOnPanel(panel, *panel.btnPush[static_cast<std::size_t>(arrow)]));
    runFor(100);
    const auto after = machine->motor().positionInches();
    EXPECT_NEAR(after[0] - before[0], dx, 1e-3);
    EXPECT_NEAR(after[1] - before[1], dy, 1e-3);
  }

  window->btnStart_Click();
  runFor(100);
  ASSERT_EQ(currentScreen, kStoppedScreen);
  const std::vector<std::string> sewnBefore = sewnStitches();
  machine->motor().clearLogs();
  ASSERT_TRUE(clickOnPanel(panel, *panel.btnKey[6]));
  runFor(1000);
  EXPECT_NE(currentScreen, kStoppedScreen) << "key 7 did not reach the board";
  for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
  EXPECT_EQ(currentScreen, kDoneScreen);
  // Pushed by the panel's arrows, the carriage went back to where the stop left it on stitch
  // stoppedAt: with what was sewn before, every stitch once.
  std::vector<std::string> sewn = sewnStitches();
  sewn.insert(sewn.begin(), sewnBefore.begin(), sewnBefore.end());
  int joined = 0;
  EXPECT_EQ(sewnWithStopsJoined(sewn, tableAsSewn(1), &joined), tableAsSewn(1));
  EXPECT_GT(stoppedAt, 1);
}

}  // namespace
}  // namespace farnolia
