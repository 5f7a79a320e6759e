#include "sewing/sewing_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/text_layout.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

std::int32_t autoTrimCut = 0;
bool carriageOffThePath = false;
std::int16_t noTieOffFlag = 0;
std::int16_t headStartDelayPending = -1;

namespace {

// Why the run was asked to stop, when the stop is not the operator's: shown over the stopped
// screen by the stop that honours it.
const char* stopReasonFooter = nullptr;

// The board was asked, just before the head started for a section with no tie-off passes,
// whether it is clear (no switch, the carriage at the section's first stitch): the loop's first
// frame needs no question of its own, which would keep the spinning head over the standing
// carriage for as long as a late reply takes.
bool boardCheckedBeforeTheHead = false;

constexpr std::size_t kCommandLimit = 52;
constexpr float kShortStitch = 75;  // counts: an END tie-off goes back along the stitch before
constexpr std::int32_t kRampStitches = 21;
constexpr int kRampFirstSpeed = 4;
constexpr int kHeadChecks = 4;
constexpr std::size_t kMoveLength = 18;
constexpr const char* kStalledMessage = "SEWING STALLED";

// Columns of a stitch table row.
constexpr int kX1 = 1, kY1 = 2, kX2 = 3, kY2 = 4, kSewSpeed = 5, kMachineSpeed = 6;

bool isEightSeries() { return headModel() == 22; }
bool isPkHead() { return headModel() == 16 || headModel() == 18; }

void moveTo(double x, double y, const std::string& sewLetter, const std::string& machineLetter) {
  sendMotorCommand("Move Abs", std::to_string(static_cast<long long>(x)),
                   std::to_string(static_cast<long long>(y)), sewLetter, machineLetter);
}

void moveToEnd(std::int32_t i, const std::string& sewLetter, const std::string& machineLetter) {
  moveTo(sewStitchTable(i, kX2), sewStitchTable(i, kY2), sewLetter, machineLetter);
}

bool isTrim(std::int32_t i) { return sewStitchTable(i, kSewSpeed) < 0; }


// A fault raised before the head spun up only because it reported "not running" is no
// reason to stop; every other fault (reconnect, display error, thread, bobbin, failure) is.
void forgetNotRunningReport() {
  if (faultFlag != 1 || !isEightSeries() || !motorConnected() || !displayConnected()) return;
  const Bernina820& head = headState;
  if (head.ThreadBreak == 1 && head.Bobbin == 1 && head.Failed == 0 && head.Runstate == 0) {
    faultFlag = 0;
  }
}

void cutThreadIfAuto() {
  if (autoTrimCut != -1) return;
  if (!waitUnlessStopped(2000)) return;
  cutThread();
}

// The moves waiting in the command buffer, not yet written: its length over 17, rounded down,
// as the run has always counted them (a move is 18 characters, so fewer than 17 count whole).
std::int32_t queuedMoves() { return static_cast<std::int32_t>(commandBuffer.text().size() / 17); }

void showOffThePath() {
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(kOffThePathFooter);
}

// Every stop of the run begins here, before any wait, message or diagnosis: the carriage stops
// where it is (the board drops the moves it has, the moves not yet written are dropped) and
// the head is switched off at once.
void haltCarriageAndHead() {
  haltCarriage();
  sewOff();
}

// Whether the 8-series head reported a stall while it sewed. Taken before the head is switched
// off, after which it reports not running whatever stopped it; a head that was not sewing (a
// stop at a trim or on a jog) has not stalled.
bool stalledBeforeTheStop() { return isEightSeries() && sewState == 1 && headReportedStall(); }

// The 8-series head after a stop, once it is off: needle up, then its status, which names the
// fault that stopped the run ("" when the operator stopped it).
std::string eightSeriesStopMessage(bool stalledBefore) {
  needleUp();
  sleepMs(300);
  queryHead();
  sleepMs(300);
  return headStopMessageAfterHeadOff(stalledBefore);
}

// The head's fault in the title of the stopped screen, with three beeps.
void showHeadFault(const std::string& message) {
  if (message.empty()) return;
  sendDisplayCommand("HEADER TEXT", centerText(message, static_cast<int>(message.size())));
  beepTimes(3);
}

// The red backlight and a footer saying why the run stopped, over the stopped screen's own.
void showStopReason(const char* footer) {
  if (footer == nullptr) return;
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(footer);
}

// A stop seen between two steps of the run (at a trim, in a tie-off, before or after the jog to
// the next section, at the start of a section or in the resume ramp): the carriage and the
// head stop at once (the 8-series head is then asked which fault stopped it, as in the loop),
// and the run is left as the stop key leaves it, to resume at resumeAt, with footer (when
// given) saying why. Answers false.
bool stopBetweenSteps(std::int32_t resumeAt, const char* footer = nullptr) {
  boardCheckedBeforeTheHead = false;
  const bool stalled = stalledBeforeTheStop();
  haltCarriageAndHead();
  const std::string message = isEightSeries() ? eightSeriesStopMessage(stalled) : "";
  waitForCarriageToStand();
  currentStitch = resumeStitch = resumeAt;
  faultFlag = 0;
  loadktScreen(kStoppedScreen);
  showHeadFault(message);
  showStopReason(footer != nullptr ? footer : stopReasonFooter);
  stopReasonFooter = nullptr;
  return false;
}

}  // namespace

