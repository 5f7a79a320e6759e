#include "sewing/sewing_start.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/end_tie_off_resume.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_loop_steps.h"
#include "sewing/placement.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_run.h"
#include "shell/branding.h"
#include "shell/startup.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

std::int32_t currentStitch = 0;
std::int32_t resumeStitch = 0;
MotorPoint savedMotorPosition;
MotorPoint needleStopPosition;
bool motorPositionSaved = false;
JogFailure jogFailure = JogFailure::none;

namespace {

constexpr double kRampStep = 100;   // counts per ramp step
constexpr double kRampFrom = 12;    // steps from which a jog is ramped
constexpr int kRampUp[] = {4, 7, 10, 13, 16, 19};
constexpr int kRampDown[] = {19, 16, 13, 10, 7};
constexpr int kRampTop = 22;
constexpr std::int64_t kCarriageSettleMs = 30000;
constexpr std::int64_t kSettlePollMs = 50;
// How long the head may run over a carriage that stands short of the moves written before the
// wait gives up on it, counted from the last reading that found it moving (or the wait's
// start): under way it moves between any two readings; only a frame lost on the cable (or a
// refusal record lost with it) leaves it standing there. A question left unanswered counts as
// standing: nothing says the carriage still moves. With the head switched off 50 ms after
// (SEW OFF first: the carriage stands already), the head runs at most about 0.25 s over it.
constexpr std::int64_t kStandingHeadMs = 150;
// Two readings taken further apart than this (the program held up between them) may find a
// carriage under way at the same counters whatever its path.
constexpr std::int64_t kStandingReadingsApartMs = kStandingHeadMs;
// A reading that confirms two alike is waited for as long as a prompt answer takes (the frame's
// pause and the link's latency): the head may run over a standing carriage this much longer.
constexpr std::int64_t kConfirmingAnswerMs = 120;

// The jogs' moves the writer took so far: until a jog's first is taken, its carriage stands.
std::uint64_t jogMovesQueued = 0;
// The jogs' moves taken when haltCarriage last stood the carriage: while none has been taken
// since, the carriage stands or is stopping.
std::uint64_t jogMovesAtTheLastHalt = UINT64_MAX;

// A move of the jog, through the run's writer (which takes no further move once a stop is
// asked or the board refused one).
void moveAbs(double x, double y, const std::string& letter) {
  if (runWriter().move(x, y, letter, letter)) ++jogMovesQueued;
}

// A key read while a jog is under way is its stop. Before the jog's first move the carriage
// stands, and once a STOP went out behind its last move (the jog stopped on a fault of its own
// and reads the carriage until it stands) it is stopping already: either way the footer says
// so as the key is read. Otherwise the STOP goes first and the footer right behind it. A key
// read again while the carriage is read until it stands (which a slow link draws out) is
// answered in the footer, turning between STOPPING and STOP TAKEN as over the run's stop.
std::function<void()> aKeyStopsTheJog() {
  return [movesBefore = jogMovesQueued] {
    const bool again = machineStopAsked();
    requestMachineStop();
    if (jogMovesQueued != movesBefore && jogMovesQueued != jogMovesAtTheLastHalt) return;
    const char* answer = again ? footerAnsweringAKeyOver(frontPanel.footerShown()) : nullptr;
    if (answer != nullptr) {
      frontPanel.showWhatGoesOn(answer);
    } else {
      sayTheMachineStops();
    }
  };
}

// A refused key: red backlight, the reason in the footer, and the screen stays.
void refuse(const char* footer) {
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(footer);
  keepCurrentScreen();
}

void pingUntilAnswered() {
  while (true) {
    pingCountValue = 0;
    pingCount();
    // A stop asked while the head was asked ends the wait: the head is not asked again.
    if (pingCountValue != 0 || machineStopAsked()) return;
    const int answer = showMessageBox(
        "Sewing Machine not responding.  Are the cables connected properly and the Sewing "
        "Machine turned on?",
        msgbox::kOkCancel, brandingTitle);
    if (answer != msgbox::kOk) {
      pkReset();
      waitReadingKeys(1000);
      return;
    }
  }
}

// Between two position readings: events run and a stop key is read (the wait goes on until the
// carriage stands all the same).
void pauseBetweenReadings() { waitReadingKeys(kSettlePollMs); }

// A stop asked during a jog: the carriage stops where it is, the footer saying so, and the
// screen shown stays. Answers false.
bool stopJogWhereItStands() {
  stopCarriageSayingSo();
  keepCurrentScreen();
  return false;
}

constexpr std::uint32_t kNoRefusalCheck = UINT32_MAX;

// Whether the last motor position answer read can be no earlier question's (see
// QuestionLedger::answeredBeyondDoubt): it was taken when its own question went out.
bool positionAnswerBeyondDoubt() {
  return motorQuestions().answeredBeyondDoubt(motorQuestions().lastAnswered('M'));
}

// The motor frames written when haltCarriage last stood the carriage.
std::uint64_t haltedAfterFrame = UINT64_MAX;

// The readings of a wait for the carriage: whether the head has run for kStandingHeadMs since a
// reading last found the carriage moving (or since the wait began), unanswered questions
// counting as readings that found it standing.
class StandingWatch {
 public:
  StandingWatch() : since_(tickCount()) {}
  // A fresh reading at (x, y), taken by the board at takenAt.
  void reading(double x, double y, std::int64_t takenAt) {
    const bool same = known_ && x == x_ && y == y_;
    sameAgain_ = same ? sameAgain_ + 1 : 0;
    farApart_ = sameAgain_ == 1 && takenAt - takenAt_ > kStandingReadingsApartMs;
    if (!same) since_ = tickCount();
    known_ = true;
    x_ = x;
    y_ = y;
    takenAt_ = takenAt;
  }
  // An answer left out: nothing says whether the carriage still moves.
  void noReading() { sameAgain_ = 0; }
  // Whether the last two readings found the carriage at the same counters, taken near enough
  // together that a carriage under way would have moved between them (or a third confirmed
  // two far apart).
  bool seenStanding() const { return sameAgain_ >= 2 || (sameAgain_ == 1 && !farApart_); }
  // Whether the last three did: two alone may be a carriage come round to the same counters on
  // a path that runs over itself (a tie-off's passes), the program held up between them or not.
  bool seenStandingSurely() const { return sameAgain_ >= 2; }
  // The last two found the same counters: the next reading, asked at once, tells.
  bool confirming() const { return sameAgain_ == 1; }
  bool headInPlaceTooLong() const {
    return sewState == 1 && tickCount() - since_ >= kStandingHeadMs;
  }
  // How long the next question may wait for its answer before the head has run too long; the
  // one that confirms two alike waits as long as a prompt answer takes.
  std::int64_t answerWaitLeft() const {
    return std::max<std::int64_t>(kStandingHeadMs - (tickCount() - since_),
                                  confirming() ? kConfirmingAnswerMs : 1);
  }

