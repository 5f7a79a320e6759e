// Every answer of the motor board checked during whole runs on the simulated boards: the head's
// start refused, the resume ramp's frames refused with their refusal damaged or late, a limit
// switch that trips and clears again, a stop on a line the section goes back along, late
// replies at a section's end, and a section's END tie-off refused. And the watch kept over the
// carriage while the head sews: a limit switch that comes loose mid-section (after tie-off
// passes or a late reply, or as a resume ramp ends), replies late for seconds mid-section, a
// section's first frame refused while the board's bytes are late, and the stop's STOPs while
// replies are late.

#include "whole_run_fixture.h"

#include <limits>

#include "sim/motor_timeline.h"
#include "judged_passes.h"
#include "support/sewn_piece.h"
#include "support/soak_limit_reach.h"

namespace farnolia {
namespace {

class RunChecks : public WholeRun {
 protected:
  // Whether the board has taken the move written as `line` (moveLine).
  bool boardTookMove(const std::string& line) {
    const std::vector<std::string> moves = motorCommands("MOVE");
    return std::find(moves.begin(), moves.end(), line) != moves.end();
  }

  // Damages the next `count` frames the board receives, once `trigger` holds (checked every
  // millisecond of the run); extra faults go with the first.
  void damageFrames(int count, std::function<bool()> trigger,
                    std::function<void(SimFaults&)> extra = {}) {
    damaged_ = 0;
    armed_ = false;
    damage_.setInterval(1);
    damage_.onTick([this, count, trigger = std::move(trigger), extra = std::move(extra)] {
      SimFaults& faults = machine->motor().faults();
      if (armed_ && faults.corruptReceivedByte == -1) {
        armed_ = false;
        ++damaged_;
      }
      if (armed_ || damaged_ >= count || (damaged_ == 0 && !trigger())) return;
      faults.corruptReceivedByte = 2;
      if (damaged_ == 0 && extra) extra(faults);
      armed_ = true;
    });
    damage_.setEnabled(true);
  }

  bool lastFrameStartsWith(const std::string& prefix) {
    const std::vector<std::string>& frames = machine->motor().frameLog();
    return !frames.empty() && frames.back().rfind(prefix, 0) == 0;
  }

  std::string footer() { return machine->display().screen().footer; }

  // Starts the run with a limit switch that `trip` moves into the carriage's way (looked at every
  // millisecond until it says it did) and that goes back where it belongs as the carriage hits
  // it, and runs until the sewing screen leaves: the board dropped the moves it had, and its
  // status reads clear at the next answer.
  void sewPastASwitchThatClearsAsItIsHit(const std::function<bool(SimMotorBoard&)>& trip) {
    const std::array<double, 2> travel = SimMotorConfig{}.travelInches;
    bool tripped = false, cleared = false;
    Timer limit;
    limit.setInterval(1);
    limit.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      if (!tripped) {
        tripped = trip(motor);
      } else if (!motor.limitLog().empty()) {
        motor.setTravelInches(travel);
        cleared = true;
        limit.setEnabled(false);
      }
    });
    limit.setEnabled(true);
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    limit.setEnabled(false);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);
  }

  // The longest stitch sewn along X, in counts.
  long long longestStitchAlongX() {
    long long longest = 0;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (const std::optional<SewnPiece> piece = sewnPiece(line)) {
        longest = std::max(longest, std::abs(piece->x2 - piece->x1));
      }
    }
    return longest;
  }

  // A zig-zag of `count` stitches 100 counts long each way from (1000, 1000), speed 8: a seam
  // straight across any of them lies off the table.
  static std::vector<TestStitch> zigZag(int count) {
    std::vector<TestStitch> rows;
    for (int k = 0; k < count; ++k) {
      const std::int32_t x = 1000 + 100 * k;
      rows.push_back({x, 1000 + 100 * (k % 2), x + 100, 1000 + 100 * ((k + 1) % 2), 8, 8});
    }
    return rows;
  }

  // Stitches laid one after another from (1000, 1000), all at one speed.
  struct StitchPen {
    explicit StitchPen(int stitchSpeed) : speed(stitchSpeed) {}
    int speed;
    std::vector<TestStitch> rows;
    std::int32_t x = 1000, y = 1000;
    void stitchBy(std::int32_t dx, std::int32_t dy) {
      rows.push_back({x, y, x + dx, y + dy, speed, speed});
      x += dx;
      y += dy;
    }
  };

  // Five rows of `perRow` stitches 100 counts long at speed 20 from (1000, 1000), one section:
  // each row runs back along the one before, 300 counts nearer the front, three stitches of
  // 100 counts between them.
  static std::vector<TestStitch> fiveRows(int perRow) {
    StitchPen pen(20);
    for (int row = 0; row < 5; ++row) {
      const std::int32_t step = row % 2 == 0 ? 100 : -100;
      for (int k = 0; k < perRow; ++k) pen.stitchBy(step, 0);
      for (int k = 0; row < 4 && k < 3; ++k) pen.stitchBy(0, 100);
    }
    return pen.rows;
  }

  // Two zig-zags of `count` stitches, a section each (the first ends in a trim).
  static std::vector<TestStitch> twoZigZags(int count) {
    std::vector<TestStitch> rows = zigZag(count);
    rows.back().sew = -rows.back().sew;
    rows.back().machine = -rows.back().machine;
    for (TestStitch stitch : zigZag(count)) {
      stitch.y1 += 1000;
      stitch.y2 += 1000;
      rows.push_back(stitch);
    }
    return rows;
  }

  // `before` stitches along X from (1000, 1000), a spike of `spike` stitches out along Y and as
  // many back over the same points, then 20 more along X; 100 counts each at `speed`. With
  // endsTheSection, the spike's last stitch is a trim and the 20 are the next section, 1000
  // counts further on.
  static std::vector<TestStitch> spikePattern(int speed, int before, int spike,
                                              bool endsTheSection) {
    StitchPen pen(speed);
    for (int k = 0; k < before; ++k) pen.stitchBy(100, 0);
    for (int k = 0; k < spike; ++k) pen.stitchBy(0, 100);
    for (int k = 0; k < spike; ++k) pen.stitchBy(0, -100);
    if (endsTheSection) {
      pen.rows.back().sew = pen.rows.back().machine = -speed;
      pen.x += 1000;
    }
    for (int k = 0; k < 20; ++k) pen.stitchBy(100, 0);
    return pen.rows;
  }

  // After a stop: the resume point is the stitch the carriage stands on (part way along it, or
  // at its end, where the next one begins), on the pass it stood on.
  void expectResumeOnTheStitchItStoodOn() {
    SewnPathEnd end;
    ASSERT_NO_FATAL_FAILURE(walkTheSewnPath(end));
    const bool onIt = resumeStitch == end.stitch ||
                      (end.atItsEnd && resumeStitch == end.stitch + 1);
    EXPECT_TRUE(onIt) << "the carriage stood in stitch " << end.stitch
                      << (end.atItsEnd ? " at its end" : " part way") << ", the resume point is "
                      << resumeStitch;
  }

  // Whether the carriage is on row `row` (from 0) of fiveRows, `stitches` stitches into it.
  bool onRow(int row, int stitches) {
    const std::array<std::int64_t, 2> at = machine->motor().motorCounters();
    if (at[1] != 1000 + 300 * row) return false;
    const std::int64_t into = row % 2 == 0 ? at[0] - 1000 : 1000 + 100 * kPerRow - at[0];
    return into >= 100 * stitches;
  }
  static constexpr int kPerRow = 40;

  // Sews from the first stitch until the run leaves the sewing screen, recording what the
  // motor board did.
  std::shared_ptr<MotorTimeline> sewRecorded() {
    const auto timeline = recordTimeline(machine->motor());
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    machine->motor().setTimeline(nullptr);
    return timeline;
  }

  // Resumes the stopped run (key 7) until it leaves the sewing screen, recording what the motor
  // board did.
  std::shared_ptr<MotorTimeline> resumeRecorded() {
    const auto timeline = recordTimeline(machine->motor());
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    machine->motor().setTimeline(nullptr);
    return timeline;
  }

  // The first answer that tells where the carriage is, readable from `from` on, whose status
  // shows one of the switches `bits`; -1 for none.
  static std::int64_t firstAnswerShowing(const MotorTimeline& timeline, std::uint8_t bits,
                                         std::int64_t from) {
    for (const MotorTimeline::Answer& answer : timeline.answers()) {
      if (answer.readable >= from && answer.tellsWhereTheCarriageIs() && (answer.status & bits)) {
        return answer.readable;
      }
    }
    return -1;
  }

  // The board's answers `lateMs` late for `forMs` from the first millisecond of the run that
  // `from` holds, by `fault`'s ticks: the reference answers when that began (-1: not yet) until
  // the next call.
  const std::int64_t& answersLate(Timer& fault, std::int64_t lateMs, std::int64_t forMs,
                                  std::function<bool()> from) {
    lateUntil_ = -1;
    fault.setInterval(1);
    fault.onTick([this, &fault, lateMs, forMs, from = std::move(from)] {
      SimFaults& faults = machine->motor().faults();
      if (lateUntil_ < 0 && from()) {
        faults.sendDelayMs = lateMs;
        lateUntil_ = tickCount() + forMs;
      } else if (lateUntil_ >= 0 && tickCount() >= lateUntil_) {
        faults.sendDelayMs = 0;
        fault.setEnabled(false);
      }
    });
    fault.setEnabled(true);
    return lateUntil_;
  }

  // When the head stopped, from `from` on; -1 when it did not.
  static std::int64_t headOffAfter(const MotorTimeline& timeline, std::int64_t from) {
    for (const MotorTimeline::HeadChange& change : timeline.headChanges()) {
      if (change.at >= from && !change.running) return change.at;
    }
    return -1;
  }

  // The moves in the frames the board took from `from` on.
  static std::size_t movesTakenAfter(const MotorTimeline& timeline, std::int64_t from) {
    constexpr std::size_t kMoveLength = 18;
    std::size_t moves = 0;
    for (const MotorTimeline::Frame& frame : timeline.frames()) {
      if (frame.at >= from && frame.text.rfind("MA", 0) == 0) moves += frame.text.size() / kMoveLength;
    }
    return moves;
  }

  // The longest the head ran over a carriage that stood once it had set off: between two moves
  // of a head run, or from its last move to the head's stop (the head's own waits before the
  // first move do not count). `midSection` receives the longest between two moves alone.
  static std::int64_t longestHeadOverStandingCarriage(const MotorTimeline& timeline,
                                                      std::int64_t* midSection) {
    std::int64_t longest = 0;
    *midSection = 0;
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      if (run.moveCount() == 0 || run.off < 0) continue;
      for (const MotorTimeline::Stand& stand : timeline.standsWithin(run)) {
        *midSection = std::max(*midSection, stand.ms());
      }
      longest = std::max(longest, run.off - timeline.moves()[run.endMove - 1].end);
    }
    return std::max(longest, *midSection);
  }

  // The longest the head ran on after the carriage last moved in one of its runs: from the end
  // of the run's last move that went anywhere to the head's stop (at a limit switch the moves
  // written after it go nowhere, so the stands between moves do not show it).
  static std::int64_t longestHeadOnAfterTheLastMove(const MotorTimeline& timeline) {
    std::int64_t longest = 0;
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      std::int64_t lastEnd = -1;
      for (std::size_t k = run.firstMove; k < run.endMove; ++k) {
        if (timeline.moves()[k].steps > 0) lastEnd = timeline.moves()[k].end;
      }
      if (lastEnd >= 0 && run.off >= 0) longest = std::max(longest, run.off - lastEnd);
    }
    return longest;
  }

  // The run stopped: a resume sews on to the end, with no seam off the table's stitches (or,
  // stricter, every stitch sewn once in order, none left out where the run stopped); then the
  // machine starts afresh for the next case.
  enum class Seam { onTheTable, everyStitchOnce };
  void expectStoppedThenResumeToTheEnd(Seam seam = Seam::onTheTable) {
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    resumeToTheEnd();
    if (seam == Seam::everyStitchOnce) {
      expectEveryStitchOnceInPieces();
    } else {
      expectOnlyTableStitches();
    }
    nextCase();
  }

  Timer damage_;
  int damaged_ = 0;
  bool armed_ = false;
  std::int64_t lateUntil_ = -1;
};

