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
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

std::int16_t traceStopFlag = 0;

namespace {

constexpr std::size_t kStepTraceLimit = 35;
// How long after a trace ends its carriage standing the next screen's keys come: a key pressed
// to stop the carriage as it stood is not taken for the key that screen has in its place.
constexpr std::int64_t kKeysAfterTheTraceMs = 500;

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

// Where the carriage stood as a continuous trace began, before any of its moves.
struct TraceBegan {
  double x = 0, y = 0;
};

// The run goes on from where a continuous trace from stitch `first` stopped the carriage, along
// its moves up to stitch `last`, read once it stands. Not read (no answer), or standing where
// the trace began (stopped before it moved anything), the resume point stays as it was, with
// all the stop before it noted: the passes of a knot it left part made, where it left the
// carriage.
void resumeWhereTheTraceStopped(std::int32_t first, std::int32_t last, int direction,
                                TraceBegan began) {
  double x = 0, y = 0;
  if (!getMotorPosition(x, y) || (x == began.x && y == began.y)) return;
  resumeFromTheCarriage(stitchTheTraceStoppedOn(first, last, direction, x, y), x, y);
}

// The run goes on from the start of stitch i, where a trace brought the carriage.
void resumeAtTheStartOf(std::int32_t i) {
  resumeFromTheCarriage(i, sewStitchTable(i, 1), sewStitchTable(i, 2));
}

// The trace's moves written out (the board runs out what it holds; refusedBefore: the board's
// refusals counted before they were written): the carriage is waited for at the start of stitch
// `to` before the screen says the trace is done, with the stop keys live. False when a stop
// came first (a stop key of the trace, or any other) or the carriage did not get there: it is
// stopped where it is, and the panel says why. A doubt of the readings on the way with the
// carriage standing at that start once stopped is no failure: the moves got there.
bool carriageGotTo(std::int32_t to, std::uint32_t refusedBefore) {
  const double x = sewStitchTable(to, 1);
  const double y = sewStitchTable(to, 2);
  const CarriageWait wait = waitForCarriage(x, y, refusedBefore, false,
                                            [](double, double, std::int64_t) {
                                              return traceStopFlag != 1;
                                            });
  switch (wait) {
    case CarriageWait::arrived:
      return true;
    case CarriageWait::stopAsked:
      // (A wait ended by a stop has sent the STOP already: it is not sent twice.)
      stopCarriageSayingSo();
      return false;
    case CarriageWait::offTheMoves:
      // The trace's own stop key, read with a reading: the wait has halted the carriage.
      stopCarriageWhereItIs();
      return false;
    default:
      return stopMovesOnTheWayTo(faultOfTheWait(wait, runWriter()), x, y);
  }
}

// The move to the start of stitch i, through the run's writer from where the carriage stands,
// and the carriage waited for there (carriageGotTo). False, with the reason on the panel, when
// the start lies outside the area (nothing moves), the carriage gave no reading, or the move
// was stopped on the way or did not bring it there.
bool carriageBroughtToTheStartOf(std::int32_t i, const CountArea& area) {
  const std::int32_t x = sewStitchTable(i, 1);
  const std::int32_t y = sewStitchTable(i, 2);
  if (!area.contains(x, y)) {
    targetAllowed(x, y);
    return false;
  }
  double fromX = 0, fromY = 0;
  if (!getMotorPosition(fromX, fromY)) {
    showJogFailure(JogFailure::noCarriageReply);
    return false;
  }
  MoveWriter& writer = runWriter();
  writer.restart(fromX, fromY);
  const bool written = writer.move(x, y, "E", "E") && writer.flush();
  const WriterFault fault = writer.fault();
  const std::uint32_t refusedBefore = writer.refusalsAtStart();
  writer.close();
  commandBuffer.setLimit(kStepTraceLimit);
  if (!written) {
    stopMovesOnTheWay(fault);
    return false;
  }
  return carriageGotTo(i, refusedBefore);
}

// A trace has ended with its carriage standing, and the screen that follows it is drawn with its
// keys held back: they come only a moment later. A key pressed to stop the carriage just as it
// stood (or while the screen was drawn) is read meanwhile and goes no further: it never becomes
// the key that screen has in its place (a new trace the length of the pattern); the presses
// that follow it are of its burst (kStopBurstGapMs).
void dropTheKeysOfTheMomentAfter() {
  const KeysOnlyStopScope dropped([] {}, KeysTaken::asStops);
  waitReadingKeys(kKeysAfterTheTraceMs);
}

// A continuous trace has ended, the carriage standing: the resume point screen comes back, with
// the reason it ended for when its screen showed one, its keys a moment later. The stop it
// asked is answered.
void backOnTheResumePointScreen() {
  holdKeysUntilTheActionEnds();
  backWhereTheWorkWasAsked(kStepTraceScreen, kResumePointScreen);
  if (currentScreen != kResumePointScreen) loadktScreen(kResumePointScreen);
  dropTheKeysOfTheMomentAfter();
  takeUpStop();
}

// False (the reason on the panel) when the motors could not be engaged where the carriage
// stands: after a hand push the trace's moves would count from where it stood before.
bool prepareStepTrace() {
  traceStopFlag = 0;
  commandBuffer.setLimit(kStepTraceLimit);
  if (!engageWhereTheCarriageStands()) return false;
  switchTheHeadOff();
  return true;
}

// The continuous trace writes its moves through the run's writer, as a jog does: no more than
// the board has room for, the keys read while it waits for room, and no further move once a
// stop is asked. While the carriage moves every key stops it, within a frame of the key however
// long the move under way; the trace ends at the last stitch, or the panel says why it ended.
// Its screen is drawn as the key is taken, before the motors are engaged where the carriage
// stands (readings that take a while after a hand push): the quilter sees at once that the key
// was taken, and a key pressed meanwhile is its Stop.
void continuousTrace(std::int16_t key, int direction) {
  frontPanel.quickDisableButton(key);
  // From the key on, every key stops the trace: also those read while its screen is drawn.
  const KeysOnlyStopScope everyKeyStops(requestTraceStop);
  showTheWorkAtOnce(kStepTraceScreen);
  if (!prepareStepTrace()) {
    backOnTheResumePointScreen();
    return;
  }
  const CountArea area = calibratedCountArea();
  const std::int32_t first = std::clamp(resumeStitch, std::int32_t{1}, lastStitch);
  const std::int32_t end = direction < 0 ? 1 : lastStitch;
  double x = 0, y = 0;
  if (!getMotorPosition(x, y)) {
    showJogFailure(JogFailure::noCarriageReply);
    backOnTheResumePointScreen();
    return;
  }
  MoveWriter& writer = runWriter();
  writer.restart(x, y);
  std::int32_t lastQueued = 0;
  for (std::int32_t i = first;; i += direction) {
    const std::int32_t toX = sewStitchTable(i, 1);
    const std::int32_t toY = sewStitchTable(i, 2);
    // The trace ends at the last stitch inside the area (nothing moves when the first stitch
    // lies outside: the resume point stays).
    if (!area.contains(toX, toY)) {
      targetAllowed(toX, toY);
      break;
    }
    if (!writer.move(toX, toY, "E", "E")) break;
    lastQueued = i;
    if (i % 10 != 0) pumpEvents();
    if (i == end) break;
  }
  const bool written = lastQueued != 0 && writer.fault() == WriterFault::none && writer.flush();
  const WriterFault fault = writer.fault();
  const std::uint32_t refusedBefore = writer.refusalsAtStart();
  writer.close();
  commandBuffer.setLimit(kStepTraceLimit);
  if (lastQueued == 0) {
    if (fault != WriterFault::none) stopMovesOnTheWay(fault);
    backOnTheResumePointScreen();
    return;
  }
  if (!written) {
    // Stopped on the way (a key, a fault, the window's close): the carriage stands along the
    // moves written, and the run goes on from there.
    stopMovesOnTheWay(fault);
    resumeWhereTheTraceStopped(first, lastQueued, direction, {x, y});
  } else if (carriageGotTo(lastQueued, refusedBefore)) {
    resumeAtTheStartOf(lastQueued);
  } else {
    resumeWhereTheTraceStopped(first, lastQueued, direction, {x, y});
  }
  backOnTheResumePointScreen();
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
  if (carriageBroughtToTheStartOf(next, calibratedCountArea())) resumeAtTheStartOf(next);
}

void stepTrace(std::int16_t key, std::int16_t continuousKey, std::int16_t stepKey,
               int direction) {
  // With no stitch table there is no way to trace: the key says why, and nothing engages.
  if ((key == continuousKey || key == stepKey) && !stitchTableOrWhyNot()) return;
  if (key == continuousKey) {
    continuousTrace(key, direction);
    return;
  }
  if (key != stepKey) {
    prepareStepTrace();
    return;
  }
  // The screen stays, and says at once that the key was taken: engaging the motors where the
  // carriage stands takes a while after a hand push, before anything moves.
  frontPanel.showWhatGoesOn(kGoingToStitchFooter);
  const std::int32_t from = resumeStitch;
  std::string keyMeanwhile;
  std::int64_t keyMeanwhileReadAt = 0;
  std::int64_t keyMeanwhileCameAt = 0;
  {
    // Every key stops the carriage on its way to the stitch. Whether it was a stop is known
    // only once the step is over (below): read as the carriage stood at the stitch, it is a key
    // of its own.
    const KeysOnlyStopScope everyKeyStops(
        [&keyMeanwhile, &keyMeanwhileReadAt, &keyMeanwhileCameAt] {
          keyMeanwhile = keystate;
          keyMeanwhileReadAt = tickCount();
          keyMeanwhileCameAt = keyCameAt();
          askStop(StopCause::key);
        },
        KeysTaken::asNothing);
    if (prepareStepTrace() && lastStitch >= 1) oneStitch(direction);
  }
  frontPanel.whatGoesOnEnded();
  // A key read as the carriage was found standing at the stitch stopped nothing: it is kept (its
  // label shows it) and acts once this step is done, as does a key pressed as the step ends. The
  // next step of a key pressed again is taken, never dropped unseen.
  const KeysWaitForTheActionScope keysWait;
  if (!keyMeanwhile.empty()) {
    takeUpStop();
    if (resumeStitch != from) {
      keystate = keyMeanwhile;
      dispatchKey();
    } else {
      takeThePressAsAStopAfterAll(keyMeanwhileReadAt, keyMeanwhileCameAt);
    }
  }
  readTheKeysWaiting();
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

void requestTraceStop() {
  traceStopFlag = 1;
  askStop(StopCause::key);
}

void showReadyScreen() { loadktScreen(kReadyScreen); }

namespace {

// The traced moves written out, and the carriage waited for at (x, y), where the last of them
// ends. False when a stop was asked (the caller's to make), or (the reason on the panel) when
// the writer stopped on a fault or the carriage did not get there: it is stopped where it is.
// A doubt of the readings on the way (a limit switch no longer set once the carriage stands, a
// reading off the moves) with the carriage standing at (x, y) once stopped is no failure: the
// moves got there.
bool tracedMovesCarriedOutTo(double x, double y) {
  MoveWriter& writer = runWriter();
  const std::uint32_t refusedBefore = writer.refusalsAtStart();
  if (!writer.flush()) {
    const WriterFault fault = writer.fault();
    writer.close();
    return fault != WriterFault::stopAsked && stopMovesOnTheWayTo(fault, x, y);
  }
  writer.close();
  // A wait that fails has stopped the carriage where it was.
  const CarriageWait wait = waitForCarriage(x, y, refusedBefore);
  if (wait == CarriageWait::arrived) return true;
  return wait != CarriageWait::stopAsked &&
         stopMovesOnTheWayTo(faultOfTheWait(wait, writer), x, y);
}

// From the end of trim stitch i to the start of the next section. The jog starts where the
// carriage stands: the traced moves are written out and carried out first, so that it starts at
// the trim and not part way along the section; the moves after it go on from the section's
// start. False when a stop was asked, or (the reason on the panel) when the trace's writer
// stopped on a fault or the carriage did not get to the trim or to the next section's start:
// the rest would be traced shifted.
bool jogOverTheTrim(std::int32_t i) {
  MoveWriter& writer = runWriter();
  const double x = sewStitchTable(i, 3);
  const double y = sewStitchTable(i, 4);
  if (!tracedMovesCarriedOutTo(x, y)) return false;
  if (!jogToPoint(x, y, sewStitchTable(i + 1, 1), sewStitchTable(i + 1, 2))) return false;
  writer.restart(sewStitchTable(i + 1, 1), sewStitchTable(i + 1, 2));
  return true;
}

// While the program trace runs, its stop key leaves the ready screen to the trace, which shows it
// once the carriage is stopped: drawn from the key, the screen would hold the STOP back for as
// long as it takes to draw.
bool programTraceRunning = false;

// A stop of the program trace: the carriage stops where it is, the footer saying so from the
// STOP on, and the ready screen its key shows stands while the carriage goes back to stitch 1,
// its keys coming once it is there.
void stopTheProgramTrace() {
  stopCarriageSayingSo();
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

// The program trace cut short on the way: a fault of its writer (none when what failed said why
// already) stops the carriage and says why; a stop asked stops it where it is and shows the
// ready screen. Answers whether the carriage goes back to stitch 1: not after the window's
// close, which leaves the ready screen with the carriage where it stopped.
bool cutShortOnTheWay(WriterFault fault) {
  if (fault != WriterFault::none && fault != WriterFault::stopAsked) stopMovesOnTheWay(fault);
  runWriter().close();
  if (machineStopRequested()) {
    stopCarriageWhereItIs();
    showReadyScreen();
    return false;
  }
  if (takeUpStop().any()) stopTheProgramTrace();
  return true;
}

// The program trace and the jog back to stitch 1; a stop asked on the way ends it early. Its
// moves go through the run's writer, as a jog's do: no more than the board has room for, the
// keys read while it waits for room, and no further move once a stop is asked.
void traceTheTableAndJogBack() {
  if (lastStitch < 1) return;
  clearStopForFreshStart();
  if (!engageWhereTheCarriageStands()) return;
  switchTheHeadOff();
  const CountArea area = calibratedCountArea();
  MoveWriter& writer = runWriter();
  writer.restart(sewStitchTable(1, 1), sewStitchTable(1, 2));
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
    const bool written = writer.move(x, y, speedLetter(std::abs(sewStitchTable(i, 5))),
                                     speedLetter(std::abs(sewStitchTable(i, 6))));
    const bool trimJogged =
        !written || i == lastStitch || sewStitchTable(i, 5) >= 0 || jogOverTheTrim(i);
    if (i % 10 != 0) pumpEvents();
    if (written && trimJogged) continue;
    // Stopped by a key or failed on the way: the carriage stands somewhere along the moves or
    // on the jog, and goes back to stitch 1 from there.
    if (!cutShortOnTheWay(written ? WriterFault::none : writer.fault())) return;
    k = i;
    stoppedOnTheWay = true;
    break;
  }
  // The carriage has to finish the traced moves before the jog back starts from their end.
  if (!stoppedOnTheWay && !tracedMovesCarriedOutTo(sewStitchTable(k, 3), sewStitchTable(k, 4)) &&
      !cutShortOnTheWay(WriterFault::none)) {
    return;
  }
  goBackToStitchOne(k);
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  redrawPlacement();
  holdKeysUntilTheActionEnds();
  showReadyScreen();
  dropTheKeysOfTheMomentAfter();
}

}  // namespace

namespace {

// The program trace under way, from its key on (nested: the trace within its start).
struct ProgramTraceRunning {
  ProgramTraceRunning() : before(std::exchange(programTraceRunning, true)) {}
  ~ProgramTraceRunning() { programTraceRunning = before; }
  bool before;
  // While it runs every key stops it, as its Stop does, whichever the screen labels.
  const KeysOnlyStopScope everyKeyStops{[] { askStop(StopCause::key); }};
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