 private:
  bool known_ = false;
  int sameAgain_ = 0;  // the readings since the last that found the carriage elsewhere
  bool farApart_ = false;
  double x_ = 0, y_ = 0;
  std::int64_t takenAt_ = 0;
  std::int64_t since_ = 0;
};

}  // namespace

void haltCarriage(const std::function<void()>& onceOut) {
  commandBuffer.clear();
  // Halted already, and nothing written to the board since: a second STOP would only keep the
  // head running a frame longer over the standing carriage.
  if (haltedAfterFrame == motorFramesWritten()) {
    jogMovesAtTheLastHalt = jogMovesQueued;
    return;
  }
  const auto theStopIsOut = [&onceOut] {
    jogMovesAtTheLastHalt = jogMovesQueued;
    sayTheRunStopsAsTheStopGoesOut();
    if (onceOut) onceOut();
  };
  if (stopTheCarriage(theStopIsOut)) haltedAfterFrame = motorFramesWritten();
}

std::int64_t carriageHaltedAt() { return carriageStopSentAt(); }

void stopCarriageWhereItIs() {
  haltCarriage();
  waitForCarriageToStand();
}

void stopCarriageSayingSo() {
  // The footer goes right behind the STOP, before the readings that confirm it: they may take a
  // frame or two, and the operator is told at once. (A carriage halted already sends no STOP:
  // the footer comes at once.)
  haltCarriage(sayTheMachineStops);
  sayTheMachineStops();
  waitForCarriageToStand();
}

void sayTheMachineStops() {
  // A jog of the run (its resume, the way to the next section) stops as the run does: the run's
  // stop draws the stopped screen, its footer first, as soon as the carriage stands.
  if (leavingTheMachine() || currentScreen == kSewingScreen) return;
  if (frontPanel.footerShown() == kStoppingFooter) return;
  frontPanel.showWhatGoesOn(kStoppingFooter);
}


CarriageWait waitForCarriage(double x, double y, std::uint32_t refusedBefore,
                             bool passesThroughFirst, const CarriageReading& eachReading) {
  const auto refused = [refusedBefore] {
    return refusedBefore != kNoRefusalCheck && movesRefusedSince(refusedBefore);
  };
  // Not there: the carriage is stopped where it is, whatever the board still holds (a refused
  // frame's neighbours, moves it carries out off the path, a limit switch a damaged status byte
  // made up), and the caller reads where it stands. A stop asked is said as its STOP goes out,
  // not after the readings that confirm it.
  const auto stoppedShort = [](CarriageWait verdict) {
    haltCarriage(verdict == CarriageWait::stopAsked ? sayTheMachineStops : std::function<void()>{});
    return verdict;
  };
  // Counted from the last reading that found the carriage moving: the moves the board holds
  // may take longer than this (one move to a section far away), and a carriage under way is
  // never taken for one that will not get there.
  std::int64_t giveUp = tickCount() + kCarriageSettleMs;
  StandingWatch standing;
  bool answerLeftOut = false;
  while (tickCount() < giveUp) {
    double atX = 0, atY = 0;
    const std::int64_t askedAt = tickCount();
    // No answer: keep waiting, so that a silent board has finished its moves before the
    // caller goes on (each read gives up after 3 s, or at once without a link). With the head
    // running, a question waits no longer than the head may run over a standing carriage.
    const bool answered = sewState == 1
                              ? getMotorPositionWithin(atX, atY, standing.answerWaitLeft())
                              : getMotorPosition(atX, atY);
    if (refused()) return stoppedShort(CarriageWait::refused);
    // A stop asked while the board was asked ends the wait for its answer: the carriage is
    // stopped at once, whatever that answer (lost or late on the cable) would have said.
    if (!answered && machineStopAsked()) return stoppedShort(CarriageWait::stopAsked);
    // A reply read after one was left out may be the earlier question's, and tells no time,
    // until one comes that can be no earlier question's: the readings are timed again from it,
    // so that a carriage standing short of its moves after a chattering line damaged the
    // answers is found so, and the wait does not run on until it gives up.
    if (answered && positionAnswerBeyondDoubt()) answerLeftOut = false;
    const bool onTheMoves =
        !answered || !eachReading ||
        eachReading(atX, atY, answerLeftOut ? -1 : positionTakenAt(askedAt));
    answerLeftOut = answerLeftOut || !answered;
    if (answered) {
      const bool there = atX == roundHalfEven(x) && atY == roundHalfEven(y);
      standing.reading(atX, atY, positionTakenAt(askedAt));
      if (!standing.seenStanding()) giveUp = tickCount() + kCarriageSettleMs;
      // Found there, it got there: a stop key read while the board answered is the caller's.
      if (there && (!passesThroughFirst || standing.seenStanding())) return CarriageWait::arrived;
      if (!onTheMoves) return stoppedShort(CarriageWait::offTheMoves);
      if (limitFlagsSet()) return stoppedShort(CarriageWait::onLimitSwitch);
    } else {
      standing.noReading();
    }
    if (standing.headInPlaceTooLong() && !standing.confirming()) {
      // Seen standing, the head goes off first; with its answers late the carriage may still be
      // moving, and it is stopped first, so that it carries no stitch on with the head off.
      if (standing.seenStandingSurely()) {
        switchTheHeadOff();
        haltCarriage();
        return CarriageWait::stood;
      }
      haltCarriage();
      switchTheHeadOff();
      return CarriageWait::unseen;
    }
    // With the head running the next reading follows at once; a carriage that is not sewing is
    // looked at less often.
    if (!waitUnlessStopped(sewState == 1 ? 1 : kSettlePollMs)) return stoppedShort(CarriageWait::stopAsked);
  }
  return stoppedShort(CarriageWait::gaveUp);
}

