#pragma once

// The quilt tools' tests: the editing fixture with pattern files that really load and render,
// so that the drawn first and last points of the blocks are those of the patterns placed.

#include <gtest/gtest.h>

#include <string>

#include "block_op_fixture.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/pattern_file_support.h"
#include "quiltedit/block_operation.h"

namespace farnolia::edit_test {

class QuiltToolsTest : public QuiltEditTest {
 protected:
  void SetUp() override {
    QuiltEditTest::SetUp();
    using pattern_files::lineSegment;
    // Drawn from left to right, first and last point on the pattern's bottom edge.
    sidePath = files.add("side.tpf", {lineSegment(0, 0, 5, 3), lineSegment(5, 3, 10, 0)});
    // One straight diagonal: its ends are the corners of its extents.
    cornerPath = files.add("corner.tpf", {lineSegment(0, 0, 10, 10)});
    // A straight horizontal line: no height between its ends.
    flatPath = files.add("flat.tpf", {lineSegment(0, 0, 10, 0)});
  }

  // Reads the pattern and places it into (column, row) as the Place command does.
  static void placeInto(const std::string& path, int column, int row) {
    readPatternForQuilt(path);
    blockOperation(opPlace, column, row, 0);
  }

  pattern_files::FakePatternFiles files;
  std::string sidePath;
  std::string cornerPath;
  std::string flatPath;
};

}  // namespace farnolia::edit_test