void showSewingDone() {
  sleepMs(500);
  loadktScreen(kDoneScreen);
  sleepMs(1000);
  if (SewParameters.placementMethod == "Multi-Point" && SewParameters.fillMethod == "Border Only") {
    frontPanel.enableDisableButton("0", 8);
  }
}

namespace {

// The END tie-off of the last stitch was refused by the board or not carried out: the pattern
// is not done. The run stops there with the reason, and a resume makes the tie-off again.
bool stopWithTheTieOffUnfinished(std::uint32_t refusedBefore) {
  const bool refused = refusalsSoFar() != refusedBefore;
  // The board did not do what engaged motors do (an emergency stop disengages them): the resume
  // checks the counters against the encoders and sends ENGAGE again.
  motorsEnabled = false;
  const bool onSwitch = !refused && limitFlagsSet();
  stopBetweenSteps(lastStitch,
                   refused ? kFrameRefusedFooter : (onSwitch ? nullptr : kNotArrivedFooter));
  if (onSwitch) showLimitMessage();
  return false;
}

// False when a stop came during the END tie-off, or the tie-off was not carried out: the run
// then stops before the last stitch's tie-off, which a resume makes again.
bool finishPattern() {
  const std::uint32_t refusedBefore = refusalsSoFar();
  const bool tiedOff = tieOff(lastStitch, "END");
  if (carriageStopAsked()) return stopBetweenSteps(lastStitch);
  if (!tiedOff) return stopWithTheTieOffUnfinished(refusedBefore);
  if (isPkHead() || isEightSeries()) needleUp();
  cutThreadIfAuto();
  sewOff();
  return true;
}

void finishRun() {
  const bool finished = finishPattern();
  // Read once the head is off: a late reply would leave it running over the standing carriage.
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  if (!finished) return;
  showSewingDone();
  redrawPlacement();
}

// Stitch j from its start (x1, y1) by (dx, dy), and where the foot of (x, y) on its line falls,
// as a share of the stitch from its start (0 for a stitch of no length).
struct StitchFoot {
  double x1, y1, dx, dy, lengthSquared, along;
};

StitchFoot footOnStitch(std::int32_t j, double x, double y) {
  const double x1 = sewStitchTable(j, kX1), y1 = sewStitchTable(j, kY1);
  const double dx = sewStitchTable(j, kX2) - x1, dy = sewStitchTable(j, kY2) - y1;
  const double lengthSquared = dx * dx + dy * dy;
  const double along = lengthSquared == 0 ? 0 : ((x - x1) * dx + (y - y1) * dy) / lengthSquared;
  return {x1, y1, dx, dy, lengthSquared, along};
}

// Whether (x, y) lies on stitch j between its ends, within a count of the straight line (the
// board stops a move part way at a limit switch or a STOP).
bool liesOnStitch(std::int32_t j, double x, double y) {
  const StitchFoot foot = footOnStitch(j, x, y);
  if (foot.lengthSquared == 0) return x == foot.x1 && y == foot.y1;
  if (foot.along < 0 || foot.along > 1) return false;
  const double across = std::abs((x - foot.x1) * foot.dy - (y - foot.y1) * foot.dx) /
                        std::sqrt(foot.lengthSquared);
  return across <= 1.0;
}

// Whether (x, y) lies within the arrival tolerance of stitch j (of the segment between its
// ends).
bool nearStitch(std::int32_t j, double x, double y) {
  const StitchFoot foot = footOnStitch(j, x, y);
  const double along = std::clamp(foot.along, 0.0, 1.0);
  return withinArrivalTolerance(x, y, foot.x1 + along * foot.dx, foot.y1 + along * foot.dy);
}

// The stitch among oldest..newest whose end (x, y) is, else the newest one it lies on part
// way; 0 for none.
std::int32_t stitchUnderCarriage(double x, double y, std::int32_t oldest, std::int32_t newest) {
  for (std::int32_t j = newest; j >= oldest; --j) {
    if (sewStitchTable(j, kX2) == x && sewStitchTable(j, kY2) == y) return j;
  }
  for (std::int32_t j = newest; j >= oldest; --j) {
    if (liesOnStitch(j, x, y)) return j;
  }
  return 0;
}

// The stitch among oldest..newest nearest to (x, y).
std::int32_t stitchNearest(double x, double y, std::int32_t oldest, std::int32_t newest) {
  std::int32_t nearest = oldest;
  float best = -1;
  for (std::int32_t j = oldest; j <= newest; ++j) {
    const float d = std::min(getDistance(x, y, sewStitchTable(j, kX1), sewStitchTable(j, kY1)),
                             getDistance(x, y, sewStitchTable(j, kX2), sewStitchTable(j, kY2)));
    if (best < 0 || d < best) {
      best = d;
      nearest = j;
    }
  }
  return nearest;
}

// Where the stopped carriage stands, as the stitch a resume sews on from: the board has
// dropped its moves, so the carriage stands on one of the stitches oldest..newest that were
// written, at its end or part way along (the resume sews the rest of it). Not taken on trust:
// the encoders must read the motor counters' position within the arrival tolerance, and that
// position must lie on one of those stitches. When either check fails (a fault of the link
// moved the carriage elsewhere than the moves say) the footer says so and the resume goes to
// the start of the nearest of those stitches with the head off. A board that gives no
// position leaves fallback.
std::int32_t stitchWhereTheCarriageStopped(std::int32_t oldest, std::int32_t newest,
                                           std::int32_t fallback) {
  waitForCarriageToStand();
  double x = 0, y = 0, encoderX = 0, encoderY = 0;
  if (!getMotorPosition(x, y) || !carriageByEncoders(encoderX, encoderY)) return fallback;
  const std::int32_t onStitch = stitchUnderCarriage(x, y, oldest, newest);
  if (onStitch != 0 && withinArrivalTolerance(encoderX, encoderY, x, y)) return onStitch;
  carriageOffThePath = true;
  return stitchNearest(encoderX, encoderY, oldest, newest);
}

// Before a resume moves anything: the carriage on stitch i, motors engaged. It stays where it
// stands when that lies on the stitch (a stop leaves it there); anywhere else (pushed by hand)
// it goes with the head off to the stitch's start, so that no stitch is left out, or to its
// end when only the stitch's END tie-off is left to make.
bool carriageOnStitch(std::int32_t i, bool toItsEnd) {
  double x = 0, y = 0;
  if (!syncedCarriagePosition(x, y)) return false;
  if (liesOnStitch(i, x, y)) return jogToPoint(x, y, x, y);
  const int column = toItsEnd ? kX2 : kX1;
  return jogToPoint(x, y, sewStitchTable(i, column), sewStitchTable(i, column + 1));
}

// Whether the resume at resumeStitch stays inside the calibrated area as far as it can be told
// before anything moves: the stitch itself (where the carriage goes and the START tie-off
// sews) and the end of the next one. False (red, footer, the screen stays) when not: the head
// would be started only to stop at once, its tie-off sewn in place.
bool resumeInsideArea() {
  const std::int32_t next = std::min(resumeStitch + 1, lastStitch);
  return targetAllowed(sewStitchTable(resumeStitch, kX1), sewStitchTable(resumeStitch, kY1)) &&
         targetAllowed(sewStitchTable(resumeStitch, kX2), sewStitchTable(resumeStitch, kY2)) &&
         targetAllowed(sewStitchTable(next, kX2), sewStitchTable(next, kY2));
}

bool carriageToStitchStart(std::int32_t i) {
  return jogCarriageTo(sewStitchTable(i, kX1), sewStitchTable(i, kY1));
}

}  // namespace

