#include "sewing/sewing_head.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/machine_busy.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

constexpr double kMoveAwayInches = 3;
constexpr double kMoveAwayBeyondInches = 4;
constexpr std::int64_t kDefaultPulseMs = 500;

// Whether the head of that model is readied for the needle keys (the needle brought up).
bool readiedForTheNeedleKeys(int model) { return model == 16 || model == 17 || model == 18; }

void pkHeadReady() {
  if (readiedForTheNeedleKeys(headModel())) {
    pkEnter();
    waitReadingKeys(200);
    pkForceUp();
    waitReadingKeys(200);
  }
}

void readEncoder() {
  double x = 0, y = 0;
  getEncoderPosition(x, y);
}

void needleUpAndRead() {
  needleUp();
  sendMotorCommand("SEND");
  readEncoder();
}

void potTestPulse(const char* value) {
  switchTheHeadOn();
  sendMotorCommand("POT TEST", value);
  waitReadingKeys(500);
  switchTheHeadOff();
}

// The pulse of a head without its own sequence; the keys are read meanwhile.
void defaultPulse() {
  if (sureStitchFlag != 0) return;
  sendMotorCommand("PULSE MODE", "5");
  sendMotorCommand("SEND");
  waitReadingKeys(kDefaultPulseMs);
  sureStitchOff();
}

// The sequences shared by the pulse and the single stitch; false for the models that differ.
bool sharedHeadCycle(int model) {
  switch (model) {
    case 5:
      needleUpAndRead();
      needleUp();
      sendMotorCommand("SEND");
      return true;
    case 20:
      potTestPulse("124");
      return true;
    case 21:
      switchTheHeadOn();
      sendMotorCommand("POT TEST", "100");
      waitReadingKeys(2);
      sendMotorCommand("POT TEST", "0");
      switchTheHeadOff();
      return true;
    case 2:
    case 3:
      sendMotorCommand("ARTISTIC JOG");
      waitReadingKeys(500);
      return true;
    default:
      return false;
  }
}

bool isPkModel(int model) { return model == 16 || model == 17 || model == 18; }

}  // namespace

void pulseTieOff() {
  currentProcedure = "pulseTieOff ";
  const int model = headModel();
  if (sharedHeadCycle(model)) return;
  if (isPkModel(model)) {
    pkEnter();
    waitReadingKeys(200);
    pkForceUp();
    needleUpAndRead();
  } else if (model == 22) {
    singleStitch();
    headStartDelayPending = 0;
  } else {
    defaultPulse();
  }
}

void makeSingleStitch() {
  currentProcedure = "makeSingleStitch ";
  const int model = headModel();
  if (sharedHeadCycle(model)) return;
  if (model == 16 || model == 18) {
    needleUpAndRead();
  } else if (model == 17) {
    potTestPulse("240");
  } else if (model == 22) {
    singleStitch();
  } else {
    // Through the board's keeper: a SEW OFF lost here would leave the head running over the
    // standing carriage through whatever screen comes next.
    switchTheHeadOn();
    defaultPulse();
    switchTheHeadOff();
  }
}

void singleStitchFootUp() {
  makeSingleStitch();
  if (headModel() == 22) footUp();
}

void cycleSewSpeed() {
  std::string& speed = thePlotObject.speedSelect;
  const char* label = nullptr;
  if (speed == "Slow" || speed.empty()) {
    speed = "Med";
    label = "Speed: Medium";
  } else if (speed == "Med") {
    speed = "Fast";
    label = "Speed: Fast";
  } else if (speed == "Fast") {
    speed = "Slow";
    label = "Speed: Slow";
  }
  if (label) frontPanel.setButtonText(label, 5);
}

void sewStartPullBobbin() {
  currentProcedure = "sewStartPullBobbin ";
  returnScreen = kAtStartScreen;
  frontPanel.invertButtonText("1", 8);
  frontPanel.setBackLight("red");
  pkHeadReady();
}

// The head is readied (some 400 ms) behind the screen the key was pressed on, whose footer says
// so as the key is read; the needle keys' screen comes once it is done.
void pkNeedleKeys(std::int16_t comeBackTo) {
  returnScreen = comeBackTo;
  if (readiedForTheNeedleKeys(headModel())) {
    showWhileTheMachineWorks(kNeedleGoingUpFooter, pkHeadReady);
  }
}

double moveAwayTargetX(double savedX) {
  const double way = kMoveAwayInches * motorCountsPerInch.X;
  const bool further = savedX > kMoveAwayBeyondInches * motorCountsPerInch.X;
  const double preferred = roundHalfEven(further ? savedX + way : savedX - way);
  const double other = roundHalfEven(further ? savedX - way : savedX + way);
  const CountArea area = calibratedCountArea();
  if (!area.valid) return preferred;
  const double minX = area.minX + 1;
  const double maxX = area.maxX - 1;
  if (preferred >= minX && preferred <= maxX) return preferred;
  if (other >= minX && other <= maxX) return other;
  return std::clamp(preferred, minX, maxX);
}

