#pragma once

// A key of the run pressed on a panel that stands with its label shown is answered within
// 0.3 s of the program's reading it: the panel changes, or the carriage, the head or the
// cutter acts (on the faulty link only while the cables have been quiet for as long as the
// program takes to ask a question again whose answer a fault took). The time
// from each key's reading to its answer goes into the report's figures.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "sewing/sewing_loop.h"
#include "support/soak_cables.h"
#include "support/soak_context.h"
#include "support/soak_cuts.h"
#include "support/soak_panel.h"
#include "sim/sim_chip_reader.h"

namespace farnolia::soak {

class KeyAnswerJudge {
 public:
  KeyAnswerJudge(SoakContext& soak, CableFaults& cables, CutJudge& cuts, PanelJudge& panel)
      : soak_(soak), cables_(cables), cuts_(cuts), panel_(panel) {}

  // The key's answer is awaited from now. Not under a label a damaged display frame left (the
  // screen's clear lost): the key does what the program's screen binds to it, which the
  // program cannot tell from what the operator read.
  void await(int key, const std::string& action, bool stops) {
    awaited_.reset();
    if (!panel_.labelsAsDrawn()) {
      soak_.note("key " + std::to_string(key) + " pressed under labels a damaged display frame left");
      return;
    }
    SimMotorBoard& motor = soak_.machine.motor();
    awaited_ = AwaitedKey{key,  currentScreen, action, tickCount(), motor.moving(),
                          motor.headRunning(), cuts_.cutsSeen(), soak_.machine.display().bytesWaiting(),
                          -1,   stopsSent_, {}, stops, lastKeyCameAt_, keyBeforeCameAt_,
                          panel_.footerWrites(), motor.motorCounters()};
  }

  // A second stop while the run's cut goes on: the panel already says the run stops after it.
  bool stopAlreadyShown() const {
    return currentScreen == kSewingScreen &&
           trimmedText(soak_.machine.display().screen().footer) == kStoppingAfterTheCutFooter;
  }

  // The STOP commands the motor board has taken (the logs are read before they are cleared).
  void countStops(SimMotorBoard& motor) {
    const std::vector<std::string>& commands = motor.commandLog();
    for (commandsLooked_ = std::min(commandsLooked_, commands.size());
         commandsLooked_ < commands.size(); ++commandsLooked_) {
      if (commands[commandsLooked_] == "STOP") ++stopsSent_;
    }
  }
  int stopsSent() const { return stopsSent_; }
  // The motor board's logs were cleared.
  void logsCleared() { commandsLooked_ = 0; }

  // Around a key put on the display cable: when its message comes to the program (held back by
  // a fault, later than the press), and when the key's before it came.
  void beforeKeyPut() {}
  void afterKeyPut() {
    const std::int64_t cameAt = soak_.machine.display().lastSent().first;
    if (cameAt < 0) return;  // every byte of it lost
    keyBeforeCameAt_ = lastKeyCameAt_;
    lastKeyCameAt_ = cameAt;
  }
  // A key the operator presses, a burst's presses as much as the others, put on the display
  // cable so (false: the cable took none).
  bool putKey(int key) {
    beforeKeyPut();
    if (!soak_.machine.display().pressKey(key)) return false;
    afterKeyPut();
    return true;
  }

  // A key pressed on a standing panel acts at once: within kKeyAnsweredWithinMs of the
  // program's reading it (which it does every kKeyPollMs), the panel changes, or the carriage
  // starts or stops (a STOP to the board included) or moved (a jog's step, begun and done
  // between two looks), the head starts or stops, or the thread is cut.
  void check(SimMotorBoard& motor) {
    countStops(motor);
    if (!awaited_) return;
    AwaitedKey& key = *awaited_;
    if (key.takenAt < 0 && soak_.machine.display().bytesWaiting() < key.bytesWaiting) {
      key.takenAt = tickCount();
    }
    // A refusal may write the footer that stands again (OUTSIDE SEWING AREA): its answer.
    const bool answered = panel_.shownSince() > key.at || panel_.footerWrites() != key.footers ||
                          motor.moving() != key.moving || motor.motorCounters() != key.counters ||
                          motor.headRunning() != key.headRunning || cuts_.cutsSeen() != key.cuts ||
                          stopsSent_ != key.stops || onePressMoreOfABurst(key);
    if (answered || !key.lateKind.empty()) noteWait(key);
    if (answered) {
      SoakReport::countWait(key.stopKey ? soak_.report.stopKeyWaits : soak_.report.otherKeyWaits,
                            tickCount() - readAt(key));
    }
    if (answered || !cables_.quietForThePanel()) {
      awaited_.reset();
      return;
    }
    const std::int64_t since = readAt(key);
    if (!key.lateKind.empty() || tickCount() - since <= kKeyAnsweredWithinMs) return;
    key.lateKind = "key not answered on screen " + std::to_string(key.screen) + ": " +
                   (key.action.empty() ? "to a screen" : key.action);
    soak_.violation(key.lateKind,
                    "key " + std::to_string(key.key) + " pressed at " + std::to_string(key.at) +
                        " ms, " +
                        (key.takenAt >= 0 ? "read at " + std::to_string(key.takenAt) + " ms"
                                          : std::string("not read")) +
                        ", nothing shown or done by " + std::to_string(tickCount()) + " ms, in " +
                        currentProcedure);
  }

