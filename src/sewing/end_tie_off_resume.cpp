#include "sewing/end_tie_off_resume.h"

#include <algorithm>
#include <optional>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/sew_parameters.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/seam_end.h"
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
    // A stop for an answer late on a sound cable, which came: the passes left are sewn on from
    // where it placed the carriage (or the run goes on from the knot, made).
    carryOnAfterALateAnswer();
    return;
  }
  sewOnAfterTheSectionsEnd(n);
}

// When the carriage came to stand where the seam ended, after a stop that came while it carried
// out its moves (carryingOut: a stop asked, or one for answers that came too late, as on a busy
// computer): by the stop's first STOP. -1 for any other stop: a frame refused, moves dropped or
// a limit switch leave it short of where its pace would have taken it (the writer does not go
// by the pace either after a refusal or a record cut short); and where the STOP was lost the
// carriage went on with the head off, and the seam's end is placed from readings after it.
std::int64_t stoodBy(const SeamEndPlace& ended, std::optional<CarriageWait> wait) {
  const bool carryingOut = wait == CarriageWait::stopAsked || wait == CarriageWait::unseen;
  const std::int64_t firstStop = carriageFirstStopSentAt();
  if (!carryingOut || ended.ranOn || firstStop < 0) return -1;
  return std::min(ended.at, firstStop);
}

}  // namespace

bool knotMadeBeforeTheStop(const MoveWriter& writer, CarriageWait wait, std::int64_t haltedAt) {
  // Whatever ended the wait (a stop key as the last pass ended, answers lost or cut short on
  // the cable as it ended, a refusal read then), the stop has read where the head stopped
  // sewing, and that says whether the knot is made, not the wait: there where only every move
  // carried out leaves the carriage (the writer's moves are still at hand), the head stopped at
  // the section's finished end, wherever else that place lies on the stitches (an odd number of
  // passes ends where the stitch began). A refused frame would have left it short of there: a
  // refusal counted meanwhile (a record cut short on the cable counts as one) was not of those
  // moves. A limit switch read as the last pass ended (a status byte damaged on the cable reads
  // as every switch set) the same, where the last reading placed the carriage on that pass and
  // the stop finds it at the pass's end: no move was left for the board to drop. A carriage
  // that went on with the head off (its STOP lost) stands at the end of the passes, but the
  // head went off where the board answered it was as the SEW OFF came.
  if (carriageOffThePath || stopPlaceUnread()) return false;
  const std::optional<SeamEndPlace> ended = whereTheHeadStoppedSewing(writer, haltedAt);
  if (!ended) return false;
  if (wait == CarriageWait::onLimitSwitch) {
    return writer.seenOnItsLastMove() && ended->x == writer.targetX() &&
           ended->y == writer.targetY();
  }
  return writer.carriedOutEveryMove(ended->x, ended->y, ended->at, stoodBy(*ended, wait));
}

bool stopFoundOnThePasses(CarriageWait wait, bool onlyPasses) {
  // A limit switch read on them (a status byte damaged on the cable reads as every switch set)
  // stops the carriage where it is on them, as a refusal does.
  if (onlyPasses && (wait == CarriageWait::refused || wait == CarriageWait::stood ||
                     wait == CarriageWait::onLimitSwitch)) {
    return true;
  }
  return wait == CarriageWait::stopAsked || wait == CarriageWait::unseen ||
         wait == CarriageWait::gaveUp;
}

bool stopFoundOnThePasses(WriterFault fault, bool onlyPasses) {
  // The writer's own questions read the limit switches too, and a damaged status byte read as
  // the carriage sets off on the passes stops it there as a refusal does.
  if (onlyPasses && (fault == WriterFault::refused || fault == WriterFault::dropped ||
                     fault == WriterFault::onLimitSwitch)) {
    return true;
  }
  return fault == WriterFault::stopAsked || fault == WriterFault::noAnswer;
}

void noteAStopOnTheEndTieOff(std::int32_t i, std::size_t passesFrom, int firstPass, int passes,
                             std::int64_t haltedAt, std::optional<CarriageWait> wait) {
  if (carriageOffThePath || stopPlaceUnread()) return;
  std::optional<SeamEndPlace> ended = whereTheHeadStoppedSewing(runWriter(), haltedAt);
  if (!ended) return;
  // The passes go back over the section's last stitches: where the carriage stands may lie on
  // both, and the board's answers from before the stop that came too late to be waited for
  // tell how far it had got (a seam end placed from where it was last seen is placed again).
  runWriter().seeTheAnswersReadLate(ended->at);
  ended = whereTheHeadStoppedSewing(runWriter(), haltedAt);
  if (!ended) return;
  // A STOP made as the carriage went on along the passes stood it where their pace had taken
  // it by then: where the passes run back over the place, that tells which of them it was on
  // (the earliest one at or after the last reading may lie a pass or two back, and its resume
  // would sew those passes over the knot again).
  const int onMove = runWriter().moveAfter(passesFrom, ended->x, ended->y, ended->at,
                                           stoodBy(*ended, wait));
  const int pass = firstPass + onMove - 1;
  if (onMove == 0 || pass > passes) return;
  stopOnTheEndTieOff = StopOnTheEndTieOff{
      i, pass, ended->x, ended->y, sewStitchTable(i, kX2), sewStitchTable(i, kY2)};
  resumeStitch = i;
}

void forgetTheStopOnTheEndTieOff() { stopOnTheEndTieOff.reset(); }

bool stoppedOnTheEndTieOff() {
  return stopOnTheEndTieOff && stopOnTheEndTieOff->stitch == resumeStitch &&
         stitchStillEndsAt(resumeStitch, stopOnTheEndTieOff->endX, stopOnTheEndTieOff->endY);
}

bool standsWhereTheStopOnTheEndTieOffLeftIt(double x, double y) {
  return stoppedOnTheEndTieOff() && x == stopOnTheEndTieOff->x && y == stopOnTheEndTieOff->y;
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
