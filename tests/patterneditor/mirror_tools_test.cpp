/*
 * Tests the mirror list and the mouse modes that feed it. Mirrors below the count are in use, and
 * the slot at the count is the pending one, which has to be filled before addMirror takes it in.
 * Reverse and Forward only move the count, so a removed mirror stays in its slot and can return
 * until something overwrites it; the high mark limits how far Forward may go. Scripts run
 * sequences of list operations, while the other tests place presets, hang mirrors by dragging, and
 * select, move or retype mirrors already there.
 */
#include "patterneditor/tools/mirror_tools.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pattern/node_edit.h"
#include "editor_mouse.h"
#include "pattern/pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Mirror k of a sequence starts at (k, 0); the slot contents are told apart by that x.
void fillPendingAndAdd(float x) {
  // At the limit the count equals kMaxMirrors, so this write goes to the extra slot beyond the
  // last usable mirror.
  Segment& pending = mirrorSegments(mirrorCount);
  pending.makeSeg(ltSingleMirror, x, 0, 0, 0, 0, 0, x, 10, 0);
  addMirror();
}

// Runs a script of mirror-list operations: "a7" fills the pending slot with mirror 7 and adds
// it, "n1023" adds mirrors 1..1023, "s2" selects mirror 2, "R" Reverse, "F" Forward, "D" Delete
// selected, "p3" Quick Mirrors preset 3, "C" New/Clear on an empty pattern.
void runScript(const std::string& script) {
  std::istringstream words(script);
  std::string word;
  while (words >> word) {
    const int n = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
    switch (word[0]) {
      case 'a': fillPendingAndAdd(static_cast<float>(n)); break;
      case 'n': for (int k = 1; k <= n; ++k) fillPendingAndAdd(static_cast<float>(k)); break;
      // The number is a slot counted from 0, whereas in "a" steps it is the mirror's x. After "a1
      // a2 a3", "s0" therefore selects the mirror with x = 1.
      case 's': mirrorSegments(n).selectSeg(); break;
      case 'R': removeLastMirror(); break;
      case 'F': restoreLastMirror(); break;
      case 'D': deleteSelectedMirrors(); break;
      case 'p': placeQuickMirrors(n); break;
      case 'C': resetPattern(); break;
      // FAIL returns from this function only: the rest of the script is skipped, but the calling
      // test still makes its checks.
      default: FAIL() << "unknown step " << word;
    }
  }
}

struct MirrorListCase {
  const char* name;
  const char* script;
  std::int32_t count;
  std::int32_t highMark;
  // An empty list checks no slots, which leaves the count and the high mark as the test of that
  // case.
  std::vector<float> startXs;  // Vx1 of the slots in use
  int overflowMessages = 0;
};

// Gives a failing case its readable name in the test output, since the generated test names carry
// only an index.
void PrintTo(const MirrorListCase& c, std::ostream* out) { *out << c.name; }

// Forward works while the count is not above the high mark. In "a1 a2 a3 s0 D F F" the delete
// moves 2 and 3 down, so the slots hold 2, 3, 3 with the count and the mark at 2. The first
// Forward raises the count to 3 and shows the stale 3, and the second does nothing. In the last
// case both stand at 1024, where only the limit holds Forward back.
const MirrorListCase kMirrorListCases[] = {
    {"adds", "a1 a2 a3", 3, 2, {1, 2, 3}},
    {"reverse", "a1 a2 a3 R", 2, 2, {1, 2}},
    {"forward twice restores once", "a1 a2 a3 R F F", 3, 2, {1, 2, 3}},
    {"reverse with none does nothing", "a1 R R R", 0, 0, {}},
    {"adding after reverse overwrites", "a1 a2 a3 R a9", 3, 2, {1, 2, 9}},
    {"delete with nothing selected, then forward brings the slot above", "a1 a2 a3 R D F F", 3, 2,
     {1, 2, 3}},
    {"delete keeps the order of the rest", "a1 a2 a3 a4 s1 s2 D", 2, 2, {1, 4}},
    {"delete, then forward shows what the slot above still holds", "a1 a2 a3 s0 D F F", 3, 2,
     {2, 3, 3}},
    {"preset H and V", "a1 a2 a3 a4 a5 p3", 4, 3, {-800, 0, 800, 0}},
    {"unknown preset leaves the list empty", "a1 p9", 0, 0, {}},
    {"a clear, then forward brings back the old first mirror", "a1 a2 C F F", 1, 0, {1}},
    {"the 1025th and 1026th mirror: one message, the last slot refilled", "n1023 a1024 a1025 a1026",
     1024, 1023, {}, 1},
    {"forward never passes the limit", "n1023 a1024 D F", 1024, 1024, {}},
};

