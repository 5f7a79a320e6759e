#pragma once

// A randomised soak of the placement and sewing road on the simulated boards and the fake
// clock. From one seed it draws the machine (the head model, tie-off passes, the automatic cut,
// the pause at trims) and works the panel as an operator does: once the screen has stood a
// moment, it presses one of the keys labelled there (mostly the one that leads on through
// placing, going to the start, sewing, stopping and resuming; else any labelled key of the
// road, Nearest Stitch, Cut Thread, Resume Here, Return to Work and the traces among them). It
// aims stops at the passes of a section's END tie-off, during the cut and just after a
// section's end, pushes the carriage by hand while the motors are off (on Motors Off now and
// then near a stitch's end), damages, drops and delays bytes on both cables, and now and then
// moves a limit switch into the carriage's way. After every step it checks what a quilter
// relies on:
//   - every sewn segment is a stitch of the table, a tie-off move between two of its points,
//     or a piece of a stitch the carriage was stopped in;
//   - no move is written to a target outside the calibrated area, and no limit switch is hit
//     but the ones the soak moved into the way;
//   - within one pass (from stitch 1 on) each stitch is sewn at most once, and the stitches
//     follow one another without a gap, also across a stop and a resume; a tie-off sews its
//     stitch over again as many times as it has passes, no more;
//   - a section whose END tie-off is sewn is finished: nothing along it is sewn again, and no
//     place is cut twice (until the operator starts over or picks where to go on);
//   - the head does not run for long on a carriage whose motors are off, and the head the run
//     starts runs only while the carriage moves (else it stitches in place): past the head
//     model's own wait after its start, no stand of more than 0.15 s before the first move,
//     nor of more than 0.3 s later in the seam (the run reads the carriage's arrival at a
//     section's end every 0.1 s before it stops the head); on the faulty link only while the
//     cables are quiet;
//   - the motors are let go only over a standing carriage (no move dropped as they go off);
//   - every seam is knotted with the head running: a section's last stitch is followed by all
//     its END tie-off passes before the seam goes on, the run cuts the thread or PATTERN DONE
//     shows, and a head that starts a seam (but for Resume No Tie Off) goes back along its
//     first piece within its START tie-off;
//   - the panel says what the machine does: no stopped screen while the carriage moves or the
//     run cuts the thread, no SEWING over an idle machine, no screen of a machine at rest
//     (READY, PATTERN DONE, TRIM PAUSE, ...) over a moving carriage, Motors Off and messages
//     that say the motors are off only with the board's motors off, and on a sound link no red
//     fault footer but the ones the soak caused itself (a limit switch it moved);
//   - a key pressed while the machine works (the carriage moves, or the sewing screen stands)
//     stops it: within 0.5 s of the key the carriage stands and the head is
//     off, and neither moves nor runs again until the operator's next key; now and then the
//     operator goes on pressing (a burst, 2 to 10 presses a second, until the next screen's
//     keys have stood 0.6-1.5 s), and the burst moves, sews and cuts nothing either (a key
//     whose own bytes a cable fault struck is no stop: the program may never have read it);
//   - at the end, the self test's rectangle is sewn whole, or stopped by a key as any stop;
//   - a key of the run pressed on a panel that stands with its label shown is answered within
//     0.3 s of the program's reading it: the panel changes, or the carriage, the head or the
//     cutter acts (on the faulty link only while the cables have been quiet a while);
//   - the program stays responsive: the event loop runs at least every few seconds of virtual
//     time, and at the end a stop key ends any run.
// The caller connects the simulated machine (fake clock on), loads the screen files, puts a
// Machines.xml into the program folder and gives the placement a picture; the soak installs
// the panel's key actions, calibrates by keys and loads its own pattern.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/front_panel_link.h"
#include "machinelink/wire_protocol.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/self_test.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/calibration.h"
#include "sewing/panel_road.h"
#include "sewing/motor_control.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "sim/sim_boards.h"
#include "stitchpath/plot_object.h"
#include "sewing/run_stop.h"
#include "shell/startup.h"

namespace farnolia::soak {

struct SoakSettings {
  std::uint64_t seed = 1;
  std::int64_t virtualMs = 240000;  // of random steps, after calibration
  std::int64_t stepMs = 100;        // one step of the soak
  bool cableFaults = true;          // dropped, damaged and delayed bytes
  bool limitHits = true;            // limit switches moved into the carriage's way
  // Now and then a stop key goes on as a burst of presses (2 to 10 a second, any key or the
  // same one) until a while after the next screen's keys stand.
  bool keyBursts = true;
  // At the end, the self test's rectangle sewn from the machine window, stopped by a key now
  // and then.
  bool selfTest = true;
  // Told every step the soak takes (keys, pushes, faults), to follow a seed that fails.
  std::function<void(const std::string&)> log;
  // With log: the motor board's commands, events and sewn path, and where the carriage stands.
  bool logBoard = false;
};

struct SoakReport {
  std::vector<std::string> violations;  // the first few of each kind, then counted
  std::map<std::string, int> violationCounts;
  // For the keys not answered in time, by kind: the longest wait until the answer came (or the
  // soak ended).
  std::map<std::string, std::int64_t> longestWaitMs;
  std::string machine;  // the head model and the sewing settings the seed drew
  int keys = 0, faults = 0, pushes = 0, limitsMoved = 0, questions = 0;
  int stitchesSewn = 0, passes = 0, runsDone = 0, sectionEndStops = 0;
  // Stop keys: keys pressed while the machine works (the carriage moves, or the sewing screen
  // stands). Of those watched to the end, the longest from the key until the
  // carriage stood with the head off, and the carriage's longest travel after the key.
  int stopKeys = 0;
  int bursts = 0, burstPresses = 0;  // bursts of presses begun as a stop, and their presses
  std::int64_t longestStopMs = 0;
  double longestTravelInches = 0;
  // The time from a key's reading to its answer, for every key whose answer was awaited: stop
  // keys and the others apart, in steps of kWaitStepMs (the last step holds the longer ones).
  static constexpr std::int64_t kWaitStepMs = 50;
  static constexpr std::size_t kWaitSteps = 21;
  std::array<int, kWaitSteps> stopKeyWaits{}, otherKeyWaits{};
  static void countWait(std::array<int, kWaitSteps>& waits, std::int64_t ms) {
    const auto step = static_cast<std::size_t>(std::max<std::int64_t>(ms, 0) / kWaitStepMs);
    ++waits[std::min(step, kWaitSteps - 1)];
  }
  bool ok() const { return violationCounts.empty(); }
  // One line of figures, for a script to add up over many seeds.
  std::string figures() const {
    const auto list = [](const std::array<int, kWaitSteps>& waits) {
      std::string text;
      for (const int count : waits) text += (text.empty() ? "" : ",") + std::to_string(count);
      return text;
    };
    int violations = 0;
    for (const auto& [kind, count] : violationCounts) violations += count;
    char travel[32];
    std::snprintf(travel, sizeof travel, "%.2f", longestTravelInches);
    return "violations=" + std::to_string(violations) + " keys=" + std::to_string(keys) +
           " stop_keys=" + std::to_string(stopKeys) + " longest_stop_ms=" +
           std::to_string(longestStopMs) + " longest_travel_in=" + travel +
           " bursts=" + std::to_string(bursts) + " burst_presses=" + std::to_string(burstPresses) +
           " stop_key_waits=" + list(stopKeyWaits) + " other_key_waits=" + list(otherKeyWaits);
  }
  std::string summary() const {
    std::string text = machine + (machine.empty() ? "" : ": ");
    text += "keys " + std::to_string(keys) + ", faults " + std::to_string(faults) +
                       ", pushes " + std::to_string(pushes) + ", limits " +
                       std::to_string(limitsMoved) + ", questions " + std::to_string(questions) +
                       ", stitches sewn " + std::to_string(stitchesSewn) + ", passes " +
                       std::to_string(passes) + ", runs done " + std::to_string(runsDone) +
                       ", stops at a section's end " + std::to_string(sectionEndStops) +
                       ", stop keys " + std::to_string(stopKeys) + ", bursts " +
                       std::to_string(bursts) + " (" + std::to_string(burstPresses) + " presses)";
    for (const auto& [kind, count] : violationCounts) {
      text += "\n  " + kind + ": " + std::to_string(count);
    }
    for (const std::string& violation : violations) text += "\n    " + violation;
    for (const auto& [kind, ms] : longestWaitMs) {
      text += "\n    longest wait, " + kind + ": " + std::to_string(ms) + " ms";
    }
    return text;
  }
};

// Message boxes answered as an operator in a hurry would: with the first button.
class HurriedOperator : public DialogBackend {
 public:
  int messageBox(const std::string& text, int style, const std::string&) override {
    ++questions;
    if (onMessage) onMessage(text);
    return msgbox::firstAnswerOf(style);
  }
  std::string openFile(const FileDialogRequest&) override { return {}; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }
  int questions = 0;
  std::function<void(const std::string&)> onMessage;  // told each message's text
};

class SewingSoak {
 public:
  SewingSoak(SimMachine& machine, SoakSettings settings)
      : machine_(machine),
        settings_(settings),
        random_(settings.seed),
        travel_(machine.motor().config().travelInches),
        burstRandom_(settings.seed * 0x9E3779B97F4A7C15ull + 74) {
    armed_ = armedFaults();
    // SOAK_LOG=1 in the environment: every step to stderr, to follow a seed that fails;
    // SOAK_LOG=2: the motor board's side besides.
    const char* wanted = std::getenv("SOAK_LOG");
    if (!settings_.log && wanted != nullptr) {
      settings_.log = [](const std::string& step) { std::fprintf(stderr, "%s\n", step.c_str()); };
      settings_.logBoard = std::string(wanted) == "2";
    }
  }

  SoakReport run() {
    DialogBackend& before = dialogBackend();
    setDialogBackend(&operator_);
    operator_.onMessage = [this](const std::string& text) {
      checkMessage(text);
      if (selfTest_) placeForTheSelfTest(text);
    };
    const MachineSettings machineBefore = machineNow();
    drawTheMachine();
    installKeyActions();
    armed_ = armedFaults();
    if (calibrateByKeys()) {
      loadPattern();
      soak();
      stopAtTheEnd();
      if (settings_.selfTest) runTheSelfTest();
    } else {
      violation("set-up", "the area could not be calibrated by keys");
    }
    report_.questions = operator_.questions;
    operator_.onMessage = nullptr;
    setMachine(machineBefore);
    setDialogBackend(&before);
    return report_;
  }

