/*
 * Tests the undo rings of the quilt and of the pattern editor, which keep each state in numbered
 * files in the Undo work folder. A test changes the shared state, writes a snapshot, then steps
 * back or forward and compares. Snapshots are taken after an edit, so the newest one is the state
 * shown and an undo needs at least two. The stack pointer names the slot shown, and failed writes
 * or reads must leave both it and the live state unchanged.
 */
#include "documents/undo_snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "document_fixture.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Each test starts with a quilt of three columns and two rows already stored in slot 1. The
// replaced selectQuickLayoutButton hook records the button indexes instead of touching a window,
// so tests can check when undo sets the layout.
class QuiltUndoTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    selectQuickLayoutButton = [this](int index) { layoutButtons.push_back(index); };
    makeQuilt(3, 2, 4, 4);
    ASSERT_TRUE(writeQuiltUndo());
  }
  std::vector<int> layoutButtons;
};

TEST_F(QuiltUndoTest, UndoOfAnEditRestoresTheBlockAndItsSelectionAndRedoTheEdit) {
  blockGrid(0, 1).Selected = 1;
  blockGrid(1, 1).Selected = 1;
  // Slot 2 holds the two selections and slot 3, written below, the edit. The undo therefore goes
  // from 3 to 2, not to the bare quilt of SetUp.
  ASSERT_TRUE(writeQuiltUndo());
  Block& edited = blockGrid(2, 0);
  edited.Pattern = fixtureCopy("two_segments.tpf", "star.tpf");
  edited.setRotate(45);
  blockGrid(0, 1).Selected = 0;
  ASSERT_TRUE(writeQuiltUndo());

  undoQuiltStep();
  EXPECT_EQ(blockGrid(2, 0).Pattern, "");
  EXPECT_EQ(blockGrid(2, 0).Rotate(), 0);
  EXPECT_EQ(blockGrid(0, 1).Selected, 1);
  EXPECT_EQ(blockGrid(1, 1).Selected, 1);
  EXPECT_EQ(layoutButtons, std::vector<int>{1});

  redoQuiltStep();
  // The pattern comes back as the tmp work folder followed by the bare file name.
  EXPECT_EQ(blockGrid(2, 0).Pattern, workFolderPath("tmp") + "star.tpf");
  EXPECT_EQ(blockGrid(2, 0).Rotate(), 45);
  EXPECT_EQ(blockGrid(0, 1).Selected, 0);
  EXPECT_EQ(layoutButtons, std::vector<int>{1}) << "a step forward leaves the buttons alone";
}

TEST_F(QuiltUndoTest, UndoWithOnlyOneSnapshotChangesNothingButSetsTheLayoutButton) {
  // This quilt is not written, so slot 1 still holds the one of SetUp. Four columns afterwards
  // prove that undo did not load that slot; the button follows the quilt as it stands.
  makeQuilt(4, 1, 5, 5);
  blockGrid(3, 0).Selected = 1;
  undoQuiltStep();
  EXPECT_EQ(theQuilt.Columns, 4);
  EXPECT_EQ(blockGrid(3, 0).Selected, 1);
  EXPECT_EQ(layoutButtons, std::vector<int>{0}) << "one row: Pantograph";
}

TEST_F(QuiltUndoTest, RedoWithNothingAheadReadsTheShownStateAgain) {
  // The selection is never written to a snapshot. With nothing ahead, redo loads the current slot
  // again, and so the selection is lost.
  blockGrid(1, 0).Selected = 1;
  redoQuiltStep();
  EXPECT_EQ(blockGrid(1, 0).Selected, 0);
}

