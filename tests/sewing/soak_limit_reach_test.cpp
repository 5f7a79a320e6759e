// The soak's allowance for a piece sewn off the table from a limit switch it moved into the
// carriage's way (bench/support/soak_limit_reach.h): what the program could not know is let go,
// a program that stops an answer late is not.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/motor_timeline.h"
#include "support/soak_limit_reach.h"

namespace farnolia {
namespace {

constexpr std::array<std::int64_t, 2> kSwitch = {953, 6667};
constexpr std::array<std::int64_t, 2> kSewnTo = {1241, 6555};
constexpr std::int64_t kHitAt = 1000;

struct Case {
  const char* name;
  std::array<std::int64_t, 2> from;  // where the piece off the table began
  std::int64_t readable;             // the first answer taken after the hit (sent at 1071)
  std::vector<std::pair<std::int64_t, std::string>> framesAfter;  // the board's, after 1071
  std::int64_t sewnUntil;  // when the piece ended (the STOP, the SEW OFF)
  bool letGo;
};

// The board's record around the hit: the last answer before it on the path, a frame of moves
// written before any answer could show the switch, which sets the carriage going from it, and
// the question whose answer is the first taken at the switch.
MotorTimeline recordOf(const Case& c) {
  MotorTimeline record(true, 0);
  record.frameActedOn(968, "RM", true);
  record.answerSent(968, 968, 'M', 0);
  record.limitHit(kHitAt, kSwitch);
  record.frameActedOn(1018, "MA2565   6040   MN", true);
  record.frameActedOn(1071, "RM", true);
  record.answerSent(1071, c.readable, 'M', 0);
  for (const auto& [at, text] : c.framesAfter) {
    record.frameActedOn(at, text, text.find("SEW0") == std::string::npos);
  }
  record.pieceSewn(c.sewnUntil, c.from, kSewnTo);
  return record;
}

TEST(SoakLimitReach, LetsGoOnlyWhatNoAnswerCouldShowInTime) {
  const std::vector<Case> cases = {
      {"STOP the first frame after the answer", kSwitch, 1071, {{1121, "ST"}, {1171, "SEW0RM"}},
       1121, true},
      {"the STOP lost: SEW OFF the first frame", kSwitch, 1071, {{1171, "SEW0RM"}}, 1171, true},
      {"one answer late: a frame of moves first", kSwitch, 1071,
       {{1121, "MA2667   6138   NN"}, {1174, "ST"}}, 1174, false},
      {"the same STOP after an answer that came late", kSwitch, 1140,
       {{1174, "ST"}}, 1174, true},
      {"a frame of moves after an answer that came late", kSwitch, 1140,
       {{1174, "MA2667   6138   NN"}, {1224, "ST"}}, 1224, false},
      {"stopped before any answer was readable", kSwitch, 1140, {{1100, "ST"}}, 1100, true},
      {"not from where the switch stopped it", {900, 6600}, 1071, {{1121, "ST"}}, 1121, false},
  };
  for (const Case& c : cases) {
    const MotorTimeline record = recordOf(c);
    const soak::Segment piece = {c.from[0], c.from[1], kSewnTo[0], kSewnTo[1]};
    EXPECT_EQ(soak::sewnBeforeAnAnswerCouldTell(record, piece), c.letGo) << c.name;
  }
}

// A refusal record carries the switches too, but it tells the program nothing of the carriage:
// the answer that counts is the next one that says where it is.
TEST(SoakLimitReach, ARefusalAfterTheHitIsNotTheAnswerThatTells) {
  MotorTimeline record(true, 0);
  record.limitHit(kHitAt, kSwitch);
  record.frameActedOn(1018, "MA2565   6040   MN", true);
  record.answerSent(1018, 1018, 'X', 64);
  record.frameActedOn(1060, "MA2667   6138   NN", true);
  record.frameActedOn(1071, "RM", true);
  record.answerSent(1071, 1071, 'M', 0);
  record.frameActedOn(1121, "ST", true);
  record.pieceSewn(1121, kSwitch, kSewnTo);
  EXPECT_TRUE(soak::sewnBeforeAnAnswerCouldTell(
      record, {kSwitch[0], kSwitch[1], kSewnTo[0], kSewnTo[1]}));
}

}  // namespace
}  // namespace farnolia