std::int32_t stopSewingLoopAt(std::int32_t i, std::int32_t loopFirst) {
  boardCheckedBeforeTheHead = false;
  const std::int32_t lastSent = i - queuedMoves();
  // The 8-series head's own report of a stall is taken before the head is switched off, after
  // which it reports not running whatever stopped it.
  const bool stalled = stalledBeforeTheStop();
  haltCarriageAndHead();
  faultFlag = 0;
  carriageOffThePath = false;
  const std::int32_t sectionStart = sectionStartOf(std::max(i, std::int32_t{1}));
  // The moves written since the carriage stood at stitch loopFirst's end (or, before any of
  // the loop's own, the resume ramp's, which end there) are the ones it may have carried out.
  const std::int32_t newest = lastSent >= loopFirst ? lastSent : std::min(loopFirst, lastStitch);
  const std::int32_t fallback = std::max({lastSent, sectionStart, std::int32_t{1}});
  resumeStitch = stitchWhereTheCarriageStopped(sectionStart, std::max(newest, sectionStart),
                                               fallback);
  const std::string message = isEightSeries() ? eightSeriesStopMessage(stalled) : "";
  loadktScreen(kStoppedScreen);
  if (carriageOffThePath) showOffThePath();
  showHeadFault(message);
  sleepMs(500);
  return kLoopStopped;
}