TEST_F(QuiltUndoTest, TheHundredAndFirstSnapshotReplacesTheFirst) {
  // SetUp wrote snapshot 1, so the loop adds numbers 2 to 101. The ring has 100 slots: number 101
  // wraps round to slot 1, whose eighth line then shows the row height 101.
  for (int i = 2; i <= 101; ++i) {
    theQuilt.MaxRowHeight = static_cast<float>(i);
    ASSERT_TRUE(writeQuiltUndo());
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(readTextLines(quiltUndoPath(1), lines));
  EXPECT_EQ(lines[7], "101");
  EXPECT_EQ(quiltUndoStack.stackPointer(), 1);
}

TEST_F(QuiltUndoTest, ASnapshotThatCannotBeWrittenLeavesTheRingAndIsReportedOnce) {
  const std::int32_t before = quiltUndoStack.stackPointer();
  // With its folder gone the snapshot can't be written. Once the folder is back, the next write
  // must take the very slot that failed, so the pointer rises by one in total.
  fs::rename(workFolderPath("Undo"), scratch / "away");
  dialogs().expectWarning("Undo");
  EXPECT_FALSE(writeQuiltUndo());
  EXPECT_EQ(dialogs().asked().size(), 1u);
  EXPECT_EQ(quiltUndoStack.stackPointer(), before);
  fs::rename(scratch / "away", workFolderPath("Undo"));
  EXPECT_TRUE(writeQuiltUndo());
  EXPECT_EQ(quiltUndoStack.stackPointer(), before + 1);
}

TEST_F(QuiltUndoTest, ASnapshotThatCannotBeReadIsReportedAndNothingMoves) {
  blockGrid(2, 1).Selected = 1;
  ASSERT_TRUE(writeQuiltUndo());
  // Removes the target of the undo while slot 2 is shown. The pointer may move only after a
  // successful read, or the next step would start from a state that was never displayed.
  fs::remove(quiltUndoPath(1));
  dialogs().expectMessage("Undo", msgbox::kOk);
  undoQuiltStep();
  EXPECT_EQ(blockGrid(2, 1).Selected, 1);
  EXPECT_EQ(quiltUndoStack.stackPointer(), 2);
}

// The pattern of undo_snapshot.tpf and the mirror line of undo_snapshot.tmf.
Segment segmentOf(std::vector<float> v, std::int32_t linetype) {
  // Values come as both V points, then both H points, unlike in tpxSegment. Missing ones are
  // filled with zero, so the four numbers of kLine give handles at 0, 0.
  v.resize(8);
  Segment s;
  s.Vx1 = v[0], s.Vy1 = v[1], s.Vx2 = v[2], s.Vy2 = v[3];
  s.Hx1 = v[4], s.Hy1 = v[5], s.Hx2 = v[6], s.Hy2 = v[7];
  s.linetype = linetype;
  return s;
}
const Segment kLine = segmentOf({0, 0, 100, 50}, ltLine);
// The two handles differ on purpose: 150, 0 and 160, 10. A reader that merged them into one point
// would be noticed.
const Segment kArc = segmentOf({100, 50, 200, 50, 150, 0, 160, 10}, ltArc);
const Segment kMirror = segmentOf({0, -10.5f, 0, 300}, ltDoubleMirror);

class PatternUndoTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    drawSeeds({0.1, 0.25});
  }
  void setPattern(const std::vector<Segment>& segments, const std::vector<Segment>& mirrors) {
    adjustSegmentCount(0);
    adjustSegmentCount(static_cast<std::int32_t>(segments.size()));
    for (std::size_t i = 0; i < segments.size(); ++i) {
      patternSegment(static_cast<std::int32_t>(i)) = segments[i];
    }
    // Mirrors have no resize call here: the count is set directly and the entries below it are
    // overwritten.
    mirrorCount = static_cast<std::int32_t>(mirrors.size());
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
      mirrorSegments(static_cast<std::int32_t>(i)) = mirrors[i];
    }
  }
  // Compares coordinates within a small tolerance, since they have been through text, and the line
  // type exactly. Selection and colour are left out.
  static void expectSegment(const Segment& actual, const Segment& expected) {
    const float tolerance = 1e-6f;
    for (auto [a, e] : {std::pair{actual.Vx1, expected.Vx1}, {actual.Vy1, expected.Vy1},
                        {actual.Vx2, expected.Vx2}, {actual.Vy2, expected.Vy2},
                        {actual.Hx1, expected.Hx1}, {actual.Hy1, expected.Hy1},
                        {actual.Hx2, expected.Hx2}, {actual.Hy2, expected.Hy2}}) {
      EXPECT_NEAR(a, e, tolerance);
    }
    EXPECT_EQ(actual.linetype, expected.linetype);
  }
};

