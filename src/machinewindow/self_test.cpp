#include "machinewindow/self_test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinewindow/machine_busy.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "sewing/thread_cut.h"
#include "shell/startup.h"

namespace farnolia {
namespace {

inline constexpr std::int16_t kSelfTestScreen = 69;
// After the last move the carriage is given this long before the encoders are read and the
// motors go off.
constexpr std::int64_t kSettleMs = 500;
// The 8-series head's time to lift its foot before it is reset.
constexpr std::int64_t kFootUpMs = 500;

// One straight line of a test, in motor counts.
struct TestLine {
  double x1, y1, x2, y2;
};

// A line of a test this long or longer has its speed ramped up and down in 100-count steps,
// at these speeds with one move at full speed between them; a shorter one is a single move.
constexpr double kRampedLineCounts = 1200;
constexpr std::array<int, 6> kRampUp = {4, 7, 10, 13, 16, 19};
constexpr std::array<int, 5> kRampDown = {22, 19, 16, 13, 10};

// The moves sewTestLine writes for `line`.
std::size_t movesOfALine(const TestLine& line) {
  const double d = getDistance(line.x1, line.y1, line.x2, line.y2);
  if (d == 0) return 0;
  return d < kRampedLineCounts ? 1 : kRampUp.size() + 1 + kRampDown.size();
}

// While the carriage stands halted for a late answer (stopTheTestForALateAnswer), a key's stop
// needs no STOP to go out first: the panel says at once that the machine stops.
bool haltedForALateAnswer = false;

// A move of a test line, through the run's writer; false once it stopped writing.
bool moveAbs(double x, double y, int speed) {
  const std::string letter = speedLetter(speed);
  return runWriter().move(x, y, letter, letter);
}

// The moves of a test along `lines`, from where the carriage stands at the first line's start,
// written through the run's writer (which checks every answer of the board) and waited for:
// none once the carriage has carried out every move and stands at the last one's end; else
// what stopped them (a stop asked, a fault of the board or of the link), the moves not yet
// written dropped.
WriterFault moveAlong(std::span<const TestLine> lines) {
  MoveWriter& writer = runWriter();
  writer.restart(lines.front().x1, lines.front().y1);
  for (const TestLine& line : lines) {
    if (!sewTestLine(line.x1, line.y1, line.x2, line.y2)) break;
  }
  return carryOutTheWrittenMoves(writer);
}

// The lines of a test still to go with the carriage standing at (x, y), the moves along `lines`
// (moveAlong) stopped short: from there to the end of the line it stands on, then the lines
// after it. Where it stands on those moves the writer tells, as it tells every reading (where
// the lines meet again, as the rectangle's last corner meets its first, the carriage lies no
// earlier than where it was last seen). None when it stands on none of them.
std::optional<std::vector<TestLine>> linesLeft(std::span<const TestLine> lines, double x,
                                               double y) {
  const int move = runWriter().moveAfter(0, x, y, tickCount());
  if (move == 0) {
    if (!withinArrivalTolerance(x, y, lines.front().x1, lines.front().y1)) return std::nullopt;
    return std::vector<TestLine>(lines.begin(), lines.end());
  }
  std::size_t movesBefore = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const TestLine& line = lines[k];
    movesBefore += movesOfALine(line);
    if (static_cast<std::size_t>(move) > movesBefore) continue;
    std::vector<TestLine> left{{x, y, line.x2, line.y2}};
    left.insert(left.end(), lines.begin() + static_cast<std::ptrdiff_t>(k) + 1, lines.end());
    return left;
  }
  return std::nullopt;
}

// After the writer gave up on a position answer (WriterFault::noAnswer), as the run does: the
// carriage stops where it is and the head goes off at once (it must not stitch in one hole),
// and the answer is awaited as long as a sound cable may take to bring it, a stop key read
// meanwhile. True when it came with no stop asked and the carriage stands: the board answers,
// late, and the test goes on from there.
bool stopTheTestForALateAnswer() {
  const PositionAnswerAwaited answer = thePositionAnswerGivenUp();
  // From the STOP on, a key's stop is said at once; one read before it, as the STOP goes out
  // (again once it returns, for a carriage halted already, where no STOP went).
  const auto sayAKeysStopFromNowOn = [] {
    haltedForALateAnswer = true;
    if (machineStopAsked()) sayTheMachineStops();
  };
  haltCarriage(sayAKeysStopFromNowOn);
  sayAKeysStopFromNowOn();
  bool came = false;
  switchTheHeadOff([&] {
    came = awaitThePositionAnswer(answer, carriageStopAsked) && waitForCarriageToStand();
  });
  haltedForALateAnswer = false;
  return came && !carriageStopAsked();
}

// The moves of a test along `lines` (moveAlong), gone on with after each answer that came late
// (stopTheTestForALateAnswer): the rest of the lines from where the carriage stands, `restart`
// run first (the head switched on again; false: it did not start, and the test stops as a
// refused start does). Ends as moveAlong does; stopAsked for a key while an answer was awaited,
// and noAnswer still for one that never came.
WriterFault moveAlongThroughLateAnswers(std::span<const TestLine> lines,
                                        const std::function<bool()>& restart) {
  std::vector<TestLine> left(lines.begin(), lines.end());
  WriterFault fault = moveAlong(left);
  while (fault == WriterFault::noAnswer) {
    if (!stopTheTestForALateAnswer()) return carriageStopAsked() ? WriterFault::stopAsked : fault;
    double x = 0, y = 0;
    if (!lastMotorPosition(x, y)) return fault;
    const std::optional<std::vector<TestLine>> rest = linesLeft(left, x, y);
    if (!rest) return WriterFault::offThePath;
    const bool nothingLeft = std::all_of(rest->begin(), rest->end(),
                                         [](const TestLine& l) { return movesOfALine(l) == 0; });
    if (nothingLeft) return WriterFault::none;
    if (!restart()) return WriterFault::refused;
    left = *rest;
    fault = moveAlong(left);
  }
  return fault;
}

// Why a test stopped short, as the run tells it: the footer on the display board (none: the way
// off a limit switch) and the window's words.
struct StopReason {
  const char* footer;
  const char* words;
};

// None for moves carried out and for the operator's stop.
std::optional<StopReason> reasonOf(WriterFault fault, StopCauses causes) {
  switch (fault) {
    case WriterFault::none:
      return std::nullopt;
    case WriterFault::stopAsked:
      if (!causes.has(StopCause::linkFault)) return std::nullopt;
      return StopReason{kFrameRefusedFooter, "the link to the boards failed"};
    case WriterFault::refused:
      return StopReason{kFrameRefusedFooter,
                        "the motor board refused a move (a frame damaged on the cable)"};
    case WriterFault::noAnswer:
      return StopReason{kNoPositionFooter, "the motor board did not answer"};
    case WriterFault::onLimitSwitch:
      return StopReason{nullptr, "the carriage reached a limit switch"};
    case WriterFault::offThePath:
      return StopReason{kOffThePathFooter, "the carriage was not on the test's moves"};
    case WriterFault::dropped:
      return StopReason{kNotArrivedFooter, "the carriage stood short of the test's moves"};
  }
  return std::nullopt;
}

}  // namespace

