// A stop key pressed while the program waits for an answer of the motor board, with that answer
// lost, late, begun and then late, cut short or damaged on the cable, on the link's timing,
// heads 16 and 22: going to the start, Move Away, the writer's question in a seam, the 8-series
// head's state asked as it starts and in the check before a resume. The wait ends on the stop:
// the STOP reaches the board within 0.5 s of the key, whatever the answer does, and then the
// carriage stands and the head is off. An answer that comes after the stop is not taken for
// the answer to a later question: the stop's own readings of the carriage stay right.

#include "whole_run_fixture.h"

#include "frontpanel/key_dispatch.h"
#include "support/panel_screens.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr const char* kPositionQuestion = "REPORT MOTOR POSITION";
constexpr const char* kHeadStateQuestion = "QUERY";

class StopInAnAnswerWait : public WholeRun {
 protected:
  // A wait of the machine for an answer: how the work that holds it is begun, and from when on
  // the next answer to `question` is the one the cable strikes.
  struct Wait {
    const char* what;
    bool eightSeriesOnly;
    bool away;  // the carriage away from the first stitch
    const char* question;
    std::function<void(StopInAnAnswerWait&)> begin;
    std::function<bool(StopInAnAnswerWait&)> armed;
  };
  // What the cable does to that answer.
  struct Fault {
    const char* what;
    std::function<void(SimFaults&)> strike;
  };


  void readyAtTheStart(int model) {
    readyToSew(model, sectionsPattern(2, 40));
    if (!HasFatalFailure()) SewParameters.tieOffs = 2;
  }

  std::size_t commandsLike(const std::string& prefix) { return motorCommands(prefix).size(); }

  // Starts the work, strikes the next answer to the wait's question once it is armed, presses a
  // stop key as soon as the board took that question, and notes when the STOP reached the board.
  struct Outcome {
    bool pressed = false;
    std::int64_t stopMs = -1;  // from the key to the STOP on the board (-1: none)
  };
  Outcome stopInTheWait(const Wait& wait, const Fault& fault) {
    Outcome outcome;
    int phase = 0;
    std::size_t questionsAtArming = 0, stopsAtTheKey = 0;
    std::int64_t keyAt = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimFaults& faults = machine->motor().faults();
      if (phase == 0 && wait.armed(*this)) {
        questionsAtArming = commandsLike(wait.question);
        fault.strike(faults);
        phase = 1;
      } else if (phase == 1 && commandsLike(wait.question) > questionsAtArming) {
        // The board took the question and sent its answer (into the fault): the program waits.
        faults.sendDelayMs = 0;
        stopsAtTheKey = commandsLike("STOP");
        keyAt = tickCount();
        outcome.pressed = machine->display().pressKey(3);
        phase = 2;
      } else if (phase == 2 && commandsLike("STOP") > stopsAtTheKey) {
        outcome.stopMs = tickCount() - keyAt;
        phase = 3;
      }
    });
    look.setEnabled(true);
    wait.begin(*this);
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    runFor(3000);
    look.setEnabled(false);
    machine->motor().faults() = {};
    return outcome;
  }

  // The machine's waits for an answer, each with its work.
  static std::vector<Wait> answerWaits() {
    using T = StopInAnAnswerWait;
    return {
        {"going to the start, the whole jog on the board", false, true, kPositionQuestion,
         [](T& t) { t.press(8); },
         [](T& t) { return t.commandsLike("MOVE") >= 12; }},
        {"Move Away, its first frame on the board", false, false, kPositionQuestion,
         [](T& t) {
           t.press(3);
           ASSERT_EQ(currentScreen, kBobbinScreen);
           t.machine->motor().clearLogs();
           t.press(8);
         },
         [](T& t) { return t.commandsLike("MOVE") >= 1; }},
        {"the writer's question in a seam", false, false, kPositionQuestion,
         [](T& t) { t.press(8); }, [](T& t) { return t.sewnCount() >= 15; }},
        {"the head's state asked as it starts", true, false, kHeadStateQuestion,
         [](T& t) { t.press(8); }, [](T& t) { return t.commandsLike("SEW ON") >= 1; }},
        {"the head's check before a resume", true, false, kHeadStateQuestion,
         [](T& t) {
           t.stopOnceSewn(10);
           t.press(8);
           t.runUntilScreenLeaves(kSewingScreen);
           t.runFor(8000);
           ASSERT_EQ(currentScreen, kStoppedScreen);
           t.machine->motor().clearLogs();
           t.workBegun = true;
           t.press(7);
         },
         [](T& t) { return t.workBegun; }},
    };
  }

  // The key that begins the work is pressed (for waits armed from then on).
  bool workBegun = false;

  void nextCase() {
    workBegun = false;
    SewingOnSim::nextCase();
  }
};

