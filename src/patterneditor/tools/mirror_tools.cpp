#include "patterneditor/tools/mirror_tools.h"

#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

void addMirror() {
  ++mirrorCount;
  if (mirrorCount > kMaxMirrors) {
    mirrorCount = kMaxMirrors;
    askUser("Mirror Overflow", "You have reached your mirror limit", "OK", "", "");
  }
  mirrorHighMark = mirrorCount - 1;
}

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

void restoreLastMirror() {
  if (mirrorHighMark < mirrorCount) return;
  ++mirrorCount;
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
