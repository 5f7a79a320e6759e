#pragma once

// Whether the motors were let go only with the carriage standing, from the motor board's record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/motor_board.h"
#include "sim/motor_timeline.h"

namespace farnolia {

// Every MOTOR DISABLE the board took came with the carriage standing and the head off, the
// last after the last move, no move the board held was dropped as they went off, and the
// carriage ends standing with the motors disengaged and the head off.
inline void expectMotorsLetGoStanding(const MotorTimeline& timeline, SimMotorBoard& motor) {
  std::int64_t lastEnd = -1;
  for (const MotorTimeline::Move& move : timeline.moves()) lastEnd = std::max(lastEnd, move.end);
  std::int64_t lastOff = -1;
  for (const MotorTimeline::Frame& frame : timeline.frames()) {
    if (frame.text.rfind("MD", 0) != 0) continue;
    lastOff = frame.at;
    for (const MotorTimeline::Move& move : timeline.moves()) {
      EXPECT_FALSE(move.start < frame.at && frame.at < move.end)
          << "the motors went off at " << frame.at << " with the carriage moving";
    }
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      EXPECT_FALSE(run.on < frame.at && (run.off == -1 || frame.at < run.off))
          << "the motors went off at " << frame.at << " with the head running";
    }
  }
  EXPECT_GE(lastOff, lastEnd) << "the motors did not go off after the last move";
  const std::vector<std::string>& events = motor.eventLog();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) {
    return e.find("motors disabled") != std::string::npos;
  })) << "moves dropped as the motors went off";
  EXPECT_FALSE(motor.engaged());
  EXPECT_FALSE(motor.headRunning());
}

}  // namespace farnolia
