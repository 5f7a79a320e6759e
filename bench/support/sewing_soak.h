#pragma once

// A randomised soak of the placement and sewing road on the simulated boards and the fake
// clock. From one seed it draws the machine (the head model, tie-off passes, the automatic cut,
// the pause at trims) and works the panel as an operator does: once the screen has stood a
// moment, it presses one of the keys labelled there (mostly the one that leads on through
// placing, going to the start, sewing, stopping and resuming; else any labelled key of the
// road, Nearest Stitch, Cut Thread, Resume Here, Return to Work and the traces among them). It
// aims stops at the passes of a section's END tie-off, during the cut and just after a
// section's end, pushes the carriage by hand while the motors are off (on Motors Off now and
// then near a stitch's end), damages, drops and delays bytes on both cables, loses frames of
// every kind to the boards, has the boards' lines chatter, and now and then moves a limit
// switch into the carriage's way (soak_cables.h). At the end it runs the self test's rectangle. After every step its judges
// check what a quilter relies on, each property in a judge of its own:
//   - soak_knots.h: the sewn path against the stitch table, each stitch once a pass, no resume
//     from further along than the head sewed to, and every seam knotted at its start and its
//     end;
//   - soak_cuts.h: no place cut twice, no cut of the run's own before the END tie-off is sewn;
//   - soak_motion.h: moves inside the calibrated area, no head stitching in place (nor off the
//     sewing screen for long), no seam along a jog, none traced with the head off, no motors
//     let go of a moving carriage;
//   - soak_stops.h: a stop key (and a burst of presses after it) stops the carriage within
//     0.5 s, and nothing moves, sews or cuts after it until the operator's next key; its STOP
//     reaches the board within 0.5 s of its reading, whatever answer the program awaits; no
//     stop left asked for a later action;
//   - soak_keys.h: a key on a standing panel is answered within 0.3 s of its reading;
//   - soak_panel.h: the panel says what the machine does (no GOING TO START or STOPPING over a
//     carriage that stands);
//   - soak_self_test.h: the self test's rectangle is sewn whole, or stopped as any stop;
//   - soak_waits.h: a failed wait for the carriage leaves it standing, and CARRIAGE NOT
//     ARRIVED is never shown over a carriage that arrived;
//   - soak_cables.h: no limit switch hit but the ones the soak moved;
//   - and here: the program stays responsive (the event loop runs at least every few seconds
//     of virtual time, and at the end a stop key ends any run).
// What the judges share (the machine, the report, the operator's random stream, the helpers
// of the geometry and the panel's text) is in soak_context.h.
// The caller connects the simulated machine (fake clock on), loads the screen files, puts a
// Machines.xml into the program folder and gives the placement a picture; the soak installs
// the panel's key actions, calibrates by keys and loads its own pattern.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/self_test.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/panel_road.h"
#include "sewing/placement_session.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "stitchpath/plot_object.h"
#include "support/soak_cables.h"
#include "support/soak_context.h"
#include "support/soak_cuts.h"
#include "support/soak_keys.h"
#include "support/soak_knots.h"
#include "support/soak_motion.h"
#include "support/soak_panel.h"
#include "support/soak_report.h"
#include "support/soak_self_test.h"
#include "support/soak_stops.h"
#include "support/soak_table.h"
#include "support/soak_waits.h"

namespace farnolia::soak {

class SewingSoak {
 public:
  SewingSoak(SimMachine& machine, SoakSettings settings)
      : soak_(machine, std::move(settings)),
        cables_(soak_),
        passes_(soak_, table_),
        cuts_(soak_, passes_),
        panel_(soak_, cables_),
        stops_(soak_, cables_, cuts_, panel_),
        stopSent_(soak_),
        keys_(soak_, cables_, cuts_, panel_),
        motion_(soak_, cables_, stops_),
        pendingStop_(soak_),
        failedWaits_(soak_, panel_),
        selfTest_(soak_) {
    soak_.stopNow = [this](const std::string& why) { stopNow(why); };
    // The display board's commands tell a footer written again as it stood, and a screen
    // cleared (the judges read them, and clear them with the motor board's at every look).
    machine.display().setLogging(true);
  }

