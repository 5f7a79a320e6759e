// Keys pressed at every moment of a run on the simulated boards, on the link's own timing, heads
// 7, 16 and 22, one key or a burst of them 80 ms apart: on the sewing screen every key stops;
// a key pressed during a stop, or before the screen the run ends on stands whole, never acts as
// a key of that screen; no stop is left asked when a run ends, and the next start sews.

#include "whole_run_fixture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace farnolia {
namespace {

// A command the motor board takes this long after a key was pressed may have been written
// before the program could read the key: the key's bytes reach the program within 17 ms (the
// adapter's latency timer), and the board acts on a frame once the 50 ms pause after it is over.
constexpr std::int64_t kWrittenBeforeTheKeyCouldBeReadMs = 70;

struct Press {
  int key;
  std::int64_t afterMs;
};

// One key, or Stop and then the keys the stopped screen has Resume, Cut Thread and Resume
// Without Tie-Off on and the done screen Cut Thread, Go To Start and Sew Again, 80 ms apart.
const std::vector<Press> kOneKey = {{8, 0}};
const std::vector<Press> kABurst = {{1, 0}, {3, 80}, {7, 160}, {2, 240}, {8, 320}};

class RunKeys : public WholeRun {
 protected:
  // Once `moment` holds (looked at every millisecond while the run goes on), the keys are
  // pressed, each `afterMs` after the first.
  void pressAt(std::function<bool()> moment, std::vector<Press> presses) {
    firstKeyAt_ = -1;
    pressed_ = 0;
    keys_.setInterval(1);
    keys_.onTick([this, moment = std::move(moment), presses = std::move(presses)] {
      if (firstKeyAt_ < 0) {
        if (!moment()) return;
        firstKeyAt_ = tickCount();
        commandsBeforeTheKey_ = takenAt_.size();
      }
      if (tickCount() - firstKeyAt_ < presses[pressed_].afterMs) return;
      if (machine->display().pressKey(presses[pressed_].key)) ++pressed_;
      if (pressed_ == presses.size()) keys_.setEnabled(false);
    });
    keys_.setEnabled(true);
  }

  // Notes, every millisecond, when the motor board takes each command.
  void watchTheMotorBoard() {
    takenAt_.clear();
    watch_.setInterval(1);
    watch_.onTick([this] {
      while (takenAt_.size() < machine->motor().commandLog().size()) {
        takenAt_.push_back(tickCount());
      }
    });
    watch_.setEnabled(true);
  }

  // Nothing the key could have stopped went on: once it could be read, the board took no SEW ON
  // and no CUT, and no move after the STOP that stood the carriage; a run that was done when the
  // key came takes no STOP and no move at all.
  void expectNothingStartedAfterTheKey(bool runWasDone) {
    watch_.onTick([] {});
    bool halted = false;
    for (std::size_t n = commandsBeforeTheKey_; n < takenAt_.size(); ++n) {
      const std::string& command = machine->motor().commandLog()[n];
      const std::int64_t ms = takenAt_[n] - firstKeyAt_;
      halted = halted || command.rfind("STOP", 0) == 0;
      const bool written = ms > kWrittenBeforeTheKeyCouldBeReadMs;
      const bool started = command.rfind("SEW ON", 0) == 0 || command.rfind("CUT", 0) == 0;
      const bool moved = command.rfind("MOVE", 0) == 0 && (halted || runWasDone);
      EXPECT_FALSE((written && started) || moved || (runWasDone && halted))
          << command << " taken " << ms << " ms after the key";
    }
  }

  // Until the key's action (the run and its stop) is over.
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  std::size_t cutsTaken() {
    std::size_t cuts = 0;
    for (const std::string& command : machine->motor().commandLog()) {
      cuts += command.rfind("CUT", 0) == 0;
    }
    return cuts;
  }

  bool inRow(int row) {
    return std::abs(machine->motor().positionInches()[1] - rowY(row)) < 0.01;
  }

  // The run started again as the operator starts it after going to the start: key 8 of the
  // at-start screen jogs to the first stitch and sews the pattern to its end.
  void expectTheNextStartSews() {
    loadktScreen(kAtStartScreen);
    runFor(1000);
    const std::size_t before = sewnCount();
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilIdle();
    EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
    EXPECT_GE(sewnCount() - before, static_cast<std::size_t>(lastStitch));
  }

  Timer keys_, watch_;
  std::int64_t firstKeyAt_ = -1;
  std::size_t pressed_ = 0;
  std::vector<std::int64_t> takenAt_;
  std::size_t commandsBeforeTheKey_ = 0;
};

// A stop asked while nothing ran, so that no stop took it up (here the 8-series head's thread
// fault, read while the carriage stood, as when the remote display starts), does not stop the
// next start from a key once the thread is mended: the jog to the first stitch and the run go on.
TEST_F(RunKeys, AStopLeftAskedWhileNothingRanDoesNotStopTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(22, sectionsPattern(1, 40)));
  ASSERT_TRUE(jogCarriageTo(3000, 3000));
  machine->motor().head().threadBroken = true;
  queryHead();
  runFor(500);
  ASSERT_EQ(faultFlag, 1);
  machine->motor().head().threadBroken = false;
  ASSERT_TRUE(machine->display().pressKey(8));
  runFor(1000);
  runUntilIdle();
  EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
  expectEveryStitchOnce();
}

