#pragma once

// The state of the main window's block-editing controls that the quilt editing operations read
// or set and that the quilt window does not hold yet: check boxes, captions and the repeat
// number. The window binds its widgets to these values; without a window they are plain state.

#include <array>
#include <cstdint>
#include <string>

namespace farnolia {

struct QuiltEditControls {
  int chkByEnds = 0;     // "by Ends": 1 stretches by the pattern's end points
  int chkBtmEn = 0;      // "btm": 1 keeps the bottom ripple count equal to the top one
  int chkARLock = 0;     // "AR Lock"
  int chkAutoFill = 0;   // "Auto Fill"
  int chkInvTop = 0;     // top ripple inverted
  int chkInvBtm = 0;     // bottom ripple inverted
  std::array<int, 4> optTriDraw{};  // triangle check boxes: top, right, bottom, left
  std::string lblRotateDeg = "0";
  std::string txtTopReps = " 1";
  std::string txtBtmReps = " 1";
  std::string txtRowFill = "1";  // repeat count typed by the user
};

extern QuiltEditControls quiltEditControls;

// 1 while "AR Lock" is ticked: a stretch or a fill copies the new scale to the other axis.
extern std::int16_t arLockFlag;

// The "AR Lock" click: arLockFlag follows the box.
void chkARLockClick(int value);

}  // namespace farnolia
