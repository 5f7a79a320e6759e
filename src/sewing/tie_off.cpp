#include "sewing/sewing_loop_steps.h"

// A tie-off's passes at a stitch: a START tie-off starts the head for them, an END tie-off
// switches it off after them.

#include <string>
#include <utility>

#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

namespace {

constexpr float kShortStitch = 75;  // counts: an END tie-off goes back along the stitch before

}  // namespace

bool tieOffInsideArea(const TieOffPoints& points, int passes) {
  if (passes <= 0) return true;
  const CountArea area = calibratedCountArea();
  const bool oddInside = area.contains(points.odd.first, points.odd.second);
  return oddInside && (passes < 2 || area.contains(points.even.first, points.even.second));
}

TieOffPoints tieOffPoints(std::int32_t n, bool start) {
  const auto startOf = [](std::int32_t i) {
    return CountPoint{sewStitchTable(i, kX1), sewStitchTable(i, kY1)};
  };
  const CountPoint end{sewStitchTable(n, kX2), sewStitchTable(n, kY2)};
  if (start) return {end, startOf(n)};
  const float length = getDistance(sewStitchTable(n, kX1), sewStitchTable(n, kY1),
                                   sewStitchTable(n, kX2), sewStitchTable(n, kY2));
  // Back along the stitch before only when it is sewn in the same section.
  const bool backAlongPrevious = length <= kShortStitch && n > sectionStartOf(n);
  return {startOf(backAlongPrevious ? n - 1 : n), end};
}

// Whether the last motor position the board reported is `point`.
bool lastSeenAt(const CountPoint& point) {
  double x = 0, y = 0;
  return lastMotorPosition(x, y) && x == point.first && y == point.second;
}

bool tieOff(std::int32_t n, const std::string& kind) {
  const bool start = kind == "START";
  TieOffPoints points = tieOffPoints(n, start);
  const int passes = SewParameters.tieOffs;
  if (!tieOffInsideArea(points, passes)) {
    // Nothing is switched on or written; the caller stops the run, which says why.
    noteStopReasonFooter(kOutsideAreaFooter);
    askStop(StopCause::runFault);
    return false;
  }
  MoveWriter& writer = runWriter();
  if (start) {
    // A run that is stopping starts no head.
    if (carriageStopAsked() || !startTheHead(n)) return false;
    // Refusals the head's start saw to are behind it; one that comes now is a move's.
    // The carriage stands on stitch n (at its start, or where a stop left it): the passes, and
    // then the loop's moves, go on from there without a pause.
    writer.restartAlong(n, n);
    // Where a stop left the carriage on the stitch's end, a first pass there would only stitch
    // in place with the head running: the passes go back along the stitch first.
    if (lastSeenAt(points.odd)) std::swap(points.odd, points.even);
  } else if (!writer.open()) {
    writer.restartAlong(n, n);
  }
  for (int pass = 1; pass <= passes; ++pass) {
    const CountPoint& point = pass % 2 ? points.odd : points.even;
    if (!writer.move(point.first, point.second, "C", "C")) break;
  }
  // Stopped or refused: the passes not yet written are dropped; the caller stops the run.
  if (writer.fault() != WriterFault::none || !writer.flush() || carriageStopAsked()) {
    commandBuffer.clear();
    // A position answer the head's bound gave up on: the writer's moves stay at hand, for the
    // caller's stop for the late answer places the carriage on them
    // (sewTheStartTieOff).
    if (start && writer.fault() == WriterFault::noAnswer) return false;
    if (start) {
      noteStopReason(writer.fault());
    } else {
      switchTheHeadOff();
    }
    writer.close();
    return false;
  }
  if (start) return true;
  const CountPoint& last = passes == 0 || passes % 2 == 0 ? points.even : points.odd;
  // Without passes, where the run last saw the carriage arrive at the stitch's end, nothing is
  // left to wait for: another reading would only keep the head running over it.
  const bool carriedOut =
      (passes <= 0 && lastSeenAt(last)) ||
      waitForCarriage(last.first, last.second, writer.refusalsAtStart(),
                      writer.targetPassedThroughFirst()) == CarriageWait::arrived;
  switchTheHeadOff();
  writer.close();
  return carriedOut && !movesRefusedSince(writer.refusalsAtStart());
}

}  // namespace farnolia
