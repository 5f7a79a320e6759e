/*
 * Holds the editor's shared state and the few functions that keep linked fields of it in step.
 * Model and window code meet in this state, and a null picture turns the drawing calls into
 * no-ops.
 */
#include "patterneditor/window/editor_state.h"

#include "pattern/bottom_layer.h"
#include "platform/picture.h"

namespace farnolia {

PatternEditorState editorState;
std::function<void(Picture&)> paintEditorBackground;

std::int32_t nodeSpacingThresholdFor(std::int32_t spacing, bool spacingOn) {
  const std::int32_t s = spacingOn ? spacing : kNodeSpacingOff;
  // Spacing 4 gives 1600 and 20 gives 40000; switched off, 3200 gives 1,024,000,000, which still
  // fits in 32 bits.
  return 100 * s * s;
}

void redrawBackground() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  // The old cached background goes first, so that Cls does not bring it back under the new one.
  picture->clearBackground();
  picture->Cls();
  if (paintEditorBackground) paintEditorBackground(*picture);
  drawBottomLayer();
  picture->keepAsBackground();
}

void clearPatternPicture() {
  if (editorState.PatPic != nullptr) editorState.PatPic->Cls();
}

void setMirrorNodeSpacing(std::int32_t spacing, bool spacingOn) {
  editorState.scrMirrorNodeSpacing = spacing;
  editorState.chkMirrorNodeSpacing = spacingOn;
  editorState.mirrorNodeSpacingThreshold = nodeSpacingThresholdFor(spacing, spacingOn);
}

std::function<void(std::int32_t mode)> setEditModeHandler;

void setEditMode(std::int32_t mode) {
  if (setEditModeHandler) {
    setEditModeHandler(mode);
  } else {
    editorState.EditMode = mode;
  }
}

void setShowNodes(bool shown) {
  editorState.mnuShowVertices = shown;
  editorState.chkShowVertices = shown;
  editorState.chkShowVerticesCaption = shown ? "Hide Nodes" : "Show Nodes";
}

}  // namespace farnolia
