// The machine stops when it must, wherever the run is: the stop key of the display board and
// every way of closing the machine window (close box, Quit, Escape, Stop Remote Display, the
// dialog's own end), at a table of moments of a run on the simulated boards with the fake clock. After the stop nothing
// more is written to the motor board, the carriage stands once the moves the board already had
// are done, and the head is off; after a close the remote display has ended, the window goes on
// a second close, and a new window opens on the idle screen. A run stopped part way by the close
// has its motors off and is named in one message; the new window's remote display comes back on
// its stopped screen, from which it sews to the end. A close that stops the carriage before a run
// began (on its way to the start) leaves the motors off too, and says so. Otherwise a new run
// sews to the end.

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/manual_stitching.h"
#include "machinewindow/frm_kestrava.h"
#include "machine_window_folders.h"
#include "machinewindow/frm_kt_self_test.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/machine_window_hooks.h"
#include "machinewindow/self_test.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "sewing/run_resume_point.h"
#include "sewing/sewing_trace.h"
#include "sewing/sewing_fixture.h"
#include "shell/mail_box.h"
#include "shell/startup.h"
#include "support/test_support.h"
#include "support/panel_screens.h"

namespace farnolia {
namespace {

constexpr int kPerSection = 40;

// How a stop is asked for. windowSystemQuit: the program's quit, which the window system asks
// of the main window while the machine window is modal.
enum class Ask { stopKey, closeBox, quitButton, escape, stopRemoteDisplay, endModalLoop,
                 windowSystemQuit };

constexpr const char* kStoppedForQuitText =
    "The machine was stopped for the quit: the carriage stands and the sewing head is off. "
    "Quit again to leave the program.";

// Answers as the dialogs of the test do, noting for every message box whether the sewing head
// ran or the carriage moved as it came up: nothing may wait behind a message while they do.
class MachineWatchingDialogs : public DialogBackend {
 public:
  MachineWatchingDialogs(DialogBackend& answers, SimMotorBoard& motor)
      : answers_(answers), motor_(motor) {}
  int messageBox(const std::string& prompt, int style, const std::string& title) override {
    if (motor_.headRunning() || motor_.moving()) machineWorkedBehind.push_back(prompt);
    ++messages;
    return answers_.messageBox(prompt, style, title);
  }
  std::string openFile(const FileDialogRequest& request) override {
    return answers_.openFile(request);
  }
  std::string saveFile(const FileDialogRequest& request) override {
    return answers_.saveFile(request);
  }
  std::optional<RgbColor> chooseColor(RgbColor initial) override {
    return answers_.chooseColor(initial);
  }
  std::vector<std::string> machineWorkedBehind;
  int messages = 0;

 private:
  DialogBackend& answers_;
  SimMotorBoard& motor_;
};

const char* askName(Ask ask) {
  switch (ask) {
    case Ask::stopKey: return "stop key";
    case Ask::closeBox: return "close box";
    case Ask::quitButton: return "Quit";
    case Ask::escape: return "Escape";
    case Ask::stopRemoteDisplay: return "Stop Remote Display";
    case Ask::endModalLoop: return "the dialog's modal loop ended";
    case Ask::windowSystemQuit: return "a quit from the window system";
  }
  return "";
}

// What the carriage and the head did after the stop was asked.
struct AfterTheStop {
  std::size_t movesWritten = 0;   // MOVE commands written to the motor board after it
  std::size_t movesOnBoard = 0;   // moves the board held when it was asked
  bool duringFrame = false;       // asked while a frame was being written
  std::int64_t standstillMs = 0;  // until the carriage last moved
  std::int64_t headOffMs = 0;     // until the head last ran
};

class StopWhileWorking : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    prepareMachineWindowFolders();
    machineWindowHooks.calCheck = [](std::int32_t mode) { calCheck(mode); };
    machineWindowHooks.exitFrontPanel = [] { exitFrontPanel(); };
    machineWindowHooks.showSelfTest = [] { showSelfTest(); };
  }
  void TearDown() override {
    setDialogBackend(&dialogs());
    watcher.setEnabled(false);
    window.reset();
    dropKeptRun();
    clearModalHooks();
    machineWindowHooks = {};
    dialogs().verifyAndReset();
    SewingOnSim::TearDown();
  }

