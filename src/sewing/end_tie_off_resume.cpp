#include "sewing/end_tie_off_resume.h"

#include <optional>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/sew_parameters.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_loop_steps.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

namespace {

// Where a stop asked by the operator left the carriage on the END tie-off passes of the section
// ending at stitch `stitch`: on pass `pass`, part way or at its end. The seam is sewn to there
// and the knot begun: a resume sews only the rest of the passes from there (a carriage pushed
// away since goes back there first).
struct StopOnTheEndTieOff {
  std::int32_t stitch = 0;
  int pass = 0;
  double x = 0, y = 0;
  std::int32_t endX = 0, endY = 0;
};
std::optional<StopOnTheEndTieOff> stopOnTheEndTieOff;

// Every pass still to sew, from the end of stitch n.
StopOnTheEndTieOff atTheStitchsEnd(std::int32_t n) {
  const std::int32_t x = sewStitchTable(n, kX2), y = sewStitchTable(n, kY2);
  return {n, 1, static_cast<double>(x), static_cast<double>(y), x, y};
}

// A resume where a stop left the carriage on the END tie-off of the section ending at stitch
// n: the head starts there (the passes are the knot: no START tie-off), the rest of the passes
// are sewn, and the run goes on as after any section's end. (A copy: the stop noted is
// forgotten as the passes begin.)
void resumeOnThePasses(const StopOnTheEndTieOff stop) {
  double x = 0, y = 0;
  if (!syncedCarriagePosition(x, y)) return;  // the failure is shown
  const std::int32_t n = stop.stitch;
  // Pushed away since (Motors Off, the bobbin), it goes back there with the head off.
  if (!resumeJog(n, x, y, stop.x, stop.y)) return;
  showTheRun();
  currentStitch = n;
  forgetHeadNotRunning();
  // The passes may lie off stitch n (after a short stitch they go back along the one before):
  // the carriage stands where the stop left it.
  sewingUnderWay();
  if (!startTheHead(0)) {
    stopBetweenSteps(n);
    return;
  }
  if (isPkHead()) pkGo();
  stopOnTheEndTieOff.reset();
  // The passes follow stitch n, as they do in the loop: a stop on them, however often they are
  // resumed, is placed on the pass the carriage stands on.
  runWriter().restart(stop.x, stop.y, n);
  if (finishTheSectionsMoves(n, n, n, stop.pass) == kLoopStopped) {
    // Stopped for a fault before the carriage left its place (a frame refused as the passes
    // began): nothing more was sewn, and the next resume goes on from there the same way.
    if (!stopOnTheEndTieOff && !carriageOffThePath && !stopPlaceUnread() &&
        lastMotorPosition(x, y) && x == stop.x && y == stop.y) {
      stopOnTheEndTieOff = stop;
      resumeStitch = n;
    }
    currentStitch = resumeStitch;
    switchTheHeadOff();
    return;
  }
  sewOnAfterTheSectionsEnd(n);
}

}  // namespace

void noteAStopOnTheEndTieOff(std::int32_t i, std::size_t passesFrom, int firstPass, int passes,
                             std::int64_t haltedAt) {
  double x = 0, y = 0;
  if (carriageOffThePath || stopPlaceUnread() || !lastMotorPosition(x, y)) return;
  const int onMove = runWriter().moveAfter(passesFrom, x, y, haltedAt);
  const int pass = firstPass + onMove - 1;
  if (onMove == 0 || pass > passes) return;
  stopOnTheEndTieOff = StopOnTheEndTieOff{
      i, pass, x, y, sewStitchTable(i, kX2), sewStitchTable(i, kY2)};
  resumeStitch = i;
}

void forgetTheStopOnTheEndTieOff() { stopOnTheEndTieOff.reset(); }

bool stoppedOnTheEndTieOff() {
  return stopOnTheEndTieOff && stopOnTheEndTieOff->stitch == resumeStitch &&
         stitchStillEndsAt(resumeStitch, stopOnTheEndTieOff->endX, stopOnTheEndTieOff->endY);
}

void resumeOnTheEndTieOff() {
  if (stopOnTheEndTieOff) resumeOnThePasses(*stopOnTheEndTieOff);
}

void resumeTheWholeEndTieOff(std::int32_t n) { resumeOnThePasses(atTheStitchsEnd(n)); }

void endTieOffWholeAfterACut() {
  if (!stopOnTheEndTieOff || SewParameters.tieOffs <= 0) return;
  stopOnTheEndTieOff = atTheStitchsEnd(stopOnTheEndTieOff->stitch);
}

}  // namespace farnolia
