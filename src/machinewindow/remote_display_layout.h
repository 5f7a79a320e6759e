#pragma once

// The machine window's layout while the remote display runs: the view shows the calibrated
// sewing area as large as the screen allows, with the instruction band and the safety warning
// under it. All lengths in twips.

#include <optional>

namespace farnolia {

struct RemoteDisplayLayout {
  double windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
  double viewLeft = 0, viewTop = 0, viewWidth = 0, viewHeight = 0;
  double bandTop = 0;     // the instruction band, just under the view
  double warningTop = 0;  // the safety warning, at the same place
  double scaleLeft = 0, scaleTop = 0, scaleWidth = 1, scaleHeight = 1;
};

// Nothing while either side of the sewing area is 0 (not calibrated); a negative side counts
// by its size.
std::optional<RemoteDisplayLayout> layoutRemoteDisplay(double screenWidth, double screenHeight,
                                                       double bandHeight, double areaWidth,
                                                       double areaHeight);

}  // namespace farnolia
