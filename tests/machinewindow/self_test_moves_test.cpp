// The self test's carriage moves on the simulated boards, on the link's timing, with the fake
// clock, for heads 7, 16 and 22: the rectangle is sewn whole with the head running through every
// move, and the motors go off with the carriage standing; the Run Test's move is carried out
// before the motors go off; a key of the display board (or the window's Stop) stops either
// within half a second with the head off; a fault of the link stops them and is said on the
// display board and in the window. An answer of the board as late as a sound cable brings it
// stops neither: the test goes on once it came.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_fixture.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/frm_kt_self_test.h"
#include "machinewindow/self_test.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sim/motor_timeline.h"
#include "support/head_over_a_standing_carriage.h"
#include "support/motors_let_go.h"
#include "support/sewn_piece.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

constexpr int kHeads[] = {7, 16, 22};
// Where the moves along a long side of the rectangle end, in counts from its start.
constexpr int kLongSideEnds[] = {0, 100, 200, 300, 400, 500, 1800, 1900, 2000, 2100, 2200, 2300};
constexpr int kShortSide = 230;
constexpr std::int64_t kStopWithinMs = 500;
// The panel says the machine stops this soon after a key that stops a test.
constexpr std::int64_t kStoppingShownWithinMs = 300;

std::string sewLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  return "sew " + std::to_string(x1) + "," + std::to_string(y1) + " -> " + std::to_string(x2) +
         "," + std::to_string(y2);
}

// The stitches of the rectangle from (x0, y0), as the board logs them: one a move of some length.
std::vector<std::string> rectangleStitches(std::int64_t x0, std::int64_t y0) {
  std::vector<std::string> lines;
  for (std::size_t k = 1; k < std::size(kLongSideEnds); ++k) {
    lines.push_back(sewLine(x0 + kLongSideEnds[k - 1], y0, x0 + kLongSideEnds[k], y0));
  }
  lines.push_back(sewLine(x0 + 2300, y0, x0 + 2300, y0 + kShortSide));
  for (std::size_t k = 1; k < std::size(kLongSideEnds); ++k) {
    lines.push_back(sewLine(x0 + 2300 - kLongSideEnds[k - 1], y0 + kShortSide,
                            x0 + 2300 - kLongSideEnds[k], y0 + kShortSide));
  }
  lines.push_back(sewLine(x0, y0 + kShortSide, x0, y0));
  return lines;
}

// The pieces sewn go round the rectangle from (x0, y0) once: each on its outline, each from
// where the one before ended, from the start back to it, their lengths the outline's.
void expectTheRectangleSewnRound(const std::vector<std::string>& sewn, std::int64_t x0,
                                 std::int64_t y0) {
  const std::int64_t x1 = x0 + 2300, y1 = y0 + kShortSide;
  long long atX = x0, atY = y0, length = 0;
  for (const std::string& line : sewn) {
    const std::optional<SewnPiece> piece = sewnPiece(line);
    ASSERT_TRUE(piece) << line;
    EXPECT_TRUE(piece->x1 == atX && piece->y1 == atY) << line << " after " << atX << "," << atY;
    const bool alongX = piece->y1 == piece->y2 && (piece->y1 == y0 || piece->y1 == y1);
    const bool alongY = piece->x1 == piece->x2 && (piece->x1 == x0 || piece->x1 == x1);
    EXPECT_TRUE(alongX || alongY) << line << " off the rectangle";
    length += std::llabs(piece->x2 - piece->x1) + std::llabs(piece->y2 - piece->y1);
    atX = piece->x2;
    atY = piece->y2;
  }
  EXPECT_TRUE(atX == x0 && atY == y0) << "ends at " << atX << "," << atY;
  EXPECT_EQ(length, 2 * (2300 + kShortSide));
}

// What the board's record shows of the carriage and the head from `from` on.
struct AfterTheAsk {
  std::int64_t headOffMs = 0;    // until the head went off (0: it was off already)
  std::int64_t standingMs = 0;   // until the carriage last moved
};

class SelfTestMoves : public PanelOnSim {
 protected:
  void TearDown() override {
    watcher.setEnabled(false);
    window.reset();
    setKeyPollEnabled(false);
    if (machine) machine->motor().setTimeline(nullptr);
    sewingAreaWidth = sewingAreaHeight = 0;
    limitSwitchStatus = 0;
    motorsEnabled = false;
    sewState = 0;
    clearStopForFreshStart();
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    runWriter() = MoveWriter{};
    dialogs().verifyAndReset();
    PanelOnSim::TearDown();
  }