TEST_F(PatternUndoTest, SnapshotsAreWrittenInTheDocumentedLinesByteForByte) {
  setPattern({kLine, kArc}, {kMirror});
  ASSERT_TRUE(writePatternUndo());
  EXPECT_EQ(readWholeFileForTest(patternUndoPath(1)),
            readWholeFileForTest(kDocumentFixtures / "undo_snapshot.tpf"));
  EXPECT_EQ(readWholeFileForTest(mirrorUndoPath(1)),
            readWholeFileForTest(kDocumentFixtures / "undo_snapshot.tmf"));

  setPattern({}, {kMirror, kMirror, kMirror});
  ASSERT_TRUE(writePatternUndo());
  std::vector<std::string> lines;
  ASSERT_TRUE(readTextLines(patternUndoPath(2), lines));
  EXPECT_EQ(lines.size(), 2u);
  ASSERT_TRUE(readTextLines(mirrorUndoPath(2), lines));
  // Each mirror line takes five lines of text after two leading ones, so three give 15. The
  // pattern file without segments has just the two.
  EXPECT_EQ(lines.size(), 2u + 15u);
}

// A slot holds the pattern and the mirror lines of one state: when the mirror file cannot take
// its place, the slot's pattern file stays as it was and the failure names the file.
TEST_F(PatternUndoTest, ASnapshotWhoseMirrorFileCannotBePlacedLeavesTheSlotAsItWas) {
  setPattern({kLine, kArc}, {kMirror});
  const std::string oldPattern = "an earlier state\r\n";
  std::ofstream(patternUndoPath(1), std::ios::binary) << oldPattern;
  // A directory that is not empty can't be replaced by a file, so placing the mirror file fails
  // even though the folder itself is writable.
  fs::create_directories(mirrorUndoPath(1) + "/in the way");
  const auto namesBefore = std::distance(fs::directory_iterator(workFolderPath("Undo")), {});
  dialogs().expectMessage("Undo", msgbox::kOk);
  EXPECT_FALSE(writePatternUndo());
  EXPECT_NE(dialogs().asked().back().prompt.find(mirrorUndoPath(1)), std::string::npos)
      << dialogs().asked().back().prompt;
  dialogs().verifyAndReset();
  EXPECT_EQ(readWholeFileForTest(patternUndoPath(1)), oldPattern);
  // An unchanged number of entries shows that the failed write left no extra files behind in the
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(workFolderPath("Undo")), {}), namesBefore);
  EXPECT_EQ(patternUndoStack.stackPointer(), 0);
}

TEST_F(PatternUndoTest, UndoRestoresTheLayerAndMirrorsAsStoredAndRedoTheLaterState) {
  setPattern({kLine, kArc}, {kMirror});
  ASSERT_TRUE(writePatternUndo());
  setPattern({kArc, kArc, kLine}, {});
  ASSERT_TRUE(writePatternUndo());
  // Selected after both snapshots were written. The undo changes the coordinates of segment 0 but
  // not its selection, which stays with the index.
  patternSegment(0).SelV1 = nsSelected;

  undoPatternStep();
  ASSERT_EQ(segmentCount(), 2);
  expectSegment(patternSegment(0), kLine);
  expectSegment(patternSegment(1), kArc);  // handle 2 as stored, not joined to handle 1
  EXPECT_EQ(patternSegment(0).SelV1, nsSelected) << "selection states are not part of it";
  ASSERT_EQ(mirrorCount, 1);
  expectSegment(mirrorSegments(0), kMirror);

  redoPatternStep();
  ASSERT_EQ(segmentCount(), 3);
  expectSegment(patternSegment(2), kLine);
  EXPECT_EQ(mirrorCount, 0);
}

TEST_F(PatternUndoTest, UndoWithOnlyOneSnapshotDoesNothing) {
  setPattern({kLine}, {});
  ASSERT_TRUE(writePatternUndo());
  setPattern({kArc, kArc}, {});
  undoPatternStep();
  EXPECT_EQ(segmentCount(), 2);
}