// The longest time the head may run between two answers that tell where the carriage is, and
// over a carriage that stands.
constexpr std::int64_t kUnansweredBoundMs = 1000;
constexpr std::int64_t kHeadInPlaceMs = 300;
// The head never runs over a standing carriage for longer, whatever the link's latency.
constexpr std::int64_t kHeadOnBoundMs = 500;
// The pause after every frame written to the board.
constexpr std::int64_t kFramePauseMs = 50;

// The frame that starts the head (SEW ON, and PK ENTER of head 16) damaged on the cable: once,
// it is sent again and every stitch is sewn with the head running; refused every time, the run
// stops before any stitch with the reason, never on the done screen, and a resume sews the
// pattern once the cable is sound. At the start and at a resume, with and without tie-offs.
TEST_F(RunChecks, ARefusedHeadStartIsSentAgainOrStopsTheRun) {
  struct Case {
    int model;
    int tieOffs;
    const char* after;  // the frame written just before the one damaged
    int refusals;
    bool atResume;
  };
  const Case cases[] = {
      {7, 0, "RM", 1, false},   {7, 2, "RM", 1, false},   {16, 0, "RM", 1, false},
      {16, 2, "SEW1", 1, false}, {7, 0, "RM", 3, false},  {16, 0, "SEW1", 3, false},
      {7, 0, "RM", 1, true},    {16, 2, "RM", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " after " + c.after + " refused " +
                 std::to_string(c.refusals) + (c.atResume ? " at a resume" : " at the start") +
                 " tie-offs " + std::to_string(c.tieOffs));
    const bool stops = c.refusals >= 3;
    // The sewing screen comes as the key is taken. A resume then reads the carriage where it
    // stands and on its stitch (the encoders twice); a start (its frames logged from the key)
    // sets the counters to the encoders (MO) and jogs to stitch 1, whose arrival it asks twice.
    // Then the run asks the board once more and starts the head: that last question is the
    // frame before the head's start.
    std::size_t framesAtTheKey = 0;
    const auto trigger = [this, &c, &framesAtTheKey] {
      if (currentScreen != kSewingScreen || !lastFrameStartsWith(c.after)) return false;
      const std::vector<std::string>& frames = machine->motor().frameLog();
      auto since = frames.begin() +
                   static_cast<std::ptrdiff_t>(std::min(framesAtTheKey, frames.size()));
      const auto framesSince = [&since, &frames](const char* kind) {
        return std::count_if(since, frames.end(), [kind](const std::string& frame) {
          return frame.rfind(kind, 0) == 0;
        });
      };
      if (c.atResume) return framesSince("RP") >= 2;
      if (c.after != std::string("RM")) return true;
      const auto sync = std::find_if(since, frames.end(), [](const std::string& frame) {
        return frame.rfind("MO", 0) == 0;
      });
      if (sync == frames.end()) return false;
      since = sync;
      return framesSince("RM") >= 3;
    };
    sewAndStopAt(c.model, c.atResume ? 20 : SIZE_MAX, {}, [&] {
      SewParameters.tieOffs = static_cast<std::int16_t>(c.tieOffs);
      if (!c.atResume) damageFrames(c.refusals, trigger);
    });
    std::size_t sewnBefore = 0;
    if (c.atResume) {
      ASSERT_EQ(currentScreen, kStoppedScreen);
      sewnBefore = sewnCount();
      framesAtTheKey = machine->motor().frameLog().size();
      damageFrames(c.refusals, trigger);
      press(7);
    }
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(damaged_, c.refusals);
    if (stops) {
      EXPECT_EQ(currentScreen, kStoppedScreen);
      EXPECT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
      EXPECT_EQ(sewnCount(), sewnBefore) << "nothing is traced with the head off";
      EXPECT_FALSE(machine->motor().headRunning());
      damage_.setEnabled(false);
      resumeToTheEnd();
    } else {
      EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    }
    // Tie-off passes go back and forth over the stitches: then only the table is checked.
    if (c.tieOffs > 0) {
      expectOnlyTableStitches();
    } else {
      expectEveryStitchOnceInPieces();
    }
    EXPECT_TRUE(machine->motor().limitLog().empty());
    nextCase();
  }
}