  SoakReport run() {
    DialogBackend& before = dialogBackend();
    setDialogBackend(&operator_);
    operator_.onMessage = [this](const std::string& text) {
      soak_.note("message: " + text);
      panel_.checkMessage(text);
      if (selfTest_.placeAsAsked(text)) stops_.carriagePushed(machine().motor().positionInches());
    };
    const MachineSettings machineBefore = machineNow();
    drawTheMachine();
    installKeyActions();
    cables_.rememberArmed();
    if (calibrateByKeys()) {
      loadPattern();
      soak();
      stopAtTheEnd();
      if (soak_.settings.selfTest) runTheSelfTest();
    } else {
      soak_.violation("set-up", "the area could not be calibrated by keys");
    }
    soak_.report.questions = operator_.questions;
    operator_.onMessage = nullptr;
    setMachine(machineBefore);
    setDialogBackend(&before);
    return soak_.report;
  }

  // The soak's watch on a stop key, around a run the caller drives: `run` starts it, and the
  // key is pressed as the operator presses it once `due` says so (asked every look, inside the
  // run); the carriage and the head are looked at until `run` returns and `afterMs` more (the
  // head's stands on a standing carriage, a seam along a jog or traced with the head off, a
  // failed wait, a stop left asked and a footer of a moving carriage over a standing one as
  // well).
  const SoakReport& watchAStop(int key, const std::function<bool()>& due,
                               const std::function<void()>& run, std::int64_t afterMs) {
    bool pressed = false;
    Timer look;
    look.setInterval(kWatchMs);
    look.onTick([&] {
      if (!pressed && due()) {
        pressed = true;
        pressAsOperator(key, "");
      }
      SimMotorBoard& motor = machine().motor();
      panel_.follow();
      panel_.checkMovingFooter(motor);
      stops_.check(motor);
      motion_.checkHeadInPlace(motor);
      motion_.checkSeamAlongAJog(motor);
      failedWaits_.check(motor);
      pendingStop_.check();
    });
    look.setEnabled(true);
    run();
    runFor(afterMs);
    look.setEnabled(false);
    return soak_.report;
  }

  // The segments the board logged as sewn, checked against the stitch table as the soak checks
  // them after every step: for a run the caller drove.
  const SoakReport& checkSewnPath(const std::vector<std::string>& sewnLog) {
    passes_.followTheTable();
    for (const std::string& line : sewnLog) checkSewn(line);
    return soak_.report;
  }

 private:
  static constexpr std::int16_t kNeedleStopScreen = 65;
  static constexpr std::int16_t kMotorsOffScreen = 13;
  static constexpr std::int16_t kKeyTestScreen = 66;
  // The simulated board's encoders: 5120 counts in 14 in.
  static constexpr double kInchesPerEncoderCount = 14.0 / 5120;
  // A key pressed on a panel that has stood this long with the key's label shown is answered
  // within 0.3 s (soak_keys.h).
  static constexpr std::int64_t kStandsBeforeKeyMs = 200;

  SimMachine& machine() { return soak_.machine; }

  // ---- Set-up ----------------------------------------------------------------------------

  // The head model and the sewing settings a seed draws.
  struct MachineSettings {
    int headModel = 16;
    std::int16_t tieOffs = 0;
    std::int16_t trimPause = 0;
    std::int32_t autoCut = 0;  // -1: the thread is cut at every trim and at the pattern's end
  };
  // The heads whose starts and stops the simulated board relays as a machine does.
  static constexpr std::array<int, 3> kHeadModels = {7, 16, 22};

  MachineSettings machineNow() {
    return {machine().motor().config().headModel, SewParameters.tieOffs, SewParameters.TrimPause,
            autoTrimCut};
  }