TEST_F(StopInAnAnswerWait, TheStopReachesTheBoardWithinHalfASecondWhateverTheAnswerDoes) {
  constexpr std::int64_t kStopWithinMs = 500;
  const Fault faults[] = {
      {"answer lost", [](SimFaults& f) { f.dropSentBytes = 17; }},
      {"answer 700 ms late", [](SimFaults& f) { f.sendDelayMs = 700; }},
      {"answer begun, its rest 700 ms late",
       [](SimFaults& f) {
         f.splitAnswerAt = 1;
         f.splitDelayMs = 700;
       }},
      {"answer cut short", [](SimFaults& f) { f.partialAnswerBytes = 8; }},
      {"answer's type letter damaged", [](SimFaults& f) { f.corruptSentByte = 0; }},
  };
  for (const int model : {16, 22}) {
    for (const Wait& wait : answerWaits()) {
      if (wait.eightSeriesOnly && model != 22) continue;
      for (const Fault& fault : faults) {
        const std::string what =
            std::string(wait.what) + ", " + fault.what + ", head " + std::to_string(model);
        SCOPED_TRACE(what);
        std::uint64_t seed = 1;
        for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
        if (wait.away) {
          ASSERT_NO_FATAL_FAILURE(awayFromTheStart(model));
        } else {
          ASSERT_NO_FATAL_FAILURE(readyAtTheStart(model));
        }
        machine->setLinkTiming(SimLinkTiming::realistic(seed));
        const Outcome outcome = stopInTheWait(wait, fault);
        std::printf("[ stop     ] %s: STOP %lld ms after the key\n", what.c_str(),
                    static_cast<long long>(outcome.stopMs));
        ASSERT_TRUE(outcome.pressed);
        ASSERT_GE(outcome.stopMs, 0) << "no STOP reached the board after the key";
        EXPECT_LE(outcome.stopMs, kStopWithinMs);
        EXPECT_FALSE(machine->motor().moving());
        EXPECT_FALSE(machine->motor().headRunning());
        EXPECT_EQ(faultFlag, 0);
        nextCase();
      }
    }
  }
}

