#pragma once

// A key pressed while the machine works (the carriage moves, or the sewing screen stands) stops
// it: within 0.5 s of the key the carriage stands and the head is off, and neither moves nor
// runs again until the operator's next key. Now and then the operator goes on pressing (a
// burst, 2 to 10 presses a second, until the next screen's keys have stood 0.6-1.5 s), and the
// burst moves, sews and cuts nothing either (a key whose own bytes a cable fault struck is no
// stop: the program may never have read it). Its STOP reaches the board within 0.5 s of its
// press (StopSentJudge), and a stop asked in one action is never left asked for a later one
// (PendingStopJudge).

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "frontpanel/key_dispatch.h"
#include "machinewindow/machine_busy.h"
#include "sewing/run_stop.h"
#include "support/soak_cables.h"
#include "support/soak_context.h"
#include "support/soak_cuts.h"
#include "support/soak_panel.h"

namespace farnolia::soak {

class StopJudge {
 public:
  StopJudge(SoakContext& soak, CableFaults& cables, CutJudge& cuts, PanelJudge& panel)
      : soak_(soak),
        cables_(cables),
        cuts_(cuts),
        panel_(panel),
        burstRandom_(soak.settings.seed * 0x9E3779B97F4A7C15ull + 74),
        afterBurstRandom_(soak.settings.seed * 0x9E3779B97F4A7C15ull + 75) {}

  // A key pressed while the machine worked is a stop: the carriage stands with the head off
  // within kStandsAfterStopMs (a second stop keeps the first one's time), and stays so until
  // the operator's next key. Any other key ends the watch. On the faulty link a stop is
  // watched only while no byte is struck on the cables (a STOP damaged is refused, and the
  // refusal may come late); a frame lost to the board is no excuse: the readings show the
  // carriage moving on, and the STOP goes again.
  void watch(int key, bool stops) {
    if (!stops || !cables_.bytesQuiet()) {
      stopWatched_.reset();
      return;
    }
    ++soak_.report.stopKeys;
    if (stopWatched_ && stopWatched_->stoodAt < 0) return;
    stopWatched_ = WatchedStop{};
    stopWatched_->key = key;
    stopWatched_->screen = currentScreen;
    stopWatched_->at = tickCount();
    stopWatched_->from = soak_.machine.motor().positionInches();
    stopWatched_->doing = currentProcedure;
  }

  // The key's own bytes were struck on the cable: no stop to watch.
  void forget() { stopWatched_.reset(); }

  // A stop key was pressed and the carriage has not stood yet.
  bool stopBeingMade() const { return stopWatched_ && stopWatched_->stoodAt < 0; }
  bool burstGoesOn() const { return burst_.has_value(); }

  // The operator pushed the carriage from `from` to where it stands now: no part of a stop's
  // travel, which is measured from where the push left it.
  void carriagePushed(const std::array<double, 2>& from) {
    const std::array<double, 2> to = soak_.machine.motor().positionInches();
    if (stopWatched_) {
      stopWatched_->from[0] += to[0] - from[0];
      stopWatched_->from[1] += to[1] - from[1];
    }
    lastPosition_ = to;
  }

