#include "sewing/sewing_trace.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/motor_control.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

std::int16_t traceStopFlag = 0;

namespace {

constexpr std::size_t kStepTraceLimit = 35;
constexpr std::size_t kCommandLimit = 52;

// Queues the move to the start of stitch i; false (nothing queued, footer) outside the area.
bool queueMoveToStart(std::int32_t i, const CountArea& area) {
  const std::int32_t x = sewStitchTable(i, 1);
  const std::int32_t y = sewStitchTable(i, 2);
  if (!area.contains(x, y)) {
    targetAllowed(x, y);
    return false;
  }
  sendMotorCommand("Move Abs", std::to_string(x), std::to_string(y), "E", "E");
  return true;
}

// Closing the window (or leaving the remote display) while a trace runs: the moves not yet
// written are dropped and the carriage carries out those the board has; nothing more moves.
void dropTraceMovesAndStand() {
  commandBuffer.clear();
  waitForCarriageToStand();
}

// The stitch a continuous trace from stitch `first` stopped the carriage on, at (x, y) part way
// from the start of one stitch to the start of the next in its direction (up to stitch `last`):
// the one whose start is the lower of the two, along which the carriage stands, so that a resume
// sews on from where it stands. Stopped on its way to the first stitch's start, where the trace
// began, that stitch.
std::int32_t stitchTheTraceStoppedOn(std::int32_t first, std::int32_t last, int direction,
                                     double x, double y) {
  for (std::int32_t i = first; i != last; i += direction) {
    const std::int32_t next = i + direction;
    if (placeOnMove(sewStitchTable(i, 1), sewStitchTable(i, 2), sewStitchTable(next, 1),
                    sewStitchTable(next, 2), x, y)
            .near) {
      return std::min(i, next);
    }
  }
  return first;
}

// The run goes on from where a continuous trace from stitch `first` stopped the carriage, along
// its moves up to stitch `last`, read once it stands. Not read (no answer), the resume point
// stays as it was.
void resumeWhereTheTraceStopped(std::int32_t first, std::int32_t last, int direction) {
  double x = 0, y = 0;
  if (!getMotorPosition(x, y)) return;
  resumeFromTheCarriage(stitchTheTraceStoppedOn(first, last, direction, x, y), x, y);
}

// The run goes on from the start of stitch i, where a trace brought the carriage.
void resumeAtTheStartOf(std::int32_t i) {
  resumeFromTheCarriage(i, sewStitchTable(i, 1), sewStitchTable(i, 2));
}

// The trace's moves written out (the board runs out what it holds): the carriage is waited for
// at the start of stitch `to` before the screen says the trace is done, with the stop keys
// live. False when a stop came first (a stop key of the trace, or any other) or the carriage
// did not get there: it is stopped where it is.
bool traceMovesCarriedOut(std::int32_t to) {
  const std::uint32_t refusedBefore = refusalsSoFar();
  sendMotorCommand("SEND");
  const CarriageWait wait =
      waitForCarriage(sewStitchTable(to, 1), sewStitchTable(to, 2), refusedBefore, false,
                      [](double, double, std::int64_t) { return traceStopFlag != 1; });
  if (wait == CarriageWait::arrived) return true;
  // (A wait ended by a stop has sent the STOP already: it is not sent twice.)
  stopCarriageWhereItIs();
  return false;
}

// False (the reason on the panel) when the motors could not be engaged where the carriage
// stands: after a hand push the trace's moves would count from where it stood before.
bool prepareStepTrace() {
  traceStopFlag = 0;
  commandBuffer.setLimit(kStepTraceLimit);
  if (!engageWhereTheCarriageStands()) return false;
  sewOff();
  return true;
}

void continuousTrace(std::int16_t key, int direction) {
  frontPanel.quickDisableButton(key);
  loadktScreen(kStepTraceScreen);
  const CountArea area = calibratedCountArea();
  const std::int32_t first = std::clamp(resumeStitch, std::int32_t{1}, lastStitch);
  const std::int32_t end = direction < 0 ? 1 : lastStitch;
  for (std::int32_t i = first;; i += direction) {
    if (!queueMoveToStart(i, area)) {
      // The trace ends at the last stitch inside the area, once the carriage stands there
      // (nothing moved when the first stitch lies outside: the resume point stays).
      if (i != first) {
        const std::int32_t lastInside = i - direction;
        if (traceMovesCarriedOut(lastInside)) {
          resumeAtTheStartOf(lastInside);
        } else {
          resumeWhereTheTraceStopped(first, lastInside, direction);
        }
      }
      loadktScreen(kResumePointScreen);
      return;
    }
    if (i % 10 != 0) pumpEvents();
    if (machineStopRequested()) {
      dropTraceMovesAndStand();
      resumeWhereTheTraceStopped(first, i, direction);
      loadktScreen(kResumePointScreen);
      return;
    }
    pollStopKeys();
    // Looked at once the keys are read, before anything more is queued or written.
    if (traceStopFlag == 1) {
      stopCarriageWhereItIs();
      resumeWhereTheTraceStopped(first, i, direction);
      loadktScreen(kResumePointScreen);
      return;
    }
    if (i == end) break;
  }
  if (traceMovesCarriedOut(end)) {
    resumeAtTheStartOf(end);
  } else {
    resumeWhereTheTraceStopped(first, end, direction);
  }
  loadktScreen(kResumePointScreen);
}

// One stitch on or back: the resume point moves to the next stitch once the carriage stands at
// its start. Cut short on the way (a key pressed, a fault), it stays as it was, and the resume
// brings the carriage back to it.
void oneStitch(int direction) {
  const std::int32_t next = resumeStitch + direction;
  if (next < 1 || next > lastStitch) {
    resumeStitch = std::clamp(next, std::int32_t{1}, std::max(lastStitch, std::int32_t{1}));
    return;
  }
  if (!queueMoveToStart(next, calibratedCountArea())) return;
  if (traceMovesCarriedOut(next)) resumeAtTheStartOf(next);
}

void stepTrace(std::int16_t key, std::int16_t continuousKey, std::int16_t stepKey,
               int direction) {
  if (!prepareStepTrace() || lastStitch < 1) return;
  if (key == continuousKey) continuousTrace(key, direction);
  if (key == stepKey) oneStitch(direction);
}

}  // namespace

