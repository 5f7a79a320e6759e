#include "sewing/sewing_loop_steps.h"

// The head started for a run's passes, and the 8-series head's check before a resume.

#include <algorithm>
#include <cstdint>
#include <string>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sewing/thread_cut.h"

namespace farnolia {

namespace {

constexpr int kHeadChecks = 4;

// Whether (x, y) lies within the arrival tolerance of stitch j (of the segment between its
// ends).
bool nearStitch(std::int32_t j, double x, double y) {
  return placeOnMove(sewStitchTable(j, kX1), sewStitchTable(j, kY1), sewStitchTable(j, kX2),
                     sewStitchTable(j, kY2), x, y)
      .near;
}

// A reading before the head starts got no answer: NO CARRIAGE REPLY for the stop that follows,
// unless a stop was asked meanwhile. A stop key ends the reading before its answer comes (late
// on the cable, or held on a busy computer): the board did not go quiet, and the stop is the
// key's, which says so itself.
void noteNoReplyUnlessStopped() {
  if (!carriageStopAsked()) noteStopReasonFooter(kNoPositionFooter);
}

// How long the check before the head starts waits for the board's answer to begin. Nothing runs
// over the standing carriage yet: while the board's replies run late, it is waited for as long
// as a sound cable takes (the link's measured lateness on top), not taken for a board gone quiet.
std::int64_t answerBeforeTheHeadWithinMs() {
  constexpr std::int64_t kPromptAnswerMs = 500;
  if (!motorRepliesLate()) return kPromptAnswerMs;
  return kSoundCableLatestMs + motorReplyLateMs() + QuestionLedger::kHandOnSpreadMs;
}

// Before the head starts at stitch n: the board answers, no limit switch is set, and the
// carriage stands within the arrival tolerance of the stitch (n 0: where the caller found it).
// False, with the reason noted for the stop that follows, when not.
bool boardClearAtStitch(std::int32_t n) {
  double x = 0, y = 0;
  const std::uint32_t refusedBefore = refusalsSoFar();
  if (!askLimitSwitches(answerBeforeTheHeadWithinMs())) {
    if (refusalsSoFar() != refusedBefore) {
      noteStopReasonFooter(kFrameRefusedFooter);
    } else {
      noteNoReplyUnlessStopped();
    }
    return false;
  }
  if (limitFlagsSet()) return false;  // the stop shows which way to move off the switch
  if (n == 0 || (lastMotorPosition(x, y) && nearStitch(n, x, y))) return true;
  noteStopReasonFooter(kOffThePathFooter);
  return false;
}

// A move to where the carriage stands (its counters as last read), carried out: the reading
// that finds it there comes after the move's refusal (the board answers in order).
WriterFault moveWhereTheCarriageStands() {
  double x = 0, y = 0;
  if (!lastMotorPosition(x, y)) return WriterFault::noAnswer;
  MoveWriter& writer = runWriter();
  writer.restart(x, y);
  if (writer.move(x, y, "C", "C")) writer.flush();
  return carryOutTheWrittenMoves(writer);
}

// boardClearAtStitch, with the motors known engaged: the board answers nothing to an ENGAGE,
// and one lost on the cable would have the run's first moves refused with the head already
// running over a standing carriage. While no frame of moves is known taken since the ENGAGE, a
// move to where the carriage stands tells before the head starts; refused, the motors are
// engaged again where the carriage stands (it may have been pushed meanwhile) and the board
// is checked again. False, with the reason noted for the stop that follows, when not.
bool boardClearWithMotorsEngaged(std::int32_t n) {
  constexpr int kEngageTries = 3;
  for (int tries = 1;; ++tries) {
    if (!boardClearAtStitch(n)) return false;
    if (!engageUnconfirmed()) return true;
    const WriterFault fault = moveWhereTheCarriageStands();
    if (fault == WriterFault::none && !engageUnconfirmed()) return true;
    if (fault == WriterFault::stopAsked || fault == WriterFault::onLimitSwitch) return false;
    // Refused, or not carried out: the ENGAGE did not arrive (a move carried out with a refusal
    // of some other frame read meanwhile leaves it in doubt, and it goes again too).
    if (fault != WriterFault::noAnswer) motorsEnabled = false;
    if (tries == kEngageTries) {
      noteStopReasonFooter(
          writerFaultFooter(fault == WriterFault::none ? WriterFault::refused : fault));
      return false;
    }
    if (!engageWhereTheCarriageStands()) {
      noteNoReplyUnlessStopped();
      return false;
    }
  }
}

// The 8-series head's own start, once after the program starts: 3 s counted from when the head
// may have started running, so that an answer late on the cable, or the start sent again after
// a refusal, does not keep the head running that much longer in place. A refusal read since
// refusedBefore ends the wait at once (false): the start is sent again within the head's own
// time instead of after it, and the next wait runs out what is left of it. A stop ends it too.
bool waitOutTheEightSeriesStart(std::uint32_t refusedBefore) {
  constexpr std::int64_t kRefusalLookMs = 50;
  const std::int64_t sentAt = headRunCommandFirstSentAt();
  const std::int64_t until = (sentAt < 0 ? tickCount() : sentAt) + kEightSeriesStartMs;
  while (tickCount() < until) {
    if (refusalsSoFar() != refusedBefore) return false;
    if (!waitUnlessStopped(std::min(kRefusalLookMs, until - tickCount()))) break;
  }
  return true;
}

// The head's own start after its start commands: the tie-off speed, then the model's wait.
// refusedBefore: the board's refusals read once the start's commands had gone out.
void settleTheHead(std::uint32_t refusedBefore) {
  sendMotorCommand("SEW SPEED", "3");
  sendMotorCommand("SEND");
  // PK GO would set the head running after the key: a stop asked meanwhile ends the start.
  if (carriageStopAsked()) return;
  if (isPkHead()) {
    pkGo();
  } else if (isEightSeries()) {
    // Whether it runs was asked as it started (switchTheHeadOn).
    if (headStartDelayPending != 0 && waitOutTheEightSeriesStart(refusedBefore)) {
      headStartDelayPending = 0;
    }
  } else {
    waitUnlessStopped(500);
  }
}

}  // namespace

// The head started for the START tie-off at stitch n: the head's start commands accepted (sent
// again while refused), the tie-off speed set, and the head's own wait. False (the run is asked
// to stop, with the reason) when the board is not clear for it or refused the head's start.
bool startTheHead(std::int32_t n) {
  noteTheHeadStarts();
  enableMotors();
  if (sewState == 0 && !boardClearWithMotorsEngaged(n)) {
    noteStopForLimitSwitch(limitFlagsSet());
    askStop(StopCause::runFault);
    return false;
  }
  // A key pressed while the board was asked stops the run before the head starts.
  if (carriageStopAsked()) return false;
  // A refusal read while the head settles may be that of a start command, come late (the
  // board does not say which frame it refused): the head may be off, and the carriage would
  // trace the pattern without a stitch. Nothing has moved yet: the head's start is sent again.
  // Refused three times in all, the start is given up.
  constexpr std::uint32_t kMostRefusals = 3;
  const std::uint32_t refusedAtFirst = refusalsSoFar();
  noteHeadStartBegins();
  HeadStart start = HeadStart::on;
  while ((start = switchTheHeadOn(carriageStopAsked)) == HeadStart::on) {
    // A key pressed while the start commands went out: the stop switches the head off at once.
    if (carriageStopAsked()) return false;
    const std::uint32_t refusedBefore = refusalsSoFar();
    if (refusedBefore - refusedAtFirst >= kMostRefusals) break;
    settleTheHead(refusedBefore);
    if (carriageStopAsked()) return false;
    if (refusalsSoFar() == refusedBefore) return true;
    sewState = 0;
  }
  noteStopReasonFooter(whyTheHeadDidNotStart(start));
  askStop(StopCause::runFault);
  return false;
}

namespace {

// A pause of the head's check before a resume, the keys read meanwhile; false as soon as a stop
// is asked (a key, the link, the window's close). The head's own fault is what the check looks
// at, and is no such stop: the check tries again.
bool headCheckPause(std::int64_t ms) {
  const auto stopAsked = [] {
    return stopAskedFor(StopCause::key) || stopAskedFor(StopCause::linkFault) ||
           stopAskedFor(StopCause::runFault) || machineStopRequested();
  };
  const std::int64_t until = tickCount() + ms;
  while (tickCount() < until) {
    waitReadingKeys(std::min(kKeyLookMs, until - tickCount()));
    if (stopAsked()) return false;
  }
  return !stopAsked();
}

}  // namespace

// The head check before a resume moves anything; false after four failed tries. A stop asked
// meanwhile (a key of the sewing screen shown over it) ends the check at once, the tension put
// back as it was: the caller makes the stop (true).
bool eightSeriesHeadReady() {
  for (int attempt = 0; attempt < kHeadChecks; ++attempt) {
    const std::string tension = currentTension;
    setTension("0.40");
    const bool heldOn = headCheckPause(200);
    setTension(tensionToGoBackTo(tension));
    if (!heldOn || !headCheckPause(200)) return true;
    forgetHeadFault();
    queryHead();
    if (!headCheckPause(500)) return true;
    if (!stopAskedFor(StopCause::headFault)) return true;
  }
  // The resume is refused: the head's fault asks nothing more.
  forgetHeadFault();
  beepTimes(2);
  return false;
}

}  // namespace farnolia
