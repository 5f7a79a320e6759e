/*
 * Gathers what a simulated motor board reports, in the order it reports it, and works out from
 * that when the head ran and where the carriage stood. A move is opened by moveStarted and closed
 * by moveEnded, and the head's state is kept only when it changes. headRuns pairs those changes
 * into runs that index moves_, and standsWithin looks for gaps between the moves of one such run.
 */
#include "sim/motor_timeline.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "sim/motor_board.h"

namespace farnolia {

MotorTimeline::MotorTimeline(bool headRunning, std::int64_t at) : headRunning_(headRunning) {
  if (headRunning) headChanges_.push_back({at, true});
}

double MotorTimeline::Move::stitchesPerSecond() const {
  if (steps <= 0) return 0;
  // A speed below 1 counts as 1, so speed 0 gives the same rate as speed 1.
  return kSimCountsPerSecondPerStep * std::max(1, speed) / static_cast<double>(steps);
}

void MotorTimeline::frameActedOn(std::int64_t at, std::string text, bool headRunningAfter) {
  frames_.push_back({at, std::move(text)});
  if (headRunningAfter == headRunning_) return;
  headRunning_ = headRunningAfter;
  headChanges_.push_back({at, headRunningAfter});
}

void MotorTimeline::moveStarted(std::int64_t start, std::int64_t plannedEnd, std::int64_t steps,
                                int speed, const std::array<std::int64_t, 2>& toCounters) {
  moves_.push_back({start, plannedEnd, steps, speed, toCounters});
}

void MotorTimeline::moveEnded(std::int64_t end) {
  // Until this call the move holds its planned end; an end that comes before any move was recorded
  // is dropped.
  if (!moves_.empty()) moves_.back().end = end;
}

void MotorTimeline::answerSent(std::int64_t sent, std::int64_t readable, char type,
                               std::uint8_t status) {
  answers_.push_back({sent, readable, type, status});
}

void MotorTimeline::limitHit(std::int64_t at, const std::array<std::int64_t, 2>& counters) {
  limitHits_.push_back({at, counters});
}

void MotorTimeline::pieceSewn(std::int64_t at, const std::array<std::int64_t, 2>& from,
                              const std::array<std::int64_t, 2>& to) {
  pieces_.push_back({at, from, to});
}

std::vector<MotorTimeline::HeadRun> MotorTimeline::headRuns() const {
  // The board makes one move at a time, so the moves are in the order of their starts.
  const auto firstStartingAt = [this](std::int64_t at) {
    // With moves starting at 10, 20 and 30, a head on at 20 and off at 30 gives firstMove 1 and
    // endMove 2: the move at 20 belongs to the run, the one at 30 does not.
    const auto found = std::lower_bound(moves_.begin(), moves_.end(), at,
                                        [](const Move& m, std::int64_t t) { return m.start < t; });
    return static_cast<std::size_t>(found - moves_.begin());
  };
  std::vector<HeadRun> runs;
  for (const HeadChange& change : headChanges_) {
    if (change.running) {
      runs.push_back({change.at, -1, firstStartingAt(change.at), moves_.size()});
    } else if (!runs.empty() && runs.back().off < 0) {
      runs.back().off = change.at;
      runs.back().endMove = firstStartingAt(change.at);
    }
  }
  return runs;
}

std::vector<MotorTimeline::Stand> MotorTimeline::standsWithin(const HeadRun& run) const {
  std::vector<Stand> stands;
  // Begins at the run's second move, since a stand needs a move of the run on both sides.
  for (std::size_t k = run.firstMove + 1; k < run.endMove; ++k) {
    const std::int64_t from = moves_[k - 1].end;
    const std::int64_t to = moves_[k].start;
    if (to > from) stands.push_back({from, to, k});
  }
  return stands;
}

std::shared_ptr<MotorTimeline> recordTimeline(SimMotorBoard& board) {
  auto timeline = std::make_shared<MotorTimeline>(board.headRunning(), tickCount());
  board.setTimeline(timeline);
  return timeline;
}

}  // namespace farnolia