  // The remote display started from a new machine window on a calibrated machine, a pattern of
  // three sections in the stitch table, the carriage at its first stitch (or, `away`, where it
  // stands) and the at-start screen shown.
  void readyToSew(bool away = false, int headModel = 16) {
    connectCalibrated(headModel);
    // The heads' speeds as shipped: a key that makes the stitch table anew (Go To Start) finds
    // them.
    std::filesystem::copy_file(installedProgramTemplate() / "supt" / "auxfiles" / "Machines.xml",
                               programFolder() / "supt" / "auxfiles" / "Machines.xml",
                               std::filesystem::copy_options::overwrite_existing);
    fillTable(sectionsPattern(3, kPerSection));
    if (!away) {
      ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    }
    openWindowWithRemoteDisplay();
    SewParameters.tieOffs = 2;
    SewParameters.TrimPause = 0;
    autoTrimCut = -1;
    enableMotors();  // the remote display's start switched them off
    loadktScreen(kAtStartScreen);
    runFor(100);
    machine->motor().clearLogs();
  }

  void openWindowWithRemoteDisplay(std::int16_t screen = kMainScreen) {
    window = std::make_unique<frmKestrava>();
    window->Form_Load();
    window->show();
    window->btnStart_Click();
    ASSERT_EQ(remoteDisplayOn, 1);
    ASSERT_EQ(currentScreen, screen);
  }

 public:
  // What the moments of the table look at and do.
  using SewingOnSim::press;
  std::size_t movesWritten() {
    std::size_t moves = 0;
    for (const std::string& line : machine->motor().commandLog()) moves += line.rfind("MOVE", 0) == 0;
    return moves;
  }
  std::size_t sewn() {
    std::size_t count = 0;
    for (const std::string& line : machine->motor().sewnLog()) count += line.rfind("sew ", 0) == 0;
    return count;
  }
  // Commands the motor board took that begin with `prefix`.
  std::size_t commandsLike(const std::string& prefix) {
    std::size_t count = 0;
    for (const std::string& line : machine->motor().commandLog()) count += line.rfind(prefix, 0) == 0;
    return count;
  }
  // Whether a move with these speed letters was written after the first `after` moves.
  bool moveWritten(const std::string& letters, std::size_t after = 0) {
    std::size_t seen = 0;
    for (const std::string& line : machine->motor().commandLog()) {
      if (line.rfind("MOVE", 0) != 0) continue;
      if (++seen > after && line.size() >= 3 && line.substr(line.size() - 3) == letters) return true;
    }
    return false;
  }

 protected:
  // Asks for the stop once `reached` holds (also while a frame is being written, as a key or a
  // click may come), then follows the carriage and the head until `run` has returned and some
  // time more.
  AfterTheStop stopWhen(Ask ask, const std::function<bool()>& reached,
                        const std::function<void()>& run) {
    bool asked = false;
    std::int64_t askedAt = 0, lastMoving = 0, lastHead = 0;
    std::size_t movesBefore = 0;
    AfterTheStop after;
    watcher.setInterval(5);
    watcher.onTick([&] {
      if (!asked) {
        if (!reached()) return;
        // The close box is clicked between two frames, the others may come during one.
        if ((ask == Ask::closeBox || ask == Ask::endModalLoop) && machineIoBusy()) return;
        asked = true;
        after.duringFrame = machineIoBusy();
        askedAt = lastMoving = lastHead = tickCount();
        movesBefore = movesWritten();
        after.movesOnBoard = machine->motor().queuedMoves();
        askToStop(ask);
        return;
      }
      if (machine->motor().moving()) lastMoving = tickCount();
      if (machine->motor().headRunning()) lastHead = tickCount();
    });
    watcher.setEnabled(true);
    run();
    runFor(3000);
    watcher.setEnabled(false);
    EXPECT_TRUE(asked) << "the moment never came";
    after.movesWritten = movesWritten() - movesBefore;
    after.standstillMs = lastMoving - askedAt;
    after.headOffMs = lastHead - askedAt;
    return after;
  }

  void askToStop(Ask ask) {
    switch (ask) {
      case Ask::stopKey:
        machine->display().pressKey(3);
        break;
      case Ask::closeBox:
        window->close();
        break;
      case Ask::quitButton:
        window->btnExit->click();
        break;
      case Ask::escape:
        QTest::keyClick(window.get(), Qt::Key_Escape);
        break;
      case Ask::stopRemoteDisplay:
        window->btnStart->click();
        break;
      case Ask::endModalLoop:
        window->done(QDialog::Rejected);
        break;
      case Ask::windowSystemQuit:
        EXPECT_FALSE(quitProgram());
        break;
    }
  }

  // Runs the pattern to its end from the at-start screen.
  void sewToTheEnd() {
    ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    loadktScreen(kAtStartScreen);
    const std::size_t before = sewn();
    press(8);
    for (int i = 0; i < 300 && currentScreen == kSewingScreen; ++i) runFor(100);
    EXPECT_EQ(currentScreen, kDoneScreen);
    EXPECT_EQ(sewn() - before, static_cast<std::size_t>(lastStitch));
  }

