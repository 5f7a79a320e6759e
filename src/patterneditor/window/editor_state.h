#pragma once

// The pattern editor window's state that the pattern model reads: its drawing picture, the
// handle size, the edit mode, the mouse state and points, the checked menu items and check
// boxes, and the few controls the pattern edits read or step. The window fills these in when it
// loads and whenever the user changes them; until the window exists they hold the editor's start
// values.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

class Picture;

// The editor's modes.
enum EditModeCode : std::int32_t {
  emSketch = 0,
  emHang = 1,
  emEdit = 2,
  emAdjust = 3,
  emRididaZO = 4,
  emOptimize = 5,
};

// Values of MouseState.
enum MouseStateCode : std::int32_t {
  msCancelled = -1,
  msDown = 4,
  msMove = 5,
  msUp = 6,
};

// A mouse point on the drawing picture in pattern units, snapped to the grid step.
struct EditorPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The window's progress bar, 0 to 100.
struct EditorProgressBar {
  int Value = 0;
  void setValue(int value) { Value = value; }
};

// The node spacing scroll bar's value is s (1 to 40); a stroke lays down a segment once the mouse
// is more than s x 10 units from the last node. Switched off, s counts as 3200.
inline constexpr std::int32_t kNodeSpacingOff = 3200;
std::int32_t nodeSpacingThresholdFor(std::int32_t spacing, bool spacingOn);

struct PatternEditorState {
  // The drawing picture; node markers always go here. Null while no editor window exists.
  Picture* PatPic = nullptr;
  // Half-side of the handle boxes, radius of the vertex circles and hit-test tolerance, in
  // pattern units (handle-scale preference x pickRadius, rounded).
  std::int32_t handleSize = 0;
  // "Show Nodes", checked at start.
  bool mnuShowVertices = true;
  // "Show Trim Lines".
  bool mnuShowTrimLines = false;
  // "Disable Mirrors": checked means no mirror images are drawn.
  bool chkDisableMirrors = false;
  // Checked: a box selection takes the whole connected run.
  bool chkGroupSelect = false;
  // -1 while Options > "Point Snap" is checked, else 0.
  std::int16_t pointSnapOn = 0;
  // The draw-type items of the Options menu; exactly one is checked.
  bool mnuSegments = true;
  bool mnuSplines = false;
  bool mnuArcs = false;
  bool mnuDrawParabolas = false;

  std::int32_t EditMode = emSketch;
  std::int32_t MouseState = 0;
  EditorPoint mouseDownPoint;
  EditorPoint mouseMovePoint;
  EditorPoint mouseUpPoint;
  EditorPoint lastMousePoint;
  // Hit code of the Edit-mode mouse-down: 3 or 4 make a drag move vertices, others handles.
  std::int32_t grabCode = 0;
  // Squared distance a stroke must exceed to lay down a segment (node spacing 4 at start).
  std::int32_t nodeSpacingThreshold = 1600;
  // Height part of the view base in pattern units: picture height x 0.17987, rounded.
  std::int32_t viewBaseHeight = 0;
  // The Flakes count scroll bar, 1 to 16.
  std::int32_t scrFlakes = 6;
  // The pattern's file name label.
  std::string lblPatFileName;
  EditorProgressBar ProgressBar;
  // What the background shows: 0 Clear, 1 Grid, 2 Image (the picture held in picTemp).
  std::int16_t BackgroundMode = 0;
  // The hidden picture box that holds the background image; null while no editor window exists.
  Picture* picTemp = nullptr;