  // The self test window open on head `model`, the boards on the link's timing, the display
  // board's keys read by the key poll as the machine window has it while the self test is open,
  // and the motor board's record begun.
  void open(int model) {
    window.reset();
    if (machine) {
      machine->motor().setTimeline(nullptr);
      closeDevices();
    }
    connect(model);
    installShippedPanel();
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    setKeyPollEnabled(true);
    window = std::make_unique<frmKtSelfTest>();
    runFor(300);
    machine->motor().clearLogs();
    timeline = recordTimeline(machine->motor());
  }

  // Clicks the button, answering the question that asks for the carriage to be centred; runs on
  // a while afterwards.
  void clickTest(QPushButton* button) {
    dialogs().expectMessage("Motor Test", msgbox::kOk);
    button->click();
    runFor(2000);
  }

  std::vector<std::string> sewn() const {
    std::vector<std::string> lines;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  bool eventLogged(const std::string& text) const {
    const auto& log = machine->motor().eventLog();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& e) { return e.find(text) != std::string::npos; });
  }

  // The motors were let go only with the carriage standing (expectMotorsLetGoStanding).
  void expectLetGoStanding() {
    expectMotorsLetGoStanding(*timeline, machine->motor());
  }

  // The head and the carriage after `askedAt`, from the board's record.
  AfterTheAsk afterTheAsk(std::int64_t askedAt) const {
    AfterTheAsk after;
    for (const MotorTimeline::HeadChange& change : timeline->headChanges()) {
      if (change.at >= askedAt && !change.running) {
        after.headOffMs = change.at - askedAt;
        break;
      }
    }
    for (const MotorTimeline::Move& move : timeline->moves()) {
      if (move.steps > 0) after.standingMs = std::max(after.standingMs, move.end - askedAt);
    }
    return after;
  }

  // The motor board's answer to its next position question comes lateMs late.
  void answerLate(std::int64_t lateMs) {
    SimFaults& faults = machine->motor().faults();
    faults.lateAnswerMs = lateMs;
    faults.faultAnswerTo = "^RM";
  }
  // The moment to make an answer late: the rectangle's long side at speed.
  bool longSideUnderWay() { return machine->motor().moving() && sewn().size() >= 4; }
  // The first footer shown that says why a test stopped, kept in `seen` ("" until one shows).
  void noteAFaultFooter(std::string& seen) {
    const std::string footer = machine->display().screen().footer;
    for (const char* fault :
         {kNoPositionFooter, kNotArrivedFooter, kFrameRefusedFooter, kOffThePathFooter}) {
      if (seen.empty() && footer.find(fault) != std::string::npos) seen = footer;
    }
  }

  // Runs `test`, asking for a stop with `ask` once `reached` holds; answers when it was asked
  // (-1: never).
  std::int64_t askWhen(const std::function<bool()>& reached, const std::function<void()>& ask,
                       const std::function<void()>& test) {
    std::int64_t askedAt = -1;
    watcher.setInterval(2);
    watcher.onTick([&] {
      if (askedAt >= 0 || !reached()) return;
      askedAt = tickCount();
      ask();
    });
    watcher.setEnabled(true);
    test();
    watcher.setEnabled(false);
    return askedAt;
  }

  std::unique_ptr<frmKtSelfTest> window;
  std::shared_ptr<MotorTimeline> timeline;
  Timer watcher;
};