// The resume ramp's first frame refused, its refusal record plain, cut short on the cable (2 or
// 11 bytes lost) or late (300 or 640 ms): the run stops before a frame after it sews one seam
// across the refused stitches of a zig-zag, says why, and the next resume sews the rest.
TEST_F(RunChecks, ARefusedRampFrameStopsTheRunHoweverItsRefusalComes) {
  struct Case {
    const char* what;
    std::function<void(SimFaults&)> answer;
  };
  const Case cases[] = {
      {"plain", {}},
      {"2 bytes lost", [](SimFaults& f) { f.partialAnswerBytes = 15; }},
      {"11 bytes lost", [](SimFaults& f) { f.partialAnswerBytes = 6; }},
      {"300 ms late", [](SimFaults& f) { f.sendDelayMs = 300; }},
      {"640 ms late", [](SimFaults& f) { f.sendDelayMs = 640; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(5, zigZag(120)));
    stopOnceSewn(20);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    // The ramp's first frame comes right after the head's speed is set and its wait.
    const std::size_t headStarts = motorCommands("SEW SPEED").size();
    damageFrames(
        1, [&] { return motorCommands("SEW SPEED").size() > headStarts && lastFrameStartsWith("SP"); },
        c.answer);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(damaged_, 1);
    machine->motor().faults() = {};
    EXPECT_EQ(currentScreen, kStoppedScreen);
    resumeToTheEnd();
    expectOnlyTableStitches();
    nextCase();
  }
}

// A limit switch that trips and clears again mid-run: the board drops the moves it had, and its
// status reads clear when asked with the carriage still on its path. The run sees the carriage
// stand short of the moves written and stops instead of sewing one seam from the switch over
// the dropped stitches; a resume then sews every stitch once. Heads 7 and 22.
TEST_F(RunChecks, AMomentaryLimitSwitchStopsTheRunWhereTheCarriageStands) {
  const std::array<double, 2> travel = SimMotorConfig{}.travelInches;
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80)));
    Timer limit;
    std::int64_t restoreAt = 0;
    limit.setInterval(1);
    limit.onTick([&] {
      if (restoreAt == 0 && sewnCount() >= 30) {
        const double x = machine->motor().positionInches()[0];
        machine->motor().setTravelInches({x + 0.15, travel[1]});
        restoreAt = tickCount() + 120;
      } else if (restoreAt != 0 && tickCount() >= restoreAt) {
        machine->motor().setTravelInches(travel);
        limit.setEnabled(false);
      }
    });
    limit.setEnabled(true);
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_FALSE(limit.isEnabled());
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);
    expectStoppedThenResumeToTheEnd(Seam::everyStitchOnce);
  }
}

// A limit switch met just after a frame of moves reached the board, on a straight row, clearing
// again as it is hit: the board drops its moves, and the next answer finds the carriage standing
// on its path with the status clear, short of where its pace puts it by the time it stood there
// (some 43 ms with the switch 10 ms of its way ahead, 21 ms with it 32 ms ahead: a carriage
// carrying out its moves is found within 8 ms of that place). The frame after that answer would
// set the carriage going again from the switch, along the row at that frame's speed: one long
// seam over the dropped stitches, every later answer on the path. The run asks again first, finds
// the carriage standing, and stops it at the switch. Heads 16 and 22.
TEST_F(RunChecks, ACarriageStandingShortOfItsPaceIsAskedAgainBeforeTheNextFrame) {
  constexpr std::int32_t kStitch = 100;
  constexpr double kCountsPerInch = 8000.0 / 7.0;
  std::vector<TestStitch> rows;
  for (int k = 0; k < 60; ++k) {
    rows.push_back({1000 + kStitch * k, 1000, 1000 + kStitch * (k + 1), 1000, 14, 14});
  }
  // How far ahead of the carriage the switch is moved, in counts (2.8 a millisecond at 14).
  for (double countsAhead : {28.0, 90.0}) {
    for (int model : {16, 22}) {
      SCOPED_TRACE(testing::Message() << "head " << model << ", " << countsAhead << " counts");
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
      std::size_t moves = 0;
      ASSERT_NO_FATAL_FAILURE(sewPastASwitchThatClearsAsItIsHit([&](SimMotorBoard& motor) {
        const std::size_t before = std::exchange(moves, motorCommands("MOVE").size());
        // Well into the row, as a frame comes.
        if (moves == before || sewnCount() < 20) return false;
        motor.setTravelInches({motor.positionInches()[0] + countsAhead / kCountsPerInch,
                               SimMotorConfig{}.travelInches[1]});
        return true;
      }));
      EXPECT_NE(footer().find(kNotArrivedFooter), std::string::npos) << footer();
      EXPECT_LE(longestStitchAlongX(), kStitch) << "a seam sewn on from the switch";
      expectStoppedThenResumeToTheEnd(Seam::everyStitchOnce);
    }
  }
}

// A limit switch met some 8 ms before an answer, near the end of a fast row whose last stitches
// are slow, clearing again as it is hit: the board drops its moves, and that answer finds the
// carriage no further behind its pace than a carriage carrying out its moves may be. The frame
// after it sets the carriage going from the switch along the row towards that frame's first
// move, at its slow speed: the next answer finds it far short of its pace, and the one asked
// again after that finds it moving, at about the pace since the answer before, but still less
// than half the way on from the answer before the one that found it short. The run stops it
// there instead of sewing one seam from the switch over the dropped stitches. Heads 16 and 22.
TEST_F(RunChecks, ACarriageFoundShortOfItsPaceIsJudgedFromTheAnswerBeforeWhenAskedAgain) {
  constexpr std::int32_t kStitch = 100;
  constexpr int kFast = 14, kSlow = 2, kFastStitches = 45;
  std::vector<TestStitch> rows;
  for (int k = 0; k < 60; ++k) {
    const int speed = k < kFastStitches ? kFast : kSlow;
    rows.push_back({1000 + kStitch * k, 1000, 1000 + kStitch * (k + 1), 1000, speed, speed});
  }
  const std::string firstSlowMove = moveLine(1000 + kStitch * (kFastStitches + 1), 1000, "BB");
  for (int model : {16, 22}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    std::size_t questions = SIZE_MAX;
    ASSERT_NO_FATAL_FAILURE(sewPastASwitchThatClearsAsItIsHit([&](SimMotorBoard& motor) {
      // Once the board holds the first slow move, at the next question: the switch 95 ms of the
      // carriage's way ahead (2.8 counts a millisecond), the answer after it 103 ms on.
      if (!boardTookMove(firstSlowMove)) return false;
      const std::size_t asked = motorCommands("REPORT MOTOR POSITION").size();
      if (questions == SIZE_MAX) questions = asked;
      if (asked == questions) return false;
      constexpr double kCountsPerInch = 8000.0 / 7.0;
      motor.setTravelInches({motor.positionInches()[0] + 266 / kCountsPerInch,
                             SimMotorConfig{}.travelInches[1]});
      return true;
    }));
    EXPECT_NE(footer().find(kNotArrivedFooter), std::string::npos) << footer();
    EXPECT_LT(longestStitchAlongX(), 2 * kStitch) << "a seam sewn on from the switch";
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    nextCase();
  }
}

