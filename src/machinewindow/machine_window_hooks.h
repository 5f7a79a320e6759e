#pragma once

// What later parts of the machine side install into the machine window. Until one is
// installed the window does what it can without it (see frm_kestrava.h).

#include <cstdint>
#include <functional>

namespace farnolia {

struct MachineWindowHooks {
  // The calibration check of the sewing area (the argument 1: limit switches not tested).
  // Not installed: screen 8, the calibration screen, as with an uncalibrated area.
  std::function<void(std::int32_t)> calCheck;
  // Leaving the front panel: restores the window. Not installed: the remote display is
  // stopped and the view rebuilt.
  std::function<void()> exitFrontPanel;
  std::function<void()> showSelfTest;
  std::function<void()> checkFirmwareUpdates;
  // The section editing of the Optimize page: a click on the view (x, y in view units), and
  // its buttons.
  std::function<void(double, double)> sectionClick;
  std::function<void()> autoReverseSections;
  std::function<void()> reverseAllSections;
  std::function<void()> removeAllTrimLines;
  std::function<void()> animateSections;
};
extern MachineWindowHooks machineWindowHooks;

// 1 while the remote display runs.
extern std::int32_t remoteDisplayOn;
// 1 while mouse moves and clicks on the view go to the section actions.
extern std::int32_t sectionMouseOn;

}  // namespace farnolia
