#pragma once

// The mirror list: its count and limit, hanging mirrors with the mouse (Hang mode), grabbing,
// moving and box-selecting their nodes (Adjust mode), their types, selection, delete, the
// Reverse and Forward buttons and the Quick Mirrors presets.
//
// Slots 0..mirrorCount - 1 of mirrorSegments are in use; slot mirrorCount is the pending slot
// (Hang keeps the next mirror's start there). mirrorHighMark is the highest slot Forward may
// bring back. newMirrorType is the type of mirrors hung with the mouse.
//
// Every entry point says whether the caller takes the pattern undo snapshot afterwards.

#include <cstdint>
#include <string>

namespace farnolia {

// Counts the mirror the caller has just filled at index mirrorCount. At the limit of 1024 it
// keeps 1024 and says so ("Mirror Overflow"), once per operation. Afterwards mirrorHighMark is
// mirrorCount - 1.
void addMirror();
// Starts an operation that may append many mirrors: the overflow message shows again at most
// once until the next call.
void beginMirrorOperation();
// Draws mirror line `index` on the editor's drawing picture with its end nodes and handles when
// "Show Nodes" is checked, else with its handles only.
void drawMirror(std::int32_t index);

// Hang mode. The window sets MouseState and the editor's mouse points first.
// Button down: starts a mirror at the down point, or continues the chain when the down point is
// within sqrt(200) units of the pending start. No snapshot.
void beginMirrorLine();
// Mouse move: drags the XOR rubber line, or lays a mirror down once the move point is farther
// than the mirror spacing threshold from the mirror's start. No snapshot.
void dragMirrorLine();
// Ends the pending mirror at the move point (MouseState 5) or the up point (6; then MouseState
// becomes -1). Button up: the caller then snaps points, redraws and takes the snapshot.
void hangMirrorLine();
// Draws the rubber line in XOR mode from its start to the move point, erasing the last one.
void drawRubberMirrorLine();

// Adjust mode.
// Button down: marks the node of every mirror under the down point grabbed and returns the code
// of the last mirror hit (3 start, 4 end, 1 handle 1, 2 handle 2, 0 nothing); an end point hit
// moves the down point onto it. The window keeps the code as grabCode. No snapshot.
std::int32_t hitTestMirrors();
// Mouse move while a node is grabbed (after moveSelectedNodes): moves the selected mirror end
// points (grabCode 3 or 4) or handles by the last mouse step. The caller redraws. No snapshot.
void moveSelectedMirrors();
// Button up with nothing grabbed: toggles the mirror end points inside the box between the down
// and up points. The caller snaps points, redraws and takes the snapshot.
void finishMirrorBoxSelect();

// Gives every selected mirror line type t (5, 6 or 7) and redraws. Popup "Single Sided" (5),
// "Double Sided" (7). No snapshot.
void setMirrorType(std::int32_t type);
// The list cmbMirrorType: "Single Sided" (5) or "Double Sided" (7) becomes the type of new
// mirrors and of the selected ones; any other text does nothing. No snapshot.
void chooseMirrorType(const std::string& text);
// Popup "Alternating Flipped": selected mirrors from index 1 alternate flipped and plain,
// starting flipped; the type of new mirrors follows the last one given. Redraws. No snapshot.
void setAlternatingFlipped();
// Selects both end points of every mirror and redraws. No snapshot.
void selectAllMirrors();
// Clears every mirror's node states; no redraw. No snapshot.
void unselectAllMirrors();
// Removes the selected mirrors, keeping the order of the rest, and redraws. The caller takes
// the snapshot.
void deleteSelectedMirrors();
// Reverse: one mirror fewer, redrawn. The caller takes the snapshot.
void removeLastMirror();
// Forward: brings back the next mirror removed since the high mark was set (never past 1024),
// redrawn. The caller takes the snapshot.
void restoreLastMirror();

// The six Quick Mirrors presets (buttons btnQuickMirror).
enum QuickMirrorPreset : std::int32_t {
  qmHoriz = 0,
  qmVertical = 1,
  qmDiagonal = 2,
  qmHAndV = 3,
  qmHoriz2 = 4,
  qmVertical2 = 5,
};
// Replaces the mirrors by the preset's double-sided mirrors and redraws. The caller takes the
// snapshot.
void placeQuickMirrors(std::int32_t preset);
// Fills the pending slot's end points and type, clears its node states and counts it.
void addQuickMirror(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t type);

// The XOR line shown while a mirror is dragged in Hang mode.
struct RubberLine {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
extern RubberLine rubberLine;

}  // namespace farnolia