// A limit switch the carriage meets just after the answer to the third frame of a new pass from
// the first stitch, in its way for 60 ms: the board drops the moves it had and those of the next
// frame, and the frame after sets the carriage going again from the switch along the row, one
// seam over the dropped stitches. The pass's pace is not measured yet (its first stitches speed
// up from 4 to 13, and the carriage goes on along the seed stitch first), the board's is, from the
// pass before: the run asks once the moves on the board outlast a question at the board's pace,
// not only once six frames are on it, finds the carriage standing behind that pace, and stops
// it at the switch. Heads 16 and 22.
TEST_F(RunChecks, ASwitchMetBeforeTheRunsPaceIsMeasuredIsSeenBeforeAFrameSetsTheCarriageGoing) {
  constexpr std::int32_t kStitch = 143;
  constexpr std::int64_t kSwitchInTheWayMs = 60;
  const int speeds[][2] = {{4, 4}, {6, 7}, {7, 8}, {9, 10}, {11, 12}, {12, 13}};
  std::vector<TestStitch> rows;
  for (int k = 0; k < 60; ++k) {
    const int sew = k < 6 ? speeds[k][0] : 14, machineSpeed = k < 6 ? speeds[k][1] : 14;
    rows.push_back({1000 + kStitch * k, 1000, 1000 + kStitch * (k + 1), 1000, sew, machineSpeed});
  }
  const std::string thirdFramesLast = moveLine(1000 + 9 * kStitch, 1000, "NN");
  for (int model : {16, 22}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    stopOnceSewn(30);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    const auto framesTaken = [&] {
      const std::vector<std::string> moves = motorCommands("MOVE");
      return std::count(moves.begin(), moves.end(), thirdFramesLast);
    };
    const auto takenBefore = framesTaken();
    std::size_t questions = SIZE_MAX;
    std::int64_t clearsAt = 0;
    Timer limit;
    limit.setInterval(1);
    limit.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      if (clearsAt != 0) {
        if (tickCount() < clearsAt) return;
        motor.setTravelInches(SimMotorConfig{}.travelInches);
        limit.setEnabled(false);
        return;
      }
      if (framesTaken() == takenBefore) return;
      const std::size_t asked = motorCommands("REPORT MOTOR POSITION").size();
      if (questions == SIZE_MAX) questions = asked;
      if (asked == questions) return;
      // Just ahead of the carriage.
      constexpr double kCountsPerInch = 8000.0 / 7.0;
      motor.setTravelInches({motor.positionInches()[0] + 3 / kCountsPerInch,
                             SimMotorConfig{}.travelInches[1]});
      clearsAt = tickCount() + kSwitchInTheWayMs;
    });
    limit.setEnabled(true);
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    limit.setEnabled(false);
    ASSERT_NE(clearsAt, 0) << "the pass never wrote its third frame";
    EXPECT_FALSE(machine->motor().limitLog().empty());
    EXPECT_NE(footer().find(kNotArrivedFooter), std::string::npos) << footer();
    EXPECT_LE(longestStitchAlongX(), kStitch) << "a seam sewn on from the switch";
    expectStoppedThenResumeToTheEnd();
  }
}

// A row that turns and comes back 30 counts nearer the front, with a limit switch moved in on
// its last stitches before the turn. The switch stops the carriage and the board drops the moves
// it had; a frame written before any answer could show that sets the carriage going from the
// switch (off it, so that the status reads clear again) straight to a stitch far back along the
// way back: back along the row it just sewed, within the arrival tolerance of it for a long way.
// The first answer taken after the switch finds it behind the answer before, which a carriage
// carrying out its moves never is: the next frame the board takes stops it, instead of the run
// asking again while the head sews off the table. The switch at places 50 counts apart over one
// round of the writer's frames and questions, so that the hit comes just before such a frame at
// some of them (at the others the next answer finds the carriage standing on the switch). Heads
// 16 and 22.
TEST_F(RunChecks, ACarriageGoingBackAlongTheRowFromASwitchIsStoppedAtTheFirstAnswer) {
  constexpr std::int32_t kStitch = 143, kBackOffset = 30, kOut = 40;
  constexpr std::int32_t kTurnX = 1000 + kOut * kStitch;
  constexpr double kCountsPerInch = 8000.0 / 7.0;
  StitchPen pen(14);
  for (int k = 0; k <= kOut; ++k) pen.stitchBy(kStitch, 0);
  pen.stitchBy(0, kBackOffset);
  for (int k = 0; k < kOut; ++k) pen.stitchBy(-kStitch, 0);
  for (int model : {16, 22}) {
    int sewnFromTheSwitch = 0;
    for (std::int32_t shortOfTheTurn = 0; shortOfTheTurn <= 400; shortOfTheTurn += 50) {
      SCOPED_TRACE(testing::Message() << "head " << model << ", " << shortOfTheTurn << " counts");
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, pen.rows));
      SimMotorBoard& motor = machine->motor();
      const double originX = motor.positionInches()[0] -
                             static_cast<double>(motor.motorCounters()[0]) / kCountsPerInch;
      motor.setTravelInches({originX + (kTurnX - shortOfTheTurn) / kCountsPerInch,
                             SimMotorConfig{}.travelInches[1]});
      const auto timeline = recordTimeline(motor);
      restartFromFirstStitch();
      runUntilScreenLeaves(kSewingScreen);
      motor.setTimeline(nullptr);
      EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
      ASSERT_EQ(timeline->limitHits().size(), 1u);
      const std::array<std::int64_t, 2> hit = timeline->limitHits().front().counters;
      for (const MotorTimeline::Piece& piece : timeline->piecesSewn()) {
        if (piece.from != hit) continue;
        ++sewnFromTheSwitch;
        EXPECT_TRUE(soak::sewnBeforeAnAnswerCouldTell(
            *timeline, {piece.from[0], piece.from[1], piece.to[0], piece.to[1]}))
            << "sewn from the switch to " << piece.to[0] << "," << piece.to[1];
      }
      nextCase();
    }
    EXPECT_GT(sewnFromTheSwitch, 0) << "no frame set the carriage going from the switch";
  }
}

// A section that goes out along a row and back along it: stopped on the way out, with moves
// of the way back already written over the same points, the run resumes on the way out, so the
// turn is sewn; stopped on the way back, it resumes there.
TEST_F(RunChecks, AStopOnARowTheSectionGoesBackAlongResumesOnTheRightPass) {
  std::vector<TestStitch> rows;
  for (int k = 0; k < 30; ++k) rows.push_back({1000 + 100 * k, 1000, 1100 + 100 * k, 1000, 8, 8});
  for (int k = 30; k > 0; --k) rows.push_back({1000 + 100 * k, 1000, 900 + 100 * k, 1000, 8, 8});
  for (std::size_t stopAt : {27u, 34u}) {
    SCOPED_TRACE(stopAt);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, rows));
    stopOnceSewn(stopAt, 1);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    EXPECT_GT(resumeStitch, static_cast<std::int32_t>(stopAt));
    EXPECT_LE(resumeStitch, static_cast<std::int32_t>(stopAt) + 2);
    resumeToTheEnd();
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