void traceBackward(std::int16_t key) {
  currentProcedure = "traceBackward ";
  stepTrace(key, 1, 2, -1);
}

void traceForward(std::int16_t key) {
  currentProcedure = "traceForward ";
  stepTrace(key, 5, 6, +1);
}

void requestTraceStop() { traceStopFlag = 1; }

void showReadyScreen() { loadktScreen(kReadyScreen); }

namespace {

// From the end of trim stitch i to the start of the next section. The jog starts where the
// carriage stands: the traced moves are carried out first, so that it starts at the trim and
// not part way along the section. False (the reason on the panel) when the carriage did not
// get to the trim or to the next section's start: the rest would be traced shifted.
bool jogOverTheTrim(std::int32_t i) {
  const double x = sewStitchTable(i, 3);
  const double y = sewStitchTable(i, 4);
  // A stop asked while the trim was queued: nothing more goes to the board.
  if (carriageStopAsked()) return false;
  sendMotorCommand("SEND");
  if (!waitForCarriageAt(x, y)) {
    // A stop ends the wait at once, the carriage stopped where it was: it did what was asked.
    if (carriageStopAsked()) return false;
    showJogFailure(limitFlagsSet() ? JogFailure::onLimitSwitch : JogFailure::notArrived);
    return false;
  }
  return jogToPoint(x, y, sewStitchTable(i + 1, 1), sewStitchTable(i + 1, 2));
}

// While the program trace runs, its stop key leaves the ready screen to the trace, which shows it
// once the carriage is stopped: drawn from the key, the screen would hold the STOP back for as
// long as it takes to draw.
bool programTraceRunning = false;

// A stop of the program trace: the carriage stops where it is, and the ready screen its key
// shows stands while the carriage goes back to stitch 1, its keys coming once it is there.
void stopTheProgramTrace() {
  stopCarriageWhereItIs();
  holdKeysUntilTheActionEnds();
  showReadyScreen();
}

// While the carriage goes back to stitch 1 the footer says so; a key then stops it (the trace's
// Stop, or on the ready screen any key).
void goBackToStitchOne(std::int32_t k) {
  frontPanel.changeFooterText(kGoingToStartFooter);
  jogToPoint(sewStitchTable(k, 3), sewStitchTable(k, 4), sewStitchTable(1, 1),
             sewStitchTable(1, 2));
}

// The program trace and the jog back to stitch 1; a stop asked on the way ends it early.
void traceTheTableAndJogBack() {
  if (lastStitch < 1) return;
  clearStopForFreshStart();
  commandBuffer.setLimit(kCommandLimit);
  if (!engageWhereTheCarriageStands()) return;
  sewOff();
  const CountArea area = calibratedCountArea();
  std::int32_t k = lastStitch;
  // Stopped, or failed on the way: the carriage stands somewhere along the moves.
  bool stoppedOnTheWay = false;
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    const std::int32_t x = sewStitchTable(i, 3);
    const std::int32_t y = sewStitchTable(i, 4);
    if (!area.contains(x, y)) {
      targetAllowed(x, y);
      k = std::max(i - 1, std::int32_t{1});
      break;
    }
    sendMotorCommand("Move Abs", std::to_string(x), std::to_string(y),
                     speedLetter(std::abs(sewStitchTable(i, 5))),
                     speedLetter(std::abs(sewStitchTable(i, 6))));
    if (i < lastStitch && sewStitchTable(i, 5) < 0 && !jogOverTheTrim(i)) {
      if (machineStopRequested()) {
        dropTraceMovesAndStand();
        showReadyScreen();
        return;
      }
      // Stopped by the trace's key or failed on the way: the carriage stands somewhere on the
      // jog and goes back to stitch 1 from there.
      if (takeUpStop().any()) stopTheProgramTrace();
      k = i;
      stoppedOnTheWay = true;
      break;
    }
    if (i % 10 != 0) pumpEvents();
    pollStopKeys();
    if (machineStopRequested()) {
      dropTraceMovesAndStand();
      showReadyScreen();
      return;
    }
    if (takeUpStop().any()) {
      stopTheProgramTrace();
      k = i;
      stoppedOnTheWay = true;
      break;
    }
  }
  sendMotorCommand("SEND");
  // The carriage has to finish the traced moves before the jog back starts from their end.
  if (!stoppedOnTheWay) waitForCarriageAt(sewStitchTable(k, 3), sewStitchTable(k, 4));
  goBackToStitchOne(k);
  sendMotorCommand("SEND");
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  redrawPlacement();
  showReadyScreen();
}

}  // namespace

