/*
 * Opens and closes an editing session and carries out the commands that replace, clear or print
 * the whole pattern. Opening resets the shared editorState, loads the active block's pattern and
 * then starts the undo stack from it. Commands that discard the drawing first pass a save
 * question, whose cancelled answer leaves everything as it was. That question depends on
 * notePatternUnchanged, called after each load or New, to tell an edited pattern from an untouched
 * one.
 */
#include "patterneditor/window/editor_session.h"

#include <string>

#include "common/rounding.h"
#include "documents/copyright_notes.h"
#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "documents/pattern_save_load.h"
#include "documents/stacker.h"
#include "documents/thumbnails.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/node_edit.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_modes.h"
#include "print/frm_print.h"
#include "patterneditor/window/editor_state.h"
#include "patterneditor/window/editor_view.h"
#include "platform/picture.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"

namespace farnolia {


namespace {

constexpr std::int32_t kUndoSlots = 100;
constexpr std::int32_t kDesignMoveNumbers = 2;

// Changes only the letters A to Z; other bytes pass through as they are.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Every control of the window at its design value.
void resetControls() {
  PatternEditorState fresh;
  // The assignment below replaces the whole state, so the two picture pointers, which are not
  // control values, are carried over first.
  fresh.PatPic = editorState.PatPic;
  fresh.picTemp = editorState.picTemp;
  editorState = fresh;
}

// "No": the quilt window's selection goes back to the active block's noted pattern.
void restoreQuiltSelection() {
  // With no noted pattern the preview, path and name are all cleared together, so the quilt window
  // does not go on showing a pattern that is no longer selected.
  if (activeBlockPatternPath.empty()) {
    quiltWindow.picPattern.picture().Cls();
    selectedPatternPath.clear();
    quiltWindow.txtPatternName.clear();
    quiltWindowChanged();
  } else {
    readPatternForQuilt(activeBlockPatternPath);
  }
}

enum class SaveAnswer { saved, notSaved, cancelled };

// "Save File": Yes saves under the offered name (the save dialog shows it), No leaves the
// pattern unsaved; Cancel, and a Yes whose save wrote nothing, mean cancelled.
SaveAnswer askToSavePattern(std::string offeredName) {
  const std::string answer = lowerAscii(askUser(
      "Save File", "Do you wish to save your current pattern?", "Yes", "No", "Cancel"));
  // A Yes whose save fails counts as cancelled, so that the caller does not go on to discard an
  // unsaved drawing. An answer other than yes or no, in whatever letter case, also ends as
  // cancelled.
  if (answer == "yes") return savePattern(offeredName) ? SaveAnswer::saved : SaveAnswer::cancelled;
  if (answer == "no") return SaveAnswer::notSaved;
  return SaveAnswer::cancelled;
}

// Before the drawing is replaced: true when the command may go on.
bool mayReplaceEditorPattern() {
  if (editorState.plotOrderBusy != 0) return false;
  // A drawing without segments, or one unchanged since it was last noted, is replaced without
  // asking.
  if (segmentCount() == 0 || !patternChangedSinceNoted()) return true;
  return askToSavePattern(editorState.lblPatFileName) != SaveAnswer::cancelled;
}

}  // namespace

void setPlainHandleSize() {
  std::int32_t size = 0;
  roundInto(ltvoHANDLESCALE * pickRadius, size);
  editorState.handleSize = size;
}

// Brings the mouse state, options, buffers and mirrors to their starting values, then reads the
// active block's file. An empty path or a failed read leaves an empty pattern in Sketch mode; a
// successful read ends in Edit mode.
void loadEditorPattern() {
  hideNodes = 0;
  editorState.MouseState = msCancelled;
  editorState.editorMouse = {};
  editorState.nodeSpacingThreshold = nodeSpacingThresholdFor(editorState.scrNodeSpacing, true);
  setMirrorNodeSpacing(20, true);
  setShowNodes(true);
  editorState.chkDisableMirrors = false;
  editorState.chkShowTrimLines = false;
  editorState.gridSnapStep = 1;
  editorState.BackgroundMode = 1;
  // Both buffers and the mirrors are emptied before the file is read, so nothing of the previous
  // pattern remains if the read does not take place.
  segmentCounts[0] = segmentCounts[1] = 0;
  currentBuffer = 0;
  otherBuffer = 1;
  segmentHighMark = 0;
  mirrorCount = 0;
  mirrorHighMark = 0;
  newMirrorType = ltSingleMirror;
  resetTransformState();
  const Block& block = blockGrid(activeBlock.col, activeBlock.row);
  const std::string path = block.Pattern;
  if (!path.empty() && readPatternFile(path) == 1) {
    editorState.lblPatFileName = fileNameOf(path);
    copyrightText = readCopyright(path);
    unselectAllNodes();
    fitPatternToView();
    setEditMode(emEdit);
  } else {
    adjustSegmentCount(0);
    setEditMode(emSketch);
    // Cleared so that the previous pattern's notes do not carry over to an empty drawing.
    copyrightText.clear();
  }
  // Comes last so that the loaded or empty pattern is the one later changes are measured against.
  notePatternUnchanged();
}

void openEditorSession(double pictureWidthTwips, double pictureHeightTwips) {
  // Must precede loadEditorPattern, which derives the node spacing threshold from the
  // scrNodeSpacing value set here.
  resetControls();
  editorState.pointSnapOn = 0;
  quiltEditControls.chkAutoFill = 0;
  quiltWindowChanged();
  editorState.BackgroundMode = 1;
  editorState.zoomFactor = 2;
  // The view base is set before loading, because loading a file fits the pattern to the view.
  setViewBase(pictureWidthTwips, pictureHeightTwips);
  loadEditorPattern();
  bottomLayerCount = 0;
  // With the design value 2 this gives 2 * 0.15 + 0.2 = 0.5.
  markerFraction = static_cast<float>(kDesignMoveNumbers * 0.15 + 0.2);
  if (editorState.PatPic != nullptr) {
    setFlattenDisplay(*editorState.PatPic, 0, kPickRadiusTwips);
    setPlainHandleSize();
  }
  patternUndoStack.stackInit(kUndoSlots);
  // The first snapshot is the pattern as opened, the state that Undo can return to.
  writePatternUndo();
}

bool confirmEditorClose() {
  if (editorState.plotOrderBusy != 0) return false;
  if (segmentCount() == 0) return true;
  // Unlike mayReplaceEditorPattern, this asks about an unchanged drawing as well, since the answer
  // also decides which pattern the quilt window shows: the selected path after a save, the active
  // block's noted pattern after No. The name is offered empty here.
  switch (askToSavePattern({})) {
    case SaveAnswer::saved:
      readPatternForQuilt(selectedPatternPath);
      return true;
    case SaveAnswer::notSaved:
      restoreQuiltSelection();
      return true;
    case SaveAnswer::cancelled:
      break;
  }
  return false;
}

void newEditorPattern() {
  if (!mayReplaceEditorPattern()) return;
  resetPattern();
  // The second call is needed: New empties the pattern and then the mirrors, one step each. The
  // Clear button makes a single call.
  resetPattern();
  editorState.lblPatFileName.clear();
  patternUndoStack.stackInit(kUndoSlots);
  notePatternUnchanged();
  notifyEditorWindow();
}

void openEditorPattern(bool asIs) {
  if (!mayReplaceEditorPattern()) return;
  // Raised before selectPattern so that it is already in force while the pattern is chosen.
  if (asIs) openPatternAsIs = 1;
  selectPattern("Lintavo");
  cleanPatternThumbs();
}

// Clears without a save question. The emptied pattern becomes one more snapshot and the earlier
// ones stay on the stack, whereas New starts the stack again.
void clearButtonClick() {
  resetPattern();
  writePatternUndo();
  if (editorState.EditMode == emOptimize) modeButtonClick(emSketch);
  notifyEditorWindow();
}

void printEditorPattern() {
  // A pattern never saved is printed from the temporary pattern file, and under its name.
  const std::string& name = editorState.lblPatFileName;
  // The argument selects the overload that takes a name, so this is not a call back into the same
  // function.
  printEditorPattern(name.empty() ? fileNameOf(tempPatternPath) : name);
}

}  // namespace farnolia