  void check(SimMotorBoard& motor) {
    const std::array<double, 2> at = motor.positionInches();
    const bool movedSinceLastLook = at != lastPosition_;
    lastPosition_ = at;
    if (!stopWatched_) return;
    if (!cables_.bytesQuiet()) {
      stopWatched_.reset();
      return;
    }
    WatchedStop& stop = *stopWatched_;
    const std::int64_t now = tickCount();
    const bool stands = !motor.moving() && !movedSinceLastLook && !motor.headRunning();
    const std::string what = "key " + std::to_string(stop.key) + " on screen " +
                             std::to_string(stop.screen) + " at " + std::to_string(stop.at) +
                             " ms in " + stop.doing;
    if (stands && stop.standsSince < 0) stop.standsSince = now;
    if (!stands) stop.standsSince = -1;
    if (stop.stoodAt < 0) {
      if (stop.standsSince >= 0 && now - stop.standsSince >= kStandsForMs) {
        stop.stoodAt = stop.standsSince;
        stop.cutsAtStand = cuts_.cutsSeen();
        const double travel = std::hypot(at[0] - stop.from[0], at[1] - stop.from[1]);
        soak_.report.longestStopMs = std::max(soak_.report.longestStopMs, stop.stoodAt - stop.at);
        soak_.report.longestTravelInches = std::max(soak_.report.longestTravelInches, travel);
        soak_.note("the stop's carriage stands " + std::to_string(stop.stoodAt - stop.at) +
                   " ms after the key, " + std::to_string(travel) + " in on");
      } else if (!stop.late && stop.standsSince < 0 && now - stop.at > kStandsAfterStopMs) {
        stop.late = true;
        soak_.violation(motor.moving() || movedSinceLastLook ? "carriage moves on after a stop key"
                                                             : "head runs on after a stop key",
                        what + ", " +
                            std::to_string(std::hypot(at[0] - stop.from[0], at[1] - stop.from[1])) +
                            " in travelled by " + std::to_string(now) + " ms in " + currentProcedure);
      }
      return;
    }
    // In a burst of presses begun as the stop, a cut is as much against the operator's will.
    const bool cut = burst_ && cuts_.cutsSeen() != stop.cutsAtStand;
    if (stands && !cut && stop.movedAt < 0) return;
    // A move of the program's own that the panel announces (GOING TO START after a trace's
    // stop) ends the watch, unless the operator pressed on after the stop; one it does not
    // announce within kStillScreenMs follows the stop against the operator's will.
    const bool pressedOn = burst_ && burst_->presses > 0;
    if (!pressedOn && footerSaysTheCarriageMoves(soak_.machine.display().screen().footer)) {
      stopWatched_.reset();
      return;
    }
    if (stop.movedAt < 0) {
      stop.movedAt = now;
      stop.headOnly = !motor.moving() && !movedSinceLastLook;
      stop.cutOnly = stands;
    }
    if (now - stop.movedAt <= kStillScreenMs) return;
    const std::string kind = pressedOn ? "burst begun as a stop moved, sewed or cut"
                                       : (stop.headOnly ? "head started after a stop key"
                                                        : "carriage moved after a stop key");
    const char* acted = stop.cutOnly ? "cut" : (stop.headOnly ? "head ran" : "carriage moved");
    soak_.violation(kind, what +
                              (pressedOn ? ", " + std::to_string(burst_->presses) + " presses more"
                                         : "") +
                              ", stood at " + std::to_string(stop.stoodAt) + " ms, " + acted +
                              " at " + std::to_string(stop.movedAt) + " ms on screen " +
                              std::to_string(currentScreen) + " in " + currentProcedure);
    stopWatched_.reset();
    burst_.reset();
  }

  // ---- Bursts of presses -------------------------------------------------------------------

  // An operator who wants the machine to stop presses again and again: now and then a stop key
  // just pressed (and watched) goes on as a burst, the same key or any, 2 to 10 presses a
  // second, until the next screen's keys have stood a while (0.6-1.5 s). Drawn apart from the
  // soak's other steps, so that a seed runs as before up to its first burst.
  void maybeBurstOn(int key) {
    if (!soak_.settings.keyBursts || !stopWatched_ || stopWatched_->at != tickCount() || burst_ ||
        burstChance(4) != 0) {
      return;
    }
    KeyBurst burst;
    burst.key = burstChance(5) < 3 ? key : 0;
    burst.everyMs = 100 + burstChance(401);
    burst.nextAt = tickCount() + burst.everyMs;
    burst.keysStandMs = 600 + burstChance(901);
    burst.keysBefore = panel_.shownKeys();
    burst_ = burst;
    ++soak_.report.bursts;
    soak_.note("a burst of presses on " + (burst.key != 0 ? "key " + std::to_string(key) : "any key") +
               " every " + std::to_string(burst.everyMs) + " ms, until the keys have stood " +
               std::to_string(burst.keysStandMs) + " ms");
  }

  // Now and then the operator presses once more 0.9-1.3 s after the burst's last press. Read
  // about the burst's gap after the press before, the program may take it as one more press
  // of the burst (the footer that says so is its answer) or as a key of its own, as labelled:
  // either way it is answered (soak_keys.h), and as the operator's next key it ends the stop's
  // watch. True once such a press is due (the caller presses it, a key drawn by
  // drawAfterTheBurst).
  bool pressDueAfterTheBurst() {
    if (pressAfterTheBurstAt_ < 0 || tickCount() < pressAfterTheBurstAt_) return false;
    pressAfterTheBurstAt_ = -1;
    return true;
  }
  int drawAfterTheBurst(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(afterBurstRandom_);
  }

