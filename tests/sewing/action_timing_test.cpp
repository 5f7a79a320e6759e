// Whole actions on the simulated boards, on the link's timing, heads 7, 16 and 22, with one
// answer of the motor board's faulty (late 50-800 ms, split 1-300 ms, cut, lost, doubled): going
// to the start, a jog, a trace, the readings after a stop key and head 22's QUERY after a head
// start. Whatever became of the one answer, the action costs at most one question more than on
// a sound link (a reading behind its questions would ask again and again), the panel answers
// within 0.3 s of the answer it waits for being readable, the carriage stands within 0.5 s of a
// stop key, the head never runs over a standing carriage for over 0.5 s, and an answer up to
// 800 ms late (a sound cable's worst) never ends an action with NO CARRIAGE REPLY or
// CARRIAGE NOT ARRIVED (head 22's QUERY answered later than the head's bound has its start
// made once more).

#include "whole_run_fixture.h"

#include "sewing/motor_control.h"
#include "sewing/sewing_trace.h"
#include "support/answer_faults.h"
#include "support/soak_context.h"
#include "support/panel_screens.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr int kJogKey = 1;  // a step of 25 counts along X

class ActionTiming : public WholeRunWithTrace {
 protected:
  enum class Action { toTheStart, jog, trace, stop, headStart };
  static constexpr std::int64_t kNever = 1000000;
  static constexpr std::int64_t kPanelMs = 300;
  // The head runs over a carriage that may stand no longer than this.
  static constexpr std::int64_t kHeadBoundMs = 500;
  // The link's own spread between two runs (the latency timer's 1-16 ms, a frame's time).
  static constexpr std::int64_t kLinkSlackMs = 50;
  struct Row {
    Action action;
    const char* what;
    const AnswerFault* fault;
    int model;
  };

  // What the panel did over the action, looked at every millisecond.
  struct Seen {
    std::int64_t armedAt = -1;          // the fault set, waiting for its question
    std::int64_t keyAt = -1;            // the action's key (the stop key in a stop)
    std::int64_t doneAt = -1;           // the panel said the action is over (or moved on)
    std::size_t questionsWhenDone = 0;  // position questions the board had taken by then
    // Each time a footer said the carriage moves while it stood: from, to.
    std::vector<std::pair<std::int64_t, std::int64_t>> movingFooterOverAStand;
    bool noReplyShown = false;  // NO CARRIAGE REPLY or CARRIAGE NOT ARRIVED
  };
  // When the board took the question whose answer the fault struck, and when that answer was
  // readable whole (then too for an answer lost, cut or damaged: what came of it had come).
  struct Struck {
    std::int64_t at = -1;
    std::int64_t readable = -1;
  };

  std::size_t positionQuestions() {
    return motorCommands("REPORT MOTOR POSITION").size() +
           motorCommands("REPORT ENCODER POSITION").size();
  }

  // The question whose answer a row's fault strikes, as its frame holds it.
  static const char* faultyQuestion(Action action) {
    return action == Action::headStart ? "^QY" : "RM";
  }

  // Each row starts with the carriage at the first stitch and a timeline of its own, on the
  // link's timing seeded from its name.
  void startTheRow(const std::string& what) {
    std::uint64_t seed = 3;
    for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
    machine->setLinkTiming(SimLinkTiming::realistic(seed));
    machine->motor().faults() = {};
    runFor(500);
    ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    runFor(500);
    machine->motor().clearLogs();
    seen = {};
    overAStand = false;
    timeline = recordTimeline(machine->motor());
    firstStartWaits = headStartDelayPending != 0;
  }

  void strike(const AnswerFault* fault, Action action) {
    if (fault == nullptr) return;
    SimFaults& faults = machine->motor().faults();
    const bool lost = !fault->apply;
    if (!lost) fault->apply(faults);
    (lost ? faults.loseAnswerTo : faults.faultAnswerTo) = faultyQuestion(action);
    seen.armedAt = tickCount();
  }

  // Looks at the panel and the board every millisecond; `done` says the action is over.
  void watch(Timer& look, const std::function<bool()>& done) {
    look.setInterval(1);
    look.onTick([this, done] {
      const std::int64_t now = tickCount();
      const std::string footer = machine->display().screen().footer;
      if (footer.find(kNoPositionFooter) != std::string::npos ||
          footer.find(kNotArrivedFooter) != std::string::npos) {
        seen.noReplyShown = true;
      }
      auto& stands = seen.movingFooterOverAStand;
      if (soak::footerSaysTheCarriageMoves(footer) && !machine->motor().moving()) {
        if (!overAStand) stands.emplace_back(now, now);
        overAStand = true;
        stands.back().second = now;
      } else {
        overAStand = false;
      }
      if (seen.doneAt < 0 && seen.keyAt >= 0 && done()) {
        seen.doneAt = now;
        seen.questionsWhenDone = positionQuestions();
      }
    });
    look.setEnabled(true);
  }

