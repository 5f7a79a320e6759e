#pragma once

// Placement on the display board over the simulated boards: the sewing fixture with the
// placement's key actions, a picture for its view, and helpers that load a pattern and mark
// points with the carriage.

#include <array>
#include <filesystem>
#include <tuple>

#include "pattern/flat_lines.h"
#include "placement_fixture.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_trace.h"
#include "sewing_fixture.h"

namespace farnolia {

class PlacementOnSim : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    thePlotObject.Init();
    setPlacementNames(thePlotObject);
    installPlacementSession();
    installSewingTrace();
    setPlacementSessionSteps({{}, [this] { return &picture; }, {}});
  }
  void TearDown() override {
    setPlacementSessionSteps({});
    forgetPlacement();
    SewingOnSim::TearDown();
  }
  // Three lines apart from each other: three sections with two trims between them.
  static void loadThreeSections() {
    clearFlatLines();
    addFlatLine(0, 0, 3, 0, 7);
    addFlatLine(0, 1, 3, 1, 7);
    addFlatLine(0, 2, 3, 2, 7);
  }
  // Carriage at (inchX, inchY) from the calibrated origin.
  void carriageTo(double inchX, double inchY) {
    const std::array<double, 2> at = machine->motor().positionInches();
    push(inchX + 9 - at[0], inchY + 9 - at[1]);
  }
  // The machine list that ships, with the heads' speed profiles (after connecting).
  static void useShippedMachineList() {
    std::filesystem::copy_file(installedProgramTemplate() / "supt" / "auxfiles" / "Machines.xml",
                               programFolder() / "supt" / "auxfiles" / "Machines.xml",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Three sections placed as a Block by the point keys; ends on the ready screen.
  void placeBlock() {
    loadThreeSections();
    useShippedMachineList();
    thePlotObject.speedSelect = "Med";
    SewParameters.placementMethod = "Block";
    SewParameters.fillMethod = "Center";
    SewParameters.tieOffs = 0;
    SewParameters.TrimPause = 0;
    press(1);
    press(8);
    for (const auto& [key, x, y] : {std::tuple{1, 2.0, 3.0}, {5, 10.0, 3.0}, {6, 10.0, 9.0},
                                    {2, 2.0, 9.0}}) {
      carriageTo(x, y);
      press(key);
    }
    press(8);
  }
  Picture picture{400, 300};
};

}  // namespace farnolia