  void setMachine(const MachineSettings& settings) {
    machine().motor().setHeadModel(settings.headModel);
    sewModelCode = std::to_string(settings.headModel);
    SewParameters.tieOffs = settings.tieOffs;
    SewParameters.TrimPause = settings.trimPause;
    autoTrimCut = settings.autoCut;
  }

  void drawTheMachine() {
    drawn_.headModel =
        kHeadModels[static_cast<std::size_t>(soak_.chance(static_cast<int>(kHeadModels.size())))];
    drawn_.tieOffs = static_cast<std::int16_t>(soak_.chance(6));
    drawn_.autoCut = soak_.chance(2) == 0 ? -1 : 0;
    drawn_.trimPause = soak_.chance(3) == 0 ? 1 : 0;
    setMachine(drawn_);
    soak_.report.machine = "head " + std::to_string(drawn_.headModel) + ", " +
                           std::to_string(drawn_.tieOffs) + " tie-off passes, " +
                           (drawn_.autoCut != 0 ? "automatic cut" : "no automatic cut") +
                           (drawn_.trimPause != 0 ? ", trim pause" : "");
  }

  static void installKeyActions() {
    installPanelRoad();
    installPanelNavigation();
  }

  void runFor(std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) pumpEvents();
  }

  void press(int key) {
    machine().display().pressKey(key);
    runFor(1000);
  }

  bool calibrateByKeys() {
    setKeyPollEnabled(true);
    motorFineScale = 1;
    calCheck(1);
    if (currentScreen != kCalibrationScreen) return false;
    machine().motor().pushCarriage(-3, -3);
    press(1);
    machine().motor().pushCarriage(10000 * 14.0 / 5120, 7000 * 14.0 / 5120);
    press(8);
    const CountArea area = calibratedCountArea();
    motion_.setArea(area);
    return currentScreen == kMainScreen && area.valid;
  }

  // Four rows of 3 in and a zigzag: five sections.
  void loadPattern() {
    lastStitch = currentStitch = resumeStitch = 0;
    clearStopForFreshStart();
    clearFlatLines();
    for (int row = 0; row < 4; ++row) addFlatLine(0, row, 3, row, 7);
    addFlatLine(0, 5, 1, 6, 7);
    addFlatLine(1, 6, 2, 5, 7);
    addFlatLine(2, 5, 3, 6, 7);
    SewParameters.placementMethod = "Block";
    SewParameters.fillMethod = "Center";
    thePlotObject.speedSelect = "Med";
    setMachine(drawn_);
  }

  // ---- The random steps --------------------------------------------------------------------

  void soak() {
    Timer step;
    step.setInterval(soak_.settings.stepMs);
    lastStepAt_ = tickCount();
    step.onTick([this] { randomStep(); });
    step.setEnabled(true);
    // The panel and a key's answer are watched closer than a step, also while an action runs.
    Timer watch;
    watch.setInterval(kWatchMs);
    watch.onTick([this] { watchThePanel(); });
    watch.setEnabled(true);
    if (soak_.settings.cableFaults && soak_.settings.lineChatter) {
      cables_.planChatter(soak_.settings.virtualMs);
    }
    const std::int64_t until = tickCount() + soak_.settings.virtualMs;
    while (tickCount() < until) {
      pumpEvents();
      checkProperties();
    }
    watch.setEnabled(false);
    step.setEnabled(false);
    cables_.endFaults();
    cables_.endChatter();
  }