namespace {

// Ends the section at the trim stitch currentStitch; true when the run goes straight on. A stop
// on the way leaves the run to resume at the trim stitch, which ends the section again.
bool endSection() {
  tieOff(currentStitch, "END");
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  sewOff();
  sendMotorCommand("SEND");
  // Read once the head is off: a late reply would leave it running over the standing carriage.
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  if (headModel() == 16) {
    refreshPositions();
    waitUnlessStopped(2500);
  }
  cutThreadIfAuto();
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  if (SewParameters.TrimPause == 0) return true;
  loadktScreen(kTrimPauseScreen);
  return false;
}

// Jogs from the trim stitch to the next section's start; true when the run sews on at once.
bool jogToNextSection() {
  const double fromX = sewStitchTable(currentStitch, kX2);
  const double fromY = sewStitchTable(currentStitch, kY2);
  currentStitch += 1;
  if (currentStitch > lastStitch) return false;
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch - 1);
  if (!jogToPoint(fromX, fromY, sewStitchTable(currentStitch, kX1),
                  sewStitchTable(currentStitch, kY1))) {
    // Stopped or failed on the way: the section before is ended (its tie-off sewn, the thread
    // cut), so the next section is where the run goes on. Part of the jog may have been
    // carried out: the resume jogs to that section's start, sewing nothing on the way.
    if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
    resumeStitch = currentStitch;
    loadktScreen(kStoppedScreen);
    showJogFailure(jogFailure);
    return false;
  }
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  if (SewParameters.TrimPause == 1) {
    sewOff();
    loadktScreen(kSectionStartScreen);
    return false;
  }
  return true;
}

// fresh: started from a key, when an earlier stop request is stale; inside a run a stop asked
// for during a trim stays asked for. False when the run stopped (the head not started, or
// stopped again).
bool startSection(bool fresh) {
  if (fresh) faultFlag = 0;
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  loadktScreen(kSewingScreen);
  if (isEightSeries()) {
    sendMotorCommand("FOOT DOWN");
    waitUnlessStopped(1000);
  }
  tieOff(currentStitch, "START");
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  return true;
}

// Sews section after section from currentStitch, in a loop so that any number of sections
// runs at the same call depth. withStartTieOff: the first section begins with its tie-off.
void sewSections(bool withStartTieOff) {
  currentProcedure = "sewPatternSub ";
  if (withStartTieOff && !startSection(true)) return;
  while (true) {
    const std::int32_t result = sewStitchLoop(currentStitch);
    commandBuffer.setLimit(kCommandLimit);
    if (result == kLoopStopped) {
      currentStitch = resumeStitch;
      sewOff();
      return;
    }
    if (result == kLoopFinished) {
      currentStitch = result;
      finishRun();
      return;
    }
    currentStitch = result;
    // Stopped as the section ended: resumed at the trim stitch, the section ends again.
    if (carriageStopAsked()) {
      stopBetweenSteps(result);
      return;
    }
    if (!endSection() || !jogToNextSection() || !startSection(false)) return;
  }
}

}  // namespace

std::int32_t sectionStartOf(std::int32_t i) {
  std::int32_t start = std::clamp(i, std::int32_t{1}, std::max(lastStitch, std::int32_t{1}));
  while (start > 1 && !isTrim(start - 1)) --start;
  return start;
}

std::string headStopMessage() {
  const Bernina820& head = headState;
  if (head.Bobbin == 0 || head.ThreadBreak == 0) return "CHECK THREAD/BOBBIN ";
  if (head.Runstate == 0) return kStalledMessage;
  if (head.Failed == 1) return "CHECK CONNECTION";
  return "";
}

bool headReportedStall() {
  const Bernina820& head = headState;
  return headStatusByte != 0 && head.Runstate == 0 && head.Bobbin == 1 && head.ThreadBreak == 1;
}

std::string headStopMessageAfterHeadOff(bool stalledBefore) {
  const Bernina820& head = headState;
  if (head.Bobbin == 0 || head.ThreadBreak == 0) return "CHECK THREAD/BOBBIN ";
  if (stalledBefore) return kStalledMessage;
  if (head.Failed == 1) return "CHECK CONNECTION";
  return "";
}