  void runUntilIdle() {
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  // Once the carriage moved 800 counts from `from`: the fault struck, and `key` pressed (-1:
  // none).
  void onceMovedFar(Timer& timer, std::array<std::int64_t, 2> from, const AnswerFault* fault,
                    Action action, int key) {
    timer.setInterval(1);
    timer.onTick([this, &timer, from, fault, action, key] {
      if (!movedFarFrom(from)) return;
      timer.setEnabled(false);
      strike(fault, action);
      if (key < 0) return;
      seen.keyAt = tickCount();
      machine->display().pressKey(key);
    });
    timer.setEnabled(true);
  }

  bool movedFarFrom(const std::array<std::int64_t, 2>& from) const {
    const auto at = machine->motor().motorCounters();
    return machine->motor().moving() &&
           std::abs(at[0] - from[0]) + std::abs(at[1] - from[1]) >= 800;
  }

  // Away from the first stitch, so that key 8 of the at-start screen goes to the start first.
  void awayFromTheStart() {
    double x = 0, y = 0;
    ASSERT_TRUE(lastMotorPosition(x, y));
    ASSERT_TRUE(jogToPoint(x, y, x + 3000, y));
    runFor(1000);
    loadktScreen(kAtStartScreen);
    machine->motor().clearLogs();
  }

  bool footerShows(const char* text) {
    const std::string footer = soak::upperCase(soak::trimmedText(machine->display().screen().footer));
    return footer.rfind(soak::upperCase(text), 0) == 0;
  }

  // Runs the row's action; the fault strikes the answer to the first question after `strike`.
  void runTheAction(const Row& row) {
    const AnswerFault* fault = row.fault;
    Timer look, press;
    bool movingShown = false;
    switch (row.action) {
      case Action::toTheStart: {
        ASSERT_NO_FATAL_FAILURE(awayFromTheStart());
        // At the start the head goes on: the program read the carriage there.
        watch(look, [this] { return machine->motor().headRunning(); });
        onceMovedFar(press, machine->motor().motorCounters(), fault, row.action, -1);
        seen.keyAt = tickCount();
        ASSERT_TRUE(machine->display().pressKey(8));
        for (int i = 0; i < 100 && seen.doneAt < 0; ++i) runFor(100);
        // The run began at the start: stopped there.
        machine->display().pressKey(3);
        return runUntilIdle();
      }
      case Action::jog: {
        loadktScreen(kJogScreen);
        machine->motor().clearLogs();
        watch(look, [] { return false; });
        strike(fault, row.action);
        seen.keyAt = tickCount();
        ASSERT_TRUE(machine->display().pressKey(kJogKey));
        runFor(1500);
        // The next jog's reading is a sound one: the same as on a sound link.
        ASSERT_TRUE(machine->display().pressKey(kJogKey));
        runFor(1500);
        // The jogs' questions: the long move's readings of its arrival fall as its end does
        // between them, one more or less on any link.
        seen.questionsWhenDone = positionQuestions();
        // And a long move after them arrives.
        double x = 0, y = 0;
        ASSERT_TRUE(lastMotorPosition(x, y));
        EXPECT_TRUE(jogToPoint(x, y, x + 2000, y)) << machine->display().screen().footer;
        return runFor(500);
      }
      case Action::trace: {
        loadktScreen(kProgramTraceScreen);
        watch(look, [] { return currentScreen == kReadyScreen; });
        onceMovedFar(press, machine->motor().motorCounters(), fault, row.action, -1);
        seen.keyAt = tickCount();
        traceProgLoop();
        return runUntilIdle();
      }
      case Action::stop: {
        ASSERT_NO_FATAL_FAILURE(awayFromTheStart());
        watch(look, [&] {
          movingShown = movingShown || footerShows(kStoppingFooter);
          return movingShown && !footerShows(kStoppingFooter);
        });
        onceMovedFar(press, machine->motor().motorCounters(), fault, row.action, 8);
        ASSERT_TRUE(machine->display().pressKey(8));
        return runUntilIdle();
      }
      case Action::headStart: {
        watch(look, [&] { return sewnCount() >= 3; });
        strike(fault, row.action);
        seen.keyAt = tickCount();
        stopOnceSewn(6, 1);
        ASSERT_TRUE(machine->display().pressKey(8));
        runFor(1000);
        runUntilScreenLeaves(kSewingScreen);
        return runUntilIdle();
      }
    }
  }

  // The action's questions: going to the start, until the head went on there; a jog, those of
  // its two steps.
  std::size_t questionsOf(Action action) {
    if (action == Action::headStart) return motorCommands("QUERY").size();
    const bool untilDone = action == Action::toTheStart || action == Action::jog;
    return untilDone ? seen.questionsWhenDone : positionQuestions();
  }

  // The carriage's last standstill before the panel said the action was over.
  std::int64_t standstillBefore(std::int64_t at) const {
    std::int64_t end = -1;
    for (const MotorTimeline::Move& move : timeline->moves()) {
      if (move.start < at) end = std::max(end, move.end);
    }
    return end;
  }

  Struck whenStruck(const std::string& question) const {
    const bool atFront = question.front() == '^';
    const std::string text = atFront ? question.substr(1) : question;
    Struck struck;
    for (const MotorTimeline::Frame& frame : timeline->frames()) {
      if (frame.at < seen.armedAt) continue;
      if (atFront ? frame.text.rfind(text, 0) != 0 : frame.text.find(text) == std::string::npos) {
        continue;
      }
      struck = {frame.at, frame.at};
      for (const MotorTimeline::Answer& answer : timeline->answers()) {
        if (answer.sent < frame.at) continue;
        if (answer.sent == frame.at) struck.readable = answer.readable;
        break;
      }
      return struck;
    }
    return struck;
  }

  // How long after the answer it waited for the panel said what came of the action: going to
  // the start, the program's first frame after the question that read the carriage there; a
  // jog, its move; a trace, the screen shown again; a stop, STOPPING taken off.
  std::int64_t panelAnswerMs(Action action, const Struck& struck) const {
    const auto frames = timeline->frames();
    std::int64_t done = seen.doneAt;
    if (action == Action::toTheStart) {
      const auto runs = timeline->headRuns();
      const std::int64_t arrived = runs.empty() ? -1 : standstillBefore(runs.front().on);
      done = -1;
      for (const MotorTimeline::Frame& frame : frames) {
        const bool question = frame.text.rfind("RM", 0) == 0 || frame.text.rfind("RP", 0) == 0;
        if (frame.at > arrived && !question) {
          done = frame.at;
          break;
        }
      }
    } else if (action == Action::jog) {
      done = -1;
      for (const MotorTimeline::Move& move : timeline->moves()) {
        if (move.start >= struck.at) {
          done = move.start;
          break;
        }
      }
      return done < 0 ? kNever : done - struck.readable;
    }
    if (done < 0) return kNever;
    return done - std::max(standstillBefore(done), struck.readable);
  }

  // The longest a footer said the carriage moves over it standing, counted from the faulty
  // answer readable where it was struck before.
  std::int64_t longestMovingFooterOverAStand(const Struck& struck) const {
    std::int64_t longest = 0;
    for (const auto& [from, to] : seen.movingFooterOverAStand) {
      const std::int64_t start = struck.at <= to ? std::max(from, struck.readable) : from;
      longest = std::max(longest, to - start);
    }
    return longest;
  }

  // What an action cost and how the panel answered: the bounds of a row are those of the same
  // action on a sound link where the program itself takes longer than 0.3 s (STOPPING stands
  // through the stop's own pause after the carriage stood).
  struct Measures {
    std::size_t questions = 0;
    std::int64_t panelMs = 0;
    std::int64_t footerMs = 0;
  };
  Measures measure(Action action) {
    const Struck struck = whenStruck(faultyQuestion(action));
    return {questionsOf(action), panelAnswerMs(action, struck),
            longestMovingFooterOverAStand(struck)};
  }

  // Runs the row with its fault, and the same action first on a sound link (once a head).
  void runRow(const Row& row, std::map<std::string, Measures>& sound) {
    const std::string name = std::string(row.what) + ", head " + std::to_string(row.model);
    const std::string what = name + ", " + row.fault->what;
    SCOPED_TRACE(what);
    if (sound.count(name) == 0) {
      ASSERT_NO_FATAL_FAILURE(startTheRow(name));
      ASSERT_NO_FATAL_FAILURE(runTheAction({row.action, row.what, nullptr, row.model}));
      sound[name] = measure(row.action);
      ASSERT_GT(sound[name].questions, 0u);
      // A head start is the machine's first, as the sound one was.
      if (row.action == Action::headStart) {
        startAfresh();
        ASSERT_NO_FATAL_FAILURE(readyToSew(row.model, sectionsPattern(2, 12)));
      }
    }
    const Measures& soundLink = sound[name];
    ASSERT_NO_FATAL_FAILURE(startTheRow(name));
    ASSERT_NO_FATAL_FAILURE(runTheAction(row));
    const Struck struck = whenStruck(faultyQuestion(row.action));
    const Measures got = measure(row.action);
    const std::int64_t headOverAStandMs =
        longestHeadOverAStandingCarriageFromItsStart(*timeline, row.model, firstStartWaits);
    std::printf("[ timing   ] %s: %zu questions (sound %zu), the panel %lld ms after the answer "
                "(%lld), a moving footer over a stand %lld ms (%lld), the head %lld ms\n",
                what.c_str(), got.questions, soundLink.questions,
                static_cast<long long>(got.panelMs), static_cast<long long>(soundLink.panelMs),
                static_cast<long long>(got.footerMs), static_cast<long long>(soundLink.footerMs),
                static_cast<long long>(headOverAStandMs));
    ASSERT_GE(struck.at, 0) << "the fault never struck";
    // Head 22's QUERY answered later than the head's bound: the head went off, and its start
    // is made once more as the answer comes, with its questions.
    const bool startedAgain =
        row.action == Action::headStart && row.fault->lateMs > kHeadBoundMs;
    EXPECT_LE(got.questions, soundLink.questions * (startedAgain ? 2 : 1) + 1);
    EXPECT_LE(got.footerMs, std::max(kPanelMs, soundLink.footerMs) + kLinkSlackMs);
    EXPECT_LE(headOverAStandMs, kHeadBoundMs);
    if (row.action != Action::headStart) {
      EXPECT_LE(got.panelMs, std::max(kPanelMs, soundLink.panelMs) + kLinkSlackMs);
    }
    if (row.action == Action::stop) {
      EXPECT_LE(standstillBefore(seen.doneAt) - seen.keyAt, 500) << "standing after the key";
    }
    if (row.fault->lateMs <= 800) {
      EXPECT_FALSE(seen.noReplyShown);
    }
    EXPECT_FALSE(machine->motor().headRunning());
  }

  // The rows of one action on one head share a machine (but a head start, whose first start on
  // a machine differs from the next ones).
  void runRows(const std::vector<Row>& table) {
    std::map<std::string, Measures> sound;
    for (std::size_t first = 0; first < table.size(); ++first) {
      const Row& row = table[first];
      const bool shared = std::any_of(table.begin(), table.begin() + static_cast<long>(first),
                                      [&row](const Row& before) {
                                        return before.model == row.model &&
                                               before.action == row.action;
                                      });
      if (shared) continue;
      bool ready = false;
      for (std::size_t next = first; next < table.size(); ++next) {
        const Row& same = table[next];
        if (same.model != row.model || same.action != row.action) continue;
        if (!ready) {
          ASSERT_NO_FATAL_FAILURE(readyToSew(row.model, sectionsPattern(2, 12)));
        }
        runRow(same, sound);
        ready = same.action != Action::headStart;
        if (!ready) startAfresh();
      }
      if (ready) startAfresh();
    }
  }

  void startAfresh() {
    machine->motor().setTimeline(nullptr);
    nextCase();
  }

  // The lost answer is the aimed question's (strike() aims it), not the next bytes'.
  static const std::vector<AnswerFault>& faults() {
    static const std::vector<AnswerFault> kFaults = answerFaults({});
    return kFaults;
  }

  // Each fault at each action once, the heads taken in turn (head 22's QUERY on head 22).
  static std::vector<Row> rows() {
    struct Named {
      Action action;
      const char* what;
    };
    const Named actions[] = {{Action::toTheStart, "going to the start"},
                             {Action::jog, "a jog"},
                             {Action::trace, "a trace"},
                             {Action::stop, "a stop key going to the start"},
                             {Action::headStart, "head 22's QUERY at the run's start"}};
    const int models[] = {7, 16, 22};
    std::vector<Row> table;
    int turn = 0;
    for (const Named& action : actions) {
      for (const AnswerFault& fault : faults()) {
        const int model = action.action == Action::headStart ? 22 : models[turn++ % 3];
        table.push_back({action.action, action.what, &fault, model});
      }
    }
    return table;
  }

  std::shared_ptr<MotorTimeline> timeline;
  Seen seen;
  bool firstStartWaits = false;
  bool overAStand = false;
};

// The rows of one head share a machine, each row starting at the first stitch.
TEST_F(ActionTiming, AfterOneFaultyAnswerAnActionCostsAQuestionMoreAtMostAndThePanelAnswers) {
  runRows(rows());
}

}  // namespace
}  // namespace farnolia
