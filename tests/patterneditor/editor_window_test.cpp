// The pattern editor window's logic without its widgets: the mouse state machine, the view,
// the panels and Ridid a ZO tools, the background filters and the close question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "documents/pattern_file.h"
#include "documents/pattern_header.h"
#include "documents/pattern_save_load.h"
#include "documents/tpx_file.h"
#include "patterneditor/window/frm_pattern_password.h"
#include "platform/modal.h"
#include <QLineEdit>
#include <QPushButton>
#include "documents/stacker.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/window/background_filters.h"
#include "patterneditor/window/editor_modes.h"
#include "patterneditor/window/editor_mouse.h"
#include "patterneditor/window/editor_session.h"
#include "patterneditor/window/editor_view.h"
#include "platform/picture_box.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/mouse_selection.h"
#include "shell/preferences.h"
#include "support/test_support.h"
#include "pattern/pattern_edit_fixture.h"

namespace farnolia {
namespace {

// Puts the shared editor state into a known start for tests that call the editor's functions
// without a window. Mode switches and background painting go through global function hooks, so the
// constructor connects them and the destructor disconnects them. Tests may change editorState
// freely, because the destructor replaces it as a whole.
class EditorWindowTest : public PatternEditFixture {
 protected:
  EditorWindowTest() {
    setEditModeHandler = switchEditMode;
    paintEditorBackground = paintBackground;
    editorState.viewBaseWidth = 500;
    editorState.viewBaseHeight = 500;
    editorState.gridSnapStep = 1;
    editorState.EditMode = emSketch;
    editorState.MouseState = msCancelled;
    editorState.editorMouse = {};
    editorState.plotOrderBusy = 0;
    editorState.lblScootValue = {"10", "10"};
    editorState.cmbMatrixSteps = "10";
    editorState.lblColumnSpacing = editorState.lblRowSpacing = "10";
    ltvoFORCECONT = false;
    ltvoBOOST = false;
    mirrorCount = 0;
    GroupEffectKind = 0;
    patternUndoStack.stackInit(100);
  }
  // Later tests in this process start from the editor's design state.
  ~EditorWindowTest() override {
    // The order matters: a fresh state no longer points to this fixture's picture, so PatPic is
    // set again before setPattern runs on it.
    setEditModeHandler = nullptr;
    paintEditorBackground = nullptr;
    editorState = PatternEditorState{};
    editorState.PatPic = &picture;
    mirrorCount = 0;
    GroupEffectKind = 0;
    newMirrorType = ltSingleMirror;
    setPattern({});
  }

  // The stack pointer serves as a count of undo steps. Tests compare it before and after a gesture
  // rather than relying on its absolute value.
  static std::int32_t snapshots() { return patternUndoStack.stackPointer(); }
};

// ---- Mouse ----

TEST_F(EditorWindowTest, GridSnapRoundsHalvesToTheEvenMultiple) {
  struct Case { double value; std::int32_t step; std::int32_t expected; };
  // With step 50, 75 is 1.5 steps and goes up to 2, while 125 is 2.5 steps and goes down to 2, so
  // both give 100. A plain round-half-up would give 150 for 125.
  const Case cases[] = {{75, 50, 100}, {25, 50, 0}, {125, 50, 100}, {-75, 50, -100},
                        {24.9, 50, 0}, {74.5, 1, 74}, {75.5, 1, 76}};
  for (const Case& c : cases) {
    EXPECT_EQ(snapToGrid(c.value, c.step), c.expected) << c.value << " step " << c.step;
  }
}

// One row per mode and gesture: the set-up, the events, what must hold afterwards.
struct MouseScript {
  const char* name;
  std::function<void()> setUp;
  std::function<void()> events;
  // Receives how far the undo stack grew during events alone; steps taken by the set-up are not in
  // the number.
  std::function<void(std::int32_t snapshotsTaken)> check;
};

TEST_F(EditorWindowTest, MouseScriptsPerModeAndGesture) {
  const std::vector<MouseScript> scripts = {
      {"Edit press never snapped; move snapped",
       [] { editorState.EditMode = emEdit; editorState.gridSnapStep = 50; },
       [] { editorMouseDown(kLeftButton, 37, 12); },
       [](std::int32_t) {
         // The press keeps the raw point, so picking a node does not depend on the grid. The move
         // point is snapped: 37 is 0.74 of a step and becomes 50, 12 is 0.24 and becomes 0.
         EXPECT_EQ(editorState.mouseDownPoint.x, 37);
         EXPECT_EQ(editorState.mouseDownPoint.y, 12);
         EXPECT_EQ(editorState.mouseMovePoint.x, 50);
         EXPECT_EQ(editorState.mouseMovePoint.y, 0);
         EXPECT_EQ(editorState.MouseState, msDown);
       }},
      {"Sketch press snapped",
       [] { editorState.EditMode = emSketch; editorState.gridSnapStep = 50; },
       [] { editorMouseDown(kLeftButton, 75, 125); },
       [](std::int32_t) {
         // 75 and 125 are both halfway between grid lines and both round to the even multiple, 2 x
         // 50.
         EXPECT_EQ(editorState.mouseDownPoint.x, 100);
         EXPECT_EQ(editorState.mouseDownPoint.y, 100);
         EXPECT_EQ(editorState.lblCoord[0], "100");
       }},
      {"Sketch stroke lays a segment and one snapshot",
       [] { editorState.EditMode = emSketch; },
       [] {
         editorMouseDown(kLeftButton, 0, 0);
         editorMouseMove(kLeftButton, 30, 0);
         editorMouseUp(kLeftButton, 60, 0);
       },
       [](std::int32_t taken) {
         // The number of pieces depends on the node spacing in force, so the test asks for at
         // least one segment, but for exactly one undo step per stroke.
         EXPECT_GE(segmentCount(), 1);
         EXPECT_EQ(taken, 1);
         EXPECT_EQ(editorState.MouseState, msCancelled);
       }},
      {"Edit drag leaving the view is cancelled; the release does nothing",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emEdit;
       },
       [] {
         // The press takes hold of the end node at (50, 0). The move to x = 400 falls outside the
         // view and ends the drag, so the node stays at its last place inside, x = 60.
         editorMouseDown(kLeftButton, 50, 0);
         editorMouseMove(kLeftButton, 60, 10);
         editorMouseMove(kLeftButton, 400, 10);
         editorMouseUp(kLeftButton, 400, 10);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(editorState.MouseState, msCancelled);
         EXPECT_EQ(editorState.editorMouse.dragging, 0);
         EXPECT_FLOAT_EQ(patternSegment(0).Vx2, 60);
         EXPECT_EQ(taken, 1);  // the moved node is kept, and can be undone
         // The release after a cancelled drag does nothing, so the cancel itself has to put both
         // drawing switches back.
         EXPECT_EQ(drawSelectedOnly, 0);
         EXPECT_TRUE(editorState.PatPic->AutoRedraw);
       }},
      {"Edit press and release on nothing: box select and one snapshot",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emEdit;
       },
       [] {
         // The point is far from both nodes, so the press starts a selection box of no size.
         // Released inside the view, it still counts as a step though it selects nothing.
         editorMouseDown(kLeftButton, -100, -100);
         editorMouseUp(kLeftButton, -100, -100);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(taken, 1);
         EXPECT_EQ(patternSegment(0).SelV1, 0);
         EXPECT_EQ(editorState.editorMouse.dragging, 0);
       }},
      {"Edit release after a box drag selects inside it",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}, {200, 200}}));
         editorState.EditMode = emEdit;
       },
       [] {
         // The box spans x from -20 to 100 and y from -20 to 20. It holds (0, 0) and (50, 0) but
         // not (200, 200), so the second segment's end stays unselected.
         editorMouseDown(kLeftButton, -20, -20);
         editorMouseMove(kLeftButton, 100, 20);
         editorMouseUp(kLeftButton, 100, 20);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(taken, 1);
         EXPECT_EQ(patternSegment(0).SelV1, 1);
         EXPECT_EQ(patternSegment(0).SelV2, 1);
         EXPECT_EQ(patternSegment(1).SelV2, 0);
       }},
      {"Edit rubber box leaving the view, released outside: nothing moved, no snapshot",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emEdit;
       },
       [] {
         // The first move opens the box inside the view and the second cancels it. Unlike the node
         // drag above, nothing in the pattern has changed, so there is nothing to undo.
         editorMouseDown(kLeftButton, -20, -20);
         editorMouseMove(kLeftButton, 100, 20);
         editorMouseMove(kLeftButton, 400, 20);
         editorMouseUp(kLeftButton, 400, 20);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(taken, 0);
         EXPECT_EQ(patternSegment(0).SelV1, 0) << "the box selected nothing";
         EXPECT_EQ(editorState.MouseState, msCancelled);
       }},
      {"Edit rubber box leaving the view and coming back: no snapshot",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emEdit;
       },
       [] {
         // Leaving the view ends the gesture for good. Coming back with the button still held does
         // not resume the box, so the release inside selects nothing.
         editorMouseDown(kLeftButton, -20, -20);
         editorMouseMove(kLeftButton, 400, 20);
         editorMouseMove(kLeftButton, 100, 20);
         editorMouseUp(kLeftButton, 100, 20);
       },
       [](std::int32_t taken) { EXPECT_EQ(taken, 0); }},
      {"Adjust rubber box released outside the view: no snapshot",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emAdjust;
       },
       [] {
         // No move is reported outside the view here, so the release has to find out by itself
         // that its own point lies outside.
         editorMouseDown(kLeftButton, -20, -20);
         editorMouseMove(kLeftButton, 100, 20);
         editorMouseUp(kLeftButton, 400, 20);
       },
       [](std::int32_t taken) { EXPECT_EQ(taken, 0); }},
      {"Optimize ignored while Show Plot Order runs",
       [] {
         setPattern(pathThrough({{0, 0}, {50, 0}}));
         editorState.EditMode = emOptimize;
         editorState.plotOrderBusy = 1;
       },
       [] {
         // The click lands on a start node, a place where Optimize could act, which makes the
         // unchanged pattern and undo count meaningful.
         editorMouseDown(kLeftButton, 0, 0);
         editorMouseUp(kLeftButton, 0, 0);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(taken, 0);
         EXPECT_FLOAT_EQ(patternSegment(0).Vx1, 0);
       }},
      {"Right press opens the popup in modes 0 to 3 only; its release reaches nothing",
       [] { editorState.EditMode = emEdit; editorState.MouseState = msCancelled; },
       [] {
         // The return value tells whether the popup is to open. It is checked within the events
         // because the mode changes from one press to the next.
         for (std::int32_t mode : {emRididaZO, emOptimize}) {
           editorState.EditMode = mode;
           EXPECT_FALSE(editorMouseDown(kRightButton, 0, 0)) << mode;
         }
         for (std::int32_t mode : {emSketch, emHang, emEdit, emAdjust}) {
           editorState.EditMode = mode;
           EXPECT_TRUE(editorMouseDown(kRightButton, 0, 0)) << mode;
         }
         editorMouseUp(kRightButton, 0, 0);
       },
       [](std::int32_t taken) {
         EXPECT_EQ(editorState.MouseState, msCancelled);
         EXPECT_EQ(taken, 0);
       }},
  };
  for (const MouseScript& script : scripts) {
    SCOPED_TRACE(script.name);
    // The scripts share one global state, so each starts from the same neutral values before its
    // own set-up changes what it needs.
    setPattern({});
    editorState.EditMode = emSketch;
    editorState.gridSnapStep = 1;
    editorState.MouseState = msCancelled;
    editorState.editorMouse = {};
    editorState.plotOrderBusy = 0;
    script.setUp();
    // Read after the set-up and before the events, so the difference passed to check belongs to
    // the gesture.
    const std::int32_t before = snapshots();
    script.events();
    script.check(snapshots() - before);
  }
}