class MirrorToolsTest : public PatternEditFixture {};

class MirrorListTest : public PatternEditFixture,
                       public ::testing::WithParamInterface<MirrorListCase> {};

TEST_P(MirrorListTest, OperationSequences) {
  const MirrorListCase& c = GetParam();
  editorState.PatPic = nullptr;  // the list, not the drawing
  // Clears every slot, including the extra one at kMaxMirrors, because Forward can bring back what
  // a slot beyond the count still holds.
  for (std::int32_t k = 0; k <= kMaxMirrors; ++k) mirrorSegments(k) = Segment();
  mirrorCount = 0;
  mirrorHighMark = 0;
  for (int i = 0; i < c.overflowMessages; ++i) {
    dialogs().expectMessage("Mirror Overflow", msgbox::kOk, "You have reached your mirror limit");
  }

  runScript(c.script);

  EXPECT_EQ(mirrorCount, c.count);
  EXPECT_EQ(mirrorHighMark, c.highMark);
  for (std::size_t k = 0; k < c.startXs.size(); ++k) {
    EXPECT_EQ(mirrorSegments(static_cast<std::int32_t>(k)).Vx1, c.startXs[k]) << "slot " << k;
  }
  if (c.overflowMessages > 0) {
    EXPECT_EQ(mirrorSegments(kMaxMirrors).Vx1, 1026.0f)
        << "at the limit the pending slot takes each new mirror";
  }
}

