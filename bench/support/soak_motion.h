#pragma once

// The carriage and the head: no move is written to a target outside the calibrated area; the
// head does not run for long on a carriage whose motors are off, and the head the run starts
// runs only while the carriage moves (else it stitches in place): past the head model's own
// wait after its start, no stand of more than 0.15 s before the first move, nor of more than
// 0.3 s later in the seam (the run reads the carriage's arrival at a section's end every 0.1 s
// before it stops the head); on the faulty link only while the cables are quiet. Whatever the
// program does (stopping included), the head never runs over a standing carriage for over
// 0.5 s, and never sews while a move the program wrote with the head off (a jog) goes on; a
// head started off the sewing screen (a key's stitch) stands over a carriage the motors hold
// for 2 s at most; the carriage never goes along the seam with the head off while the
// program has it on (a SEW ON lost); on the faulty link only while no byte is struck (a frame
// lost to the board is the program's to find out). The motors are let go only over a standing carriage (no move dropped as they go
// off).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "machinelink/motor_commands.h"
#include "machinewindow/machine_busy.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "support/soak_cables.h"
#include "support/soak_context.h"
#include "support/soak_stops.h"

namespace farnolia::soak {

class MotionJudge {
 public:
  MotionJudge(SoakContext& soak, CableFaults& cables, StopJudge& stops)
      : soak_(soak), cables_(cables), stops_(stops) {}

  void setArea(const CountArea& area) { area_ = area; }

  // Every move the program wrote ("MOVE ABS x y" in the board's log) ends inside the area.
  void checkMove(const std::string& line) {
    long long x = 0, y = 0;
    if (std::sscanf(line.c_str(), "MOVE ABS %lld %lld", &x, &y) != 2) return;
    if (!area_.contains(static_cast<double>(x), static_cast<double>(y))) {
      soak_.violation("move outside the calibrated area", line);
    }
  }

  // A head left running on a carriage whose motors are off sews wherever it is pushed.
  void checkHeadLoose(SimMotorBoard& motor) {
    if (!motor.headRunning() || motor.engaged()) {
      headLooseSince_ = 0;
      return;
    }
    if (headLooseSince_ == 0) headLooseSince_ = tickCount();
    if (tickCount() - headLooseSince_ > kLongestQuietMs) {
      soak_.violation("head running with the motors off",
                      "for " + std::to_string(tickCount() - headLooseSince_) + " ms");
      headLooseSince_ = tickCount();
    }
  }

  // The head the run starts stitches in place for as long as it runs over a standing carriage.
  // The carriage counts as standing when its counters have not changed since the last look,
  // whatever the board holds (a move to where it stands moves nothing; the looks come between
  // frames, which the carriage may have carried out since). The program's own stands: the
  // head model's wait after its start, before the first move (settleTheHead); a stop being
  // made, which the stop key's watch bounds; and the head's own stitch of a key off the sewing
  // screen (the bobbin pulled up, a single stitch), which is the operator's.
  // Looked at every few milliseconds (also while an action runs), so that a stand of a few
  // hundred milliseconds is measured whole.
  void checkHeadInPlace(SimMotorBoard& motor) {
    const std::array<std::int64_t, 2> at = motor.motorCounters();
    const bool movedSinceLastLook = at != lastCounters_;
    const std::int64_t now = tickCount();
    checkSeamTracedWithTheHeadOff(motor, at);
    lastCounters_ = at;
    if (!motor.headRunning()) {
      headRunsSince_ = -1;
      return;
    }
    if (headRunsSince_ < 0) {
      headRunsSince_ = now;
      headStartWaitMs_ = headStartWaitMs(motor.config().headModel);
      headOfTheRun_ = runStartedTheHead_ = currentScreen == kSewingScreen;
      headOffTheRun_ = !runStartedTheHead_;
      movedWithTheHead_ = false;
    }
    if (movedSinceLastLook) {
      movedWithTheHead_ = true;
      lastMovedAt_ = now;
    }
    const std::int64_t standsFrom = movedWithTheHead_ ? lastMovedAt_ : headRunsSince_ + headStartWaitMs_;
    checkHeadOverAStandingCarriage(standsFrom, at);
    checkHeadOffTheRunOverAStand(motor, at);
    const bool stopping = machineStopRequested() || stops_.stopBeingMade();
    if (!headOfTheRun_ || stopping) return;
    // A reply held back on a faulty cable holds the run's next move back as long: a stand is
    // counted only from when the cables are quiet.
    if (!cables_.linkQuiet()) noisyWithTheHeadAt_ = now;
    const std::int64_t standsSince = std::max(standsFrom, noisyWithTheHeadAt_);
    if (now - standsSince <= (movedWithTheHead_ ? kHeadInPlaceMidSeamMs : kHeadInPlaceMs)) return;
    soak_.violation("head runs while the carriage stands",
                    std::string(movedWithTheHead_ ? "mid-seam" : "after the head's start") +
                        " for " + std::to_string(now - standsSince) + " ms at counters " +
                        std::to_string(at[0]) + "," + std::to_string(at[1]) +
                        ", the run at stitch " + std::to_string(currentStitch) + " in " +
                        currentProcedure);
    headOfTheRun_ = false;  // once per head start
  }