  static void report(const std::string& what, const AfterTheStop& after) {
    std::cout << "[ stop     ] " << what << ": " << after.movesWritten << " moves written after, "
              << after.movesOnBoard << " on the board, standstill after " << after.standstillMs
              << " ms, head off after " << after.headOffMs << " ms\n";
  }


 public:
  // Presses a stop key once `count` stitches are sewn (a run stopped before the moment).
  void pressStopWhenSewn(std::size_t count) {
    firstStop.setInterval(20);
    firstStop.onTick([this, count] {
      if (sewn() < count) return;
      firstStop.setEnabled(false);
      machine->display().pressKey(3);
    });
    firstStop.setEnabled(true);
  }
  // Moves written before the moment may come (none looked at until set).
  std::size_t armedAfterMoves = SIZE_MAX;

 protected:
  std::unique_ptr<frmKestrava> window;
  Timer watcher;
  Timer firstStop;
};

// The moments of a run, each with the way it is reached and what the run looks like there.
struct Moment {
  const char* what;
  bool away;  // the carriage away from stitch 1 at the start
  std::function<void(StopWhileWorking&)> setUp;
  std::function<bool(StopWhileWorking&)> reached;
  // The keys that bring the run to the moment; key 8 of the at-start screen when empty.
  std::function<void(StopWhileWorking&)> run;
  bool carriageMoves = true;  // else only the closes are asked (no key of its screen stops)
  bool partWay = true;        // the pattern is begun: a close keeps the run
};

// Moments while the carriage moves; a stop key and every close are asked at each.
std::vector<Moment> movingMoments() {
  return {
      {"mid-section", false, {}, [](StopWhileWorking& t) { return t.sewn() >= 15; }, {}},
      {"section change", false, {},
       [](StopWhileWorking& t) { return t.sewn() >= kPerSection && t.moveWritten("D D"); }, {}},
      {"END tie-off", false, [](StopWhileWorking&) { SewParameters.tieOffs = 5; },
       [](StopWhileWorking& t) {
         return t.sewn() >= kPerSection - 1 && t.moveWritten("C C", 5);
       },
       {}},
      {"going to the start", true, {}, [](StopWhileWorking& t) { return t.moveWritten("D D"); },
       {}, true, false},
      {"resume ramp", false, {},
       [](StopWhileWorking& t) { return t.moveWritten("E E", t.armedAfterMoves); },
       [](StopWhileWorking& t) {
         t.pressStopWhenSewn(10);
         t.press(8);
         ASSERT_EQ(currentScreen, kStoppedScreen);
         t.armedAfterMoves = t.movesWritten();
         t.press(7);
       }},
      {"trim pause", false, [](StopWhileWorking&) { SewParameters.TrimPause = 1; },
       [](StopWhileWorking&) { return currentScreen == kTrimPauseScreen; }, {}, false},
  };
}

