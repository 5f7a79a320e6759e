#pragma once

// The stitch path as every test here starts it: initialised, a large sewable area, 8 stitches
// per inch and a keep angle of 140 degrees; lines go in through the flat line table.

#include <gtest/gtest.h>

#include <vector>

#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

struct Line {
  double x1, y1, x2, y2;
  std::int32_t colour = 0;
};

class StitchPathTest : public ::testing::Test {
 protected:
  StitchPathTest() {
    thePlotObject.Init();
    thePlotObject.loadArea(-1000, -1000, 1000, 1000);
    thePlotObject.setStitchesPerInch(8);
    thePlotObject.PreserveAngle = 140;
  }

  static plotArray& array(const char* name) { return *thePlotObject.findArray(name); }
  static plotArray& stitches() { return array("stitches"); }

  // Loads the lines into "a".
  static void load(const std::vector<Line>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      flatLines(static_cast<std::int32_t>(i) + 1) = {line.x1, line.y1, line.x2, line.y2,
                                                    line.colour, 0};
    }
    ASSERT_TRUE(thePlotObject.loadArray(flatLines, static_cast<std::int32_t>(lines.size()),
                                        -100000)
                    .ok());
  }

  // Loads the lines into "a" and stitches them.
  static void stitch(const std::vector<Line>& lines) {
    load(lines);
    ASSERT_TRUE(thePlotObject.stitcheTate("A").ok());
  }

  // Writes stitches straight into "stitches" and sections them.
  static void setStitches(const std::vector<Line>& lines) {
    plotArray& target = stitches();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      target.entry(static_cast<std::int32_t>(i) + 1)
          .setSegment(line.x1, line.y1, line.x2, line.y2, line.colour);
    }
    target.count = static_cast<std::int32_t>(lines.size());
    thePlotObject.evaluateAry("stitches");
  }

  static Line stitchAt(std::int32_t i) {
    const singleSegment& s = stitches().entry(i);
    return {s.x1(), s.y1(), s.x2(), s.y2(), s.kolor()};
  }
};

inline bool operator==(const Line& a, const Line& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour;
}

inline void PrintTo(const Line& line, std::ostream* os) {
  *os << "(" << line.x1 << ", " << line.y1 << ")-(" << line.x2 << ", " << line.y2 << ") colour "
      << line.colour;
}

}  // namespace farnolia
