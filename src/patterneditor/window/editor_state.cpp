#include "patterneditor/window/editor_state.h"

namespace farnolia {

PatternEditorState editorState;

}  // namespace farnolia