TEST_F(StopWhileWorking, StopKeyAndEveryCloseStopTheCarriageAtOnce) {
  const Ask asks[] = {Ask::stopKey,           Ask::closeBox,     Ask::quitButton,
                      Ask::escape,            Ask::stopRemoteDisplay, Ask::endModalLoop,
                      Ask::windowSystemQuit};
  AfterTheStop worst;
  for (const Moment& moment : movingMoments()) {
    for (Ask ask : asks) {
      const bool stopsLikeTheKey = ask == Ask::stopKey || ask == Ask::windowSystemQuit;
      if (stopsLikeTheKey && !moment.carriageMoves) continue;
      const std::string what = std::string(askName(ask)) + " at " + moment.what;
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyToSew(moment.away));
      MachineWatchingDialogs watching(dialogBackend(), machine->motor());
      setDialogBackend(&watching);
      if (ask == Ask::windowSystemQuit) {
        dialogs().expectMessage("Farnolia", msgbox::kOk, kStoppedForQuitText);
      }
      const bool keepsTheRun = !stopsLikeTheKey && moment.partWay;
      // A close that stops the carriage before any run began still leaves the motors off, and
      // says so.
      const bool stopsTheCarriage = !stopsLikeTheKey && !keepsTheRun && moment.carriageMoves;
      if (keepsTheRun) dialogs().expectMessage("Sewing Stopped", msgbox::kOk);
      if (stopsTheCarriage) dialogs().expectMessage("Carriage Stopped", msgbox::kOk);
      if (moment.setUp) moment.setUp(*this);
      const AfterTheStop after = stopWhen(ask, [&] { return moment.reached(*this); }, [&] {
        if (moment.run) {
          moment.run(*this);
        } else {
          press(8);
        }
      });
      report(what, after);
      setDialogBackend(&dialogs());
      EXPECT_EQ(watching.machineWorkedBehind, std::vector<std::string>{});
      // A frame under way still goes out (three moves at most); a key waits for the next poll,
      // which comes before the next frame. The board's STOP stands the carriage at once, and
      // the head goes off right after.
      EXPECT_LE(after.movesWritten, after.duringFrame || ask == Ask::stopKey ? 3u : 0u);
      EXPECT_FALSE(machine->motor().moving());
      EXPECT_FALSE(machine->motor().headRunning());
      EXPECT_EQ(sewState, 0);
      EXPECT_LT(after.standstillMs, 250);
      EXPECT_LE(after.headOffMs - after.standstillMs, 100);
      worst.movesWritten = std::max(worst.movesWritten, after.movesWritten);
      worst.movesOnBoard = std::max(worst.movesOnBoard, after.movesOnBoard);
      worst.standstillMs = std::max(worst.standstillMs, after.standstillMs);
      worst.headOffMs = std::max(worst.headOffMs, after.headOffMs - after.standstillMs);
      if (stopsLikeTheKey) {
        // Stopped as by the key: the run resumes and sews to the end.
        EXPECT_EQ(remoteDisplayOn, 1);
        if (!moment.away) {
          EXPECT_EQ(currentScreen, kStoppedScreen);
          press(7);
          for (int i = 0; i < 300 && currentScreen == kSewingScreen; ++i) runFor(100);
          EXPECT_EQ(currentScreen, kDoneScreen);
        }
      } else {
        // The remote display has ended; a second close takes the window away.
        EXPECT_EQ(remoteDisplayOn, 0);
        EXPECT_EQ(currentScreen, kIdleScreen);
        const std::int32_t keptStitch = keptRun().stitch;
        EXPECT_EQ(keptStitch != 0, keepsTheRun);
        if (keepsTheRun || stopsTheCarriage) {
          EXPECT_FALSE(machine->motor().engaged());
          EXPECT_EQ(watching.messages, 1);
        }
        EXPECT_TRUE(window->close());
        window.reset();
        if (keepsTheRun) {
          // A new window's remote display comes back where the run stopped, and sews on.
          ASSERT_NO_FATAL_FAILURE(openWindowWithRemoteDisplay(kStoppedScreen));
          EXPECT_EQ(resumeStitch, keptStitch);
          SewParameters.TrimPause = 0;
          press(7);
          for (int i = 0; i < 300 && currentScreen == kSewingScreen; ++i) runFor(100);
          EXPECT_EQ(currentScreen, kDoneScreen);
        } else {
          // A new window starts idle, and a new run sews to the end.
          ASSERT_NO_FATAL_FAILURE(openWindowWithRemoteDisplay());
          SewParameters.TrimPause = 0;
          ASSERT_NO_FATAL_FAILURE(sewToTheEnd());
        }
      }
      nextCase();
    }
  }
  report("worst case (head off counted after the standstill)", worst);
}

// Answers OK to every message, noting each (title and text).
class NotedMessages : public DialogBackend {
 public:
  int messageBox(const std::string& prompt, int, const std::string& title) override {
    messages.emplace_back(title, prompt);
    return msgbox::kOk;
  }
  std::string openFile(const FileDialogRequest&) override { return {}; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }
  std::vector<std::pair<std::string, std::string>> messages;
};