// A stop pressed mid-row whose key byte the display cable lost leaves the byte that ends its
// message alone on the board. The stop the operator presses next, 1.5 s or 10 s later, stops the
// run as on a sound cable: the carriage stands within 0.5 s of it, on SEWING STOPPED. (The stop
// the cable struck is what the program cannot tell.)
TEST_F(RunKeys, AStopAfterOneTheDisplayCableStruckStopsTheRun) {
  constexpr std::int64_t kStandWithinMs = 500;
  for (const int model : {16, 22}) {
    for (const std::int64_t laterMs : {1500, 10000}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", the stop " + std::to_string(laterMs) +
                   " ms after the one struck");
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(1, 280)));
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(laterMs)));
      std::int64_t struckAt = -1;
      Timer struck;
      struck.setInterval(1);
      struck.onTick([&] {
        if (struckAt >= 0 || sewnCount() < 10) return;
        machine->display().faults().dropSentBytes = 1;
        ASSERT_TRUE(machine->display().pressKey(3));
        struckAt = tickCount();
      });
      struck.setEnabled(true);
      const AfterTheMoment after = followFrom(
          [&] { return struckAt >= 0 && tickCount() - struckAt >= laterMs; },
          [&] { machine->display().pressKey(3); },
          [&] {
            ASSERT_TRUE(machine->display().pressKey(8));
            runFor(1000);
            runUntilIdle();
          });
      struck.setEnabled(false);
      ASSERT_TRUE(after.came) << "the run ended before the stop";
      EXPECT_LE(after.standstillMs, kStandWithinMs);
      EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
      EXPECT_LT(sewnCount(), static_cast<std::size_t>(lastStitch));
      nextCase();
    }
  }
}

// How the run is brought to the moment of the key: started, or stopped and resumed.
enum class Before { start, resume, resumeWithoutTieOff };

struct Moment {
  const char* what;
  Before before;
  // Given the stitches sewn when the run was resumed.
  std::function<bool(std::size_t)> holds;
  bool endsDone;  // the key comes once the run has nothing left to do
};

// Two sections of 40 stitches at about 2.4 in/s, two tie-off passes, a cut at every trim: the
// sewn path holds 2 START passes, 40 stitches and 2 END passes a section.
class KeysAtMoments : public RunKeys {
 protected:
  static constexpr std::size_t kSewnASection = 44;

  // Whether `now` has held, looked at every millisecond, for `ms`.
  bool heldFor(bool now, std::int64_t ms) {
    if (!now) heldSince_ = -1;
    if (now && heldSince_ < 0) heldSince_ = tickCount();
    return now && tickCount() - heldSince_ >= ms;
  }
  std::int64_t heldSince_ = -1;

  // Whether, since the sewing screen was made current, the board has taken the question asked
  // before the head starts (where the carriage stands, and its switches) and no SEW ON; the
  // board's answers from the sewing screen on come 150 ms late, so that the key comes while the
  // program waits for the answer.
  bool askedBeforeTheHeadStarts() {
    if (currentScreen != kSewingScreen) sewingShownAt_ = -1;
    if (currentScreen == kSewingScreen && sewingShownAt_ < 0) {
      sewingShownAt_ = tickCount();
      machine->motor().faults().sendDelayMs = 150;
    }
    const std::vector<std::string>& log = machine->motor().commandLog();
    return sewingShownAt_ >= 0 && !log.empty() && takenAt_.size() == log.size() &&
           takenAt_.back() > sewingShownAt_ &&
           log.back().rfind("REPORT MOTOR POSITION", 0) == 0 && !machine->motor().headRunning();
  }
  std::int64_t sewingShownAt_ = -1;