TEST_F(EditorWindowTest, SpaceSwitchesSketchAndEditAndSelectsTheLastSegment) {
  setPattern(pathThrough({{0, 0}, {50, 0}, {50, 50}}));
  editorState.EditMode = emSketch;
  // 32 is the space key. Entering Edit this way selects both ends of the segment drawn last, index
  // 1 of 2, and leaves the earlier one alone.
  editorKeyDown(32);
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_EQ(patternSegment(1).SelV1, 1);
  EXPECT_EQ(patternSegment(1).SelV2, 1);
  EXPECT_EQ(patternSegment(0).SelV1, 0);
  editorKeyDown(32);
  EXPECT_EQ(editorState.EditMode, emSketch);
  // Another key, here A, must not switch the mode.
  editorKeyDown(65);
  EXPECT_EQ(editorState.EditMode, emSketch);
}

TEST_F(EditorWindowTest, PopupItemsFollowTheMode) {
  EXPECT_FALSE(popupItemsFor(emSketch).selectAll);
  EXPECT_FALSE(popupItemsFor(emHang).lineTypeRule);
  const PopupItems edit = popupItemsFor(emEdit);
  EXPECT_TRUE(edit.selectAll && edit.insertDelete && edit.lineType && edit.flips);
  EXPECT_FALSE(edit.mirrorType);
  // Edit and Adjust share Select All, but the pattern items belong to Edit and the mirror items to
  // Adjust.
  const PopupItems adjust = popupItemsFor(emAdjust);
  EXPECT_TRUE(adjust.selectAll && adjust.mirrorType && adjust.lineTypeRule);
  EXPECT_FALSE(adjust.insertDelete || adjust.flips || adjust.lineType);
}

// The screen after an XOR drag equals a fresh full repaint, pixel for pixel.
TEST_F(EditorWindowTest, XorDragLeavesTheScreenAsAFullRedraw) {
  picture.stopRecording();
  editorState.BackgroundMode = 1;
  setPattern(pathThrough({{-100, -50}, {0, 40}, {60, -20}, {120, 30}}));
  addMirrorLine(-200, 100, 200, 100, ltSingleMirror);
  editorState.EditMode = emEdit;
  redrawBackground();
  redrawPattern(kCommonPlotMode);
  // image() is the kept image and displayImage() is what the screen shows. The copy detaches this
  // snapshot from drawing that follows.
  const QImage keptBefore = picture.image().copy();

  editorMouseDown(kLeftButton, 120, 30);
  // Without a grabbed node the moves would draw a selection box and the comparison below would
  // prove nothing, so the test stops here.
  ASSERT_EQ(editorState.editorMouse.nodeGrab, 4);
  // The point (140, 52) comes twice on purpose: a move of no length erases and redraws on the same
  // pixels, where a missed XOR pass would leave a trace.
  const std::int32_t moves[5][2] = {{125, 35}, {131, 40}, {140, 52}, {140, 52}, {150, 60}};
  for (int i = 0; i < 5; ++i) {
    editorMouseMove(kLeftButton, moves[i][0], moves[i][1]);
    if (i == 2) {
      // With Boost off the drag draws on the screen alone, so the kept image must still equal the
      // one from before the press.
      EXPECT_EQ(picture.image(), keptBefore) << "Boost off keeps the kept image";
    }
  }
  editorMouseUp(kLeftButton, 150, 60);
  EXPECT_FLOAT_EQ(patternSegment(2).Vx2, 150);
  const QImage afterDrag = picture.displayImage().copy();

  // Background first, then pattern, since the pattern is painted on top. A rubber line that was
  // not erased would make the two screens differ.
  redrawBackground();
  redrawPattern(kCommonPlotMode);
  EXPECT_EQ(afterDrag, picture.displayImage());
}

// ---- View ----

class EditorViewTest : public EditorWindowTest {
 protected:
  // Replaces the fixture's picture with a 633 x 633 one, whose size determines the numbers
  // expected below. The base is 15 times the width in pixels. zoomIn(0) works out the view at the
  // present zoom factor without taking a step.
  EditorViewTest() : designPicture(633, 633) {
    editorState.PatPic = &designPicture;
    setViewBase(9495, 9495);
    editorState.zoomFactor = 2;
    ltvoHANDLESCALE = 0.4f;
    editorState.BackgroundMode = 1;
    zoomIn(0);
  }
  // Members of this class are destroyed before the base destructor runs, so that destructor has to
  // point PatPic back at its own picture before using it.
  Picture designPicture;
};

