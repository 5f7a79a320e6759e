#pragma once

// The pattern editor window's state that the pattern model reads: its drawing picture, the
// handle size and the checked menu items. The window fills these in when it loads and whenever
// the user changes them; until the window exists they hold the editor's start values.

#include <cstdint>

namespace farnolia {

class Picture;

struct PatternEditorState {
  // The drawing picture; node markers always go here. Null while no editor window exists.
  Picture* PatPic = nullptr;
  // Half-side of the handle boxes, radius of the vertex circles and hit-test tolerance, in
  // pattern units (handle-scale preference x pickRadius, rounded).
  std::int32_t handleSize = 0;
  // "Show Nodes", checked at start.
  bool mnuShowVertices = true;
};

extern PatternEditorState editorState;

}  // namespace farnolia