// Every move of the rectangle carried out with the head running, from its first to its last,
// then the head off and the motors off with the carriage standing where it began; then the Run
// Test's move carried out before the motors go off.
TEST_F(SelfTestMoves, TheRectangleIsSewnWholeAndTheMotorsGoOffStanding) {
  for (int model : kHeads) {
    SCOPED_TRACE("head " + std::to_string(model));
    open(model);
    const std::array<std::int64_t, 2> start = machine->motor().motorCounters();
    clickTest(window->btnStartSewing);
    EXPECT_EQ(sewn(), rectangleStitches(start[0], start[1]));
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_EQ(runs.size(), 1u);
    std::int64_t longestStand = 0;
    for (const MotorTimeline::Stand& stand : timeline->standsWithin(runs[0])) {
      longestStand = std::max(longestStand, stand.ms());
    }
    for (const MotorTimeline::Move& move : timeline->moves()) {
      if (move.steps == 0) continue;
      EXPECT_LE(runs[0].on, move.start);
      EXPECT_GE(runs[0].off, move.end);
    }
    EXPECT_EQ(machine->motor().motorCounters(), start);
    expectLetGoStanding();
    std::int64_t firstMoveAt = -1;
    for (const MotorTimeline::Move& move : timeline->moves()) {
      if (move.steps > 0 && firstMoveAt < 0) firstMoveAt = move.start;
    }
    std::cout << "[ rectangle] head " << model << ": head on " << firstMoveAt - runs[0].on
              << " ms before the carriage set off, off " << runs[0].off - timeline->moves().back().end
              << " ms after it stood; longest stand between moves " << longestStand << " ms\n";

    // The Run Test: the diagonal move carried out, then the encoders read and the motors off.
    timeline = recordTimeline(machine->motor());
    machine->motor().clearLogs();
    clickTest(window->btnRunMotors);
    EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{2300, 2300}));
    EXPECT_EQ(window->Label1[0]->text(), "X:  2300");
    expectLetGoStanding();
  }
}

// A stop asked after an earlier action's own stop had been made (the 8-series head's answer
// damaged on the cable as a run's stop asks the head why, a fault of the link while nothing
// ran) belongs to no action of the self test: its rectangle, started by its own step as well as
// by the window's button, is sewn whole all the same.
TEST_F(SelfTestMoves, AStopLeftAskedBeforeTheTestIsNotTheTests) {
  for (const StopCause cause : {StopCause::headFault, StopCause::linkFault}) {
    for (int model : kHeads) {
      SCOPED_TRACE("head " + std::to_string(model) + ", cause " +
                   std::to_string(static_cast<int>(cause)));
      open(model);
      const std::array<std::int64_t, 2> start = machine->motor().motorCounters();
      askStop(cause);
      dialogs().expectMessage("Motor Test", msgbox::kOk);
      sewTestRectangle();
      runFor(2000);
      EXPECT_EQ(sewn(), rectangleStitches(start[0], start[1]));
      EXPECT_EQ(faultFlag, 0);
    }
  }
}