  void randomStep() {
    const std::int64_t now = tickCount();
    if (now - lastStepAt_ > kLongestQuietMs) {
      soak_.violation("unresponsive", "no event for " + std::to_string(now - lastStepAt_) +
                                          " ms of virtual time before " + std::to_string(now));
    }
    lastStepAt_ = now;
    checkProperties();
    cables_.endWhatIsDue();
    if (soak_.plannedStopAt != 0 && now >= soak_.plannedStopAt) {
      soak_.plannedStopAt = 0;
      stopNow("a stop at a section's end");
    }
    // The operator's hands are on the burst of presses: no other key, push or fault meanwhile.
    if (stops_.burstGoesOn()) return;
    const int dice = soak_.chance(1000);
    if (dice < 80) {
      // A run left to sew now and then gets to the ends of its sections.
      if (currentScreen != kSewingScreen || soak_.chance(4) == 0) pressOnTheScreen();
    } else if (dice < 100) {
      if (soak_.settings.cableFaults) cables_.injectFault();
    } else if (dice < 105) {
      if (soak_.settings.limitHits) cables_.moveALimitIntoTheWay();
    } else if (dice < 125) {
      pushByHand();
    } else if (dice < 135) {
      // Drawn where the steps drew nothing before: a seed runs as before until a frame is lost.
      if (soak_.settings.cableFaults && soak_.settings.lostFrames) cables_.loseAFrame();
    }
  }

  // The key that leads on along the road from the screen shown, or 0 for none.
  int roadKey() {
    const auto chance = [this](int below) { return soak_.chance(below); };
    switch (currentScreen) {
      case kMainScreen: return 1;
      case kPlacementMenuScreen: return 8;
      case kReadyScreen: return chance(4) == 0 ? 1 + chance(2) : 6;  // the program traced, or not
      case kProgramTraceScreen: return 4;                              // its stop
      case kStepTraceScreen: return chance(2) == 0 ? 1 : 5;           // its stop keys
      case kResumePointScreen: return chance(3) == 0 ? (chance(2) == 0 ? 1 : 5) : 4;
      case kStoppedScreen: return chance(5) == 0 ? 5 : 7;  // Motors Off, or Resume
      case kAtStartScreen:
      case kTrimPauseScreen:
      case kSectionStartScreen:
      case kDoneScreen: return chance(6) == 0 ? 3 : 8;  // to the bobbin, or on
      case kMultiPointScreen: return chance(4) == 0 ? 7 : 5;
      case 3: return 8;   // moved away for the bobbin: back to the work
      case 32: return 8;  // the bobbin screen: move away
      default: break;
    }
    if (currentScreen >= kOnePointScreen && currentScreen < kMultiPointScreen) {
      static constexpr int kPointKeys[] = {1, 2, 5, 6};
      return chance(3) == 0 ? 8 : kPointKeys[chance(4)];
    }
    return 4;  // back towards a menu on most screens
  }

  // Keys whose action recalibrates, sews under the operator's hand (manual stitching, the
  // head's own commands), tests the machine, changes the tie-offs mid-run or leaves the panel:
  // the soak keeps to the road of placing, sewing, stopping, cutting and resuming, whose
  // results it can judge. Where the operator picks the stitch to go on from (the nearest
  // stitch, the step traces, the jog's spot), any stitch may come next.
  static bool leavesTheRoad(const char* action) {
    static const std::set<std::string> kLeaving = {
        "manualStart",       "manualStop",          "toggleRegulate",  "startCalibration",
        "calibrateBottomCorner", "exitFrontPanel",  "cycleTieOffs",    "toggleRecord",
        "startMotionTest",   "motionTestKey",       "motionTestMove",  "motionTestSetOrigin",
        "markSelfTestKey",   "openMachineCommands"};
    return action != nullptr && kLeaving.count(action) != 0;
  }

  // The keys the soak leaves alone: those that leave the road, and the way to the
  // diagnostics screens (key and backlight tests), which are no part of it.
  static bool keptOff(const KeyBinding* binding) {
    return binding != nullptr &&
           (leavesTheRoad(binding->action) || binding->nextScreen == kKeyTestScreen);
  }