bool waitForCarriageAt(double x, double y) {
  return waitForCarriage(x, y, kNoRefusalCheck) == CarriageWait::arrived;
}

bool waitForCarriageToStand() {
  const std::int64_t giveUp = tickCount() + kCarriageSettleMs;
  // Right after a STOP the carriage stands: seen moving, the STOP was lost on the cable (a frame
  // whose bytes never arrived is not refused), and it goes again.
  while (tickCount() < giveUp) {
    double x = 0, y = 0;
    if (getMotorPosition(x, y) && carriageReadStanding(x, y)) return true;
    pauseBetweenReadings();
  }
  return false;
}

std::string speedLetter(double speed) {
  return std::string(1, static_cast<char>(64 + static_cast<int>(roundHalfEven(speed))));
}

CountArea calibratedCountArea() {
  CountArea area;
  if (sewingAreaWidth == 0 || sewingAreaHeight == 0 || motorCountsPerInch.X == 0 ||
      motorCountsPerInch.Y == 0) {
    return area;
  }
  const double farX = std::fabs(sewingAreaWidth) * motorCountsPerInch.X;
  const double farY = std::fabs(sewingAreaHeight) * motorCountsPerInch.Y;
  area.minX = std::min(0.0, farX) - 1;
  area.maxX = std::max(0.0, farX) + 1;
  area.minY = std::min(0.0, farY) - 1;
  area.maxY = std::max(0.0, farY) + 1;
  area.valid = true;
  return area;
}

std::pair<double, double> withinArea(double x, double y) {
  const CountArea area = calibratedCountArea();
  if (!area.valid) return {x, y};
  // Whole counts inside the edges, so that a point of whole counts stays one.
  return {std::clamp(x, std::ceil(area.minX), std::floor(area.maxX)),
          std::clamp(y, std::ceil(area.minY), std::floor(area.maxY))};
}

bool targetAllowed(double x, double y) {
  if (calibratedCountArea().contains(x, y)) return true;
  refuse(kOutsideAreaFooter);
  return false;
}

double arrivalToleranceCounts(int axis) {
  return kArrivalToleranceEncoderCounts *
         std::fabs(axis == 0 ? motorPerEncoderCount.X : motorPerEncoderCount.Y);
}

bool withinArrivalTolerance(double x, double y, double toX, double toY) {
  return std::fabs(x - toX) <= arrivalToleranceCounts(0) &&
         std::fabs(y - toY) <= arrivalToleranceCounts(1);
}

PlaceOnMove placeOnMove(double x1, double y1, double x2, double y2, double x, double y) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double lengthSquared = dx * dx + dy * dy;
  const double along =
      lengthSquared == 0 ? 1.0
                         : std::clamp(((x - x1) * dx + (y - y1) * dy) / lengthSquared, 0.0, 1.0);
  return {along, withinArrivalTolerance(x, y, x1 + along * dx, y1 + along * dy)};
}