// The display as it shows now: the footer and the eight labels, the blanks that pad them gone.
struct PanelNow {
  std::string footer;
  std::array<std::string, 8> labels;
};
std::string withoutPadding(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
PanelNow panelNow(SimDisplayBoard& display) {
  display.advance();
  PanelNow now;
  now.footer = withoutPadding(display.screen().footer);
  for (std::size_t k = 0; k < 8; ++k) {
    const SimKeyLabel& key = display.screen().keys[k];
    now.labels[k] = withoutPadding(withoutPadding(key.lines[0]) + " " + withoutPadding(key.lines[1]));
  }
  return now;
}

// A key of the display board (or the window's Stop, which the button that started the test
// becomes) at moments of the rectangle and of the Run Test: within half a second the head is
// off and the carriage stands; nothing more is written, the motors go off with the carriage
// standing, and no message tells of a fault. While the carriage moves every key of the panel
// reads Stop; the panel says the machine stops within 0.3 s of the key (or the click), and once
// the test is over and no press counts as its stop any more, the test's own labels and footer
// are back.
TEST_F(SelfTestMoves, AKeyStopsTheTestWithinHalfASecond) {
  struct Moment {
    const char* what;
    bool runTest;
    std::size_t sewnBefore;  // stitches sewn when it is asked
    int key;                 // the display board's key; 0: the window's Stop
  };
  const Moment moments[] = {
      {"head started, first stitch", false, 1, 3},
      {"long side at speed", false, 6, 8},
      {"short side", false, 12, 1},
      {"last stitch", false, 23, 5},
      {"long side, Stop clicked", false, 8, 0},
      {"Run Test under way", true, 0, 6},
  };
  AfterTheAsk worst;
  std::int64_t worstStoppingMs = 0;
  for (int model : kHeads) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string("head ") + std::to_string(model) + ", " + moment.what);
      open(model);
      const std::array<std::int64_t, 2> start = machine->motor().motorCounters();
      QPushButton* button = moment.runTest ? window->btnRunMotors : window->btnStartSewing;
      SimDisplayBoard& display = machine->display();
      const PanelNow atRest = panelNow(display);
      ASSERT_EQ(atRest.labels[0], "Key 1");
      // Before the key: whether every reading while the carriage moved found every key
      // labelled Stop. After it: when the panel first said the machine stops.
      bool movedUnderStops = false, movedUnderOtherLabels = false;
      std::int64_t stoppingAt = -1;
      std::int64_t keyAt = -1;
      Timer panelWatch;
      panelWatch.setInterval(1);
      panelWatch.onTick([&] {
        const PanelNow now = panelNow(display);
        if (keyAt < 0) {
          if (!machine->motor().moving()) return;
          const bool allStops = std::all_of(now.labels.begin(), now.labels.end(),
                                            [](const std::string& l) { return l == "Stop"; });
          (allStops ? movedUnderStops : movedUnderOtherLabels) = true;
        } else if (stoppingAt < 0 && now.footer == kStoppingFooter) {
          stoppingAt = tickCount();
        }
      });
      panelWatch.setEnabled(true);
      const std::int64_t askedAt = askWhen(
          [&] {
            return machine->motor().moving() &&
                   (moment.runTest || sewn().size() >= moment.sewnBefore);
          },
          [&] {
            keyAt = tickCount();
            if (moment.key != 0) {
              machine->display().pressKey(moment.key);
            } else {
              EXPECT_EQ(button->text(), "Stop");
              button->click();
            }
          },
          [&] { clickTest(button); });
      panelWatch.setEnabled(false);
      ASSERT_GE(askedAt, 0) << "the moment never came";
      EXPECT_TRUE(movedUnderStops);
      EXPECT_FALSE(movedUnderOtherLabels) << "a key read other than Stop while the carriage moved";
      EXPECT_GE(stoppingAt, 0) << "the panel never said the machine stops";
      if (stoppingAt >= 0) {
        EXPECT_LE(stoppingAt - keyAt, kStoppingShownWithinMs);
      }
      worstStoppingMs = std::max(worstStoppingMs, stoppingAt - keyAt);
      runFor(kStopBurstGapMs + 500);
      const PanelNow overAfterIt = panelNow(display);
      EXPECT_EQ(overAfterIt.labels, atRest.labels);
      EXPECT_EQ(overAfterIt.footer, atRest.footer);
      const AfterTheAsk after = afterTheAsk(askedAt);
      EXPECT_LE(after.headOffMs, kStopWithinMs);
      EXPECT_LE(after.standingMs, kStopWithinMs);
      // Stopped short: the rectangle not whole; the Run Test's move not carried out, and nothing
      // measured.
      if (moment.runTest) {
        EXPECT_NE(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{2300, 2300}));
        EXPECT_EQ(window->Label1[0]->text(), "X:");
      } else {
        EXPECT_NE(sewn(), rectangleStitches(start[0], start[1]));
      }
      expectLetGoStanding();
      EXPECT_EQ(dialogs().asked().size(), 1u);  // the question only
      worst.headOffMs = std::max(worst.headOffMs, after.headOffMs);
      worst.standingMs = std::max(worst.standingMs, after.standingMs);
      dialogs().verifyAndReset();
    }
  }
  std::cout << "[ stop     ] worst: head off " << worst.headOffMs << " ms, carriage standing "
            << worst.standingMs << " ms, STOPPING shown " << worstStoppingMs
            << " ms after the key\n";
}

