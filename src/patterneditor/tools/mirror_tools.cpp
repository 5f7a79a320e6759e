/*
 * Edits the mirror list in place: a new mirror is written into the slot at mirrorCount first and
 * counted by addMirror afterwards, for hung mirrors and presets alike. In Hang mode a press goes
 * to beginMirrorLine and moves go to dragMirrorLine, which either stretches the XOR line or calls
 * hangMirrorLine to fix a mirror and start the next at its end. rubberLine carries the line's ends
 * from one mouse event to the next. In Adjust mode hitTestMirrors picks the nodes on the press and
 * moveSelectedMirrors shifts them on later moves. Type changes and deletion act on the mirrors
 * whose SegSelected holds.
 */
#include "patterneditor/tools/mirror_tools.h"

#include "common/rounding.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "pattern/sketch_strokes.h"
#include "patterneditor/tools/generator_support.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

// Holds the ends of the line as last drawn; XOR can only remove it when exactly the same ends are
// drawn again.
RubberLine rubberLine;

namespace {

// A press this close (squared, whole units) to the pending start continues the chain.
constexpr double kChainReachSquared = 200;
constexpr std::int32_t kQuickMirrorReach = 800;

bool mirrorOverflowReported = false;

// Squared distance from the pending mirror's start to a point, each difference rounded first.
double squaredDistanceFromPendingStart(const EditorPoint& point) {
  const Segment& pending = mirrorSegments(mirrorCount);
  return squaredWholeDistance(static_cast<double>(pending.Vx1) - point.x,
                              static_cast<double>(pending.Vy1) - point.y);
}

// Draws the rubber line once in XOR mode: a second drawing removes it again.
void xorRubberLine(Picture& picture) {
  picture.Line(rubberLine.x1, rubberLine.y1, rubberLine.x2, rubberLine.y2, ltvoMIRRORCOLOR);
}

// Does nothing without a picture. Afterwards the mode is set to Copy, not to whatever it was
// before, so later drawing overwrites normally.
template <class Draw>
void inXorMode(Draw draw) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  picture->DrawMode = DrawModeKind::Xor;
  draw(*picture);
  picture->DrawMode = DrawModeKind::Copy;
}

void resetRubberLine(const EditorPoint& point) {
  rubberLine = {point.x, point.y, point.x, point.y};
}

}  // namespace

void beginMirrorOperation() { mirrorOverflowReported = false; }

// The slot at mirrorCount must be filled before the call. With 1023 mirrors the count becomes 1024
// without a message; the next call goes to 1025, is put back to 1024 and reports, so the mirror in
// slot 1024 is not counted.
void addMirror() {
  // Below the limit the list has room again, so a later overflow is news.
  if (mirrorCount < kMaxMirrors) mirrorOverflowReported = false;
  ++mirrorCount;
  if (mirrorCount > kMaxMirrors) {
    mirrorCount = kMaxMirrors;
    if (!mirrorOverflowReported) {
      mirrorOverflowReported = true;
      askUser("Mirror Overflow", "You have reached your mirror limit", "OK", "", "");
    }
  }
  // After five additions the count is 5 and the mark 4, so restoreLastMirror has nothing to bring
  // back until removeLastMirror lowers the count to 4.
  mirrorHighMark = mirrorCount - 1;
}

// The index may also be mirrorCount itself, since hangMirrorLine draws the mirror before counting
// it.
void drawMirror(std::int32_t index) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  drawMirrorLine(*picture, index);
  Segment& mirror = mirrorSegments(index);
  if (editorState.mnuShowVertices) {
    mirror.DrawVertices(*picture, ltvoNODECOLOR, LTVOHANDLECOLOR, editorState.handleSize);
  } else {
    mirror.DrawHandlesOnly(*picture, LTVOHANDLECOLOR, editorState.handleSize);
  }
}

void beginMirrorLine() {
  beginMirrorOperation();
  const EditorPoint& down = editorState.mouseDownPoint;
  resetRubberLine(down);
  Segment& pending = mirrorSegments(mirrorCount);
  if (mirrorCount == 0) {
    setStartPoint(pending, down);
  } else if (squaredDistanceFromPendingStart(down) > kChainReachSquared) {
    setStartPoint(pending, down);
    setEndPoint(pending, down);
  }
}