// A spike in a section, out along it and back over the same points, stopped at every moment of
// its passes: at the section's start before the pace of its moves is measured, mid-section at
// the turn and after it, in the wait for the section's last moves, and again in the resume's
// ramp (begun on either pass), or with the ramp's first frame refused before any answer. The
// resume point is a stitch of the pass the carriage stood on, neither the pass before (which
// would sew the spike twice) nor the one after (which would leave stitches out), and the whole
// run sews every stitch once. Head 16, the link's real timing, speeds 8 and 20.
TEST_F(RunChecks, AStopOnASpikeResumesOnThePassTheCarriageStoodOn) {
  struct Case {
    const char* moment;
    int speed, before, spike;
    bool endsTheSection;  // the spike's last stitch is the section's trim
    std::size_t stopAt;   // stitches sewn when the stop key goes down
    std::size_t thenInTheRamp = 0;  // stitches sewn after the resume when it goes down again
    bool rampsFirstFrameRefused = false;
  };
  const Case cases[] = {
      {"at the start, on the way out", 20, 0, 10, false, 6},
      {"at the start, on the way back", 20, 0, 10, false, 13},
      {"at the start of a long spike, on the way back", 8, 0, 16, false, 20},
      {"mid-section at the turn", 20, 60, 16, false, 76},
      {"mid-section just after the turn", 20, 60, 16, false, 78},
      {"mid-section on the way back", 8, 60, 16, false, 88},
      {"a short spike mid-section", 8, 60, 2, false, 62},
      {"in the wait at the section's end, at the turn", 20, 60, 10, true, 70},
      {"in the wait at the section's end, on the way back", 8, 60, 10, true, 73},
      {"in the wait at the section's end, late on the way back", 8, 60, 10, true, 77},
      {"in a ramp on the way back", 8, 60, 16, false, 88, 3},
      {"in a ramp begun on the way out, at the turn", 8, 60, 16, false, 71, 3},
      {"in a ramp that went round the turn", 8, 60, 16, false, 70, 9},
      {"a ramp on the way back whose first frame is refused", 8, 60, 16, false, 86, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    ASSERT_NO_FATAL_FAILURE(
        readyToSew(16, spikePattern(c.speed, c.before, c.spike, c.endsTheSection)));
    stopOnceSewn(c.stopAt, 1);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_NO_FATAL_FAILURE(expectResumeOnTheStitchItStoodOn());
    if (c.thenInTheRamp > 0) stopOnceSewn(sewnCount() + c.thenInTheRamp, 1);
    if (c.rampsFirstFrameRefused) {
      // Head 16 starts with its speed and PK GO; the ramp's first frame of moves follows.
      const std::size_t headStarts = motorCommands("SEW SPEED").size();
      damageFrames(1, [this, headStarts] {
        return motorCommands("SEW SPEED").size() > headStarts && lastFrameStartsWith("HG");
      });
    }
    if (c.thenInTheRamp > 0 || c.rampsFirstFrameRefused) {
      press(7);
      ASSERT_EQ(currentScreen, kStoppedScreen);
      if (c.rampsFirstFrameRefused) {
        EXPECT_EQ(damaged_, 1);
      }
      damage_.setEnabled(false);
      ASSERT_NO_FATAL_FAILURE(expectResumeOnTheStitchItStoodOn());
      machine->motor().faults() = {};
    }
    resumeToTheEnd();
    if (currentScreen == kTrimPauseScreen || currentScreen == kSectionStartScreen) sewOnUntilDone();
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

// Replies 700 to 1,500 ms late at a section's end and at the pattern's end, heads 7 and 16:
// unanswered questions count as a standing carriage, so the head does not sew in place while
// the run waits for the carriage; it goes off within 0.3 s of the carriage's last move.
TEST_F(RunChecks, LateRepliesAtTheEndOfASectionDoNotLeaveTheHeadSewingInPlace) {
  struct Case {
    int model;
    std::int64_t lateMs;
    std::size_t atSewn;  // stitches sewn when the replies turn late: near a trim, near the end
  };
  const Case cases[] = {{7, 700, 76}, {16, 1500, 76}, {7, 1500, 236}, {16, 700, 236}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " late " + std::to_string(c.lateMs) + " at " +
                 std::to_string(c.atSewn));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80)));
    const AfterTheMoment after = followFrom(
        [&] { return sewnCount() >= c.atSewn; },
        [&] { machine->motor().faults().sendDelayMs = c.lateMs; },
        [&] { restartFromFirstStitch(); });
    ASSERT_TRUE(after.came);
    EXPECT_LT(after.headOffMs, 300);
    machine->motor().faults() = {};
    runFor(5000);
    if (currentScreen == kSewingScreen) runUntilScreenLeaves(kSewingScreen);
    if (currentScreen != kDoneScreen) resumeToTheEnd();
    expectOnlyTableStitches();
    nextCase();
  }
}

// A section's END tie-off refused by the board: the run stops before the thread is cut with the
// reason, instead of sewing the next section after a seam with no knot; a resume makes the
// tie-off and goes on.
TEST_F(RunChecks, ARefusedEndTieOffOfASectionStopsTheRun) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(7, sectionsPattern(3, 80)));
  SewParameters.tieOffs = 2;
  // The END tie-off's passes follow the trim stitch (80) in the same frame as it or the next.
  damageFrames(1, [this] {
    const std::vector<std::string> moves = motorCommands("MOVE");
    return moves.size() >= 77 && moves.size() < 80;
  });
  restartFromFirstStitch();
  runUntilScreenLeaves(kSewingScreen);
  EXPECT_EQ(damaged_, 1);
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
  for (const std::string& line : machine->motor().sewnLog()) {
    EXPECT_NE(line.rfind("cut at", 0), 0u) << "no cut without the tie-off";
  }
  resumeToTheEnd();
  expectOnlyTableStitches();
}

// The front limit switch comes loose on the third row of a five-row section and stays pressed:
// the carriage stands at it from then on, and every move written after runs into it. After
// two tie-off passes (head 7) and after one reply 200 ms late (heads 7 and 16), which must not
// leave the run believing the carriage ahead of where it is, and with neither (head 7): the
// switch is seen within the bound of head-on time, the head stops within 0.3 s of it, and the
// run stops there.
TEST_F(RunChecks, ALimitSwitchThatComesLooseMidSectionIsSeenWithinTheBound) {
  struct Case {
    int model;
    int tieOffs;
    std::int64_t lateMs;  // one reply this late on the first row (0: none)
  };
  const Case cases[] = {{7, 2, 0}, {7, 0, 200}, {16, 0, 200}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + ", " + std::to_string(c.tieOffs) + " tie-offs, a reply " +
                 std::to_string(c.lateMs) + " ms late");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, fiveRows(kPerRow)));
    SewParameters.tieOffs = static_cast<std::int16_t>(c.tieOffs);
    const std::array<double, 2> travel = SimMotorConfig{}.travelInches;
    bool late = c.lateMs == 0;
    std::int64_t looseAt = -1;
    Timer fault;
    fault.setInterval(1);
    fault.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      if (!late && onRow(0, 20)) {
        // The next answer, whole, this much later.
        motor.faults().splitAnswerAt = 0;
        motor.faults().splitDelayMs = c.lateMs;
        late = true;
      }
      if (looseAt < 0 && onRow(2, 12)) {
        // The switch hangs just behind the carriage's front edge: pressed, and in the way of
        // every move that does not go back.
        constexpr double kCountsPerInch = 8000.0 / 7.0;
        motor.setTravelInches({travel[0], motor.positionInches()[1] - 1 / kCountsPerInch});
        looseAt = tickCount();
        fault.setEnabled(false);
      }
    });
    fault.setEnabled(true);
    const auto timeline = sewRecorded();
    ASSERT_GE(looseAt, 0) << "the carriage never reached the third row";
    const std::int64_t seenAt = firstAnswerShowing(*timeline, kLimitFront, looseAt);
    const std::int64_t headOffAt = headOffAfter(*timeline, looseAt);
    std::printf("[ switch   ] head %d, %d tie-offs, a reply %lld ms late: %zu moves taken after "
                "the switch came loose, seen %lld ms after, head off %lld ms after\n",
                c.model, c.tieOffs, static_cast<long long>(c.lateMs),
                movesTakenAfter(*timeline, looseAt), static_cast<long long>(seenAt - looseAt),
                static_cast<long long>(headOffAt - looseAt));
    ASSERT_GE(headOffAt, 0) << "the head never stopped";
    EXPECT_LE(std::min(seenAt < 0 ? headOffAt : seenAt, headOffAt) - looseAt, kUnansweredBoundMs)
        << "head-on time at the switch before an answer showed it";
    if (seenAt >= 0 && seenAt <= headOffAt) {
      EXPECT_LE(headOffAt - seenAt, kHeadInPlaceMs) << "the head ran on at the switch it was shown";
    }
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    nextCase();
  }
}