  // The head sews nothing while the program has it off: a piece the board logs as sewn while
  // the program has switched the head off (since before the last look), once the board took a
  // move since, is a seam along a move meant to go with the head off, a jog. Looked at every
  // few milliseconds, so that the pieces sewn before the program switched the head off are
  // told apart. The carriage still on the moves written with the head on (a SEW OFF the board
  // refused, and sent again) sews the run's own stitches or the knot's pass.
  void checkSeamAlongAJog(SimMotorBoard& motor) {
    const std::vector<std::string>& sewn = motor.sewnLog();
    const bool believedOff = sewState == 0;
    if (!believedOff) seamFlagged_ = jogMovesTaken_ = false;
    const std::vector<std::string>& commands = motor.commandLog();
    for (commandsLooked_ = std::min(commandsLooked_, commands.size());
         commandsLooked_ < commands.size(); ++commandsLooked_) {
      if (believedOff && commands[commandsLooked_].rfind("MOVE ", 0) == 0) jogMovesTaken_ = true;
    }
    for (sewnLooked_ = std::min(sewnLooked_, sewn.size()); sewnLooked_ < sewn.size(); ++sewnLooked_) {
      const std::optional<Segment> piece = sewnSegment(sewn[sewnLooked_]);
      if (!piece || sewn[sewnLooked_].rfind("sew ", 0) != 0 || !believedOff || !believedOffBefore_ ||
          !jogMovesTaken_ || seamFlagged_ || lengthOf(*piece) <= kLongestPieceInPlace) {
        continue;
      }
      soak_.violation("seam sewn along a jog",
                      sewn[sewnLooked_] + " with the head switched off, in " + currentProcedure);
      seamFlagged_ = true;  // once a jog
    }
    believedOffBefore_ = believedOff;
  }
  // The motor board's logs were cleared.
  void logsCleared() { sewnLooked_ = commandsLooked_ = 0; }

  // The motors are let go only over a standing carriage: released mid-move, they drop the
  // moves the board still holds, and the carriage coasts where nobody steers it. A stop key
  // stops the carriage first.
  void checkMotorsLetGo(SimMotorBoard& motor, bool inTheSelfTest) {
    for (const std::string& line : motor.eventLog()) {
      if (line.find("carriage stopped") == std::string::npos ||
          (line.rfind("motors disabled", 0) != 0 && line.rfind("motors disengaged", 0) != 0)) {
        continue;
      }
      soak_.violation("motors let go of a moving carriage",
                      line + " in " + currentProcedure + (inTheSelfTest ? " (the self test)" : ""));
    }
  }

 private:
  // The longest the head may run on a standing carriage: a stitch or two after its start (past
  // the head model's own wait); mid-seam, where the run reads where the carriage arrived (every
  // 100 ms) before it stops the head at a section's end, some more.
  static constexpr std::int64_t kHeadInPlaceMs = 150;
  static constexpr std::int64_t kHeadInPlaceMidSeamMs = 300;

  // The longest the head may run over a standing carriage, whatever the program does.
  static constexpr std::int64_t kHeadOverAStandMs = 500;
  // A head started off the sewing screen makes its stitch within this (head 7's single stitch
  // takes 1.1 s from SEW ON to SEW OFF on a sound link).
  static constexpr std::int64_t kHeadOffTheRunMs = 2000;
  // The carriage's travel with the head off that counts as a seam traced (counts): a quarter
  // of an inch at 4000 counts in 7 in.
  static constexpr double kLongestTraceWithTheHeadOff = 143;
  // A piece so short is the carriage standing (a count of rounding).
  static constexpr double kLongestPieceInPlace = 2;

  // The head the run started runs over a carriage standing since `standsFrom` (past the head
  // model's own wait after its start): never over 0.5 s, also while the run stops. Judged
  // while no byte is struck on the cables (a reading held back holds the program back as long).
  void checkHeadOverAStandingCarriage(std::int64_t standsFrom, const std::array<std::int64_t, 2>& at) {
    const std::int64_t now = tickCount();
    if (!cables_.bytesQuiet()) bytesNoisyWithTheHeadAt_ = now;
    if (!runStartedTheHead_) return;
    const std::int64_t since = std::max(standsFrom, bytesNoisyWithTheHeadAt_);
    if (now - since <= kHeadOverAStandMs) return;
    flagAStand("head runs over a standing carriage for over 0.5 s", now - since, at);
    runStartedTheHead_ = false;  // once per head start
  }