  // The soak's watch on a stop key, around a run the caller drives: `run` starts it, and the
  // key is pressed as the operator presses it once `due` says so (asked every look, inside the
  // run); the carriage and the head are looked at until `run` returns and `afterMs` more (the
  // head's stands on a standing carriage as well).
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
      followThePanel();
      checkTheStop(machine_.motor());
      checkHeadInPlace(machine_.motor());
    });
    look.setEnabled(true);
    run();
    runFor(afterMs);
    look.setEnabled(false);
    return report_;
  }

  // The segments the board logged as sewn, checked against the stitch table as the soak checks
  // them after every step: for a run the caller drove.
  const SoakReport& checkSewnPath(const std::vector<std::string>& sewnLog) {
    followTheTable();
    for (const std::string& line : sewnLog) checkSewn(line);
    return report_;
  }

 private:
  static constexpr std::size_t kShownPerKind = 5;
  // The display board's commands noted so far (SOAK_LOG=2).
  std::size_t displayNoted_ = 0;
  static constexpr std::int32_t kAnyStitchNext = -1;
  static constexpr std::int16_t kNeedleStopScreen = 65;
  // The longest wait the program makes on purpose without pumping events: the thread cut's
  // 6 s, with its tension steps.
  static constexpr std::int64_t kLongestQuietMs = 7500;
  // The longest the head may run on a standing carriage: a stitch or two after its start (past
  // the head model's own wait); mid-seam, where the run reads where the carriage arrived (every
  // 100 ms) before it stops the head at a section's end, some more.
  static constexpr std::int64_t kHeadInPlaceMs = 150;
  static constexpr std::int64_t kHeadInPlaceMidSeamMs = 300;
  // The cutter's time: the program waits that long after CUT THREAD.
  static constexpr std::int64_t kCutMs = 6000;
  // A stitch whose END tie-off goes back along the stitch before, in counts.
  static constexpr double kShortStitchCounts = 75;
  static constexpr const char* kStoppedTitle = "SEWING STOPPED";
  static constexpr const char* kMotorsOffTitle = "MOTORS OFF";
  static constexpr const char* kSewingTitle = "SEWING";
  static constexpr std::int16_t kMotorsOffScreen = 13;
  static constexpr std::int16_t kKeyTestScreen = 66;
  // The simulated board's encoders: 5120 counts in 14 in.
  static constexpr double kInchesPerEncoderCount = 14.0 / 5120;
  // A key pressed on a panel that has stood this long with the key's label shown is answered
  // within kKeyAnsweredWithinMs: the panel changes, or the carriage, the head or the cutter acts.
  static constexpr std::int64_t kStandsBeforeKeyMs = 200;
  static constexpr std::int64_t kKeyAnsweredWithinMs = 300;
  static constexpr std::int64_t kKeyPollMs = 250;
  static constexpr std::int64_t kWatchMs = 10;
  // A cut that follows the operator's Cut Thread within this time is the operator's (a Cut
  // Thread pressed while another cut runs is kept, and counts from that cut on).
  static constexpr std::int64_t kOperatorCutMs = 8000;
  // On the faulty link the answer to a key is awaited only this long after the last fault.
  static constexpr std::int64_t kLinkSettledMs = 3000;
  // How long a screen may stand over a machine doing other than it says (as a screen is drawn).
  static constexpr std::int64_t kStillScreenMs = 500;
  // A stop key: the carriage stands with the head off this soon after it, and a stand counts
  // once it has held this long (a gap between the moves written is none).
  static constexpr std::int64_t kStandsAfterStopMs = 500;
  static constexpr std::int64_t kStandsForMs = 150;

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
    return {machine_.motor().config().headModel, SewParameters.tieOffs, SewParameters.TrimPause,
            autoTrimCut};
  }

  void setMachine(const MachineSettings& settings) {
    machine_.motor().setHeadModel(settings.headModel);
    sewModelCode = std::to_string(settings.headModel);
    SewParameters.tieOffs = settings.tieOffs;
    SewParameters.TrimPause = settings.trimPause;
    autoTrimCut = settings.autoCut;
  }

  void drawTheMachine() {
    drawn_.headModel = kHeadModels[static_cast<std::size_t>(chance(static_cast<int>(kHeadModels.size())))];
    drawn_.tieOffs = static_cast<std::int16_t>(chance(6));
    drawn_.autoCut = chance(2) == 0 ? -1 : 0;
    drawn_.trimPause = chance(3) == 0 ? 1 : 0;
    setMachine(drawn_);
    report_.machine = "head " + std::to_string(drawn_.headModel) + ", " +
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
    machine_.display().pressKey(key);
    runFor(1000);
  }

  bool calibrateByKeys() {
    setKeyPollEnabled(true);
    motorFineScale = 1;
    calCheck(1);
    if (currentScreen != kCalibrationScreen) return false;
    machine_.motor().pushCarriage(-3, -3);
    press(1);
    machine_.motor().pushCarriage(10000 * 14.0 / 5120, 7000 * 14.0 / 5120);
    press(8);
    area_ = calibratedCountArea();
    return currentScreen == kMainScreen && area_.valid;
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
    step.setInterval(settings_.stepMs);
    lastStepAt_ = tickCount();
    step.onTick([this] { randomStep(); });
    step.setEnabled(true);
    // The panel and a key's answer are watched closer than a step, also while an action runs.
    Timer watch;
    watch.setInterval(kWatchMs);
    watch.onTick([this] { watchThePanel(); });
    watch.setEnabled(true);
    const std::int64_t until = tickCount() + settings_.virtualMs;
    while (tickCount() < until) {
      pumpEvents();
      checkProperties();
    }
    watch.setEnabled(false);
    step.setEnabled(false);
    endFaults();
  }

  void randomStep() {
    const std::int64_t now = tickCount();
    if (now - lastStepAt_ > kLongestQuietMs) {
      violation("unresponsive", "no event for " + std::to_string(now - lastStepAt_) +
                                    " ms of virtual time before " + std::to_string(now));
    }
    lastStepAt_ = now;
    checkProperties();
    if (faultsEndAt_ != 0 && now >= faultsEndAt_) endFaults();
    if (limitRestoreAt_ != 0 && now >= limitRestoreAt_) restoreLimits();
    if (sectionEndStopAt_ != 0 && now >= sectionEndStopAt_) stopAtASectionsEnd();
    // The operator's hands are on the burst of presses: no other key, push or fault meanwhile.
    if (burst_) return;
    const int dice = chance(1000);
    if (dice < 80) {
      // A run left to sew now and then gets to the ends of its sections.
      if (currentScreen != kSewingScreen || chance(4) == 0) pressOnTheScreen();
    } else if (dice < 100) {
      if (settings_.cableFaults) injectFault();
    } else if (dice < 105) {
      if (settings_.limitHits) moveALimitIntoTheWay();
    } else if (dice < 125) {
      pushByHand();
    }
  }

  int chance(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  double between(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  // The key that leads on along the road from the screen shown, or 0 for none.
  int roadKey() {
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
    if (!panelStandsFor(lookBeforeKeyMs_)) return;
    const int key = chooseKey();
    if (key == 0) return;
    lookBeforeKeyMs_ = 200 + chance(2500);
    // On a point screen the carriage goes to the point first, by hand.
    if (currentScreen >= kOnePointScreen && currentScreen <= kMultiPointScreen && key != 8 &&
        key != 4 && key != 7) {
      pushByHand();
    }
    pressAsOperator(key, "");
    maybeBurstOn(key);
  }

  int chooseKey() {
    std::vector<int> offered;
    for (int key = 1; key <= 8; ++key) {
      const KeyBinding* binding = findKeyBinding(currentScreen, key);
      if (labelShown(key) && !keptOff(binding)) {
        offered.push_back(key);
      }
    }
    if (offered.empty()) return 0;
    const int road = roadKey();
    if (chance(10) < 6 && std::find(offered.begin(), offered.end(), road) != offered.end()) {
      return road;
    }
    return offered[static_cast<std::size_t>(chance(static_cast<int>(offered.size())))];
  }

  // The screens of the run, from the ready screen on: going to the start, sewing, stopping,
  // cutting, the bobbin, picking where to go on and resuming, the traces. Their keys start or
  // stop work on the machine, and the soak awaits their answer.
  static bool onTheRun(std::int16_t screen) {
    static const std::set<std::int16_t> kRun = {1,  3,  9,  13, 17, 19, 28, 32,
                                                49, 52, 53, 55, 56, 57, 62, 65};
    return kRun.count(screen) != 0;
  }

  bool labelShown(int key) const {
    const SimKeyLabel& label = machine_.display().screen().keys[static_cast<std::size_t>(key - 1)];
    return label.enabled && !trimmedText(label.lines[0] + label.lines[1]).empty();
  }

  // A key pressed by the operator; on a panel that stands with the key's label shown, its
  // answer is awaited (checkKeyAnswered).
  void pressAsOperator(int key, const std::string& why) {
    const KeyBinding* binding = findKeyBinding(currentScreen, key);
    const std::string action = binding != nullptr && binding->action != nullptr ? binding->action : "";
    const bool standing = labelShown(key) && panelStandsFor(kStandsBeforeKeyMs);
    const bool stops = machineWorks();
    const ArmedFaults before = armedFaults();
    if (!machine_.display().pressKey(key)) return;
    ++report_.keys;
    // A key whose own bytes a fault on the display cable struck (lost, damaged, split or held
    // back) may never reach the program, or reach it as another key: no stop to await.
    if (keyStruck(before)) {
      stopWatched_.reset();
      note("key " + std::to_string(key) + " on screen " + std::to_string(currentScreen) +
           ": its bytes struck by the fault on the display cable");
      return;
    }
    if (action == "cutThread") operatorCutsUntil_.push_back(tickCount() + kOperatorCutMs);
    watchTheStopOf(key, stops);
    if (standing && onTheRun(currentScreen) && linkQuiet() && !stopAlreadyShown()) {
      awaitAnswer(key, action, stops);
    }
    note("key " + std::to_string(key) + " on screen " + std::to_string(currentScreen) + " " +
         action + (why.empty() ? "" : ": " + why));
  }

  void pushByHand() {
    SimMotorBoard& motor = machine_.motor();
    // Pushing a running head would sew by hand: the operator's doing, not the program's.
    if (motor.engaged() || motor.headRunning()) return;
    // Somewhere inside the calibrated area (origin 9 in from the back-left corner), or on the
    // Motors Off screen now and then near a stitch's end, for the nearest stitch to find.
    const std::array<double, 2> at = motor.positionInches();
    double x = between(10, 34);
    double y = between(10, 26);
    if (currentScreen == kMotorsOffScreen && lastStitch > 0 && chance(2) == 0) {
      const std::array<double, 2> near = nearAStitchsEnd(motor);
      x = at[0] + near[0];
      y = at[1] + near[1];
    }
    if (motor.pushCarriage(x - at[0], y - at[1])) {
      ++report_.pushes;
      lastPosition_ = motor.positionInches();  // the operator's push, not the program's move
      // Nor part of a stop's travel: the stop is measured from where the push left it.
      if (stopWatched_) {
        stopWatched_->from[0] += lastPosition_[0] - at[0];
        stopWatched_->from[1] += lastPosition_[1] - at[1];
      }
      // Pushed while a key's action runs (the motors not yet engaged for its move): the action
      // finds the carriage elsewhere than it just read it, and says so.
      if (machineBusy()) pushedDuringAnActionAt_ = tickCount();
      note("push to " + std::to_string(x) + ", " + std::to_string(y) + " in");
    }
  }

  // The push, in inches, that brings the carriage within a few counts of a stitch's end: the
  // pattern's last, the last sewn, or any. The stitch table counts from where the encoders
  // count.
  std::array<double, 2> nearAStitchsEnd(SimMotorBoard& motor) {
    std::int32_t stitch = 1 + chance(lastStitch);
    const int pick = chance(3);
    if (pick == 0) stitch = lastStitch;
    if (pick == 1 && lastSewn_ > 0) stitch = lastSewn_;
    const double countsPerInch = motor.config().fineScale ? 8000.0 / 7 : 4000.0 / 7;
    const std::array<std::int64_t, 2> encoder = motor.encoderCounts();
    std::array<double, 2> push{};
    for (int axis = 0; axis < 2; ++axis) {
      const double target = static_cast<double>(sewStitchTable(stitch, 3 + axis) - 20 + chance(41));
      push[static_cast<std::size_t>(axis)] =
          target / countsPerInch - static_cast<double>(encoder[static_cast<std::size_t>(axis)]) *
                                       kInchesPerEncoderCount;
    }
    return push;
  }

  // Once a section's END tie-off is sewn, half the time a stop key follows a little later: in
  // the head's wait after the trim, the wait before the automatic cut, the cut, or as the
  // pattern ends.
  void maybeStopAtTheEndOf(std::int32_t trim) {
    if (chance(2) != 0) return;
    sectionEndStopAt_ = tickCount() + (chance(3) != 0 ? chance(2500) : 2500 + chance(7000));
    note("a stop planned at the end of the section ending at stitch " + std::to_string(trim));
  }

  void stopAtASectionsEnd() {
    sectionEndStopAt_ = 0;
    stopNow("a stop at a section's end");
  }

  // A stop key, when the sewing screen is up.
  void stopNow(const std::string& why) {
    if (currentScreen != kSewingScreen) return;
    const int keysBefore = report_.keys;
    const int key = 1 + chance(8);
    pressAsOperator(key, why);
    if (report_.keys != keysBefore) {
      ++report_.sectionEndStops;
      maybeBurstOn(key);
    }
  }

  // ---- Bursts of presses -------------------------------------------------------------------

  // An operator who wants the machine to stop presses again and again: now and then a stop key
  // just pressed (and watched) goes on as a burst, the same key or any, 2 to 10 presses a
  // second, until the next screen's keys have stood a while (0.6-1.5 s). Drawn apart from the
  // soak's other steps, so that a seed runs as before up to its first burst.
  void maybeBurstOn(int key) {
    if (!settings_.keyBursts || !stopWatched_ || stopWatched_->at != tickCount() || burst_ ||
        burstChance(4) != 0) {
      return;
    }
    KeyBurst burst;
    burst.key = burstChance(5) < 3 ? key : 0;
    burst.everyMs = 100 + burstChance(401);
    burst.nextAt = tickCount() + burst.everyMs;
    burst.keysStandMs = 600 + burstChance(901);
    burst.keysBefore = shownKeys_;
    burst_ = burst;
    ++report_.bursts;
    note("a burst of presses on " + (burst.key != 0 ? "key " + std::to_string(key) : "any key") +
         " every " + std::to_string(burst.everyMs) + " ms, until the keys have stood " +
         std::to_string(burst.keysStandMs) + " ms");
  }

  int burstChance(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(burstRandom_);
  }

  // Presses the burst's next key when due; ends the presses once the screen's keys have stood
  // long enough over a machine at rest, and the watch a while after the last press (a key read
  // late acts by then). A key whose bytes a cable fault struck, or a stop no longer watched
  // (the cables not quiet), ends the burst unjudged.
  void followTheBurst() {
    if (!burst_) return;
    KeyBurst& burst = *burst_;
    const std::int64_t now = tickCount();
    if (!stopWatched_) {
      note("the burst ends unjudged");
      burst_.reset();
      return;
    }
    if (burst.pressing && now >= burst.nextAt) {
      const bool keysStood = shownKeys_ != burst.keysBefore &&
                             now - keysShownSince_ >= burst.keysStandMs && !machineWorks();
      if (keysStood || now - stopWatched_->at > kLongestBurstMs) {
        burst.pressing = false;
        note("the burst ends after " + std::to_string(burst.presses) + " presses");
      } else {
        const int key = burst.key != 0 ? burst.key : 1 + burstChance(8);
        const KeyBinding* binding = findKeyBinding(currentScreen, key);
        const bool cuts = binding != nullptr && binding->action != nullptr &&
                          std::string(binding->action) == "cutThread";
        const ArmedFaults before = armedFaults();
        if (machine_.display().pressKey(key)) {
          // Should it act, its cut is the operator's (as much a fault of the burst).
          if (cuts) operatorCutsUntil_.push_back(now + kOperatorCutMs);
          ++report_.keys;
          ++report_.burstPresses;
          ++burst.presses;
          burst.lastAt = now;
          note("burst: key " + std::to_string(key) + " on screen " + std::to_string(currentScreen));
          if (keyStruck(before)) {
            stopWatched_.reset();
            burst_.reset();
            return;
          }
        }
        burst.nextAt = now + burst.everyMs;
      }
    }
    if (!burst.pressing && now - burst.lastAt > kBurstAftermathMs) {
      note("the burst's watch ends");
      stopWatched_.reset();
      burst_.reset();
    }
  }

  void note(const std::string& step) {
    if (settings_.log) settings_.log(std::to_string(tickCount()) + " ms: " + step);
  }

  void injectFault() {
    ++report_.faults;
    lastFaultAt_ = tickCount();
    const bool display = chance(3) == 0;
    if (display) displayDamagedSinceTitle_ = true;
    SimBoard& board = display ? static_cast<SimBoard&>(machine_.display())
                              : static_cast<SimBoard&>(machine_.motor());
    SimFaults& faults = board.faults();
    std::string what;
    switch (chance(5)) {
      case 0:
        faults.dropSentBytes = 1 + chance(17);
        what = std::to_string(faults.dropSentBytes) + " sent bytes dropped";
        break;
      case 1:
        faults.corruptSentByte = chance(17);
        what = "sent byte " + std::to_string(faults.corruptSentByte) + " damaged";
        break;
      case 2:
        faults.corruptReceivedByte = chance(24);
        what = "received byte " + std::to_string(faults.corruptReceivedByte) + " damaged";
        break;
      case 3:
        faults.splitAnswerAt = 1 + chance(15);
        faults.splitDelayMs = 50 + chance(400);
        what = "answer split at " + std::to_string(faults.splitAnswerAt) + " for " +
               std::to_string(faults.splitDelayMs) + " ms";
        break;
      default:
        faults.sendDelayMs = 50 + chance(700);
        faultsEndAt_ = tickCount() + 500 + chance(3000);
        what = "sent bytes delayed " + std::to_string(faults.sendDelayMs) + " ms";
        break;
    }
    note(std::string("fault on the ") + (display ? "display" : "motor") + " cable: " + what);
    armed_ = armedFaults();
  }

  void endFaults() {
    // Bytes held back until now are still on their way: the cables count as quiet from here.
    if (faultsEndAt_ != 0) lastFaultAt_ = tickCount();
    for (SimBoard* board : {static_cast<SimBoard*>(&machine_.motor()),
                            static_cast<SimBoard*>(&machine_.display())}) {
      board->faults() = SimFaults{};
    }
    armed_ = armedFaults();
    faultsEndAt_ = 0;
  }

  // The faults armed on both cables that wait for the next bytes to strike: what is lost,
  // damaged or split is counted down or cleared as it strikes.
  using ArmedFaults = std::array<int, 8>;
  ArmedFaults armedFaults() {
    const SimFaults& m = machine_.motor().faults();
    const SimFaults& d = machine_.display().faults();
    return {m.dropSentBytes, m.corruptSentByte, m.corruptReceivedByte, m.splitAnswerAt,
            d.dropSentBytes, d.corruptSentByte, d.corruptReceivedByte, d.splitAnswerAt};
  }

  // Whether a fault on the cables struck the key just pressed: one armed before it was used up
  // by its bytes, or what the display board sends is held back. The cables count as faulty
  // from then on.
  bool keyStruck(const ArmedFaults& before) {
    const bool struck = settings_.cableFaults &&
                        (armedFaults() != before || machine_.display().faults().sendDelayMs != 0);
    faultStruck();
    if (struck) lastFaultAt_ = tickCount();
    return struck;
  }

  // Whether an armed fault struck since the last look: a fault counts from when it struck, not
  // from when it was armed (it may wait long for bytes to strike, a key's among them).
  bool faultStruck() {
    const ArmedFaults now = armedFaults();
    const bool struck = settings_.cableFaults && now != armed_;
    if (struck) lastFaultAt_ = tickCount();
    armed_ = now;
    return struck;
  }

  // A limit switch moved to just past the carriage (right or front), as a frame knocked out
  // of place; back where it belongs a few seconds later.
  void moveALimitIntoTheWay() {
    if (limitRestoreAt_ != 0) return;
    SimMotorBoard& motor = machine_.motor();
    const std::array<double, 2> at = motor.positionInches();
    if (chance(2) == 0) {
      motor.setTravelInches({at[0] + between(0.2, 2), travel_[1]});
    } else {
      motor.setTravelInches({travel_[0], at[1] + between(0.2, 2)});
    }
    ++report_.limitsMoved;
    note("limit switch moved into the way");
    limitRestoreAt_ = tickCount() + 1000 + chance(4000);
  }

  // A hit the moved switch made shortly before it went back is still the soak's doing.
  void restoreLimits() {
    machine_.motor().setTravelInches(travel_);
    note("limit switch back in place");
    limitRestoreAt_ = 0;
    limitGraceUntil_ = tickCount() + 1000;
  }

  // ---- The properties ----------------------------------------------------------------------

  void violation(const std::string& kind, const std::string& what) {
    note("VIOLATION " + kind + ": " + what);
    const int count = ++report_.violationCounts[kind];
    if (static_cast<std::size_t>(count) <= kShownPerKind) {
      report_.violations.push_back(kind + ": " + what + " (screen " +
                                   std::to_string(currentScreen) + ", at " +
                                   std::to_string(tickCount()) + " ms)");
    }
  }

  using Segment = std::array<std::int64_t, 4>;
  static Segment stitchSegment(std::int32_t i) {
    return {sewStitchTable(i, 1), sewStitchTable(i, 2), sewStitchTable(i, 3),
            sewStitchTable(i, 4)};
  }
  static Segment reversed(const Segment& s) { return {s[2], s[3], s[0], s[1]}; }

  // The stitches by segment, the tie-off moves (by the stitch they go over) and the last stitch
  // of each stitch's section, built again when the table changed.
  void followTheTable() {
    std::uint64_t hash = static_cast<std::uint64_t>(lastStitch);
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      for (int column = 1; column <= 5; ++column) {
        hash = hash * 1000003u + static_cast<std::uint64_t>(sewStitchTable(i, column));
      }
    }
    if (hash == tableHash_) return;
    tableHash_ = hash;
    stitchOf_.clear();
    tieOffMoveOver_.clear();
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const Segment s = stitchSegment(i);
      stitchOf_.emplace(s, i);
      tieOffMoveOver_.emplace(reversed(s), i);
      // An END tie-off at a short stitch goes back along the stitch before, and on to the end.
      if (i > 1) {
        const Segment back = {s[2], s[3], sewStitchTable(i - 1, 1), sewStitchTable(i - 1, 2)};
        tieOffMoveOver_.emplace(back, i);
        tieOffMoveOver_.emplace(reversed(back), i);
      }
    }
    sectionEndOf_.assign(static_cast<std::size_t>(std::max(lastStitch, 0)) + 1, 0);
    for (std::int32_t i = lastStitch; i >= 1; --i) {
      const bool ends = i == lastStitch || sewStitchTable(i, 5) < 0;  // the last, or a trim
      sectionEndOf_[static_cast<std::size_t>(i)] =
          ends ? i : sectionEndOf_[static_cast<std::size_t>(i) + 1];
    }
    newPass(0);
  }

  std::int32_t sectionEndOf(std::int32_t i) const {
    return i >= 1 && static_cast<std::size_t>(i) < sectionEndOf_.size()
               ? sectionEndOf_[static_cast<std::size_t>(i)]
               : 0;
  }

  std::int32_t tieOffMoveOver(const Segment& segment) const {
    const auto found = tieOffMoveOver_.find(segment);
    return found == tieOffMoveOver_.end() ? 0 : found->second;
  }

  // The stitch after `after` that the board logs when sewn: one of no length moves nothing.
  static std::int32_t nextSewable(std::int32_t after) {
    std::int32_t i = after + 1;
    while (i < lastStitch) {
      const Segment s = stitchSegment(i);
      if (s[0] != s[2] || s[1] != s[3]) break;
      ++i;
    }
    return i;
  }

  // The stitch the pass goes on with.
  std::int32_t nextInPass() const { return nextSewable(std::max(lastSewn_, 0)); }

  // While a START tie-off may be sewn, a segment back along the stitch the run goes on from (the
  // last sewn, or the next), or while an END tie-off may, back along the section's last stitch:
  // a pass of that tie-off, though the table may hold the same segment as a stitch of its own
  // (a pattern that comes back along its first stitch). 0 for none.
  std::int32_t tieOffPassBack(const Segment& segment) const {
    const bool startTieOff = startSegmentsLeft_ > 0;
    const bool endTieOff = lastSewn_ > 0 && endsItsSection(lastSewn_) &&
                           endTieOffPasses_ < SewParameters.tieOffs;
    if (!startTieOff && !endTieOff) return 0;
    for (const std::int32_t at : {lastSewn_, startTieOff ? nextInPass() : lastSewn_,
                                  startTieOff ? startedAt_ : lastSewn_}) {
      if (at < 1 || at > lastStitch) continue;
      const Segment s = stitchSegment(at);
      if (segment[0] == s[2] && segment[1] == s[3] && segment[2] == s[0] && segment[3] == s[1]) {
        return at;
      }
    }
    return 0;
  }

  // The stitch a sewn segment is, 0 for none. A table that goes over the same stitches twice
  // the same way (out, back and out again) holds the segment more than once: the one that comes
  // next in the pass, else the first.
  std::int32_t stitchSewnAs(const Segment& segment) const {
    const auto [first, last] = stitchOf_.equal_range(segment);
    for (auto it = first; it != last; ++it) {
      if (it->second == nextInPass()) return it->second;
    }
    return first == last ? 0 : first->second;
  }

  // A pass from stitch 1, or from where the operator picked: what was finished or cut before
  // may be sewn and cut again.
  void newPass(std::int32_t first) {
    note(first == kAnyStitchNext ? "a new pass, from where the operator picked"
                                 : "a new pass, from stitch " + std::to_string(first + 1));
    sewnInPass_.assign(static_cast<std::size_t>(std::max(lastStitch, 0)) + 1, 0);
    lastSewn_ = first;
    knotDue_ = 0;
    finishedEnds_.clear();
    cutPlaces_.clear();
    endTieOffPasses_ = 0;
  }

  // The segments a START tie-off and the first move after it sew on their stitch: its passes go
  // to the stitch's end and back (the first from where the carriage stands), and after an even
  // number the first move sews the stitch once more from its start.
  static int startTieOffSegments(int passes) {
    return passes <= 0 ? 0 : (passes % 2 != 0 ? passes : passes + 1);
  }
  // The same from the stitch's end: the passes go to its start and back.
  static int startTieOffSegmentsFromTheEnd(int passes) {
    return passes <= 0 ? 0 : (passes % 2 != 0 ? passes + 1 : passes);
  }

  // Resume No Tie Off as the program carries it out, not as its key was pressed: a key pressed
  // while another action runs may be kept to act after it, and keys pressed after that one do
  // not act. Its first head start sews no START tie-off; a resume that never starts the head
  // leaves nothing asked.
  void followResumeWithoutTieOff() {
    const bool running = noTieOffFlag == 1;
    if (running && !noTieOffRunning_) noTieOffAsked_ = true;
    if (!running) noTieOffAsked_ = false;
    noTieOffRunning_ = running;
  }

  // The head started: a START tie-off may come first (unless the operator resumed without one:
  // the loop's stitches then use up what is left for it), and an END tie-off that follows is
  // counted from its first pass.
  void headStarted() {
    firstPieceOfTheHead_ = true;
    settleEndPassesTakenForStart();
    startSegmentsLeft_ = startTieOffSegments(SewParameters.tieOffs);
    endTieOffPassesBefore_ = std::exchange(endTieOffPasses_, 0);
    // One pass of a START tie-off only sews its stitch: from two on, one goes back.
    seamStart_ = SeamStart{};
    startTieOffAsked_ = !noTieOffAsked_;
    startedAt_ = resumeStitch;
    seamStart_.judged = std::exchange(noTieOffAsked_, false) || SewParameters.tieOffs < 2;
    startedSinceTheStart_ = std::exchange(nothingSewnSinceTheStart_, false);
    // Started on the end of its stitch, the START tie-off's passes go back along it first: an
    // odd number ends on the stitch's start, and the first move sews it once more.
    if (startTieOffAsked_ && startSegmentsLeft_ > 0 && carriageAtTheEndOf(startedAt_)) {
      startSegmentsLeft_ = startTieOffSegmentsFromTheEnd(SewParameters.tieOffs);
    }
  }

  // Whether the motor counters stand on the end of stitch i: a move there moves nothing, and
  // the board logs no piece for it.
  bool carriageAtTheEndOf(std::int32_t i) {
    if (i < 1 || i > lastStitch) return false;
    const std::array<std::int64_t, 2> at = machine_.motor().motorCounters();
    return at[0] == sewStitchTable(i, 3) && at[1] == sewStitchTable(i, 4);
  }

  // ---- The knots -----------------------------------------------------------------------------

  // The head's first pieces of a seam: a START tie-off goes back along the first within its
  // passes, an END tie-off's rest (a resume on it) goes back along it too. A seam begun
  // without going back has no knot at its start.
  void followSeamStart(const Segment& piece, const std::string& line) {
    if (seamStart_.judged) return;
    if (!seamStart_.first) {
      seamStart_.first = piece;
      return;
    }
    if (goesBackAlong(piece, *seamStart_.first)) {
      seamStart_.judged = true;
      return;
    }
    if (++seamStart_.pieces > 2 * SewParameters.tieOffs + 2) {
      violation("seam begun without its START tie-off", line);
      seamStart_.judged = true;
    }
  }

  // Whether the piece goes the other way along the same line as `first`: the ends of the
  // shorter lie within 2 counts of the longer one's line (a short first piece, from where a
  // stop left the carriage to its stitch's end, gives no direction of its own to go by).
  static bool goesBackAlong(const Segment& piece, const Segment& first) {
    const double fx = static_cast<double>(first[2] - first[0]);
    const double fy = static_cast<double>(first[3] - first[1]);
    const double px = static_cast<double>(piece[2] - piece[0]);
    const double py = static_cast<double>(piece[3] - piece[1]);
    if (fx * px + fy * py >= 0) return false;
    const bool pieceLonger = std::hypot(px, py) > std::hypot(fx, fy);
    const Segment& longer = pieceLonger ? piece : first;
    const Segment& shorter = pieceLonger ? first : piece;
    return distanceToLine(shorter[0], shorter[1], longer) <= 2 &&
           distanceToLine(shorter[2], shorter[3], longer) <= 2;
  }

  // Distance in counts from (x, y) to the line through the segment's ends.
  static double distanceToLine(std::int64_t x, std::int64_t y, const Segment& s) {
    const double dx = static_cast<double>(s[2] - s[0]);
    const double dy = static_cast<double>(s[3] - s[1]);
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(static_cast<double>(x - s[0]), static_cast<double>(y - s[1]));
    return std::abs(dx * static_cast<double>(y - s[1]) - dy * static_cast<double>(x - s[0])) /
           length;
  }

  // A section's last stitch is sewn: its END tie-off is due, all its passes with the head
  // running, before the seam goes on, the thread is cut or the pattern is done. Now and then
  // a stop is aimed at one of its passes.
  void endKnotDue(std::int32_t i) {
    knotDue_ = i;
    knotPasses_ = 0;
    stopInKnotAfter_ = chance(3) == 0 ? chance(SewParameters.tieOffs) : -1;
    stopInTheKnot();
  }

  // A tie-off pass over stitch i (a START tie-off's at a section's last stitch count as well).
  void knotPassSewn(std::int32_t i) {
    if (knotDue_ == 0 || i != knotDue_) return;
    if (++knotPasses_ >= SewParameters.tieOffs) {
      knotDue_ = 0;
      return;
    }
    stopInTheKnot();
  }

  void stopInTheKnot() {
    if (stopInKnotAfter_ != knotPasses_) return;
    stopInKnotAfter_ = -1;
    stopNow("a stop in pass " + std::to_string(knotPasses_ + 1) + " of the END tie-off at stitch " +
            std::to_string(knotDue_));
  }

  // The START segments sewn over the knot due since a resume on its END tie-off (after the rest
  // of a pass the stop cut short) were its passes, when the seam goes on without more.
  void settleEndPassesTakenForStart() {
    const auto [knot, startSegments] = std::exchange(endPassesTakenForStart_, {0, 0});
    if (knot == 0 || knot != knotDue_) return;
    const int taken = startSegments - startSegmentsLeft_;
    knotPasses_ += taken;
    endTieOffPasses_ += taken;
    if (knotPasses_ >= SewParameters.tieOffs) {
      knotDue_ = 0;
      sectionTiedOffAt(knot);
    }
  }

  // The seam goes on elsewhere, or its thread is cut by the run: the END tie-off due is sewn.
  void checkKnotMade(const std::string& how) {
    settleEndPassesTakenForStart();
    if (knotDue_ == 0) return;
    violation("section end left without its knot",
              how + " after " + std::to_string(knotPasses_) + " of " +
                  std::to_string(SewParameters.tieOffs) + " passes sewn at stitch " +
                  std::to_string(knotDue_));
    knotDue_ = 0;
  }

  // PATTERN DONE: the pattern's end is knotted, also after a resume from a stitch the operator
  // picked that sewed nothing.
  void checkTheLastEndIsKnotted() {
    if (SewParameters.tieOffs <= 0) return;
    settleEndPassesTakenForStart();
    if (knotDue_ != 0) {
      violation("pattern done over an unknotted end",
                std::to_string(knotPasses_) + " of " + std::to_string(SewParameters.tieOffs) +
                    " passes sewn at stitch " + std::to_string(knotDue_));
      knotDue_ = 0;
    } else if (resumeChosenByHand_ && finishedEnds_.count(sectionEndOf(lastStitch)) == 0) {
      violation("pattern done over an unknotted end",
                "resumed from a stitch picked by hand, nothing sewn since");
    }
  }

  // The piece that goes on from where a stop left the carriage part way along a move, the same
  // way along the same line: the rest of that move, which the two make whole.
  std::optional<Segment> restOfTheInterruptedMove(const Segment& piece) const {
    if (!interrupted_) return std::nullopt;
    const Segment& before = *interrupted_;
    if (before[2] != piece[0] || before[3] != piece[1]) return std::nullopt;
    const double dx1 = static_cast<double>(before[2] - before[0]);
    const double dy1 = static_cast<double>(before[3] - before[1]);
    const double dx2 = static_cast<double>(piece[2] - piece[0]);
    const double dy2 = static_cast<double>(piece[3] - piece[1]);
    const double length = std::hypot(dx1, dy1) + std::hypot(dx2, dy2);
    if (dx1 * dx2 + dy1 * dy2 < 0 || std::abs(dx1 * dy2 - dy1 * dx2) > 2 * length) {
      return std::nullopt;
    }
    return Segment{before[0], before[1], piece[2], piece[3]};
  }

  static bool endsAt(const Segment& piece, const Segment& stitch) {
    return piece[2] == stitch[2] && piece[3] == stitch[3];
  }

  // Distance in counts from (x, y) to the stitch's line between its ends.
  static double distanceToStitch(std::int64_t x, std::int64_t y, const Segment& s) {
    const double dx = static_cast<double>(s[2] - s[0]);
    const double dy = static_cast<double>(s[3] - s[1]);
    const double px = static_cast<double>(x - s[0]);
    const double py = static_cast<double>(y - s[1]);
    const double length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0 : std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
    return std::hypot(px - t * dx, py - t * dy);
  }

  // The stitch a piece of seam lies on (both ends within 2 counts of it), 0 for none. Where
  // stitches overlap (a pattern that runs over itself), one the piece ends with: the one that
  // comes next in the pass, else the first.
  std::int32_t stitchHolding(const Segment& piece) const {
    std::int32_t holding = 0, endingWith = 0;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const Segment s = stitchSegment(i);
      if (distanceToStitch(piece[0], piece[1], s) > 2 ||
          distanceToStitch(piece[2], piece[3], s) > 2) {
        continue;
      }
      if (endsAt(piece, s)) {
        if (i == nextInPass()) return i;
        if (endingWith == 0) endingWith = i;
      }
      if (holding == 0) holding = i;
    }
    return endingWith != 0 ? endingWith : holding;
  }

  // The stitch a tie-off move goes over, when the piece lies on that move; 0 for none.
  std::int32_t tieOffMoveHolding(const Segment& piece) const {
    for (const auto& [move, over] : tieOffMoveOver_) {
      if (distanceToStitch(piece[0], piece[1], move) <= 2 &&
          distanceToStitch(piece[2], piece[3], move) <= 2) {
        return over;
      }
    }
    return 0;
  }

  static std::optional<Segment> sewnSegment(const std::string& line) {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const char* form = line.rfind("sew ", 0) == 0 ? "sew %lld,%lld -> %lld,%lld"
                                                   : "hand sew (encoder) %lld,%lld -> %lld,%lld";
    if (std::sscanf(line.c_str(), form, &x0, &y0, &x1, &y1) != 4) return std::nullopt;
    return Segment{x0, y0, x1, y1};
  }

  void checkSewn(const std::string& line) {
    if (line.rfind("cut at ", 0) == 0) {
      // The operator cut the thread on an END tie-off left short: the resume sews it whole.
      if (knotDue_ != 0 && operatorCutAsked()) endTieOffWholeAt_ = knotDue_;
      // A cut before anything is sewn from where the operator picked to go on (a section's end)
      // belongs to that pass, where a place cut before may be cut again.
      if (std::exchange(resumeChosenByHand_, false)) newPass(kAnyStitchNext);
      checkCut(line);
      return;
    }
    if (line.rfind("sew ", 0) != 0 && line.rfind("hand sew", 0) != 0) return;
    std::optional<Segment> segment = sewnSegment(line);
    if (!segment) return;
    // Thread sewn since a cut makes a new end there, which the run may cut again (an END
    // tie-off's pass that comes back to where the operator cut).
    cutPlaces_.clear();
    followSeamStart(*segment, line);
    if (resumeChosenByHand_) {
      // The operator picked where to go on: any stitch may come next, sewn or not. Picked on
      // the END tie-off that was due (back where the stop left it), its passes go on; a stop
      // that cut a pass short leaves them to go on from where it stood, and a piece begun
      // elsewhere along them (the stitch sewn again from its start) is no part of them.
      const std::int32_t knot = knotDue_;
      const int knotPasses = knotPasses_;
      const bool fromTheStop = !interrupted_ || ((*interrupted_)[2] == (*segment)[0] &&
                                                 (*interrupted_)[3] == (*segment)[1]);
      newPass(kAnyStitchNext);
      resumeChosenByHand_ = false;
      if (knot != 0 && fromTheStop &&
          (tieOffMoveOver(*segment) == knot || tieOffMoveHolding(*segment) == knot)) {
        lastSewn_ = knot;
        sewnInPass_[static_cast<std::size_t>(knot)] = 1;
        knotDue_ = knot;
        knotPasses_ = knotPasses;
      }
    } else if (startedAtTheStart_) {
      newPass(0);
    }
    startedAtTheStart_ = false;
    if (std::exchange(firstPieceOfTheHead_, false)) endTieOffBegunAtTheEnd(*segment);
    // A tie-off pass the stop cut short and the resume finished is one pass: the head started
    // again for the rest of the END tie-off, with no START tie-off.
    const std::optional<Segment> restOf = restOfTheInterruptedMove(*segment);
    interrupted_.reset();
    if (!restOf && backAlongAShortEndCutShort(*segment)) {
      interrupted_ = *segment;
      return;
    }
    // A move cut short again: from where its first piece began (two stops in one pass).
    const Segment sewnSoFar = restOf ? *restOf : *segment;
    // An END tie-off's even passes run the stitch's own way: the rest of one is the stitch, and
    // the resume may go on with the END tie-off's passes alone, or sew a START tie-off first
    // (a double knot). Counted as the START tie-off's, its segments are the END tie-off's
    // should the seam go on before that is knotted.
    if (restOf && knotDue_ != 0 && knotDue_ == lastSewn_ && stitchSewnAs(*restOf) == knotDue_ &&
        startSegmentsLeft_ > 0) {
      endPassesTakenForStart_ = {knotDue_, startSegmentsLeft_};
    }
    if (restOf && stitchSewnAs(*restOf) == 0 && tieOffMoveOver(*restOf) != 0) {
      segment = restOf;
      startSegmentsLeft_ = 0;
      endTieOffPasses_ = endTieOffPassesBefore_;
    }
    std::int32_t i = tieOffPassBack(*segment);
    if (i == 0) i = stitchSewnAs(*segment);
    std::int32_t tieOffOver = i == 0 ? tieOffMoveOver(*segment) : 0;
    bool whole = true;
    if (i == 0 && tieOffOver == 0) {
      // A stitch the carriage was stopped in (a limit, a stop key) is finished from there.
      i = stitchHolding(*segment);
      if (i == 0) {
        // Or a piece of a tie-off move the carriage was stopped in.
        const std::int32_t over = tieOffMoveHolding(*segment);
        if (over == 0) violation("sewn off the table", line);
        if (over != 0) interrupted_ = sewnSoFar;
        if (over == 0 || finishedEnds_.count(sectionEndOf(over)) == 0) return;
        i = over;
      }
      whole = endsAt(*segment, stitchSegment(i));
    }
    if (tieOffOver == 0) tieOffOver = tieOffOverAgain(i);
    const bool freshPass = tieOffOver == 0 && whole && i == nextSewable(0);
    if (freshPass) {
      ++report_.passes;
      newPass(0);
    }
    const std::int32_t sewnOver = tieOffOver != 0 ? tieOffOver : i;
    if (finishedEnds_.count(sectionEndOf(sewnOver)) != 0) {
      violation("finished end sewn again", "stitch " + std::to_string(sewnOver) +
                                               " of the section ended at stitch " +
                                               std::to_string(sectionEndOf(sewnOver)) + ": " + line);
    }
    if (!whole) {
      interrupted_ = sewnSoFar;
      return;
    }
    if (tieOffOver != 0) {
      countTieOffPass(tieOffOver);
      knotPassSewn(tieOffOver);
      return;
    }
    if (startSegmentsLeft_ > 0) --startSegmentsLeft_;
    countStitch(i);
  }

  // The head's first piece, a tie-off move from the end of a section's last stitch k, begins
  // k's END tie-off when no START tie-off comes first. The operator picked that end (nothing
  // sewn yet from there), or a stop left the carriage on k short of its end by no more than
  // the run takes for having arrived there: the passes sew over what was left of k, which
  // counts as sewn, and every one of them is due from this one on, as after k sewn whole.
  void endTieOffBegunAtTheEnd(const Segment& piece) {
    const std::int32_t k = tieOffMoveOver(piece);
    const bool wholeAfterACut = std::exchange(endTieOffWholeAt_, 0) == k && k != 0;
    if (k == 0 || !endsItsSection(k)) return;
    const Segment stitch = stitchSegment(k);
    if (piece[0] != stitch[2] || piece[1] != stitch[3]) return;
    const bool picked = lastSewn_ == kAnyStitchNext;
    const bool stoppedShort =
        interrupted_ && nextInPass() == k && stitchHolding(*interrupted_) == k &&
        withinArrivalTolerance(static_cast<double>((*interrupted_)[2]),
                               static_cast<double>((*interrupted_)[3]),
                               static_cast<double>(stitch[2]), static_cast<double>(stitch[3]));
    if (!picked && !stoppedShort) return;
    // A resume with its START tie-off sews that first, over the same stitch, and the END
    // tie-off after it (a double knot); but at the pattern's last stitch or a trim, unless
    // nothing was sewn since the run went to its start, only the END tie-off's passes are
    // sewn: they knot the seam's start and its end. Picked on a stitch of no length at k's end
    // (a trim) the START tie-off moves nothing. An END tie-off the operator cut short is sewn
    // whole from k's end, with no START tie-off before it.
    const bool trimOrLast = k == lastStitch || sewStitchTable(k, 5) < 0;
    const bool endTieOffOnly = trimOrLast && !startedSinceTheStart_;
    if (startTieOffAsked_ && !endTieOffOnly && !wholeAfterACut &&
        !(picked && noLengthAtTheEndOf(startedAt_, k))) {
      note("a START tie-off at the end of stitch " + std::to_string(k) + ", its END tie-off after it");
      return;
    }
    note("the END tie-off of stitch " + std::to_string(k) + " begins at its end");
    startSegmentsLeft_ = 0;
    countStitch(k);
  }

  // Whether stitch j comes after stitch k and it and every stitch between lie at k's end.
  static bool noLengthAtTheEndOf(std::int32_t j, std::int32_t k) {
    if (j <= k || j > lastStitch) return false;
    const Segment end = stitchSegment(k);
    for (std::int32_t i = k + 1; i <= j; ++i) {
      const Segment s = stitchSegment(i);
      if (s[0] != end[2] || s[1] != end[3] || s[2] != end[2] || s[3] != end[3]) return false;
    }
    return true;
  }

  // An END tie-off pass of a short stitch that ends its section goes back along the stitch
  // before, in one move from the short stitch's end: a stop that cut it short where the two
  // stitches meet (they lie on one line) leaves the short stitch sewn backwards, the start of
  // that move and no pass of its own.
  bool backAlongAShortEndCutShort(const Segment& piece) const {
    if (SewParameters.tieOffs <= 0 || startSegmentsLeft_ > 0 || lastSewn_ <= 1 ||
        !endsItsSection(lastSewn_) || piece != reversed(stitchSegment(lastSewn_))) {
      return false;
    }
    return endTieOffGoesBackAlongThePrevious(lastSewn_);
  }

  // Whether the END tie-off of stitch i goes back along the stitch before: i is short, and the
  // stitch before is sewn in its section (a section of one short stitch ties off along it).
  bool endTieOffGoesBackAlongThePrevious(std::int32_t i) const {
    if (i <= 1 || sectionEndOf(i - 1) != sectionEndOf(i)) return false;
    const Segment s = stitchSegment(i);
    return std::hypot(static_cast<double>(s[2] - s[0]), static_cast<double>(s[3] - s[1])) <=
           kShortStitchCounts;
  }

  // The stitch whose tie-off sews stitch i over again: the one just sewn, or a short one that
  // ends a section, whose END tie-off goes back along the stitch before (a stop in it leaves
  // the carriage there, and the resume sews both again with the tie-off). 0 for none.
  std::int32_t tieOffOverAgain(std::int32_t i) const {
    if (SewParameters.tieOffs <= 0 || lastSewn_ <= 0) return 0;
    if (i == lastSewn_) return i;
    const bool backAlongThePrevious =
        endsItsSection(lastSewn_) && endTieOffGoesBackAlongThePrevious(lastSewn_);
    return backAlongThePrevious && i == lastSewn_ - 1 ? lastSewn_ : 0;
  }

  void countStitch(std::int32_t i) {
    ++report_.stitchesSewn;
    if (sewnInPass_[static_cast<std::size_t>(i)]++ > 0) {
      violation("stitch sewn twice in a pass", "stitch " + std::to_string(i));
    } else if (lastSewn_ > 0 && i != nextSewable(lastSewn_)) {
      violation("stitches out of order", "stitch " + std::to_string(i) + " after " +
                                              std::to_string(lastSewn_));
    } else if (lastSewn_ == 0 && i != nextSewable(0)) {
      violation("pass not begun at stitch 1", "stitch " + std::to_string(i));
    }
    if (i != knotDue_) checkKnotMade("stitch " + std::to_string(i) + " sewn");
    // Resumed without a tie-off on a section's last stitch: its END tie-off comes next, and
    // nothing of a START tie-off is left to come before it.
    if (!startTieOffAsked_ && endsItsSection(i)) startSegmentsLeft_ = 0;
    lastSewn_ = i;
    endTieOffPasses_ = 0;
    if (SewParameters.tieOffs <= 0) sectionTiedOffAt(i);
    if (SewParameters.tieOffs > 0 && endsItsSection(i)) endKnotDue(i);
  }

  // A tie-off move over stitch i, or the stitch sewn over again right after it: a pass of its
  // START tie-off, else of its END tie-off if it ends a section. More passes than that sew a
  // stitch twice.
  void countTieOffPass(std::int32_t i) {
    if (i != lastSewn_ || SewParameters.tieOffs <= 0) return;
    if (startSegmentsLeft_ > 0) {
      --startSegmentsLeft_;
    } else if (endsItsSection(i) && endTieOffPasses_ < SewParameters.tieOffs) {
      if (++endTieOffPasses_ == SewParameters.tieOffs) sectionTiedOffAt(i);
    } else {
      violation("stitch sewn twice in a pass",
                "stitch " + std::to_string(i) + ", by more tie-off passes than a tie-off has");
    }
  }

  // Whether stitch i is the last of its section the board sews: a trim of no length after it
  // is not sewn, and its END tie-off goes over the stitch before.
  bool endsItsSection(std::int32_t i) const {
    const std::int32_t end = sectionEndOf(i);
    if (end == 0) return false;
    for (std::int32_t j = i + 1; j <= end; ++j) {
      const Segment s = stitchSegment(j);
      if (s[0] != s[2] || s[1] != s[3]) return false;
    }
    return true;
  }

  // The END tie-off at stitch i is sewn: its section is finished.
  void sectionTiedOffAt(std::int32_t i) {
    if (!endsItsSection(i) || !finishedEnds_.insert(sectionEndOf(i)).second) return;
    note("the section ending at stitch " + std::to_string(i) + " is tied off");
    maybeStopAtTheEndOf(i);
  }

  // Whether the cut now is one the operator's Cut Thread asked for. Cut Thread pressed again
  // while its cut runs is kept and cuts again after it, at the same place: the operator's
  // choice, so the presses still waiting count from this cut on.
  // Whether a Cut Thread the operator pressed is still to come (this cut may be it).
  bool operatorCutAsked() const {
    const std::int64_t now = tickCount();
    return std::any_of(operatorCutsUntil_.begin(), operatorCutsUntil_.end(),
                       [now](std::int64_t until) { return until > now; });
  }

  bool operatorsCut() {
    const std::int64_t now = tickCount();
    std::erase_if(operatorCutsUntil_, [now](std::int64_t until) { return until <= now; });
    if (operatorCutsUntil_.empty()) return false;
    operatorCutsUntil_.erase(operatorCutsUntil_.begin());
    for (std::int64_t& until : operatorCutsUntil_) until = now + kOperatorCutMs;
    return true;
  }

  // A place the thread is cut: no place twice in a pass with nothing sewn between.
  void checkCut(const std::string& line) {
    long long x = 0, y = 0;
    if (std::sscanf(line.c_str(), "cut at %lld,%lld", &x, &y) != 2) return;
    ++cutsSeen_;
    // The operator's Cut Thread cuts where the operator wants, an unfinished knot included.
    if (operatorsCut()) {
      knotDue_ = 0;
      cutPlaces_.push_back({x, y});
      return;
    }
    cuttingUntil_ = tickCount() + kCutMs;
    checkKnotMade("thread cut");
    const bool again = std::any_of(cutPlaces_.begin(), cutPlaces_.end(), [x, y](const auto& at) {
      return std::llabs(at[0] - x) <= 2 && std::llabs(at[1] - y) <= 2;
    });
    if (again) violation("place cut twice", line);
    cutPlaces_.push_back({x, y});
    // Now and then a stop while the cutter works.
    if (chance(2) == 0) sectionEndStopAt_ = tickCount() + chance(static_cast<int>(kCutMs));
  }

  void checkMove(const std::string& line) {
    long long x = 0, y = 0;
    if (std::sscanf(line.c_str(), "MOVE ABS %lld %lld", &x, &y) != 2) return;
    if (!area_.contains(static_cast<double>(x), static_cast<double>(y))) {
      violation("move outside the calibrated area", line);
    }
  }

  void checkProperties() {
    SimMotorBoard& motor = machine_.motor();
    followResumeWithoutTieOff();
    const bool headRunning = motor.headRunning();
    if (headRunning && !headWasRunning_) headStarted();
    headWasRunning_ = headRunning;
    if (selfTest_) {
      for (const std::string& line : motor.sewnLog()) selfTestSewn(line);
    } else {
      checkSewnPath(motor.sewnLog());
    }
    for (const std::string& line : motor.commandLog()) checkMove(line);
    checkMotorsLetGo(motor);
    if (settings_.log && settings_.logBoard) noteBoard(motor);
    // On these the operator chooses the stitch to go on from by hand (the soak's keys to them
    // are the step trace's; a key meant for another screen can land on the others when it is
    // read late). Motors Off only leads to them, by its key to the nearest stitch.
    if (currentScreen == kResumePointScreen || currentScreen == kNeedleStopScreen) {
      resumeChosenByHand_ = true;
      startedAtTheStart_ = false;  // the later of the two says where the run goes on
    }
    // At the start of the pattern (or the ditch border), as placed now, or on the way there (a
    // new run begun by a key, which a Resume goes on with when it was stopped on the way): what
    // the run sews next is a pass of its own, from stitch 1.
    if (currentScreen == kAtStartScreen ||
        machine_.display().screen().footer.rfind("GOING TO START", 0) == 0) {
      startedAtTheStart_ = true;
      nothingSewnSinceTheStart_ = true;
      resumeChosenByHand_ = false;
    }
    const bool limitMoved = limitRestoreAt_ != 0 || tickCount() < limitGraceUntil_;
    if (!limitMoved) {
      for (const std::string& line : motor.limitLog()) violation("limit switch hit", line);
    }
    // A head left running on a carriage whose motors are off sews wherever it is pushed.
    if (motor.headRunning() && !motor.engaged()) {
      if (headLooseSince_ == 0) headLooseSince_ = tickCount();
      if (tickCount() - headLooseSince_ > kLongestQuietMs) {
        violation("head running with the motors off", "for " +
                      std::to_string(tickCount() - headLooseSince_) + " ms");
        headLooseSince_ = tickCount();
      }
    } else {
      headLooseSince_ = 0;
    }
    checkHeadInPlace(motor);
    watchThePanel();
    checkPanel(motor);
    if (currentScreen == kDoneScreen && lastScreen_ != kDoneScreen) {
      ++report_.runsDone;
      checkTheLastEndIsKnotted();
    }
    lastScreen_ = currentScreen;
    motor.clearLogs();
    commandsLooked_ = 0;
  }

  // The head the run starts stitches in place for as long as it runs over a standing carriage.
  // The carriage counts as standing when its counters have not changed since the last look,
  // whatever the board holds (a move to where it stands moves nothing; the looks come between
  // frames, which the carriage may have carried out since). The
  // program's own stands: the head model's wait after its start, before the first move
  // (settleTheHead); a stop being made, which the stop key's watch bounds; and the head's own
  // stitch of a key off the sewing screen (the bobbin pulled up, a single stitch), which is
  // the operator's.
  // Looked at every few milliseconds (also while an action runs), so that a stand of a few
  // hundred milliseconds is measured whole.
  void checkHeadInPlace(SimMotorBoard& motor) {
    const std::array<std::int64_t, 2> at = motor.motorCounters();
    const bool movedSinceLastLook = at != lastCounters_;
    lastCounters_ = at;
    const std::int64_t now = tickCount();
    const bool running = motor.headRunning();
    if (!running) {
      headRunsSince_ = -1;
      return;
    }
    if (headRunsSince_ < 0) {
      headRunsSince_ = now;
      headStartWaitMs_ = headStartWaitMs(motor.config().headModel);
      headOfTheRun_ = currentScreen == kSewingScreen;
      movedWithTheHead_ = false;
    }
    if (movedSinceLastLook) {
      movedWithTheHead_ = true;
      lastMovedAt_ = now;
    }
    const bool stopping = machineStopRequested() || (stopWatched_ && stopWatched_->stoodAt < 0);
    if (!headOfTheRun_ || stopping) return;
    // A reply held back on a faulty cable holds the run's next move back as long: a stand is
    // counted only from when the cables are quiet.
    if (!linkQuiet()) noisyWithTheHeadAt_ = now;
    const std::int64_t standsSince = std::max(
        movedWithTheHead_ ? lastMovedAt_ : headRunsSince_ + headStartWaitMs_, noisyWithTheHeadAt_);
    if (now - standsSince <= (movedWithTheHead_ ? kHeadInPlaceMidSeamMs : kHeadInPlaceMs)) return;
    violation("head runs while the carriage stands",
              std::string(movedWithTheHead_ ? "mid-seam" : "after the head's start") + " for " +
                  std::to_string(now - standsSince) + " ms at counters " + std::to_string(at[0]) +
                  "," + std::to_string(at[1]) + ", the run at stitch " +
                  std::to_string(currentStitch) + " in " + currentProcedure);
    headOfTheRun_ = false;  // once per head start
  }

  // The head model's own wait after its start commands, before the first move: the PK heads
  // none, the 8-series head 3 s once after the program starts, the others 1 s (500 ms in their
  // start commands, 500 ms to settle). A frame's
  // time more for the first move to reach the board.
  static std::int64_t headStartWaitMs(int model) {
    constexpr std::int64_t kFirstMoveMs = 100;
    if (model == 16 || model == 17 || model == 18) return kFirstMoveMs;
    if (model == 22) return (headStartDelayPending != 0 ? 3000 : 0) + kFirstMoveMs;
    return 1000 + kFirstMoveMs;
  }

  // The motors are let go only over a standing carriage: released mid-move, they drop the
  // moves the board still holds, and the carriage coasts where nobody steers it. A stop key
  // stops the carriage first.
  void checkMotorsLetGo(SimMotorBoard& motor) {
    for (const std::string& line : motor.eventLog()) {
      if (line.find("carriage stopped") == std::string::npos ||
          (line.rfind("motors disabled", 0) != 0 && line.rfind("motors disengaged", 0) != 0)) {
        continue;
      }
      violation("motors let go of a moving carriage",
                line + " in " + currentProcedure + (selfTest_ ? " (the self test)" : ""));
    }
  }

  // ---- The self test -------------------------------------------------------------------------

  // The self test's rectangle, as the operator at the machine window runs it at the end of the
  // soak, the remote display's run ended: the window opens, the operator pushes the carriage
  // where the program asks (inside the area, room for the rectangle), Start Sewing. Half the
  // time a key on the panel stops it part way; the stop is watched as every stop key. Unstopped,
  // the head runs until the carriage has sewn every count of the rectangle's sides, and the
  // motors are let go only over a standing carriage (checkMotorsLetGo).
  void runTheSelfTest() {
    const std::int64_t until = tickCount() + 10000;
    while (machineBusy() && tickCount() < until) {
      pumpEvents();
      checkProperties();
    }
    if (machineBusy()) return;
    std::mt19937_64 draw(settings_.seed * 31 + 7);
    SelfTestRun run;
    if (std::uniform_int_distribution<int>(0, 1)(draw) == 0) {
      run.stopAfterCounts = std::uniform_int_distribution<int>(50, 4500)(draw);
      run.key = std::uniform_int_distribution<int>(1, 8)(draw);
    }
    selfTest_ = run;
    stopWatched_.reset();
    note("the self test's rectangle" + (run.key != 0 ? ", a key after " +
                                                           std::to_string(run.stopAfterCounts) +
                                                           " counts"
                                                     : std::string()));
    Timer look;
    look.setInterval(kWatchMs);
    look.onTick([this] {
      checkProperties();
      followThePanel();
      checkTheStop(machine_.motor());
      SelfTestRun& test = *selfTest_;
      if (test.key != 0 && !test.pressed && test.sewnCounts >= test.stopAfterCounts) {
        test.pressed = true;
        pressAsOperator(test.key, "a stop in the self test");
      }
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
    const SelfTestRun& test = *selfTest_;
    const double whole = 2 * (kSelfTestLongCounts + kSelfTestShortCounts);
    note("the self test sewed " + std::to_string(test.sewnCounts) + " of " +
         std::to_string(static_cast<long long>(whole)) + " counts");
    if (!test.placed) {
      violation("self test not run", "the program did not ask for the carriage's place");
    } else if (test.key == 0 && test.sewnCounts < whole - 10) {
      violation("self test's rectangle not sewn whole",
                "sewn " + std::to_string(test.sewnCounts) + " of " +
                    std::to_string(static_cast<long long>(whole)) + " counts");
    }
    selfTestClosing();
    selfTest_.reset();
  }

  // The program asks the operator to bring the carriage to the middle of the area: pushed by
  // hand (the motors off) to where the rectangle fits, some 4 in to the right of it.
  void placeForTheSelfTest(const std::string& text) {
    if (text.find("Move Sewing") == std::string::npos) return;
    SimMotorBoard& motor = machine_.motor();
    const std::array<double, 2> at = motor.positionInches();
    if (motor.engaged() || !motor.pushCarriage(16 - at[0], 16 - at[1])) return;
    lastPosition_ = motor.positionInches();
    selfTest_->placed = true;
    ++report_.pushes;
    note("pushed for the self test to 16, 16 in");
  }

  // A piece the self test sewed: its length counts towards the rectangle.
  void selfTestSewn(const std::string& line) {
    const std::optional<Segment> piece = sewnSegment(line);
    if (!piece || line.rfind("sew ", 0) != 0) return;
    selfTest_->sewnCounts += std::hypot(static_cast<double>((*piece)[2] - (*piece)[0]),
                                        static_cast<double>((*piece)[3] - (*piece)[1]));
  }

  // ---- The panel ---------------------------------------------------------------------------

  static std::string trimmedText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" ~");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }

  static bool isFaultFooter(const std::string& footer) {
    static const std::set<std::string> kFaults = {kOffThePathFooter, kNotArrivedFooter,
                                                  kFrameRefusedFooter, kNoPositionFooter,
                                                  kMovesRefusedFooter};
    return kFaults.count(trimmedText(footer)) != 0;
  }

  // A condition of the panel counted once each time it begins.
  void violationOnce(bool holds, bool& held, const std::string& kind, const std::string& what) {
    if (holds && !held) violation(kind, what);
    held = holds;
  }

  // What the display board shows against what the motor board does.
  void checkPanel(SimMotorBoard& motor) {
    const SimScreen& panel = machine_.display().screen();
    std::string title = trimmedText(panel.title);
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string doing = "in " + currentProcedure;
    const bool stoppedShown = title == kStoppedTitle;
    violationOnce(stoppedShown && motor.moving(), stoppedWhileMoving_,
                  "stopped screen while the carriage moves", doing);
    violationOnce(stoppedShown && tickCount() < cuttingUntil_, stoppedWhileCutting_,
                  "stopped screen while the thread is cut", doing);
    violationOnce(title == kMotorsOffTitle && motor.engaged(), motorsOffWhileEngaged_,
                  "Motors Off shown with the motors engaged", doing);
    // SEWING stands only while a run is on; a screen for a machine at rest only while the
    // carriage stands (or the footer says where it goes).
    // The display board answers no display command: a frame damaged on its cable leaves a
    // screen the program cannot know of, until the next screen is drawn.
    const bool shownAsDrawn = !displayDamagedSinceTitle_;
    violationOnce(heldFor(shownAsDrawn && title == kSewingTitle && !machineBusy(),
                          sewingOverIdleSince_),
                  sewingOverIdle_, "sewing screen over an idle machine", doing);
    const bool saysItMoves = footerSaysTheCarriageMoves(panel.footer);
    const bool restingOverMoving = shownAsDrawn && isRestingTitle(title) && !saysItMoves &&
                                   motor.engaged() && motor.moving();
    violationOnce(heldFor(restingOverMoving, restingOverMovingSince_), restingOverMoving_,
                  title + " over a moving carriage", doing);
    const bool red = panel.backlight == 1 || panel.backlight == 3;
    const std::string fault = red && isFaultFooter(panel.footer) ? title + ": " + trimmedText(panel.footer) : "";
    if (!fault.empty() && fault != faultShown_ && !soakMadeFaults()) {
      violation("fault shown on a sound link", fault + " " + doing);
    }
    faultShown_ = fault;
  }

  // Whether `holds` has held for kStillScreenMs, since `since` (-1 while it does not hold).
  bool heldFor(bool holds, std::int64_t& since) const {
    if (!holds) {
      since = -1;
      return false;
    }
    if (since < 0) since = tickCount();
    return tickCount() - since > kStillScreenMs;
  }

  // A footer of the program's that says where the carriage goes, over the screen it stands on.
  static bool footerSaysTheCarriageMoves(const std::string& footer) {
    const std::string shown = trimmedText(footer);
    for (const char* moving : kCarriageMovingFooters) {
      std::string text = moving;
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      if (shown.rfind(text, 0) == 0) return true;
    }
    return false;
  }

  // Screens that show a machine at rest, waiting for a key.
  static bool isRestingTitle(const std::string& title) {
    static const std::set<std::string> kResting = {
        "READY",        "PATTERN DONE", "MAIN MENU", "DONE OPTIONS", "AT START",
        "START BOBBIN", "SECTION START", "TRIM PAUSE", "MOVED AWAY", "PLACEMENT MENU"};
    return kResting.count(title) != 0;
  }

  // A message that tells the motors are off comes only once the board has them off.
  void checkMessage(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool saysOff = lower.find("motors are now off") != std::string::npos ||
                         lower.find("motors are off") != std::string::npos;
    if (saysOff && machine_.motor().engaged()) {
      violation("message says the motors are off while they are engaged", text.substr(0, 60));
    }
  }

  // ---- The answer to a key ------------------------------------------------------------------

  // What the panel shows, as the operator sees it.
  struct PanelLook {
    std::array<std::string, SimTextLayout::kRows> rows;
    std::array<int, 8> labels{};  // 0 none, 1 shown, 2 shown inverted
    int backlight = 0;
    bool reversed = false;
    int graphicBlocks = 0;
    std::string message;
    bool operator==(const PanelLook&) const = default;
  };

  PanelLook panelLook() const {
    const SimScreen& screen = machine_.display().screen();
    PanelLook look{screen.rows, {}, screen.backlight, screen.reversed, screen.graphicBlocks,
                   screen.message + screen.firmwareScreen};
    for (std::size_t key = 0; key < 8; ++key) {
      look.labels[key] = screen.keys[key].enabled ? (screen.keys[key].inverted ? 2 : 1) : 0;
    }
    return look;
  }

  void followThePanel() {
    KeysLook keys;
    const SimScreen& screen = machine_.display().screen();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      keys[k] = screen.keys[k].enabled ? screen.keys[k].lines[0] + "|" + screen.keys[k].lines[1] : "";
    }
    if (keys != shownKeys_) {
      shownKeys_ = std::move(keys);
      keysShownSince_ = tickCount();
    }
    PanelLook look = panelLook();
    if (look == shownLook_) return;
    if (look.rows[SimTextLayout::kTitleRow] != shownLook_.rows[SimTextLayout::kTitleRow]) {
      displayDamagedSinceTitle_ = false;
    }
    shownLook_ = std::move(look);
    shownSince_ = tickCount();
  }

  void watchThePanel() {
    checkHeadInPlace(machine_.motor());
    followThePanel();
    checkKeyAnswered(machine_.motor());
    checkTheStop(machine_.motor());
    followTheBurst();
  }

  bool panelStandsFor(std::int64_t ms) const { return tickCount() - shownSince_ >= ms; }

  // No fault on either cable for a while (and none waiting to strike): a key's answer then
  // takes no longer than on a sound link.
  bool linkQuiet() {
    if (!settings_.cableFaults) return true;
    faultStruck();
    if (faultsEndAt_ != 0 || tickCount() - lastFaultAt_ < kLinkSettledMs) return false;
    for (SimBoard* board : {static_cast<SimBoard*>(&machine_.motor()),
                            static_cast<SimBoard*>(&machine_.display())}) {
      const SimFaults& faults = board->faults();
      if (faults.dropSentBytes != 0 || faults.corruptSentByte >= 0 ||
          faults.corruptReceivedByte >= 0 || faults.splitAnswerAt >= 0 || faults.sendDelayMs != 0) {
        return false;
      }
    }
    return true;
  }

  struct AwaitedKey {
    int key = 0;
    std::int16_t screen = 0;
    std::string action;
    std::int64_t at = 0;
    bool moving = false;
    bool headRunning = false;
    int cuts = 0;
    std::size_t bytesWaiting = 0;  // on the display board's cable, the key's message included
    std::int64_t takenAt = -1;     // when the program read the key's message
    int stops = 0;                 // STOP commands the motor board had taken before
    std::string lateKind;          // once reported late: its kind, for the longest wait
    bool stopKey = false;          // pressed while the machine worked
  };

  void awaitAnswer(int key, const std::string& action, bool stops) {
    SimMotorBoard& motor = machine_.motor();
    if (awaited_) noteKeyBefore(*awaited_);
    awaited_ = AwaitedKey{key,  currentScreen, action, tickCount(), motor.moving(),
                          motor.headRunning(), cutsSeen_, machine_.display().bytesWaiting(),
                          -1,   stopsSent_, {}, stops};
  }

  // A second stop while the run's cut goes on: the panel already says the run stops after it.
  bool stopAlreadyShown() const {
    return currentScreen == kSewingScreen &&
           trimmedText(machine_.display().screen().footer) == kStoppingAfterTheCutFooter;
  }

  // The STOP commands the motor board has taken (the logs are read before they are cleared).
  void countStops(SimMotorBoard& motor) {
    const std::vector<std::string>& commands = motor.commandLog();
    for (commandsLooked_ = std::min(commandsLooked_, commands.size());
         commandsLooked_ < commands.size(); ++commandsLooked_) {
      if (commands[commandsLooked_] == "STOP") ++stopsSent_;
    }
  }

  // A key pressed on a standing panel acts at once: within kKeyAnsweredWithinMs of the
  // program's reading it (which it does every kKeyPollMs), the panel changes, or the carriage
  // starts or stops (a STOP to the board included), the head starts or stops, or the thread is
  // cut.
  void checkKeyAnswered(SimMotorBoard& motor) {
    countStops(motor);
    if (keyBeforeBytes_ > 0 && machine_.display().bytesWaiting() < keyBeforeBytes_) {
      lastKeyReadAt_ = tickCount();
      keyBeforeBytes_ = 0;
    }
    if (!awaited_) return;
    AwaitedKey& key = *awaited_;
    if (key.takenAt < 0 && machine_.display().bytesWaiting() < key.bytesWaiting) {
      key.takenAt = tickCount();
    }
    const bool answered = shownSince_ > key.at || motor.moving() != key.moving ||
                          motor.headRunning() != key.headRunning || cutsSeen_ != key.cuts ||
                          stopsSent_ != key.stops || onePressMoreOfABurst(key);
    if (answered || !key.lateKind.empty()) noteWait(key);
    if (answered) {
      SoakReport::countWait(key.stopKey ? report_.stopKeyWaits : report_.otherKeyWaits,
                            tickCount() - readAt(key));
    }
    if (answered || !linkQuiet()) {
      noteKeyBefore(key);
      awaited_.reset();
      return;
    }
    const std::int64_t since = readAt(key);
    if (!key.lateKind.empty() || tickCount() - since <= kKeyAnsweredWithinMs) return;
    key.lateKind = "key not answered on screen " + std::to_string(key.screen) + ": " +
                   (key.action.empty() ? "to a screen" : key.action);
    violation(key.lateKind, "key " + std::to_string(key.key) + " pressed at " + std::to_string(key.at) + " ms, " +
                  (key.takenAt >= 0 ? "read at " + std::to_string(key.takenAt) + " ms"
                                    : std::string("not read")) +
                  ", nothing shown or done by " + std::to_string(tickCount()) + " ms, in " +
                  currentProcedure);
  }

  // A key read within the burst's gap of the one before, under the footer that says the stop
  // was taken: one more press of a burst of stops, which the program takes as the stop again
  // (nothing acts), whatever its key; the footer that stands is its answer.
  bool onePressMoreOfABurst(const AwaitedKey& key) const {
    return lastKeyReadAt_ >= 0 && key.takenAt >= 0 &&
           key.takenAt - lastKeyReadAt_ <= kStopBurstGapMs &&
           trimmedText(machine_.display().screen().footer) == kStopBurstFooter;
  }

  // The key before the next one awaited: when it was read, or, answered (by the key before it)
  // while still unread, its read is watched for.
  void noteKeyBefore(const AwaitedKey& key) {
    lastKeyReadAt_ = key.takenAt;
    keyBeforeBytes_ = key.takenAt >= 0 ? 0 : key.bytesWaiting;
  }

  // When the program read the key, or, unread, when its poll was due.
  static std::int64_t readAt(const AwaitedKey& key) {
    return key.takenAt >= 0 ? key.takenAt : key.at + kKeyPollMs;
  }

  // The wait for a key's answer, from its reading (or the poll's due time): noted when
  // following a seed, and for a key answered late, the longest of its kind.
  void noteWait(const AwaitedKey& key) {
    const std::int64_t since = readAt(key);
    const std::int64_t waited = tickCount() - since;
    if (key.lateKind.empty()) {
      note("key " + std::to_string(key.key) + " answered " + std::to_string(waited) +
           " ms after its reading");
      return;
    }
    std::int64_t& longest = report_.longestWaitMs[key.lateKind];
    longest = std::max(longest, waited);
  }

  // ---- The stop keys ------------------------------------------------------------------------

  // The machine works: the carriage moves, or the sewing screen stands (every key there stops
  // the run, also while it waits on the board, the head or the cutter). A key pressed while
  // the head alone makes a stitch of a key's action (pulling the bobbin up) is kept for after
  // it, as a key pressed while a cut goes on.
  bool machineWorks() {
    return machine_.motor().moving() || currentScreen == kSewingScreen;
  }

  // A key pressed while the machine worked is a stop: the carriage stands with the head off
  // within kStandsAfterStopMs (a second stop keeps the first one's time), and stays so until
  // the operator's next key. Any other key ends the watch. On the faulty link a stop is
  // watched only while the cables are quiet: a STOP lost on the cable waits for its retry.
  void watchTheStopOf(int key, bool stops) {
    if (!stops || !linkQuiet()) {
      stopWatched_.reset();
      return;
    }
    ++report_.stopKeys;
    if (stopWatched_ && stopWatched_->stoodAt < 0) return;
    stopWatched_ = WatchedStop{};
    stopWatched_->key = key;
    stopWatched_->screen = currentScreen;
    stopWatched_->at = tickCount();
    stopWatched_->from = machine_.motor().positionInches();
    stopWatched_->doing = currentProcedure;
  }

  void checkTheStop(SimMotorBoard& motor) {
    const std::array<double, 2> at = motor.positionInches();
    const bool movedSinceLastLook = at != lastPosition_;
    lastPosition_ = at;
    if (!stopWatched_) return;
    if (!linkQuiet()) {
      stopWatched_.reset();
      return;
    }
    WatchedStop& stop = *stopWatched_;
    const std::int64_t now = tickCount();
    const bool stands = !motor.moving() && !movedSinceLastLook && !motor.headRunning();
    const std::string what = "key " + std::to_string(stop.key) + " on screen " +
                             std::to_string(stop.screen) + " at " + std::to_string(stop.at) +
                             " ms in " + stop.doing;
    if (stands && stop.standsSince < 0) stop.standsSince = now;
    if (!stands) stop.standsSince = -1;
    if (stop.stoodAt < 0) {
      if (stop.standsSince >= 0 && now - stop.standsSince >= kStandsForMs) {
        stop.stoodAt = stop.standsSince;
        stop.cutsAtStand = cutsSeen_;
        const double travel = std::hypot(at[0] - stop.from[0], at[1] - stop.from[1]);
        report_.longestStopMs = std::max(report_.longestStopMs, stop.stoodAt - stop.at);
        report_.longestTravelInches = std::max(report_.longestTravelInches, travel);
        note("the stop's carriage stands " + std::to_string(stop.stoodAt - stop.at) +
             " ms after the key, " + std::to_string(travel) + " in on");
      } else if (!stop.late && stop.standsSince < 0 && now - stop.at > kStandsAfterStopMs) {
        stop.late = true;
        violation(motor.moving() || movedSinceLastLook ? "carriage moves on after a stop key"
                                                       : "head runs on after a stop key",
                  what + ", " +
                      std::to_string(std::hypot(at[0] - stop.from[0], at[1] - stop.from[1])) +
                      " in travelled by " + std::to_string(now) + " ms in " + currentProcedure);
      }
      return;
    }
    // In a burst of presses begun as the stop, a cut is as much against the operator's will.
    const bool cut = burst_ && cutsSeen_ != stop.cutsAtStand;
    if (stands && !cut && stop.movedAt < 0) return;
    // A move of the program's own that the panel announces (GOING TO START after a trace's
    // stop) ends the watch, unless the operator pressed on after the stop; one it does not
    // announce within kStillScreenMs follows the stop against the operator's will.
    const bool pressedOn = burst_ && burst_->presses > 0;
    if (!pressedOn && footerSaysTheCarriageMoves(machine_.display().screen().footer)) {
      stopWatched_.reset();
      return;
    }
    if (stop.movedAt < 0) {
      stop.movedAt = now;
      stop.headOnly = !motor.moving() && !movedSinceLastLook;
      stop.cutOnly = stands;
    }
    if (now - stop.movedAt <= kStillScreenMs) return;
    const std::string kind =
        pressedOn ? "burst begun as a stop moved, sewed or cut"
                  : (stop.headOnly ? "head started after a stop key" : "carriage moved after a stop key");
    const char* acted = stop.cutOnly ? "cut" : (stop.headOnly ? "head ran" : "carriage moved");
    violation(kind, what + (pressedOn ? ", " + std::to_string(burst_->presses) + " presses more" : "") +
                        ", stood at " + std::to_string(stop.stoodAt) + " ms, " + acted + " at " +
                        std::to_string(stop.movedAt) + " ms on screen " +
                        std::to_string(currentScreen) + " in " + currentProcedure);
    stopWatched_.reset();
    burst_.reset();
  }

  // Faults the soak made itself: on the cables, or a limit switch it moved into the way.
  bool soakMadeFaults() const {
    return settings_.cableFaults || limitRestoreAt_ != 0 || tickCount() < limitGraceUntil_ ||
           (pushedDuringAnActionAt_ >= 0 && tickCount() - pushedDuringAnActionAt_ < kPushAnsweredWithinMs);
  }

  void noteBoard(SimMotorBoard& motor) {
    const std::vector<std::string>& shown = machine_.display().commandLog();
    displayNoted_ = std::min(displayNoted_, shown.size());
    for (; displayNoted_ < shown.size(); ++displayNoted_) note("  display: " + shown[displayNoted_]);
    for (const std::string& line : motor.commandLog()) note("  motor: " + line);
    for (const std::string& line : motor.eventLog()) note("  motor event: " + line);
    for (const std::string& line : motor.sewnLog()) note("  motor " + line);
    if (motor.commandLog().empty() && motor.eventLog().empty()) return;
    const auto counters = motor.motorCounters();
    const auto encoders = motor.encoderCounts();
    note("  carriage: counters " + std::to_string(counters[0]) + "," +
         std::to_string(counters[1]) + ", encoders " + std::to_string(encoders[0]) + "," +
         std::to_string(encoders[1]) + (motor.engaged() ? ", engaged" : ", free"));
  }

  // The run, if one is on, ends on a stop key within a few seconds.
  void stopAtTheEnd() {
    if (currentScreen == kSewingScreen) {
      machine_.display().pressKey(2);
      const std::int64_t until = tickCount() + 10000;
      while (tickCount() < until && currentScreen == kSewingScreen) {
        pumpEvents();
        checkProperties();
      }
      if (currentScreen == kSewingScreen) violation("unresponsive", "the stop key did not end the run");
    }
    // Looked at as the soak does, also through a run a late key may start meanwhile.
    Timer look;
    look.setInterval(settings_.stepMs);
    look.onTick([this] { checkProperties(); });
    look.setEnabled(true);
    runFor(5000);
    look.setEnabled(false);
    checkProperties();
  }

  SimMachine& machine_;
  SoakSettings settings_;
  std::mt19937_64 random_;
  std::array<double, 2> travel_;  // where the limit switches belong
  HurriedOperator operator_;
  SoakReport report_;
  CountArea area_;
  std::multimap<Segment, std::int32_t> stitchOf_;
  std::map<Segment, std::int32_t> tieOffMoveOver_;
  std::vector<std::int32_t> sectionEndOf_;
  std::uint64_t tableHash_ = 1;
  std::vector<int> sewnInPass_;
  std::int32_t lastSewn_ = 0;  // 0: the pass begins; kAnyStitchNext: a resume chosen by hand
  bool resumeChosenByHand_ = false;
  bool startedAtTheStart_ = false;
  MachineSettings drawn_;
  bool headWasRunning_ = false;
  int startSegmentsLeft_ = 0;  // of the START tie-off since the head started
  bool firstPieceOfTheHead_ = false;  // nothing sewn yet since the head started
  bool startTieOffAsked_ = true;      // the head started without Resume No Tie Off
  // A new run went to the pattern's start and the head has not started since; and so it was
  // as the head last started (the program then sews a START tie-off at the last stitch too).
  bool nothingSewnSinceTheStart_ = false;
  bool startedSinceTheStart_ = false;
  std::int32_t endTieOffWholeAt_ = 0;  // the END tie-off the operator's cut left short
  std::int32_t startedAt_ = 0;     // the stitch the run went on from as the head last started
  int endTieOffPassesBefore_ = 0;  // END tie-off passes counted when the head last stopped
  std::optional<Segment> interrupted_;  // the last piece, when a stop cut its move short
  int endTieOffPasses_ = 0;    // sewn since the last stitch
  // A resume on the END tie-off of this stitch whose pieces count as a START tie-off of this
  // many segments until the seam goes on (0: none).
  std::pair<std::int32_t, int> endPassesTakenForStart_{0, 0};
  std::set<std::int32_t> finishedEnds_;  // the sections, by their last stitch, tied off
  std::vector<std::array<long long, 2>> cutPlaces_;
  std::int64_t cuttingUntil_ = 0;
  std::int64_t sectionEndStopAt_ = 0;
  bool stoppedWhileMoving_ = false;
  bool stoppedWhileCutting_ = false;
  bool motorsOffWhileEngaged_ = false;
  std::string faultShown_;
  std::int16_t lastScreen_ = 0;
  std::int64_t lastStepAt_ = 0;
  std::int64_t headLooseSince_ = 0;
  bool movedWithTheHead_ = false;
  // The head's last start: when, the wait its model makes before the first move, and whether
  // the run started it (the sewing screen up), not a key's own stitch.
  std::int64_t headRunsSince_ = -1;  // -1: the head is off
  std::int64_t headStartWaitMs_ = 0;
  std::int64_t lastMovedAt_ = 0;     // the carriage last seen moving with the head running
  std::int64_t noisyWithTheHeadAt_ = 0;  // the cables last seen faulty with the head running
  bool headOfTheRun_ = false;
  std::array<std::int64_t, 2> lastCounters_{};
  std::int64_t faultsEndAt_ = 0;
  std::int64_t limitRestoreAt_ = 0;
  std::int64_t limitGraceUntil_ = 0;
  // When the soak last pushed the carriage while an action ran (-1: never), and how long the
  // action's answer to it may take to show.
  std::int64_t pushedDuringAnActionAt_ = -1;
  static constexpr std::int64_t kPushAnsweredWithinMs = 5000;
  std::int64_t lastFaultAt_ = -kLinkSettledMs;  // the last fault armed, or struck
  ArmedFaults armed_{};  // the armed faults as last looked at
  // What the panel shows and since when; how long the operator reads it before the next key.
  PanelLook shownLook_;
  std::int64_t shownSince_ = 0;
  std::int64_t lookBeforeKeyMs_ = 500;
  std::optional<AwaitedKey> awaited_;
  std::int64_t lastKeyReadAt_ = -1;  // when the key before the one awaited was read
  std::size_t keyBeforeBytes_ = 0;   // unread: the display cable's bytes up to its message
  // A stop key watched until the operator's next key: where the carriage stood at the key,
  // when it stood still with the head off (-1: not yet), and whether that came too late.
  struct WatchedStop {
    int key = 0;
    std::int16_t screen = 0;
    std::int64_t at = 0;
    std::array<double, 2> from{};
    std::int64_t standsSince = -1;  // the carriage stands with the head off since (-1: not)
    std::int64_t stoodAt = -1;      // the stand that took the stop (-1: not yet)
    bool late = false;
    std::int64_t movedAt = -1;      // the carriage moved or the head ran again (-1: not)
    bool headOnly = false;          // the head ran again, the carriage standing
    bool cutOnly = false;           // the thread was cut, the carriage standing
    int cutsAtStand = 0;            // the cuts seen as the stop's carriage stood
    std::string doing;
  };
  // A burst of presses after a stop key: the key (0: any, drawn each press), how often, when
  // next and last pressed, how long it goes on after the next screen's keys stand, and whether
  // the presses go on (then the watch, until kBurstAftermathMs after the last).
  struct KeyBurst {
    int key = 0;
    std::int64_t everyMs = 0;
    std::int64_t nextAt = 0;
    std::int64_t lastAt = 0;
    std::int64_t keysStandMs = 0;
    int presses = 0;  // after the stop key
    bool pressing = true;
    std::array<std::string, 8> keysBefore;  // the labels the stop key was pressed on
  };
  std::optional<KeyBurst> burst_;
  // The self test under way: where a key stops it (0: none), whether it was pressed, the
  // counts sewn, and whether the carriage was placed when the program asked.
  struct SelfTestRun {
    int key = 0;
    double stopAfterCounts = 0;
    bool pressed = false;
    double sewnCounts = 0;
    bool placed = false;
  };
  std::optional<SelfTestRun> selfTest_;
  std::mt19937_64 burstRandom_;
  static constexpr std::int64_t kLongestBurstMs = 8000;
  static constexpr std::int64_t kBurstAftermathMs = 1500;
  // The keys' labels as shown (empty: none), and since when.
  using KeysLook = std::array<std::string, 8>;
  KeysLook shownKeys_;
  std::int64_t keysShownSince_ = 0;
  std::optional<WatchedStop> stopWatched_;
  std::array<double, 2> lastPosition_{};  // where the carriage was at the last look
  int stopsSent_ = 0;
  std::size_t commandsLooked_ = 0;
  int cutsSeen_ = 0;
  std::vector<std::int64_t> operatorCutsUntil_;  // each Cut Thread pressed, not yet cut
  bool noTieOffAsked_ = false;  // the operator's Resume No Tie Off, until the head starts
  bool noTieOffRunning_ = false;  // the program carries out a Resume No Tie Off
  std::int64_t sewingOverIdleSince_ = -1;
  std::int64_t restingOverMovingSince_ = -1;
  bool sewingOverIdle_ = false;
  bool displayDamagedSinceTitle_ = false;  // a fault on the display cable since the title changed
  bool restingOverMoving_ = false;
  // The section's last stitch whose END tie-off is due (0: none), and its passes sewn so far.
  std::int32_t knotDue_ = 0;
  int knotPasses_ = 0;
  int stopInKnotAfter_ = -1;  // the passes after which a stop is aimed (-1: none)
  struct SeamStart {
    std::optional<Segment> first;  // the first piece the head sewed
    int pieces = 0;                // pieces after it, none going back along it
    bool judged = true;
  };
  SeamStart seamStart_;
};

}  // namespace farnolia::soak