// Names the tests by index because the case names contain spaces and commas, which GoogleTest does
// not accept in test names.
INSTANTIATE_TEST_SUITE_P(Sequences, MirrorListTest, ::testing::ValuesIn(kMirrorListCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MirrorToolsTest, QuickMirrorPresetsAreDoubleSidedAndUnselected) {
  // Presets 0 to 2 are single lines through the centre. The others are made of halves that end at
  // the centre, and preset 3 holds the halves of presets 4 and 5 in turn.
  const std::vector<std::vector<PlainLine>> presets = {
      {{-800, 0, 800, 0}},
      {{0, -800, 0, 800}},
      {{-800, -800, 800, 800}},
      {{-800, 0, 0, 0}, {0, -800, 0, 0}, {800, 0, 0, 0}, {0, 800, 0, 0}},
      {{-800, 0, 0, 0}, {800, 0, 0, 0}},
      {{0, -800, 0, 0}, {0, 800, 0, 0}},
  };
  for (std::int32_t p = 0; p < 6; ++p) {
    // Marks four slots, as many as the largest preset fills, so a preset that left old marks in
    // place would be caught.
    for (std::int32_t k = 0; k < 4; ++k) mirrorSegments(k).SelV1 = mirrorSegments(k).SelV2 = 1;
    placeQuickMirrors(p);
    ASSERT_EQ(mirrorCount, static_cast<std::int32_t>(presets[p].size())) << "preset " << p;
    for (std::int32_t k = 0; k < mirrorCount; ++k) {
      const Segment& mirror = mirrorSegments(k);
      EXPECT_EQ(plainLineOf(mirror), presets[p][k]) << "preset " << p << " mirror " << k;
      EXPECT_EQ(mirror.linetype, ltDoubleMirror);
      EXPECT_FALSE(mirror.SelV1 || mirror.SelV2) << "preset " << p << " mirror " << k;
    }
  }
}

// Hang mode as the window drives it: points in whole units, MouseState set before each call.
class HangTest : public PatternEditFixture {
 protected:
  void press(std::int32_t x, std::int32_t y) {
    mouseAt(msDown, x, y);
    beginMirrorLine();
  }
  void move(std::int32_t x, std::int32_t y) {
    mouseAt(msMove, x, y);
    dragMirrorLine();
  }
  void release(std::int32_t x, std::int32_t y) {
    mouseAt(msUp, x, y);
    hangMirrorLine();
  }
  std::vector<PlainLine> mirrors() const {
    std::vector<PlainLine> lines;
    for (std::int32_t k = 0; k < mirrorCount; ++k) lines.push_back(plainLineOf(mirrorSegments(k)));
    return lines;
  }
};

TEST_F(HangTest, SpacingTwentyLaysAMirrorEachTimeTheMousePassesTwoHundredUnits) {
  setMirrorNodeSpacing(20, true);
  press(0, 0);
  // A mirror is laid at the first move beyond 200 from its start and ends at the mouse, not at
  // 200. Moves to 60, 120 and 180 lay nothing and 240 does; from there 420 is only 180 away, so
  // the next falls at 480. The release adds the remaining 20.
  for (std::int32_t x = 60; x <= 480; x += 60) move(x, 0);
  release(500, 0);

  EXPECT_EQ(mirrors(), (std::vector<PlainLine>{{0, 0, 240, 0}, {240, 0, 480, 0}, {480, 0, 500, 0}}));
  EXPECT_EQ(mirrorSegments(0).linetype, ltSingleMirror);
  EXPECT_EQ(editorState.MouseState, msCancelled);

  // The press is sqrt(181), about 13.5, from (500, 0), inside the reach of about 14.1, so the new
  // mirror starts at the old end and not at the press.
  press(510, 9);  // 10 and 9 units from the chain's end: continues it
  release(600, 0);
  press(520, 10);  // farther than sqrt(200): a new chain
  release(520, 10);

  ASSERT_EQ(mirrorCount, 5);
  EXPECT_EQ(plainLineOf(mirrorSegments(3)), (PlainLine{500, 0, 600, 0}));
  EXPECT_EQ(plainLineOf(mirrorSegments(4)), (PlainLine{520, 10, 520, 10}))
      << "a click without a move leaves a mirror of no length";
}

TEST_F(HangTest, WithSpacingOffADragLaysOneMirror) {
  setMirrorNodeSpacing(20, false);
  press(-100, -50);
  for (std::int32_t x = -80; x <= 1000; x += 40) move(x, x / 2);
  release(1000, 500);
  EXPECT_EQ(mirrors(), (std::vector<PlainLine>{{-100, -50, 1000, 500}}));
}

TEST_F(HangTest, ADragPastTheLimitSaysSoOnce) {
  editorState.PatPic = nullptr;
  // One place is left. The move to 30 fills it, and the later moves and the release all find the
  // list full, yet a single message is expected for the whole drag.
  mirrorCount = kMaxMirrors - 1;
  setMirrorNodeSpacing(2, true);  // a mirror every 20 units
  dialogs().expectMessage("Mirror Overflow", msgbox::kOk, "You have reached your mirror limit");
  press(0, 0);
  for (std::int32_t x = 30; x <= 300; x += 30) move(x, 0);
  release(310, 0);
  EXPECT_EQ(mirrorCount, kMaxMirrors);
  EXPECT_EQ(plainLineOf(mirrorSegments(kMaxMirrors - 1)), (PlainLine{0, 0, 30, 0}))
      << "the last mirror that fitted";

  dialogs().expectMessage("Mirror Overflow", msgbox::kOk);
  press(310, 0);
  release(320, 0);  // the next drag says so again
}

TEST_F(HangTest, TheRubberLineIsErasedPixelForPixel) {
  setMirrorNodeSpacing(20, true);
  press(-200, -100);
  // This move and the next two stay within 200 of the press, the farthest at about 140, so they
  // draw only the rubber line.
  move(-150, -60);
  move(-120, 10);
  move(-190, 40);
  EXPECT_EQ(picture.countCalls("Line"), 6) << "three rubber lines drawn, each erasing the last";
  move(100, 100);  // past the spacing: the rubber line goes and the mirror is drawn

  // A second picture with the same size and scale receives the finished mirror alone. Equal images
  // mean that no pixel of the rubber line is left.
  Picture expected(500, 500);
  expected.Scale(-250, -250, 250, 250);
  editorState.PatPic = &expected;
  drawMirror(0);
  EXPECT_EQ(picture.image(), expected.image());
  // Must come before the local picture is destroyed, or the editor state would keep a dangling
  // pointer. The check above is an EXPECT, so this runs even when it fails.
  editorState.PatPic = &picture;
}

TEST_F(MirrorToolsTest, AdjustModeGrabsEveryMirrorUnderThePressAndMovesThem) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  addMirrorLine(101, 1, 200, 50, ltSingleMirror);
  addMirrorLine(-50, -50, -10, -10, ltSingleMirror);
  // The press is near the end of mirror 0 and the start of mirror 1 without being on either. Both
  // are grabbed, and the press point snaps to the start of the higher mirror, (101, 1).
  editorState.mouseDownPoint = {102, 0};

  const std::int32_t code = hitTestMirrors();

  EXPECT_EQ(code, hitStartVertex) << "the code of the higher mirror";
  EXPECT_EQ(mirrorSegments(0).SelV2, nsGrabbed);
  EXPECT_EQ(mirrorSegments(1).SelV1, nsGrabbed);
  EXPECT_EQ(mirrorSegments(2).SelV1 + mirrorSegments(2).SelV2, 0);
  EXPECT_EQ(editorState.mouseDownPoint.x, 101);
  EXPECT_EQ(editorState.mouseDownPoint.y, 1);

  editorState.grabCode = code;
  editorState.lastMousePoint = {101, 1};
  // The grabbed ends move by the difference of the two mouse points, (10, -5). Each keeps its own
  // offset, so (100, 0) becomes (110, -5) and the gap of one unit to the other mirror remains.
  editorState.mouseMovePoint = {111, -4};
  moveSelectedMirrors();
  EXPECT_EQ(plainLineOf(mirrorSegments(0)), (PlainLine{0, 0, 110, -5}));
  EXPECT_EQ(plainLineOf(mirrorSegments(1)), (PlainLine{111, -4, 200, 50}));
  EXPECT_EQ(plainLineOf(mirrorSegments(2)), (PlainLine{-50, -50, -10, -10}));

  // Drops the grab marks first, so that what is checked below comes from the box alone.
  unselectAllMirrors();
  editorState.mouseDownPoint = {-60, 20};
  // The box is given from its lower left to its upper right and covers x from -60 to 5 and y from
  // -60 to 20. Mirror 2 lies wholly inside, while mirror 0 has only its start in it, so just that
  // end is selected.
  editorState.mouseUpPoint = {5, -60};
  finishMirrorBoxSelect();
  EXPECT_TRUE(mirrorSegments(2).SegSelected());
  EXPECT_EQ(mirrorSegments(0).SelV1, nsSelected);
  EXPECT_EQ(mirrorSegments(0).SelV2, nsNone);
  EXPECT_EQ(mirrorSegments(1).SelV1, nsNone);
}