void tellWhyItStopped(WriterFault fault, bool inTheWindow) {
  const std::optional<StopReason> reason = reasonOf(fault, takeUpStop());
  if (!reason) return;
  if (displayConnected()) {
    if (reason->footer == nullptr) {
      showLimitMessage();
    } else {
      frontPanel.setBackLight("red");
      frontPanel.changeFooterText(reason->footer);
    }
  }
  if (inTheWindow) {
    askUser("Motor Test",
            std::string("The test stopped: ") + reason->words +
                ". The carriage was stopped and the motors are off.",
            "OK", "", "");
  }
}

namespace {

// While the carriage moves for a test, a key of the display board only stops it, whoever reads
// the key (the key poll runs while the window is open): every labelled key reads Stop, as on a
// jog, and the test's own labels come back as it ends, with the footer that says presses still
// count as the stop while they do.
class KeysStopTheTest {
 public:
  KeysStopTheTest() : keys_([] {
    requestMachineStop();
    if (haltedForALateAnswer) sayTheMachineStops();
  }) {
    if (displayConnected()) frontPanel.showKeysAsStops();
  }
  ~KeysStopTheTest() {
    if (!displayConnected()) return;
    // Nothing may leave a destructor: a line lost is said, the test's result stands.
    try {
      frontPanel.showKeysAsSet();
      // A footer that tells why the test stopped stays.
      if (frontPanel.whatGoesOnShown()) showFooterAfterAStop(frontPanel.footerText);
    } catch (const std::exception& e) {
      std::cerr << "farnolia: the display board's keys were not drawn: " << e.what() << "\n";
    }
  }
  KeysStopTheTest(const KeysStopTheTest&) = delete;
  KeysStopTheTest& operator=(const KeysStopTheTest&) = delete;

