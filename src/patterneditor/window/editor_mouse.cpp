/*
 * Turns mouse events and the Space key on the drawing picture into edits of the pattern. The three
 * mouse entry points round and snap the position into editorState, set MouseState, and let
 * checkMouseInPicture turn that into a cancel before dispatchMouse hands the event to the current
 * mode's handler. The handlers take no arguments: they read the press, move and last points from
 * editorState and keep the drag's grab code, dragging and moved flags in editorState.editorMouse
 * between events. Outside Optimize mode a cancelled action stays cancelled until the next left
 * press.
 */
#include "patterneditor/window/editor_mouse.h"

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/point_snap.h"
#include "pattern/segment_store.h"
#include "pattern/sketch_strokes.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "platform/picture_box.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr int kSpaceKey = 32;

std::int32_t rounded(double value) {
  std::int32_t result = 0;
  roundInto(value, result);
  return result;
}

EditorPoint roundedPoint(double x, double y) { return {rounded(x), rounded(y)}; }

void redraw() { redrawPattern(kCommonPlotMode); }
void redrawOver() { redrawPattern(kCommonPlotMode, keepPicture); }

// After a mouse edit: nearby points joined, the pattern drawn again, and the step kept for undo.
void finishMouseEdit() {
  // Joining comes first so that both the repaint and the undo snapshot hold the joined points.
  snapNearbyPoints();
  redraw();
  writePatternUndo();
}

PatternEditorState::EditorMouse& mouse() { return editorState.editorMouse; }

// The press point of a continuous line: the end of the last segment or mirror.
bool continuousStart(EditorPoint& point) {
  // False means the caller keeps the real press point. That happens with the option off, in modes
  // other than Sketch and Hang, and when there is no earlier segment or mirror to continue from.
  if (!ltvoFORCECONT) return false;
  if (editorState.EditMode == emSketch && segmentCount() > 0) {
    const Segment& last = patternSegment(segmentCount() - 1);
    point = roundedPoint(last.Vx2, last.Vy2);
    return true;
  }
  if (editorState.EditMode == emHang && mirrorCount > 0) {
    const Segment& last = mirrorSegments(mirrorCount - 1);
    point = roundedPoint(last.Vx2, last.Vy2);
    return true;
  }
  return false;
}

// Only grab codes 3 and 4 get the circle that follows the pointer; a drag with another code moves
// without a marker.
bool grabsVertex() { return mouse().nodeGrab == 3 || mouse().nodeGrab == 4; }

void drawMovingMarker(const EditorPoint& at) {
  if (grabsVertex()) drawMovingVertice(at.x, at.y, editorState.handleSize, ltvoNODECOLOR);
}

void setDrawMode(DrawModeKind mode) {
  if (editorState.PatPic != nullptr) editorState.PatPic->DrawMode = mode;
}

void setAutoRedraw(bool on) {
  if (editorState.PatPic != nullptr) editorState.PatPic->AutoRedraw = on;
}

// Back to the normal palette, flags and persistent image after an Edit-mode drag.
void endEditDrag() {
  drawSelectedOnly = 0;
  setPaletteMode("SET");
  drawColorIndex = 0;
  hideNodes = 0;
  setAutoRedraw(true);
}

// Starts either a node drag or, when the hit test returns 0, a box selection. A node drag sets up
// XOR drawing for editMove: the whole pattern is redrawn once, and from then on only the selected
// parts are drawn.
void editPress() {
  // The automatic redraw setting follows ltvoBOOST only during the drag. Every way out of the drag
  // must reach endEditDrag, which turns it on again.
  setAutoRedraw(ltvoBOOST);
  mouse().nodeGrab = hitTestNodes(editorState.mouseDownPoint.x, editorState.mouseDownPoint.y);
  editorState.grabCode = mouse().nodeGrab;
  editorState.lastMousePoint = editorState.mouseDownPoint;
  mouse().dragging = 1;
  mouse().moved = false;
  if (mouse().nodeGrab == 0) return;
  setPaletteMode("INVERT");
  drawColorIndex = 1;
  hideNodes = 1;
  setDrawMode(DrawModeKind::Xor);
  redraw();
  // Set after the full redraw above; set earlier, that redraw would be limited to the selection
  // too.
  drawSelectedOnly = 1;
  drawMovingMarker(editorState.mouseDownPoint);
  setDrawMode(DrawModeKind::Copy);
}

