#pragma once

// What a soak seed is told to do (SoakSettings) and what it found (SoakReport): the figures of
// its run and the properties it saw broken, each kind counted. The judges (soak_*.h) add to
// the report through their shared SoakContext.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace farnolia::soak {

struct SoakSettings {
  std::uint64_t seed = 1;
  std::int64_t virtualMs = 240000;  // of random steps, after calibration
  std::int64_t stepMs = 100;        // one step of the soak
  bool cableFaults = true;          // dropped, damaged and delayed bytes
  bool lostFrames = true;           // with cableFaults: frames lost to the boards besides
  bool lineChatter = true;          // with cableFaults: the boards' lines chattering now and then
  // The kinds of frame lost, by the code they hold ("ST", "SEW0", "MA", ...; empty: every kind).
  std::set<std::string> lostFrameKinds;
  // A frame lost is the next holding the kind's bare code, a frame of moves whose speed letters
  // spell it included, as the soak lost frames before (to follow a seed of an older report).
  bool lostFramesByCode = false;
  bool limitHits = true;            // limit switches moved into the carriage's way
  // Now and then a stop key goes on as a burst of presses (2 to 10 a second, any key or the
  // same one) until a while after the next screen's keys stand.
  bool keyBursts = true;
  // Now and then one press more, 0.9-1.3 s after a burst's last.
  bool pressAfterBursts = true;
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
  int framesLost = 0;  // frames to the boards lost on the cables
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
           " frames_lost=" + std::to_string(framesLost) +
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
                       std::to_string(bursts) + " (" + std::to_string(burstPresses) +
                       " presses), frames lost " + std::to_string(framesLost);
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

}  // namespace farnolia::soak