TEST_F(MirrorToolsTest, MirrorTypesFollowTheSelection) {
  for (int k = 0; k < 5; ++k) addMirrorLine(k * 10.0f, 0, k * 10.0f, 50, ltSingleMirror);
  selectAllMirrors();
  mirrorSegments(4).UnSelectSeg();
  setAlternatingFlipped();
  std::vector<std::int32_t> types;
  for (int k = 0; k < 5; ++k) types.push_back(mirrorSegments(k).linetype);
  // Mirror 4 is unselected and keeps ltSingleMirror, so 5 is that type; the selected mirrors
  // alternate, with the first one left unflipped.
  EXPECT_EQ(types, (std::vector<std::int32_t>{5, 6, 5, 6, 5}));
  EXPECT_EQ(newMirrorType, ltFlippedSingleMirror);

  chooseMirrorType("Double Sided");
  EXPECT_EQ(newMirrorType, ltDoubleMirror);
  EXPECT_EQ(mirrorSegments(0).linetype, ltDoubleMirror);
  EXPECT_EQ(mirrorSegments(4).linetype, ltSingleMirror) << "unselected keeps its type";
  chooseMirrorType("Flipped");
  EXPECT_EQ(newMirrorType, ltDoubleMirror) << "any other text does nothing";
}

}  // namespace
}  // namespace farnolia
