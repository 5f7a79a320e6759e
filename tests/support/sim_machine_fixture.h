#pragma once

// Tests that drive the program's link against a simulated machine on the fake clock derive
// from SimMachineFixture: it puts the simulated boards behind the FT_* calls and opens them
// through the link the way the program does at start-up. What each test resets afterwards
// stays with that test's own TearDown.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machinelink/usb_boards.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"
#include "support/sewn_piece.h"

namespace farnolia {

// The "sew" lines of a simulated motor board's sewn log, with the two pieces of a stitch that a
// stop left the carriage part way along joined again: consecutive pieces that meet and
// together make one of `stitches` (lines in the log's own form) count as that stitch. *joined
// counts the joins.
inline std::vector<std::string> sewnWithStopsJoined(const std::vector<std::string>& log,
                                                    const std::vector<std::string>& stitches,
                                                    int* joined) {
  const auto line = [](const std::array<long long, 4>& p) {
    return "sew " + std::to_string(p[0]) + "," + std::to_string(p[1]) + " -> " +
           std::to_string(p[2]) + "," + std::to_string(p[3]);
  };
  const std::set<std::string> known(stitches.begin(), stitches.end());
  std::vector<std::string> sewn;
  std::optional<std::array<long long, 4>> held;
  *joined = 0;
  for (const std::string& entry : log) {
    const std::optional<SewnPiece> piece = sewnPiece(entry);
    if (!piece) continue;
    const std::array<long long, 4> p = {piece->x1, piece->y1, piece->x2, piece->y2};
    if (held && (*held)[2] == p[0] && (*held)[3] == p[1]) {
      const std::array<long long, 4> whole = {(*held)[0], (*held)[1], p[2], p[3]};
      if (known.count(line(whole)) != 0) {
        sewn.push_back(line(whole));
        held.reset();
        ++*joined;
        continue;
      }
    }
    if (held) sewn.push_back(line(*held));
    held.reset();
    if (known.count(line(p)) != 0) {
      sewn.push_back(line(p));
    } else {
      held = p;
    }
  }
  if (held) sewn.push_back(line(*held));
  return sewn;
}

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
