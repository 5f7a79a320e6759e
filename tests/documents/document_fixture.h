#pragma once

// What the document tests share: repeatable seeds, a quilt set up through the window's layout,
// the fixture folder and the fields of a block record.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "documents/number_scrambler.h"
#include "documents/pattern_file.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "pattern/pattern_edit_fixture.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "shell/branding.h"
#include "support/quilt_fixture.h"
#include "support/test_support.h"
#include "support/work_folders_fixture.h"

namespace farnolia {

inline const std::filesystem::path kDocumentFixtures =
    std::filesystem::path(FARNOLIA_FIXTURES_DIR) / "documents";

// Seeds drawn from the list in turn, so that scrambled output is repeatable.
inline void drawSeeds(std::vector<double> draws) {
  auto next = std::make_shared<std::size_t>(0);
  setScrambleRandomSource([draws, next] { return draws[(*next)++ % draws.size()]; });
}

// A quilt of empty blocks laid out as the window lays out a new one.
inline void makeQuilt(int columns, int rows, float blockWidth, float blockHeight) {
  makeTestQuilt(columns, rows, blockWidth, blockHeight, ReservedQuiltCells::Keep);
}

// The values a block record carries, in record order, Pattern left out.
inline std::vector<double> recordValues(const Block& b) {
  return {b.Width, b.Height, b.xOffset, b.yOffset, b.ScootH, b.ScootV, b.ScaleH, b.ScaleV,
          b.PermaScaleH, b.PermaScaleV, b.PatWidth, b.PatHeight, b.EndToEnd, b.LengthH,
          b.LengthV, double(b.FlipH), double(b.FlipV), double(b.Rotate()), double(b.Qty),
          double(b.NestMode), double(b.ENVT), b.RepT(), double(b.ENVB), b.RepB(),
          double(b.InvT), double(b.InvB), double(b.Selected), double(b.Merged), double(b.row),
          double(b.col), double(b.MergeCol), double(b.MergeRow), double(b.TriangleMode),
          double(b.NumPoints), b.StitchLength, double(b.TrimMode), double(b.Flags),
          double(b.Future), b.Top, b.Left, b.Right, b.Bottom};
}

// Work folders, the .tpf reader installed for the quilt side, fixed version and seeds.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initWorkFolders());
    installPatternFileReaders();
    initUndoStacks();
    versionText = "5.2";
    drawSeeds({0.1});
  }
  void TearDown() override {
    forgetPattern();
    forgetWorkFolders();
  }

  // A copy of a fixture file in the scratch folder.
  std::string fixtureCopy(const std::string& fixture, const std::string& relative) const {
    return scratch.write(relative, readWholeFileForTest(kDocumentFixtures / fixture)).string();
  }

  TempFolder scratch;
};

}  // namespace farnolia