TEST_F(EditorViewTest, ZoomStepsHandleSizesAndLimits) {
  EXPECT_EQ(editorState.viewBaseWidth, 1708);
  EXPECT_DOUBLE_EQ(designPicture.ScaleWidth, 1708);
  // Half of 1708 to the left of zero, so the view opens centred on the origin.
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft, -854);
  struct Step { bool in; double zoom; std::int32_t handle; };
  // A step doubles the zoom, and the handle size falls roughly by half with it, reaching 1 at the
  // top zoom.
  const Step steps[] = {{true, 4, 6}, {true, 8, 3}, {true, 16, 2}, {true, 32, 1}};
  for (const Step& step : steps) {
    zoomIn(2);
    EXPECT_DOUBLE_EQ(editorState.zoomFactor, step.zoom);
    EXPECT_EQ(editorState.handleSize, step.handle) << step.zoom;
  }
  // At the upper limit a further step must change neither the size nor the position, so both are
  // noted first.
  const double left = designPicture.ScaleLeft, width = designPicture.ScaleWidth;
  zoomIn(2);
  EXPECT_DOUBLE_EQ(editorState.zoomFactor, 32);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft, left);
  EXPECT_DOUBLE_EQ(designPicture.ScaleWidth, width);
  // Six halvings take 32 down to 0.5, the lower limit.
  for (int i = 0; i < 6; ++i) zoomOut(2);
  EXPECT_DOUBLE_EQ(editorState.zoomFactor, 0.5);
  const double wideLeft = designPicture.ScaleLeft;
  zoomOut(2);
  EXPECT_DOUBLE_EQ(editorState.zoomFactor, 0.5);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft, wideLeft);
  // The width goes inversely with the zoom: 1708 at 2 becomes four times as much, 6832, at 0.5.
  EXPECT_DOUBLE_EQ(designPicture.ScaleWidth, 6832);
}

TEST_F(EditorViewTest, ZoomInCentresOnTheSelectionAndZoomOutKeepsTheCentre) {
  setPattern(pathThrough({{100, 200}, {300, 400}}));
  // With both ends selected, the view centres on the middle of (100, 200) and (300, 400), which is
  // (200, 300).
  patternSegment(0).SelV1 = patternSegment(0).SelV2 = 1;
  zoomIn(2);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft + designPicture.ScaleWidth / 2, 200);
  EXPECT_DOUBLE_EQ(designPicture.ScaleTop + designPicture.ScaleHeight / 2, 300);
  zoomOut(2);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft + designPicture.ScaleWidth / 2, 200);
}

TEST_F(EditorViewTest, AWideViewStartsAtTheLeftEdgeAndUserScrollsAreHandled) {
  // The drawing plane is 16000 units wide, from -8000 to 8000. This base makes the view wider than
  // that at zoom 0.5, so it is held at the left edge instead of being centred.
  setViewBase(24000, 9495);
  editorState.zoomFactor = 0.5;
  zoomIn(0);
  EXPECT_GT(designPicture.ScaleWidth, 16000);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft, -8000);
  EXPECT_EQ(editorState.scrHScroll.value, -8000);

  setViewBase(9495, 9495);
  editorState.zoomFactor = 2;
  zoomIn(0);
  const std::int32_t barBefore = editorState.scrHScroll.value;
  zoomIn(0);  // the bars' values do not change
  EXPECT_EQ(editorState.scrHScroll.value, barBefore);
  // The first argument chooses the bar: true is horizontal, false vertical. The call stands for a
  // scroll made by the user.
  scrollBarChanged(true, 1000);
  EXPECT_DOUBLE_EQ(designPicture.ScaleLeft, 1000);
  // The bar holds the view's left edge, so its maximum is the plane's edge less the view's width:
  // 8000 - 1708 = 6292.
  EXPECT_EQ(editorState.scrHScroll.maximum, 8000 - 1708);
  scrollBarChanged(false, 7900);
  // 7900 would show space beyond the plane, so the top is held at 6292.
  EXPECT_DOUBLE_EQ(designPicture.ScaleTop, 8000 - 1708);
}

TEST_F(EditorViewTest, GridCoversThePlaneWithStrongerLinesEvery200) {
  Picture grid(10, 10);
  grid.Scale(-8000, -8000, 8000, 8000);
  grid.startRecording();
  drawGrid(grid);
  // Steps of 50 from 0 to 8000 give 161 positions, with four lines for each position, and two more
  // lines follow from the axes' own shade.
  EXPECT_EQ(grid.countCalls("Line"), 4 * 161 + 2);
  int strong = 0;
  for (const DrawCall& call : grid.recordedCalls()) {
    if (call.color == gridShade90) ++strong;
    EXPECT_LE(std::abs(call.args[0]), 8000);
    EXPECT_LE(std::abs(call.args[3]), 8000);
  }
  // Every fourth position is a multiple of 200: 8000 / 200 + 1 = 41 positions, again with four
  // lines each.
  EXPECT_EQ(strong, 4 * 41);
  EXPECT_EQ(grid.lastCall("Line")->color, gridShade80);
}

TEST_F(EditorWindowTest, PatternColoursRecolourBothBuffersOnly) {
  setPattern(pathThrough({{0, 0}, {10, 0}}));
  // The other buffer gets a segment of its own, so the test can tell that recolouring is not
  // limited to the current one.
  patternSegments(otherBuffer, 0) = lineSegment(0, 0, 5, 5);
  segmentCounts[otherBuffer] = 1;
  addMirrorLine(0, -100, 0, 100, ltSingleMirror);
  // The mirror is given the pattern's old colour, which would expose a recolouring that matched on
  // colour alone.
  mirrorSegments(0).setColor(kPatternColour);
  ltvoLINECOLOR = rgb(10, 20, 30);
  applyPatternColors();
  EXPECT_EQ(patternSegment(0).getColor(0), rgb(10, 20, 30));
  EXPECT_EQ(patternSegments(otherBuffer, 0).getColor(0), rgb(10, 20, 30));
  EXPECT_EQ(mirrorSegments(0).getColor(0), kPatternColour);
  // The buffers are shared by the tests, so the hand-made count is taken back.
  segmentCounts[otherBuffer] = 0;
}

// ---- Panels and Ridid a ZO tools ----

TEST_F(EditorWindowTest, StepSizeAndMatrixSpacingSteps) {
  struct StepCase { const char* label; std::int32_t v, by; const char* expected; };
  const StepCase steps[] = {{"180", 1, 10, "180"}, {"5", -1, 10, "1"}, {"1", -1, 1, "1"},
                            {"10", 1, 1, "11"},    {"10", 0, 10, "10"}};
  // The label changes by v times by and is held between 1 and 180: 5 - 10 ends at 1, and 180 + 10
  // stays at 180.
  for (const StepCase& c : steps) {
    editorState.lblScootValue[1] = c.label;
    stepSizeStep(1, c.v, c.by);
    EXPECT_EQ(editorState.lblScootValue[1], c.expected) << c.label << " " << c.v * c.by;
  }
  struct MatrixCase { const char* label; const char* step; std::int32_t v; const char* expected; };
  const MatrixCase spacings[] = {{"10", "25", -1, "0"}, {"0", "25", 1, "25"},
                                 {"10", "5", 1, "15"},  {"10", "2.5", 1, "12.5"}};
  // Spacing stops at 0, so 10 - 25 gives 0, and fractions are kept, so 10 + 2.5 gives 12.5.
  for (const MatrixCase& c : spacings) {
    editorState.lblColumnSpacing = c.label;
    editorState.cmbMatrixSteps = c.step;
    matrixSpacingStep(0, c.v);
    EXPECT_EQ(editorState.lblColumnSpacing, c.expected) << c.label << " " << c.step;
  }
}