// Moves the grabbed nodes by erase, move, draw. XOR drawing the same shape twice restores the
// pixels beneath it, so the first pass must run while the nodes still have their old positions.
void editMove() {
  if (mouse().dragging != 1) return;
  const EditorPoint& to = editorState.mouseMovePoint;
  const EditorPoint& from = editorState.lastMousePoint;
  // A repeated event at the same point is skipped for a node drag, as there is nothing to move.
  if (mouse().nodeGrab != 0 && (to.x != from.x || to.y != from.y)) {
    setDrawMode(DrawModeKind::Xor);
    redrawOver();
    drawMovingMarker(from);
    setDrawMode(DrawModeKind::Copy);
    moveSelectedNodes();
    moveSelectedMirrors();
    mouse().moved = true;
    setDrawMode(DrawModeKind::Xor);
    redrawOver();
    drawMovingMarker(to);
    setDrawMode(DrawModeKind::Copy);
  } else if (mouse().nodeGrab == 0) {
    drawRubberBox();
  }
  // Updated last because from is a reference to this same point, and the erasing above needs its
  // old value.
  editorState.lastMousePoint = to;
}

void editRelease() {
  // The drag flags go back first, since finishMouseEdit repaints: with drawSelectedOnly still 1
  // that repaint would not show the whole pattern.
  endEditDrag();
  if (mouse().nodeGrab != 0) {
    clearPointSelection();
  } else {
    finishBoxSelect();
  }
  finishMouseEdit();
  mouse().dragging = 0;
  mouse().moved = false;
}

// A drag cancelled by leaving the view keeps what it moved, and so takes a snapshot of it.
void editCancel() {
  // Runs even when no drag is active. Further events after a cancel come here again, and repeating
  // these assignments changes nothing, while the dragging test keeps the snapshot from being
  // written twice.
  endEditDrag();
  if (mouse().dragging == 1) {
    if (mouse().nodeGrab != 0) clearPointSelection();
    redraw();
    if (mouse().moved) writePatternUndo();
  }
  mouse().dragging = 0;
  mouse().moved = false;
}

}  // namespace

// Divides by the step, rounds to a whole multiple and scales back. With step 10, 25 gives 2.5,
// which rounds to 2 and returns 20, while 35 gives 3.5, then 4, and returns 40. A step of zero or
// less counts as 1, which also avoids dividing by zero.
std::int32_t snapToGrid(double value, std::int32_t step) {
  if (step <= 0) step = 1;
  return rounded(roundHalfEven(value / step) * step);
}

void snapMousePoint(EditorPoint& point) {
  point.x = snapToGrid(point.x, editorState.gridSnapStep);
  point.y = snapToGrid(point.y, editorState.gridSnapStep);
  editorState.lblCoord = {std::to_string(point.x), std::to_string(point.y),
                          std::to_string(segmentCount())};
}

void checkMouseInPicture(double x, double y) {
  const Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  // The edges count as inside, so a point exactly on the border does not cancel the drag.
  const bool inside = x >= picture->ScaleLeft && x <= picture->ScaleLeft + picture->ScaleWidth &&
                      y >= picture->ScaleTop && y <= picture->ScaleTop + picture->ScaleHeight;
  if (inside) return;
  redraw();
  editorState.MouseState = msCancelled;
}

