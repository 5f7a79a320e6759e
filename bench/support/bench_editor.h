#pragma once

// The pattern editor's drawing picture for the benchmarks: the size of a full-screen editor,
// the plot tables and preferences as the program starts them.

#include "pattern/arc_flattener.h"
#include "pattern/plot_ctl.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia::bench {

constexpr int kEditorWidth = 1600;
constexpr int kEditorHeight = 1000;

// The picture as the editor's drawing picture, showing (-4000, -2500)-(4000, 2500).
inline void setUpEditorPicture(Picture& picture) {
  initPlotTables();
  theArcFlattener.initFlattener();
  setDefaultPreferences(true, true, true);
  picture.Scale(-4000, -2500, 4000, 2500);
  editorState.PatPic = &picture;
  editorState.handleSize = 8;
}

}  // namespace farnolia::bench