// A step size the Spacing Step Size box cannot take is refused with its limits, whichever arrow
// is pressed; the spacing stays and so does the text as typed.
TEST_F(EditorWindowTest, ABadMatrixStepSizeIsRefusedWithItsLimits) {
  const struct {
    const char* typed;
    const char* reason;
  } rows[] = {
      {"abc", "This is not a number."},      {"5x", "This is not a number."},
      {"", "This is not a number."},         {"3,5", "The decimal mark is a point"},
      {"1e999", "This is an invalid entry."}, {"-1", "lower than the minimum limit"},
      {"0", "lower than the minimum limit"}, {"9000", "higher than the maximum limit"},
  };
  // The rows fall into separate refusals: text that is not a number, a comma as decimal mark, a
  // value too large for a double, and values outside 1 to 8000. Zero counts as too low.
  for (const auto& row : rows) {
    for (const std::int32_t arrow : {1, -1}) {
      SCOPED_TRACE(std::string(row.typed) + (arrow > 0 ? " up" : " down"));
      editorState.lblColumnSpacing = "1322";
      editorState.cmbMatrixSteps = row.typed;
      dialogs().expectMessage("Invalid Entry", msgbox::kOk);
      EXPECT_FALSE(matrixSpacingStep(0, arrow));
      // The prompt is copied before verifyAndReset, which clears the record of asked questions.
      const std::string told = dialogs().asked().back().prompt;
      dialogs().verifyAndReset();
      EXPECT_NE(told.find(row.reason), std::string::npos) << told;
      EXPECT_NE(told.find("Minimum: 1\nMaximum: 8000"), std::string::npos) << told;
      EXPECT_EQ(editorState.lblColumnSpacing, "1322");
      EXPECT_EQ(editorState.cmbMatrixSteps, row.typed);
    }
  }
}

TEST_F(EditorWindowTest, EndPointContinuityHangsThreeMirrors) {
  setPattern(pathThrough({{10, 0}, {60, 0}, {110, 0}}));
  // Four mirrors of another type are in place beforehand, so a count of three single mirrors shows
  // that they were replaced, not added to.
  addMirrorLine(0, 0, 1, 1, ltDoubleMirror);
  addMirrorLine(0, 0, 2, 2, ltDoubleMirror);
  addMirrorLine(0, 0, 3, 3, ltDoubleMirror);
  addMirrorLine(0, 0, 4, 4, ltDoubleMirror);
  setShowNodes(false);
  runQuickTool("End Point Continuity");
  ASSERT_EQ(mirrorCount, 3);
  // The pattern runs from 10 to 110, a length of 100. The mirrors stand at its end, at its start
  // and one length past the end, 210, and cross the plane from -8000 to 8000.
  const float xs[3] = {110, 10, 210};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(mirrorSegments(i).Vx1, xs[i]);
    EXPECT_FLOAT_EQ(mirrorSegments(i).Vx2, xs[i]);
    EXPECT_FLOAT_EQ(mirrorSegments(i).Vy1, -8000);
    EXPECT_FLOAT_EQ(mirrorSegments(i).Vy2, 8000);
    EXPECT_EQ(mirrorSegments(i).linetype, ltSingleMirror);
  }
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_TRUE(editorState.chkShowVertices);

  // A pattern of one segment is too short for the tool: no mirror is hung and the editor stays in
  // the tool mode with no frame shown.
  setPattern(pathThrough({{10, 0}, {60, 0}}));
  mirrorCount = 0;
  runQuickTool("End Point Continuity");
  EXPECT_EQ(mirrorCount, 0);
  EXPECT_EQ(editorState.EditMode, emRididaZO);
  EXPECT_EQ(editorState.visibleToolFrame, tfNone);
}

TEST_F(EditorWindowTest, QuickToolsLeaveTheEditorInTheirModes) {
  setPattern(pathThrough({{0, 0}, {50, 0}, {50, 50}}));
  const std::vector<PlainLine> before = patternLines();
  quickToolListClick("Polygons");
  EXPECT_EQ(editorState.EditMode, emRididaZO);
  EXPECT_EQ(editorState.visibleToolFrame, tfPolygon);
  // Changes the pattern through the tool, so that Cancel has something to undo before the
  // comparison with the earlier lines.
  quickToolBarChanged(QuickToolBar::Polygons, 5);
  quickToolButton(QuickToolButton::PolygonCancel);
  EXPECT_EQ(patternLines(), before);
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_EQ(editorState.visibleToolFrame, tfPatternEdit);
  // The pressed button follows from the mode and the visible frame together. Edit mode with its
  // own frame gives the Edit button, while the same mode under a quick tool's frame gives -1
  // further down.
  EXPECT_EQ(pressedModeButton(editorState.EditMode, editorState.visibleToolFrame), emEdit);

  quickToolListClick("Poly Mirrors");
  quickToolBarChanged(QuickToolBar::PolySplines, 4);
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_EQ(editorState.visibleToolFrame, tfPolySplines);
  EXPECT_EQ(pressedModeButton(editorState.EditMode, editorState.visibleToolFrame), -1)
      << "no mode button while a quick tool's frame is shown";

  runQuickTool("Group Effects");
  EXPECT_EQ(GroupEffectKind, 1);
  EXPECT_FALSE(editorState.chkShowVertices);
  EXPECT_EQ(editorState.visibleToolFrame, tfGroupEdit);
  // Noted after the tool has started, so the one step counted below comes from Cancel itself.
  const std::int32_t taken = snapshots();
  quickToolButton(QuickToolButton::GroupCancel);
  EXPECT_EQ(GroupEffectKind, 0);
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_EQ(snapshots() - taken, 1);

  quickToolListClick("Flakes");
  quickToolButton(QuickToolButton::FlakesOK);
  EXPECT_EQ(editorState.EditMode, emSketch);
  // A name the tool list does not know still switches to the tool mode, but leaves no frame
  // visible.
  runQuickTool("Not a tool");
  EXPECT_EQ(editorState.EditMode, emRididaZO);
  EXPECT_EQ(editorState.visibleToolFrame, tfNone);
}

TEST_F(EditorWindowTest, ModeSwitchesShowOneFrameAndHangClearsMirrorSpacing) {
  setPattern(pathThrough({{0, 0}, {50, 0}}));
  patternSegment(0).SelV1 = 1;
  struct Case { std::int32_t mode; ToolFrame frame; bool keepsNodes; };
  const Case cases[] = {{emEdit, tfPatternEdit, true},  {emSketch, tfPatternDraw, false},
                        {emHang, tfMirrorDraw, false},  {emAdjust, tfMirrorEdit, false}};
  for (const Case& c : cases) {
    // Selection and spacing are set again on each pass, because the previous mode switch may have
    // cleared them.
    patternSegment(0).SelV1 = 1;
    editorState.chkMirrorNodeSpacing = true;
    modeButtonClick(c.mode);
    EXPECT_EQ(editorState.EditMode, c.mode);
    EXPECT_EQ(editorState.visibleToolFrame, c.frame);
    EXPECT_EQ(pressedModeButton(editorState.EditMode, editorState.visibleToolFrame), c.mode);
    EXPECT_EQ(patternSegment(0).SelV1 == 1, c.keepsNodes) << c.mode;
    EXPECT_EQ(editorState.chkMirrorNodeSpacing, c.mode != emHang);
  }
  // Optimize needs a pattern to work on; with none, the click ends in Sketch mode.
  setPattern({});
  modeButtonClick(emOptimize);
  EXPECT_EQ(editorState.EditMode, emSketch);
}