  // The operator reads the panel: once it has stood a moment, one of the keys labelled there
  // (mostly the one that leads on along the road), never a blank one.
  void pressOnTheScreen() {
    if (!panel_.standsFor(lookBeforeKeyMs_)) return;
    const int key = chooseKey();
    if (key == 0) return;
    lookBeforeKeyMs_ = 200 + soak_.chance(2500);
    // On a point screen the carriage goes to the point first, by hand.
    if (currentScreen >= kOnePointScreen && currentScreen <= kMultiPointScreen && key != 8 &&
        key != 4 && key != 7) {
      pushByHand();
    }
    pressAsOperator(key, "");
    stops_.maybeBurstOn(key);
  }

  int chooseKey() {
    std::vector<int> offered;
    for (int key = 1; key <= 8; ++key) {
      const KeyBinding* binding = findKeyBinding(currentScreen, key);
      if (panel_.labelShown(key) && !keptOff(binding)) offered.push_back(key);
    }
    if (offered.empty()) return 0;
    const int road = roadKey();
    if (soak_.chance(10) < 6 && std::find(offered.begin(), offered.end(), road) != offered.end()) {
      return road;
    }
    return offered[static_cast<std::size_t>(soak_.chance(static_cast<int>(offered.size())))];
  }

  // The screens of the run, from the ready screen on: going to the start, sewing, stopping,
  // cutting, the bobbin, picking where to go on and resuming, the traces. Their keys start or
  // stop work on the machine, and the soak awaits their answer.
  static bool onTheRun(std::int16_t screen) {
    static const std::set<std::int16_t> kRun = {1,  3,  9,  13, 17, 19, 28, 32,
                                                49, 52, 53, 55, 56, 57, 62, 65};
    return kRun.count(screen) != 0;
  }

  // A key pressed by the operator; on a panel that stands with the key's label shown, its
  // answer is awaited (soak_keys.h).
  void pressAsOperator(int key, const std::string& why) {
    const KeyBinding* binding = findKeyBinding(currentScreen, key);
    const std::string action = binding != nullptr && binding->action != nullptr ? binding->action : "";
    const bool standing = panel_.labelShown(key) && panel_.standsFor(kStandsBeforeKeyMs);
    const bool stops = soak_.machineWorks();
    const CableFaults::ArmedFaults before = cables_.armedFaults();
    if (!keys_.putKey(key)) return;
    panel_.operatorKeyPressed();
    ++soak_.report.keys;
    failedWaits_.keyPressed();
    // A key whose own bytes a fault on the display cable struck (lost, damaged, split or held
    // back) may never reach the program, or reach it late or as another key: no stop to
    // await. Its cut, should it be read as Cut Thread (late, or damaged into it), is the
    // operator's.
    if (cables_.keyStruck(before)) {
      if (screenOffersCutThread()) cuts_.operatorPressedCut(true);
      stops_.forget();
      soak_.note("key " + std::to_string(key) + " on screen " + std::to_string(currentScreen) +
                 ": its bytes struck by the fault on the display cable");
      return;
    }
    if (keyCutsThread(key)) cuts_.operatorPressedCut();
    stopSent_.pressed(key, keys_.stopsSent());
    stops_.watch(key, stops);
    if (standing && onTheRun(currentScreen) && cables_.quietForThePanel() &&
        !keys_.stopAlreadyShown()) {
      keys_.await(key, action, stops);
    }
    soak_.note("key " + std::to_string(key) + " on screen " + std::to_string(currentScreen) + " " +
               action + (why.empty() ? "" : ": " + why));
  }

  static bool screenOffersCutThread() {
    for (int key = 1; key <= 8; ++key) {
      if (keyCutsThread(key)) return true;
    }
    return false;
  }