namespace {

using CountPoint = std::pair<std::int32_t, std::int32_t>;
struct TieOffPoints {
  CountPoint odd, even;
};

// Where the passes of a tie-off at stitch n go: odd passes to `odd`, even ones to `even`.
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

// Whether the board answers with no limit switch set and the carriage within the arrival
// tolerance of stitch n.
bool boardClearAtStitch(std::int32_t n) {
  double x = 0, y = 0;
  return askLimitSwitches() && !limitFlagsSet() && lastMotorPosition(x, y) && nearStitch(n, x, y);
}

// Whether the last motor position the board reported is `point`.
bool lastSeenAt(const CountPoint& point) {
  double x = 0, y = 0;
  return lastMotorPosition(x, y) && x == point.first && y == point.second;
}

// Whether every pass of the tie-off ends inside the calibrated area (no passes: nothing moves).
bool tieOffInsideArea(const TieOffPoints& points, int passes) {
  if (passes <= 0) return true;
  const CountArea area = calibratedCountArea();
  const bool oddInside = area.contains(points.odd.first, points.odd.second);
  return oddInside && (passes < 2 || area.contains(points.even.first, points.even.second));
}

}  // namespace

bool tieOff(std::int32_t n, const std::string& kind) {
  const bool start = kind == "START";
  const TieOffPoints points = tieOffPoints(n, start);
  const int passes = SewParameters.tieOffs;
  if (!tieOffInsideArea(points, passes)) {
    // Nothing is switched on or written; the caller stops the run, which says why.
    stopReasonFooter = kOutsideAreaFooter;
    faultFlag = 1;
    return false;
  }
  if (start) {
    boardCheckedBeforeTheHead = false;
    // A run that is stopping starts no head.
    if (carriageStopAsked()) return false;
    enableMotors();
    boardCheckedBeforeTheHead = passes <= 0 && sewState == 0 && boardClearAtStitch(n);
    sewOn();
    sendMotorCommand("SEW SPEED", "3");
    sendMotorCommand("SEND");
    if (isPkHead()) {
      pkGo();
    } else if (isEightSeries()) {
      queryHead();
      if (headStartDelayPending != 0) {
        waitUnlessStopped(3000);
        headStartDelayPending = 0;
      }
    } else {
      waitUnlessStopped(500);
    }
  }
  const std::uint32_t refusedBefore = refusalsSoFar();
  for (int pass = 1; pass <= passes; ++pass) {
    if (carriageStopAsked()) break;
    const CountPoint& point = pass % 2 ? points.odd : points.even;
    moveTo(point.first, point.second, "C", "C");
  }
  // Stopped: the passes not yet written are dropped; the caller stops the run.
  if (carriageStopAsked()) {
    commandBuffer.clear();
    return false;
  }
  bool carriedOut = true;
  if (!start) {
    sendMotorCommand("SEND");
    const CountPoint& last = passes == 0 || passes % 2 == 0 ? points.even : points.odd;
    // A refused frame leaves the carriage short of the last pass: no point waiting for it.
    // Without passes, where the run last saw the carriage arrive at the stitch's end, nothing
    // is left to wait for: another reading would only keep the head running over it.
    carriedOut = refusalsSoFar() == refusedBefore &&
                 ((passes <= 0 && lastSeenAt(last)) || waitForCarriageAt(last.first, last.second)) &&
                 refusalsSoFar() == refusedBefore;
    sewOff();
  }
  sendMotorCommand("SEND");
  return carriedOut;
}