// A stop key read while a key's jog is set up, on the link's timing, heads 16 and 22: Move Away
// from the bobbin screen with the motors off and the carriage pushed by hand (the counters set
// from the encoders, then ENGAGE), and the run's start from the at-start screen (the counters
// set, and for head 22 the foot raised before the jog's moves). The key is pressed as the board
// takes the set-up's first reading of the encoders: nothing more of the set-up (SET MOTOR,
// ENGAGE, FOOT UP) nor any move reaches the board after the key is read, the STOP does, and the
// footer says the machine stops within 0.3 s of the key. The same for a stop pressed as the
// motors go on at the carriage pushed by hand (ENGAGE), as going to the start begins. The stop tells of no
// fault, and a jog afterwards arrives where it goes: counters the stop left unset are synced
// to the carriage first.
TEST_F(StopInAnAnswerWait, AStopKeyReadInAJogsSetUpSendsNothingMoreOfIt) {
  enum class Work { moveAway, runStart, motorsOn };
  struct Case {
    const char* what;
    Work work;
    std::int16_t stopKey;
  };
  const Case cases[] = {{"Move Away, the motors off after a push", Work::moveAway, 8},
                        {"the run's start", Work::runStart, 3},
                        {"the motors on at the carriage after a push", Work::motorsOn, 1}};
  // A command taken up to 70 ms after the key may have been written before the program could
  // read it (the key's bytes come within 17 ms, and a frame's pause of 50 ms reads no key).
  constexpr std::int64_t kReadWithinMs = 70;
  constexpr std::int64_t kStoppingWithinMs = 300;
  const char* setUp[] = {"SET MOTOR", "ENGAGE", "FOOT UP", "MOVE"};
  for (const int model : {16, 22}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      ASSERT_NO_FATAL_FAILURE(awayFromTheStart(model));
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      std::int64_t keyAt = -1, stoppingAt = -1;
      std::size_t commandsAtTheKey = 0;
      std::vector<std::pair<std::int64_t, std::string>> after;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        const std::vector<std::string>& log = machine->motor().commandLog();
        if (keyAt < 0) {
          if (commandsLike(c.work == Work::motorsOn ? "ENGAGE" : "REPORT ENCODER POSITION") == 0) {
            return;
          }
          keyAt = tickCount();
          commandsAtTheKey = log.size();
          machine->display().pressKey(c.stopKey);
          return;
        }
        while (commandsAtTheKey + after.size() < log.size()) {
          after.emplace_back(tickCount() - keyAt, log[commandsAtTheKey + after.size()]);
        }
        if (stoppingAt < 0 && machine->display().screen().footer.find(kStoppingFooter) == 0) {
          stoppingAt = tickCount() - keyAt;
        }
      });
      if (c.work == Work::moveAway) press(3);
      if (c.work != Work::runStart) {
        disableMotors();
        push(0.5, 0.25);
        machine->motor().clearLogs();
      }
      look.setEnabled(true);
      double x = 0, y = 0;
      if (c.work == Work::motorsOn) {
        // As going to the start begins, in a key's work: every key read meanwhile stops it,
        // also one the 250 ms key poll reads between two frames.
        const MachineBusyScope busy;
        const KeysOnlyStopScope keysStop([] { askStop(StopCause::key); });
        EXPECT_FALSE(motorsOnAtEncoderPosition(x, y));
      } else {
        press(8);
      }
      for (int i = 0; i < 100 && machineBusy(); ++i) runFor(100);
      runFor(2000);
      look.setEnabled(false);
      ASSERT_GE(keyAt, 0) << "the set-up read no encoders";
      // The key's work is over: its stop is not the next one's (as a key's busy scope begins).
      if (c.work == Work::motorsOn) clearStopForFreshStart();
      bool stopped = false;
      for (const auto& [ms, command] : after) {
        stopped = stopped || command == "STOP";
        for (const char* step : setUp) {
          EXPECT_FALSE(ms > kReadWithinMs && command.rfind(step, 0) == 0)
              << command << " taken " << ms << " ms after the key";
        }
      }
      EXPECT_TRUE(stopped) << "no STOP after the key";
      EXPECT_GE(stoppingAt, 0) << "the footer never said the machine stops";
      EXPECT_LE(stoppingAt, kStoppingWithinMs);
      EXPECT_FALSE(machine->motor().moving());
      // The stop tells of no fault, and the counters left unset are no fault of the next jog.
      const std::string& footer = machine->display().screen().footer;
      EXPECT_EQ(footer.find(kNoPositionFooter), std::string::npos) << footer;
      EXPECT_EQ(footer.find(kNotArrivedFooter), std::string::npos) << footer;
      if (c.work != Work::runStart) {
        EXPECT_TRUE(jogCarriageTo(12000, 2000)) << machine->display().screen().footer;
        EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{12000, 2000}));
      }
      nextCase();
    }
  }
}

}  // namespace
}  // namespace farnolia