  void pushByHand() {
    SimMotorBoard& motor = machine().motor();
    // Pushing a running head would sew by hand: the operator's doing, not the program's.
    if (motor.engaged() || motor.headRunning()) return;
    // Somewhere inside the calibrated area (origin 9 in from the back-left corner), or on the
    // Motors Off screen now and then near a stitch's end, for the nearest stitch to find.
    const std::array<double, 2> at = motor.positionInches();
    double x = soak_.between(10, 34);
    double y = soak_.between(10, 26);
    if (currentScreen == kMotorsOffScreen && lastStitch > 0 && soak_.chance(2) == 0) {
      const std::array<double, 2> near = nearAStitchsEnd(motor);
      x = at[0] + near[0];
      y = at[1] + near[1];
    }
    if (motor.pushCarriage(x - at[0], y - at[1])) {
      ++soak_.report.pushes;
      stops_.carriagePushed(at);  // the operator's push, not the program's move
      if (machineBusy()) cables_.pushedDuringAnAction();
      soak_.note("push to " + std::to_string(x) + ", " + std::to_string(y) + " in");
    }
  }

  // The push, in inches, that brings the carriage within a few counts of a stitch's end: the
  // pattern's last, the last sewn, or any. The stitch table counts from where the encoders
  // count.
  std::array<double, 2> nearAStitchsEnd(SimMotorBoard& motor) {
    std::int32_t stitch = 1 + soak_.chance(lastStitch);
    const int pick = soak_.chance(3);
    if (pick == 0) stitch = lastStitch;
    if (pick == 1 && passes_.lastSewn() > 0) stitch = passes_.lastSewn();
    const double countsPerInch = motor.config().fineScale ? 8000.0 / 7 : 4000.0 / 7;
    const std::array<std::int64_t, 2> encoder = motor.encoderCounts();
    std::array<double, 2> push{};
    for (int axis = 0; axis < 2; ++axis) {
      const double target =
          static_cast<double>(sewStitchTable(stitch, 3 + axis) - 20 + soak_.chance(41));
      push[static_cast<std::size_t>(axis)] =
          target / countsPerInch -
          static_cast<double>(encoder[static_cast<std::size_t>(axis)]) * kInchesPerEncoderCount;
    }
    return push;
  }

  // A stop key, when the sewing screen is up.
  void stopNow(const std::string& why) {
    if (currentScreen != kSewingScreen) return;
    const int keysBefore = soak_.report.keys;
    const int key = 1 + soak_.chance(8);
    pressAsOperator(key, why);
    if (soak_.report.keys != keysBefore) {
      ++soak_.report.sectionEndStops;
      stops_.maybeBurstOn(key);
    }
  }

  // ---- The looks -----------------------------------------------------------------------------

  void watchThePanel() {
    cables_.followTheFaults();
    motion_.checkHeadInPlace(machine().motor());
    motion_.checkSeamAlongAJog(machine().motor());
    panel_.follow();
    failedWaits_.check(machine().motor());
    pendingStop_.check();
    keys_.check(machine().motor());
    stopSent_.check(keys_.stopsSent());
    stops_.check(machine().motor());
    stops_.followTheBurst([this](int key) { return keys_.putKey(key); });
    if (stops_.pressDueAfterTheBurst()) pressAfterTheBurst();
  }

  // The operator's press a second or so after a burst: one of the keys labelled there.
  void pressAfterTheBurst() {
    std::vector<int> offered;
    for (int key = 1; key <= 8; ++key) {
      if (panel_.labelShown(key) && !keptOff(findKeyBinding(currentScreen, key))) {
        offered.push_back(key);
      }
    }
    if (offered.empty()) return;
    const int drawn = stops_.drawAfterTheBurst(static_cast<int>(offered.size()));
    pressAsOperator(offered[static_cast<std::size_t>(drawn)], "a press after the burst");
  }

  // A line of the board's sewn log: a cut, or a segment sewn.
  void checkSewn(const std::string& line) {
    if (line.rfind("cut at ", 0) == 0) {
      passes_.threadCut(cuts_.operatorCutAsked());
      cuts_.check(line);
      return;
    }
    passes_.sewn(line);
  }