namespace {

const char* jogFailureFooter(JogFailure failure) {
  switch (failure) {
    case JogFailure::outsideArea:
      return kOutsideAreaFooter;
    case JogFailure::noCarriageReply:
      return kNoPositionFooter;
    case JogFailure::movesRefused:
      return kMovesRefusedFooter;
    case JogFailure::notArrived:
      return kNotArrivedFooter;
    case JogFailure::none:
    case JogFailure::onLimitSwitch:
    case JogFailure::stopped:
      break;
  }
  return "";
}

bool failJog(JogFailure failure);

// Where a jog goes, and how often it goes on again from where the carriage stands after a doubt
// of its readings stopped it on the way (see failJogOnTheWay).
struct JogEnd {
  double x = 0;
  double y = 0;
  int goesOnAgain = 0;
};
// A jog that goes on after such a doubt does so at most this often.
constexpr int kJogGoesOnAgain = 2;
// Whether the carriage's encoders and its motor counters, each read fresh, agree within the
// arrival tolerance (nullopt: the board gave no fresh reading of one). (x, y) receive the
// counters.
std::optional<bool> countersAgreeWithTheEncoders(double& x, double& y);
bool jogLeg(double fromX, double fromY, double toX, double toY,
            const std::function<void()>& beforeMoving, int goesOnAgain, bool& moved);

// A stop asked while a jog is set up (a key read in one of its readings, a close): nothing
// more of the set-up goes to the board (SET MOTOR, ENGAGE, FOOT UP would only hold the STOP
// back), and the carriage is stopped where it stands at once, the footer saying so (jogFailure
// stopped). Answers whether it was.
bool stoppedInTheSetUp() {
  if (!machineStopAsked()) return false;
  failJog(JogFailure::stopped);
  return true;
}

// Notes and shows why the jog failed; answers false.
bool failJog(JogFailure failure) {
  // The board did not do what engaged motors do: the next jog checks the counters against the
  // encoders and sends ENGAGE again.
  if (failure == JogFailure::movesRefused || failure == JogFailure::notArrived) {
    motorsEnabled = false;
  }
  // A stop asked meanwhile (a key read while the board was asked, a reading it cut short, a
  // carriage not where the counters have it because it still moves) is what the jog answers:
  // the STOP goes to the board, whatever else failed, and the footer says the machine stops. A
  // limit switch keeps its way off the switch (its carriage was stopped).
  if (failure == JogFailure::stopped ||
      (machineStopAsked() && failure != JogFailure::onLimitSwitch)) {
    jogFailure = JogFailure::stopped;
    return stopJogWhereItStands();
  }
  jogFailure = failure;
  showJogFailure(failure);
  return false;
}

// A jog given up on the way: the moves the board took before the fault (a frame refused or
// lost, the carriage off its moves, an answer lost) would carry the carriage on under the
// screen that says why. It is stopped where it is first, and waited for unless the board gives
// no answer. A limit switch stops the carriage on the board, but a status byte damaged on the
// cable reads as one while the carriage runs on: it is stopped all the same, and a switch no
// longer set once it stands was none.
//
// Such a doubt of the readings (that switch, a reading off the moves or short of them, as a
// noisy line makes of records) fails no jog that has an `end` (the caller's jog, or a trace's
// moves that end there): once the carriage stands where its counters and its encoders agree, at
// the jog's end the jog got there (true), and short of it the jog goes on from there, as often
// as `end` allows.
bool failJogOnTheWay(JogFailure failure, const JogEnd* end) {
  if (failure == JogFailure::onLimitSwitch) {
    stopCarriageWhereItIs();
    if (!limitFlagsSet()) failure = JogFailure::notArrived;
  } else if (failure == JogFailure::movesRefused || failure == JogFailure::notArrived) {
    stopCarriageWhereItIs();
  } else if (failure == JogFailure::noCarriageReply) {
    haltCarriage();
  }
  double x = 0, y = 0;
  if (failure == JogFailure::notArrived && end != nullptr && !machineStopAsked() &&
      countersAgreeWithTheEncoders(x, y).value_or(false)) {
    if (x == roundHalfEven(end->x) && y == roundHalfEven(end->y)) {
      jogFailure = JogFailure::none;
      return true;
    }
    bool moved = false;
    if (end->goesOnAgain > 0) return jogLeg(x, y, end->x, end->y, {}, end->goesOnAgain - 1, moved);
  }
  return failJog(failure);
}

std::optional<bool> countersAgreeWithTheEncoders(double& x, double& y) {
  double encoderX = 0, encoderY = 0;
  if (!carriageByEncoders(encoderX, encoderY) || !getMotorPosition(x, y)) return std::nullopt;
  return withinArrivalTolerance(x, y, encoderX, encoderY);
}

// Where the jog starts, confirmed before any move is computed from it (the motors engaged, so
// that nobody pushes the carriage any more): the motor counters and the encoders, each read
// fresh, agree within the arrival tolerance. A reply damaged or delayed on the cable, counters
// the board was told to set but refused, or a push after they were set make them disagree;
// the pair is read a second time before the jog is refused as one that did not arrive: the
// carriage is not where the counters have it. (x, y) become the counters' reading, on which
// the board's moves count.
bool confirmJogStart(double& x, double& y) {
  constexpr int kReadings = 2;
  bool answered = false;
  for (int reading = 0; reading < kReadings; ++reading) {
    double motorX = 0, motorY = 0;
    const std::optional<bool> agree = countersAgreeWithTheEncoders(motorX, motorY);
    if (!agree) continue;
    answered = true;
    if (*agree) {
      x = motorX;
      y = motorY;
      return true;
    }
  }
  return failJog(answered ? JogFailure::notArrived : JogFailure::noCarriageReply);
}

// Whether the jog's moves brought the carriage to (toX, toY), by the motor counters and then
// by the encoders. refusedBefore: refusalsSoFar before the jog wrote anything. eachReading (when
// given) checks every reading of the wait against the moves written.
JogFailure jogArrival(double toX, double toY, std::uint32_t refusedBefore,
                      const CarriageReading& eachReading) {
  // The board answers a refused frame at once: no need to wait for a carriage that stays put.
  if (movesRefusedSince(refusedBefore)) return JogFailure::movesRefused;
  switch (waitForCarriage(toX, toY, refusedBefore, false, eachReading)) {
    case CarriageWait::refused:
      return JogFailure::movesRefused;
    case CarriageWait::onLimitSwitch:
      return JogFailure::onLimitSwitch;
    case CarriageWait::stopAsked:
      return JogFailure::stopped;
    case CarriageWait::gaveUp:
    case CarriageWait::stood:
    case CarriageWait::offTheMoves:
      return JogFailure::notArrived;
    case CarriageWait::unseen:
      return JogFailure::noCarriageReply;
    case CarriageWait::arrived:
      break;
  }
  double x = 0, y = 0;
  if (!carriageByEncoders(x, y)) return JogFailure::noCarriageReply;
  return withinArrivalTolerance(x, y, toX, toY) ? JogFailure::none : JogFailure::notArrived;
}

bool jogArrived(const JogEnd& end, std::uint32_t refusedBefore,
                const CarriageReading& eachReading = {}) {
  const JogFailure failure = jogArrival(end.x, end.y, refusedBefore, eachReading);
  // Stopped on the way: the caller handles the stop as one asked before the jog's moves went.
  if (failure == JogFailure::stopped) {
    jogFailure = failure;
    return stopJogWhereItStands();
  }
  if (failure != JogFailure::none) return failJogOnTheWay(failure, &end);
  jogFailure = JogFailure::none;
  return true;
}

}  // namespace

void showJogFailure(JogFailure failure) {
  if (failure == JogFailure::none) return;
  if (failure == JogFailure::onLimitSwitch) {
    showLimitMessage();
    keepCurrentScreen();
  } else {
    refuse(jogFailureFooter(failure));
  }
}

std::uint32_t refusalsSoFar() {
  readMotorAnswers();
  return motorRefusals();
}

bool movesRefusedSince(std::uint32_t refusedBefore) {
  readMotorAnswers();
  return motorRefusalsOfMoves() > refusedBefore;
}