TEST_F(PatternUndoTest, InOptimizeModeEachStepBackStoresTheRestoredPatternAgain) {
  int reordered = 0;
  int reflattened = 0;
  optimizeUndoSteps.reorderSegmentsBySequence = [&] { ++reordered; };
  optimizeUndoSteps.reflattenPattern = [&] {
    // Holds only if reordering has already run once more than reflattening, which fixes the order
    // of the two calls within each step.
    EXPECT_EQ(reordered, reflattened + 1);
    ++reflattened;
  };
  editorState.EditMode = emOptimize;
  setPattern({kLine}, {});
  ASSERT_TRUE(writePatternUndo());
  setPattern({kArc, kArc}, {});
  ASSERT_TRUE(writePatternUndo());

  for (int step = 1; step <= 2; ++step) {
    undoPatternStep();
    ASSERT_EQ(segmentCount(), 1) << step;
    expectSegment(patternSegment(0), kLine);
    EXPECT_EQ(reflattened, step);
    // The step back loads slot 1, then writes the result as a new snapshot into slot 2. The
    // pointer thus ends at 2 each time, and the second undo again finds kLine in slot 1.
    EXPECT_EQ(patternUndoStack.stackPointer(), 2);
  }
  // The editor state is shared, so the mode is put back for the tests that follow.
  editorState.EditMode = emSketch;
}

TEST_F(PatternUndoTest, ASnapshotThatCannotBeWrittenOrReadLeavesEverythingAsItWas) {
  setPattern({kLine}, {});
  ASSERT_TRUE(writePatternUndo());
  setPattern({kArc, kArc}, {kMirror});
  ASSERT_TRUE(writePatternUndo());

  // Only the mirror half of slot 1 is missing. The pattern half is still readable, but must not be
  // applied alone.
  fs::remove(mirrorUndoPath(1));
  dialogs().expectMessage("Undo", msgbox::kOk);
  undoPatternStep();
  EXPECT_EQ(segmentCount(), 2);
  EXPECT_EQ(mirrorCount, 1);
  EXPECT_EQ(patternUndoStack.stackPointer(), 2);

  scratch.write("blocker", "");
  fs::rename(workFolderPath("Undo"), scratch / "away");
  // The work folder path ends in a separator, so parent_path only strips that and names Undo
  // itself. A plain file now occupies the name, which keeps the folder from being created again.
  fs::copy_file(scratch / "blocker", fs::path(workFolderPath("Undo")).parent_path());
  dialogs().expectWarning("Undo");
  EXPECT_FALSE(writePatternUndo());
  EXPECT_EQ(patternUndoStack.stackPointer(), 2);

  // The plain file has to go before the real folder can be renamed back to its place.
  fs::remove(fs::path(workFolderPath("Undo")).parent_path());
  fs::rename(scratch / "away", workFolderPath("Undo"));
  patternSegment(0).Vx1 = std::nanf("");
  dialogs().expectWarning("Undo");
  EXPECT_FALSE(writePatternUndo()) << "a coordinate that is no number";
  EXPECT_EQ(patternUndoStack.stackPointer(), 2);
}

// The editor's file name is part of each step: a step back or forward shows the name its
// pattern had, whatever characters it holds; a save names the step shown; a name that cannot be
// read back leaves the pattern and its name as they were.
TEST_F(PatternUndoTest, EachStepBringsBackTheFileNameItsPatternHad) {
  // The literal is split because a hex escape takes every hex digit that follows: "a" and "f"
  // would otherwise become part of it.
  const std::string unusual = "L\xC3\xA9" "af \xE2\x98\x83.tpf";  // beyond a single-byte text
  editorState.lblPatFileName = unusual;
  setPattern({kLine}, {});
  ASSERT_TRUE(writePatternUndo());
  editorState.lblPatFileName = "Leaf.tpf";
  setPattern({kArc, kArc}, {});
  ASSERT_TRUE(writePatternUndo());

  undoPatternStep();
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(editorState.lblPatFileName, unusual);
  editorState.lblPatFileName = "Kept.tpf";  // saved under it
  // Rewrites the name stored for the slot shown, slot 1, without adding a step. Otherwise the
  // later undo would bring back the old name instead of Kept.tpf.
  ASSERT_TRUE(renameShownPatternUndo());
  redoPatternStep();
  EXPECT_EQ(editorState.lblPatFileName, "Leaf.tpf");
  undoPatternStep();
  EXPECT_EQ(editorState.lblPatFileName, "Kept.tpf");

  // The pattern and mirror files of slot 2 are intact, yet the redo must fail as a whole: one
  // segment, the old name and pointer 1 remain.
  fs::remove(nameUndoPath(2));
  dialogs().expectMessage("Redo", msgbox::kOk);
  redoPatternStep();
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(editorState.lblPatFileName, "Kept.tpf");
  EXPECT_EQ(patternUndoStack.stackPointer(), 1);
  editorState.lblPatFileName.clear();
}

}  // namespace
}  // namespace farnolia
