#include "machinewindow/machine_busy.h"

namespace farnolia {
namespace {

int busyDepth = 0;
bool stopRequested = false;

}  // namespace

bool machineBusy() { return busyDepth > 0; }

MachineBusyScope::MachineBusyScope() { ++busyDepth; }
MachineBusyScope::~MachineBusyScope() {
  if (--busyDepth == 0) stopRequested = false;
}

void requestMachineStop() {
  if (busyDepth > 0) stopRequested = true;
}
bool machineStopRequested() { return stopRequested; }

}  // namespace farnolia