void dragMirrorLine() {
  const EditorPoint& move = editorState.mouseMovePoint;
  // The threshold is compared with a squared distance, so a value of 400 stands for 20 units.
  if (squaredDistanceFromPendingStart(move) <= editorState.mirrorNodeSpacingThreshold) {
    drawRubberMirrorLine();
    return;
  }
  // The rubber line is drawn over itself to remove it before the mirror is laid down. This must
  // come before resetRubberLine, which forgets the old ends.
  inXorMode(xorRubberLine);
  hangMirrorLine();
  resetRubberLine(move);
}

void hangMirrorLine() {
  const std::int32_t state = editorState.MouseState;
  if (state != msMove && state != msUp) return;
  const EditorPoint& point = state == msMove ? editorState.mouseMovePoint : editorState.mouseUpPoint;
  Segment& pending = mirrorSegments(mirrorCount);
  setEndPoint(pending, point);
  pending.linetype = newMirrorType;
  pending.UnSelectSeg();
  // Drawing comes before addMirror because the mirror is still at index mirrorCount; afterwards
  // that index means the next pending slot, which takes this point as its start.
  drawMirror(mirrorCount);
  addMirror();
  setStartPoint(mirrorSegments(mirrorCount), point);
  // A cancelled state makes a repeated call return at the top, so one release cannot hang two
  // mirrors.
  if (state == msUp) editorState.MouseState = msCancelled;
}

void drawRubberMirrorLine() {
  inXorMode(xorRubberLine);
  rubberLine.x2 = editorState.mouseMovePoint.x;
  rubberLine.y2 = editorState.mouseMovePoint.y;
  inXorMode(xorRubberLine);
}

std::int32_t hitTestMirrors() {
  // Each end point hit moves the down point onto it; later mirrors are tested there.
  EditorPoint& down = editorState.mouseDownPoint;
  std::int32_t result = hitNothing;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    Segment& mirror = mirrorSegments(i);
    // There is no early exit, so mirrors that share an end point are all grabbed and move
    // together. When several are hit, the code of the last one is returned.
    const std::int32_t code = mirror.PointSelected(down.x, down.y, editorState.handleSize);
    if (code == hitNothing) continue;
    result = code;
    if (code == hitStartVertex) {
      // The down point holds whole units while mirror ends are floats; halves go to the even
      // number, so 10.5 becomes 10 and 11.5 becomes 12.
      down = {static_cast<std::int32_t>(roundHalfEven(mirror.Vx1)),
              static_cast<std::int32_t>(roundHalfEven(mirror.Vy1))};
    } else if (code == hitEndVertex) {
      down = {static_cast<std::int32_t>(roundHalfEven(mirror.Vx2)),
              static_cast<std::int32_t>(roundHalfEven(mirror.Vy2))};
    }
  }
  return result;
}

void moveSelectedMirrors() {
  // The step is measured from lastMousePoint, which is not updated here; the caller must advance
  // it between moves or the same distance is added again.
  const std::int32_t dx = editorState.mouseMovePoint.x - editorState.lastMousePoint.x;
  const std::int32_t dy = editorState.mouseMovePoint.y - editorState.lastMousePoint.y;
  const bool endPointGrabbed =
      editorState.grabCode == hitStartVertex || editorState.grabCode == hitEndVertex;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    if (endPointGrabbed) {
      mirrorSegments(i).MoveSelected(dx, dy);
    } else {
      mirrorSegments(i).MoveSelectedHandles(dx, dy);
    }
  }
}

void finishMirrorBoxSelect() {
  EditorPoint& down = editorState.mouseDownPoint;
  EditorPoint& up = editorState.mouseUpPoint;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    // The corners are passed in the order of press and release, unsorted, so a drag up or to the
    // left gives BoxSel a first corner with the larger coordinates.
    mirrorSegments(i).BoxSel(down.x, down.y, up.x, up.y);
  }
}

void setMirrorType(std::int32_t type) {
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    Segment& mirror = mirrorSegments(i);
    if (mirror.SegSelected()) mirror.linetype = type;
  }
  redrawPattern(kCommonPlotMode);
}

void chooseMirrorType(const std::string& text) {
  std::int32_t type = 0;
  if (text == "Single Sided") {
    type = ltSingleMirror;
  } else if (text == "Double Sided") {
    type = ltDoubleMirror;
  } else {
    // Leaving here keeps both newMirrorType and the selected mirrors as they were.
    return;
  }
  newMirrorType = type;
  setMirrorType(type);
}