// A key that has the machine work behind the screen shown (a cut, a stitch, the bobbin pulled
// up, the motors going off, a jog, the automatic cut at a section's end), another key pressed
// while it works, then the window's close box or Stop Remote Display while it still works, heads
// 16 and 22; and a key pressed just as the close comes with nothing at work, read while the
// close's own steps talk to the boards. The key pressed meanwhile goes with the close: nothing
// moves, sews or cuts after the close, the remote display ends, and the one message there is
// says truly how the machine was left (the run kept at the stitch it stood at, the motors off);
// the window goes on a second close.
TEST_F(StopWhileWorking, AKeyPressedWhileTheMachineWorksGoesWithTheClose) {
  enum class From { atStart, stopped, done, bobbin, motorsOff, jogScreen };
  // Whether the key pressed while the machine works waits for the work (its label inverted):
  // on head 22 only (head 16's stitch reads the keys as stops, or is done before
  // a key is read), or on neither (a jog, which a key stops; work over before a key is read; a
  // cut, which keeps no key for its seconds).
  enum class Waits { head22, no };
  struct Case {
    const char* what;
    From from;
    int key;      // has the machine work (0: none, the key is pressed as the close comes)
    int pressed;  // pressed while it works
    Waits waits;
    bool eightSeriesOnly = false;
    bool automaticCut = false;  // the work is the automatic cut of the run the key starts
  };
  const Case cases[] = {
      {"Cut Thread on the stopped screen, Resume pressed", From::stopped, 2, 7, Waits::no, true},
      {"Cut Thread on the stopped screen, Resume No Tie Off pressed", From::stopped, 2, 8,
       Waits::no, true},
      {"Motors Off on the stopped screen, Resume pressed", From::stopped, 5, 7, Waits::no},
      {"Cut Thread on the done screen, Sew Again pressed", From::done, 1, 8, Waits::no, true},
      {"Stitch Foot Up on the done screen, Go To Start pressed", From::done, 2, 7, Waits::head22,
       true},
      {"Cut Thread at the start, Start Sewing pressed", From::atStart, 5, 8, Waits::no, true},
      {"Stitch Foot Up at the start, Start Sewing pressed", From::atStart, 1, 8, Waits::head22},
      {"Pull Bobbin at the start, Start Sewing pressed", From::atStart, 3, 8, Waits::no},
      {"Stitch Foot Up on the bobbin screen, Move Away pressed", From::bobbin, 5, 8,
       Waits::head22},
      {"Go To Start on the done screen, Sew Again pressed", From::done, 7, 8, Waits::no},
      {"Nearest Stitch, Resume pressed", From::motorsOff, 8, 8, Waits::no},
      {"a step jog, the opposite step pressed", From::jogScreen, 1, 5, Waits::no},
      {"the automatic cut, a key pressed", From::atStart, 8, 3, Waits::no, false, true},
      {"Resume pressed as the close comes", From::stopped, 0, 7, Waits::no},
  };
  for (int model : {16, 22}) {
    for (const Case& c : cases) {
      if (c.eightSeriesOnly && model != 22) continue;
      for (Ask ask : {Ask::closeBox, Ask::stopRemoteDisplay}) {
        SCOPED_TRACE(std::string(c.what) + ", " + askName(ask) + ", head " +
                     std::to_string(model));
        ASSERT_NO_FATAL_FAILURE(readyToSew(false, model));
        const auto settle = [this] {
          runFor(1000);
          for (int i = 0; i < 600 && machineBusy(); ++i) runFor(100);
          runFor(500);
        };
        if (c.from == From::stopped || c.from == From::motorsOff || c.from == From::jogScreen) {
          pressStopWhenSewn(10);
          press(8);
          settle();
          ASSERT_EQ(currentScreen, kStoppedScreen);
          if (c.from == From::motorsOff) press(5);
          if (c.from == From::jogScreen) {
            press(1);  // the resume point screen
            press(7);  // its jog screen
          }
          settle();
        } else if (c.from == From::done) {
          press(8);
          settle();
          ASSERT_EQ(currentScreen, kDoneScreen);
        } else if (c.from == From::bobbin) {
          press(3);
          settle();
          ASSERT_EQ(currentScreen, kBobbinScreen);
        }
        const bool runPartWay = currentScreen != kDoneScreen && currentScreen != kAtStartScreen &&
                                currentScreen != kBobbinScreen;
        const std::size_t cutsBefore = commandsLike("CUT");
        const auto working = [&] {
          if (c.key == 0) return true;
          if (c.automaticCut) return machineBusy() && commandsLike("CUT") > cutsBefore;
          return machineBusy() || machine->motor().moving();
        };
        // The board's reply takes its time on the cable: the key poll waits for it.
        NotedMessages noted;
        setDialogBackend(&noted);
        int phase = 0;
        std::int64_t pressedAt = 0;
        bool busyAtTheClose = false, keptAtTheClose = false;
        std::size_t commandsAtTheClose = 0, sewnAtTheClose = 0;
        std::int32_t stitchAtTheClose = 0;
        watcher.setInterval(5);
        watcher.onTick([&] {
          if (phase == 0 && working()) {
            phase = machine->display().pressKey(c.pressed) ? 1 : 0;
            pressedAt = tickCount();
          } else if (phase == 1 && !machineIoBusy()) {
            // As soon as the key is taken (its label inverted), or could have been.
            keptAtTheClose =
                machine->display().screen().keys[static_cast<std::size_t>(c.pressed - 1)].inverted;
            busyAtTheClose = machineBusy();
            if (!keptAtTheClose && busyAtTheClose && tickCount() - pressedAt < 400) return;
            phase = 2;
            commandsAtTheClose = machine->motor().commandLog().size();
            sewnAtTheClose = sewn();
            stitchAtTheClose = resumeStitch;
            askToStop(ask);
          }
        });
        watcher.setEnabled(true);
        if (c.key != 0) {
          ASSERT_TRUE(machine->display().pressKey(c.key));
        }
        for (int i = 0; i < 600 && phase < 2; ++i) runFor(100);
        // Long enough for a key that acted after the close to sew the rest of the pattern, and
        // for the close to give up waiting.
        for (int i = 0; i < 300 && (machineBusy() || remoteDisplayOn == 1); ++i) runFor(100);
        runFor(2000);
        watcher.setEnabled(false);
        setDialogBackend(&dialogs());
        ASSERT_EQ(phase, 2) << "the moment never came";
        if (c.waits == Waits::head22 && model == 22) {
          EXPECT_TRUE(busyAtTheClose) << "the work ended before the close";
          EXPECT_TRUE(keptAtTheClose);
        }
        std::vector<std::string> actedAfter;
        const std::vector<std::string>& log = machine->motor().commandLog();
        for (std::size_t i = commandsAtTheClose; i < log.size(); ++i) {
          for (const char* acts : {"MOVE", "SEW ON", "CUT"}) {
            if (log[i].rfind(acts, 0) == 0) actedAfter.push_back(log[i]);
          }
        }
        EXPECT_EQ(actedAfter, std::vector<std::string>{});
        EXPECT_EQ(sewn(), sewnAtTheClose);
        EXPECT_FALSE(machine->motor().moving());
        EXPECT_FALSE(machine->motor().headRunning());
        EXPECT_EQ(remoteDisplayOn, 0);
        EXPECT_EQ(currentScreen, kIdleScreen);
        EXPECT_LE(noted.messages.size(), 1u);
        for (const auto& [title, prompt] : noted.messages) {
          EXPECT_EQ(prompt.find("did not stop"), std::string::npos) << prompt;
          // Every message on leaving says the motors are off.
          EXPECT_FALSE(machine->motor().engaged()) << title;
        }
        if (runPartWay) {
          EXPECT_EQ(keptRun().stitch, stitchAtTheClose);
          ASSERT_EQ(noted.messages.size(), 1u);
          EXPECT_EQ(noted.messages[0].first, "Sewing Stopped");
          EXPECT_NE(noted.messages[0].second.find("stitch " + std::to_string(stitchAtTheClose) +
                                                  " of"),
                    std::string::npos)
              << noted.messages[0].second;
        }
        EXPECT_TRUE(window->close());
        window.reset();
        nextCase();
      }
    }
  }
}