namespace {

// The motor counters set from the encoders when the two disagree by more than the encoders'
// own rounding, two encoder counts (the carriage was pushed by hand); the counters' position in
// (x, y). A push kept within the arrival tolerance would stay in the counters, and the
// encoders' rounding where the jog ends would add to it: a jog that arrived would be taken for
// one that did not.
bool countersOnTheCarriage(double& x, double& y) {
  double encoderX = 0, encoderY = 0;
  if (!carriageByEncoders(encoderX, encoderY) || !getMotorPosition(x, y)) {
    return failJog(JogFailure::noCarriageReply);
  }
  constexpr double kRoundingEncoderCounts = 2;
  if (std::fabs(x - encoderX) <= kRoundingEncoderCounts * std::fabs(motorPerEncoderCount.X) &&
      std::fabs(y - encoderY) <= kRoundingEncoderCounts * std::fabs(motorPerEncoderCount.Y)) {
    return true;
  }
  // (A stop asked while the encoders were read sets no counters: the jog stops.)
  return syncMotorToEncoder(x, y) || failJog(JogFailure::noCarriageReply);
}

// engageWhereTheCarriageStands; setUpStops: a jog's set-up, which a stop asked while the
// carriage was read ends before the ENGAGE (stoppedInTheSetUp).
bool engageReadingTheCarriage(bool setUpStops) {
  double x = 0, y = 0;
  if (motorsEnabled) return true;
  if (!countersOnTheCarriage(x, y)) return false;
  if (setUpStops && stoppedInTheSetUp()) return false;
  enableMotors();
  // A push between that reading and the ENGAGE leaves the carriage elsewhere than the counters
  // say: they are checked once more, now that the motors hold it.
  return countersOnTheCarriage(x, y);
}

// Motors that were off may have let the carriage be pushed by hand: the counters are synced to
// it first. Then the motors are engaged, and the jog starts where the carriage stands,
// confirmed. A stop asked meanwhile sends nothing more of it.
bool engageAtCarriage(double& fromX, double& fromY) {
  return engageReadingTheCarriage(true) && !stoppedInTheSetUp() && confirmJogStart(fromX, fromY);
}

}  // namespace

bool engageWhereTheCarriageStands() { return engageReadingTheCarriage(false); }

bool syncedCarriagePosition(double& x, double& y) {
  if (motorsEnabled) return getMotorPosition(x, y) || failJog(JogFailure::noCarriageReply);
  return countersOnTheCarriage(x, y);
}

namespace {

// The failure of a jog whose writer stopped on the way.
JogFailure jogWriterFailure(WriterFault fault) {
  switch (fault) {
    case WriterFault::refused:
      return JogFailure::movesRefused;
    case WriterFault::onLimitSwitch:
      return JogFailure::onLimitSwitch;
    case WriterFault::noAnswer:
      return JogFailure::noCarriageReply;
    case WriterFault::offThePath:
    case WriterFault::dropped:
      return JogFailure::notArrived;
    case WriterFault::stopAsked:
    case WriterFault::none:
      break;
  }
  return JogFailure::stopped;
}

// The jog's moves from (fromX, fromY) to (toX, toY), through the run's writer; false when it
// stopped writing them.
bool writeJogMoves(double fromX, double fromY, double toX, double toY) {
  MoveWriter& writer = runWriter();
  writer.restart(fromX, fromY);
  const double distance = getDistance(fromX, fromY, toX, toY);
  const double steps = distance > kRampStep ? distance / kRampStep : 1;
  if (steps < kRampFrom) {
    moveAbs(toX, toY, "E");
  } else {
    std::tie(fromX, fromY) = withinArea(fromX, fromY);
    const double dx = (toX - fromX) / steps;
    const double dy = (toY - fromY) / steps;
    if (headModel() == 22) {
      // A stop asked while the jog was set up: no FOOT UP, and the STOP goes at once.
      if (machineStopAsked()) return false;
      footUp();
      // A stop asked meanwhile ends the wait; the writer then writes no move.
      waitUnlessStopped(500);
    }
    for (int k = 0; k < 6; ++k) moveAbs(fromX + k * dx, fromY + k * dy, speedLetter(kRampUp[k]));
    moveAbs(fromX + (steps - 5) * dx, fromY + (steps - 5) * dy, speedLetter(kRampTop));
    for (int k = 0; k < 4; ++k) {
      const double at = steps - 4 + k;
      moveAbs(fromX + at * dx, fromY + at * dy, speedLetter(kRampDown[k]));
    }
    moveAbs(toX, toY, speedLetter(kRampDown[4]));
  }
  return writer.fault() == WriterFault::none && writer.flush();
}

// A footer shown that says where the carriage goes (to the start, a stitch, the work, away) gives
// way to kFootGoingDownFooter: the carriage stands there, and the foot goes down. Any other
// footer (a run's, a stop's) stays.
void sayTheFootGoesDown() {
  static const char* const kWhereTheCarriageGoes[] = {kGoingToStartFooter, kGoingToStitchFooter,
                                                      kGoingToWorkFooter, kMovingAwayFooter};
  const std::string& shown = frontPanel.footerShown();
  const bool saysWhereItGoes =
      std::any_of(std::begin(kWhereTheCarriageGoes), std::end(kWhereTheCarriageGoes),
                  [&shown](const char* going) { return shown == going; });
  if (saysWhereItGoes) frontPanel.changeFooterText(kFootGoingDownFooter);
}

// The carriage stands at the jog's end: head 22's foot goes down there. True.
bool jogEndsWithTheFootDown() {
  if (headModel() == 22) {
    sayTheFootGoesDown();
    footDown();
    // A stop asked meanwhile ends the wait; the caller then stops.
    waitUnlessStopped(1000);
  }
  return true;
}

}  // namespace