// One position answer of the motor board's late while the rectangle is sewn, on heads 7, 16
// and 22: as late as a sound cable brings it (600-800 ms), the carriage and the head stop
// meanwhile (the head never runs over a standing carriage for over half a second), and once it
// came the rectangle is sewn on from where the carriage stands, whole, with no footer or
// message of a fault. Later than a sound cable's worst, the test stops as for a board that
// does not answer, and says so.
TEST_F(SelfTestMoves, AnAnswerASoundCableBringsLateNeverStopsTheRectangle) {
  constexpr std::int64_t kBeyondASoundCableMs = 2500;
  for (int model : kHeads) {
    for (const std::int64_t lateMs : {std::int64_t{600}, std::int64_t{800}, kBeyondASoundCableMs}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", " + std::to_string(lateMs) + " ms late");
      const bool faultSaid = lateMs == kBeyondASoundCableMs;
      open(model);
      const std::array<std::int64_t, 2> start = machine->motor().motorCounters();
      std::string faultFooter;
      Timer look;
      look.setInterval(1);
      look.onTick([&] { noteAFaultFooter(faultFooter); });
      look.setEnabled(true);
      if (faultSaid) dialogs().expectMessage("Motor Test", msgbox::kOk);
      const std::int64_t struckAt = askWhen([&] { return longSideUnderWay(); },
                                            [&] { answerLate(lateMs); },
                                            [&] { clickTest(window->btnStartSewing); });
      look.setEnabled(false);
      ASSERT_GE(struckAt, 0) << "the moment never came";
      EXPECT_TRUE(machine->motor().faults().faultAnswerTo.empty())
          << "the question never went out";
      const std::vector<std::string>& commands = machine->motor().commandLog();
      EXPECT_NE(std::find(commands.begin(), commands.end(), "STOP"), commands.end())
          << "the carriage never stopped for the answer";
      EXPECT_LE(longestHeadOverAStandingCarriage(*timeline), kStopWithinMs);
      expectLetGoStanding();
      if (faultSaid) {
        EXPECT_NE(faultFooter.find(kNoPositionFooter), std::string::npos) << faultFooter;
        ASSERT_EQ(dialogs().asked().size(), 2u);
        EXPECT_NE(dialogs().asked()[1].prompt.find("did not answer"), std::string::npos)
            << dialogs().asked()[1].prompt;
      } else {
        EXPECT_EQ(faultFooter, "");
        EXPECT_EQ(dialogs().asked().size(), 1u);  // the question only
        expectTheRectangleSewnRound(sewn(), start[0], start[1]);
      }
      dialogs().verifyAndReset();
    }
  }
}

// A key of the display board pressed while the rectangle waits for an answer 800 ms late (the
// carriage halted and the head off): before the answer came, or as it comes. The test stops as
// the key asked, within half a second, the panel saying so within 0.3 s, and no footer or
// message says the board did not answer: it did.
TEST_F(SelfTestMoves, AKeyWhileTheTestWaitsForALateAnswerStopsItWithoutAFault) {
  for (int model : kHeads) {
    for (const std::int64_t keyAfterMs : {50, 450, 780}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", the key " + std::to_string(keyAfterMs) +
                   " ms after the test's own STOP");
      open(model);
      std::string faultFooter;
      std::int64_t ownStopAt = -1, keyAt = -1, stoppingAt = -1;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        noteAFaultFooter(faultFooter);
        if (keyAt >= 0 && stoppingAt < 0 &&
            panelNow(machine->display()).footer == kStoppingFooter) {
          stoppingAt = tickCount();
        }
        const std::vector<std::string>& commands = machine->motor().commandLog();
        const bool stopSent = std::find(commands.begin(), commands.end(), "STOP") != commands.end();
        if (ownStopAt < 0 && stopSent) ownStopAt = tickCount();
        if (ownStopAt >= 0 && keyAt < 0 && tickCount() >= ownStopAt + keyAfterMs &&
            machine->display().pressKey(4)) {
          keyAt = tickCount();
        }
      });
      look.setEnabled(true);
      const std::int64_t struckAt =
          askWhen([&] { return longSideUnderWay(); },
                  [&] {
                    machine->motor().clearLogs();
                    answerLate(800);
                  },
                  [&] { clickTest(window->btnStartSewing); });
      look.setEnabled(false);
      ASSERT_GE(struckAt, 0) << "the moment never came";
      ASSERT_GE(keyAt, 0) << "the test never stopped for the late answer";
      EXPECT_GE(stoppingAt, 0) << "the panel never said the machine stops";
      if (stoppingAt >= 0) {
        EXPECT_LE(stoppingAt - keyAt, kStoppingShownWithinMs);
      }
      EXPECT_EQ(faultFooter, "");
      EXPECT_EQ(dialogs().asked().size(), 1u);  // the question only
      const AfterTheAsk after = afterTheAsk(keyAt);
      EXPECT_LE(after.headOffMs, kStopWithinMs);
      EXPECT_LE(after.standingMs, kStopWithinMs);
      EXPECT_LE(longestHeadOverAStandingCarriage(*timeline), kStopWithinMs);
      expectLetGoStanding();
      dialogs().verifyAndReset();
    }
  }
}