TEST_F(EditorWindowTest, LineTypeChoiceSwitchesSpacingOffForCurves) {
  lineTypeChoice("Arcs");
  EXPECT_TRUE(editorState.mnuArcs);
  EXPECT_FALSE(editorState.mnuSegments);
  EXPECT_EQ(editorState.optLineType, 2);
  // Choosing a curve switches node spacing off: the label is emptied and the threshold jumps to
  // the value that no stroke reaches, so a curve is not cut into pieces.
  EXPECT_FALSE(editorState.chkNodeSpacing);
  EXPECT_EQ(editorState.lblNodeSpacing, "");
  EXPECT_EQ(editorState.nodeSpacingThreshold, 1024000000);
  lineTypeButtonClick(0);
  EXPECT_TRUE(editorState.mnuSegments);
  // Going back to segments does not switch the spacing on again; that takes a click of its own.
  EXPECT_FALSE(editorState.chkNodeSpacing);
  drawTypeMenuClick(3);
  EXPECT_TRUE(editorState.mnuDrawParabolas);
  // The draw menu sets the type for new segments and leaves the line type box as it was.
  EXPECT_EQ(editorState.cmbLineTypes, "Segments");
  nodeSpacingClick(true);
  // 1600 is 40 squared: the threshold is kept as a squared distance.
  EXPECT_EQ(editorState.nodeSpacingThreshold, 1600);
}

// ---- Filters ----

QImage testImage() {
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    // The three channels follow different rules over x and y, so a swapped channel, row or column
    // shows up as a wrong value.
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(40 * x + y, 7 * y + 3, 250 - x));
  }
  return image;
}

TEST(BackgroundFilters, InvertFadeAndGrayOnAPaddedImage) {
  Picture image;
  image.setImage(testImage());
  readPicturePixels(image);
  // Five pixels of three bytes take 15 bytes, and rows are padded to a multiple of four, hence 16,
  // and 48 for three rows.
  EXPECT_EQ(pixelBuffer.rowLength, 16);
  EXPECT_EQ(pixelBuffer.bytes.size(), 48u);
  // Row 0 is the bottom line; blue first.
  EXPECT_EQ(pixelBuffer.pixel(1, 0)[0], qBlue(testImage().pixel(1, 2)));
  EXPECT_EQ(pixelBuffer.pixel(1, 0)[2], qRed(testImage().pixel(1, 2)));

  backgroundInvert(image);
  EXPECT_EQ(QColor(image.image().pixel(4, 1)).red(), 255 - qRed(testImage().pixel(4, 1)));
  // Inverting twice gives back the original, since 255 - (255 - v) is v, so the padding bytes must
  // not disturb the pixels.
  backgroundInvert(image);
  EXPECT_EQ(image.image(), testImage());

  // Five steps of 52 add 260, enough to lift a channel of 0 to the top. The sum has to stop at
  // 255, or a bright channel would wrap round to dark.
  for (int step = 0; step < 5; ++step) backgroundFade(image, 52);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.image().pixel(x, y), qRgb(255, 255, 255));
  }

  QImage gray(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) gray.setPixel(x, y, qRgb(x * 50 + y, x * 50 + y, x * 50 + y));
  }
  image.setImage(gray);
  backgroundBlackAndWhite(image);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const int v = x * 50 + y;
      // The result can be slightly darker than the input, as a third of each channel is cut to a
      // whole number before the three are added: 52 gives 3 x 17 = 51.
      EXPECT_EQ(QColor(image.image().pixel(x, y)).green(), 3 * (v / 3)) << x << "," << y;
    }
  }
  EXPECT_EQ(clampByte(256), 255);
  EXPECT_EQ(clampByte(-1), 0);
  EXPECT_EQ(clampByte(17), 17);
}

// ---- Closing ----

class EditorCloseTest : public EditorWindowTest {
 protected:
  // The readers are installed up front because the tests here open pattern files as well as write
  // them.
  EditorCloseTest() { installPatternFileReaders(); }
  TempFolder folder;
};

