#pragma once

// Group effects: the selected segments are reshaped by reshaping the box measured around them.
// Scale resizes or moves the box, Distortion Lines drags its corners, Distortion Splines drags
// its corners and bends its sides. Every point keeps its relative place between the box's left
// and right sides and between its top and bottom sides. The box is effectBox.

#include <array>
#include <cstdint>
#include <string>

namespace farnolia {

enum GroupEffectCode : std::int32_t {
  geNone = 0,
  geScale = 1,
  geDistortionLines = 2,
  geDistortionSplines = 3,
};
// The active group effect; 0 none.
extern std::int32_t GroupEffectKind;

// What lies under a point: 5 x side + the node code (1, 2 handles, 3 start vertex), each
// corner reported as the start of the side it begins.
enum BoxHitCode : std::int32_t {
  bhTopHandle1 = 1,
  bhTopHandle2 = 2,
  bhTopLeft = 3,
  bhRightHandle1 = 6,
  bhRightHandle2 = 7,
  bhTopRight = 8,
  bhBottomHandle1 = 11,
  bhBottomHandle2 = 12,
  bhBottomRight = 13,
  bhOutside = 15,
  bhLeftHandle1 = 16,
  bhLeftHandle2 = 17,
  bhBottomLeft = 18,
  bhInside = 20,
};

// The box sides sampled at k/100 of their way, k = 0..100: x of the left and right sides (top to
// bottom), y of the top and bottom sides (left to right).
using EdgeTable = std::array<float, 101>;
extern EdgeTable edgeLeftX;
extern EdgeTable edgeRightX;
extern EdgeTable edgeTopY;
extern EdgeTable edgeBottomY;

// The window's entry points. None takes an undo snapshot.
// The list cmbGroupEdit ("Scale", "Distortion Lines", "Distortion Splines"; any other text
// chooses none): measures the selection, builds and draws the box, draws the preview.
void chooseGroupEffect(const std::string& text);
// Mouse on the drawing picture in Ridid a ZO mode while an effect is active; the window sets
// MouseState and the mouse points first. Button down stores the box hit code in boxHitCode.
void groupEffectMouseDown();
// A move while dragging: redraws and reshapes the box (Scale previews at once).
void groupEffectMouseMove();
// Button up: samples the box and previews; a press outside the box ends the effect.
void groupEffectMouseUp();
// A cancelled mouse action: redraws the box and stops dragging.
void groupEffectMouseCancel();
// Whether a button-down on the box started a drag that has not ended.
bool groupEffectDragging();
// Button "Apply": applyGroupEffect, then the caller takes the snapshot and runs
// chooseGroupEffect again. "OK": applyGroupEffect, endGroupEffect, Edit mode, snapshot.
// "Cancel": endGroupEffect, Edit mode, snapshot.

// Gives the sides the line type of the current kind, then draws the box.
void buildEffectBox();
void drawEffectBox();
std::int32_t hitTestEffectBox(std::int32_t x, std::int32_t y);
// Reshapes the box for one mouse move by the kind and the down point's hit code.
void dragEffectBox();
void scaleEffectBox();
void scaleEffectBoxX(float halfWidth);
void scaleEffectBoxY(float halfHeight);
void scaleEffectBoxBoth(float halfWidth, float halfHeight);
void moveEffectBox(float dx, float dy);
// Rebuilds the edge tables from the sides for the current kind; kind 0 leaves them.
void sampleEffectBoxSides();
void sampleBezierSide(EdgeTable& table, float start, float end, float control1, float control2);
// Draws every selected segment as the box would map it, in the preview colour.
void previewGroupEffect();
// Maps every selected segment in place and redraws.
void applyGroupEffect();
void endGroupEffect();

}  // namespace farnolia
