#pragma once

#include <cstdint>

#include "patterneditor/window/editor_state.h"

namespace farnolia {

// Sets the mouse state and the point of that state, as the editor window does before it calls a
// mode's handler.
inline void mouseAt(std::int32_t state, std::int32_t x, std::int32_t y) {
  editorState.MouseState = state;
  switch (state) {
    case msDown: editorState.mouseDownPoint = {x, y}; break;
    case msMove: editorState.mouseMovePoint = {x, y}; break;
    default: editorState.mouseUpPoint = {x, y}; break;
  }
}

}  // namespace farnolia