  // Presses the burst's next key when due; ends the presses once the screen's keys have stood
  // long enough over a machine at rest, and the watch a while after the last press (a key read
  // late acts by then). A key whose bytes a cable fault struck, or a stop no longer watched
  // (the cables not quiet), ends the burst unjudged. Each press goes on the cable by `putKey`,
  // as the operator's other presses do (false: the cable took none).
  void followTheBurst(const std::function<bool(int)>& putKey) {
    if (!burst_) return;
    KeyBurst& burst = *burst_;
    const std::int64_t now = tickCount();
    if (!stopWatched_) {
      soak_.note("the burst ends unjudged");
      burst_.reset();
      return;
    }
    if (burst.pressing && now >= burst.nextAt) {
      const bool keysStood = panel_.shownKeys() != burst.keysBefore &&
                             now - panel_.keysShownSince() >= burst.keysStandMs &&
                             !soak_.machineWorks();
      if (keysStood || now - stopWatched_->at > kLongestBurstMs) {
        burst.pressing = false;
        soak_.note("the burst ends after " + std::to_string(burst.presses) + " presses");
        planAPressAfterTheBurst(burst);
      } else if (!pressInTheBurst(burst, now, putKey)) {
        return;
      }
    }
    if (!burst.pressing && now - burst.lastAt > kBurstAftermathMs) {
      soak_.note("the burst's watch ends");
      stopWatched_.reset();
      burst_.reset();
    }
  }

 private:
  // A stop key: the carriage stands with the head off this soon after it, and a stand counts
  // once it has held this long (a gap between the moves written is none).
  static constexpr std::int64_t kStandsAfterStopMs = 500;
  static constexpr std::int64_t kStandsForMs = 150;
  static constexpr std::int64_t kLongestBurstMs = 8000;
  static constexpr std::int64_t kBurstAftermathMs = 1500;

  // A stop key watched until the operator's next key: where the carriage stood at the key,
  // when it stood still with the head off (-1: not yet), and whether that came too late.
  struct WatchedStop {
    int key = 0;
    std::int16_t screen = 0;
    std::int64_t at = 0;
    std::array<double, 2> from{};
    std::int64_t standsSince = -1;  // the carriage stands with the head off since (-1: not)
    std::int64_t stoodAt = -1;      // the stand that took the stop (-1: not yet)
    bool late = false;
    std::int64_t movedAt = -1;  // the carriage moved or the head ran again (-1: not)
    bool headOnly = false;      // the head ran again, the carriage standing
    bool cutOnly = false;       // the thread was cut, the carriage standing
    int cutsAtStand = 0;        // the cuts seen as the stop's carriage stood
    std::string doing;
  };
  // A burst of presses after a stop key: the key (0: any, drawn each press), how often, when
  // next and last pressed, how long it goes on after the next screen's keys stand, and whether
  // the presses go on (then the watch, until kBurstAftermathMs after the last).
  struct KeyBurst {
    int key = 0;
    std::int64_t everyMs = 0;
    std::int64_t nextAt = 0;
    std::int64_t lastAt = 0;
    std::int64_t keysStandMs = 0;
    int presses = 0;  // after the stop key
    bool pressing = true;
    PanelJudge::KeysLook keysBefore;  // the labels the stop key was pressed on
  };

  // The burst's next press; false when a cable fault struck its bytes (the burst ends unjudged).
  bool pressInTheBurst(KeyBurst& burst, std::int64_t now,
                       const std::function<bool(int)>& putKey) {
    const int key = burst.key != 0 ? burst.key : 1 + burstChance(8);
    const bool cuts = keyCutsThread(key);
    const CableFaults::ArmedFaults before = cables_.armedFaults();
    if (putKey(key)) {
      // Should it act, its cut is the operator's (as much a fault of the burst).
      if (cuts) cuts_.operatorPressedCut();
      ++soak_.report.keys;
      ++soak_.report.burstPresses;
      ++burst.presses;
      burst.lastAt = now;
      soak_.note("burst: key " + std::to_string(key) + " on screen " + std::to_string(currentScreen));
      if (cables_.keyStruck(before)) {
        stopWatched_.reset();
        burst_.reset();
        return false;
      }
    }
    burst.nextAt = now + burst.everyMs;
    return true;
  }

  // Drawn from a stream of its own, so that the bursts' own draws stay as they were.
  void planAPressAfterTheBurst(const KeyBurst& burst) {
    if (!soak_.settings.pressAfterBursts || burst.presses == 0 || drawAfterTheBurst(2) != 0) {
      return;
    }
    const std::int64_t at = burst.lastAt + 900 + drawAfterTheBurst(401);
    if (at <= tickCount()) return;
    pressAfterTheBurstAt_ = at;
    soak_.note("a press planned " + std::to_string(at - burst.lastAt) + " ms after the burst's last");
  }

  int burstChance(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(burstRandom_);
  }

