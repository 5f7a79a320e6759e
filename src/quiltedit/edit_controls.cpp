/*
 * Defines the shared control state; the AR Lock click updates arLockFlag.
 */
#include "quiltedit/edit_controls.h"

namespace farnolia {

QuiltEditControls quiltEditControls;
std::int16_t arLockFlag = 0;

void chkARLockClick(int value) { arLockFlag = static_cast<std::int16_t>(value); }

}  // namespace farnolia
