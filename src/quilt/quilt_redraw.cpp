#include "quilt/quilt_redraw.h"

#include <cstdint>

#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/block_lines.h"
#include "quilt/quilt.h"
#include "quilt/quilt_output.h"
#include "quilt/quilt_window.h"
#include "quilt/triangle_blocks.h"
#include "quilt/zoom.h"
#include "quiltedit/mouse_selection.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

RgbColor selectedBlockColor() { return farnSELECTEDBLOCKCOLOR; }
RgbColor activeSelectedBlockColor() { return activeCellShade; }
RgbColor gridAxisColor() { return gridShade80; }

bool isActiveBlock(int column, int row) {
  return activeBlock.col == column && activeBlock.row == row;
}

bool inQuilt(int column, int row) {
  return column >= 0 && column < theQuilt.Columns && row >= 0 && row < theQuilt.Rows;
}

void drawAllOutlines() {
  const Picture::SharedPainter onePainter(quiltWindow.picQuilt.picture());
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      if (!isActiveBlock(column, row)) drawBlockOutline(column, row);
    }
  }
  // Last, so that no neighbour's rectangle covers a part of its heavy outline.
  if (inQuilt(activeBlock.col, activeBlock.row)) drawBlockOutline(activeBlock.col, activeBlock.row);
}

void combineStage() {
  quiltWindow.picQuilt.picture().copyFrom(quiltWindow.picStage.picture(), CopyMode::And);
}

void resetProgressBar() { stepProgressBar(quiltWindow.QuiltProgressBar, 0, 0); }

// One triangle of a triangle block's marker table.
struct TriangleMarker {
  std::uint8_t bit;
  // Corners: 0 = (L, T), 1 = (R, T), 2 = (R, B), 3 = (L, B), 4 = the centre.
  int p1, p2, p3;
  float sx, sy;
};

constexpr int kLT = 0, kRT = 1, kRB = 2, kLB = 3, kCentre = 4;

// In drawing order. The half-block triangles have their right angle in the middle corner.
constexpr TriangleMarker kDiagonal1Markers[] = {
    {4, kLB, kRB, kRT, -1, -1},  // lower-right half
    {1, kLB, kLT, kRT, -1, -1},  // upper-left half
};
constexpr TriangleMarker kDiagonal2Markers[] = {
    {8, kLT, kLB, kRB, -1, -1},  // lower-left half
    {2, kLT, kRT, kRB, -1, -1},  // upper-right half
};
constexpr TriangleMarker kCrissCrossMarkers[] = {
    {kTriangleLeft, kLT, kCentre, kLB, -1, 0},
    {kTriangleBottom, kLB, kCentre, kRB, 0, -1},
    {kTriangleRight, kRT, kCentre, kRB, -1, 0},
    {kTriangleTop, kLT, kCentre, kRT, 0, -1},
};

template <std::size_t N>
void drawMarkers(const Block& block, const TriangleMarker (&markers)[N]) {
  const float left = block.Left, right = block.Right, top = block.Top, bottom = block.Bottom;
  const float xs[] = {left, right, right, left, (left + right) / 2};
  const float ys[] = {top, top, bottom, bottom, (top + bottom) / 2};
  for (const TriangleMarker& m : markers) {
    if ((block.TriangleMode & m.bit) == 0) continue;
    drawTriangleMarker(xs[m.p1], ys[m.p1], xs[m.p2], ys[m.p2], xs[m.p3], ys[m.p3], m.sx, m.sy);
  }
}

void drawTriangleMarkers(const Block& block) {
  switch (block.NestMode) {
    case nmDiagonal1: drawMarkers(block, kDiagonal1Markers); break;
    case nmDiagonal2: drawMarkers(block, kDiagonal2Markers); break;
    case nmCrissCross: drawMarkers(block, kCrissCrossMarkers); break;
    default: break;
  }
}

// Fill and draw width of a block's rectangle by its state; false when none is painted. Only
// the fill tells whether a block is selected (an unselected block is white, the active one as
// well: a pale tint of its own read as selected, when Place then asked for a selection); the
// heavy outline marks the active block.
bool stateLook(const Block& block, bool active, RgbColor& fill, int& drawWidth) {
  drawWidth = active ? 2 : 1;
  if (block.Selected == 0) {
    fill = kWhite;
    return true;
  }
  if (block.Selected == 1) {
    fill = active ? activeSelectedBlockColor() : selectedBlockColor();
    return true;
  }
  return false;
}

}  // namespace

void redrawQuilt() {
  if (quiltWindow.chkZoom == 1) zoomToSelection();
  drawAllOutlines();
  const std::int16_t total = static_cast<std::int16_t>(theQuilt.Columns * theQuilt.Rows);
  resetProgressBar();
  quiltWindow.picStage.picture().Cls();
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      stepProgressBar(quiltWindow.QuiltProgressBar, column * theQuilt.Rows + row, total);
      renderQuiltBlock(column, row, rmStage);
    }
  }
  combineStage();
  resetProgressBar();
}

void redrawOutlines() {
  drawAllOutlines();
  combineStage();
}

void drawBlockOutline(int column, int row) {
  const Block& block = blockGrid(column, row);
  RgbColor fill = kWhite;
  int drawWidth = 1;
  if (stateLook(block, isActiveBlock(column, row), fill, drawWidth)) {
    paintBlockRect(column, row, fill, kBlack, drawWidth);
  }
  if (block.NestMode < kFirstTriangleNestMode) return;
  drawTriangleMarkers(block);
}

void paintBlockRect(int column, int row, RgbColor fill, RgbColor outline, int drawWidth) {
  Picture& quilt = quiltWindow.picQuilt.picture();
  quilt.DrawWidth = drawWidth;
  const Block& block = blockGrid(column, row);
  if (block.Merged != msCovered) {
    const float x1 = theQuilt.BorderSide + static_cast<float>(column) * theQuilt.BlockWidth;
    const float y1 = theQuilt.BorderTop + static_cast<float>(row) * theQuilt.BlockHeight;
    const float x2 = x1 + block.Width;
    const float y2 = y1 + block.Height;
    quilt.FilledBox(x1, y1, x2, y2, fill);
    quilt.Box(x1, y1, x2, y2, outline);
  }
  quilt.DrawWidth = 1;
}

void drawTriangleMarker(float x1, float y1, float x2, float y2, float x3, float y3, float sx,
                        float sy) {
  constexpr double kInset = 0.075;
  constexpr float kShrink = 0.8f;
  float dx = static_cast<float>((x1 - x2) * sx * kInset);
  if (dx == 0) dx = static_cast<float>((x3 - x2) * sx * kInset);
  float dy = static_cast<float>((y1 - y2) * sy * kInset);
  if (dy == 0) dy = static_cast<float>((y3 - y2) * sy * kInset);
  const float cx = x2 - dx, cy = y2 - dy;
  const float ax = x2 + kShrink * (x1 - x2) - dx, ay = y2 + kShrink * (y1 - y2) - dy;
  const float bx = x2 + kShrink * (x3 - x2) - dx, by = y2 + kShrink * (y3 - y2) - dy;
  Picture& quilt = quiltWindow.picQuilt.picture();
  const RgbColor colour = gridAxisColor();
  quilt.Line(ax, ay, cx, cy, colour);
  quilt.Line(cx, cy, bx, by, colour);
  quilt.Line(bx, by, ax, ay, colour);
}

}  // namespace farnolia
