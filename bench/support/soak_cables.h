#pragma once

// The faults the soak makes itself: bytes dropped, damaged, split and held back on both cables,
// and a limit switch moved into the carriage's way now and then. The judges ask here whether
// the cables have been quiet long enough for a key's answer to be judged as on a sound link,
// whether a fault struck a key's own bytes, and whether a fault the panel shows is the soak's
// doing. The one property judged here: no limit switch is hit but the ones the soak moved.

#include <array>
#include <cstdint>
#include <string>

#include "support/soak_context.h"

namespace farnolia::soak {

class CableFaults {
 public:
  explicit CableFaults(SoakContext& soak)
      : soak_(soak), travel_(soak.machine.motor().config().travelInches) {
    armed_ = armedFaults();
  }

  // The faults armed on both cables that wait for the next bytes to strike: what is lost,
  // damaged or split is counted down or cleared as it strikes.
  using ArmedFaults = std::array<int, 8>;
  ArmedFaults armedFaults() const {
    const SimFaults& m = soak_.machine.motor().faults();
    const SimFaults& d = soak_.machine.display().faults();
    return {m.dropSentBytes, m.corruptSentByte, m.corruptReceivedByte, m.splitAnswerAt,
            d.dropSentBytes, d.corruptSentByte, d.corruptReceivedByte, d.splitAnswerAt};
  }

  void rememberArmed() { armed_ = armedFaults(); }

  void injectFault() {
    faultStruck();  // what struck before, noted before the next fault is armed
    ++soak_.report.faults;
    lastFaultAt_ = tickCount();
    const bool display = soak_.chance(3) == 0;
    if (display) displayDamagedSinceTitle_ = true;
    SimBoard& board = display ? static_cast<SimBoard&>(soak_.machine.display())
                              : static_cast<SimBoard&>(soak_.machine.motor());
    SimFaults& faults = board.faults();
    std::string what;
    switch (soak_.chance(5)) {
      case 0:
        faults.dropSentBytes = 1 + soak_.chance(17);
        what = std::to_string(faults.dropSentBytes) + " sent bytes dropped";
        break;
      case 1:
        faults.corruptSentByte = soak_.chance(17);
        what = "sent byte " + std::to_string(faults.corruptSentByte) + " damaged";
        break;
      case 2:
        faults.corruptReceivedByte = soak_.chance(24);
        what = "received byte " + std::to_string(faults.corruptReceivedByte) + " damaged";
        break;
      case 3:
        faults.splitAnswerAt = 1 + soak_.chance(15);
        faults.splitDelayMs = 50 + soak_.chance(400);
        what = "answer split at " + std::to_string(faults.splitAnswerAt) + " for " +
               std::to_string(faults.splitDelayMs) + " ms";
        break;
      default:
        faults.sendDelayMs = 50 + soak_.chance(700);
        faultsEndAt_ = tickCount() + 500 + soak_.chance(3000);
        what = "sent bytes delayed " + std::to_string(faults.sendDelayMs) + " ms";
        break;
    }
    soak_.note(std::string("fault on the ") + (display ? "display" : "motor") + " cable: " + what);
    armed_ = armedFaults();
  }

  void endFaults() {
    faultStruck();
    // Bytes held back until now are still on their way: the cables count as quiet from here.
    if (faultsEndAt_ != 0) lastFaultAt_ = tickCount();
    for (SimBoard* board : {static_cast<SimBoard*>(&soak_.machine.motor()),
                            static_cast<SimBoard*>(&soak_.machine.display())}) {
      board->faults() = SimFaults{};
    }
    armed_ = armedFaults();
    faultsEndAt_ = 0;
  }

  // Ends what the soak made that is due to end: the bytes held back, the limit switch moved.
  void endWhatIsDue() {
    const std::int64_t now = tickCount();
    if (faultsEndAt_ != 0 && now >= faultsEndAt_) endFaults();
    if (limitRestoreAt_ != 0 && now >= limitRestoreAt_) restoreLimits();
  }

  // Whether a fault on the cables struck the key just pressed: one armed before it was used up
  // by its bytes, or what the display board sends is held back. The cables count as faulty
  // from then on.
  bool keyStruck(const ArmedFaults& before) {
    const bool struck = soak_.settings.cableFaults &&
                        (armedFaults() != before || soak_.machine.display().faults().sendDelayMs != 0);
    faultStruck();
    if (struck) lastFaultAt_ = tickCount();
    return struck;
  }

  // No fault on either cable for a while (and none waiting to strike): a key's answer then
  // takes no longer than on a sound link.
  bool linkQuiet() {
    if (!soak_.settings.cableFaults) return true;
    faultStruck();
    if (faultsEndAt_ != 0 || tickCount() - lastFaultAt_ < kLinkSettledMs) return false;
    for (SimBoard* board : {static_cast<SimBoard*>(&soak_.machine.motor()),
                            static_cast<SimBoard*>(&soak_.machine.display())}) {
      const SimFaults& faults = board->faults();
      if (faults.dropSentBytes != 0 || faults.corruptSentByte >= 0 ||
          faults.corruptReceivedByte >= 0 || faults.splitAnswerAt >= 0 || faults.sendDelayMs != 0) {
        return false;
      }
    }
    return true;
  }