  void flagAStand(const char* kind, std::int64_t ms, const std::array<std::int64_t, 2>& at) {
    soak_.violation(kind, "for " + std::to_string(ms) + " ms at counters " + std::to_string(at[0]) +
                              "," + std::to_string(at[1]) + " on screen " +
                              std::to_string(currentScreen) + " in " + currentProcedure);
  }

  // A head started off the sewing screen (a key's single stitch, the bobbin pulled up) makes
  // its stitch in place and stops: it runs over a carriage the motors hold still for no longer
  // than the head's start and its stitch take, two seconds at most. Judged while no byte is
  // struck on the cables.
  void checkHeadOffTheRunOverAStand(SimMotorBoard& motor, const std::array<std::int64_t, 2>& at) {
    const std::int64_t now = tickCount();
    if (!motor.engaged()) headOffTheRunFreeAt_ = now;
    if (!headOffTheRun_) return;
    const std::int64_t since = std::max({headRunsSince_, movedWithTheHead_ ? lastMovedAt_ : 0,
                                         bytesNoisyWithTheHeadAt_, headOffTheRunFreeAt_});
    if (now - since <= kHeadOffTheRunMs) return;
    flagAStand("head runs off the sewing screen over a standing carriage for over 2 s", now - since,
               at);
    headOffTheRun_ = false;  // once per head start
  }

  // The head the program started for the run (and has not switched off) sews while the
  // carriage goes along the seam: a carriage that moves on the sewing screen with the head off
  // meanwhile traces the seam without a stitch (a SEW ON lost to the board). Judged while no
  // byte is struck on the cables.
  void checkSeamTracedWithTheHeadOff(SimMotorBoard& motor, const std::array<std::int64_t, 2>& at) {
    const bool headBelievedOn = sewState == 1 && currentScreen == kSewingScreen;
    if (!headBelievedOn) tracedFlagged_ = false;
    if (!headBelievedOn || motor.headRunning() || !motor.engaged() || !cables_.bytesQuiet()) {
      tracedWithTheHeadOff_ = 0;
      return;
    }
    tracedWithTheHeadOff_ += std::hypot(static_cast<double>(at[0] - lastCounters_[0]),
                                        static_cast<double>(at[1] - lastCounters_[1]));
    if (tracedFlagged_ || tracedWithTheHeadOff_ <= kLongestTraceWithTheHeadOff) return;
    soak_.violation("seam traced with the head off",
                    "to counters " + std::to_string(at[0]) + "," + std::to_string(at[1]) +
                        ", the run at stitch " + std::to_string(currentStitch) + " in " +
                        currentProcedure);
    tracedFlagged_ = true;  // once per head start
  }

  // The head model's own wait after its start commands, before the first move: the PK heads
  // none, the 8-series head 3 s once after the program starts, the others 1 s (500 ms in their
  // start commands, 500 ms to settle). A frame's time more for the first move to reach the
  // board.
  static std::int64_t headStartWaitMs(int model) {
    constexpr std::int64_t kFirstMoveMs = 100;
    if (model == 16 || model == 17 || model == 18) return kFirstMoveMs;
    if (model == 22) return (headStartDelayPending != 0 ? 3000 : 0) + kFirstMoveMs;
    return 1000 + kFirstMoveMs;
  }

  SoakContext& soak_;
  CableFaults& cables_;
  StopJudge& stops_;
  CountArea area_;
  std::int64_t headLooseSince_ = 0;
  // The head's last start: when, the wait its model makes before the first move, and whether
  // the run started it (the sewing screen up), not a key's own stitch.
  std::int64_t headRunsSince_ = -1;  // -1: the head is off
  std::int64_t headStartWaitMs_ = 0;
  std::int64_t lastMovedAt_ = 0;         // the carriage last seen moving with the head running
  std::int64_t noisyWithTheHeadAt_ = 0;  // the cables last seen faulty with the head running
  bool headOfTheRun_ = false;
  bool runStartedTheHead_ = false;             // and not yet flagged over a standing carriage
  bool headOffTheRun_ = false;  // started off the sewing screen, not yet flagged over a stand
  std::int64_t headOffTheRunFreeAt_ = 0;  // the motors last seen off with the head running
  double tracedWithTheHeadOff_ = 0;       // counts travelled with the head off, believed on
  bool tracedFlagged_ = false;            // since the program last had the head on
  std::int64_t bytesNoisyWithTheHeadAt_ = 0;  // a byte last struck with the head running
  std::size_t sewnLooked_ = 0;                 // the board's sewn pieces looked at
  std::size_t commandsLooked_ = 0;             // the board's commands looked at
  bool jogMovesTaken_ = false;  // the board took a move since the program had the head off
  bool believedOffBefore_ = false;             // the program had the head off at the last look
  bool seamFlagged_ = false;                   // a seam along the jog under way was flagged
  bool movedWithTheHead_ = false;
  std::array<std::int64_t, 2> lastCounters_{};
};

}  // namespace farnolia::soak
