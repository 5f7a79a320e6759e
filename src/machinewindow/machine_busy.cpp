#include "machinewindow/machine_busy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <utility>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_window_hooks.h"
#include "platform/clock.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"

namespace farnolia {
namespace {

int busyDepth = 0;
bool stopRequested = false;
int leavingDepth = 0;
// The display's keys held back for the leave (from its ask, with the remote display on).
bool keysHeldForTheLeave = false;
// The panel cleared for the leave: its keys blanked, the footer saying the display goes off.
bool goingOffDrawn = false;
// A leave given up with the remote display on while the machine still worked: the screen shown
// is drawn whole again once it is at rest.
bool screenToDrawAgain = false;

// Screens whose every key acting during a run stops it: sewing, tracing, the program trace.
constexpr std::array<std::int16_t, 3> kStopKeyScreens = {28, 55, 62};

bool stopKeysShown() {
  return std::find(kStopKeyScreens.begin(), kStopKeyScreens.end(), currentScreen) !=
         kStopKeyScreens.end();
}

// Draws the screen shown whole again, with its keys: a leave given up leaves the remote display
// on. Called as a scope ends: nothing may leave it.
void drawTheScreenAgain() {
  screenToDrawAgain = false;
  try {
    frontPanel.showHeldKeys();
    loadktScreen(currentScreen);
  } catch (const std::exception& e) {
    std::cerr << "farnolia: the display board's screen was not drawn again: " << e.what() << "\n";
  }
}

}  // namespace

bool machineBusy() { return busyDepth > 0; }

// A stop asked belongs to the action it was asked in: one that no stop of an earlier action
// took up (asked as it ended, or while it was already stopping), or one asked while nothing
// ran, is not this action's. Whatever begins the machine's work (a key, the self test, a walk
// of the window) begins afresh, as a key pressed while nothing runs always has.
MachineBusyScope::MachineBusyScope() {
  if (busyDepth++ == 0) clearStopForFreshStart();
}

MachineBusyScope::~MachineBusyScope() {
  if (--busyDepth > 0) return;
  stopRequested = false;
  if (screenToDrawAgain) {
    drawTheScreenAgain();
    return;
  }
  // The machine is at rest: the keys of the screen it left are drawn, unless the window leaves
  // the machine, whose panel then says so again over what the stop drew.
  if (keysHeldForTheLeave) {
    showTheDisplayGoingOff();
    return;
  }
  showKeysHeldBack();
}

void requestMachineStop() {
  if (busyDepth > 0) stopRequested = true;
}
bool machineStopRequested() { return stopRequested; }

LeavingTheMachineScope::LeavingTheMachineScope() {
  ++leavingDepth;
  if (remoteDisplayOn == 1 && !keysHeldForTheLeave) {
    // No label drawn from now on offers what its key would do: the keys only stop.
    keysHeldForTheLeave = true;
    frontPanel.holdKeys();
  }
  showTheDisplayGoingOff();
}

LeavingTheMachineScope::~LeavingTheMachineScope() {
  if (--leavingDepth > 0 || !std::exchange(keysHeldForTheLeave, false)) return;
  goingOffDrawn = false;
  if (remoteDisplayOn != 1) {
    // Left: the idle screen stands, drawn afresh; its keys (none) are no longer held.
    try {
      frontPanel.showHeldKeys();
    } catch (const std::exception& e) {
      std::cerr << "farnolia: the display board's keys were not drawn: " << e.what() << "\n";
    }
  } else if (machineBusy()) {
    screenToDrawAgain = true;
  } else {
    drawTheScreenAgain();
  }
}

bool leavingTheMachine() { return leavingDepth > 0; }

void showTheDisplayGoingOff() {
  // While the machine works the panel is left to it: a stop it makes goes to the board before
  // anything is drawn (the stopped screen then says the display goes off), and its end calls
  // this again.
  if (!keysHeldForTheLeave || remoteDisplayOn != 1 || machineBusy() || machineIoBusy()) return;
  // Called from the close's handlers and as scopes end: nothing may leave it.
  try {
    if (std::exchange(goingOffDrawn, true)) {
      if (frontPanel.footerShown() != kDisplayGoingOffFooter) {
        frontPanel.showWhatGoesOn(kDisplayGoingOffFooter);
      }
      return;
    }
    // Cleared at once, the footer first: the keys go in one command, not one line each.
    sendDisplayCommand("CLEAR DISPLAY NORMAL");
    frontPanel.showWhatGoesOn(kDisplayGoingOffFooter);
    sendDisplayCommand("HEADER BOX");
    frontPanel.drawTitleAgain();
  } catch (const std::exception& e) {
    std::cerr << "farnolia: the display board was not told it goes off: " << e.what() << "\n";
  }
}

void pollStopKeys() {
  if (stopKeysShown() || keyScopeInForce()) {
    pollDisplay();
    return;
  }
  KeysOnlyStopScope keysStop([] {
    requestMachineStop();
    answerAKeyWhileTheStopGoesOn();
  });
  pollDisplay();
}

bool machineStopAsked() { return faultFlag == 1 || stopRequested; }

bool carriageStopAsked() {
  pollStopKeys();
  return machineStopAsked();
}

bool waitUnlessStopped(std::int64_t ms) {
  const std::int64_t until = tickCount() + ms;
  while (true) {
    if (carriageStopAsked()) return false;
    const std::int64_t left = until - tickCount();
    if (left <= 0) return true;
    pauseWithEvents(std::min(kKeyLookMs, left));
  }
}

void waitReadingKeys(std::int64_t ms, bool sayAStopComes) {
  const std::int64_t until = tickCount() + ms;
  while (tickCount() < until) {
    pauseWithEvents(std::min(kKeyLookWhileWaitingOnMs, until - tickCount()));
    // Outside a key's action the link's key poll reads the keys, from the events pumped.
    if (!machineBusy()) continue;
    pollStopKeys();
    if (sayAStopComes) showTheStopComing();
  }
}

void installMachineWaits() {
  // The link's answer waits end on a stop asked meanwhile (waitMachineReply); its pauses are
  // the head's own time (after SEW OFF, a stitch, a step of the cut): a stop is made only once
  // it is over, and the panel says so at once.
  setMachineWaits({[](std::int64_t ms) { waitReadingKeys(ms, true); },
                   [] {
                     if (machineBusy()) pollStopKeys();
                   },
                   machineStopAsked});
}

}  // namespace farnolia
