#include "sewing/sewing_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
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
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/end_tie_off_resume.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/seam_end.h"
#include "sewing/sewing_loop_steps.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "sewing/thread_cut.h"

namespace farnolia {

std::int32_t autoTrimCut = 0;
bool carriageOffThePath = false;
std::int16_t noTieOffFlag = 0;
std::int16_t headStartDelayPending = -1;

bool isPkHead() { return headModel() == 16 || headModel() == 18; }
bool isEightSeries() { return headModel() == 22; }

// Whether stitch n of the table as it is now still ends at (x, y): a place noted at it holds
// for a table made again only there.
bool stitchStillEndsAt(std::int32_t n, std::int32_t x, std::int32_t y) {
  return n >= 1 && n <= lastStitch && sewStitchTable(n, kX2) == x && sewStitchTable(n, kY2) == y;
}

// The sewing screen, whose keys stop what runs, unless it is shown already (a jog of the resume
// drew it as the carriage began to move).
void showTheRun() {
  if (currentScreen != kSewingScreen) loadktScreen(kSewingScreen);
}

// The run's first stitch is under way: the sewing screen's own footer comes back over the one
// that told of the start.
void sewingUnderWay() {
  if (currentScreen == kSewingScreen && frontPanel.footerShown() == kStartingFooter) {
    frontPanel.whatGoesOnEnded();
  }
}

namespace {

// Why the run was asked to stop, when the stop is not the operator's: shown over the stopped
// screen by the stop that honours it (a limit switch: the way off it).
const char* stopReasonFooter = nullptr;
bool stopForLimitSwitch = false;

// The stitch whose END tie-off passes the loop wrote right behind it (0: none), so that the
// carriage goes on from the section's last stitch into its tie-off without standing under the
// head; the section's end then only switches the head off.
std::int32_t endTieOffChainedAt = 0;

// A new run went to the pattern's first stitch and its head has not started since.
bool nothingSewnSinceTheStart = false;

// The first stitch of the section the run stands before (0: none): the section before it is
// ended at its trim, and the next not begun (standBeforeTheNextSection).
std::int32_t nextSectionStandingBefore = 0;

// The first stitch of the section the run went on to from the section before's end, until it
// sews along that section (0: none). A stop before then (on the way there, as its head
// started, in its START tie-off) leaves every stitch of it to sew, wherever the carriage came
// to stand: a one-stitch section's only stitch is no stitch whose END tie-off alone is left.
std::int32_t sectionNotBegun = 0;

constexpr std::size_t kCommandLimit = 52;
constexpr std::int32_t kRampStitches = 21;
constexpr int kRampFirstSpeed = 4;

bool isTrim(std::int32_t i) { return sewStitchTable(i, kSewSpeed) < 0; }

// The end of a section (its trim stitch, or the pattern's last) whose stitches and END tie-off
// the carriage has carried out: the seam there is finished and knotted. A stop after it (in the
// head's pause, the wait before the cut, the cut) leaves only the cut, when it was not made,
// and the way on; a resume sews nothing more along it. Stitch 0: none.
FinishedEnd finishedEnd;

// Whether stitch n is the finished end of its section, in the stitch table as it is now.
bool isTheFinishedEnd(std::int32_t n) {
  return finishedEnd.stitch == n && stitchStillEndsAt(n, finishedEnd.x, finishedEnd.y);
}

// The run's STOP went out and its footer says the machine stops, over the sewing screen, until
// the stopped screen comes (sayTheRunStopsAsTheStopGoesOut).
bool stoppingOverTheSewingScreen = false;

// The position answer the head's bound gave up on, while the run's stop for it is made.
struct LateAnswer {
  bool awaited = false;
  PositionAnswerAwaited answer;
  bool came = false;      // it came, and no key asked for the stop before then
  bool keyRead = false;   // a stop key read meanwhile, the head's pause included: stays stopped
  bool answered = false;  // it came, a key pressed meanwhile or not: the board answers
};
LateAnswer lateAnswer;
// That stop found the answer come and the carriage where it placed it, with no key pressed: the
// run goes on from there (carryOnAfterALateAnswer).
bool carryOnAfterTheStop = false;

// With the carriage stopped and the head off, the late answer is waited for as long as a sound
// cable takes (with the link's measured latency on top). A position record read by then, this
// answer or a later one (the board answers in order), says the board answers: its lateness is
// the cable's. Which question the ledger gives it to does not matter here. The keys are looked
// at all along, not only as answers come: a stop key pressed meanwhile is answered at once.
void awaitTheLateAnswer() {
  if (!lateAnswer.awaited) return;
  lateAnswer.came = awaitThePositionAnswer(lateAnswer.answer, carriageStopAsked);
  lateAnswer.answered = lateAnswer.came;
}

// The footer of a stop of the run until its keys come.
const char* stoppingFooter() {
  return leavingTheMachine() ? kDisplayGoingOffFooter : kStoppingFooter;
}

}  // namespace

void showStoppedScreenAtOnce() {
  stoppingOverTheSewingScreen = false;
  holdKeysUntilTheActionEnds();
  // A key pressed again before it came was answered already: that answer stays.
  const bool answered = !leavingTheMachine() && frontPanel.footerShown() == kStopTakenFooter;
  const char* footer = footerOnceTheCarriageStands(answered, stoppingFooter());
  loadktScreenOver(kStoppedScreen, frontPanel.keysHeld() ? footer : "");
}

void sayTheRunStopsAsTheStopGoesOut() {
  if (currentScreen != kSewingScreen || !machineBusy() || !machineStopAsked()) return;
  stoppingOverTheSewingScreen = true;
  if (frontPanel.footerShown() != stoppingFooter()) frontPanel.showWhatGoesOn(stoppingFooter());
}

namespace {


// Keys pressed while a stop went on were pressed to stop: on the sewing screen's Stop keys, or
// on the stopped screen before it stood whole or while the carriage and the head were still
// read. They are read here, as the stop ends, and taken as stops, never afterwards as the keys
// the stopped screen has in their place (Resume, Cut Thread).
void takeKeysPressedMeanwhileAsStops() { pollStopKeys(); }

// The section's end is finished at stitch n: its cut is still to come.
void markFinishedEnd(std::int32_t n) {
  if (finishedEnd.stitch != n) finishedEnd = {n, false, sewStitchTable(n, kX2), sewStitchTable(n, kY2)};
}

// The head stops at a section's end for the automatic cut: from then until the cut is done the
// carriage stands, and the footer says what goes on.
// A stop key read before (the footer says the stop comes), or waiting to be read as the head
// goes off, leaves the footer to the stop: no cut comes.
void showTheCutComing() {
  if (autoTrimCut != -1 || finishedEnd.cut || currentScreen != kSewingScreen) return;
  if (carriageStopAsked()) return;
  const std::string& shown = frontPanel.footerShown();
  if (shown != kAutoCutFooter && shown != kStoppingFooter) frontPanel.showWhatGoesOn(kAutoCutFooter);
}

// SEW OFF at a trim, the carriage standing there while the head stops: the footer that says the
// cut comes goes with the head's pause, and a stop asked during it is shown at once, the pause
// running on while the screen is drawn. True when it was.
bool sewOffShowingAStopAtOnce() {
  const bool running = sewState == 1;
  bool stopShown = false;
  switchTheHeadOff([running, &stopShown] {
    showTheCutComing();
    if (!running || waitUnlessStopped(headStopPauseMs())) return;
    showStoppedScreenAtOnce();
    stopShown = true;
  });
  return stopShown;
}

// The automatic cut at the finished end, made once there: after the head's 2 s to stop, none
// when the run resumes at that end (the head has long been off). A key in those 2 s, or one
// read as the cut is about to go (a resume at the end comes here from the head's check and the
// screen drawn, steps that read no key at their end), stops the run before the cut. The cut
// runs its course with the run on the panel (the cutter works): from the CUT on the footer says
// a key stops after it, a stop key pressed meanwhile is read, the footer says at once that the
// stop comes once the cut is done, and it is made then.
void cutThreadIfAuto(bool resumedAtTheEnd = false) {
  if (autoTrimCut != -1 || finishedEnd.cut) return;
  showTheCutComing();
  if (!waitUnlessStopped(resumedAtTheEnd ? 0 : 2000)) return;
  if (!cutTheThreadSayingWhenAStopComes({.cutSaid = currentScreen == kSewingScreen,
                                         .stopComesFirst = true,
                                         .stopSaid = StopInTheCut::overAnyFooter})) {
    return;
  }
  finishedEnd.cut = finishedEnd.stitch != 0;
  // The run goes on: the sewing screen's own footer is back.
  const std::string& shown = frontPanel.footerShown();
  if (shown == kAutoCutFooter || shown == kStopsAfterTheCutFooter) frontPanel.whatGoesOnEnded();
}

// The moves waiting in the command buffer, not yet written: its length over 17, rounded down,
// as the run has always counted them (a move is 18 characters, so fewer than 17 count whole).
std::int32_t queuedMoves() { return static_cast<std::int32_t>(commandBuffer.text().size() / 17); }

void showOffThePath() {
  dropTheKeyKeptPastTheStop();
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(kOffThePathFooter);
}

// Every stop of the run begins here, before any wait, message or diagnosis: the carriage stops
// where it is (the board drops the moves it has, the moves not yet written are dropped) and
// the head is switched off at once. The stopped screen goes right after, while the head has
// its pause, drawn over the sewing screen footer first: the operator sees the stop taken at
// once, and what the stop reads afterwards (where the carriage stands, the head's fault) is
// added to it as it comes. A key pressed while the stop goes on only stops, as on the sewing
// screen. screenShown: the stopped screen is on the display already (shown during a cut).
void haltCarriageAndHead(bool screenShown = false) {
  haltCarriage();
  // The stopped screen invites the next action: it comes only once the readings find the
  // carriage standing (a STOP they find lost sent again), the footer saying meanwhile, since the
  // STOP went out, that the machine stops.
  switchTheHeadOff([screenShown] {
    if (screenShown) return;
    awaitTheLateAnswer();
    if (!carriageSeenStandingSinceTheStop()) waitForCarriageToStand();
    // Come, with no key pressed meanwhile (the stop takes such a key up as its own next), the
    // answer may let the run go on: the stopped screen waits.
    if (lateAnswer.awaited && machineStopAsked()) lateAnswer.keyRead = true;
    lateAnswer.came = lateAnswer.came && !lateAnswer.keyRead;
    if (lateAnswer.came) return;
    showStoppedScreenAtOnce();
  });
}

}  // namespace

// A fault of the writer between two steps of the run: the run is asked to stop, and the stop
// says why.
void noteStopReason(WriterFault fault) {
  if (fault == WriterFault::none || fault == WriterFault::stopAsked) return;
  stopForLimitSwitch = fault == WriterFault::onLimitSwitch;
  stopReasonFooter = writerFaultFooter(fault);
  if (fault != WriterFault::onLimitSwitch && fault != WriterFault::noAnswer) {
    motorsEnabled = false;
  }
  askStop(StopCause::runFault);
}

void noteStopReasonFooter(const char* footer) { stopReasonFooter = footer; }
void noteStopForLimitSwitch(bool onTheSwitch) { stopForLimitSwitch = onTheSwitch; }
void noteTheHeadStarts() { nothingSewnSinceTheStart = false; }

// A stop seen between two steps of the run (at a trim, in a tie-off, before or after the jog to
// the next section, at the start of a section or in the resume ramp): the carriage and the
// head stop at once (the 8-series head is then asked which fault stopped it, as in the loop),
// and the run is left as the stop key leaves it, to resume at resumeAt, with footer (when
// given) saying why; screenShown as for haltCarriageAndHead. Answers false.
bool stopBetweenSteps(std::int32_t resumeAt, const char* footer, bool screenShown) {
  runWriter().close();
  endTieOffChainedAt = 0;
  const bool stalled = stalledBeforeTheStop();
  haltCarriageAndHead(screenShown);
  std::optional<KeysKeptPastTheStopScope> keysKept;
  keepKeysOverTheCheck(keysKept);
  showTheHeadsStopFault(stalled, [resumeAt] {
    waitForCarriageToStand();
    currentStitch = resumeStitch = resumeAt;
    takeUpStop();
  });
  if (std::exchange(stopForLimitSwitch, false)) {
    showLimitMessage();
  } else {
    showStopReason(footer != nullptr ? footer : stopReasonFooter);
  }
  stopReasonFooter = nullptr;
  takeKeysPressedMeanwhileAsStops();
  return false;
}

void showSewingDone(bool afterTheRun) {
  // A key pressed on the sewing screen as the run ends stops a run that is done: the done screen
  // comes at once.
  if (afterTheRun) waitUnlessStopped(500);
  // Its keys come once the run's last work is done (a key pressed under it would stop a run that
  // is over): one read as they are drawn is asked for again, one pressed after them acts.
  holdKeysUntilTheActionEnds(KeysBeforeTheLabels::askedAgain);
  loadktScreen(kDoneScreen);
  if (SewParameters.placementMethod == "Multi-Point" && SewParameters.fillMethod == "Border Only") {
    frontPanel.enableDisableButton("0", 8);
  }
}

namespace {

// The END tie-off of stitch n (a section's trim stitch or the last) was refused by the board or
// not carried out: the section is not done. The run stops there with the reason, and a resume
// makes the tie-off again.
bool stopWithTheTieOffUnfinished(std::int32_t n, std::uint32_t refusedBefore) {
  const bool refused = movesRefusedSince(refusedBefore);
  // The board did not do what engaged motors do (an emergency stop disengages them): the resume
  // checks the counters against the encoders and sends ENGAGE again.
  motorsEnabled = false;
  const bool onSwitch = !refused && limitFlagsSet();
  stopBetweenSteps(n, refused ? kFrameRefusedFooter : (onSwitch ? nullptr : kNotArrivedFooter));
  if (onSwitch) showLimitMessage();
  return false;
}

// False when a stop came during the END tie-off, or the tie-off was not carried out: the run
// then stops before the last stitch's tie-off, which a resume makes again. resumedAtTheEnd: the
// tie-off is sewn already (a stop came after it), only the cut may be left.
bool finishPattern(bool resumedAtTheEnd) {
  if (!resumedAtTheEnd) {
    const std::uint32_t refusedBefore = refusalsSoFar();
    const bool chained = std::exchange(endTieOffChainedAt, 0) == lastStitch;
    // With the tie-off carried out already the carriage stands under the running head: SEW OFF
    // goes before the footer's frame, which a busy computer may hold up.
    if (chained) {
      switchTheHeadOff(showTheCutComing);
    } else {
      showTheCutComing();
    }
    const bool tiedOff = chained || tieOff(lastStitch, "END");
    if (tiedOff) markFinishedEnd(lastStitch);
    if (carriageStopAsked()) return stopBetweenSteps(lastStitch);
    if (!tiedOff) return stopWithTheTieOffUnfinished(lastStitch, refusedBefore);
  }
  if (isPkHead() || isEightSeries()) needleUp();
  // A stop asked in the wait before the cut or during it ends the run on the stopped screen,
  // to resume with what is left of the pattern's end.
  cutThreadIfAuto(resumedAtTheEnd);
  if (carriageStopAsked()) return stopBetweenSteps(lastStitch);
  switchTheHeadOff();
  return true;
}

void finishRun(bool resumedAtTheEnd = false) {
  const bool finished = finishPattern(resumedAtTheEnd);
  // Read once the head is off: a late reply would leave it running over the standing carriage.
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  if (!finished) return;
  showSewingDone();
  // A key read in the run's last pauses (the head's after SEW OFF, the done screen's first
  // second) stopped a run that was done: the run's end answers it, and no stop is left asked.
  takeUpStop();
  redrawPlacement();
}

// Whether (x, y) lies on the straight move from (x1, y1) to (x2, y2) where the board may leave
// the carriage: between its ends, within a count of the line. The board carries a move out in
// whole counts, each axis rounded on its own (less than a count off the line, whichever way the
// move goes), and a STOP or a limit switch leaves the carriage wherever that put it. A move of
// no length: only its end.
bool onMoveAsTheBoardRounds(double x1, double y1, double x2, double y2, double x, double y) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared == 0) return x == x1 && y == y1;
  const double along = ((x - x1) * dx + (y - y1) * dy) / lengthSquared;
  if (along < 0 || along > 1) return false;
  return std::abs((x - x1) * dy - (y - y1) * dx) / std::sqrt(lengthSquared) <= 1.0;
}