namespace {

// stopMovesOnTheWay, the doubt of the readings judged against `end` when there is one (see
// failJogOnTheWay).
bool stopMovesShortOf(WriterFault fault, const JogEnd* end) {
  const JogFailure failure = jogWriterFailure(fault);
  if (failure == JogFailure::stopped) {
    jogFailure = failure;
    return stopJogWhereItStands();
  }
  return failJogOnTheWay(failure, end);
}

}  // namespace

bool stopMovesOnTheWay(WriterFault fault) { return stopMovesShortOf(fault, nullptr); }

bool stopMovesOnTheWayTo(WriterFault fault, double toX, double toY) {
  const JogEnd end{toX, toY, 0};
  return stopMovesShortOf(fault, &end);
}

namespace {

// jogToPoint's setup, moves and arrival, the jog going on again after a doubt of its readings
// (goesOnAgain: how often more); head 22's foot is the caller's.
bool jogLeg(double fromX, double fromY, double toX, double toY,
            const std::function<void()>& beforeMoving, int goesOnAgain, bool& moved) {
  const JogEnd end{toX, toY, goesOnAgain};
  // A refused frame of the jog, the head-off one included, fails it.
  const std::uint32_t refusedBefore = refusalsSoFar();
  switchTheHeadOff();
  sendMotorCommand("SEND");
  if (stoppedInTheSetUp() || !engageAtCarriage(fromX, fromY)) return false;
  if (getDistance(fromX, fromY, toX, toY) == 0) return jogArrived(end, refusedBefore);
  moved = true;
  if (beforeMoving) beforeMoving();
  const bool written = writeJogMoves(fromX, fromY, toX, toY);
  MoveWriter& writer = runWriter();
  const WriterFault fault = writer.fault();
  writer.close();
  if (!written) return stopMovesShortOf(fault, &end);
  // The wait checks each reading against the moves written: a carriage standing short of them
  // (the board dropped them at a limit switch that cleared again) is not waited for until the
  // wait gives up, with the panel saying it goes on. A reading off them alone (a record damaged
  // on the cable) leaves the verdict to where the carriage ends, as before.
  const auto onTheMoves = readingsOnTheMoves(writer);
  const auto notShort = [&writer, &onTheMoves](double x, double y, std::int64_t takenAt) {
    return onTheMoves(x, y, takenAt) || writer.fault() != WriterFault::dropped;
  };
  return jogArrived(end, refusedBefore, notShort);
}

}  // namespace

bool jogToPoint(double fromX, double fromY, double toX, double toY,
                const std::function<void()>& beforeMoving) {
  if (!targetAllowed(toX, toY)) {
    jogFailure = JogFailure::outsideArea;
    return false;
  }
  // A jog that found the carriage at the target leaves head 22's foot as it was.
  bool moved = false;
  return jogLeg(fromX, fromY, toX, toY, beforeMoving, kJogGoesOnAgain, moved) &&
         (!moved || jogEndsWithTheFootDown());
}

bool jogCarriageTo(double toX, double toY) {
  double x = 0, y = 0;
  return syncedCarriagePosition(x, y) && jogToPoint(x, y, toX, toY);
}

namespace {

// Why the last stitch table could not be made: the sides of the sewable area that cut its
// stitches, or else the footer that said why. A key that needs the table says it again.
struct WhyNoStitchTable {
  std::int16_t cutSides = 0;
  std::string footer = kNoStitchesFooter;
};
WhyNoStitchTable whyNoStitchTable;

// Whether the stitches just made for the run (the pattern's or the ditch border's) lie wholly
// within the sewable area. Stitches cut by it would sew the pieces left inside, along its
// edges, which are not what was placed: nothing is sewn and no stitch table is left, the
// safety indication (red) shows the cut sides, and the screen stays.
bool stitchesUncut() {
  const std::int16_t cutSides = thePlotObject.clipOK();
  if (cutSides == 0) return true;
  lastStitch = 0;
  whyNoStitchTable = {cutSides, {}};
  showSafetyIndication(cutSides);
  keepCurrentScreen();
  return false;
}

// A stitch table that could not be made: the footer says why in brief. Without the head's
// speeds (the machine settings file unread, or no entry or a bad one for this head) nothing can
// be sewn or traced on it: the window names the file and the head, which the footer cannot.
// A placement that leaves nothing to sew (a block of no width fits the pattern into a point)
// says so, as a table made empty does.
void refuseTheStitchTable(const StitchResult& table) {
  const bool noSpeeds = table.outcome == StitchOutcome::profileUnreadable ||
                        table.outcome == StitchOutcome::speedsInvalid;
  std::string footer = "STITCH TABLE ERROR";
  if (table.ok() || table.outcome == StitchOutcome::noStitches) {
    footer = kNoStitchesFooter;
  } else if (noSpeeds) {
    footer = "NO SPEEDS, HEAD " + sewModelCode;
  }
  whyNoStitchTable = {0, footer};
  refuse(footer.c_str());
  if (!noSpeeds) return;
  warnUser(table.title, table.message);
  // No key was read while the window stood, over labels that all read Stop: the keys pressed
  // then go no further, never taken as keys of the screen that comes back (Trace Pattern where
  // Stop stood).
  dropKeysPressedMeanwhile(KeysTaken::asNothing);
}

}  // namespace

bool stitchTableOrWhyNot() {
  if (lastStitch >= 1) return true;
  if (whyNoStitchTable.cutSides != 0) {
    showSafetyIndication(whyNoStitchTable.cutSides);
    keepCurrentScreen();
  } else {
    refuse(whyNoStitchTable.footer.c_str());
  }
  return false;
}

bool motorsOnAtEncoderPosition(double& x, double& y) {
  // A stop asked before (a key read as the screen said what goes on) or while the board was
  // asked: nothing more of the set-up goes to it.
  if (stoppedInTheSetUp()) return false;
  enableMotors();
  double encoderX = 0, encoderY = 0;
  getEncoderPosition(encoderX, encoderY);
  if (syncMotorToEncoder(x, y)) return true;
  // The counters were not set from the encoders: they may still be where the carriage stood
  // before a push with the motors off. Taken as engaged over the carriage, the next jog would
  // trust them and find it elsewhere (CARRIAGE NOT ARRIVED before a move): it reads the
  // carriage again and engages the motors as after motors off.
  motorsEnabled = false;
  if (stoppedInTheSetUp()) return false;
  refuse(kNoPositionFooter);
  return false;
}