// The 8-series head cuts the thread once the rectangle is sewn whole. The cut's steps are the
// head's own time and run their whole course whatever is pressed, but the panel is never left
// mute meanwhile: within 0.3 s of the motors going off its footer says a key stops after the
// cut, a key of the panel (or the window's Stop) pressed in the cut is answered within 0.3 s by
// the footer that says the stop comes once it is done, and within 0.3 s of the cut's last step
// the test's own labels come back (then its footer, and the window's button reads as before);
// meanwhile no key reads Stop over the standing machine once the labels are redrawn after the
// CUT (eight lines, some 0.4 s). The head is left at the operator's tension, not the cut's 0.40, even where none is set.
TEST_F(SelfTestMoves, AKeyInTheCutAfterTheRectangleIsAnswered) {
  struct Press {
    const char* what;
    int key;  // the display board's key; 0: the window's Stop; -1: none
    // The operator's tension, as the machine window loads it for this head ("": the tension
    // file holds none), and the tension the head is left at.
    const char* tension;
    const char* tensionAfter;
  };
  const Press presses[] = {{"no key", -1, "0.28", "0.28"},
                           {"panel key 3", 3, "0.28", "0.28"},
                           {"window's Stop", 0, "0.28", "0.28"},
                           {"no tension set", -1, "", kDefaultTension}};
  constexpr std::int64_t kAnsweredWithinMs = 300;
  // The display board takes some 50 ms a line on the link's timing: eight labels and the footer.
  constexpr std::int64_t kRedrawnWithinMs = 600;
  constexpr std::int64_t kKeyAfterMotorsOffMs = 1400;
  // CUT THREAD, its 6000 ms, the tension at 0.40 for 500 ms, then the operator's own tension.
  constexpr std::int64_t kCutToLastTensionMs = 6500;
  constexpr std::int64_t kLastTensionHeldMs = 500;
  const std::string tensionBefore = currentTension;
  const auto tensionBack = qScopeGuard([&] { currentTension = tensionBefore; });
  for (const Press& press : presses) {
    SCOPED_TRACE(press.what);
    currentTension = press.tension;
    open(22);
    SimDisplayBoard& display = machine->display();
    const PanelNow atRest = panelNow(display);
    const QString caption = window->btnStartSewing->text();
    bool engagedSeen = false;
    std::int64_t motorsOffAt = -1, keyAt = -1, cutSaidAt = -1, stoppingAt = -1;
    std::int64_t cutAt = -1, lastTensionAt = -1, backAt = -1, firstBackAt = -1;
    std::size_t commandsSeen = 0;
    // The first moment in the cut a key read Stop with the labels redrawn since the CUT.
    std::int64_t stopLabelInTheCutAt = -1;
    Timer watch;
    watch.setInterval(1);
    watch.onTick([&] {
      const std::int64_t now = tickCount();
      const std::vector<std::string>& commands = machine->motor().commandLog();
      for (; commandsSeen < commands.size(); ++commandsSeen) {
        if (commands[commandsSeen] == "CUT THREAD") cutAt = now;
        if (commands[commandsSeen].rfind("SET TENSION", 0) == 0) lastTensionAt = now;
      }
      engagedSeen = engagedSeen || machine->motor().engaged();
      if (!engagedSeen) return;
      if (motorsOffAt < 0 && !machine->motor().engaged()) motorsOffAt = now;
      if (motorsOffAt < 0) return;
      const PanelNow panel = panelNow(display);
      if (cutSaidAt < 0 && panel.footer == kStopsAfterTheCutFooter) cutSaidAt = now;
      if (keyAt >= 0 && stoppingAt < 0 && panel.footer == kStoppingAfterTheCutFooter) {
        stoppingAt = now;
      }
      const bool labelsRedrawnInTheCut =
          cutAt >= 0 && now > cutAt + kRedrawnWithinMs && firstBackAt < 0;
      if (labelsRedrawnInTheCut && stopLabelInTheCutAt < 0 &&
          std::count(panel.labels.begin(), panel.labels.end(), kStopLabel) > 0) {
        stopLabelInTheCutAt = now;
      }
      if (firstBackAt < 0 && panel.labels[0] == atRest.labels[0]) firstBackAt = now;
      if (backAt < 0 && panel.labels == atRest.labels && panel.footer == atRest.footer &&
          window->btnStartSewing->text() == caption) {
        backAt = now;
      }
      if (press.key < 0 || keyAt >= 0 || now < motorsOffAt + kKeyAfterMotorsOffMs) return;
      keyAt = now;
      if (press.key > 0) {
        display.pressKey(press.key);
      } else {
        EXPECT_EQ(window->btnStartSewing->text(), "Stop");
        window->btnStartSewing->click();
      }
    });
    watch.setEnabled(true);
    clickTest(window->btnStartSewing);
    runFor(1000);
    watch.setEnabled(false);

    ASSERT_GE(motorsOffAt, 0);
    ASSERT_GE(cutAt, motorsOffAt);
    EXPECT_GE(lastTensionAt - cutAt, kCutToLastTensionMs) << "the cut was cut short";
    EXPECT_EQ(machine->motor().head().tension, press.tensionAfter);
    EXPECT_GE(cutSaidAt, 0) << "the panel never said a key stops after the cut";
    EXPECT_LT(stopLabelInTheCutAt, 0)
        << "a key read Stop " << stopLabelInTheCutAt - cutAt << " ms after the CUT";
    if (cutSaidAt >= 0) {
      EXPECT_LE(cutSaidAt - motorsOffAt, kAnsweredWithinMs);
    }
    if (press.key >= 0) {
      ASSERT_GE(keyAt, 0);
      EXPECT_LT(keyAt, cutAt + kCutToLastTensionMs) << "the key came after the cut";
      EXPECT_GE(stoppingAt, 0) << "the key in the cut was never answered";
      if (stoppingAt >= 0) {
        EXPECT_LE(stoppingAt - keyAt, kAnsweredWithinMs);
      }
    }
    const std::int64_t cutEndsAt = lastTensionAt + kLastTensionHeldMs;
    ASSERT_GE(firstBackAt, 0) << "the test's labels never came back";
    EXPECT_GE(firstBackAt, cutEndsAt);
    EXPECT_LE(firstBackAt - cutEndsAt, kAnsweredWithinMs);
    ASSERT_GE(backAt, 0) << "the test's panel and button never came back whole";
    EXPECT_LE(backAt - cutEndsAt, kRedrawnWithinMs);
    EXPECT_EQ(dialogs().asked().size(), 1u);  // the question only
    dialogs().verifyAndReset();
  }
}

