#pragma once

// While a sewing or trace loop runs, the windows' events still run (the loop pumps them): every
// machine window action checks machineBusy first, and a close request only asks the loop to
// stop.

namespace farnolia {

bool machineBusy();
// Marks the machine busy for its lifetime (nested scopes allowed).
class MachineBusyScope {
 public:
  MachineBusyScope();
  ~MachineBusyScope();
  MachineBusyScope(const MachineBusyScope&) = delete;
  MachineBusyScope& operator=(const MachineBusyScope&) = delete;
};

// Set by a close request while busy; the loop reads it and stops. Cleared when the last busy
// scope ends.
void requestMachineStop();
bool machineStopRequested();

}  // namespace farnolia