// A place on a stitch of the table, up to a count off its line.
struct PlaceOnStitch {
  std::int32_t stitch = 0;
  double x = 0, y = 0;
};
// Where a resume found the carriage part way along a stitch, as a stop left it: the moves along
// the rest of the stitch began there.
std::optional<PlaceOnStitch> resumedPartWay;
// Where the last stop of the loop left the carriage on the stitch it resumes at (the seam is
// sewn up to there), or where the carriage stood on it when a key set the resume point there
// (resumeFromTheCarriage). A carriage moved since (Motors Off and a push, the bobbin, a key cut
// short on its way) goes back there.
std::optional<PlaceOnStitch> stopLeftTheCarriage;

// Whether stitch n ends a section: a trim stitch, or the pattern's last.
bool endsASection(std::int32_t n) {
  return n >= 1 && n <= lastStitch && (isTrim(n) || n == lastStitch);
}

// Whether (x, y) is where stitch n ends, as the board rounds its counts.
bool atTheEndOf(std::int32_t n, double x, double y) {
  return std::abs(x - sewStitchTable(n, kX2)) <= 1 && std::abs(y - sewStitchTable(n, kY2)) <= 1;
}

// The run goes on from the end of a section's last stitch (where a stop left the carriage, or
// where a key set the resume point): the section's stitches are sewn to there. Without tie-off
// passes nothing is left to sew along it, and the end is finished: a resume makes only the cut,
// when it was not made (Cut Thread meanwhile makes it), and the way on, with the head off.
void noteASectionsStitchesSewn(std::int32_t n, double x, double y) {
  if (SewParameters.tieOffs <= 0 && endsASection(n) && atTheEndOf(n, x, y)) markFinishedEnd(n);
}