  SoakContext& soak_;
  CableFaults& cables_;
  CutJudge& cuts_;
  PanelJudge& panel_;
  std::mt19937_64 burstRandom_;
  std::mt19937_64 afterBurstRandom_;
  std::int64_t pressAfterTheBurstAt_ = -1;  // -1: none planned
  std::optional<WatchedStop> stopWatched_;
  std::optional<KeyBurst> burst_;
  std::array<double, 2> lastPosition_{};  // where the carriage was at the last look
};

// A stop key pressed while the carriage moves reaches the motor board as a STOP within 0.5 s
// of its press, whatever answer the program awaits from the board then (lost, late or damaged
// on the cable) and whatever either line brings (a chattering line holds neither the key's
// bytes nor the STOP): judged on the faulty link as on the sound one, from the press or, where
// the cable held the key's bytes back (behind bytes of an earlier answer split on it), from
// when they came; not from the program's reading the key, so that a key read late is no
// excuse. A carriage that has stood by then needed none; a key whose own bytes a fault struck
// (the caller does not pass it on) or a STOP whose own frame a fault on the motor cable struck
// is what the protocol cannot tell.
class StopSentJudge {
 public:
  explicit StopSentJudge(SoakContext& soak) : soak_(soak) {}

  // A key just pressed (its bytes not struck on the display cable: the display board's last
  // sent); stopsSent: the STOPs the board has taken so far.
  void pressed(int key, int stopsSent) {
    if (!soak_.machine.motor().moving() || awaited_ || commandMayBeStruck()) return;
    const std::int64_t came = std::max(tickCount(), soak_.machine.display().lastSent().first);
    awaited_ = KeyToStop{key,  currentScreen, tickCount(), came,
                         soak_.machine.display().bytesWaiting(), -1, stopsSent};
  }

  void check(int stopsSent) {
    if (!awaited_) return;
    KeyToStop& key = *awaited_;
    SimMotorBoard& motor = soak_.machine.motor();
    const std::int64_t now = tickCount();
    if (key.readAt < 0 && soak_.machine.display().bytesWaiting() < key.bytesWaiting) {
      key.readAt = now;
    }
    if (stopsSent != key.stopsSent || !motor.moving() || commandMayBeStruck()) {
      awaited_.reset();
      return;
    }
    if (now - key.cameAt <= kStopSentWithinMs) return;
    soak_.violation("STOP not sent within 0.5 s of a stop key",
                    "key " + std::to_string(key.key) + " on screen " + std::to_string(key.screen) +
                        " pressed at " + std::to_string(key.pressedAt) + " ms, come at " +
                        std::to_string(key.cameAt) + " ms, its bytes " +
                        (key.readAt < 0 ? "still unread" : "read at " + std::to_string(key.readAt) +
                                                               " ms") +
                        ", the carriage still moving at " +
                        std::to_string(now) + " ms in " + currentProcedure);
    awaited_.reset();
  }

 private:
  static constexpr std::int64_t kStopSentWithinMs = 500;

  struct KeyToStop {
    int key = 0;
    std::int16_t screen = 0;
    std::int64_t pressedAt = 0;
    std::int64_t cameAt = 0;       // when the cable brought its bytes (the press, unless held)
    std::size_t bytesWaiting = 0;  // on the display board's cable, the key's message included
    std::int64_t readAt = -1;      // when the key's message left the board's queue (-1: not yet)
    int stopsSent = 0;             // the STOPs the board had taken at the key
  };

  // A fault on the motor cable waits to damage the next frame the board gets: the STOP may be
  // that frame.
  bool commandMayBeStruck() const {
    return soak_.machine.motor().faults().corruptReceivedByte >= 0;
  }

  SoakContext& soak_;
  std::optional<KeyToStop> awaited_;
};

// A stop asked belongs to the action it was asked in: one that action left asked (nothing took
// it up) is never still asked when a later action begins, which would stop at once for it.
class PendingStopJudge {
 public:
  explicit PendingStopJudge(SoakContext& soak) : soak_(soak) {}

  void check() {
    if (faultFlag == 0) {
      askedWhileIdleAt_ = -1;
      return;
    }
    if (!machineBusy()) {
      if (askedWhileIdleAt_ < 0) askedWhileIdleAt_ = tickCount();
      return;
    }
    if (askedWhileIdleAt_ < 0) return;
    soak_.violation("stop left pending",
                    "a stop asked since " + std::to_string(askedWhileIdleAt_) +
                        " ms with nothing running, still asked as " + currentProcedure + "began");
    askedWhileIdleAt_ = -1;
  }

 private:
  SoakContext& soak_;
  std::int64_t askedWhileIdleAt_ = -1;  // a stop seen asked with nothing running (-1: none)
};

}  // namespace farnolia::soak
