#pragma once

// Tests that drive the program's link against a simulated machine on the fake clock derive
// from SimMachineFixture: it puts the simulated boards behind the FT_* calls and opens them
// through the link the way the program does at start-up. What each test resets afterwards
// stays with that test's own TearDown.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machinelink/usb_boards.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"

namespace farnolia {

class SimMachineFixture : public FakeClockTest {
 protected:
  // The simulated machine behind the FT_* calls with `machinesXml` as the machine list; the
  // head model is left unknown ("-999") as before the first connection.
  void startSimMachine(const SimMachineOptions& options,
                       const std::string& machinesXml = "<MACHINES></MACHINES>") {
    machine = std::make_shared<SimMachine>(options);
    installSimBackend(machine);
    sewModelCode = "-999";
    const std::filesystem::path machines = programFolder() / "supt" / "auxfiles" / "Machines.xml";
    std::filesystem::create_directories(machines.parent_path());
    std::ofstream(machines, std::ios::binary) << machinesXml;
  }

  // Both boards opened by the link, and the head model taken from the options.
  void connectSimMachine(const SimMachineOptions& options) {
    startSimMachine(options);
    ASSERT_EQ(FT_OpenDevice(1), 0);
    sewModelCode = std::to_string(options.motor.headModel);
  }

  // Pumps events for ms of virtual time.
  static void runFor(std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) pumpEvents();
  }

  std::shared_ptr<SimMachine> machine;
};

}  // namespace farnolia