namespace {

// What the run learns from the motor board before it writes more moves.
enum class BoardCheck { clear, onLimitSwitch, noAnswer, refused, offThePath };

// The stitches the carriage may be on while the loop runs: from the one it was last seen on
// (at first the start of the loop's section: a START tie-off or the resume ramp may still be
// under way) to the last one whose move was written.
struct CarriagePath {
  std::int32_t seenOn = 0;
  std::int32_t written = 0;
  // The loop's first stitch, which the START tie-off or the resume ramp may have sewn along.
  std::int32_t first = 0;
  // The board was found clear just before the head started, and nothing moved since.
  bool checkedBeforeTheHead = false;
};

// Whether the motor position of the last reply lies within the arrival tolerance of one of
// the path's stitches (the first found from the one last seen on, which it becomes). A frame
// the board refused without its refusal reaching the program (the record lost on the cable)
// makes the carriage cut straight across that frame's stitches: caught here when a reading
// falls on that straight line beyond the tolerance.
bool carriageOnItsPath(CarriagePath& path) {
  double x = 0, y = 0;
  if (!lastMotorPosition(x, y)) return true;
  for (std::int32_t j = path.seenOn; j <= std::max(path.written, path.first); ++j) {
    if (nearStitch(j, x, y)) {
      path.seenOn = j;
      return true;
    }
  }
  return false;
}

// The limit switches and the carriage's position, asked for before every frame of moves: a
// board that stopped on a switch has dropped the moves it still had, and moves written now
// would be sewn from the switch; a carriage off the stitches written (the following error
// beyond the arrival tolerance) was not moved as the moves say.
BoardCheck checkBoardBeforeWriting(CarriagePath& path) {
  if (std::exchange(path.checkedBeforeTheHead, false)) return BoardCheck::clear;
  const std::uint32_t refused = motorReplyCount('X');
  if (!askLimitSwitches()) {
    return motorReplyCount('X') != refused ? BoardCheck::refused : BoardCheck::noAnswer;
  }
  if (limitFlagsSet()) return BoardCheck::onLimitSwitch;
  return carriageOnItsPath(path) ? BoardCheck::clear : BoardCheck::offThePath;
}

// After a refused frame or a carriage found off its path the board did not do what engaged
// motors do (the emergency stop disengages them): the next start checks the counters against
// the encoders and sends ENGAGE again.
void distrustTheMotors() { motorsEnabled = false; }

// Stops the run at stitch i (of the loop begun at stitch first) for what the check found, with
// the footer that says why.
std::int32_t stopForTheBoard(std::int32_t i, std::int32_t first, BoardCheck check) {
  stopSewingLoopAt(i, first);
  if (check == BoardCheck::refused || check == BoardCheck::offThePath) distrustTheMotors();
  switch (check) {
    case BoardCheck::onLimitSwitch:
      showLimitMessage();
      break;
    case BoardCheck::noAnswer:
      frontPanel.changeFooterText(kNoPositionFooter);
      break;
    case BoardCheck::refused:
      frontPanel.changeFooterText(kFrameRefusedFooter);
      break;
    case BoardCheck::offThePath:
      showOffThePath();
      break;
    case BoardCheck::clear:
      break;
  }
  return kLoopStopped;
}


// Stops the run at stitch i (of the loop or ramp begun at stitch first) for a frame the board
// refused, with the footer that says so.
std::int32_t stopForRefusedFrame(std::int32_t i, std::int32_t first) {
  return stopForTheBoard(i, first, BoardCheck::refused);
}

// Writes the moves still queued, the last one ending stitch i, and waits until the carriage
// has sewn them. The run stops when the board is not clear to take them, when it refused a
// frame of the loop (refusedFrames: its count of refusals when the loop began; the record of
// the last frame is read too, before the run goes on), when the carriage stopped on a limit
// switch or did not get there, or on a stop. first: the stitch the loop began with.
std::int32_t sendAndFinishStitch(std::int32_t i, std::int32_t first, std::int32_t answer,
                                 std::uint32_t refusedFrames, CarriagePath& path) {
  if (commandBuffer.text().size() > 1) {
    // Stitch i's move is among those waiting: a stop counts it as not sent.
    path.written = i - queuedMoves();
    const BoardCheck check = checkBoardBeforeWriting(path);
    if (check != BoardCheck::clear) return stopForTheBoard(i, first, check);
    if (carriageStopAsked()) return stopSewingLoopAt(i, first);
  }
  sendMotorCommand("SEND");
  switch (waitForCarriage(sewStitchTable(i, kX2), sewStitchTable(i, kY2), refusedFrames)) {
    case CarriageWait::arrived:
      return answer;
    case CarriageWait::refused:
      return stopForRefusedFrame(i, first);
    case CarriageWait::onLimitSwitch:
      return stopForTheBoard(i, first, BoardCheck::onLimitSwitch);
    case CarriageWait::gaveUp:
      return stopForTheBoard(i, first, BoardCheck::noAnswer);
    case CarriageWait::stood:
      stopSewingLoopAt(i, first);
      showStopReason(kNotArrivedFooter);
      return kLoopStopped;
    case CarriageWait::stopAsked:
      break;
  }
  return stopSewingLoopAt(i, first);
}

// Whether the board refused a frame since its count of refusals was `before`; what it sent is
// read once a frame was just written, so that a refused frame stops the run before the next
// one is written.
bool frameRefusedSince(std::uint32_t before) {
  if (bufferFlushed == -1 || commandBuffer.text().size() <= kMoveLength) pollMotor();
  return motorReplyCount('X') != before;
}

// The stop of the loop (or the resume ramp) begun at stitch first, because the move after stitch
// lastInside would leave the calibrated area: the moves written or still queued (inside, each
// checked when it was queued) are sewn as at a trim, so that the run resumes at the last stitch
// inside, and nothing past the edge is written.
std::int32_t stopOutsideArea(std::int32_t lastInside, std::int32_t first,
                             std::uint32_t refusedFrames, CarriagePath& path) {
  if (lastInside >= first &&
      sendAndFinishStitch(lastInside, first, lastInside, refusedFrames, path) == kLoopStopped) {
    return kLoopStopped;  // stopped on the way, with its own reason
  }
  stopSewingLoopAt(lastInside, first);
  showStopReason(kOutsideAreaFooter);
  return kLoopStopped;
}

}  // namespace

