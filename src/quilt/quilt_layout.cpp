#include "quilt/quilt_layout.h"

namespace farnolia {

std::int32_t resizeInProgress = 0;

void arrangeMainWindow() {}
void arrangeQuiltFrames() {}
void arrangeQuiltGrid() {}
void applyQuiltSize() {}
void showGridControls(bool) {}
void setRippleCombo(int, int) {}

}  // namespace farnolia