 private:
  static constexpr std::int64_t kKeyAnsweredWithinMs = 300;
  static constexpr std::int64_t kKeyPollMs = 250;
  // A device's reader stamps a byte as the read that took it returns: a packet or two after
  // the byte became readable.
  static constexpr std::int64_t kStampedLateMs = 2 * SimChipReader::kPacketMs;

  struct AwaitedKey {
    int key = 0;
    std::int16_t screen = 0;
    std::string action;
    std::int64_t at = 0;
    bool moving = false;
    bool headRunning = false;
    int cuts = 0;
    std::size_t bytesWaiting = 0;  // on the display board's cable, the key's message included
    std::int64_t takenAt = -1;     // when the program read the key's message
    int stops = 0;                 // STOP commands the motor board had taken before
    std::string lateKind;          // once reported late: its kind, for the longest wait
    bool stopKey = false;          // pressed while the machine worked
    std::int64_t cameAt = -1;      // when its message came to the program
    std::int64_t cameBefore = -1;  // when the message of the key put before it came (-1: none)
    int footers = 0;               // footers the display board had taken before
    // The board's motor counters: they follow its moves, not the operator's pushes.
    std::array<std::int64_t, 2> counters{};
  };

  // A key read that came within the burst's gap of the key before it (awaited, or a press of
  // the burst), under the footer that says the stop was taken: one more press of a burst of
  // stops, which the program takes as the stop again (nothing acts), whatever its key; the
  // footer that stands is its answer. The gap counts as the program counts it, from when the
  // messages came (a key read late, a poll after it came or behind the program's work, is no
  // later for it); the program's stamps may be up to kStampedLateMs after the bytes came.
  bool onePressMoreOfABurst(const AwaitedKey& key) const {
    return key.cameBefore >= 0 && key.takenAt >= 0 &&
           key.cameAt - key.cameBefore <= kStopBurstGapMs + kStampedLateMs &&
           trimmedText(soak_.machine.display().screen().footer) == kStopBurstFooter;
  }

  // When the program read the key, or, unread, when its poll was due.
  static std::int64_t readAt(const AwaitedKey& key) {
    return key.takenAt >= 0 ? key.takenAt : key.at + kKeyPollMs;
  }

  // The wait for a key's answer, from its reading (or the poll's due time): noted when
  // following a seed, and for a key answered late, the longest of its kind.
  void noteWait(const AwaitedKey& key) {
    const std::int64_t since = readAt(key);
    const std::int64_t waited = tickCount() - since;
    if (key.lateKind.empty()) {
      soak_.note("key " + std::to_string(key.key) + " answered " + std::to_string(waited) +
                 " ms after its reading");
      return;
    }
    std::int64_t& longest = soak_.report.longestWaitMs[key.lateKind];
    longest = std::max(longest, waited);
  }

  SoakContext& soak_;
  CableFaults& cables_;
  CutJudge& cuts_;
  PanelJudge& panel_;
  std::optional<AwaitedKey> awaited_;
  // When the messages of the last key put on the display cable and of the key before it came.
  std::int64_t lastKeyCameAt_ = -1;
  std::int64_t keyBeforeCameAt_ = -1;
  int stopsSent_ = 0;
  std::size_t commandsLooked_ = 0;
};

}  // namespace farnolia::soak
