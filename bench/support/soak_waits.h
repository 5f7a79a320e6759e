#pragma once

// A wait for the carriage that failed: its footer (CARRIAGE NOT ARRIVED, NO CARRIAGE REPLY,
// MOTORS REFUSED MOVE, MOTOR LINK ERROR, CARRIAGE OFF PATH) leaves no carriage running, also
// when no key follows: within 0.5 s of the footer the carriage stands. And CARRIAGE NOT ARRIVED
// is never shown over a carriage that stands where the last move written to the board took
// it, that frame taken by the board (not lost, damaged or refused).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sewing/motor_control.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "support/soak_context.h"
#include "support/soak_panel.h"

namespace farnolia::soak {

class FailedWaitJudge {
 public:
  FailedWaitJudge(SoakContext& soak, PanelJudge& panel) : soak_(soak), panel_(panel) {}

  // The operator pressed a key: what the carriage does from now on is that key's.
  void keyPressed() { running_.reset(); }

  void check(SimMotorBoard& motor) {
    followTheMovesWritten(motor);
    const std::int64_t now = tickCount();
    if (panel_.footerWrites() != footerWrites_) {
      footerWrites_ = panel_.footerWrites();
      footerWritten(motor);
    }
    if (!running_) return;
    if (!motor.moving()) {
      running_.reset();
      return;
    }
    if (now - running_->at <= kStandsWithinMs) return;
    soak_.violation("carriage left running after a failed wait",
                    running_->footer + " written at " + std::to_string(running_->at) +
                        " ms, the carriage still moving at " + std::to_string(now) + " ms in " +
                        currentProcedure);
    running_.reset();
  }

  // The motor board's logs were cleared.
  void logsCleared() { framesLooked_ = eventsLooked_ = 0; }

  // The target of a frame of moves as the board logs it ("MA", X and Y in 7 characters each,
  // two speed letters or none, moves one after another, the checksum's 3 characters last):
  // its last move's, none when a move is relative or a field no number.
  static std::optional<std::array<std::int64_t, 2>> movesTarget(const std::string& frame) {
    if (frame.size() < 3 || (frame.rfind("MA", 0) != 0 && frame.rfind("MR", 0) != 0)) {
      return std::nullopt;
    }
    const std::string text = frame.substr(0, frame.size() - 3);
    std::optional<std::array<std::int64_t, 2>> target;
    for (std::size_t at = 0; at < text.size();) {
      const std::string code = text.substr(at, 2);
      if ((code != "MA" && code != "MR") || at + kMoveChars > text.size()) return std::nullopt;
      const auto x = whole(text.substr(at + 2, kFieldChars));
      const auto y = whole(text.substr(at + 2 + kFieldChars, kFieldChars));
      if (code == "MR" || !x || !y) return std::nullopt;
      target = std::array<std::int64_t, 2>{*x, *y};
      at += kMoveChars;
      const std::size_t left = text.size() - at;
      if (left == 2 || (left >= 4 && (text.compare(at + 2, 2, "MA") == 0 ||
                                      text.compare(at + 2, 2, "MR") == 0))) {
        at += 2;  // the move's speed letters
      }
    }
    return target;
  }

 private:
  static constexpr std::int64_t kStandsWithinMs = 500;
  static constexpr std::size_t kFieldChars = 7;
  static constexpr std::size_t kMoveChars = 2 + 2 * kFieldChars;
  static constexpr std::int64_t kArrivedWithinCounts = 2;

  struct Running {
    std::int64_t at = 0;
    std::string footer;
  };

  static std::optional<std::int64_t> whole(const std::string& field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(field.c_str() + first, &end, 10);
    if (end == field.c_str() + first || field.find_first_not_of(' ', end - field.c_str()) !=
                                            std::string::npos) {
      return std::nullopt;
    }
    return value;
  }

  static bool failedWaitFooter(const std::string& footer) {
    static const std::set<std::string> kFailed = {kNotArrivedFooter, kNoPositionFooter,
                                                  kMovesRefusedFooter, kFrameRefusedFooter,
                                                  kOffThePathFooter};
    return kFailed.count(footer) != 0;
  }

  void footerWritten(SimMotorBoard& motor) {
    const std::string footer = trimmedText(soak_.machine.display().screen().footer);
    if (!failedWaitFooter(footer)) return;
    if (motor.moving()) {
      if (!running_) running_ = Running{tickCount(), footer};
      return;
    }
    if (footer != kNotArrivedFooter || !target_ || targetInDoubt_ || motor.queuedMoves() != 0) {
      return;
    }
    const std::array<std::int64_t, 2> at = motor.motorCounters();
    if (std::llabs(at[0] - (*target_)[0]) > kArrivedWithinCounts ||
        std::llabs(at[1] - (*target_)[1]) > kArrivedWithinCounts) {
      return;
    }
    soak_.violation("CARRIAGE NOT ARRIVED over a carriage that arrived",
                    "the carriage stands at " + std::to_string(at[0]) + "," + std::to_string(at[1]) +
                        ", the last move's target, in " + currentProcedure);
  }

  // The target of the last frame of moves written, and whether the board may not have taken
  // it (a frame refused, lost or damaged on the cable since it came, or in the same look).
  void followTheMovesWritten(SimMotorBoard& motor) {
    const std::vector<std::string>& frames = motor.frameLog();
    for (framesLooked_ = std::min(framesLooked_, frames.size()); framesLooked_ < frames.size();
         ++framesLooked_) {
      const std::string& frame = frames[framesLooked_];
      if (frame.rfind("MA", 0) != 0 && frame.rfind("MR", 0) != 0) continue;
      target_ = movesTarget(frame);
      targetInDoubt_ = false;
    }
    const std::vector<std::string>& events = motor.eventLog();
    for (eventsLooked_ = std::min(eventsLooked_, events.size()); eventsLooked_ < events.size();
         ++eventsLooked_) {
      const std::string& event = events[eventsLooked_];
      if (event.rfind("refused", 0) == 0 || event.find("lost") != std::string::npos ||
          event.find("damaged") != std::string::npos) {
        targetInDoubt_ = true;
      }
    }
  }

  SoakContext& soak_;
  PanelJudge& panel_;
  int footerWrites_ = 0;
  std::optional<Running> running_;  // a failed wait's footer over a moving carriage
  std::optional<std::array<std::int64_t, 2>> target_;
  bool targetInDoubt_ = false;
  std::size_t framesLooked_ = 0, eventsLooked_ = 0;
};

}  // namespace farnolia::soak