// A frame of moves damaged on the cable (the board refuses it) and a board that falls silent
// part way: the test stops, the carriage standing, head and motors off, and both the display
// board and the window say why.
TEST_F(SelfTestMoves, AFaultOfTheLinkStopsTheTestAndIsSaid) {
  struct Fault {
    const char* what;
    std::function<void(SimFaults&)> strike;
    const char* footer;
  };
  const Fault faults[] = {
      {"a frame refused", [](SimFaults& f) { f.refuseMovesFrame = 1; }, "MOTOR LINK ERROR"},
      {"the board silent", [](SimFaults& f) { f.silent = true; }, "NO CARRIAGE REPLY"},
  };
  for (int model : kHeads) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string("head ") + std::to_string(model) + ", " + fault.what);
      open(model);
      dialogs().expectMessage("Motor Test", msgbox::kOk);
      const std::int64_t askedAt =
          askWhen([&] { return sewn().size() >= 3; },
                  [&] { fault.strike(machine->motor().faults()); },
                  [&] { clickTest(window->btnStartSewing); });
      ASSERT_GE(askedAt, 0) << "the moment never came";
      machine->motor().faults() = {};
      runFor(500);
      ASSERT_EQ(dialogs().asked().size(), 2u);
      EXPECT_NE(dialogs().asked()[1].prompt.find("stopped"), std::string::npos)
          << dialogs().asked()[1].prompt;
      EXPECT_NE(machine->display().screen().footer.find(fault.footer), std::string::npos)
          << machine->display().screenText();
      EXPECT_LT(sewn().size(), rectangleStitches(0, 0).size());
      EXPECT_FALSE(machine->motor().moving());
      EXPECT_FALSE(machine->motor().headRunning());
      EXPECT_FALSE(machine->motor().engaged());
      dialogs().verifyAndReset();
    }
  }
}

}  // namespace
}  // namespace farnolia