  // A limit switch moved to just past the carriage (right or front), as a frame knocked out
  // of place; back where it belongs a few seconds later.
  void moveALimitIntoTheWay() {
    if (limitRestoreAt_ != 0) return;
    SimMotorBoard& motor = soak_.machine.motor();
    const std::array<double, 2> at = motor.positionInches();
    if (soak_.chance(2) == 0) {
      motor.setTravelInches({at[0] + soak_.between(0.2, 2), travel_[1]});
    } else {
      motor.setTravelInches({travel_[0], at[1] + soak_.between(0.2, 2)});
    }
    ++soak_.report.limitsMoved;
    soak_.note("limit switch moved into the way");
    limitRestoreAt_ = tickCount() + 1000 + soak_.chance(4000);
  }

  // A limit switch the soak moved puts back where it belongs, at once (before the self test,
  // which reads the switches and rightly will not start against one in the way).
  void restoreLimitsNow() {
    if (limitRestoreAt_ != 0) restoreLimits();
  }

  // No limit switch is hit but one the soak moved into the way (or shortly before it went back).
  void checkLimitHits(SimMotorBoard& motor) {
    if (limitMoved()) return;
    for (const std::string& line : motor.limitLog()) soak_.violation("limit switch hit", line);
  }

  // The operator pushed the carriage while a key's action ran (the motors not yet engaged for
  // its move): the action finds the carriage elsewhere than it read it, and says so.
  void pushedDuringAnAction() { pushedDuringAnActionAt_ = tickCount(); }

  // Faults the soak made itself: on the cables, a limit switch it moved into the way, or a
  // push under an action.
  bool soakMadeFaults() const {
    return soak_.settings.cableFaults || limitMoved() ||
           (pushedDuringAnActionAt_ >= 0 &&
            tickCount() - pushedDuringAnActionAt_ < kPushAnsweredWithinMs);
  }

  // The display board answers no display command: a frame damaged on its cable leaves a
  // screen the program cannot know of, until the next screen is drawn.
  bool displayDamagedSinceTitle() const { return displayDamagedSinceTitle_; }
  // When a frame to the display board was last damaged on its cable (-1: never).
  std::int64_t displayFrameDamagedAt() {
    faultStruck();
    return displayFrameDamagedAt_;
  }
  void titleChanged() { displayDamagedSinceTitle_ = false; }

 private:
  // Where armedFaults holds the byte damaged in the next frame to the display board.
  static constexpr std::size_t kDisplayFrameDamage = 6;
  // On the faulty link the answer to a key is awaited only this long after the last fault.
  static constexpr std::int64_t kLinkSettledMs = 3000;
  // How long an action's answer to a push under it may take to show.
  static constexpr std::int64_t kPushAnsweredWithinMs = 5000;

  bool limitMoved() const { return limitRestoreAt_ != 0 || tickCount() < limitGraceUntil_; }

  // A hit the moved switch made shortly before it went back is still the soak's doing.
  void restoreLimits() {
    soak_.machine.motor().setTravelInches(travel_);
    soak_.note("limit switch back in place");
    limitRestoreAt_ = 0;
    limitGraceUntil_ = tickCount() + 1000;
  }

  // Whether an armed fault struck since the last look: a fault counts from when it struck, not
  // from when it was armed (it may wait long for bytes to strike, a key's among them).
  bool faultStruck() {
    const ArmedFaults now = armedFaults();
    const bool struck = soak_.settings.cableFaults && now != armed_;
    if (struck) lastFaultAt_ = tickCount();
    if (armed_[kDisplayFrameDamage] >= 0 && now[kDisplayFrameDamage] < 0) {
      displayFrameDamagedAt_ = tickCount();
      soak_.note("a frame to the display board damaged on its cable");
    }
    armed_ = now;
    return struck;
  }

  SoakContext& soak_;
  std::array<double, 2> travel_;  // where the limit switches belong
  std::int64_t faultsEndAt_ = 0;
  std::int64_t limitRestoreAt_ = 0;
  std::int64_t limitGraceUntil_ = 0;
  std::int64_t pushedDuringAnActionAt_ = -1;    // -1: never
  std::int64_t lastFaultAt_ = -kLinkSettledMs;  // the last fault armed, or struck
  ArmedFaults armed_{};                         // the armed faults as last looked at
  bool displayDamagedSinceTitle_ = false;  // a fault on the display cable since the title changed
  std::int64_t displayFrameDamagedAt_ = -1;
};

}  // namespace farnolia::soak
