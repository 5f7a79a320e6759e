#pragma once

// The mouse and keys on the pattern editor's drawing picture: a small state machine on
// editorState (press 4, move 5, release 6, -1 idle or cancelled) that rounds points to the grid
// and routes each event to the handler of the edit mode.

#include <cstdint>

namespace farnolia {

// Buttons as the picture box reports them (kLeftButton 1, kRightButton 2).
// A press; true when the window should show the popup menu (a right press in modes 0 to 3),
// after which the popup's items are those of popupItemsFor.
bool editorMouseDown(int button, double x, double y);
void editorMouseMove(int buttons, double x, double y);
void editorMouseUp(int button, double x, double y);
// A key on the drawing picture; only Space (32) does something, in Sketch and Edit mode.
void editorKeyDown(int keyCode);

// One coordinate rounded to the grid step, halves to the even multiple.
std::int32_t snapToGrid(double value, std::int32_t step);
// Rounds the point to the grid and shows it, with the segment count, in the coordinate labels.
struct EditorPoint;
void snapMousePoint(EditorPoint& point);
// Cancels the action (repaint, MouseState -1) when the point lies outside the view.
void checkMouseInPicture(double x, double y);
void dispatchMouse();

// The mode handlers.
void sketchMouse();
void hangMirrorsMouse();
void editPatternMouse();
void adjustMirrorsMouse();
void groupEffectMouse();

// The XOR rubber box from the press point.
void drawRubberBox();
// Drops the grabbed state of every vertex and handle of the current buffer.
void clearPointSelection();
// A circle around a moving vertex, with the picture's current draw mode.
void drawMovingVertice(double x, double y, double radius, std::int32_t colour);

// Which popup items show in a mode (0 to 3).
struct PopupItems {
  bool selectAll = false;  // Select All, Unselect All and their rule
  bool insertDelete = false;
  bool lineType = false;
  bool lineTypeRule = false;
  bool mirrorType = false;
  bool flips = false;
};
PopupItems popupItemsFor(std::int32_t mode);

}  // namespace farnolia