// A limit switch the carriage meets just after the resume ramp's last answer: the switch moves
// into its way as the ramp's last frame reaches the board, the replies prompt, heads 7 and 16.
// The loop goes on asking before every frame until it has measured the pace of its own moves,
// so the answer before its first frame shows the switch and the head stops over the standing
// carriage within the bound, not after the six frames a run's start writes before it asks.
TEST_F(RunChecks, ALimitSwitchMetAsTheResumeRampEndsIsSeenAtTheLoopsFirstFrame) {
  for (int model : {7, 16}) {
    SCOPED_TRACE(model);
    // One row along X at speed 12: the ramp sews 8 stitches at speeds 4 to 11 (D to K).
    StitchPen pen(12);
    for (int k = 0; k < 80; ++k) pen.stitchBy(100, 0);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, pen.rows));
    stopOnceSewn(20);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    const std::string rampsLastMove = moveLine(1000 + 100 * (resumeStitch + 7), 1000, "KK");
    bool moved = false;
    Timer limit;
    limit.setInterval(1);
    limit.onTick([&] {
      if (!boardTookMove(rampsLastMove)) return;
      // Half a stitch ahead of the carriage.
      constexpr double kCountsPerInch = 8000.0 / 7.0;
      SimMotorBoard& motor = machine->motor();
      motor.setTravelInches({motor.positionInches()[0] + 50 / kCountsPerInch,
                             SimMotorConfig{}.travelInches[1]});
      moved = true;
      limit.setEnabled(false);
    });
    limit.setEnabled(true);
    const auto timeline = resumeRecorded();
    ASSERT_TRUE(moved) << "the ramp never wrote its last stitch";
    const std::int64_t overStanding = longestHeadOnAfterTheLastMove(*timeline);
    std::printf("[ ramp end ] head %d: head over the carriage at the switch for %lld ms\n", model,
                static_cast<long long>(overStanding));
    EXPECT_LE(overStanding, kHeadInPlaceMs);
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    EXPECT_FALSE(machine->motor().limitLog().empty());
    nextCase();
  }
}

// Replies 300 and 450 ms late for 3 s mid-section (the soak's delays run 50-750 ms), heads 7
// and 16: a question waits no longer than the moves on the board last, so the head runs over a
// standing carriage for at most 0.3 s; and since every answer comes within a sound cable's
// worst, the run goes on to the end (after a stop of its own where an answer was later than the
// head may wait) with every stitch of the seam sewn.
TEST_F(RunChecks, RepliesLateMidSectionDoNotLeaveTheHeadOverAStandingCarriage) {
  struct Case {
    int model;
    std::int64_t lateMs;
  };
  const Case cases[] = {{7, 300}, {16, 300}, {7, 450}, {16, 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + ", replies " + std::to_string(c.lateMs) + " ms late");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, fiveRows(kPerRow)));
    Timer fault;
    const std::int64_t& lateUntil =
        answersLate(fault, c.lateMs, 3000, [this] { return onRow(1, 10); });
    const auto timeline = sewRecorded();
    machine->motor().faults() = {};
    ASSERT_GE(lateUntil, 0) << "the carriage never reached the second row";
    std::int64_t midSection = 0;
    const std::int64_t overStanding = longestHeadOverStandingCarriage(*timeline, &midSection);
    std::printf("[ late     ] head %d, replies %lld ms late: head over a standing carriage up to "
                "%lld ms (%lld ms mid-section), run ended on screen %d\n",
                c.model, static_cast<long long>(c.lateMs), static_cast<long long>(overStanding),
                static_cast<long long>(midSection), currentScreen);
    EXPECT_LE(overStanding, kHeadInPlaceMs);
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    if (currentScreen == kDoneScreen) expectOnlyTableStitches();
    nextCase();
  }
}

// The first frame of a section's moves refused by the board while the board's bytes are late
// (the refusal arriving 130-590 ms after it): no frame written after it sews a seam from where
// the carriage stood across the refused stitches of a zig-zag; the run stops, and a resume
// sews the rest. The first section of the run and the one after a trim.
TEST_F(RunChecks, ASectionsFirstFrameRefusedWithItsRefusalLateSewsNoSeamAcrossIt) {
  struct Case {
    int section;  // 1 or 2
    std::int64_t lateMs;
  };
  const Case cases[] = {{1, 130}, {1, 350}, {1, 590}, {2, 130}, {2, 590}};
  for (const Case& c : cases) {
    SCOPED_TRACE("section " + std::to_string(c.section) + ", bytes " + std::to_string(c.lateMs) +
                 " ms late");
    ASSERT_NO_FATAL_FAILURE(readyToSew(7, twoZigZags(60)));
    // The section's moves come right after the head's speed is set and its wait.
    damageFrames(
        1,
        [&] {
          return motorCommands("SEW SPEED").size() == static_cast<std::size_t>(c.section) &&
                 lastFrameStartsWith("SP");
        },
        [&](SimFaults& faults) { faults.sendDelayMs = c.lateMs; });
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(damaged_, 1);
    machine->motor().faults() = {};
    damage_.setEnabled(false);
    expectStoppedThenResumeToTheEnd();
  }
}

// A frame of moves refused while the board's bytes are late (its answers coming 130 to 230 ms
// after their questions), just as the run stops confirming each frame: the second to fourth
// frame of a run's start, and of a resume (its ramp of four stitches, then the loop). The
// refusal comes as late as the answers do: no frame goes on the board before it unless the
// moves before the refused one outlast it, so no seam is sewn across the refused stitches of
// a zig-zag; the run stops (or stopped before that frame, when the answer that would let it
// go did not come in time), and a resume sews the rest.
TEST_F(RunChecks, AFrameRefusedAsTheRunStopsConfirmingEachFrameSewsNoSeamAcrossIt) {
  struct Case {
    bool atResume;
    int frame;  // the frame of moves refused, counted from the head's start
    std::int64_t lateMs;
  };
  std::vector<Case> cases;
  for (bool atResume : {false, true}) {
    for (int frame : {2, 3, 4}) {
      for (std::int64_t lateMs : {80, 180}) cases.push_back({atResume, frame, lateMs});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.atResume ? "resume" : "start") + ", frame " +
                 std::to_string(c.frame) + ", bytes " + std::to_string(c.lateMs) + " ms late");
    ASSERT_NO_FATAL_FAILURE(readyToSew(7, zigZag(120)));
    if (c.atResume) {
      stopOnceSewn(20);
      restartFromFirstStitch();
      ASSERT_EQ(currentScreen, kStoppedScreen);
    }
    SimFaults& faults = machine->motor().faults();
    faults.sendDelayMs = c.lateMs;
    // The frames of moves are counted from the head's start (its speed set), after the jog.
    const std::size_t headStarts = motorCommands("SEW SPEED").size();
    Timer arm;
    arm.setInterval(1);
    arm.onTick([&] {
      if (motorCommands("SEW SPEED").size() == headStarts) return;
      faults.refuseMovesFrame = c.frame;
      arm.setEnabled(false);
    });
    arm.setEnabled(true);
    if (c.atResume) {
      press(7);
    } else {
      restartFromFirstStitch();
    }
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_FALSE(arm.isEnabled());
    arm.setEnabled(false);
    EXPECT_TRUE(faults.refuseMovesFrame == 0 ||
                footer().find(kNoPositionFooter) != std::string::npos)
        << "neither refused nor stopped before it: " << footer();
    faults = {};
    expectStoppedThenResumeToTheEnd();
  }
}