  // On these the operator chooses the stitch to go on from by hand (the soak's keys to them
  // are the step trace's; a key meant for another screen can land on the others when it is
  // read late). Motors Off only leads to them, by its key to the nearest stitch. The resume
  // point screen, come up from and left back to the stopped screen, picks nothing where neither
  // the resume stitch nor the carriage (by its counters or by hand) moved while it showed; come
  // up from Motors Off's Nearest Stitch, it shows the stitch that key picked.
  void followTheChoosingScreens(SimMotorBoard& motor) {
    const ChoosingFrom now{currentScreen, resumeStitch, motor.motorCounters(),
                           motor.encoderCounts()};
    if (currentScreen == kResumePointScreen || currentScreen == kNeedleStopScreen) {
      if (!choosingFrom_) {
        choosingFrom_ = now;
        if (lastScreen_ != kStoppedScreen) choosingFrom_->screen = 0;
      }
      if (!(now == *choosingFrom_)) choosingFrom_->screen = 0;
      passes_.resumeChosenByHand();
    } else if (choosingFrom_) {
      ChoosingFrom backOnTheStoppedScreen = now;
      backOnTheStoppedScreen.screen = kResumePointScreen;
      passes_.choosingScreenLeft(currentScreen == kStoppedScreen &&
                                 backOnTheStoppedScreen == *choosingFrom_);
      choosingFrom_.reset();
    }
  }

  void checkProperties() {
    SimMotorBoard& motor = machine().motor();
    passes_.followResumeWithoutTieOff();
    const bool headRunning = motor.headRunning();
    // The run starts the head on the sewing screen; elsewhere it sews a single stitch in place.
    if (headRunning && !headWasRunning_) passes_.headStarted(currentScreen == kSewingScreen);
    headWasRunning_ = headRunning;
    if (selfTest_.running()) {
      for (const std::string& line : motor.sewnLog()) selfTest_.pieceSewn(line);
    } else {
      checkSewnPath(motor.sewnLog());
    }
    for (const std::string& line : motor.commandLog()) motion_.checkMove(line);
    motion_.checkMotorsLetGo(motor, selfTest_.running());
    if (soak_.settings.log && soak_.settings.logBoard) noteBoard(motor);
    followTheChoosingScreens(motor);
    // At the start of the pattern (or the ditch border), as placed now, or on the way there (a
    // new run begun by a key, which a Resume goes on with when it was stopped on the way): what
    // the run sews next is a pass of its own, from stitch 1.
    if (currentScreen == kAtStartScreen ||
        machine().display().screen().footer.rfind("GOING TO START", 0) == 0) {
      passes_.atTheStart();
    }
    cables_.checkLimitHits(motor);
    motion_.checkHeadLoose(motor);
    motion_.checkHeadInPlace(motor);
    watchThePanel();
    panel_.check(motor, cuts_.cuttingUntil());
    if (currentScreen == kDoneScreen && lastScreen_ != kDoneScreen) {
      ++soak_.report.runsDone;
      passes_.patternDone();
    }
    lastScreen_ = currentScreen;
    motor.clearLogs();
    keys_.logsCleared();
    motion_.logsCleared();
    failedWaits_.logsCleared();
    machine().display().clearLogs();
    panel_.displayLogCleared();
    displayNoted_ = 0;
  }

  // ---- The self test -------------------------------------------------------------------------

  // The self test's rectangle, as the operator at the machine window runs it at the end of the
  // soak, the remote display's run ended (soak_self_test.h). A limit switch the soak moved is
  // back in place first: the test reads the switches and rightly stops against one in its way.
  void runTheSelfTest() {
    const std::int64_t until = tickCount() + 10000;
    while (machineBusy() && tickCount() < until) {
      pumpEvents();
      checkProperties();
    }
    if (machineBusy()) return;
    cables_.restoreLimitsNow();
    selfTest_.begin();
    stops_.forget();
    Timer look;
    look.setInterval(kWatchMs);
    look.onTick([this] {
      checkProperties();
      panel_.follow();
      stops_.check(machine().motor());
      stopTheSelfTestWhenDue();
    });
    look.setEnabled(true);
    {
      MachineBusyScope busy;
      selfTestOpening();
      sewTestRectangle();
    }
    runFor(3000);
    look.setEnabled(false);
    checkProperties();
    selfTest_.end();
    selfTestClosing();
  }

