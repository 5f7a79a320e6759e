#pragma once

// How long the head ran over a standing carriage, from the motor board's record.

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "sim/motor_timeline.h"

namespace farnolia {

// The longest the head ran over the carriage standing after it had begun to move (the head's
// own start, before the first move, is not counted): between two moves, or after the last.
inline std::int64_t longestHeadOverAStandingCarriage(const MotorTimeline& timeline) {
  std::int64_t longest = 0;
  for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
    if (run.moveCount() == 0) continue;
    for (const MotorTimeline::Stand& stand : timeline.standsWithin(run)) {
      longest = std::max(longest, stand.ms());
    }
    const std::int64_t off = run.off < 0 ? tickCount() : run.off;
    longest = std::max(longest, off - timeline.moves()[run.endMove - 1].end);
  }
  return longest;
}

}  // namespace farnolia