bool editorMouseDown(int button, double x, double y) {
  PatternEditorState& s = editorState;
  if (button == kRightButton) {
    // The popup belongs to modes Sketch to Adjust. The result is also kept in popupRelease so that
    // the release of this same press can be swallowed in editorMouseUp.
    const bool popup = s.EditMode >= emSketch && s.EditMode <= emAdjust;
    s.popupRelease = popup;
    return popup;
  }
  if (button != kLeftButton) return false;
  s.mouseDownPoint = roundedPoint(x, y);
  s.mouseMovePoint = s.mouseDownPoint;
  // A continuous line starts at the rounded end of the previous one and is deliberately not
  // snapped, because snapping could open a gap between the two. Otherwise only Sketch and Hang
  // snap the press; the other modes keep the exact point, which their hit tests compare with the
  // drawing.
  if (!continuousStart(s.mouseDownPoint)) {
    if (s.EditMode == emSketch || s.EditMode == emHang) snapMousePoint(s.mouseDownPoint);
  } else {
    s.mouseMovePoint = s.mouseDownPoint;
  }
  snapMousePoint(s.mouseMovePoint);
  // Must come before checkMouseInPicture, which may replace it with msCancelled; the dispatch then
  // delivers a cancel instead of a press.
  s.MouseState = msDown;
  checkMouseInPicture(x, y);
  dispatchMouse();
  return false;
}

void editorMouseMove(int buttons, double x, double y) {
  PatternEditorState& s = editorState;
  s.mouseMovePoint = roundedPoint(x, y);
  // Optimize mode takes the pointer unsnapped, without the view check, and a move there replaces
  // even a cancelled state.
  if (s.EditMode == emOptimize) {
    s.MouseState = msMove;
  } else {
    snapMousePoint(s.mouseMovePoint);
    if (s.MouseState != msCancelled) s.MouseState = msMove;
    // Only a move with the left button alone held can cancel; hovering past the edge does not.
    if (buttons == kLeftButton) checkMouseInPicture(x, y);
  }
  dispatchMouse();
}

void editorMouseUp(int button, double x, double y) {
  PatternEditorState& s = editorState;
  if (button == kRightButton && s.popupRelease) {
    s.popupRelease = false;
    return;
  }
  s.mouseUpPoint = roundedPoint(x, y);
  snapMousePoint(s.mouseUpPoint);
  if (s.MouseState != msCancelled) s.MouseState = msUp;
  checkMouseInPicture(x, y);
  dispatchMouse();
}

void dispatchMouse() {
  switch (editorState.EditMode) {
    case emSketch: sketchMouse(); break;
    case emHang: hangMirrorsMouse(); break;
    case emEdit: editPatternMouse(); break;
    case emAdjust: adjustMirrorsMouse(); break;
    case emRididaZO:
      // Without an active group effect the mouse does nothing in this mode.
      if (GroupEffectKind != 0) groupEffectMouse();
      break;
    case emOptimize: optimizeMouse(); break;
    default: break;
  }
}

void sketchMouse() {
  // A cancelled stroke falls to the default case: no segment is added and no snapshot is written,
  // and checkMouseInPicture has already repainted the picture.
  switch (editorState.MouseState) {
    case msDown: beginStroke(); break;
    case msMove: dragStroke(); break;
    case msUp:
      addStrokeSegment();
      finishMouseEdit();
      break;
    default: break;
  }
}

void hangMirrorsMouse() {
  switch (editorState.MouseState) {
    case msDown: beginMirrorLine(); break;
    case msMove: dragMirrorLine(); break;
    case msUp:
      hangMirrorLine();
      finishMouseEdit();
      break;
    default: break;
  }
}

void editPatternMouse() {
  switch (editorState.MouseState) {
    case msDown: editPress(); break;
    case msMove: editMove(); break;
    case msUp:
      // A release without a press seen in this mode, or after a cancel, finds dragging at 0 and
      // must not end in an edit and an undo step.
      if (mouse().dragging == 1) editRelease();
      break;
    case msCancelled: editCancel(); break;
    default: break;
  }
}