  // The operator's stop of the self test: a key on the panel, or the window's Stop or its
  // close, which ask what runs to stop; watched as every stop.
  void stopTheSelfTestWhenDue() {
    const SelfTestJudge::StopBy by = selfTest_.stopDue();
    if (by == SelfTestJudge::StopBy::nothing) return;
    if (by == SelfTestJudge::StopBy::key) {
      pressAsOperator(selfTest_.key(), "a stop in the self test");
      return;
    }
    requestMachineStop();
    stops_.watch(0, true);
    soak_.note(selfTest_.stopName() + ": a stop in the self test");
  }

  // ---- The end -------------------------------------------------------------------------------

  void noteBoard(SimMotorBoard& motor) {
    const std::vector<std::string>& shown = machine().display().commandLog();
    displayNoted_ = std::min(displayNoted_, shown.size());
    for (; displayNoted_ < shown.size(); ++displayNoted_) soak_.note("  display: " + shown[displayNoted_]);
    for (const std::string& line : motor.commandLog()) soak_.note("  motor: " + line);
    for (const std::string& line : motor.eventLog()) soak_.note("  motor event: " + line);
    for (const std::string& line : motor.sewnLog()) soak_.note("  motor " + line);
    if (motor.commandLog().empty() && motor.eventLog().empty()) return;
    const auto counters = motor.motorCounters();
    const auto encoders = motor.encoderCounts();
    soak_.note("  carriage: counters " + std::to_string(counters[0]) + "," +
               std::to_string(counters[1]) + ", encoders " + std::to_string(encoders[0]) + "," +
               std::to_string(encoders[1]) + (motor.engaged() ? ", engaged" : ", free"));
  }

  // The run, if one is on, ends on a stop key within a few seconds.
  void stopAtTheEnd() {
    if (currentScreen == kSewingScreen) {
      machine().display().pressKey(2);
      const std::int64_t until = tickCount() + 10000;
      while (tickCount() < until && currentScreen == kSewingScreen) {
        pumpEvents();
        checkProperties();
      }
      if (currentScreen == kSewingScreen) {
        soak_.violation("unresponsive", "the stop key did not end the run");
      }
    }
    // Looked at as the soak does, also through a run a late key may start meanwhile.
    Timer look;
    look.setInterval(soak_.settings.stepMs);
    look.onTick([this] { checkProperties(); });
    look.setEnabled(true);
    runFor(5000);
    look.setEnabled(false);
    checkProperties();
  }

  SoakContext soak_;
  CableFaults cables_;
  StitchTable table_;
  PassJudge passes_;
  CutJudge cuts_;
  PanelJudge panel_;
  StopJudge stops_;
  StopSentJudge stopSent_;
  KeyAnswerJudge keys_;
  MotionJudge motion_;
  PendingStopJudge pendingStop_;
  FailedWaitJudge failedWaits_;
  SelfTestJudge selfTest_;
  HurriedOperator operator_;
  MachineSettings drawn_;
  bool headWasRunning_ = false;
  std::int16_t lastScreen_ = 0;
  // The screen, resume stitch and carriage as a choosing screen came up (none while off them; the
  // screen 0 once another showed or anything moved).
  struct ChoosingFrom {
    std::int16_t screen;
    std::int32_t stitch;
    std::array<std::int64_t, 2> counters, encoders;
    bool operator==(const ChoosingFrom&) const = default;
  };
  std::optional<ChoosingFrom> choosingFrom_;
  std::int64_t lastStepAt_ = 0;
  // How long the operator reads the panel before the next key.
  std::int64_t lookBeforeKeyMs_ = 500;
  // The display board's commands noted so far (SOAK_LOG=2).
  std::size_t displayNoted_ = 0;
};

}  // namespace farnolia::soak