bool sewingStartPosition() {
  currentProcedure = "sewingStartPosition ";
  beginRunAtTheStart();
  motorPositionSaved = false;
  if (!stitchesUncut()) return false;
  const StitchResult table = prepareStitchArray(sewModelCode);
  if (!table.ok() || lastStitch < 1) {
    refuseTheStitchTable(table);
    return false;
  }
  double x = 0, y = 0;
  if (!motorsOnAtEncoderPosition(x, y)) return false;
  if (!jogToPoint(x, y, sewStitchTable(1, 1), sewStitchTable(1, 2))) return false;
  sendMotorCommand("SEND");
  sendMotorCommand("Stitch Length", std::to_string(SewParameters.stitchesPerInch()));
  sendMotorCommand("Send");
  if (headModel() == 22) pingUntilAnswered();
  return true;
}

bool borderAndStartPosition() {
  if (makeDitchBorder() > 0) return sewingStartPosition();
  frontPanel.changeFooterText(kNoBorderFooter);
  keepCurrentScreen();
  return false;
}

bool restitchAndStartPosition() {
  thePlotObject.stitcheTate("B");
  return sewingStartPosition();
}

bool bobbinLevelShowable(const std::string& level) {
  int value = 0;
  const char* begin = level.data();
  const char* end = begin + level.size();
  while (begin != end && *begin == ' ') ++begin;
  while (end != begin && end[-1] == ' ') --end;
  const auto [at, error] = std::from_chars(begin, end, value);
  return error == std::errc{} && at == end && begin != end && value > 0 && value < 101;
}

bool jogUnderTheScreen(int key, const char* title, const char* footer,
                       const std::function<bool()>& jog) {
  // A key read as the labels turn to Stop, while the board is read and the motors engage, or
  // while the carriage moves is the jog's stop.
  const KeysOnlyStopScope keysStop(aKeyStopsTheJog());
  if (title != nullptr) frontPanel.changeTitleText(title);
  frontPanel.changeFooterText(footer);
  // The screen's own title would not be so over the carriage moving: the jog's goes twice.
  if (title != nullptr) frontPanel.drawTitleAgain();
  // Every key stops the carriage on its way: no label offers what the screen's keys do at rest.
  // A key pressed as they turn is read between them.
  frontPanel.showKeysAsStops([] {
    if (machineBusy()) pollStopKeys();
  });
  frontPanel.quickDisableButton(key);
  jogFailure = JogFailure::none;
  // Stopped before it began: nothing is written to the board.
  if (machineStopAsked()) {
    jogFailure = JogFailure::stopped;
    keepCurrentScreen();
  } else if (jog()) {
    return true;
  }
  if (title != nullptr) frontPanel.changeTitleText(frontPanel.screenFields()[screenfield::kHeader]);
  if (jogFailure == JogFailure::stopped) showFooterAfterAStop(frontPanel.footerText);
  frontPanel.enableDisableButton("1", key);
  frontPanel.showKeysAsSet();
  return false;
}

namespace {

// Key `key` of the screen shown takes the carriage to the start; the footer says so meanwhile.
bool startByKey(int key, bool (*toTheStart)()) {
  return jogUnderTheScreen(key, nullptr, kGoingToStartFooter, toTheStart);
}

}  // namespace

void goToStartShowBobbin() {
  if (!startByKey(6, restitchAndStartPosition)) return;
  loadktScreen(57);
  if (headModel() != 22) return;
  bobbinLevel();
  // The level as a number (the reply's code); the reply's text field is a word.
  if (bobbinLevelShowable(bobbinLevelValue)) {
    sendDisplayCommand("FOOTER TEXT", "Bobbin Level = " + bobbinLevelValue);
  }
}

