#pragma once

// The pattern editor's edit modes, tool frames and the controls of its panels, as plain
// functions on editorState: the window forwards its events here and shows what editorState
// holds afterwards (editorWindowChanged).

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// The thirteen tool frames of the right-hand column; at most one is visible.
enum ToolFrame : std::int32_t {
  tfNone = 0,
  tfPatternEdit,
  tfMirrorDraw,
  tfPatternDraw,
  tfMirrorEdit,
  tfOptimize,
  tfSpiralStitch,
  tfPolySplines,
  tfFlakes,
  tfStippler,
  tfBowditch,
  tfMatrix,
  tfGroupEdit,
  tfPolygon,
};

// Called after an operation here changed what the window shows; the window installs it.
extern std::function<void()> editorWindowChanged;
void notifyEditorWindow();

// The mode switch installed as setEditModeHandler: mode buttons, popup checks, selections,
// panels, background and pattern repaint.
void switchEditMode(std::int32_t mode);
// The tool frame of the current mode (Ridid a ZO: the tool named by the list, run again).
void showModePanels();

// The mode buttons and popup mode items: Sketch 0, Hang 1, Edit 2, Adjust 3, Optimize 5.
void modeButtonClick(std::int32_t mode);
// The mode button that shows pressed for a mode while the frame is shown: the mode's own when
// its frame is shown; -1 (none) in Ridid a ZO mode and while a quick tool's frame is shown.
std::int32_t pressedModeButton(std::int32_t mode, std::int32_t shownFrame);

// The Ridid a ZO dispatcher (list, Tools menu, resize in mode 4).
void runQuickTool(const std::string& name);
// The Ridid a ZO list's click: ends any group effect, then runs the tool named by the list.
void quickToolListClick(const std::string& name);
// Three mirrors from the ends of the pattern; false (nothing built) below two segments.
bool endPointContinuity();
// The Group Effects list's click: choose the effect, measure and preview.
void groupEffectSetUp(const std::string& text);

// OK, Apply and Cancel of the Ridid a ZO frames.
enum class QuickToolButton {
  SpiralOK,
  PolyMirrorsOK,
  FlakesOK,
  HilbertsOK,
  BowditchOK,
  MatrixOK,
  PolygonOK,
  PolygonCancel,
  GroupApply,
  GroupOK,
  GroupCancel,
};
void quickToolButton(QuickToolButton button);

// A generator bar changed: the value is stored and the tool runs again.
enum class QuickToolBar {
  Spirals,
  SpiralRadius,
  PolySplines,
  Flakes,
  Stippler,
  Hilbert,
  Bowditch1,
  Bowditch2,
  Bowditch3,
  Columns,
  Rows,
  Polygons,
};
void quickToolBarChanged(QuickToolBar bar, std::int32_t value);
void flakeMirrorTypeClick(bool doubleSided);

// A Matrix spacing spinner (0 columns, 1 rows) pressed with value v (+1 or -1): the label steps
// by the step list's number. A step text that is not a number from 1 to 8000 is refused with a
// message naming the limits and changes nothing. True when the matrix was rebuilt.
bool matrixSpacingStep(std::int32_t which, std::int32_t v);
// Whether the Spacing Step Size holds a step the spinners take; nothing is said.
bool matrixStepSizeValid();
// Enter in the Spacing Step Size box: a text that is not such a number is refused as above
// (and stays as typed). True when it is one.
bool checkMatrixStepSize();

// The step-size spinners of the Edit Pattern (0) and Adjust Mirrors (1) frames: the label steps
// by v x by (by 1 or 10) and stays within 1..180.
void stepSizeStep(std::int32_t index, std::int32_t v, std::int32_t by);

// Draw Pattern frame.
void lineTypeChoice(const std::string& text);
void lineTypeButtonClick(std::int32_t index);
void nodeSpacingClick(bool on);
void nodeSpacingBarChanged(std::int32_t value);
// The Options menu's draw-type items (0 Segments, 1 Splines, 2 Arcs, 3 Parabolas).
void drawTypeMenuClick(std::int32_t index);
// Hang Mirrors frame.
void mirrorTypeListClick(const std::string& text);
void mirrorNodeSpacingClick(bool on);
void mirrorNodeSpacingBarChanged(std::int32_t value);

// Check boxes and toggles of the window.
void gridSnapClick(bool on);
void showNodesClick(bool on);
void showTrimLinesClick(bool on);
void disableMirrorsClick(bool on);
// The Optimize frame's Move Numbers bar.
void moveNumbersChanged(std::int32_t value);

}  // namespace farnolia
