#pragma once

// The pattern editor's view of the pattern plane: zoom, scroll bars, the handle size that
// follows the zoom, and the background (clear, grid or image, with the bottom layer) painted
// once and kept as the picture's background.

#include <cstdint>

namespace farnolia {

class Picture;

inline constexpr double kViewBaseFactor = 0.17987;
inline constexpr std::int32_t kPlaneLimit = 8000;
inline constexpr double kMaxZoom = 32;
inline constexpr double kMinZoom = 0.5;
inline constexpr double kPickRadiusTwips = 165;

// Twips x 0.17987, rounded half to even.
std::int32_t viewBaseOf(double twips);
// The view base from the drawing picture's size in twips.
void setViewBase(double widthTwips, double heightTwips);
// The handle size for p = handle scale x pick radius (1.3 < p < 2 counts as 2).
std::int32_t zoomHandleSize(double p);
// Pick radius and handle size after the view's scale changed.
void updateHandleSizeForZoom();

// Code 2 doubles the zoom (at most 32); code 0 fits the view again at the same zoom.
void zoomIn(std::int32_t code);
// Halves the zoom (at least 0.5), keeping the view's centre.
void zoomOut(std::int32_t code);
// Keeps the view inside the plane and sets the scroll bars; refresh other than 1 repaints the
// background and the pattern.
void scrollView(std::int32_t refresh);
// A scroll bar moved by the user (or set in code where it would have reported a change).
void scrollBarChanged(bool horizontal, std::int32_t value);

// Paints the current background on the picture (installed as paintEditorBackground).
void paintBackground(Picture& picture);
// The grid with its stronger lines and the axes.
void drawGrid(Picture& picture);
// Every segment of both pattern buffers takes the pattern line colour; then a repaint.
void applyPatternColors();

}  // namespace farnolia