// Works like the Edit mode handler but with a mirror hit test, and repaints the pattern in the
// mouse plot mode on each move instead of erasing and redrawing by XOR.
void adjustMirrorsMouse() {
  PatternEditorState& s = editorState;
  switch (s.MouseState) {
    case msDown:
      mouse().mirrorGrab = hitTestMirrors();
      s.grabCode = mouse().mirrorGrab;
      s.lastMousePoint = s.mouseDownPoint;
      mouse().dragging = 1;
      mouse().moved = false;
      break;
    case msMove:
      if (mouse().dragging != 1) break;
      if (mouse().mirrorGrab != 0) {
        moveSelectedNodes();
        moveSelectedMirrors();
        mouse().moved = true;
        redrawPattern(kMousePlotMode);
      } else {
        drawRubberBox();
      }
      s.lastMousePoint = s.mouseMovePoint;
      break;
    case msUp:
      if (mouse().dragging != 1) break;
      if (mouse().mirrorGrab != 0) {
        clearPointSelection();
      } else {
        finishMirrorBoxSelect();
      }
      finishMouseEdit();
      mouse().dragging = 0;
      break;
    case msCancelled:
      if (mouse().dragging == 1) {
        if (mouse().mirrorGrab != 0) clearPointSelection();
        redraw();
        // Nodes already moved stay where they are, so they need an undo step; a cancelled box
        // selection or an unmoved grab writes none.
        if (mouse().moved) writePatternUndo();
      }
      mouse().dragging = 0;
      mouse().moved = false;
      break;
    default: break;
  }
}

void groupEffectMouse() {
  switch (editorState.MouseState) {
    case msDown:
      groupEffectMouseDown();
      // Copied after groupEffectMouseDown has run, so that it holds the hit code as that call
      // leaves it.
      mouse().boxHitDown = editorState.boxHitCode;
      mouse().dragging = 1;
      break;
    case msMove:
      if (mouse().dragging == 1) groupEffectMouseMove();
      break;
    case msUp:
      groupEffectMouseUp();
      mouse().dragging = 0;
      break;
    case msCancelled:
      groupEffectMouseCancel();
      mouse().dragging = 0;
      break;
    default: break;
  }
}

// The first box erases the one drawn by the previous move and the second draws the new one, both
// in XOR. The caller must set lastMousePoint to the current point afterwards, or the next call
// erases the wrong box. On the first move the last point equals the press point, so the erased box
// has no extent.
void drawRubberBox() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  const EditorPoint& down = editorState.mouseDownPoint;
  const EditorPoint& last = editorState.lastMousePoint;
  const EditorPoint& now = editorState.mouseMovePoint;
  picture->DrawMode = DrawModeKind::Xor;
  picture->Box(down.x, down.y, last.x, last.y, rubberBandColor);
  picture->Box(down.x, down.y, now.x, now.y, rubberBandColor);
  picture->DrawMode = DrawModeKind::Copy;
}

void clearPointSelection() {
  for (std::int32_t i = 0; i < segmentCount(); ++i) patternSegment(i).ClearPointSelect();
}

void drawMovingVertice(double x, double y, double radius, std::int32_t colour) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  picture->FillColor = colour;
  picture->FillStyle = 1;
  picture->Circle(x, y, radius, colour);
  picture->FillStyle = 1;
}

// Space switches between Sketch and Edit. Going to Edit selects both ends of the last segment, if
// there is one, before the repaint so that the selection shows at once.
void editorKeyDown(int keyCode) {
  if (keyCode != kSpaceKey) return;
  if (editorState.EditMode == emSketch) {
    setEditMode(emEdit);
    endGroupEffect();
    if (segmentCount() > 0) {
      Segment& last = patternSegment(segmentCount() - 1);
      last.SelV1 = 1;
      last.SelV2 = 1;
    }
    redraw();
  } else if (editorState.EditMode == emEdit) {
    setEditMode(emSketch);
    endGroupEffect();
    redraw();
  }
}

// Sketch and Hang get none of these items. Edit gets all but the mirror type, and Adjust gets the
// select items, the line type rule and the mirror type.
PopupItems popupItemsFor(std::int32_t mode) {
  PopupItems items;
  const bool edit = mode == emEdit;
  const bool adjust = mode == emAdjust;
  items.selectAll = edit || adjust;
  items.insertDelete = edit;
  items.lineType = edit;
  items.lineTypeRule = edit || adjust;
  items.mirrorType = adjust;
  items.flips = edit;
  return items;
}

}  // namespace farnolia