// The START tie-off's frame refused by the board (damaged on the cable) and its refusal record
// lost on the way back: nothing tells of the refusal but the carriage, which stands where it
// was before the frame. The run does not write the next frame, which would set the carriage
// sewing on from there without the knot: it stops with the head never run over a move, and a
// resume sews the pattern. At the start and at a resume.
TEST_F(RunChecks, AStartTieOffRefusedWithItsRefusalLostSewsNothingAfterIt) {
  for (bool atResume : {false, true}) {
    SCOPED_TRACE(atResume ? "resume" : "start");
    ASSERT_NO_FATAL_FAILURE(readyToSew(7, zigZag(60)));
    if (atResume) {
      stopOnceSewn(20);
      restartFromFirstStitch();
      ASSERT_EQ(currentScreen, kStoppedScreen);
    }
    SimFaults& faults = machine->motor().faults();
    const std::size_t headStarts = motorCommands("SEW SPEED").size();
    std::size_t sewnBefore = SIZE_MAX;
    Timer arm;
    arm.setInterval(1);
    arm.onTick([&] {
      if (motorCommands("SEW SPEED").size() == headStarts) return;
      faults.refuseMovesFrame = 1;
      faults.dropSentBytes = 17;
      sewnBefore = sewnCount();
      arm.setEnabled(false);
    });
    arm.setEnabled(true);
    if (atResume) {
      press(7);
    } else {
      restartFromFirstStitch();
    }
    runUntilScreenLeaves(kSewingScreen);
    arm.setEnabled(false);
    ASSERT_NE(sewnBefore, SIZE_MAX);
    EXPECT_EQ(faults.refuseMovesFrame, 0);
    EXPECT_EQ(sewnCount(), sewnBefore);
    faults = {};
    expectStoppedThenResumeToTheEnd();
  }
}

// A limit switch that trips and clears again just after the board answered the question before
// the section's last frame: the board drops the moves it had, and the last frame (the section's
// slow last stitches) goes on from where the carriage stood, one long stitch along the row at
// less than half the speed of the moves dropped. The wait for the section's last moves sees
// the carriage fall behind them and stops it, instead of waiting for it to arrive and showing
// the pattern done; a resume sews on from where it stopped.
TEST_F(RunChecks, MovesDroppedAtASwitchThatClearsNearTheSectionsEndAreNotSewnAsDone) {
  constexpr std::int32_t kStitch = 100;
  std::vector<TestStitch> rows;
  for (int k = 0; k < 60; ++k) {
    rows.push_back({1000 + kStitch * k, 1000, 1000 + kStitch * (k + 1), 1000, 14, 14});
  }
  for (int k = 0; k < 3; ++k) {
    const std::int32_t x = 7000 + kStitch * k;
    rows.push_back({x, 1000, x + kStitch, 1000, 6 - k, 6 - k});
  }
  ASSERT_NO_FATAL_FAILURE(readyToSew(7, rows));
  const std::string beforeTheLastFrame = moveLine(7000, 1000, "NN");
  std::size_t questionsBefore = SIZE_MAX;
  ASSERT_NO_FATAL_FAILURE(sewPastASwitchThatClearsAsItIsHit([&](SimMotorBoard& motor) {
    if (questionsBefore == SIZE_MAX) {
      if (boardTookMove(beforeTheLastFrame)) {
        questionsBefore = motorCommands("REPORT MOTOR POSITION").size();
      }
      return false;
    }
    if (motorCommands("REPORT MOTOR POSITION").size() <= questionsBefore) return false;
    // Just past the end of the move under way (which keeps the end it began with): the next
    // move runs into the switch at once.
    constexpr double kCountsPerInch = 8000.0 / 7.0;
    const std::int64_t x = motor.motorCounters()[0];
    const std::int64_t pastTheMove = (x - 1000) / kStitch * kStitch + kStitch + 1000 + 10;
    motor.setTravelInches(
        {motor.positionInches()[0] + static_cast<double>(pastTheMove - x) / kCountsPerInch,
         SimMotorConfig{}.travelInches[1]});
    return true;
  }));
  EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
  EXPECT_NE(footer().find(kNotArrivedFooter), std::string::npos) << footer();
  // The long stitch from the switch was sewn, and cut short within two readings of the wait.
  const long long longest = longestStitchAlongX();
  std::printf("[ switch   ] longest stitch sewn: %lld counts\n", longest);
  EXPECT_GT(longest, kStitch);
  EXPECT_LT(longest, 3 * kStitch);
  resumeToTheEnd();
}

// A section whose last moves end in a move of no length: a resume ramp that ends on the trim
// stitch (the ramp writes it, the loop writes it again), and a trim stitch of no length after
// the stitch it repeats, reached by the ramp. Replies come 176 ms after their questions (the
// bytes 126 ms late): one reading at the section's end tells that the carriage is there, so
// the head goes off over it within the bound.
TEST_F(RunChecks, AMoveOfNoLengthAtTheSectionsEndNeedsOneReadingThere) {
  struct Case {
    const char* what;
    bool trimOfNoLength;  // else stitch 20, with its length, is the trim
  };
  const Case cases[] = {{"the ramp ends on the trim stitch", false},
                        {"a trim stitch of no length", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestStitch> rows;
    for (int k = 0; k < 20; ++k) rows.push_back({1000 + 100 * k, 1000, 1100 + 100 * k, 1000, 8, 8});
    if (c.trimOfNoLength) {
      rows.push_back({3000, 1000, 3000, 1000, -8, -8});
    } else {
      rows.back().sew = rows.back().machine = -8;
    }
    for (int k = 0; k < 20; ++k) rows.push_back({1000 + 100 * k, 1300, 1100 + 100 * k, 1300, 8, 8});
    ASSERT_NO_FATAL_FAILURE(readyToSew(7, rows));
    // Stopped two stitches before the trim: the resume's ramp (speeds 4 to 7) reaches it.
    stopOnceSewn(17);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_LE(resumeStitch, 19);
    machine->motor().faults().sendDelayMs = 126;
    const auto timeline = resumeRecorded();
    machine->motor().faults() = {};
    std::int64_t midSection = 0;
    const std::int64_t overStanding = longestHeadOverStandingCarriage(*timeline, &midSection);
    std::printf("[ no length] %s: head over a standing carriage up to %lld ms\n", c.what,
                static_cast<long long>(overStanding));
    // Up to the run's first STOP: an answer the head's bound gave up on stops the run there, and
    // the run goes on once it came, its replies still late; the head's bound holds from then on.
    std::int64_t firstStopAt = std::numeric_limits<std::int64_t>::max();
    for (const MotorTimeline::Frame& frame : timeline->frames()) {
      if (frame.text.starts_with("ST")) firstStopAt = std::min(firstStopAt, frame.at);
    }
    for (const MotorTimeline::HeadRun& run : timeline->headRuns()) {
      if (run.moveCount() == 0 || run.off < 0) continue;
      const std::int64_t onAfter = run.off - timeline->moves()[run.endMove - 1].end;
      EXPECT_LE(onAfter, run.on < firstStopAt ? kHeadInPlaceMs : kHeadOnBoundMs);
    }
    EXPECT_LE(midSection, kHeadInPlaceMs);
    if (currentScreen != kDoneScreen) resumeToTheEnd();
    expectOnlyTableStitches();
    nextCase();
  }
}

// The wait for a section's last moves while the board's replies turn 470 ms late: no reading
// comes, so the carriage is stopped and the head switched off, and that SEW OFF is damaged on
// the cable, its refusal as late as the replies. With the replies late, SEW OFF goes a second
// time at once: the head runs over the standing carriage within the bound, not until the
// refusal comes.
TEST_F(RunChecks, ASewOffRefusedInTheEndsWaitWhileRepliesAreLateIsSentAgainAtOnce) {
  for (int model : {7, 16}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 80)));
    const std::string trim = moveLine(sewStitchTable(80, 3), sewStitchTable(80, 4), "HH");
    bool late = false;
    std::size_t stops = 0;
    Timer fault;
    fault.setInterval(1);
    fault.onTick([&] {
      SimFaults& faults = machine->motor().faults();
      if (!late) {
        if (!boardTookMove(trim)) return;
        faults.sendDelayMs = 470;
        stops = motorCommands("STOP").size();
        late = true;
      } else if (motorCommands("STOP").size() > stops) {
        // The frame after the STOP: the head's SEW OFF.
        faults.corruptReceivedByte = 2;
        fault.setEnabled(false);
      }
    });
    fault.setEnabled(true);
    const auto timeline = sewRecorded();
    ASSERT_TRUE(late);
    EXPECT_FALSE(fault.isEnabled()) << "the wait did not stop the carriage";
    fault.setEnabled(false);
    machine->motor().faults() = {};
    std::int64_t midSection = 0;
    const std::int64_t overStanding = longestHeadOverStandingCarriage(*timeline, &midSection);
    std::printf("[ sew off  ] head %d: head over a standing carriage up to %lld ms\n", model,
                static_cast<long long>(overStanding));
    EXPECT_LE(overStanding, kHeadInPlaceMs);
    expectStoppedThenResumeToTheEnd();
  }
}

