#include "machinewindow/machine_busy.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "frontpanel/key_dispatch.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"

namespace farnolia {
namespace {

int busyDepth = 0;
bool stopRequested = false;
int leavingDepth = 0;

// Screens whose every key acting during a run stops it: sewing, tracing, the program trace.
constexpr std::array<std::int16_t, 3> kStopKeyScreens = {28, 55, 62};

bool stopKeysShown() {
  return std::find(kStopKeyScreens.begin(), kStopKeyScreens.end(), currentScreen) !=
         kStopKeyScreens.end();
}

}  // namespace

bool machineBusy() { return busyDepth > 0; }

MachineBusyScope::MachineBusyScope() { ++busyDepth; }
MachineBusyScope::~MachineBusyScope() {
  if (--busyDepth > 0) return;
  stopRequested = false;
  // The machine is at rest: the keys of the screen it left are drawn.
  showKeysHeldBack();
}

void requestMachineStop() {
  if (busyDepth > 0) stopRequested = true;
}
bool machineStopRequested() { return stopRequested; }

LeavingTheMachineScope::LeavingTheMachineScope() { ++leavingDepth; }
LeavingTheMachineScope::~LeavingTheMachineScope() { --leavingDepth; }
bool leavingTheMachine() { return leavingDepth > 0; }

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

bool carriageStopAsked() {
  pollStopKeys();
  return faultFlag == 1 || stopRequested;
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
  // The link's pauses are the head's own time (after SEW OFF, a stitch, a step of the cut): a
  // stop is made only once it is over, and the panel says so at once.
  setMachineWaits({[](std::int64_t ms) { waitReadingKeys(ms, true); }, [] {
                     if (machineBusy()) pollStopKeys();
                   }});
}

}  // namespace farnolia
