#include "quilt/quilt_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace farnolia {

QuiltWindowControls quiltWindow;
std::int32_t zoomOffFlag = 1;
std::int16_t controlEventsOn = 0;
std::int32_t suppressSelectFlag = 0;

namespace {
std::function<void()>& changeHandler() {
  static std::function<void()> handler;
  return handler;
}

int pixelsOf(double twips) {
  return std::max(1, static_cast<int>(std::lround(twips / kTwipsPerPixel)));
}
}  // namespace

PictureControl::PictureControl() : picture_(&own_) {}

void PictureControl::setSize(double widthTwips, double heightTwips) {
  Width = widthTwips;
  Height = heightTwips;
  picture_->resize(pixelsOf(widthTwips), pixelsOf(heightTwips));
}

void PictureControl::setPlace(double left, double top, double widthTwips, double heightTwips) {
  Left = left;
  Top = top;
  setSize(widthTwips, heightTwips);
}

void PictureControl::bind(Picture* shown) { picture_ = shown ? shown : &own_; }

void ProgressBarControl::setValue(int value) {
  value_ = value;
  quiltWindowChanged();
}

void quiltWindowChanged() {
  if (changeHandler()) changeHandler()();
}

void setQuiltWindowChangeHandler(std::function<void()> handler) {
  changeHandler() = std::move(handler);
}

void chkZoomClick() {}
void setZoomBox(int value) {
  quiltWindow.chkZoom = value;
  chkZoomClick();
}

}  // namespace farnolia
