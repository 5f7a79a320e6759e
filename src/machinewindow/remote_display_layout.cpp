#include "machinewindow/remote_display_layout.h"

#include <algorithm>
#include <cmath>

namespace farnolia {

namespace {

constexpr double kRoomUnderBand = 1200;

}  // namespace

std::optional<RemoteDisplayLayout> layoutRemoteDisplay(double screenWidth, double screenHeight,
                                                       double bandHeight, double areaWidth,
                                                       double areaHeight) {
  if (areaWidth == 0 || areaHeight == 0) return std::nullopt;
  const double w = std::fabs(areaWidth);
  const double h = std::fabs(areaHeight);
  const double availableWidth = screenWidth - 240;
  const double availableHeight = screenHeight - 1500 - bandHeight;
  RemoteDisplayLayout out;
  out.viewHeight = availableHeight;
  out.viewWidth = availableHeight * w / h;
  if (out.viewWidth > availableWidth) {
    out.viewWidth = availableWidth;
    out.viewHeight = availableWidth * h / w;
  }
  out.windowLeft = 0;
  out.windowTop = 0;
  out.windowWidth = screenWidth;
  out.viewLeft = (out.windowWidth - out.viewWidth) / 2;
  out.viewTop = 40;
  // The band and the warning share the strip under the view; the window ends below them and
  // never reaches past the screen. Under the band it keeps the room that the space for the view
  // left for the window's title bar, menu bar and frame (which lie above and around the
  // positions given here), and a little more.
  out.bandTop = out.viewTop + out.viewHeight + 20;
  out.warningTop = out.bandTop;
  out.windowHeight = std::min(screenHeight, out.bandTop + bandHeight + kRoomUnderBand);
  const double margin = 0.05 * (out.viewHeight < out.viewWidth ? h : w);
  out.scaleLeft = -margin / 2;
  out.scaleTop = -margin / 2;
  out.scaleWidth = w + margin;
  out.scaleHeight = h + margin;
  return out;
}

}  // namespace farnolia