// What the display board showed, each time it changed.
struct PanelLook {
  std::int64_t ms = 0;  // since the close was asked
  std::string title, footer;
  std::vector<std::string> labels;  // the key labels drawn, first line
  bool operator==(const PanelLook& o) const {
    return title == o.title && footer == o.footer && labels == o.labels;
  }
};

std::ostream& operator<<(std::ostream& out, const PanelLook& look) {
  out << look.ms << " ms [" << look.title << "] [" << look.footer << "]";
  for (const std::string& label : look.labels) out << " <" << label << ">";
  return out;
}

// The window's close box and Stop Remote Display, at rest on the stopped screen and while the
// run sews, heads 16 and 22, on the link's timing: within 300 ms of the ask the panel says that
// the display goes off, and from then on it offers no key but the Stop of the run that stops
// (every key only stops what runs until the display is off): no Resume drawn over a run the
// close keeps. The idle screen ends it, and the one message says how the run was left.
TEST_F(StopWhileWorking, TheCloseSaysAtOnceThatTheDisplayGoesOffAndOffersNoKey) {
  constexpr std::int64_t kAnswerMs = 300;
  struct Case {
    const char* what;
    bool sewing;  // else at rest on the stopped screen
    bool onTheResumePoint;  // at rest on the resume point screen reached from it
  };
  const Case cases[] = {{"at rest on the stopped screen", false, false},
                        {"while the run sews", true, false},
                        {"at rest on the resume point screen", false, true}};
  for (int model : {16, 22}) {
    for (const Case& c : cases) {
      for (Ask ask : {Ask::closeBox, Ask::stopRemoteDisplay}) {
        SCOPED_TRACE(std::string(c.what) + ", " + askName(ask) + ", head " +
                     std::to_string(model));
        ASSERT_NO_FATAL_FAILURE(readyToSew(false, model));
        machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
        if (!c.sewing) {
          pressStopWhenSewn(10);
          press(8);
          runFor(1000);
          for (int i = 0; i < 600 && machineBusy(); ++i) runFor(100);
          runFor(1500);
          ASSERT_EQ(currentScreen, kStoppedScreen);
        }
        if (c.onTheResumePoint) {
          press(1);
          runFor(1500);
          ASSERT_EQ(currentScreen, kResumePointScreen);
        }
        NotedMessages noted;
        setDialogBackend(&noted);
        std::vector<PanelLook> looks;
        std::int64_t askedAt = -1;
        SimDisplayBoard& display = machine->display();
        watcher.setInterval(1);
        watcher.onTick([&] {
          if (askedAt < 0) {
            if (c.sewing && (sewn() < 15 || machineIoBusy())) return;
            askedAt = tickCount();
            askToStop(ask);
            return;
          }
          display.advance();
          PanelLook look{tickCount() - askedAt, display.screen().title, display.screen().footer, {}};
          for (const SimKeyLabel& key : display.screen().keys) {
            if (key.enabled && key.lines[0].find_first_not_of(' ') != std::string::npos) {
              look.labels.push_back(key.lines[0]);
            }
          }
          if (looks.empty() || !(looks.back() == look)) looks.push_back(look);
        });
        watcher.setEnabled(true);
        if (c.sewing) press(8);
        for (int i = 0; i < 200 && (askedAt < 0 || remoteDisplayOn == 1); ++i) runFor(100);
        runFor(1000);
        watcher.setEnabled(false);
        setDialogBackend(&dialogs());
        ASSERT_GE(askedAt, 0);
        EXPECT_EQ(remoteDisplayOn, 0);
        EXPECT_EQ(currentScreen, kIdleScreen);
        ASSERT_EQ(noted.messages.size(), 1u);
        EXPECT_EQ(noted.messages[0].first, "Sewing Stopped");
        ASSERT_FALSE(looks.empty());
        EXPECT_NE(looks.back().title.find("REMOTE DISPLAY OFF"), std::string::npos) << looks.back();
        const auto goingOff = [](const PanelLook& look) {
          return look.footer.rfind("DISPLAY GOING OFF", 0) == 0 ||
                 look.title.find("REMOTE DISPLAY OFF") != std::string::npos;
        };
        const PanelLook* said = nullptr;
        for (const PanelLook& look : looks) {
          if (goingOff(look)) {
            said = &look;
            break;
          }
        }
        ASSERT_NE(said, nullptr);
        EXPECT_LE(said->ms, kAnswerMs) << *said;
        // Once said, the panel says so (or is blank, the idle screen drawn) until the display
        // is off: the screen left never comes back, its title and footer included.
        const auto blank = [](const std::string& line) {
          return line.find_first_not_of(' ') == std::string::npos;
        };
        for (const PanelLook* look = said; look != &looks.back() + 1; ++look) {
          EXPECT_TRUE(goingOff(*look) || (blank(look->title) && blank(look->footer))) << *look;
        }
        // The sewing screen's Stop labels may stand while the run stops (a key then is that
        // stop); no other label comes.
        for (const PanelLook& look : looks) {
          if (look.ms < kAnswerMs) continue;
          for (const std::string& label : look.labels) {
            EXPECT_EQ(label.rfind("Stop ", 0), 0u) << look;
          }
        }
        EXPECT_TRUE(window->close());
        window.reset();
        nextCase();
      }
    }
  }
}