// Whether (x, y) lies on stitch j where the moves along it may leave the carriage: on the
// stitch itself, or on the move a resume made from part way along it to its end, begun off the
// line, where a second stop may leave the carriage up to a count further off.
bool liesOnStitch(std::int32_t j, double x, double y) {
  const double x2 = sewStitchTable(j, kX2), y2 = sewStitchTable(j, kY2);
  if (onMoveAsTheBoardRounds(sewStitchTable(j, kX1), sewStitchTable(j, kY1), x2, y2, x, y)) {
    return true;
  }
  return resumedPartWay && resumedPartWay->stitch == j &&
         onMoveAsTheBoardRounds(resumedPartWay->x, resumedPartWay->y, x2, y2, x, y);
}

// The stitch (x, y) lies on, at its end or part way: the first from `from` (the one the writer
// placed the carriage on, or else the one it was last seen on) up to newest, so that a point a
// later stitch of the section goes back over is taken as the earlier stitch, which the carriage
// reaches first; else the newest from oldest up to `from`; 0 for none.
std::int32_t stitchUnderCarriage(double x, double y, std::int32_t oldest, std::int32_t from,
                                 std::int32_t newest) {
  const auto under = [x, y](std::int32_t j) {
    return (sewStitchTable(j, kX2) == x && sewStitchTable(j, kY2) == y) || liesOnStitch(j, x, y);
  };
  from = std::clamp(from, oldest, newest);
  for (std::int32_t j = from; j <= newest; ++j) {
    if (under(j)) return j;
  }
  for (std::int32_t j = from - 1; j >= oldest; --j) {
    if (under(j)) return j;
  }
  return 0;
}

// Where the stopped carriage stands, as the stitch a resume sews on from: the board has
// dropped its moves, so the carriage stands on one of the stitches oldest..newest that were
// written, at its end or part way along (the resume sews the rest of it). Not taken on trust:
// the encoders must read the motor counters' position within the arrival tolerance, and that
// position must lie on one of those stitches. When either check fails (a fault of the link
// moved the carriage elsewhere than the moves say, or it was pushed since) the footer says so,
// and the resume point stays at the stitch the carriage was last seen on, where the traces
// begin: what the carriage sewed after that is not known, so the run neither goes back over
// stitches that may be sewn nor on past ones that may not be. Resume then moves nothing: the
// operator chooses where the run goes on (stopPlaceUnknown). A board that gives no
// position leaves fallback, and the stitches to look among are kept for the resume, which
// reads the carriage again before it moves anything. Where the stitches go back over the
// carriage's place, byTheWriter (when given) tells the stitch of the pass it stood on: the
// writer knows the moves it wrote, where and when the carriage was last seen, and its pace.
struct StopRange {
  std::int32_t oldest = 0, seenOn = 0, newest = 0;
};
std::optional<StopRange> unreadStop;
// The last stop could not tell where it left the carriage (off the stitches it was sent along,
// or the encoders elsewhere than the counters): until a resume point is chosen where the
// carriage stands (Resume Point's traces and steps, the needle stop, Nearest Stitch), a resume
// only says so, and leaves the choice to the operator.
bool stopPlaceUnknown = false;
using StitchOfPlace = std::function<std::int32_t(double x, double y)>;
// Where the seam ended when the carriage went on after the head went off (its STOP lost on the
// cable): the writer places it on its moves at the time of the SEW OFF.
using SeamEnd = std::function<std::optional<PlaceOnStitch>()>;

// seenOffItsMoves: the writer saw the carriage off the moves it wrote (the board dropped some
// and carried out later ones from where it stood): where it then comes to stand, on whatever
// stitch, says nothing of those it cut across, so the stop is not placed there.
std::int32_t stitchWhereTheCarriageStopped(const StopRange& range, std::int32_t fallback,
                                           const StitchOfPlace& byTheWriter = {},
                                           bool seenOffItsMoves = false,
                                           const SeamEnd& seamEnd = {}) {
  waitForCarriageToStand();
  if (seenOffItsMoves) {
    unreadStop.reset();
    carriageOffThePath = true;
    stopPlaceUnknown = true;
    return range.seenOn;
  }
  double x = 0, y = 0, encoderX = 0, encoderY = 0;
  const auto readTheCarriage = [&] {
    return getMotorPosition(x, y) && carriageByEncoders(encoderX, encoderY);
  };
  // An answer damaged on the cable is asked again: left unread, the place would be read only at
  // the resume, after the operator may have pushed the carriage off it.
  if (!readTheCarriage() && !readTheCarriage()) {
    unreadStop = range;
    return fallback;
  }
  unreadStop.reset();
  stopPlaceUnknown = false;
  const auto [oldest, seenOn, newest] = range;
  const std::int32_t placed = byTheWriter ? byTheWriter(x, y) : 0;
  const bool onTheWritersMoves = placed >= oldest && placed <= newest;
  const std::int32_t from = onTheWritersMoves ? placed : seenOn;
  const std::int32_t onStitch = stitchUnderCarriage(x, y, oldest, from, newest);
  const bool countersOnTheCarriage = withinArrivalTolerance(encoderX, encoderY, x, y);
  // The carriage went on with the head off: the resume starts where the head stopped sewing,
  // not where the carriage came to stand.
  const std::optional<PlaceOnStitch> ended = seamEnd ? seamEnd() : std::nullopt;
  if (ended && countersOnTheCarriage && ended->stitch >= oldest && ended->stitch <= newest) {
    // On the stitch it lies on from the one the writer placed it on (the writer allows the
    // arrival tolerance past a move's end).
    const std::int32_t under = stitchUnderCarriage(ended->x, ended->y, oldest, ended->stitch, newest);
    stopLeftTheCarriage = PlaceOnStitch{under != 0 ? under : ended->stitch, ended->x, ended->y};
    noteASectionsStitchesSewn(stopLeftTheCarriage->stitch, ended->x, ended->y);
    return stopLeftTheCarriage->stitch;
  }
  if (onStitch != 0 && countersOnTheCarriage) {
    stopLeftTheCarriage = PlaceOnStitch{onStitch, x, y};
    noteASectionsStitchesSewn(onStitch, x, y);
    return onStitch;
  }
  // On a move the board was sent that lies on no stitch as the board rounds it: an END tie-off
  // pass after a short stitch, which goes back over the stitch before it too.
  if (onTheWritersMoves && countersOnTheCarriage) return placed;
  carriageOffThePath = true;
  stopPlaceUnknown = true;
  return seenOn;
}

}  // namespace

