#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/motor_board.h"
#include "sim/motor_timeline.h"

namespace farnolia {
namespace {

using MotorTimelineTest = SimFixture;

struct Span {
  std::int64_t from, to;
  bool operator==(const Span&) const = default;
};

void PrintTo(const Span& span, std::ostream* os) { *os << span.from << ".." << span.to; }

// Frames written at chosen times (ms after the first): the head started, two moves in one
// frame, a third after the carriage has stood a while, a STOP half way through it, the head
// stopped. Each move is 200 steps: 500 ms at speed B, 250 ms at speed D.
TEST_F(MotorTimelineTest, RecordsTheHeadRunTheMovesAndTheStandBetweenThem) {
  install({});
  machine->motor().setHeadModel(5);  // runs on SEW ON alone
  const FT_HANDLE motor = openMotor();
  const auto timeline = recordTimeline(machine->motor());
  const std::vector<std::pair<std::int64_t, std::string>> frames = {
      {0, "EG"},
      {0, "SEW1"},
      {100, move("MA", 200, 0, "BB") + move("MA", 200, 200, "BB")},
      {1300, move("MA", 400, 200, "DD")},
      {1400, "ST"},
      {1500, "SEW0"},
  };
  const std::int64_t t0 = tickCount();
  for (const auto& [at, text] : frames) {
    sleepMs(t0 + at - tickCount());
    ASSERT_TRUE(sendMotor(motor, text)) << text;
  }

  ASSERT_EQ(timeline->frames().size(), frames.size());
  EXPECT_EQ(timeline->frames()[4].text, "ST");
  EXPECT_EQ(timeline->frames()[4].at, t0 + 1400);

  std::vector<Span> moves;
  for (const MotorTimeline::Move& m : timeline->moves()) moves.push_back({m.start - t0, m.end - t0});
  EXPECT_EQ(moves, (std::vector<Span>{{100, 600}, {600, 1100}, {1300, 1400}}));
  EXPECT_EQ(timeline->moves()[1].toCounters, (std::array<std::int64_t, 2>{200, 200}));
  EXPECT_DOUBLE_EQ(timeline->moves()[0].stitchesPerSecond(), 2.0);
  EXPECT_DOUBLE_EQ(timeline->moves()[2].stitchesPerSecond(), 4.0);

  const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ((Span{runs[0].on - t0, runs[0].off - t0}), (Span{0, 1500}));
  EXPECT_EQ(runs[0].firstMove, 0u);
  EXPECT_EQ(runs[0].moveCount(), 3u);

  const std::vector<MotorTimeline::Stand> stands = timeline->standsWithin(runs[0]);
  ASSERT_EQ(stands.size(), 1u);
  EXPECT_EQ((Span{stands[0].from - t0, stands[0].to - t0}), (Span{1100, 1300}));
  EXPECT_EQ(stands[0].next, 2u);

  // Detached: the board records nothing more.
  machine->motor().setTimeline(nullptr);
  ASSERT_TRUE(sendMotor(motor, "SEW1"));
  EXPECT_EQ(timeline->frames().size(), frames.size());
  EXPECT_FALSE(timeline->headRunning());
}

// A move into a limit switch: the hit and the piece sewn up to it at the move's end, at the
// counters where the carriage stopped; a later frame's move from the switch, which a STOP cuts
// short, is a piece of its own that ends at the STOP.
TEST_F(MotorTimelineTest, RecordsALimitHitAndEachPieceSewnAtItsTime) {
  install({});
  machine->motor().setHeadModel(5);  // runs on SEW ON alone
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SEW1"));
  const auto timeline = recordTimeline(machine->motor());
  // The right switch half way along a move of 200 steps at speed B (500 ms).
  const std::array<double, 2> at = machine->motor().positionInches();
  machine->motor().setTravelInches({at[0] + 0.0875, 36.0});
  const std::int64_t t0 = tickCount();
  ASSERT_TRUE(sendMotor(motor, move("MA", 200, 0, "BB") + move("MA", 400, 0, "BB")));
  sleepMs(t0 + 400 - tickCount());
  const std::array<std::int64_t, 2> hitAt = machine->motor().motorCounters();
  ASSERT_GT(hitAt[0], 50);
  ASSERT_LT(hitAt[0], 150);
  ASSERT_EQ(timeline->limitHits().size(), 1u);
  EXPECT_EQ(timeline->limitHits()[0].counters, hitAt);
  EXPECT_EQ(timeline->limitHits()[0].at, timeline->moves()[0].end);
  ASSERT_EQ(timeline->piecesSewn().size(), 1u);
  EXPECT_EQ(timeline->piecesSewn()[0].from, (std::array<std::int64_t, 2>{0, 0}));
  EXPECT_EQ(timeline->piecesSewn()[0].to, hitAt);
  EXPECT_EQ(timeline->piecesSewn()[0].at, timeline->moves()[0].end);

  ASSERT_TRUE(sendMotor(motor, move("MA", 0, 200, "BB")));
  sleepMs(t0 + 600 - tickCount());
  ASSERT_TRUE(sendMotor(motor, "ST"));
  ASSERT_EQ(timeline->piecesSewn().size(), 2u);
  EXPECT_EQ(timeline->piecesSewn()[1].from, hitAt);
  EXPECT_EQ(timeline->piecesSewn()[1].at, t0 + 600);
  EXPECT_EQ(timeline->limitHits().size(), 1u);
}

// A head that was already running when the record began, and moves on either side of its run:
// only those begun while it ran belong to the run; one still running has no end.
TEST_F(MotorTimelineTest, AHeadRunHoldsTheMovesBegunWhileItRan) {
  install({});
  machine->motor().setHeadModel(5);
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SEW1"));
  const auto timeline = recordTimeline(machine->motor());
  const std::vector<std::string> frames = {
      move("MA", 100, 0, "AJ"), "SEW0", move("MA", 200, 0, "AJ"), "SEW1",
      move("MA", 300, 0, "AJ") + move("MA", 400, 0, "AJ"), "SEW0", "SEW1"};
  for (const std::string& text : frames) {
    ASSERT_TRUE(sendMotor(motor, text)) << text;
    sleepMs(100);
  }
  const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
  ASSERT_EQ(runs.size(), 3u);
  using Moves = std::pair<std::size_t, std::size_t>;  // moves()[first .. end)
  EXPECT_EQ(Moves(runs[0].firstMove, runs[0].endMove), Moves(0, 1));
  EXPECT_EQ(Moves(runs[1].firstMove, runs[1].endMove), Moves(2, 4));
  EXPECT_EQ(runs[2].off, -1);
  EXPECT_EQ(runs[2].moveCount(), 0u);
  // 100 steps at speed J take 50 ms: the two moves of the second run follow without a stand.
  EXPECT_TRUE(timeline->standsWithin(runs[1]).empty());
}

// The answers that reach the host whole, each with its type, its status byte (the limit
// switches) and when it was sent and became readable: a late one readable that much later, one
// with a byte lost on the cable not at all.
TEST_F(MotorTimelineTest, RecordsTheAnswersThatReachTheHostWhole) {
  install({});
  const FT_HANDLE motor = openMotor();
  const auto timeline = recordTimeline(machine->motor());
  const std::int64_t t0 = tickCount();
  ASSERT_TRUE(sendMotor(motor, "RM"));
  machine->motor().faults().sendDelayMs = 300;
  ASSERT_TRUE(sendMotor(motor, "RP"));
  machine->motor().faults() = {};
  sleepMs(400);
  machine->motor().faults().dropSentBytes = 1;
  ASSERT_TRUE(sendMotor(motor, "RM"));
  // The front switch moved behind the carriage: it is pressed from now on.
  const std::array<double, 2> at = machine->motor().positionInches();
  machine->motor().setTravelInches({120.0, at[1] - 0.01});
  ASSERT_TRUE(sendMotor(motor, "LS"));
  ASSERT_TRUE(sendMotor(motor, "??"));  // refused: an X record

  struct Seen {
    char type;
    std::uint8_t status;
    std::int64_t sent, readable;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> answers;
  for (const MotorTimeline::Answer& a : timeline->answers()) {
    answers.push_back({a.type, a.status, a.sent - t0, a.readable - t0});
  }
  const std::vector<Seen> expected = {
      {'M', 0, 0, 0}, {'E', 0, 0, 300}, {'L', kLimitFront, 400, 400}, {'X', kLimitFront, 400, 400}};
  ASSERT_EQ(answers.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_TRUE(answers[k] == expected[k])
        << k << ": " << answers[k].type << " status " << int{answers[k].status} << " sent "
        << answers[k].sent << " readable " << answers[k].readable;
  }
  EXPECT_TRUE(timeline->answers()[2].tellsWhereTheCarriageIs());
  EXPECT_FALSE(timeline->answers()[3].tellsWhereTheCarriageIs());
}

}  // namespace
}  // namespace farnolia