// The same wait, the carriage still on the section's last moves when no reading has come
// within the head's bound: the carriage is stopped first, and that STOP is damaged on the cable,
// its refusal as late as the replies. With the replies late, STOP goes a second time, each with
// the head's SEW OFF in its frame: the refused frame takes its SEW OFF with it, so the carriage
// stops with the head still running, instead of carrying the seam on unsewn until the refusal
// is read, and the resume sews every stitch once from where it stood.
TEST_F(RunChecks, AStopRefusedInTheEndsWaitWhileRepliesAreLateIsSentAgainBeforeTheHeadGoesOff) {
  for (int model : {7, 16}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 80)));
    const std::string trim = moveLine(sewStitchTable(80, 3), sewStitchTable(80, 4), "HH");
    Timer fault;
    fault.setInterval(1);
    fault.onTick([&] {
      if (!boardTookMove(trim)) return;
      SimFaults& faults = machine->motor().faults();
      faults.sendDelayMs = 470;
      // The STOP's frame, which carries the head's SEW OFF.
      faults.refuseFrame = "STSEW0";
      fault.setEnabled(false);
    });
    fault.setEnabled(true);
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    ASSERT_FALSE(fault.isEnabled()) << "the replies never turned late";
    EXPECT_TRUE(machine->motor().faults().refuseFrame.empty()) << "the wait sent no STOP";
    machine->motor().faults() = {};
    expectStoppedThenResumeToTheEnd(Seam::everyStitchOnce);
  }
}

// A resume on a section's last stitch while the board's replies come 740 ms late, heads 7 and
// 16: the ramp writes the rest of that stitch, and the question before the section's end is
// left unanswered, so the run stops over the carriage that stood since that short move. While
// replies are late STOP goes twice, and its two frames go back to back (a refusal would come as
// late as the replies, not within the wait for a prompt one): the head's SEW OFF rides in the
// STOPs' frames.
TEST_F(RunChecks, AStopWhileRepliesAreLateSendsItsTwoStopsBackToBack) {
  for (int model : {7, 16}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 20)));
    stopOnceSewn(19, 1);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_EQ(resumeStitch, 20) << "the resume does not begin on the section's last stitch";
    machine->motor().faults().sendDelayMs = 740;
    const auto timeline = resumeRecorded();
    machine->motor().faults() = {};
    std::int64_t firstStopAt = -1;
    for (const MotorTimeline::Frame& frame : timeline->frames()) {
      if (frame.text.starts_with("ST")) {
        firstStopAt = frame.at;
        break;
      }
    }
    ASSERT_GE(firstStopAt, 0) << "the run was not stopped";
    const std::int64_t headOffAt = headOffAfter(*timeline, firstStopAt);
    std::int64_t midSection = 0;
    std::printf("[ late stop] head %d: head off %lld ms after the first STOP, over a standing "
                "carriage up to %lld ms\n",
                model, static_cast<long long>(headOffAt - firstStopAt),
                static_cast<long long>(longestHeadOverStandingCarriage(*timeline, &midSection)));
    EXPECT_LE(headOffAt - firstStopAt, 2 * kFramePauseMs);
    // Its answers come within a sound cable's worst: the run goes on from where the carriage
    // stood, or, stopped, the resume sews the rest.
    if (currentScreen == kStoppedScreen) resumeToTheEnd();
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

// The board's answers turn late while the head sews, for a second, heads 7, 16 and 22: from the
// middle of a seam, and from just before the section's END tie-off (two passes). An answer as
// late as a sound cable brings one (up to 800 ms) never ends the run: the head goes off over
// the carriage within the bound, the run goes on from where the carriage stands once the answer
// came, no fault is shown, and the pattern is sewn through, every stitch once and each knot
// whole, as the soak judges it.
TEST_F(RunChecks, AnAnswerLateAsASoundCableBringsItNeverEndsTheRun) {
  struct Case {
    int model;
    bool beforeTheKnot;  // else mid-seam
    std::int64_t lateMs;
  };
  const Case cases[] = {{16, false, 400}, {16, true, 800}, {22, false, 800},
                        {22, true, 600},  {7, false, 600},  {7, true, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + (c.beforeTheKnot ? ", before the knot" : ", mid-seam") +
                 ", answers " + std::to_string(c.lateMs) + " ms late");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 80)));
    SewParameters.tieOffs = 2;
    const std::string moment = moveLine(1000 + 100 * (c.beforeTheKnot ? 78 : 30), 1000, "HH");
    // The soak's judge of the passes, told of the head's starts, the pieces sewn, the cuts and
    // the pattern's end as they come.
    JudgedPasses judged(*machine);
    judged.passes.atTheStart();
    Timer look;
    look.setInterval(1);
    look.onTick([&] { judged.look(*machine); });
    look.setEnabled(true);
    Timer fault;
    const std::int64_t& lateUntil =
        answersLate(fault, c.lateMs, 1000, [&] { return boardTookMove(moment); });
    const auto timeline = sewRecorded();
    fault.setEnabled(false);
    machine->motor().faults() = {};
    runFor(3000);
    look.setEnabled(false);
    judged.look(*machine);
    if (currentScreen == kDoneScreen) judged.passes.patternDone();
    ASSERT_GE(lateUntil, 0) << "the board never took the move the answers turn late at";
    std::int64_t midSection = 0;
    const std::int64_t overStanding = longestHeadOverStandingCarriage(*timeline, &midSection);
    EXPECT_LE(overStanding, kHeadOnBoundMs);
    EXPECT_EQ(footer().find(kNoPositionFooter), std::string::npos) << footer();
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    EXPECT_TRUE(judged.context.report.ok()) << judged.context.report.summary();
    if (currentScreen == kDoneScreen) expectOnlyTableStitches();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