std::int32_t sewStitchLoop(std::int32_t start) {
  forgetNotRunningReport();
  enableMotors();
  if (isPkHead()) pkGo();
  const CountArea area = calibratedCountArea();
  const std::uint32_t refusedFrames = motorReplyCount('X');
  const std::int32_t first = std::max(start, std::int32_t{1});
  CarriagePath path{sectionStartOf(first), first - 1, first,
                    std::exchange(boardCheckedBeforeTheHead, false)};
  for (std::int32_t i = first; i <= lastStitch; ++i) {
    const std::int32_t x = sewStitchTable(i, kX2);
    const std::int32_t y = sewStitchTable(i, kY2);
    if (!area.contains(x, y)) return stopOutsideArea(i - 1, first, refusedFrames, path);
    if (commandBuffer.fullFor(kMoveLength)) {
      path.written = i - 1 - queuedMoves();
      const BoardCheck check = checkBoardBeforeWriting(path);
      if (check != BoardCheck::clear) return stopForTheBoard(i - 1, first, check);
      // A stop seen while the board was asked: the frame waiting is not written.
      if (carriageStopAsked()) return stopSewingLoopAt(i - 1, first);
    }
    moveTo(x, y, speedLetter(std::abs(sewStitchTable(i, kSewSpeed))),
           speedLetter(std::abs(sewStitchTable(i, kMachineSpeed))));
    if (isTrim(i)) return sendAndFinishStitch(i, first, i, refusedFrames, path);
    if (i % 10 != 0) pumpEvents();
    // On the sewing screen every key stops the run; should that screen be missing, a key
    // still only stops it.
    pollStopKeys();
    if (frameRefusedSince(refusedFrames)) return stopForRefusedFrame(i, first);
    if (carriageStopAsked()) return stopSewingLoopAt(i, first);
  }
  const std::int32_t result =
      sendAndFinishStitch(lastStitch, first, kLoopFinished, refusedFrames, path);
  if (result == kLoopFinished) resumeStitch = lastStitch;
  return result;
}

void sewThePattern() {
  currentProcedure = "sewThePattern ";
  if (lastStitch < 1 || currentStitch < 1 || currentStitch > lastStitch) return;
  sewSections(true);
}

namespace {

// A stop in the resume ramp before stitch i was queued: the carriage stops where it is, on one
// of the stitches from the one the ramp began at to the last whose move reached the board.
void stopInTheRamp(std::int32_t i) {
  const std::int32_t rampFirst = resumeStitch;
  stopSewingLoopAt(std::max(i - 1, rampFirst), rampFirst);
  currentStitch = resumeStitch;
}

}  // namespace

// The head check before a resume moves anything; false after four failed tries.
bool eightSeriesHeadReady() {
  for (int attempt = 0; attempt < kHeadChecks; ++attempt) {
    const std::string tension = currentTension;
    setTension("0.40");
    sleepMs(200);
    setTension(tension);
    sleepMs(200);
    faultFlag = 0;
    queryHead();
    sleepMs(500);
    if (faultFlag != 1) return true;
  }
  beepTimes(2);
  return false;
}