  // Brings the run to the moment with one key or a burst pressed there, and checks how the run
  // ended: on the stopped screen (the done screen for a run that had nothing left to do), with
  // nothing started after the key, no stall shown, the head off and no stop left asked.
  void pressAtTheMoment(const Moment& m, int model, const std::vector<Press>& keys) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
    SewParameters.tieOffs = 2;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    watchTheMotorBoard();
    heldSince_ = sewingShownAt_ = -1;
    std::size_t sewnAtResume = 0;
    int startKey = 8;
    if (m.before != Before::start) {
      stopOnceSewn(20);
      ASSERT_TRUE(machine->display().pressKey(8));
      runFor(1000);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kStoppedScreen);
      sewnAtResume = sewnCount();
      startKey = m.before == Before::resume ? 7 : 8;
    }
    pressAt([&m, &sewnAtResume] { return m.holds(sewnAtResume); }, keys);
    ASSERT_TRUE(machine->display().pressKey(startKey));
    runFor(1000);
    runUntilIdle();
    ASSERT_EQ(pressed_, keys.size()) << "the moment never came";
    machine->motor().faults().sendDelayMs = 0;
    EXPECT_EQ(currentScreen, m.endsDone ? kDoneScreen : kStoppedScreen);
    EXPECT_EQ(machine->display().screen().title.find("STALLED"), std::string::npos)
        << machine->display().screen().title;
    expectNothingStartedAfterTheKey(m.endsDone);
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(faultFlag, 0) << "a stop is left asked";
  }

  // Every moment, heads 7, 16 and 22, one key and a burst; `then` goes on once the run ended.
  void pressAtEachMoment(const std::vector<Moment>& moments,
                         const std::function<void(const Moment&)>& then) {
    for (int model : {7, 16, 22}) {
      for (const Moment& m : moments) {
        for (const std::vector<Press>* keys : {&kOneKey, &kABurst}) {
          SCOPED_TRACE(std::string(m.what) + ", head " + std::to_string(model) + ", " +
                       std::to_string(keys->size()) + " keys");
          ASSERT_NO_FATAL_FAILURE(pressAtTheMoment(m, model, *keys));
          then(m);
          nextCase();
        }
      }
    }
  }
};

// Keys at moments all through the run: each only stops it, where it is; a resume from there
// sews every stitch. In the ramp after Resume Without Tie-Off the head's answer taken while it
// was off, before the resume, says it is not running: the stop is no stall.
TEST_F(KeysAtMoments, KeysDuringARunOnlyStopIt) {
  const std::vector<Moment> moments = {
      {"in the first START tie-off", Before::start,
       [this](std::size_t) { return machine->motor().headRunning() && machine->motor().moving(); },
       false},
      {"as the board is asked before the head starts, its answer late", Before::start,
       [this](std::size_t) { return askedBeforeTheHeadStarts(); }, false},
      {"mid-section", Before::start, [this](std::size_t) { return sewnCount() >= 20; }, false},
      {"in a section's END tie-off", Before::start,
       [this](std::size_t) {
         return sewnCount() >= kSewnASection - 1 && inRow(0) && machine->motor().headRunning();
       },
       false},
      {"during the cut at a trim", Before::start, [this](std::size_t) { return cutsTaken() == 1; },
       false},
      {"as the next section's head starts", Before::start,
       [this](std::size_t) {
         return inRow(1) && !machine->motor().moving() && !machine->motor().headRunning();
       },
       false},
      {"in the resume ramp", Before::resume,
       [this](std::size_t sewnAtResume) { return sewnCount() >= sewnAtResume + 6; }, false},
      {"in the resume ramp without a tie-off", Before::resumeWithoutTieOff,
       [this](std::size_t sewnAtResume) { return sewnCount() >= sewnAtResume + 3; }, false},
  };
  pressAtEachMoment(moments, [this](const Moment&) {
    resumeToTheEnd();
    expectOnlyTableStitches();
  });
}

// Keys at the pattern's end. While the last tie-off, the wait before the cut or the cut goes on,
// a key stops the run on the stopped screen, and a resume finishes the pattern. Once the run has
// nothing left to do (the cut over, the head off), a key pressed before PATTERN DONE stands
// whole is never taken as a key of the done screen: nothing is cut, nothing moves. Either way
// no stop is left asked, and the next start goes to the first stitch and sews.
TEST_F(KeysAtMoments, KeysAtThePatternsEndNeverActOnTheDoneScreen) {
  const std::vector<Moment> moments = {
      {"in the last END tie-off", Before::start,
       [this](std::size_t) {
         return sewnCount() >= 2 * kSewnASection - 1 && machine->motor().headRunning();
       },
       false},
      // The head's pause after SEW OFF is at most 0.5 s, the wait before the cut 2 s after it.
      {"in the wait before the last cut", Before::start,
       [this](std::size_t) {
         const bool standing = sewnCount() >= 2 * kSewnASection && cutsTaken() == 1 &&
                               !machine->motor().headRunning() && !machine->motor().moving();
         return heldFor(standing, 1000);
       },
       false},
      {"during the last cut", Before::start, [this](std::size_t) { return cutsTaken() == 2; },
       false},
      {"after the last cut, before PATTERN DONE", Before::start,
       [this](std::size_t) {
         const std::vector<std::string>& log = machine->motor().commandLog();
         return cutsTaken() == 2 && log.back().rfind("REPORT ENCODER POSITION", 0) == 0;
       },
       true},
      {"while PATTERN DONE is drawn", Before::start,
       [](std::size_t) { return currentScreen == kDoneScreen; }, true},
  };
  pressAtEachMoment(moments, [this](const Moment& m) {
    if (!m.endsDone) resumeToTheEnd();
    expectTheNextStartSews();
  });
}

}  // namespace
}  // namespace farnolia