// The motor board stops answering as the close comes: the carriage cannot be seen to stand.
// After the bounded wait the window says so and stays as it was, with the remote display and
// the stopped screen's keys.
TEST_F(StopWhileWorking, CloseWithASilentMotorBoardSaysSoAndKeepsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(readyToSew());
  dialogs().expectMessage("Machine Window", msgbox::kOk);
  stopWhen(
      Ask::closeBox,
      [&] {
        if (sewn() < 15) return false;
        machine->motor().faults().silent = true;
        return true;
      },
      [&] { press(8); });
  ASSERT_EQ(dialogs().asked().size(), 1u);
  EXPECT_NE(dialogs().asked()[0].prompt.find("did not stop"), std::string::npos);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(remoteDisplayOn, 1);
  // The panel the leave cleared is drawn again, with its keys.
  machine->display().advance();
  const SimScreen& panel = machine->display().screen();
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_EQ(panel.footer.rfind("CHOOSE HOW TO GO ON", 0), 0u) << panel.footer;
  EXPECT_TRUE(panel.keys[6].enabled);
  EXPECT_EQ(panel.keys[6].lines[0].rfind("Resume", 0), 0u) << panel.keys[6].lines[0];
  machine->motor().faults() = {};
}

// The self test sews its rectangle from the machine window's menu (the remote display off);
// the machine window is closed while the rectangle's moves are written. The rectangle stops,
// the self test window closes, then the machine window goes.
TEST_F(StopWhileWorking, CloseDuringTheSelfTestStopsItsRectangle) {
  connectCalibrated(16);
  // From the area's far corner, where the calibration left it, the operator brings the carriage
  // towards the centre, as the self test asks.
  push(-14.0, -10.0);
  window = std::make_unique<frmKestrava>();
  window->Form_Load();
  window->show();
  dialogs().expectMessage("Motor Test", msgbox::kOk);
  bool selfTestClosed = false;
  onModalShown("frmKtSelfTest", [&](QWidget& shown) {
    QPointer<QWidget> selfTest(&shown);
    static_cast<frmKtSelfTest&>(shown).btnStartSewing->click();
    for (int i = 0; i < 100 && selfTest && selfTest->isVisible(); ++i) runFor(100);
    selfTestClosed = !selfTest || !selfTest->isVisible();
  });
  const AfterTheStop after =
      stopWhen(Ask::escape, [&] { return movesWritten() >= 4; },
               [&] { window->mnuSelfTtest->trigger(); });
  report("Escape during the self test", after);
  // At most the frame under way as it was asked: the move writer's three moves.
  EXPECT_LE(after.movesWritten, after.duringFrame ? 3u : 0u);
  EXPECT_TRUE(selfTestClosed);
  EXPECT_FALSE(machine->motor().moving());
  EXPECT_FALSE(machine->motor().headRunning());
  EXPECT_EQ(sewState, 0);
  EXPECT_FALSE(window->isVisible());
}