void resumeSewing() {
  currentProcedure = "resumeSewing ";
  if (lastStitch < 1) return;
  if (isEightSeries() && !eightSeriesHeadReady()) return;
  // Still on the switch it stopped at: the operator moves the carriage off first.
  if (askLimitSwitches() && limitFlagsSet()) {
    showLimitMessage();
    return;
  }
  resumeStitch = std::clamp(resumeStitch, std::int32_t{1}, lastStitch);
  if (!resumeInsideArea()) return;
  if (resumeStitch >= lastStitch) {
    // Only the END tie-off is left; after a hand push it would go to disengaged motors.
    if (!carriageOnStitch(lastStitch, true)) return;
    finishRun();
    resumeStitch = currentStitch;
    return;
  }
  if (!carriageOnStitch(resumeStitch, false)) return;
  loadktScreen(kSewingScreen);
  boardCheckedBeforeTheHead = false;
  if (noTieOffFlag != 1) tieOff(resumeStitch, "START");
  if (carriageStopAsked()) {
    stopBetweenSteps(resumeStitch);
    return;
  }
  int speed = kRampFirstSpeed;
  const CountArea area = calibratedCountArea();
  forgetNotRunningReport();
  sewOn();
  pollMotor();
  const std::uint32_t refusedFrames = motorReplyCount('X');
  CarriagePath rampPath{sectionStartOf(resumeStitch), resumeStitch - 1, resumeStitch};
  // A frame of the ramp the board refused: its stitches were not sewn, and the frames after it
  // would sew one long stitch across them; the run stops where the carriage stops instead.
  const auto stopForRefusedRampFrame = [](std::int32_t i) {
    stopForRefusedFrame(i, resumeStitch);
    currentStitch = resumeStitch;
  };
  std::int32_t lastQueued = resumeStitch - 1;
  currentStitch = resumeStitch + kRampStitches;
  for (std::int32_t i = resumeStitch; i < resumeStitch + kRampStitches; ++i) {
    if (carriageStopAsked()) {
      stopInTheRamp(i);
      return;
    }
    if (i > lastStitch || speed >= std::abs(sewStitchTable(i, kSewSpeed))) {
      currentStitch = i;
      break;
    }
    // The ramp sews like the loop: nothing past the area's edge.
    if (!area.contains(sewStitchTable(i, kX2), sewStitchTable(i, kY2))) {
      stopOutsideArea(i - 1, resumeStitch, refusedFrames, rampPath);
      currentStitch = resumeStitch;
      return;
    }
    const std::string letter = speedLetter(speed);
    moveToEnd(i, letter, letter);
    lastQueued = i;
    ++speed;
    if (frameRefusedSince(refusedFrames)) {
      stopForRefusedRampFrame(i);
      return;
    }
    if (sewStitchTable(i, kSewSpeed) <= 0) {
      currentStitch = i;
      break;
    }
  }
  sendMotorCommand("SEND");
  // The ramp's moves went to the board unasked: the loop asks again before its own.
  if (lastQueued >= resumeStitch) boardCheckedBeforeTheHead = false;
  if (frameRefusedSince(refusedFrames)) {
    stopForRefusedRampFrame(lastQueued);
    return;
  }
  if (currentStitch <= lastStitch) {
    sewSections(false);
  } else {
    finishRun();
    resumeStitch = currentStitch;
  }
}

void resumeWithoutTieOff() {
  noTieOffFlag = 1;
  resumeSewing();
  noTieOffFlag = 0;
}

void needleStopAndResume() {
  if (getNeedleStopPos()) resumeSewing();
}

void restartFromFirstStitch() {
  frontPanel.quickDisableButton(8);
  if (lastStitch < 1) return;
  double x = 0, y = 0;
  if (!syncMotorToEncoder(x, y)) {
    frontPanel.changeFooterText(kNoPositionFooter);
    return;
  }
  if (!jogToPoint(x, y, sewStitchTable(1, kX1), sewStitchTable(1, kY1))) {
    // Nothing started: key 8 tries again once the operator has seen to the reason.
    frontPanel.enableDisableButton("1", 8);
    return;
  }
  currentStitch = 1;
  sewThePattern();
}

void restartProgram() {
  resumeStitch = 1;
  restitchAndStartPosition();
}

void continueAfterTrim() {
  if (lastStitch < 1 || currentStitch < 1 || currentStitch >= lastStitch) return;
  if (jogToNextSection()) sewSections(true);
}

void continueSewing() {
  if (currentStitch < 1 || currentStitch > lastStitch || !carriageToStitchStart(currentStitch)) {
    return;
  }
  sewThePattern();
}

void requestSewStop() { faultFlag = 1; }

void stopSewing() {
  disableMotors();
  sewOff();
  faultFlag = 1;
  commandBuffer.setLimit(kCommandLimit);
}

void installSewingLoop() {
  setSewingKeyAction("requestSewStop", [] { requestSewStop(); });
  setSewingKeyAction("stopSewing", [] { stopSewing(); });
  setSewingKeyAction("resumeSewing", [] { resumeSewing(); });
  setSewingKeyAction("resumeWithoutTieOff", [] { resumeWithoutTieOff(); });
  setSewingKeyAction("needleStopAndResume", [] { needleStopAndResume(); });
  setSewingKeyAction("restartFromFirstStitch", [] { restartFromFirstStitch(); });
  setSewingKeyAction("restartProgram", [] { restartProgram(); });
  setSewingKeyAction("continueAfterTrim", [] { continueAfterTrim(); });
  setSewingKeyAction("continueSewing", [] { continueSewing(); });
  setSewingKeyAction("cutThread", [] { cutThread(); });
  setSewingKeyAction("disableMotors", [] { disableMotors(); });
  setSewingKeyAction("markReturnToDone", [] { returnScreen = kDoneScreen; });
  setSewingKeyAction("markReturnToTrimPause", [] {
    returnScreen = kTrimPauseScreen;
    loadktScreen(32);
  });
  setSewingKeyAction("markReturnToSectionStart", [] { returnScreen = kSectionStartScreen; });
}

}  // namespace farnolia