  // ---- What the mirror, transform, Matrix and Ridid a ZO tools read of the window ----
  // Mirror spacing: the scroll bar scrMirrorNodeSpacing (2..40) while chkMirrorNodeSpacing is
  // checked, else 3200; Hang mode lays a mirror down once the mouse is farther than the
  // threshold (spacing x spacing x 100) from the mirror's start. Set both through
  // setMirrorNodeSpacing.
  std::int32_t scrMirrorNodeSpacing = 20;
  bool chkMirrorNodeSpacing = true;
  std::int32_t mirrorNodeSpacingThreshold = 40000;
  // The step labels of the Edit Pattern (0) and Adjust Mirrors (1) panels: whole numbers 1..180.
  std::array<std::string, 2> lblScootValue{"10", "10"};
  // The Matrix frame: columns and rows (1..10) and the spacing labels in pattern units.
  std::int32_t scrColumns = 1;
  std::int32_t scrRows = 1;
  std::string lblColumnSpacing = "10";
  std::string lblRowSpacing = "10";
  // The Ridid a ZO generators' scroll bars.
  std::int32_t scrSpirals = 5;       // 2..25
  std::int32_t scrSpiralRadius = 10; // 1..75
  std::int32_t scrBowditch1 = 3;     // 1..16
  std::int32_t scrBowditch2 = 4;     // 1..16
  std::int32_t scrBowditch3 = 4;     // 1..16
  std::int32_t scrPolygons = 3;      // 3..50
  std::int32_t scrPolySplines = 3;   // 3..50
  std::int32_t scrStippler = 1;      // 1..5, shown in lblStippler
  std::string lblStippler = "1";
  std::int32_t scrHilbert = 0;       // 0..10
  // Width part of the view base in pattern units (the height part is viewBaseHeight).
  std::int32_t viewBaseWidth = 0;
  // The "Show Nodes" check box beside mnuShowVertices, and its caption ("Hide Nodes" while
  // checked). Set all three through setShowNodes.
  bool chkShowVertices = true;
  std::string chkShowVerticesCaption = "Hide Nodes";
  // Group-effect box hit code of the last button-down in Ridid a ZO mode.
  std::int32_t boxHitCode = 0;
  // ---- end of the tools' block ----
  // --- Optimize mode (section order and direction, joins, Show Plot Order) ---
  // The Optimize panel's target-number label: the text of a whole number, the number that the
  // next clicked section marker receives. "1" whenever the mode is entered.
  std::string lblSectNumber = "1";
  // 1 while Show Plot Order runs: the Optimize buttons and the mode's mouse handling then do
  // nothing.
  std::int32_t plotOrderBusy = 0;
  // --- end of Optimize mode ---
  // ---- The window: mouse record, view, grid and panels ----
  // The parts of the mouse record that live from a press to its release or cancellation.
  struct EditorMouse {
    std::int32_t dragging = 0;    // 1 from a press until its release or cancellation
    std::int32_t nodeGrab = 0;    // Edit mode: hitTestNodes of the press
    std::int32_t mirrorGrab = 0;  // Adjust mode: hitTestMirrors of the press
    std::int32_t boxHitDown = 0;  // group effect: box hit code of the press
    std::int32_t boxHitUp = 0;    // and of the release
    bool moved = false;           // the drag has moved something since its press
  } editorMouse;
  // A right press opened the popup; its release is not dispatched.
  bool popupRelease = false;
  // Point rounding step: 50 while Grid Snap is on, else 1.
  std::int32_t gridSnapStep = 1;
  // 0.5, 1, 2, 4, 8, 16 or 32.
  double zoomFactor = 2;
  // The view's size at the current zoom, in pattern units.
  std::int32_t viewSizeWidth = 0;
  std::int32_t viewSizeHeight = 0;
  // ScaleLeft and ScaleTop of the drawing picture when the background was last painted.
  EditorPoint backgroundOrigin;
  // Mouse x, mouse y and the segment count, as the coordinate labels show them.
  std::array<std::string, 3> lblCoord{"0", "0", "0"};
  // The scroll bars along the drawing picture: value, minimum and maximum.
  struct ScrollBar {
    std::int32_t value = 0;
    std::int32_t minimum = -8000;
    std::int32_t maximum = 8000;
  };
  ScrollBar scrHScroll;
  ScrollBar scrVScroll;
  // Grid Snap.
  bool chkGridSnap = false;
  // The Draw Pattern frame: node spacing box, bar and label, and the line-type list's text.
  bool chkNodeSpacing = true;
  std::int32_t scrNodeSpacing = 4;
  std::string lblNodeSpacing = "4";
  std::string cmbLineTypes = "Segments";
  // The pressed line-type button (0..3), -1 none.
  std::int32_t optLineType = -1;
  // The Hang Mirrors frame's list text.
  std::string cmbMirrorType = "Single Sided";
  // The Ridid a ZO list's text and the Group Effects list's text.
  std::string cmbQuickNEZ;
  std::string cmbGroupEdit = "Scale";
  // The Matrix frame's step list text.
  std::string cmbMatrixSteps = "10";
  // The Flakes frame's double-sided box.
  bool chkFlakeMirrorType = false;
  // Show Trim Lines box beside mnuShowTrimLines, and Disable Mirrors' caption.
  bool chkShowTrimLines = false;
  // Move Numbers (0..4).
  std::int32_t moveNumbers = 2;
  // The tool frame shown in the right-hand column (ToolFrame).
  std::int32_t visibleToolFrame = 0;
  // ---- end of the window's block ----
};

// Switches the editor to an edit mode (buttons, panels, selection, redraw); the window installs
// it. While none is installed, setEditMode only sets EditMode.
extern std::function<void(std::int32_t mode)> setEditModeHandler;
void setEditMode(std::int32_t mode);

extern PatternEditorState editorState;

// Paints the editor's background (clear, grid or background picture) on the drawing picture.
// The window installs it; while none is installed the background is plain white.
extern std::function<void(Picture&)> paintEditorBackground;

// Paints the background, draws the bottom layer on it and keeps the result as the picture's
// cached background.
void redrawBackground();
// Clears the drawing picture to the cached background.
void clearPatternPicture();

// The mirror spacing scroll bar's value and check box, with the threshold they give.
void setMirrorNodeSpacing(std::int32_t spacing, bool spacingOn);
// Checks or clears "Show Nodes" in the menu and the check box, with the box's caption.
void setShowNodes(bool shown);

}  // namespace farnolia
