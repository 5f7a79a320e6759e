#pragma once

// thePlotObject with the placement names set and a pattern loaded into "a"; everything the
// placement touches is reset afterwards.

#include <gtest/gtest.h>

#include <vector>

#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

struct TestLine {
  double x1, y1, x2, y2;
};

inline void setPlacementNames(plotObject& plot) {
  plot.PLACESINGLE = "One Point";
  plot.PLACETWO = "Two Points";
  plot.PLACERECT = "Block";
  plot.PLACETILTED = "Tilted Block";
  plot.PLACEQUAD = "Four Points";
  plot.PLACEMULTI = "Multi-Point";
  plot.FILCENTER = "Center";
  plot.FILSTARTPOINT = "Start Point";
  plot.FILENDPOINT = "End Point";
  plot.FILBLOCKCORNER = "Block Corner";
  plot.FILSTRETCH = "Scale";
  plot.FILSKEW = "Stretch";
  plot.FILFIT = "Fit";
  plot.FILBORDERONLY = "Border Only";
}

// What a placement left in thePlotObject and the flat lines, forgotten: its picture, arrays,
// marked points and the corners made from them, so that no later test finds a border.
inline void forgetPlacement() {
  plotObject& plot = thePlotObject;
  plot.clearDestObj();
  plot.Init();
  plot.markedPointCount = 0;
  plot.tiltedCorners = {};
  plot.insetCorners.clear();
  plot.findArray("border1")->count = 0;
  plot.findArray("border2")->count = 0;
  clearFlatLines();
}

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thePlotObject.Init();
    setPlacementNames(thePlotObject);
    thePlotObject.loadArea(-1000, -1000, 1000, 1000);
    thePlotObject.patternMargin = 0;
    thePlotObject.ditchMargin = 0;
    thePlotObject.multiFlag = 0;
    thePlotObject.setStitchesPerInch(8);
  }
  void TearDown() override { forgetPlacement(); }

  // The lines, in order, as pattern "a".
  static void loadPattern(const std::vector<TestLine>& lines) {
    clearFlatLines();
    for (const TestLine& l : lines) addFlatLine(l.x1, l.y1, l.x2, l.y2, 7);
    thePlotObject.loadArray(flatLines, flatLineCount, 0);
  }
  // The outline of the box (0, 0)-(4, 3), drawn from (0, 0) clockwise, left side open.
  static void loadBox() { loadPattern({{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}}); }
};

}  // namespace farnolia
