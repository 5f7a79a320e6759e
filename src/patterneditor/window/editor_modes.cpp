/*
 * Turns clicks and bar changes of the editor window into changes of editorState, then runs the
 * tool or redraw that depends on them. State is stored before the tool runs, because the
 * generators and redraws take little or nothing as arguments. Quick tools run under a mode of
 * their own, and their closing buttons lead back to an ordinary mode. The window learns of changes
 * through one callback, which the handlers call when their state is complete.
 */
#include "patterneditor/window/editor_modes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/number_text.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "pattern/mirror_baking.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/generator_support.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/matrix_tool.h"
#include "patterneditor/tools/mirror_generators.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/tools/pattern_generators.h"
#include "patterneditor/tools/section_order.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

// Empty until a window sets it; notifyEditorWindow does nothing in that case, so the handlers also
// work without a window.
std::function<void()> editorWindowChanged;

void notifyEditorWindow() {
  if (editorWindowChanged) editorWindowChanged();
}

namespace {

constexpr std::int32_t kMinStepSize = 1;
constexpr std::int32_t kMaxStepSize = 180;
constexpr float kPlaneEdge = 8000;
// The Matrix tool's Spacing Step Size: at least 1, so that the up arrow always adds; at most
// the distance from the middle of the drawing plane to its edge.
constexpr double kMinMatrixStep = 1;
constexpr double kMaxMatrixStep = kPlaneEdge;

void redraw() { redrawPattern(kCommonPlotMode); }

ToolFrame frameOfMode(std::int32_t mode) {
  switch (mode) {
    case emSketch: return tfPatternDraw;
    case emHang: return tfMirrorDraw;
    case emEdit: return tfPatternEdit;
    case emAdjust: return tfMirrorEdit;
    case emOptimize: return tfOptimize;
    // The quick-tool mode has no fixed frame and lands here; runQuickTool picks the frame by the
    // tool's name.
    default: return tfNone;
  }
}

// The number at the start of a text (0 when there is none), as the step labels are read.
double leadingNumber(const std::string& text) {
  std::size_t used = 0;
  try {
    // The conversion stops at the first character that does not fit, so "12 units" gives 12. An
    // empty text or a number out of range throws and counts as 0.
    return std::stod(text, &used);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string wholeText(std::int32_t value) { return std::to_string(value); }

void showFrame(ToolFrame frame) { editorState.visibleToolFrame = frame; }

// The Ridid a ZO list's generators with the frame each shows.
struct ListTool {
  const char* name;
  ToolFrame frame;
  void (*run)();
};
// The names are compared exactly with the text given to runQuickTool. Tools that need an argument
// or further steps have their own branches there.
constexpr ListTool kListTools[] = {
    {"Spiral Stitch", tfSpiralStitch, makeSpiralStitch},
    {"Flakes", tfFlakes, makeFlakes},
    {"Poly Mirrors", tfPolySplines, makePolyMirrors},
    {"Hilberts", tfStippler, makeHilberts},
    {"Bowditches", tfBowditch, makeBowditch},
};

}  // namespace

std::int32_t pressedModeButton(std::int32_t mode, std::int32_t shownFrame) {
  // A quick tool's frame (Poly Mirrors leaves the editor in Edit mode) belongs to no mode.
  if (mode == emRididaZO || frameOfMode(mode) != shownFrame) return -1;
  return mode;
}

void showModePanels() {
  endGroupEffect();
  if (editorState.EditMode == emRididaZO) {
    // In this mode the chosen tool is run again, not merely shown, so its generator makes its
    // result anew.
    runQuickTool(editorState.cmbQuickNEZ);
  } else {
    showFrame(frameOfMode(editorState.EditMode));
  }
}

void switchEditMode(std::int32_t mode) {
  editorState.EditMode = mode;
  // Clearing the name before showModePanels means that a switch to the quick-tool mode made here
  // runs no tool and shows no frame.
  editorState.cmbQuickNEZ.clear();
  // Entering the mirror mode turns mirror node spacing off but keeps the bar's value for the next
  // time it is turned on.
  if (mode == emHang) setMirrorNodeSpacing(editorState.scrMirrorNodeSpacing, false);
  // A drag begun in the old mode must not continue in the new one, so the mouse state is dropped
  // before the panels change and the view is redrawn.
  editorState.MouseState = msCancelled;
  editorState.editorMouse.dragging = 0;
  // Selected nodes survive only a switch into Edit mode; mirrors are unselected in each case.
  if (mode != emEdit) unselectAllNodes();
  unselectAllMirrors();
  showModePanels();
  redrawBackground();
  redraw();
  GroupEffectKind = 0;
  notifyEditorWindow();
}

void modeButtonClick(std::int32_t mode) {
  if (mode == emOptimize) {
    // Entry is tried before the mode changes. Without segments the click ends in Sketch mode
    // instead; with too many rows the editor stays in the mode it was in.
    switch (enterOptimizeMode()) {
      case OptimizeEntry::NoSegments: mode = emSketch; break;
      case OptimizeEntry::TooManyRows: notifyEditorWindow(); return;
      case OptimizeEntry::Entered: break;
    }
  }
  setEditMode(mode);
  endGroupEffect();
  // The mode is tested again because the entry above may have replaced it with Sketch.
  if (mode == emOptimize) {
    editorState.lblSectNumber = "1";
    reflattenPattern();
  }
  notifyEditorWindow();
}

bool endPointContinuity() {
  const std::int32_t count = segmentCount();
  if (count <= 1) return false;
  const float xEnd = patternSegment(count - 1).Vx2;
  const float xStart = patternSegment(0).Vx1;
  // The third position is the start mirrored about the end. A pattern from x = 100 to x = 700 gets
  // mirrors at 700, 100 and 1300, each one pattern width from its neighbour.
  const float xs[3] = {xEnd, xStart, 2 * xEnd - xStart};
  for (std::int32_t i = 0; i < 3; ++i) {
    placeMirror(i, xs[i], -kPlaneEdge, xs[i], kPlaneEdge, ltSingleMirror);
  }
  // The three mirrors take slots 0 to 2, and the count is set outright, so mirrors that were there
  // before no longer count.
  mirrorCount = 3;
  return true;
}

void groupEffectSetUp(const std::string& text) {
  editorState.cmbGroupEdit = text;
  chooseGroupEffect(text);
}

void runQuickTool(const std::string& name) {
  showFrame(tfNone);
  // The generators repaint as they run: in the mode they are run for, not in the one left.
  editorState.EditMode = emRididaZO;
  // Stays false for tools that remain open with their frame, and becomes true for those that
  // finish at once in an ordinary mode.
  bool modeSet = false;
  const auto* listTool = std::find_if(std::begin(kListTools), std::end(kListTools),
                                      [&](const ListTool& tool) { return name == tool.name; });
  if (listTool != std::end(kListTools)) {
    showFrame(listTool->frame);
    listTool->run();
  } else if (name == "Matrix") {
    showFrame(tfMatrix);
    makeMatrix(1);
  } else if (name == "Group Effects") {
    // The nodes are hidden and the view redrawn before the effect is set up, so the effect starts
    // from a view without nodes.
    setShowNodes(false);
    redraw();
    showFrame(tfGroupEdit);
    groupEffectSetUp("Scale");
  } else if (name == "Polygons") {
    showFrame(tfPolygon);
    makePolygon(0);
  } else if (name.rfind("Triangle Template ", 0) == 0 && name.size() == 19 &&
             name[18] >= '1' && name[18] <= '3') {
    // The prefix is 18 characters long, so the digit is at index 18; "Triangle Template 2" passes
    // template index 1.
    makeTriangleTemplate(name[18] - '1');
    modeButtonClick(emSketch);
    modeSet = true;
  } else if (name == "End Point Continuity" && endPointContinuity()) {
    // The mirrors were already placed by the condition of this branch. With fewer than two
    // segments it fails, nothing is placed and the quick-tool mode stays.
    modeButtonClick(emEdit);
    setShowNodes(true);
    redraw();
    modeSet = true;
  }
  // Set once more in case the tool changed the mode while it ran. A name that matches no tool also
  // ends here, with no frame shown.
  if (!modeSet) editorState.EditMode = emRididaZO;
  notifyEditorWindow();
}

void quickToolListClick(const std::string& name) {
  endGroupEffect();
  // The name is kept so that showModePanels can run the same tool again.
  editorState.cmbQuickNEZ = name;
  runQuickTool(name);
}

void quickToolButton(QuickToolButton button) {
  switch (button) {
    case QuickToolButton::SpiralOK:
    case QuickToolButton::BowditchOK:
      setEditMode(emEdit);
      writePatternUndo();
      break;
    case QuickToolButton::PolyMirrorsOK:
    case QuickToolButton::PolygonCancel:
      // No snapshot is written here for these two buttons; the other closing buttons write one.
      setEditMode(emEdit);
      break;
    case QuickToolButton::FlakesOK:
    case QuickToolButton::HilbertsOK:
      setEditMode(emSketch);
      writePatternUndo();
      break;
    case QuickToolButton::MatrixOK:
      // Here the snapshot comes before the mode switch, unlike the cases above, so it holds the
      // pattern as it was before the switch.
      writePatternUndo();
      setEditMode(emEdit);
      break;
    case QuickToolButton::PolygonOK:
      // The argument 1 is passed only on OK; the bar and the first showing of the tool pass 0. The
      // mode does not change, so the polygon tool stays open.
      makePolygon(1);
      writePatternUndo();
      break;
    case QuickToolButton::GroupApply:
      applyGroupEffect();
      writePatternUndo();
      // The same effect is set up again after the changed pattern has been saved, so a further
      // Apply starts from the result of this one.
      groupEffectSetUp(editorState.cmbGroupEdit);
      break;
    case QuickToolButton::GroupOK:
      applyGroupEffect();
      GroupEffectKind = 0;
      setEditMode(emEdit);
      writePatternUndo();
      break;
    case QuickToolButton::GroupCancel:
      endGroupEffect();
      setEditMode(emEdit);
      writePatternUndo();
      break;
  }
  notifyEditorWindow();
}

void quickToolBarChanged(QuickToolBar bar, std::int32_t value) {
  PatternEditorState& s = editorState;
  switch (bar) {
    // The generators take no bar value, so it has to be in editorState before they run; in the
    // other order they would draw with the previous value.
    case QuickToolBar::Spirals: s.scrSpirals = value; makeSpiralStitch(); break;
    case QuickToolBar::SpiralRadius: s.scrSpiralRadius = value; makeSpiralStitch(); break;
    case QuickToolBar::PolySplines: s.scrPolySplines = value; makePolyMirrors(); break;
    case QuickToolBar::Flakes: s.scrFlakes = value; makeFlakes(); break;
    case QuickToolBar::Stippler: s.scrStippler = value; makeHilberts(); break;
    case QuickToolBar::Hilbert: s.scrHilbert = value; makeHilberts(); break;
    case QuickToolBar::Bowditch1: s.scrBowditch1 = value; makeBowditch(); break;
    case QuickToolBar::Bowditch2: s.scrBowditch2 = value; makeBowditch(); break;
    case QuickToolBar::Bowditch3: s.scrBowditch3 = value; makeBowditch(); break;
    case QuickToolBar::Columns: s.scrColumns = value; makeMatrix(0); break;
    case QuickToolBar::Rows: s.scrRows = value; makeMatrix(0); break;
    case QuickToolBar::Polygons: s.scrPolygons = value; makePolygon(0); break;
  }
  notifyEditorWindow();
}

void flakeMirrorTypeClick(bool doubleSided) {
  editorState.chkFlakeMirrorType = doubleSided;
  // The type must be set before makeFlakes, which gets no argument for it.
  newMirrorType = doubleSided ? ltDoubleMirror : ltSingleMirror;
  makeFlakes();
  notifyEditorWindow();
}

namespace {

// The Spacing Step Size typed or chosen, or nothing after telling the user what it must be. The
// text stays as it was typed.
std::optional<double> matrixStepSize() {
  const std::string& text = editorState.cmbMatrixSteps;
  if (const std::optional<std::string> refusal =
          numberEntryRefusal(text, kMinMatrixStep, kMaxMatrixStep, false)) {
    askUser("Invalid Entry",
            "Spacing Step Size \"" + text + "\": " + *refusal + "\nMinimum: " +
                formatGeneral(kMinMatrixStep) + "\nMaximum: " + formatGeneral(kMaxMatrixStep),
            "OK", "", "");
    return std::nullopt;
  }
  // The text is converted only after the entry check has passed, so the result lies between 1 and
  // 8000.
  return wholeNumber(text);
}

}  // namespace

// Silent form of the check, for callers that must not raise a message; checkMatrixStepSize tells
// the user what is wrong.
bool matrixStepSizeValid() {
  return !numberEntryRefusal(editorState.cmbMatrixSteps, kMinMatrixStep, kMaxMatrixStep, false);
}

bool checkMatrixStepSize() { return matrixStepSize().has_value(); }

bool matrixSpacingStep(std::int32_t which, std::int32_t v) {
  if (v == 0) return false;
  const std::optional<double> step = matrixStepSize();
  // A refused step size leaves the label and the matrix as they were.
  if (!step) return false;
  std::string& label = which == 0 ? editorState.lblColumnSpacing : editorState.lblRowSpacing;
  // With a step of 50, v = 1 takes "200" to "250", and v = -1 takes "30" to -20, which is shown as
  // "0".
  const double value = *step * v + leadingNumber(label);
  label = value < 0 ? std::string("0") : formatGeneral(value);
  makeMatrix(0);
  notifyEditorWindow();
  return true;
}

void stepSizeStep(std::int32_t index, std::int32_t v, std::int32_t by) {
  if (v == 0 || index < 0 || index > 1) return;
  std::string& label = editorState.lblScootValue[static_cast<std::size_t>(index)];
  const double stepped = leadingNumber(label) + static_cast<double>(v) * by;
  // A label of 175 stepped up by 10 would be 185 and stops at 180; a label of 5 stepped down by 10
  // stops at 1.
  const double clamped = std::clamp(std::round(stepped), double{kMinStepSize}, double{kMaxStepSize});
  label = wholeText(static_cast<std::int32_t>(clamped));
  notifyEditorWindow();
}

namespace {

constexpr const char* kLineTypeTexts[4] = {"Segments", "Splines", "Arcs", "Parabolas"};

void clearLineTypeChecks() {
  editorState.mnuSegments = editorState.mnuSplines = false;
  editorState.mnuArcs = editorState.mnuDrawParabolas = false;
  // -1 stands for no line type chosen; lineTypeChoice sets the index again once it has found the
  // text.
  editorState.optLineType = -1;
}

void checkDrawType(std::int32_t index) {
  editorState.mnuSegments = index == 0;
  editorState.mnuSplines = index == 1;
  editorState.mnuArcs = index == 2;
  editorState.mnuDrawParabolas = index == 3;
}

void applySketchSpacing() {
  PatternEditorState& s = editorState;
  // The label is blank while spacing is off, but the bar keeps its value, so turning spacing on
  // again brings the same number back.
  s.lblNodeSpacing = s.chkNodeSpacing ? wholeText(s.scrNodeSpacing) : std::string();
  s.nodeSpacingThreshold = nodeSpacingThresholdFor(s.scrNodeSpacing, s.chkNodeSpacing);
}

}  // namespace

void nodeSpacingClick(bool on) {
  editorState.chkNodeSpacing = on;
  applySketchSpacing();
  notifyEditorWindow();
}

void nodeSpacingBarChanged(std::int32_t value) {
  editorState.scrNodeSpacing = value;
  applySketchSpacing();
  notifyEditorWindow();
}

void lineTypeChoice(const std::string& text) {
  const auto* found = std::find(std::begin(kLineTypeTexts), std::end(kLineTypeTexts), text);
  // The checks are cleared before the result of the search is looked at, so an unknown text leaves
  // no type checked. The list text then keeps its former value.
  clearLineTypeChecks();
  if (found == std::end(kLineTypeTexts)) {
    notifyEditorWindow();
    return;
  }
  const auto index = static_cast<std::int32_t>(found - std::begin(kLineTypeTexts));
  editorState.cmbLineTypes = text;
  checkDrawType(index);
  // Node spacing stays on only for "Segments". The check must be cleared before
  // applySketchSpacing, which derives the label and the threshold from it.
  if (index != 0) editorState.chkNodeSpacing = false;
  applySketchSpacing();
  editorState.optLineType = index;
  notifyEditorWindow();
}

void lineTypeButtonClick(std::int32_t index) {
  if (index < 0 || index > 3) return;
  lineTypeChoice(kLineTypeTexts[index]);
}

void drawTypeMenuClick(std::int32_t index) {
  if (index < 0 || index > 3) return;
  clearLineTypeChecks();
  // Changes the menu checks alone: the list text and the node spacing stay, and optLineType
  // remains at the -1 set by the clearing.
  checkDrawType(index);
  notifyEditorWindow();
}

void mirrorTypeListClick(const std::string& text) {
  editorState.cmbMirrorType = text;
  chooseMirrorType(text);
  notifyEditorWindow();
}

void mirrorNodeSpacingClick(bool on) {
  // The bar's value and the check are passed together, so each of these two handlers supplies its
  // new value and takes the other from editorState.
  setMirrorNodeSpacing(editorState.scrMirrorNodeSpacing, on);
  notifyEditorWindow();
}

void mirrorNodeSpacingBarChanged(std::int32_t value) {
  setMirrorNodeSpacing(value, editorState.chkMirrorNodeSpacing);
  notifyEditorWindow();
}

void gridSnapClick(bool on) {
  editorState.chkGridSnap = on;
  // Turning the snap off gives a step of 1, not 0.
  editorState.gridSnapStep = on ? 50 : 1;
  notifyEditorWindow();
}

void showNodesClick(bool on) {
  setShowNodes(on);
  redraw();
  notifyEditorWindow();
}

void showTrimLinesClick(bool on) {
  // The panel's check and the menu item are separate fields and have to be changed together to
  // agree.
  editorState.chkShowTrimLines = on;
  editorState.mnuShowTrimLines = on;
  redraw();
  notifyEditorWindow();
}

void disableMirrorsClick(bool on) {
  // The mirrors themselves are not touched here; the flag is stored first so that the redraw can
  // follow it.
  editorState.chkDisableMirrors = on;
  redraw();
  notifyEditorWindow();
}

void moveNumbersChanged(std::int32_t value) {
  editorState.moveNumbers = value;
  moveSectionNumbers(value);
  notifyEditorWindow();
}

}  // namespace farnolia