namespace {

// The program trace under way, from its key on (nested: the trace within its start).
struct ProgramTraceRunning {
  ProgramTraceRunning() : before(std::exchange(programTraceRunning, true)) {}
  ~ProgramTraceRunning() { programTraceRunning = before; }
  bool before;
};

// The trace follows the table from its first stitch: without the carriage there it would trace
// the pattern shifted. Its screen comes as the key is taken, for the stitches are made and the
// carriage goes to the start first; its Stop stops that too, back on the ready screen. Not
// there for another reason, the ready screen comes back with the reason.
void traceFromTheStart(bool (*toTheStart)()) {
  const ProgramTraceRunning running;
  const std::int16_t asked = showTheWorkAtOnce(kProgramTraceScreen);
  jogFailure = JogFailure::none;
  bool there = false;
  try {
    there = toTheStart();
  } catch (...) {
    backWhereTheWorkWasAsked(kProgramTraceScreen, asked);
    throw;
  }
  if (there && !carriageStopAsked()) {
    traceProgLoop();
    return;
  }
  if (takeUpStop().any() || jogFailure == JogFailure::stopped) {
    if (currentScreen == kProgramTraceScreen) showReadyScreen();
    return;
  }
  backWhereTheWorkWasAsked(kProgramTraceScreen, asked);
}

}  // namespace

void traceProgLoop() {
  currentProcedure = "traceProgLoop ";
  const ProgramTraceRunning running;
  traceTheTableAndJogBack();
  // A stop asked during the trace (its key, a key of another screen, a fault of the link) has
  // been honoured, wherever it ended the trace: left asked for, it would stop every later jog
  // at once.
  takeUpStop();
}

void startAndTraceProgram() { traceFromTheStart(borderAndStartPosition); }

void restitchStartAndTrace() { traceFromTheStart(restitchAndStartPosition); }

void installSewingTrace() {
  setKeyAction("traceBackward", [](std::int16_t& key) {
    const std::int16_t pressed = key;
    runGuarded("traceBackward", [pressed] { traceBackward(pressed); });
  });
  setKeyAction("traceForward", [](std::int16_t& key) {
    const std::int16_t pressed = key;
    runGuarded("traceForward", [pressed] { traceForward(pressed); });
  });
  setSewingKeyAction("requestTraceStop", [] { requestTraceStop(); });
  setSewingKeyAction("startAndTraceProgram", [] { startAndTraceProgram(); });
  setSewingKeyAction("restitchStartAndTrace", [] { restitchStartAndTrace(); });
  setSewingKeyAction("stopAndShowReady", [] {
    askStop(StopCause::key);
    if (!programTraceRunning) showReadyScreen();
  });
}

}  // namespace farnolia
