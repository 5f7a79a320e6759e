#pragma once

// Placement on the display board over the simulated boards: the sewing fixture with the
// placement's key actions, a picture for its view, and helpers that load a pattern and mark
// points with the carriage.

#include <array>
#include <cstdint>
#include <filesystem>
#include <tuple>
#include <vector>

#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "placement_fixture.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_trace.h"
#include "sewing_fixture.h"

namespace farnolia {

// The placement's and the trace's key actions on top of a sewing fixture, the placement's view
// drawn on `picture`; and all of it forgotten.
inline void installPlacementKeys(Picture& picture) {
  thePlotObject.Init();
  setPlacementNames(thePlotObject);
  installPlacementSession();
  installSewingTrace();
  setPlacementSessionSteps({{}, [&picture] { return &picture; }, {}});
}
inline void forgetPlacementKeys() {
  setPlacementSessionSteps({});
  forgetPlacement();
}

class PlacementOnSim : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    installPlacementKeys(picture);
  }
  void TearDown() override {
    forgetPlacementKeys();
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
  // Rows of stitch start and end in motor counts: the placed pattern's stitches as drawn and
  // checked (in counts as the stitch table takes them), and the stitch table.
  using CountRows = std::vector<std::array<std::int64_t, 4>>;
  static CountRows placedStitchCounts() {
    const auto counts = [](double inches, float scale) {
      return static_cast<std::int64_t>(roundHalfEven(inches * static_cast<double>(scale)));
    };
    const float sx = motorCountsPerInch.X, sy = motorCountsPerInch.Y;
    const plotArray& stitches = *thePlotObject.findArray("stitches");
    CountRows rows;
    for (std::int32_t i = 1; i <= stitches.count; ++i) {
      const singleSegment& s = stitches.entry(i);
      rows.push_back({counts(s.x1(), sx), counts(s.y1(), sy), counts(s.x2(), sx), counts(s.y2(), sy)});
    }
    return rows;
  }
  static CountRows stitchTableRows() {
    CountRows rows;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      rows.push_back({sewStitchTable(i, 1), sewStitchTable(i, 2), sewStitchTable(i, 3),
                      sewStitchTable(i, 4)});
    }
    return rows;
  }
  Picture picture{400, 300};
};

}  // namespace farnolia