namespace {

// The stitch whose end lies nearest to (x, y) (the first of those as near).
std::int32_t stitchEndingNearest(double x, double y) {
  std::int32_t nearest = 1;
  float best = 1000000;
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    const float d = getDistance(x, y, sewStitchTable(i, 3), sewStitchTable(i, 4));
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

}  // namespace

// The resume point moves to the nearest stitch only once the carriage stands at its end; the
// footer says where the carriage goes meanwhile. Cut short on the way (a key pressed, a fault)
// the resume point stays as it was, and the motors go off again: the Motors Off screen stays,
// and says so truly (the carriage may be pushed), its footer saying that a key stopped the
// trip (or the fault). A second press is a stop, as on every jog: the footer says the machine
// stops as it is read (once the STOP has gone, on the way), then that the key stopped it.
namespace {

// A jog's key that got nowhere leaves its screen as it was; stopped, the footer that said the
// machine stops says by what (a fault has said why already).
void stayOnTheScreenSayingWhy() {
  if (jogFailure == JogFailure::stopped && !leavingTheMachine()) {
    const bool byAKey = machineStopRequested() || stopAskedFor(StopCause::key);
    frontPanel.changeFooterText(byAKey ? kStoppedByAKeyFooter : frontPanel.footerText);
  }
  keepCurrentScreen();
}

}  // namespace

void findClosestPoint() {
  currentProcedure = "findClosestPoint ";
  // With no stitch table there is no stitch to go to: the key says why, and the motors stay off.
  if (!stitchTableOrWhyNot()) return;
  // The Motors Off screen's title would not be so over the motors engaged for the jog: its own
  // goes before they engage, twice, so that one line lost on the cable does not leave it.
  frontPanel.changeTitleText(kNearestStitchTitle);
  frontPanel.changeFooterText(kGoingToStitchFooter);
  frontPanel.drawTitleAgain();
  // Every key stops the trip: no label offers what the screen's keys do at rest.
  frontPanel.showKeysAsStops();
  jogFailure = JogFailure::none;
  // Not there: the motors go off again under the screen's own title and keys.
  const auto motorsOffAgain = [] {
    switchMotorsOff();
    frontPanel.changeTitleText(frontPanel.screenFields()[screenfield::kHeader]);
    frontPanel.showKeysAsSet();
  };
  double mx = 0, my = 0;
  bool motorsOn = false;
  {
    // A key read while the motors go on and the carriage is read stops the trip before it
    // begins, and the panel says so as the key is read.
    const KeysOnlyStopScope keysStop([] {
      requestMachineStop();
      sayTheMachineStops();
    });
    motorsOn = motorsOnAtEncoderPosition(mx, my);
  }
  // A key pressed while the motors went on and the carriage was read stops the trip before
  // it begins: the STOP goes as it is read (in the set-up), or now.
  const bool stoppedAlready = jogFailure == JogFailure::stopped || carriageStopAsked();
  if (!motorsOn && !stoppedAlready) {
    motorsOffAgain();
    return;
  }
  if (stoppedAlready && jogFailure != JogFailure::stopped) {
    jogFailure = JogFailure::stopped;
    stopCarriageSayingSo();
  }
  std::int32_t nearest = 0;
  bool there = false;
  if (!stoppedAlready) {
    nearest = stitchEndingNearest(mx, my);
    keepTheResumePointsPlace(mx, my);
    const KeysOnlyStopScope keysStop(aKeyStopsTheJog());
    there = jogToPoint(mx, my, sewStitchTable(nearest, 3), sewStitchTable(nearest, 4));
  }
  if (!there) {
    motorsOffAgain();
    stayOnTheScreenSayingWhy();
    return;
  }
  resumeFromTheCarriage(nearest, sewStitchTable(nearest, 3), sewStitchTable(nearest, 4));
}

void saveMotorPosition() {
  if (getQueueStatus(motorIndex) > 0) ReadPos();
  double x = 0, y = 0;
  // Taken where the carriage stands (the counters synced after a hand push), as the jogs that
  // follow count, so that the needle stop's displacement holds no push.
  if (!syncedCarriagePosition(x, y)) {
    stayOnTheScreenSayingWhy();
    return;
  }
  savedMotorPosition = {x, y};
  motorPositionSaved = true;
}

bool getNeedleStopPos() {
  currentProcedure = "getNeedleStopPos ";
  double x = 0, y = 0;
  if (!motorPositionSaved) {
    refuse(kNoNeedleStopFooter);
    return false;
  }
  if (!syncedCarriagePosition(x, y)) return false;
  const double dx = x - savedMotorPosition.X;
  const double dy = y - savedMotorPosition.Y;
  const CountArea area = calibratedCountArea();
  auto shifted = [](std::int32_t value, double by) {
    return static_cast<std::int32_t>(roundHalfEven(value + by));
  };
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    if (!area.contains(shifted(sewStitchTable(i, 1), dx), shifted(sewStitchTable(i, 2), dy)) ||
        !area.contains(shifted(sewStitchTable(i, 3), dx), shifted(sewStitchTable(i, 4), dy))) {
      refuse(kOutsideAreaFooter);
      return false;
    }
  }
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    for (int column = 1; column <= 4; ++column) {
      sewStitchTable(i, column) = shifted(sewStitchTable(i, column), column % 2 ? dx : dy);
    }
  }
  // The table now lies where the needle stands, and the run goes on from there: what the stop
  // noted in the table as it was no longer holds (a refused shift leaves it as it was). A
  // resume refused after the shift (the head check, a limit switch) is asked for again with
  // the same key: counted from the old saved position, the pattern would move a second time.
  needleStopPosition = {x, y};
  // Taken where a stop on a knot's passes left the needle, with no jog, the pattern stays where
  // it was and so does the stop: the resume sews the passes left, not the whole knot.
  if (dx != 0 || dy != 0 || !standsWhereTheStopOnTheEndTieOffLeftIt(x, y)) {
    resumeFromTheCarriage(resumeStitch, x, y);
  }
  savedMotorPosition = needleStopPosition;
  return true;
}

void runGuarded(const std::string& name, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    // The run stops where it is; the operator sees why on the panel.
    askStop(StopCause::runFault);
    commandBuffer.clear();
    std::cerr << "key action " << name << ": " << error.what() << '\n';
    refuse("SEWING ERROR");
  }
}

void setSewingKeyAction(const std::string& name, std::function<void()> action) {
  setKeyAction(name,
               [name, action = std::move(action)](std::int16_t&) { runGuarded(name, action); });
}

void installSewingStart() {
  setSewingKeyAction("goToStartFromKey5", [] { startByKey(5, borderAndStartPosition); });
  setSewingKeyAction("goToStartFromKey7", [] { startByKey(7, borderAndStartPosition); });
  setSewingKeyAction("restitchAndStartPosition", [] { startByKey(8, restitchAndStartPosition); });
  setSewingKeyAction("goToStartShowBobbin", [] { goToStartShowBobbin(); });
  setSewingKeyAction("findClosestPoint", [] { findClosestPoint(); });
  setSewingKeyAction("saveMotorPosition", [] { saveMotorPosition(); });
  // The keys that tell the operator the motors are off (Motors Off, Main Menu after the pattern)
  // switch them off whatever the program believes: a fault may have left them engaged. The
  // screen that says the motors are off comes once the board has taken the commands; refused to
  // the last try, the screen stays and its footer says so.
  setSewingKeyAction("disableMotors", [] {
    showWhileTheMachineWorks(kMotorsGoingOffFooter, [] {
      if (!switchMotorsOff()) refuse(kMotorsStillOnFooter);
    });
  });
  setSewingKeyAction("getNeedleStopPos", [] { getNeedleStopPos(); });
}

}  // namespace farnolia
