/*
 * Checks the centre that getSegmentArrayExtents leaves in segmentCentreX and segmentCentreY for
 * rows written straight into the shared table.
 */
#include "machinewindow/output_extents.h"

#include <gtest/gtest.h>

#include <vector>

#include "pattern/flat_lines.h"

namespace farnolia {
namespace {

struct ExtentsCase {
  const char* name;
  std::vector<FlatLine> rows;
  std::int32_t count;
  double centreX, centreY;
};

TEST(GetSegmentArrayExtents, CentreOfBothEndsOfEveryRow) {
  // In the first case x runs from -2 to 4 and y from 1 to 9, so the centre is (1, 5).
  const ExtentsCase cases[] = {
      {"two rows", {{0, 1, 4, 3}, {-2, 5, 1, 9}}, 2, 1, 5},
      // A row running right to left counts with both its ends.
      {"reversed row", {{10, 0, 0, 0}}, 1, 5, 0},
      {"rows running up and left", {{4, 8, 0, 2}, {0, 2, -6, 0}}, 2, -1, 4},
      {"no rows: all at 0", {{6, 7, 20, 30}}, 0, 0, 0},
      {"rows past the count are ignored", {{0, 0, 2, 2}, {50, 50, 60, 60}}, 1, 1, 1},
  };
  for (const ExtentsCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      // The table counts rows from 1 and is not cleared between cases.
      flatLines(static_cast<std::int32_t>(i + 1)) = c.rows[i];
    }
    getSegmentArrayExtents(flatLines, c.count);
    EXPECT_DOUBLE_EQ(segmentCentreX, c.centreX);
    EXPECT_DOUBLE_EQ(segmentCentreY, c.centreY);
  }
}

}  // namespace
}  // namespace farnolia
