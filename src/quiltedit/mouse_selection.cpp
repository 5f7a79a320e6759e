#include "quiltedit/mouse_selection.h"

namespace farnolia {

BlockCell activeBlock;
std::string activeBlockPatternPath;

void setActiveBlock(int, int) {}
void finishMouseSelection(int, int, int) {}

}  // namespace farnolia