 private:
  KeysOnlyStopScope keys_;
};

// The moves of a test ended as `fault` says: stopped short, the carriage is halted where it is
// and the panel says the machine stops right behind the STOP (or at once, when the wait for the
// moves stood it already); then the head goes off and the carriage is given its settle time.
WriterFault standTheTestCarriage(WriterFault fault) {
  if (fault != WriterFault::none) {
    haltCarriage(sayTheMachineStops);
    sayTheMachineStops();
  }
  return standTheCarriage(fault, kSettleMs);
}

// The 8-series head's cut at the end of the rectangle. Its steps are the head's own time and run
// their course whatever is pressed (the cutter works on its own), so the test and the window's
// Stop stand some 7 s after the carriage stood; the keys show no label meanwhile. The footer says from the start
// of the cut that a key stops after it, and a stop asked meanwhile (a key, the window's Stop)
// is answered at once, the footer saying the stop comes once the cut is done (the test ends
// there).
void cutTheTestThread() {
  cutTheThreadSayingWhenAStopComes({.cutSaid = displayConnected(),
                                    .stopSaid = StopInTheCut::overTheCutsFooter,
                                    .keysBlankMeanwhile = true});
}

bool calibrated() { return sewingAreaWidth != 0 && sewingAreaHeight != 0; }

bool inRange(double value, double edge) {
  return value >= std::min(0.0, edge) && value <= std::max(0.0, edge);
}

// The origin moved to the carriage: the stored area no longer describes its counts.
void forgetCalibratedArea() {
  sewingAreaWidth = 0;
  sewingAreaHeight = 0;
  applyCalibratedArea();
}

// Where the carriage stands, in motor counts, after the operator moved it by hand with the
// motors off: once calibrated (the encoders' scale known), the counters are set from the
// encoders first, so that the area check and the test's moves count from where it is.
bool carriageMovedByHand(double& x, double& y) {
  return calibrated() ? syncMotorToEncoder(x, y) : getMotorPosition(x, y);
}

bool refuseOutsideArea(double x, double y) {
  if (selfTestPointAllowed(x, y)) return false;
  askUser("Motor Test", "This test would move the carriage outside the calibrated sewing area. "
                        "Move the carriage towards the center and try again.", "OK", "", "");
  return true;
}

bool headIs(int model) { return headModel() == model; }

}  // namespace

bool sewTestLine(double x1, double y1, double x2, double y2) {
  const double d = getDistance(x1, y1, x2, y2);
  if (d == 0) return true;
  MoveWriter& writer = runWriter();
  if (!writer.open()) writer.restart(x1, y1);
  const double n = d > 100 ? d / 100 : 1;
  const double rx = (x2 - x1) / n;
  const double ry = (y2 - y1) / n;
  if (movesOfALine({x1, y1, x2, y2}) == 1) {
    if (!moveAbs(x2, y2, 5)) return false;
  } else {
    const auto at = [&](double i, int speed) { return moveAbs(x1 + i * rx, y1 + i * ry, speed); };
    for (std::size_t i = 0; i < kRampUp.size(); ++i) {
      if (!at(static_cast<double>(i), kRampUp[i])) return false;
    }
    if (!at(n - 5, 22)) return false;
    for (std::size_t k = 0; k < kRampDown.size(); ++k) {
      if (!at(n - 4 + static_cast<double>(k), kRampDown[k])) return false;
    }
  }
  return writer.flush();
}

bool selfTestPointAllowed(double x, double y) {
  if (!calibrated()) return true;
  return inRange(x, std::fabs(sewingAreaWidth) * motorCountsPerInch.X) &&
         inRange(y, std::fabs(sewingAreaHeight) * motorCountsPerInch.Y);
}

LimitSwitchBoxes readLimitSwitches() {
  const LimitSwitchBoxes boxes{(limitSwitchStatus & 1) != 0, (limitSwitchStatus & 4) != 0,
                               (limitSwitchStatus & 16) != 0, (limitSwitchStatus & 64) != 0};
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  return boxes;
}

