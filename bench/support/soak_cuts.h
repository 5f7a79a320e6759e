#pragma once

// The thread's cuts: no place is cut twice in a pass with nothing sewn between, and a cut of
// the run's own comes only once the END tie-off due is sewn. The operator's own Cut Thread cuts
// where the operator wants.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/soak_context.h"
#include "support/soak_knots.h"

namespace farnolia::soak {

class CutJudge {
 public:
  CutJudge(SoakContext& soak, PassJudge& passes) : soak_(soak), passes_(passes) {}

  // The operator pressed Cut Thread (its key reached the program, or may yet: held back on
  // the display cable, it is read late, and its cut comes later still).
  // Read while the operator's cut runs, it is refused: no cut comes of it. A key whose bytes a
  // fault on the display cable struck may be read only once that cut is over, and cut then.
  void operatorPressedCut(bool mayBeReadLate = false) {
    const std::int64_t now = tickCount();
    if (now < operatorCutRunsUntil_ && !mayBeReadLate) return;
    operatorCutsUntil_.push_back(std::max(now, operatorCutRunsUntil_) + kOperatorCutMs);
  }

  // Whether a Cut Thread the operator pressed is still to come (the cut now may be it).
  bool operatorCutAsked() const {
    const std::int64_t now = tickCount();
    return std::any_of(operatorCutsUntil_.begin(), operatorCutsUntil_.end(),
                       [now](std::int64_t until) { return until > now; });
  }

  int cutsSeen() const { return cutsSeen_; }
  // The run cut the thread: its cutter works until then.
  std::int64_t cuttingUntil() const { return cuttingUntil_; }

  // A place the thread is cut ("cut at x,y" in the board's log).
  void check(const std::string& line) {
    long long x = 0, y = 0;
    if (std::sscanf(line.c_str(), "cut at %lld,%lld", &x, &y) != 2) return;
    ++cutsSeen_;
    if (placesEnds_ != passes_.newThreadEnds()) cutPlaces_.clear();
    placesEnds_ = passes_.newThreadEnds();
    if (operatorsCut()) {
      passes_.operatorCut();
      cutPlaces_.push_back({x, y});
      return;
    }
    cuttingUntil_ = tickCount() + kCutMs;
    passes_.checkKnotMade("thread cut");
    const bool again = std::any_of(cutPlaces_.begin(), cutPlaces_.end(), [x, y](const auto& at) {
      return std::llabs(at[0] - x) <= 2 && std::llabs(at[1] - y) <= 2;
    });
    if (again) soak_.violation("place cut twice", line);
    cutPlaces_.push_back({x, y});
    // Now and then a stop while the cutter works.
    if (soak_.chance(2) == 0) soak_.plannedStopAt = tickCount() + soak_.chance(static_cast<int>(kCutMs));
  }

 private:
  // A cut that follows the operator's Cut Thread within this time is the operator's.
  static constexpr std::int64_t kOperatorCutMs = 8000;
  // The operator's cut runs this long from its CUT: the head's cut and the tension put back.
  static constexpr std::int64_t kOperatorCutRunsMs = 7000;

  // Whether the cut now is one the operator's Cut Thread asked for. The presses waiting with it
  // were read while it ran, and refused: none cuts again.
  bool operatorsCut() {
    const std::int64_t now = tickCount();
    std::erase_if(operatorCutsUntil_, [now](std::int64_t until) { return until <= now; });
    if (operatorCutsUntil_.empty()) return false;
    operatorCutsUntil_.clear();
    operatorCutRunsUntil_ = now + kOperatorCutRunsMs;
    return true;
  }

  SoakContext& soak_;
  PassJudge& passes_;
  std::vector<std::array<long long, 2>> cutPlaces_;  // since the last thread sewn or pass begun
  std::uint64_t placesEnds_ = 0;
  std::int64_t cuttingUntil_ = 0;
  int cutsSeen_ = 0;
  std::vector<std::int64_t> operatorCutsUntil_;  // each Cut Thread pressed, not yet cut
  std::int64_t operatorCutRunsUntil_ = 0;
};

}  // namespace farnolia::soak