void setAlternatingFlipped() {
  bool flipping = false;
  // Starts at 1 because each mirror is compared with the one before it in the list; mirror 0 keeps
  // its type even when selected.
  for (std::int32_t i = 1; i < mirrorCount; ++i) {
    Segment& mirror = mirrorSegments(i);
    if (!mirror.SegSelected()) continue;
    // The first selected mirror is always flipped. Later ones look at index i - 1 whether or not
    // that mirror is selected: with 1, 2 and 3 selected the result is flipped, single, flipped,
    // but with 1 and 3 selected, mirror 3 depends on the type of mirror 2.
    const bool flip = !flipping || mirrorSegments(i - 1).linetype == ltSingleMirror;
    mirror.linetype = flip ? ltFlippedSingleMirror : ltSingleMirror;
    newMirrorType = mirror.linetype;
    flipping = true;
  }
  redrawPattern(kCommonPlotMode);
}

void selectAllMirrors() {
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    mirrorSegments(i).SelV1 = nsSelected;
    mirrorSegments(i).SelV2 = nsSelected;
  }
  redrawPattern(kCommonPlotMode);
}

void unselectAllMirrors() {
  for (std::int32_t i = 0; i < mirrorCount; ++i) mirrorSegments(i).UnSelectSeg();
}

void deleteSelectedMirrors() {
  std::int32_t removed = 0;
  // Kept mirrors slide down over the removed ones. With 1 and 3 of five selected, mirror 2 goes to
  // slot 1 and mirror 4 to slot 2, leaving three. Going upwards is essential, as each target slot
  // has been dealt with before it is overwritten.
  for (std::int32_t j = 0; j < mirrorCount; ++j) {
    if (mirrorSegments(j).SegSelected()) {
      ++removed;
    } else if (removed > 0) {
      mirrorSegments(j - removed).Copy(mirrorSegments(j));
    }
  }
  mirrorCount -= removed;
  mirrorHighMark = mirrorCount;
  redrawPattern(kCommonPlotMode);
}

void removeLastMirror() {
  if (mirrorCount <= 0) return;
  // Only the count drops; the slot keeps its contents, which is what restoreLastMirror relies on.
  --mirrorCount;
  redrawPattern(kCommonPlotMode);
}

void restoreLastMirror() {
  if (mirrorCount > mirrorHighMark || mirrorCount >= kMaxMirrors) return;
  ++mirrorCount;
  redrawPattern(kCommonPlotMode);
}

void placeQuickMirrors(std::int32_t preset) {
  beginMirrorOperation();
  // The list is emptied before the preset is looked at, so an unknown preset leaves no mirrors.
  mirrorCount = 0;
  constexpr std::int32_t r = kQuickMirrorReach;
  switch (preset) {
    case qmHoriz:
      addQuickMirror(-r, 0, r, 0, ltDoubleMirror);
      break;
    case qmVertical:
      addQuickMirror(0, -r, 0, r, ltDoubleMirror);
      break;
    case qmDiagonal:
      addQuickMirror(-r, -r, r, r, ltDoubleMirror);
      break;
    case qmHAndV:
      // Four arms that share the end point (0, 0), not two crossing lines, so each arm can be
      // selected or deleted by itself.
      addQuickMirror(-r, 0, 0, 0, ltDoubleMirror);
      addQuickMirror(0, -r, 0, 0, ltDoubleMirror);
      addQuickMirror(r, 0, 0, 0, ltDoubleMirror);
      addQuickMirror(0, r, 0, 0, ltDoubleMirror);
      break;
    case qmHoriz2:
      addQuickMirror(-r, 0, 0, 0, ltDoubleMirror);
      addQuickMirror(r, 0, 0, 0, ltDoubleMirror);
      break;
    case qmVertical2:
      addQuickMirror(0, -r, 0, 0, ltDoubleMirror);
      addQuickMirror(0, r, 0, 0, ltDoubleMirror);
      break;
    default:
      break;
  }
  redrawPattern(kCommonPlotMode);
}

void addQuickMirror(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t type) {
  placeMirror(mirrorCount, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), type);
  addMirror();
}

}  // namespace farnolia