// The jog of a resume at stitch i from (x, y), where the carriage was read, to (toX, toY), the
// motors engaged on the way (the same place: only engaged). The run is shown once the carriage
// is to move: also where it stood in place as read, and was pushed before the motors engaged.
// Should it not get there, the reason is shown (the resume takes it back to the screen it came
// from), or the stopped screen for a stop asked on the way.
bool resumeJog(std::int32_t i, double x, double y, double toX, double toY) {
  bool moved = false;
  const auto beforeMoving = [&moved] {
    moved = true;
    showTheRun();
  };
  if (jogToPoint(x, y, toX, toY, beforeMoving)) return true;
  if (!moved) return false;  // nothing moved: the failure is shown
  if (carriageStopAsked() || jogFailure == JogFailure::stopped) return stopBetweenSteps(i);
  showJogFailure(jogFailure);
  return false;
}

namespace {

// Where the last stop left the carriage on stitch i, or a key set the resume point on it, when
// that place lies on the stitch.
std::optional<PlaceOnStitch> placeNotedOn(std::int32_t i) {
  if (!stopLeftTheCarriage || stopLeftTheCarriage->stitch != i) return std::nullopt;
  if (!liesOnStitch(i, stopLeftTheCarriage->x, stopLeftTheCarriage->y)) return std::nullopt;
  return stopLeftTheCarriage;
}

// Before a resume moves anything: the carriage on stitch i, motors engaged. Where a place on
// the stitch is noted (where the last stop left it, or where a key set the resume point), it
// goes there with the head off unless it stands there: moved since (a push, a key cut short on
// its way), even along the stitch, it would leave part of the stitch out or sew it again.
// Without one it stays where it stands when that lies on the stitch; anywhere else it goes to
// the stitch's start, so that no stitch is left out, or to its end when only the stitch's END
// tie-off is left to make. While it moves, the panel shows the run, whose keys stop it.
bool carriageOnStitch(std::int32_t i, bool toItsEnd) {
  double x = 0, y = 0;
  if (!syncedCarriagePosition(x, y)) return false;
  std::optional<PlaceOnStitch> from = toItsEnd ? std::nullopt : placeNotedOn(i);
  if (!from && liesOnStitch(i, x, y)) from = PlaceOnStitch{i, x, y};
  if (from) resumedPartWay = from;
  const int column = toItsEnd ? kX2 : kX1;
  const double toX = from ? from->x : sewStitchTable(i, column);
  const double toY = from ? from->y : sewStitchTable(i, column + 1);
  return resumeJog(i, x, y, toX, toY);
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

// Whether the resume sews on from part way along the pattern's last stitch (a stop before the
// carriage got to its end): the rest of the stitch is still to be sewn, not only the END tie-off.
// From where the carriage stands on the stitch; standing off it, from where the last stop left
// it there (or a key set the resume point), where carriageOnStitch takes it back: pushed away
// with the motors off, its counters are set from the encoders by a resume cut short on its way
// back, and no longer read the stop's place.
bool partWayAlongTheLastStitch() {
  double x = 0, y = 0;
  if (!getMotorPosition(x, y)) return false;
  if (!liesOnStitch(lastStitch, x, y)) {
    const std::optional<PlaceOnStitch> noted = placeNotedOn(lastStitch);
    if (!noted) return false;
    x = noted->x;
    y = noted->y;
  }
  return !withinArrivalTolerance(x, y, sewStitchTable(lastStitch, kX2),
                                 sewStitchTable(lastStitch, kY2));
}

bool carriageToStitchStart(std::int32_t i) {
  return jogCarriageTo(sewStitchTable(i, kX1), sewStitchTable(i, kY1));
}

}  // namespace

std::int32_t stopSewingLoopAt(std::int32_t i, std::int32_t loopFirst) {
  // The writer knows which moves went to the board (the ones it had queued are dropped) and
  // where the carriage was last seen; without it, the moves still in the command buffer are
  // the ones not sent.
  MoveWriter& writer = runWriter();
  const bool writing = writer.open();
  carryOnAfterTheStop = false;
  forgetTheStopOnTheEndTieOff();
  stopLeftTheCarriage.reset();
  const std::int32_t lastSent =
      writing ? std::min(i, writer.lastStitchWritten()) : i - queuedMoves();
  const std::int32_t seenOn = writing ? writer.stitchLastSeenOn() : 0;
  const bool seenOffItsMoves = writing && writer.fault() == WriterFault::offThePath;
  writer.close();
  endTieOffChainedAt = 0;
  // The 8-series head's own report of a stall is taken before the head is switched off, after
  // which it reports not running whatever stopped it.
  const bool stalled = stalledBeforeTheStop();
  haltCarriageAndHead();
  const std::int64_t haltedAt = carriageHaltedAt();
  takeUpStop();
  carriageOffThePath = false;
  const std::int32_t sectionStart = sectionStartOf(std::max(i, std::int32_t{1}));
  // The moves written since the carriage stood at stitch loopFirst's end (or, before any of
  // the loop's own, the resume ramp's, which end there) are the ones it may have carried out.
  const std::int32_t newest = lastSent >= loopFirst ? lastSent : std::min(loopFirst, lastStitch);
  const std::int32_t fallback = std::max({lastSent, sectionStart, std::int32_t{1}});
  // The writer's moves are still at hand (closed, not restarted): it tells the pass.
  StitchOfPlace byTheWriter;
  SeamEnd seamEnd;
  if (writing) {
    byTheWriter = [&writer, haltedAt](double x, double y) {
      return writer.stitchAt(x, y, haltedAt);
    };
    seamEnd = [&writer, haltedAt]() -> std::optional<PlaceOnStitch> {
      const std::optional<SeamEndPlace> ended = whereTheHeadStoppedSewing(writer, haltedAt);
      if (!ended || !ended->ranOn || ended->stitch == 0) return std::nullopt;
      return PlaceOnStitch{ended->stitch, ended->x, ended->y};
    };
  }
  resumeStitch = stitchWhereTheCarriageStopped(
      {sectionStart, std::max(seenOn, sectionStart), std::max(newest, sectionStart)}, fallback,
      byTheWriter, seenOffItsMoves, seamEnd);
  std::optional<KeysKeptPastTheStopScope> keysKept;
  keepKeysOverTheCheck(keysKept);
  showTheHeadsStopFault(stalled, [] {
    if (carriageOffThePath) showOffThePath();
  });
  pauseReadingStopKeys(500);
  takeKeysPressedMeanwhileAsStops();
  return kLoopStopped;
}

namespace {

// The END tie-off at the trim stitch currentStitch, the head switched off after it and the
// head's wait; true when the section's end is finished. A stop on the way leaves the run to
// resume at the trim stitch: before the tie-off was carried out the section ends again, after
// it only what is left of the end is made. stopShown: a stop asked meanwhile showed the
// stopped screen.
bool tieOffTheSectionsEnd(bool& stopShown) {
  const std::uint32_t refusedBefore = refusalsSoFar();
  const bool chained = std::exchange(endTieOffChainedAt, 0) == currentStitch;
  // The head goes off here: at once after an END tie-off chained onto the section's moves, else
  // once the tie-off made here is done.
  stopShown = chained && sewOffShowingAStopAtOnce();
  const bool tiedOff = chained || tieOff(currentStitch, "END");
  if (tiedOff) markFinishedEnd(currentStitch);
  if (stopShown || carriageStopAsked()) return stopBetweenSteps(currentStitch, nullptr, stopShown);
  // A tie-off the board refused or did not carry out leaves the seam without its knot: the run
  // stops before the thread is cut, and a resume at the trim stitch makes the tie-off again.
  if (!tiedOff) return stopWithTheTieOffUnfinished(currentStitch, refusedBefore);
  stopShown = sewOffShowingAStopAtOnce() || stopShown;
  sendMotorCommand("SEND");
  // Read once the head is off: a late reply would leave it running over the standing carriage.
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  if (headModel() == 16) {
    refreshPositions();
    waitUnlessStopped(2500);
  }
  return true;
}

// Ends the section at the trim stitch currentStitch; true when the run goes straight on.
// resumedAtTheEnd: the end is finished already (a stop came after its tie-off), and only the
// cut, when it was not made, is left of it.
bool endSection(bool resumedAtTheEnd = false) {
  // The section's stitches are sewn: the carriage stands there (but for the END tie-off's passes
  // not yet made) until the cut is done. Where the tie-off was carried out behind them the head
  // runs over the standing carriage: the footer then comes with its SEW OFF.
  if (resumedAtTheEnd || endTieOffChainedAt != currentStitch) showTheCutComing();
  bool stopShown = false;
  if (!resumedAtTheEnd && !tieOffTheSectionsEnd(stopShown)) return false;
  cutThreadIfAuto(resumedAtTheEnd);
  // The stopped screen drawn meanwhile stands for a stop: the run does not go on under it.
  if (stopShown || carriageStopAsked()) return stopBetweenSteps(currentStitch, nullptr, stopShown);
  if (SewParameters.TrimPause == 0) return true;
  loadktScreen(kTrimPauseScreen);
  return false;
}

// A stop on the way from a section's end to the next section (currentStitch, its first): the
// run stands before that section.
bool stopBeforeTheNextSection() {
  stopBetweenSteps(currentStitch);
  standBeforeTheNextSection(currentStitch);
  return false;
}

// Jogs from the trim stitch to the next section's start; true when the run sews on at once.
bool jogToNextSection() {
  const double fromX = sewStitchTable(currentStitch, kX2);
  const double fromY = sewStitchTable(currentStitch, kY2);
  currentStitch += 1;
  if (currentStitch > lastStitch) return false;
  sectionNotBegun = currentStitch;
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch - 1);
  // The run leaves the finished end for the next section.
  forgetFinishedSectionEnd();
  if (!jogToPoint(fromX, fromY, sewStitchTable(currentStitch, kX1),
                  sewStitchTable(currentStitch, kY1))) {
    // Stopped or failed on the way: the section before is ended (its tie-off sewn, the thread
    // cut), so the next section is where the run goes on. Part of the jog may have been
    // carried out: the resume jogs to that section's start, sewing nothing on the way.
    if (carriageStopAsked()) return stopBeforeTheNextSection();
    resumeStitch = currentStitch;
    standBeforeTheNextSection(currentStitch);
    loadktScreen(kStoppedScreen);
    showJogFailure(jogFailure);
    return false;
  }
  if (carriageStopAsked()) return stopBeforeTheNextSection();
  if (SewParameters.TrimPause == 1) {
    switchTheHeadOff();
    loadktScreen(kSectionStartScreen);
    return false;
  }
  return true;
}

// fresh: started from a key, when an earlier stop request is stale; inside a run a stop asked
// for during a trim stays asked for. False when the run stopped (the head not started, or
// stopped again).
bool startSection(bool fresh) {
  if (fresh) clearStopForFreshStart();
  if (carriageStopAsked()) return stopBetweenSteps(currentStitch);
  // Within a run the sewing screen stands from section to section: drawn again, it went blank
  // for half a second while the machine was about to sew.
  showTheRun();
  if (isEightSeries()) {
    sendMotorCommand("FOOT DOWN");
    waitUnlessStopped(1000);
  }
  sewingUnderWay();
  if (!sewTheStartTieOff(currentStitch)) return false;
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
      switchTheHeadOff();
      carryOnAfterALateAnswer();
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

namespace {

// After a refused frame, or a carriage found off its path or short of its moves, the board did
// not do what engaged motors do (the emergency stop disengages them): the next start checks
// the counters against the encoders and sends ENGAGE again.
void distrustTheMotors() { motorsEnabled = false; }

// Stops the run at stitch i (of the loop begun at stitch first) for a position answer the head's
// bound gave up on (the writer's question beside its moves, or a reading in the wait for a
// section's last moves). The carriage stops and the head goes off as at any stop, and the stop's
// readings, the head off, wait as long as a sound cable takes. Where the late answer came
// meanwhile and the stop placed the carriage, with no key pressed, nothing is shown: the run
// goes on from there (carryOnAfterALateAnswer). Otherwise the run stands stopped: with NO
// CARRIAGE REPLY where the board left a question unanswered (the late one, no key having asked
// for the stop meanwhile, or one of the stop's own readings). A board that answered, late,
// or the readings of a stop a key asked for meanwhile, is no cable gone quiet: the stop is the
// key's, or the place's it could not take, and says so as any stop does.
std::int32_t stopForALateAnswer(std::int32_t i, std::int32_t first) {
  // The records are counted from when the question was given up on: the wait that gave up may
  // have sent its STOP already, whose readings read the answer.
  const std::uint32_t refusalsBefore = runWriter().refusalsAtStart();
  lateAnswer = {true, thePositionAnswerGivenUp()};
  stopSewingLoopAt(i, first);
  const LateAnswer late = std::exchange(lateAnswer, {});
  // A refusal read meanwhile (the board answers a frame it refused before the question after
  // it): the moves were not carried out as written, and the run stops for it.
  const bool refused = motorRefusals() != refusalsBefore;
  carryOnAfterTheStop = late.came && !refused && !unreadStop && !stopPlaceUnknown &&
                        !late.keyRead && !machineStopAsked();
  if (carryOnAfterTheStop) return kLoopStopped;
  if (late.came) {
    // The stopped screen was held back for the answer: a key pressed meanwhile on the sewing
    // screen that still stood asked for this stop, which is made now.
    takeUpStop();
    showStoppedScreenAtOnce();
  }
  if (refused) {
    distrustTheMotors();
    showStopReason(kFrameRefusedFooter);
    return kLoopStopped;
  }
  const bool keyAsked = late.keyRead || machineStopAsked();
  if (unreadStop || (!late.answered && !keyAsked)) showStopReason(kNoPositionFooter);
  return kLoopStopped;
}

// Stops the run at stitch i (of the loop begun at stitch first) for what stopped the writer,
// with the footer that says why.
std::int32_t stopForTheWriter(std::int32_t i, std::int32_t first) {
  const WriterFault fault = runWriter().fault();
  if (fault == WriterFault::noAnswer) return stopForALateAnswer(i, first);
  stopSewingLoopAt(i, first);
  if (fault == WriterFault::refused || fault == WriterFault::offThePath ||
      fault == WriterFault::dropped) {
    distrustTheMotors();
  }
  if (fault == WriterFault::onLimitSwitch) {
    showLimitMessage();
  } else if (fault == WriterFault::offThePath) {
    showOffThePath();
  } else {
    showStopReason(writerFaultFooter(fault));
  }
  return kLoopStopped;
}

// Stops the run at stitch i for the way a wait for the carriage ended.
std::int32_t stopForTheWait(std::int32_t i, std::int32_t first, CarriageWait wait) {
  // The writer saw the carriage off its moves: its fault says how.
  if (wait == CarriageWait::offTheMoves) return stopForTheWriter(i, first);
  if (wait == CarriageWait::unseen) return stopForALateAnswer(i, first);
  stopSewingLoopAt(i, first);
  switch (wait) {
    case CarriageWait::refused:
      distrustTheMotors();
      showStopReason(kFrameRefusedFooter);
      break;
    case CarriageWait::onLimitSwitch:
      showLimitMessage();
      break;
    case CarriageWait::gaveUp:
      showStopReason(kNoPositionFooter);
      break;
    case CarriageWait::stood:
      distrustTheMotors();
      showStopReason(kNotArrivedFooter);
      break;
    case CarriageWait::arrived:
    case CarriageWait::stopAsked:
    case CarriageWait::offTheMoves:
    case CarriageWait::unseen:
      break;
  }
  return kLoopStopped;
}

}  // namespace

// The end of the moves of a section (stitch i, a trim or the pattern's last): the END
// tie-off's passes follow the stitch at once, so that the carriage does not stand under the
// head between them (when a pass would leave the area, the tie-off is left to the section's
// end, which refuses it); everything is written, and the carriage is waited for where the
// last move ends. The run stops when the board refused a frame, the carriage stopped on a
// switch or stood short, or on a stop; otherwise the answer.
std::int32_t finishTheSectionsMoves(std::int32_t i, std::int32_t first, std::int32_t answer,
                                    int firstPass) {
  MoveWriter& writer = runWriter();
  const int passes = SewParameters.tieOffs;
  const TieOffPoints points = tieOffPoints(i, false);
  const bool chain = passes > 0 && tieOffInsideArea(points, passes);
  const std::size_t passesFrom = writer.movesSoFar();
  // Restarted where the carriage stood on the passes (a resume on them), the writer holds
  // nothing but them: no stitch of the section is among the moves the board may drop.
  const bool onlyPasses = chain && passesFrom == 0;
  // A stop the writer met while it wrote the passes (the last of them are written by the flush,
  // after a question whose wait reads the keys), or that question left unanswered, may leave the
  // carriage on those already written.
  const auto stopWhileWritten = [&] {
    const std::int32_t stopped = stopForTheWriter(i, first);
    if (stopFoundOnThePasses(writer.fault(), onlyPasses)) {
      noteAStopOnTheEndTieOff(i, passesFrom, firstPass, passes, carriageHaltedAt());
    }
    return stopped;
  };
  for (int pass = firstPass; chain && pass <= passes; ++pass) {
    const CountPoint& point = pass % 2 ? points.odd : points.even;
    if (!writer.move(point.first, point.second, "C", "C")) return stopWhileWritten();
  }
  if (!writer.flush()) return stopWhileWritten();
  const CarriageWait wait = waitForTheWrittenMoves(writer);
  if (wait != CarriageWait::arrived) {
    const std::int32_t stopped = stopForTheWait(i, first, wait);
    const std::int64_t haltedAt = carriageHaltedAt();
    const bool knotMade =
        (chain || passes <= 0) && knotMadeBeforeTheStop(writer, wait, haltedAt);
    if (knotMade) {
      resumeStitch = i;
      markFinishedEnd(i);
    } else if (chain && stopFoundOnThePasses(wait, onlyPasses)) {
      noteAStopOnTheEndTieOff(i, passesFrom, firstPass, passes, haltedAt, wait);
    }
    return stopped;
  }
  writer.close();
  endTieOffChainedAt = chain ? i : 0;
  // The section's stitches and its tie-off (if any) are sewn: its end is finished.
  if (chain || passes <= 0) markFinishedEnd(i);
  return answer;
}

namespace {

// The stop of the loop (or the resume ramp) begun at stitch first, because the move after stitch
// lastInside would leave the calibrated area: the moves written or still queued (inside, each
// checked when it was queued) are sewn as at a trim, so that the run resumes at the last stitch
// inside, and nothing past the edge is written.
std::int32_t stopOutsideArea(std::int32_t lastInside, std::int32_t first) {
  if (lastInside >= first) {
    MoveWriter& writer = runWriter();
    if (!writer.flush()) return stopForTheWriter(lastInside, first);
    const CarriageWait wait = waitForTheWrittenMoves(writer);
    if (wait != CarriageWait::arrived) return stopForTheWait(lastInside, first, wait);
  }
  stopSewingLoopAt(lastInside, first);
  showStopReason(kOutsideAreaFooter);
  return kLoopStopped;
}

}  // namespace

std::int32_t sewStitchLoop(std::int32_t start) {
  const std::int32_t first = std::max(start, std::int32_t{1});
  MoveWriter& writer = runWriter();
  // The loop's own commands to the board would drop the resume ramp's moves still waiting.
  if (writer.open() && writer.movesWaiting() > 0 && !writer.flush()) {
    return stopForTheWriter(first - 1, first);
  }
  writer.confirmEachFrame(false);
  forgetHeadNotRunning();
  sewingUnderWay();
  sectionNotBegun = 0;
  // The loop sews on from stitch first: an end finished before is sewn and finished again.
  forgetFinishedSectionEnd();
  enableMotors();
  if (isPkHead()) pkGo();
  const CountArea area = calibratedCountArea();
  // Carrying on from a START tie-off or the resume ramp, the writer knows where the carriage
  // is; on its own, the carriage stands somewhere along the section up to stitch first.
  if (!writer.open()) writer.restartAlong(sectionStartOf(first), first);
  for (std::int32_t i = first; i <= lastStitch; ++i) {
    const std::int32_t x = sewStitchTable(i, kX2);
    const std::int32_t y = sewStitchTable(i, kY2);
    if (!area.contains(x, y)) return stopOutsideArea(i - 1, first);
    if (!writer.move(x, y, speedLetter(std::abs(sewStitchTable(i, kSewSpeed))),
                     speedLetter(std::abs(sewStitchTable(i, kMachineSpeed))), i)) {
      return stopForTheWriter(i, first);
    }
    if (isTrim(i)) return finishTheSectionsMoves(i, first, i);
    if (i % 10 != 0) pumpEvents();
    // On the sewing screen every key stops the run; should that screen be missing, a key
    // still only stops it.
    pollStopKeys();
    if (carriageStopAsked()) return stopSewingLoopAt(i, first);
  }
  const std::int32_t result = finishTheSectionsMoves(lastStitch, first, kLoopFinished);
  if (result == kLoopFinished) resumeStitch = lastStitch;
  return result;
}

void forgetUnreadStop() {
  nextSectionStandingBefore = 0;
  sectionNotBegun = 0;
  unreadStop.reset();
  stopPlaceUnknown = false;
  resumedPartWay.reset();
  forgetTheStopOnTheEndTieOff();
  stopLeftTheCarriage.reset();
  carryOnAfterTheStop = false;
}

void resumeFromTheCarriage(std::int32_t stitch, double x, double y) {
  forgetUnreadStop();
  // A place picked anywhere but the first stitch's start is no new run's start: the resume
  // goes on from there as from any stop (at a section's end, its END tie-off alone).
  if (stitch != 1 || x != sewStitchTable(1, kX1) || y != sewStitchTable(1, kY1)) {
    nothingSewnSinceTheStart = false;
  }
  resumeStitch = stitch;
  if (stitch >= 1 && stitch <= lastStitch && liesOnStitch(stitch, x, y)) {
    stopLeftTheCarriage = PlaceOnStitch{stitch, x, y};
    noteASectionsStitchesSewn(stitch, x, y);
  }
}

void keepTheResumePointsPlace(double x, double y) {
  const std::int32_t i = resumeStitch;
  if (unreadStop || i < 1 || i > lastStitch) return;
  if (stopLeftTheCarriage && stopLeftTheCarriage->stitch == i) return;
  const bool onIt = liesOnStitch(i, x, y);
  stopLeftTheCarriage = PlaceOnStitch{i, onIt ? x : sewStitchTable(i, kX1),
                                      onIt ? y : sewStitchTable(i, kY1)};
}

void beginRunAtTheStart() {
  forgetUnreadStop();
  forgetFinishedSectionEnd();
  currentStitch = resumeStitch = 1;
  nothingSewnSinceTheStart = true;
}

void standBeforeTheNextSection(std::int32_t stitch) { nextSectionStandingBefore = stitch; }

bool stopPlaceUnread() { return unreadStop.has_value(); }

bool standsBeforeTheNextSection() {
  return nextSectionStandingBefore != 0 && nextSectionStandingBefore == resumeStitch &&
         resumeStitch > 1 && resumeStitch <= lastStitch && isTrim(resumeStitch - 1);
}

FinishedEnd finishedSectionEnd() { return finishedEnd; }
void setFinishedSectionEnd(FinishedEnd end) { finishedEnd = end; }
void forgetFinishedSectionEnd() { finishedEnd = {}; }

void sewThePattern() {
  currentProcedure = "sewThePattern ";
  forgetUnreadStop();
  forgetFinishedSectionEnd();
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

namespace {

// Whether the resume's ramp begins with the head running over the carriage standing at (x, y):
// no tie-off pass was written before it, and the resume last read the carriage there.
bool rampBeginsStandingAt(const MoveWriter& writer, std::int32_t x, std::int32_t y) {
  return !writer.movedSinceTheRestart() && lastSeenAt({x, y});
}

// The resume's speed ramp from stitch rampFirst, written through the run's writer like the
// loop's moves (every frame checked), and the loop after it in the same stream of moves.
void rampUpFrom(std::int32_t rampFirst) {
  sewingUnderWay();
  sectionNotBegun = 0;
  MoveWriter& writer = runWriter();
  writer.confirmEachFrame(true);
  const CountArea area = calibratedCountArea();
  int speed = kRampFirstSpeed;
  // The carriage stands at the end of the resume stitch already (a stop left it there, Nearest
  // Stitch brought it there) and the head runs: a move there, of no length, would only sew in
  // place, and a first frame of it alone be confirmed by a question while the head runs over
  // the standing carriage. The ramp begins with the stitch after it.
  const bool atTheFirstsEnd =
      rampFirst < lastStitch && !isTrim(rampFirst) &&
      rampBeginsStandingAt(writer, sewStitchTable(rampFirst, kX2), sewStitchTable(rampFirst, kY2));
  const std::int32_t firstMove = atTheFirstsEnd ? rampFirst + 1 : rampFirst;
  currentStitch = firstMove + kRampStitches;
  for (std::int32_t i = firstMove; i < firstMove + kRampStitches; ++i) {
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
      stopOutsideArea(i - 1, rampFirst);
      currentStitch = resumeStitch;
      carryOnAfterALateAnswer();
      return;
    }
    const std::string letter = speedLetter(speed);
    if (!writer.move(sewStitchTable(i, kX2), sewStitchTable(i, kY2), letter, letter, i)) {
      // A frame of the ramp the board refused: its stitches were not sewn, and the frames after
      // it would sew one long stitch across them; the run stops where the carriage stops.
      stopForTheWriter(i, rampFirst);
      currentStitch = resumeStitch;
      carryOnAfterALateAnswer();
      return;
    }
    ++speed;
    if (sewStitchTable(i, kSewSpeed) <= 0) {
      currentStitch = i;
      break;
    }
  }
  if (currentStitch <= lastStitch) {
    sewSections(false);
    return;
  }
  // The ramp reached the last stitch: what it wrote is sewn, then the pattern's end.
  if (finishTheSectionsMoves(lastStitch, rampFirst, kLoopFinished) == kLoopStopped) {
    currentStitch = resumeStitch;
    carryOnAfterALateAnswer();
    return;
  }
  finishRun();
  resumeStitch = currentStitch;
}

}  // namespace

namespace {

// A resume at a section's finished end: nothing more is sewn along it. What is left is the cut,
// when it was not made, and the way on: the next section (or the trim pause, as after any
// trim), or the pattern's end. The panel shows the run throughout, and a key stops it.
void goOnFromTheFinishedEnd() {
  currentProcedure = "resumeSewing ";
  currentStitch = resumeStitch;
  showTheRun();
  if (currentStitch >= lastStitch) {
    finishRun(true);
    return;
  }
  if (endSection(true) && jogToNextSection() && startSection(false)) sewSections(false);
}

// A resume with the run standing before the next section and the trim pause on: the carriage
// goes to that section's start with the head off, and the run waits there at SECTION START, as
// Next Section leaves it after a trim. (A stop on the way stands before it again.)
void goToTheNextSectionsStart() {
  currentProcedure = "resumeSewing ";
  nextSectionStandingBefore = 0;
  currentStitch = resumeStitch - 1;
  showTheRun();
  jogToNextSection();
}

}  // namespace

// After the run's stop for a late answer that came meanwhile (stopForALateAnswer): the run goes
// on from where the stop placed the carriage, as Resume takes it on (the seam from where the
// head stopped sewing, a knot's passes from where the stop left them, a finished end with the
// cut and the way on), its keys stopping it. Refused before anything moved, the run stands
// stopped.
void carryOnAfterALateAnswer() {
  if (!std::exchange(carryOnAfterTheStop, false)) return;
  // A key read in the head's pause since: the run stays stopped.
  if (machineStopAsked()) {
    stopBetweenSteps(resumeStitch);
    return;
  }
  // The head starts anew there: the seam begins with its tie-off, whichever way the run before
  // the stop was begun.
  const std::int16_t withoutTieOff = std::exchange(noTieOffFlag, std::int16_t{0});
  resumeSewing();
  noTieOffFlag = withoutTieOff;
  if (currentScreen == kSewingScreen) stopBetweenSteps(resumeStitch);
}

bool sewTheStartTieOff(std::int32_t n) {
  if (tieOff(n, "START")) return true;
  MoveWriter& writer = runWriter();
  if (!writer.open() || writer.fault() != WriterFault::noAnswer) return true;
  stopForALateAnswer(n, n);
  currentStitch = resumeStitch;
  switchTheHeadOff();
  carryOnAfterALateAnswer();
  return false;
}

void sewOnAfterTheSectionsEnd(std::int32_t n) {
  if (n >= lastStitch) {
    finishRun();
    resumeStitch = currentStitch;
  } else if (endSection() && jogToNextSection() && startSection(false)) {
    sewSections(false);
  }
}

namespace {

// A resume at the end of a section's last stitch (a trim, or the pattern's last, the carriage
// there or brought there after a push): the section's stitches are sewn, and only its END
// tie-off is left. Its passes are sewn as after a stop at the start of its first pass: the
// carriage (pushed away since) goes to the stitch's end with the head off, and the head starts
// there, so that the knot is sewn and not traced. The passes start where the resume does and
// go back over the last stitch: they knot the seam's start and its end, and no START tie-off is
// sewn over them. Without passes nothing is left to sew, and the head is not started over the
// standing carriage: the cut (when not made) and the way on follow.
void resumeAtASectionsEnd(std::int32_t n) {
  if (SewParameters.tieOffs > 0) {
    resumeTheWholeEndTieOff(n);
    return;
  }
  if (!carriageOnStitch(n, true)) return;
  showTheRun();
  if (n < lastStitch) {
    markFinishedEnd(n);
    goOnFromTheFinishedEnd();
    return;
  }
  finishRun();
  resumeStitch = currentStitch;
}

// Whether the resume at stitch n sews on from its end: where a stop left the carriage on it, or
// a key set the resume point, else where the carriage stands.
bool resumesFromTheEndOf(std::int32_t n) {
  if (stopLeftTheCarriage && stopLeftTheCarriage->stitch == n) {
    return atTheEndOf(n, stopLeftTheCarriage->x, stopLeftTheCarriage->y);
  }
  double x = 0, y = 0;
  return getMotorPosition(x, y) && atTheEndOf(n, x, y);
}

}  // namespace

namespace {

// The resume, its sewing screen shown. Refused before the run begins, it leaves that screen
// with the reason in its footer; a stop asked before then is left for the caller to make.
// atTheResumePoint: asked on the Resume Point screen, at the resume point it shows.
void resumeTheRun(bool atTheResumePoint) {
  if (isEightSeries() && !eightSeriesHeadReady()) return;
  if (carriageStopAsked()) return;
  // Still on the switch it stopped at: the operator moves the carriage off first.
  if (askLimitSwitches() && limitFlagsSet()) {
    showLimitMessage();
    return;
  }
  if (carriageStopAsked()) return;
  // The stop could not read where the carriage stood: it is read now, before anything moves.
  if (unreadStop) {
    // Found off the stitches (pushed since the stop), where the stop left it is not known.
    resumeStitch = stitchWhereTheCarriageStopped(*unreadStop, resumeStitch);
    carriageOffThePath = false;
    if (unreadStop) {
      frontPanel.changeFooterText(kNoPositionFooter);
      return;
    }
  }
  // Where a stop could not place the carriage, Resume moves nothing: going back to the stitch
  // it was last seen on would sew again what it sewed since, and the operator chooses where the
  // run goes on (the resume point shown on the Resume Point screen, which Resume Sewing there
  // takes, or one found with its traces and steps, or Nearest Stitch).
  if (stopPlaceUnknown && !atTheResumePoint) {
    frontPanel.showRefusal(kOffThePathFooter);
    return;
  }
  stopPlaceUnknown = false;
  resumeStitch = std::clamp(resumeStitch, std::int32_t{1}, lastStitch);
  if (SewParameters.TrimPause == 1 && standsBeforeTheNextSection()) {
    goToTheNextSectionsStart();
    return;
  }
  if (isTheFinishedEnd(resumeStitch)) {
    goOnFromTheFinishedEnd();
    return;
  }
  if (stoppedOnTheEndTieOff()) {
    resumeOnTheEndTieOff();
    return;
  }
  if (!resumeInsideArea()) return;
  // Only the END tie-off is left at a section's end the run has sewn to; a section it never
  // began is sewn whole, its START tie-off first.
  if (!nothingSewnSinceTheStart && sectionNotBegun != resumeStitch &&
      ((resumeStitch >= lastStitch && !partWayAlongTheLastStitch()) ||
       (isTrim(resumeStitch) && resumesFromTheEndOf(resumeStitch)))) {
    resumeAtASectionsEnd(resumeStitch);
    return;
  }
  if (!carriageOnStitch(resumeStitch, false)) return;
  showTheRun();
  sewingUnderWay();
  if (noTieOffFlag != 1 && !sewTheStartTieOff(resumeStitch)) return;
  if (carriageStopAsked()) {
    stopBetweenSteps(resumeStitch);
    return;
  }
  forgetHeadNotRunning();
  MoveWriter& writer = runWriter();
  // Without a tie-off the head starts here, its start sent again while refused; the carriage
  // stands on the stitch, where the ramp's moves go on from.
  if (!writer.open()) {
    nothingSewnSinceTheStart = false;
    const HeadStart start = switchTheHeadOn(carriageStopAsked);
    if (start != HeadStart::on) {
      stopBetweenSteps(resumeStitch, whyTheHeadDidNotStart(start));
      return;
    }
    if (carriageStopAsked()) {
      stopBetweenSteps(resumeStitch);
      return;
    }
    writer.restartAlong(resumeStitch, resumeStitch);
  }
  rampUpFrom(resumeStitch);
}

}  // namespace

namespace {

// A key that starts the run (Resume, Start Sewing, Continue): the sewing screen comes as the key
// is taken, for the board is read, the motors engaged and the carriage brought to its stitch for
// a second or more before anything is sewn, and a key pressed then (on that screen, a Stop)
// stops it. start() answers whether the run began. Until it did, a stop key or fault is made as
// any stop of the run, at stopStitch(); so is a close of the window where part of the run is
// there to keep (a resume, a continue), where there is none it only stopped the carriage. A
// refusal is shown where the key was pressed. True when the key's screen came back so.
bool startTheRunShownAtOnce(const std::function<bool()>& start,
                            const std::function<std::int32_t()>& stopStitch, bool aRunToKeep) {
  const std::int16_t asked = showTheWorkAtOnce(kSewingScreen, kStartingFooter, kStoppingFooter);
  bool began = false;
  try {
    began = start();
  } catch (...) {
    // The error is shown where the key was pressed, not over a sewing screen that stands.
    backWhereTheWorkWasAsked(kSewingScreen, asked);
    throw;
  }
  if (began) return false;
  if (faultFlag == 1 || (aRunToKeep && machineStopRequested())) {
    stopBetweenSteps(stopStitch());
    return false;
  }
  backWhereTheWorkWasAsked(kSewingScreen, asked);
  return true;
}

}  // namespace

void resumeSewing() {
  currentProcedure = "resumeSewing ";
  if (!stitchTableOrWhyNot()) return;
  const bool atTheResumePoint = currentScreen == kResumePointScreen;
  // The resume began unless the sewing screen still stands: the run, or its stop or end, left it.
  // A STOP of a jog's set-up before the run began only says STOPPING over it: that stop is still
  // to be made (the run's stop takes it up and places the carriage).
  startTheRunShownAtOnce(
      [atTheResumePoint] {
        resumeTheRun(atTheResumePoint);
        return currentScreen != kSewingScreen;
      },
      [] { return resumeStitch; }, true);
}

void resumeWithoutTieOff() {
  noTieOffFlag = 1;
  resumeSewing();
  noTieOffFlag = 0;
}

void needleStopAndResume() {
  if (getNeedleStopPos()) resumeSewing();
}

namespace {

// From where the carriage stands to stitch 1, and the run from there; false when it did not
// begin. A stop asked on the way is left to the caller: the run's fresh start would forget it.
bool sewFromStitchOne() {
  double x = 0, y = 0;
  const bool synced = syncMotorToEncoder(x, y);
  // (A stop asked meanwhile is the caller's to make.)
  if (!synced && !machineStopAsked()) frontPanel.showRefusal(kNoPositionFooter);
  if (!synced || !jogToPoint(x, y, sewStitchTable(1, kX1), sewStitchTable(1, kY1))) return false;
  if (carriageStopAsked()) return false;
  currentStitch = 1;
  sewThePattern();
  return true;
}

}  // namespace

void restartFromFirstStitch() {
  frontPanel.quickDisableButton(8);
  if (lastStitch < 1) return;
  // Nothing started: key 8 tries again once the operator has seen to the reason (a board that
  // did not answer included).
  if (startTheRunShownAtOnce(sewFromStitchOne, [] { return std::int32_t{1}; }, false)) {
    frontPanel.enableDisableButton("1", 8);
  }
}

// The stitches made again and a new run from stitch 1, the carriage to its start with the footer
// saying so meanwhile.
void restartProgram() {
  jogUnderTheScreen(3, nullptr, kGoingToStartFooter, restitchAndStartPosition);
}

void continueAfterTrim() {
  if (lastStitch < 1 || currentStitch < 1 || currentStitch >= lastStitch) return;
  const std::int32_t next = currentStitch + 1;
  // The jog to the next section makes its own stop, at the section it leaves or goes to.
  startTheRunShownAtOnce(
      [] {
        if (!jogToNextSection() || carriageStopAsked()) return false;
        sewSections(true);
        return true;
      },
      [next] { return next; }, true);
}

void continueSewing() {
  if (currentStitch < 1 || currentStitch > lastStitch) return;
  const std::int32_t from = currentStitch;
  startTheRunShownAtOnce(
      [from] {
        if (!carriageToStitchStart(from) || carriageStopAsked()) return false;
        sewThePattern();
        return true;
      },
      [from] { return from; }, true);
}

void requestSewStop() {
  askStop(StopCause::key);
  // In the steps of the run's start the stop is taken once the step under way has ended: the
  // footer says at once that it comes. (Once the run sews, the carriage is halted first, and the
  // stopped screen says so right after; during the automatic cut, the cut's footer tells.)
  if (currentScreen == kSewingScreen && frontPanel.footerShown() == kStartingFooter) {
    frontPanel.showWhatGoesOn(kStoppingFooter);
  }
  // Pressed while the run stops for a late answer, which keeps the stopped screen back: the key
  // makes it a stop that stays, and the footer says so at once.
  if (lateAnswer.awaited) lateAnswer.keyRead = true;
  if (currentScreen == kSewingScreen && lateAnswer.awaited && !stoppingOverTheSewingScreen) {
    stoppingOverTheSewingScreen = true;
    frontPanel.showWhatGoesOn(stoppingFooter());
    return;
  }
  // Pressed again once the run's STOP went out, before the stopped screen came.
  answerAKeyWhileTheStopGoesOn();
}

void answerAKeyWhileTheStopGoesOn() {
  const bool stoppedScreenComing = currentScreen == kSewingScreen && stoppingOverTheSewingScreen;
  const bool keysToCome = currentScreen == kStoppedScreen && frontPanel.keysHeld();
  if (!stoppedScreenComing && !keysToCome) return;
  const char* answer = footerAnsweringAKeyOver(frontPanel.footerShown());
  if (answer != nullptr) frontPanel.showWhatGoesOn(answer);
}

void cutThreadFromAKey() {
  showWhileTheMachineWorks(kCuttingFooter, [] { cutThread(); }, kPressAfterTheCutFooter);
}

void stopSewing() {
  disableMotors();
  switchTheHeadOff();
  askStop(StopCause::key);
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
  setSewingKeyAction("cutThread", [] {
    cutThreadFromAKey();
    // At a finished end the thread is cut now: the run that goes on from it cuts no more.
    if (finishedEnd.stitch != 0) finishedEnd.cut = true;
    endTieOffWholeAfterACut();
  });
  setSewingKeyAction("markReturnToDone", [] { returnScreen = kDoneScreen; });
  setSewingKeyAction("markReturnToTrimPause", [] {
    returnScreen = kTrimPauseScreen;
    loadktScreen(32);
  });
  setSewingKeyAction("markReturnToSectionStart", [] { returnScreen = kSectionStartScreen; });
}

}  // namespace farnolia