namespace {

// A Move Away cut short after the carriage left the work (a key on the way, a fault): the place
// of the work it left, and where the carriage stood once it was stopped. Pressed again from
// there, Move Away keeps that place for Return to Work: the carriage is still off the work.
struct AwayCutShort {
  MotorPoint work;
  double x = 0, y = 0;
};
std::optional<AwayCutShort> awayCutShort;

// The place of the work a Move Away from (x, y) leaves: where it stands, unless a Move Away cut
// short left it there, off the work.
MotorPoint workLeftFrom(double x, double y) {
  if (awayCutShort && withinArrivalTolerance(x, y, awayCutShort->x, awayCutShort->y)) {
    return awayCutShort->work;
  }
  return {x, y};
}

}  // namespace

// The carriage goes away from the work (the place kept for Return to Work). Cut short, the
// screen it was pressed on stays, and so does the place kept before; where the carriage left the
// work, the next Move Away keeps the work's place.
void moveAwayFromWork() {
  const MotorPoint keptBefore = savedMotorPosition;
  const bool keptBeforeSaved = motorPositionSaved;
  MotorPoint work;
  bool moved = false;
  const bool away = jogUnderTheScreen(8, kMoveAwayTitle, kMovingAwayFooter, [&work, &moved] {
    motorPositionSaved = false;
    saveMotorPosition();
    if (!motorPositionSaved) {
      // A stop asked while the carriage was read has stopped it, the footer saying so.
      if (jogFailure != JogFailure::stopped) {
        frontPanel.setBackLight("red");
        frontPanel.changeFooterText(kNoPositionFooter);
      }
      return false;
    }
    const MotorPoint from = savedMotorPosition;
    work = savedMotorPosition = workLeftFrom(from.X, from.Y);
    return jogToPoint(from.X, from.Y, moveAwayTargetX(work.X), roundHalfEven(work.Y),
                      [&moved] { moved = true; });
  });
  if (away) {
    awayCutShort.reset();
    return;
  }
  double x = 0, y = 0;
  if (moved && lastMotorPosition(x, y)) awayCutShort = AwayCutShort{work, x, y};
  savedMotorPosition = keptBefore;
  motorPositionSaved = keptBeforeSaved;
  keepCurrentScreen();
}

void returnToWork() {
  bool moved = false;
  const bool back = jogUnderTheScreen(8, kReturnToWorkTitle, kGoingToWorkFooter, [&moved] {
    // A key pressed before the carriage moves stops it all the same.
    if (!waitUnlessStopped(250)) {
      jogFailure = JogFailure::stopped;
      return false;
    }
    double x = 0, y = 0;
    if (!getMotorPosition(x, y) || !motorPositionSaved) {
      frontPanel.setBackLight("red");
      frontPanel.changeFooterText(kNoPositionFooter);
      return false;
    }
    // A place a few counts past the area's edge (the counters synced to the encoders there) is
    // one no jog may go to: the carriage goes back to the nearest place inside the area
    // instead, from where the resume finds its stitch as after a hand push.
    const auto [toX, toY] =
        withinArea(roundHalfEven(savedMotorPosition.X), roundHalfEven(savedMotorPosition.Y));
    return jogToPoint(x, y, toX, toY, [&moved] { moved = true; });
  });
  // Not back (stopped on the way, refused or short of the work): the moved-away screen stays,
  // with its own footer or the reason, and its key tries again. Back, the screen that follows
  // comes at once, and the next Move Away leaves the work from where it stands.
  if (!back) return;
  awayCutShort.reset();
  // A jog that moved the carriage has put the foot down and waited for it already.
  if (headModel() == 22 && !moved) footDown();
  showReturnScreen();
}

void showReturnScreen() {
  if (static_cast<std::int16_t>(returnScreen) == kDoneScreen) {
    showSewingDone(false);
  } else {
    loadktScreen(static_cast<std::int16_t>(returnScreen));
  }
}

void sendStartStopPulse() {
  if (headModel() == 5) {
    sendMotorCommand("STARTSTOP");
    sendMotorCommand("SEND");
  }
  sendMotorCommand("PULSE MODE", "8");
  sendMotorCommand("SEND");
}

void sendNeedleUpSewNo() {
  if (headModel() == 5) {
    needleUp();
    sendMotorCommand("SEND");
  }
  sendMotorCommand("SEW NO");
  sendMotorCommand("SEND");
}

