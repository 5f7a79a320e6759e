#pragma once

// The simulated boards for the benchmarks: a head of the given model on a large frame, on the
// fake clock, both boards opened and identified through the link.

#include <memory>
#include <string>

#include "machinelink/usb_boards.h"
#include "platform/clock.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"

namespace farnolia::bench {

// The opened machine; null when the boards were not identified. linkTiming: the time bytes
// take on the link (off unless given: SimLinkTiming::realistic(seed), worstCase()).
inline std::shared_ptr<SimMachine> openSimMachine(int headModel, bool motorLog,
                                                  const SimLinkTiming& linkTiming = {}) {
  useFakeClock(true);
  SimMachineOptions options;
  options.motor.headModel = headModel;
  options.linkTiming = linkTiming;
  options.motor.travelInches = {1000.0, 1000.0};
  auto machine = std::make_shared<SimMachine>(options);
  machine->motor().setLogging(motorLog);
  machine->display().setLogging(false);
  installSimBackend(machine);
  if (FT_OpenDevice(1) != 0) return nullptr;
  sewModelCode = std::to_string(headModel);
  return machine;
}

}  // namespace farnolia::bench