MotorTestResult runMotorTest(bool askOperator) {
  const MachineBusyScope busy;
  MotorTestResult result;
  // The operator moves the carriage by hand: off whatever the program believes them to be.
  switchMotorsOff();
  if (askOperator) {
    askUser("Motor Test", "Move Sewing Maching to center of sewing area.", "OK", "", "");
  }
  double x = 0, y = 0;
  if (calibrated()) {
    if (!carriageMovedByHand(x, y)) {
      if (askOperator) {
        askUser("Motor Test", "The motor board did not report its position.", "OK", "", "");
      }
      result.refused = true;
      return result;
    }
    const double farX = x + kSelfTestLongCounts;
    const double farY = y + kSelfTestLongCounts;
    if (askOperator ? refuseOutsideArea(farX, farY) : !selfTestPointAllowed(farX, farY)) {
      result.refused = true;
      return result;
    }
  }
  const KeysStopTheTest keysStop;
  enableMotors();
  sendMotorCommand("SET ORIGIN");
  sendMotorCommand("SEND");
  forgetCalibratedArea();
  double x0 = 0, y0 = 0;
  getMotorPosition(x0, y0);
  const TestLine diagonal{x0, y0, x0 + kSelfTestLongCounts, y0 + kSelfTestLongCounts};
  const WriterFault fault =
      standTheTestCarriage(moveAlongThroughLateAnswers({&diagonal, 1}, [] { return true; }));
  if (fault == WriterFault::none) {
    result.ran = true;
    result.commandedX = diagonal.x2;
    result.commandedY = diagonal.y2;
    getEncoderPosition(result.encoderX, result.encoderY);
  } else {
    result.stopped = true;
  }
  switchMotorsOff();
  tellWhyItStopped(fault, askOperator);
  return result;
}

bool sewTestRectangle() {
  const MachineBusyScope busy;
  switchMotorsOff();
  askUser("Motor Test",
          "Move Sewing Maching to center of sewing area. (This test will sew a small rectangle)",
          "OK", "", "");
  double x0 = 0, y0 = 0;
  if (!carriageMovedByHand(x0, y0) && calibrated()) {
    askUser("Motor Test", "The motor board did not report its position.", "OK", "", "");
    return false;
  }
  const double x1 = x0 + kSelfTestLongCounts, y1 = y0 + kSelfTestShortCounts;
  const std::array<TestLine, 4> sides = {{{x0, y0, x1, y0},
                                          {x1, y0, x1, y1},
                                          {x1, y1, x0, y1},
                                          {x0, y1, x0, y0}}};
  for (const TestLine& side : sides) {
    if (refuseOutsideArea(side.x1, side.y1)) return false;
  }
  const KeysStopTheTest keysStop;
  enableMotors();
  // A stop asked while the head starts leaves the rest of its start unsent. A start the board
  // still refused after it was sent again would have the carriage go round without a stitch.
  const auto startTheHead = [] { return switchTheHeadOn(carriageStopAsked) == HeadStart::on; };
  // The head runs until the board's answers show every move carried out.
  const WriterFault fault = standTheTestCarriage(
      startTheHead() ? moveAlongThroughLateAnswers(sides, startTheHead) : WriterFault::refused);
  switchMotorsOff();
  tellWhyItStopped(fault, true);
  if (fault == WriterFault::none && headIs(22)) cutTheTestThread();
  return true;
}

void selfTestOpening() {
  if (displayConnected()) loadktScreen(kSelfTestScreen);
  if (motorConnected()) disableMotors();
}

void selfTestClosing() {
  if (!headIs(22)) return;
  footUp();
  // The keys are read meanwhile: a stop asked (a key, a close) ends the wait, as at a jog's start.
  waitUnlessStopped(kFootUpMs);
  pkReset();
}

void selfTestExitSteps() {
  sendDisplayBitmap(1, 1);
  if (headIs(16) || headIs(18)) pkReset();
}

void setSelfTestBacklight(const std::string& option) {
  if (!displayConnected()) return;
  if (option == "None") {
    sendDisplayCommand("BACKLIGHT OFF");
    return;
  }
  std::string word = option;
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  frontPanel.setBackLight(word);
}

void toggleSelfTestKeyLabel(int key) {
  if (!displayConnected() || key < 1 || key > 8) return;
  frontPanel.invertButtonText(frontPanel.buttonInvert(key) == "0" ? "1" : "0", key);
}

void resetUsbDriverLoad() {
  std::error_code ignored;
  std::filesystem::remove(programFolder() / "supt" / "ftdi" / "DriverLoaded.txt", ignored);
}

}  // namespace farnolia