// The motors engaged where the carriage stands, the footer saying so meanwhile when they were
// off: the screen stands unchanged over the key otherwise until the carriage moves.
bool engagedForTheJog() {
  if (motorsEnabled) return true;
  frontPanel.showWhatGoesOn(kMotorsGoingOnFooter);
  const bool engaged = engageWhereTheCarriageStands();
  frontPanel.whatGoesOnEnded();
  return engaged;
}

namespace {

// A jog key's step written through the run's writer, which checks the board's answer to it:
// the key goes on at once (the next step of a key held down follows it), and a fault the writer
// met stops the carriage and says why. The command buffer's limit is left as the screen had it.
void writeTheJogStep(double fromX, double fromY, double toX, double toY) {
  MoveWriter& writer = runWriter();
  const std::size_t limit = commandBuffer.limit();
  writer.restart(fromX, fromY);
  const bool written = writer.move(toX, toY, "E", "E") && writer.flush();
  const WriterFault fault = writer.fault();
  writer.close();
  commandBuffer.setLimit(limit);
  if (!written) stopMovesOnTheWay(fault);
}

}  // namespace

void jogCarriage(std::int16_t key) {
  // Pushed by hand while the motors were off: the edge of the area and the needle position
  // taken after the jog count from the counters, which must follow the carriage first.
  if (!engagedForTheJog()) return;
  switchTheHeadOff();
  double dx = 0, dy = 0;
  switch (key) {
    case 1: dx = kJogStepCounts; break;
    case 5: dx = -kJogStepCounts; break;
    case 6: dy = kJogStepCounts; break;
    case 2: dy = -kJogStepCounts; break;
    default: break;
  }
  const CountArea area = calibratedCountArea();
  bool atTheEdge = false;
  // The move is written through the run's writer, from where the board says the carriage
  // stands; without a reading nothing moves.
  double x = 0, y = 0;
  if ((dx != 0 || dy != 0) && !getMotorPosition(x, y)) {
    dx = dy = 0;
  } else if ((dx != 0 || dy != 0) && area.valid) {
    // Once the area is calibrated the jog stops at its edge.
    dx = std::clamp(x + dx, area.minX + 1, area.maxX - 1) - x;
    dy = std::clamp(y + dy, area.minY + 1, area.maxY - 1) - y;
    atTheEdge = dx == 0 && dy == 0;
  }
  if (dx != 0 || dy != 0) {
    writeTheJogStep(x, y, x + dx, y + dy);
    const std::string& shown = frontPanel.footerShown();
    if (shown == kAtTheAreasEdgeFooter || shown == kNoFurtherThatWayFooter) {
      frontPanel.whatGoesOnEnded();
    }
  } else if (atTheEdge) {
    // Nothing moves: the panel says why, where the key would otherwise seem not taken.
    const bool saidOnce = frontPanel.footerShown() == kAtTheAreasEdgeFooter;
    frontPanel.showWhatGoesOn(saidOnce ? kNoFurtherThatWayFooter : kAtTheAreasEdgeFooter);
  }
  sendMotorCommand("SEND");
}

void installSewingHead() {
  setSewingKeyAction("pulseTieOff", [] { pulseTieOff(); });
  setSewingKeyAction("singleStitchFootUp",
                     [] { showWhileTheMachineWorks(kStitchingFooter, singleStitchFootUp); });
  setSewingKeyAction("cycleSewSpeed", [] { cycleSewSpeed(); });
  setSewingKeyAction("sewStartPullBobbin",
                     [] { showWhileTheMachineWorks(kPullingBobbinFooter, sewStartPullBobbin); });
  setSewingKeyAction("pkNeedleKeysFromTrace", [] { pkNeedleKeys(1); });
  setSewingKeyAction("pkNeedleKeys", [] { pkNeedleKeys(65); });
  setSewingKeyAction("moveAwayFromWork", [] { moveAwayFromWork(); });
  setSewingKeyAction("returnToWork", [] { returnToWork(); });
  setSewingKeyAction("openMachineCommands", [] { loadktScreen(61); });
  setSewingKeyAction("sendStartStopPulse", [] { sendStartStopPulse(); });
  setSewingKeyAction("sendNeedleUpSewNo", [] { sendNeedleUpSewNo(); });
  setSewingKeyAction("needleUpSewNoToMain", [] {
    sendNeedleUpSewNo();
    loadktScreen(12);
  });
  setKeyAction("jogCarriage", [](std::int16_t& key) {
    const std::int16_t pressed = key;
    // The next jog of a key held down or pressed again, read as this one ends, is taken.
    runGuarded("jogCarriage", [pressed] {
      actKeepingTheNextKey([pressed] {
        jogCarriage(pressed);
        return true;
      });
    });
  });
}

}  // namespace farnolia