// Manual stitching with Regulate and Record on: the record loop runs while the operator guides
// the carriage. A close ends it as key 4 of the running screen does (sure stitch and recording
// off), then the remote display ends.
TEST_F(StopWhileWorking, CloseDuringManualStitchingSwitchesTheHeadOff) {
  installManualStitching();
  connectCalibrated(16);
  ASSERT_NO_FATAL_FAILURE(openWindowWithRemoteDisplay());
  press(5);  // manual stitching
  toggleRegulate();  // key 1 of the screen, which the shipped screen file leaves disabled
  ASSERT_TRUE(manualRegulateOn);
  press(5);  // Record on
  machine->motor().clearLogs();
  const AfterTheStop after = stopWhen(
      Ask::escape, [&] { return currentScreen == kManualRunningScreen && recordModeOn != 0; },
      [&] { press(8); });
  report("Escape during manual stitching", after);
  const std::vector<std::string> log = machine->motor().commandLog();
  const auto at = [&log](const std::string& command) {
    return std::find(log.begin(), log.end(), command) - log.begin();
  };
  ASSERT_LT(at("SURE STITCH ON"), static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_LT(at("SURE STITCH ON"), at("SURE STITCH OFF"));
  EXPECT_LT(at("SURE STITCH OFF"), static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_LT(at("RECORD ON"), at("RECORD OFF"));
  EXPECT_LT(at("RECORD OFF"), static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_EQ(remoteDisplayOn, 0);
  EXPECT_EQ(currentScreen, kIdleScreen);
}

// The display board is lost mid-section (its cable out), heads 7, 16 and 22: its stop key can
// no longer be read, so the run stops at once. Before the reconnect closes the boards the
// carriage stands and the head is off: nothing works behind its messages, nothing more is
// written, and the head is off within half a second of the loss.
TEST_F(StopWhileWorking, ALostDisplayBoardStopsTheRun) {
  for (int model : {7, 16, 22}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(false, model));
    dialogs().expectMessage("Farnolia", msgbox::kOk,
                            "USB Disconnected - Check the Connection and then click OK");
    dialogs().expectMessage("Farnolia", msgbox::kCancel,
                            "Unable to reconnect USB - Check Cables and Power");
    MachineWatchingDialogs watching(dialogs(), machine->motor());
    setDialogBackend(&watching);
    std::size_t movesAtTheLoss = 0;
    std::int64_t lostAt = 0, lastHead = 0;
    watcher.setInterval(1);
    watcher.onTick([&] {
      if (movesAtTheLoss != 0) {
        if (machine->motor().headRunning()) lastHead = tickCount();
        return;
      }
      if (sewn() < 15) return;
      movesAtTheLoss = movesWritten();
      lostAt = lastHead = tickCount();
      machine->display().unplug();
    });
    watcher.setEnabled(true);
    press(8);
    runFor(5000);
    watcher.setEnabled(false);
    setDialogBackend(&dialogs());
    dialogs().verifyAndReset();
    ASSERT_NE(movesAtTheLoss, 0u);
    EXPECT_EQ(watching.machineWorkedBehind, std::vector<std::string>{});
    EXPECT_EQ(watching.messages, 2);
    EXPECT_LE(movesWritten() - movesAtTheLoss, 3u);
    EXPECT_LT(lastHead - lostAt, 500);
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(sewState, 0);
    std::cout << "[ lost     ] head " << model << ": head off " << lastHead - lostAt
              << " ms after the display board was lost\n";
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