TEST_F(EditorCloseTest, TheCloseQuestionTable) {
  const std::string saved = (folder / "Closed.tpf").string();
  const std::string noted = (folder / "Noted.tpf").string();
  setPattern(pathThrough({{0, 0}, {50, 0}, {50, 50}}));
  // Written before the table runs, so the rows with a noted path refer to a file that exists.
  ASSERT_TRUE(writePatternFile(noted));

  struct Case {
    const char* name;
    bool hasPattern;
    // No value means that no question may appear, as with an empty pattern.
    std::optional<int> answer;
    // No value means that no save dialog comes up; an empty string is a dialog the user cancels.
    std::optional<std::string> savePath;
    std::string notedPath;
    bool closes;
    // The expected selectedPatternPath afterwards. The word unchanged is the value set before each
    // call, so finding it again means the path was not touched.
    std::string selection;
    std::string shownName;  // the quilt window's pattern name box
  };
  const Case cases[] = {
      {"empty pattern", false, std::nullopt, std::nullopt, "", true, "unchanged", "before"},
      {"Yes and saved", true, msgbox::kYes, saved, "", true, saved, "Closed.tpf"},
      {"Yes and cancelled stays open", true, msgbox::kYes, std::string(), noted, false, noted,
       "before"},
      {"No without a noted path", true, msgbox::kNo, std::nullopt, "", true, "", ""},
      {"No with a noted path", true, msgbox::kNo, std::nullopt, noted, true, "unchanged",
       "Noted.tpf"},
      {"Cancel (and the close box)", true, msgbox::kCancel, std::nullopt, "", false,
       "unchanged", "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPattern(c.hasPattern ? pathThrough({{0, 0}, {50, 0}, {50, 50}}) : std::vector<Segment>{});
    activeBlockPatternPath = c.notedPath;
    selectedPatternPath = "unchanged";
    quiltWindow.txtPatternName = "before";
    if (c.answer) dialogs().expectMessage("Save File", *c.answer);
    if (c.savePath) dialogs().expectSaveFile(*c.savePath);
    // Taken before the question, so a refused close can be shown to leave the drawing as it was.
    const std::vector<PlainLine> before = patternLines();
    EXPECT_EQ(confirmEditorClose(), c.closes);
    dialogs().verifyAndReset();
    if (!c.closes) {
      EXPECT_EQ(patternLines(), before);
    }
    // Closing with No goes two ways: without a noted path both the selection and the name box are
    // emptied, with one the box shows that file's name. A cancelled save selects the noted path
    // while the editor stays open.
    EXPECT_EQ(selectedPatternPath, c.selection);
    EXPECT_EQ(quiltWindow.txtPatternName, c.shownName);
  }
  // While the plot order is being shown, closing is refused outright and no question is put.
  editorState.plotOrderBusy = 1;
  EXPECT_FALSE(confirmEditorClose());
  EXPECT_TRUE(dialogs().asked().empty());
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

// A protected pattern opened in the editor asks for its password in the small window.
TEST_F(EditorCloseTest, AProtectedPatternOpensOnlyWithItsPassword) {
  // A fixed salt makes the header the same on each run.
  setHeaderSaltSource([] { return 42; });
  setPattern(pathThrough({{0, 0}, {50, 0}, {50, 50}}));
  patternHeaderText = buildPatternHeader({"", "", "", true, "pw"});
  const std::string path = (folder / "locked.tpx").string();
  ASSERT_TRUE(writeTpxBytes(path, buildTpxImage(patternHeaderText)));
  // The loader reaches the password window and the file name label through these hooks, so they
  // have to be set before the first load.
  patternEditorHooks.askPatternPassword = askPatternPassword;
  patternEditorHooks.showFileName = [](const std::string& name) {
    editorState.lblPatFileName = name;
  };

  // A different drawing and name are put in place, so a refused load that replaced either of them
  // would be noticed.
  setPattern(pathThrough({{9, 9}, {19, 9}}));
  editorState.lblPatFileName = "mine.tpf";
  const std::vector<PlainLine> mine = patternLines();
  // The callback runs while the modal window is open and presses a button in it; without that the
  // load would wait for a user.
  onModalShown("frmPatternPassword", [](QWidget& window) {
    auto& prompt = static_cast<frmPatternPassword&>(window);
    EXPECT_EQ(prompt.txtPassword->echoMode(), QLineEdit::Password);
    prompt.cmdCancel->click();
  });
  EXPECT_FALSE(loadPatternFile(path));
  EXPECT_EQ(patternLines(), mine);
  EXPECT_EQ(editorState.lblPatFileName, "mine.tpf");

  // The cancelling callback is removed first, so that it does not answer the second prompt too.
  clearModalHooks();
  onModalShown("frmPatternPassword", [](QWidget& window) {
    auto& prompt = static_cast<frmPatternPassword&>(window);
    prompt.txtPassword->setText(QStringLiteral("pw"));
    prompt.cmdOK->click();
  });
  EXPECT_TRUE(loadPatternFile(path));
  clearModalHooks();
  EXPECT_EQ(segmentCount(), 2);
  EXPECT_EQ(editorState.lblPatFileName, "locked.tpx");
  // Hooks and header text are global and would otherwise carry over into later tests.
  patternEditorHooks = {};
  patternHeaderText.clear();
}

}  // namespace
}  // namespace farnolia

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include "patterneditor/window/frm_lintavo.h"
#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace farnolia {
namespace {

// Starts with no pattern noted for the active block, because a window opens whatever the block
// names and then starts in Edit mode instead of Sketch.
class LintavoWindowTest : public EditorWindowTest {
 protected:
  LintavoWindowTest() {
    activeBlockPatternPath.clear();
    blockGrid(activeBlock.col, activeBlock.row).Pattern.clear();
  }
};

// The window opens empty in Sketch mode, shows one frame per mode, and every caption fits.
TEST_F(LintavoWindowTest, OpensInSketchModeShowsTheModesFrameAndCaptionsFit) {
  frmLintavo window;
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Lintavo TM"));
  EXPECT_EQ(editorState.EditMode, emSketch);
  EXPECT_TRUE(window.optSketch->isChecked());
  EXPECT_TRUE(window.toolFrames[tfPatternDraw]->isVisible());
  EXPECT_DOUBLE_EQ(editorState.zoomFactor, 2);
  EXPECT_EQ(editorState.BackgroundMode, 1);
  // The base width is derived from the drawing's actual width, converted from pixels to twips, so
  // it follows the laid-out window and not a fixed number.
  EXPECT_EQ(editorState.viewBaseWidth, viewBaseOf(window.PatPic->width() * kTwipsPerPixel));

  window.optInstall->click();
  EXPECT_EQ(editorState.EditMode, emHang);
  EXPECT_TRUE(window.optInstall->isChecked());
  EXPECT_FALSE(window.optSketch->isChecked());
  EXPECT_FALSE(window.chkMirrorNodeSpacing->isChecked());
  int visibleFrames = 0;
  // Some entries of toolFrames may be null, so the pointer is tested first. The conditional takes
  // the whole && expression as its condition and adds 1 or 0.
  for (QGroupBox* frame : window.toolFrames) visibleFrames += frame && frame->isVisible() ? 1 : 0;
  EXPECT_EQ(visibleFrames, 1);

  // A quick tool's frame belongs to no mode, even where the tool leaves Edit mode on.
  for (const char* tool : {"Flakes", "Poly Mirrors"}) {
    window.cmbQuickNEZ->setCurrentText(QString::fromUtf8(tool));
    quickToolListClick(tool);
    // For Poly Mirrors the choice alone is not enough here: moving its bar is the step that brings
    // up the frame and leaves Edit mode on.
    if (std::string(tool) == "Poly Mirrors") quickToolBarChanged(QuickToolBar::PolySplines, 4);
    EXPECT_TRUE(window.toolFrames[std::string(tool) == "Flakes" ? tfFlakes : tfPolySplines]
                    ->isVisible());
    for (QAbstractButton* mode : {window.optSketch, window.optEdit, window.optInstall,
                                  window.optMove, window.optOptimize}) {
      EXPECT_FALSE(mode->isChecked()) << tool << " " << mode->objectName().toStdString();
    }
  }

  // Controls say what they are for.
  EXPECT_EQ(window.chkGroupSelect->text(), QStringLiteral("Group"));
  EXPECT_FALSE(window.chkGroupSelect->toolTip().isEmpty());
  for (const QLabel* coordinate : window.lblCoord) {
    EXPECT_FALSE(coordinate->toolTip().isEmpty()) << coordinate->objectName().toStdString();
  }

  // The frames are shown together before measuring, so controls in those that were hidden have
  // their size as well.
  for (QGroupBox* frame : window.toolFrames) {
    if (frame) frame->show();
  }
  for (const QAbstractButton* control : window.findChildren<QAbstractButton*>()) {
    if (control->text().isEmpty()) continue;
    // The text width gets a margin: 8 pixels for a push button's border, 20 for the other buttons,
    // which also need room for their indicator.
    const int needed = control->fontMetrics().horizontalAdvance(control->text()) +
                       (qobject_cast<const QPushButton*>(control) ? 8 : 20);
    EXPECT_LE(needed, control->width()) << control->objectName().toStdString();
  }
  for (const QLabel* caption : window.findChildren<QLabel*>()) {
    // A wrapping label may use several lines, so the width of its text on one line says nothing
    // about whether it fits.
    if (caption->text().isEmpty() || caption->wordWrap()) continue;
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
        << caption->text().toStdString();
  }
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

// Mouse events as the window system delivers them to the drawing: a drag keeps reaching the
// picture after the pointer has left it.
void sendMouse(QWidget& picture, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  // Qt names no causing button for a move; the buttons still down travel in held, which is why a
  // release passes none.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(picture.mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  // sendEvent delivers at once to the given widget without looking for the one under the pointer,
  // so points outside the drawing still reach it and the result can be checked straight away.
  QApplication::sendEvent(&picture, &event);
}

TEST_F(LintavoWindowTest, ARubberBoxDraggedOutOfTheDrawingTakesNoSnapshot) {
  frmLintavo window;
  window.show();
  setPattern(pathThrough({{0, 0}, {40, 30}}));
  modeButtonClick(emEdit);
  QWidget& picture = *window.PatPic;
  const QPoint corner(10, 10);  // far from the pattern's nodes at the centre
  const struct {
    const char* name;
    std::vector<QPoint> moves;
    QPoint release;
  } drags[] = {
      {"out, released outside", {{60, 60}, {-30, 60}}, {-30, 60}},
      {"released outside without a move there", {{60, 60}}, {picture.width() + 40, 60}},
      {"out and back, released inside", {{60, 60}, {-30, 60}, {60, 70}}, {60, 70}},
  };
  // The drags run one after another in the same window with no reset, so a box left open by one
  // would upset the next.
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.name);
    const std::int32_t before = snapshots();
    sendMouse(picture, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    for (const QPoint& at : drag.moves) sendMouse(picture, QEvent::MouseMove, at, Qt::LeftButton);
    sendMouse(picture, QEvent::MouseButtonRelease, drag.release, Qt::NoButton);
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(patternSegment(0).SelV1, 0);
  }
  // A box released inside selects, and is taken as a step of its own.
  const std::int32_t before = snapshots();
  // The box runs from one corner to the opposite one and so encloses the nodes at the centre.
  const QPoint farCorner(picture.width() - 10, picture.height() - 10);
  sendMouse(picture, QEvent::MouseButtonPress, corner, Qt::LeftButton);
  sendMouse(picture, QEvent::MouseMove, farCorner, Qt::LeftButton);
  sendMouse(picture, QEvent::MouseButtonRelease, farCorner, Qt::NoButton);
  EXPECT_EQ(snapshots(), before + 1);
  EXPECT_EQ(patternSegment(0).SelV1, 1);
  window.optSketch->click();
}

// Sketch a line and switch to Edit as a new user does, then drag the line's end node with the
// mouse as a window manager delivers it: the press, a run of small moves with the button held,
// the release. After a click on the node the press comes as a press and a double click. The
// node moves, nothing is drawn, and the move is one step back.
TEST_F(LintavoWindowTest, ANodeDraggedInEditModeMovesAndDrawsNoLine) {
  for (const bool clickedFirst : {false, true}) {
    SCOPED_TRACE(clickedFirst ? "after a click on the node" : "a plain drag");
    frmLintavo window;
    window.show();
    QWidget& picture = *window.PatPic;
    const Picture& view = window.PatPic->picture();
    // Turns pattern coordinates into pixels with the view as it is at the time of the call, which
    // is why the node's pixel is worked out after the switch to Edit.
    const auto pixelOf = [&view](double x, double y) {
      return QPoint(qRound(view.toPixelX(x)), qRound(view.toPixelY(y)));
    };
    // Sends the moves and the release but not the press, so the caller can put a double click in
    // between. It returns the point of release for the check at the end.
    const auto drag = [&picture](QPoint from, QPoint step, int steps) {
      QPoint at = from;
      for (int i = 0; i < steps; ++i) {
        at += step;
        sendMouse(picture, QEvent::MouseMove, at, Qt::LeftButton);
      }
      sendMouse(picture, QEvent::MouseButtonRelease, at, Qt::NoButton);
      return at;
    };

    const QPoint start = pixelOf(-40, 0);
    sendMouse(picture, QEvent::MouseButtonPress, start, Qt::LeftButton);
    drag(start, {4, 0}, 20);
    const std::int32_t sketched = segmentCount();
    ASSERT_GT(sketched, 0);
    // Copies rather than references, since the drag that follows changes the stored segments.
    const Segment first = patternSegment(0);
    const Segment last = patternSegment(sketched - 1);

    window.optEdit->click();
    ASSERT_EQ(editorState.EditMode, emEdit);
    const QPoint node = pixelOf(last.Vx2, last.Vy2);
    if (clickedFirst) {
      sendMouse(picture, QEvent::MouseButtonPress, node, Qt::LeftButton);
      sendMouse(picture, QEvent::MouseButtonRelease, node, Qt::NoButton);
    }
    // Counted after the optional click, so that a step taken by the click is not mistaken for one
    // taken by the drag.
    const std::int32_t before = snapshots();
    sendMouse(picture, QEvent::MouseButtonPress, node, Qt::LeftButton);
    if (clickedFirst) sendMouse(picture, QEvent::MouseButtonDblClick, node, Qt::LeftButton);
    const QPoint released = drag(node, {1, 2}, 15);

    EXPECT_EQ(segmentCount(), sketched);
    const Segment& moved = patternSegment(sketched - 1);
    // Pixels are whole while pattern coordinates are not, so the node may end up to one unit from
    // the converted release point.
    EXPECT_NEAR(moved.Vx2, view.toUserX(released.x()), 1);
    EXPECT_NEAR(moved.Vy2, view.toUserY(released.y()), 1);
    EXPECT_FLOAT_EQ(patternSegment(0).Vx1, first.Vx1);
    EXPECT_FLOAT_EQ(patternSegment(0).Vy1, first.Vy1);
    EXPECT_EQ(snapshots(), before + 1);
    window.optSketch->click();
  }
}

TEST_F(LintavoWindowTest, OpensOnTheBlocksPatternInEditModeAndCancelKeepsItOpen) {
  installPatternFileReaders();
  TempFolder folder;
  const std::string path = (folder / "Block.tpf").string();
  setPattern(pathThrough({{0, 0}, {40, 30}, {80, 0}}));
  ASSERT_TRUE(writePatternFile(path));
  blockGrid(activeBlock.col, activeBlock.row).Pattern = path;
  // The pattern in memory is emptied after saving, so the two segments found once the window is
  // open must come from the file.
  setPattern({});

  frmLintavo window;
  window.show();
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_TRUE(window.optEdit->isChecked());
  EXPECT_EQ(segmentCount(), 2);
  EXPECT_EQ(window.lblPatFileName->text(), QStringLiteral("Block.tpf"));

  dialogs().expectMessage("Save File", msgbox::kCancel);
  // close() returns false when the window turns the close event down, which is what Cancel leads
  // to.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(segmentCount(), 2);
  blockGrid(activeBlock.col, activeBlock.row).Pattern.clear();
}

// Escape, the close box, the Quit button and File > Exit all ask the one question when there
// is a pattern, and its Cancel keeps the window open with the drawing; an empty editor closes
// without a question.
// Typed into the Matrix frame's Spacing Step Size box, a bad step is refused at Enter and at
// the arrows and stays as typed, never added to the list; a good one steps the spacing up.
TEST_F(LintavoWindowTest, TheMatrixStepBoxKeepsWhatWasTypedAndRefusesItWithItsLimits) {
  frmLintavo window;
  window.show();
  setPattern(pathThrough({{0, 0}, {40, 30}}));
  runQuickTool("Matrix");
  // The tool was started by a direct call, so the widgets have to be brought in line with
  // editorState before they are read.
  window.showState();
  auto* upDown = window.findChild<QScrollBar*>("scrColumnSpacing");
  ASSERT_NE(upDown, nullptr);
  // An editable combo box adds typed text to its list on Return by default, so the number of
  // entries is noted to show that the refused text was not added.
  const int listed = window.cmbMatrixSteps->count();
  const QString before = window.lblColumnSpacing->text();

  // Selecting the text first makes the typed characters replace it instead of adding to it.
  window.cmbMatrixSteps->lineEdit()->selectAll();
  QTest::keyClicks(window.cmbMatrixSteps->lineEdit(), "-1");
  dialogs().expectMessage("Invalid Entry", msgbox::kOk);
  QTest::keyClick(window.cmbMatrixSteps->lineEdit(), Qt::Key_Return);
  dialogs().expectMessage("Invalid Entry", msgbox::kOk);
  upDown->setValue(-1);  // the up arrow
  dialogs().verifyAndReset();
  EXPECT_EQ(window.lblColumnSpacing->text(), before);
  EXPECT_EQ(window.cmbMatrixSteps->currentText(), QStringLiteral("-1"));
  EXPECT_EQ(window.cmbMatrixSteps->count(), listed);

  window.cmbMatrixSteps->lineEdit()->selectAll();
  QTest::keyClicks(window.cmbMatrixSteps->lineEdit(), "5");
  // A scroll bar signals only when its value changes, so a second -1 has an effect only if the bar
  // returned to its middle after the refused step.
  upDown->setValue(-1);
  EXPECT_DOUBLE_EQ(window.lblColumnSpacing->text().toDouble(), before.toDouble() + 5);
  EXPECT_TRUE(dialogs().asked().empty());
  window.optSketch->click();
}

TEST_F(LintavoWindowTest, EveryWayOfClosingAsksBeforeTheDrawingIsLost) {
  using Close = std::function<void(frmLintavo&)>;
  const std::pair<const char*, Close> ways[] = {
      {"Escape", [](frmLintavo& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"close box", [](frmLintavo& window) { window.close(); }},
      {"Quit", [](frmLintavo& window) { window.cmdPatEditQuit->click(); }},
      {"File > Exit",
       [](frmLintavo& window) { window.findChild<QAction*>("mnuExit")->trigger(); }},
  };
  const struct {
    const char* name;
    bool drawn;
    std::optional<int> answer;
    bool staysOpen;
  } rows[] = {
      {"drawing, Cancel", true, msgbox::kCancel, true},
      {"drawing, No", true, msgbox::kNo, false},
      {"nothing drawn", false, std::nullopt, false},
  };
  for (const auto& [way, close] : ways) {
    // Each pairing of a way and a row gets a window of its own, since a row may close it.
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(way) + ", " + row.name);
      frmLintavo window;
      window.show();
      // The drawing is put in after the window has opened, as opening loads the block's pattern,
      // which is empty here.
      setPattern(row.drawn ? pathThrough({{0, 0}, {40, 30}, {80, 0}}) : std::vector<Segment>{});
      const std::vector<PlainLine> drawing = patternLines();
      if (row.answer) dialogs().expectMessage("Save File", *row.answer);
      close(window);
      // Counted before verifyAndReset clears the record: one question with a drawing, none
      // without.
      EXPECT_EQ(dialogs().messageTitles().size(), row.answer ? 1u : 0u);
      dialogs().verifyAndReset();
      EXPECT_EQ(window.isVisible(), row.staysOpen);
      if (row.staysOpen) {
        EXPECT_EQ(patternLines(), drawing);
      }
    }
  }
}

// File > New and both Open Pattern entries ask the close question's "Save File" about a drawing
// changed since it was opened or saved: Cancel, and Yes whose save dialog is cancelled, keep the
// drawing, its name and its undo steps; No goes on; Yes saves under the name the window shows
// first. An empty editor and a pattern unchanged since it was opened are replaced at once. An
// Open is a step back: Undo brings the drawing before it back with the name it had.
TEST_F(LintavoWindowTest, NewAndOpenAskBeforeAChangedDrawingIsReplaced) {
  installPatternEditor();
  installPatternFileReaders();
  TempFolder folder;
  const std::string leaf = (folder / "Leaf.tpf").string();
  const std::string block = (folder / "Block.tpf").string();
  const std::string kept = (folder / "Kept.tpf").string();
  setPattern(pathThrough({{0, 0}, {40, 30}, {80, 0}, {120, 30}}));
  ASSERT_TRUE(writePatternFile(leaf));
  const std::int32_t leafSegments = segmentCount();
  setPattern(pathThrough({{0, 0}, {40, 30}}));
  ASSERT_TRUE(writePatternFile(block));
  // The three patterns have different sizes, Leaf 3 segments, Block 1 and the sketch 2, so a
  // segment count tells which one is in the editor.
  const std::vector<Segment> sketch = pathThrough({{-50, -50}, {10, -20}, {30, 40}});

  enum class Start { empty, openedUnchanged, changed };
  const struct {
    const char* name;
    Start start;
    std::optional<int> answer;
    std::optional<std::string> saveAs;  // the save dialog's answer after Yes ("" cancels it)
    // Tells whether the command is carried out once the question has been answered.
    bool goesOn;
  } rows[] = {
      {"empty editor", Start::empty, std::nullopt, std::nullopt, true},
      {"opened and unchanged", Start::openedUnchanged, std::nullopt, std::nullopt, true},
      {"changed, Cancel", Start::changed, msgbox::kCancel, std::nullopt, false},
      {"changed, Yes, save cancelled", Start::changed, msgbox::kYes, std::string(), false},
      {"changed, No", Start::changed, msgbox::kNo, std::nullopt, true},
      {"changed, Yes, saved", Start::changed, msgbox::kYes, kept, true},
  };
  const struct {
    const char* name;
    const char* action;
    bool opens;
  } commands[] = {
      {"File > New", "mnuNewPattern", false},
      {"Open Pattern (Auto Center)", "mnuOpenPattern", true},
      {"Open Pattern (as is)", "mnuOpenPatternAsIs", true},
  };
  for (const auto& command : commands) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(command.name) + ", " + row.name);
      // The file's existence later serves as proof of a save, so one left by an earlier row has to
      // go. Removing a file that is not there is no error.
      std::filesystem::remove(kept);
      // Set before the window is made, because the window opens the block's pattern as it comes
      // up.
      blockGrid(activeBlock.col, activeBlock.row).Pattern =
          row.start == Start::openedUnchanged ? block : std::string();
      frmLintavo window;
      window.show();
      const auto trigger = [&window](const char* name) {
        window.findChild<QAction*>(name)->trigger();
      };
      // The state right after opening is what a single Undo must lead back to when the command is
      // refused.
      const std::vector<PlainLine> opening = patternLines();
      const std::string openingName = editorState.lblPatFileName;
      if (row.start == Start::changed) {
        // Opened from Mine.tpf earlier and sketched over since.
        editorState.lblPatFileName = "Mine.tpf";
        setPattern(sketch);
        // setPattern alone records no undo step. Writing one here makes the sketch a change on top
        // of the opening state.
        ASSERT_TRUE(writePatternUndo());
      }
      const std::vector<PlainLine> before = patternLines();
      const std::string nameBefore = editorState.lblPatFileName;
      const std::int32_t stepsBefore = snapshots();

      if (row.answer) dialogs().expectMessage("Save File", *row.answer);
      if (row.saveAs) dialogs().expectSaveFile(*row.saveAs);
      // The open dialog is expected only if the command goes on, and it comes after the save
      // question and the save dialog.
      if (row.goesOn && command.opens) dialogs().expectOpenFile(leaf);
      trigger(command.action);
      if (row.saveAs) {
        const auto saveDialog =
            std::find_if(dialogs().asked().begin(), dialogs().asked().end(),
                         [](const AskedQuestion& q) { return q.kind == QuestionKind::SaveFile; });
        ASSERT_NE(saveDialog, dialogs().asked().end());
        // The dialog offers the name shown in the window, not that of the block or of the file
        // about to be opened.
        EXPECT_EQ(saveDialog->request.defaultName, "Mine.tpf");
      }
      dialogs().verifyAndReset();
      // The flag is shared by both Open commands and must be back at 0 whether the command went on
      // or was refused, or the next Open would inherit it.
      EXPECT_EQ(openPatternAsIs, 0);
      // A completed save renames the drawing before the Open replaces it, so Undo has to bring
      // back Kept.tpf; in the other rows the earlier name returns.
      const std::string nameSaved = row.saveAs && !row.saveAs->empty() ? "Kept.tpf" : nameBefore;

      if (!row.goesOn) {
        EXPECT_EQ(patternLines(), before);
        EXPECT_EQ(editorState.lblPatFileName, nameBefore);
        EXPECT_EQ(window.lblPatFileName->text().toStdString(), nameBefore);
        EXPECT_EQ(snapshots(), stepsBefore);
        // One Undo reaching the opening state shows more than the equal count does: the stored
        // steps themselves were left alone.
        trigger("mnuUndo");
        EXPECT_EQ(patternLines(), opening) << "the undo steps are as they were";
        EXPECT_EQ(editorState.lblPatFileName, openingName);
      } else if (!command.opens) {
        EXPECT_EQ(segmentCount(), 0);
        EXPECT_EQ(editorState.lblPatFileName, "");
        // New starts the undo stack over, so unlike an Open it cannot be taken back with Undo.
        EXPECT_EQ(snapshots(), 0);
      } else {
        EXPECT_EQ(segmentCount(), leafSegments);
        EXPECT_EQ(window.lblPatFileName->text().toStdString(), "Leaf.tpf");
        trigger("mnuUndo");
        EXPECT_EQ(patternLines(), before);
        EXPECT_EQ(window.lblPatFileName->text().toStdString(), nameSaved);
        // Redo has to restore the opened pattern together with its name, the reverse of the step
        // just undone.
        trigger("mnuRedo");
        EXPECT_EQ(segmentCount(), leafSegments);
        EXPECT_EQ(window.lblPatFileName->text().toStdString(), "Leaf.tpf");
      }
      EXPECT_TRUE(dialogs().asked().empty());
      const bool saved = std::filesystem::exists(kept);
      EXPECT_EQ(saved, nameSaved == "Kept.tpf");
      if (saved) {
        // Reading the file replaces the pattern in the editor, so this check comes after those
        // that need the editor's own state.
        ASSERT_EQ(readPatternFile(kept), 1);
        EXPECT_EQ(patternLines(), before) << "the file holds the drawing it was asked about";
      }
      setPattern({});
    }
  }
  blockGrid(activeBlock.col, activeBlock.row).Pattern.clear();
  patternEditorHooks = {};
}

TEST_F(EditorViewTest, TheBackgroundPictureIsCentredOnTheOrigin) {
  Picture image(100, 50);
  editorState.picTemp = &image;
  editorState.BackgroundMode = 2;
  designPicture.startRecording();
  redrawBackground();
  const DrawCall* copy = designPicture.lastCall("Copy");
  ASSERT_NE(copy, nullptr);
  // The view shows 1708 units over 633 pixels, about 2.7 per pixel, so half the picture measures
  // about 134.9 by 67.5 units. It appears as 135 by 67, and the full size is twice that, 270 by
  // 134, centred on zero.
  EXPECT_EQ(copy->args, (std::vector<double>{-135, -67, 270, 134}));
  zoomIn(2);
  // The earlier calls are dropped, so the Copy found next comes from the redraw after zooming. Its
  // place and size are in drawing units and so do not change with the zoom.
  designPicture.clearRecording();
  redrawBackground();
  EXPECT_EQ(designPicture.lastCall("Copy")->args, (std::vector<double>{-135, -67, 270, 134}));
  // image is local to this test while editorState lives on, so the pointer is cleared before the
  // picture goes away.
  editorState.picTemp = nullptr;
}

}  // namespace
}  // namespace farnolia
