#include "pattern/pattern_redraw.h"

#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/optimize_view.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

MirrorImager::MirrorImager() {
  const Segment& mirror0 = mirrorSegments(0);
  x0_ = mirror0.Vx1;
  y0_ = mirror0.Vy1;
  angle0_ = mirror0.Angle();
  length0_ = mirror0.segLength();
  if (length0_ == 0) length0_ = 1;
}

void MirrorImager::selectMirror(std::int32_t k) {
  const Segment& mirror = mirrorSegments(k);
  xk_ = mirror.Vx1;
  yk_ = mirror.Vy1;
  anglek_ = mirror.Angle();
  scale_ = mirror.segLength() / length0_;
  turn_ = anglek_ - angle0_;
  if (turn_ < 0) turn_ += 360;
  if (turn_ > 360) turn_ -= 360;
  type_ = mirror.linetype;
}

void MirrorImager::plainImage(Segment& segment) const {
  segment.RotateMove(x0_, y0_, xk_, yk_, cosTable[turn_], sinTable[turn_], 1, 1, scale_, scale_);
}

void MirrorImager::flippedImage(Segment& segment) const {
  segment.RotateMove(x0_, y0_, 0, 0, cosTable[angle0_], sinTable[angle0_], 1, -1, 1, 1);
  segment.RotateMove(0, 0, xk_, yk_, cosTable[anglek_], sinTable[anglek_], 1, 1, scale_, scale_);
}

namespace {

bool mirrorImagesShown() { return !editorState.chkDisableMirrors && mirrorCount >= 1; }

void drawPatternOnce(DrawSurface& picture, int plotMode) {
  const std::int32_t count = segmentCount();
  SegmentRun run(picture);
  for (std::int32_t i = 0; i < count; ++i) {
    workSegment.Copy(patternSegment(i));
    run.draw(plotMode);
  }
  run.flush();
}

void drawImages(DrawSurface& picture, int plotMode, const MirrorImager& imager, bool flipped) {
  const std::int32_t count = segmentCount();
  SegmentRun run(picture);
  for (std::int32_t j = 0; j < count; ++j) {
    workSegment.Copy(patternSegment(j));
    if (flipped) {
      imager.flippedImage(workSegment);
    } else {
      imager.plainImage(workSegment);
    }
    run.draw(plotMode);
  }
  run.flush();
}

void drawMirrorImages(DrawSurface& picture, int plotMode) {
  MirrorImager imager;
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    if (k > 0) hideNodes = 1;
    imager.selectMirror(k);
    switch (imager.mirrorType()) {
      case ltSingleMirror:
        drawImages(picture, plotMode, imager, false);
        break;
      case ltFlippedSingleMirror:
        drawImages(picture, plotMode, imager, true);
        break;
      case ltDoubleMirror:
        drawImages(picture, plotMode, imager, false);
        hideNodes = 1;
        drawImages(picture, plotMode, imager, true);
        break;
      default:
        break;
    }
  }
}

void drawStartAndEndMarkers(DrawSurface& picture) {
  const std::int32_t count = segmentCount();
  if (count <= 0 || !editorState.mnuShowVertices) return;
  patternSegment(0).DrawLargeVertex(picture, 0, paletteGreen, editorState.handleSize);
  patternSegment(count - 1).DrawLargeVertex(picture, 1, paletteRed, editorState.handleSize);
}

void drawTrimLines(DrawSurface& picture) {
  if (!editorState.mnuShowTrimLines) return;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const Segment& from = patternSegment(i);
    const Segment& to = patternSegment(i + 1);
    if (to.Vx1 != from.Vx2 || to.Vy1 != from.Vy2) {
      picture.Line(from.Vx2, from.Vy2, to.Vx1, to.Vy1, ltvoTRIMLINECOLOR);
    }
  }
}

void drawPatternPicture(int plotMode) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  if (editorState.EditMode == emOptimize) {
    if (drawOptimizeView) drawOptimizeView();
    return;
  }
  for (std::int32_t k = 0; k < mirrorCount; ++k) drawMirror(k);
  const std::int32_t nodesHidden = hideNodes;
  if (mirrorImagesShown()) {
    drawMirrorImages(*picture, plotMode);
  } else {
    drawPatternOnce(*picture, plotMode);
  }
  drawStartAndEndMarkers(*picture);
  drawTrimLines(*picture);
  hideNodes = nodesHidden;
}

void drawNewSegmentNodes(DrawSurface& picture) {
  if (editorState.mnuShowVertices) {
    workSegment.DrawVertices(picture, ltvoNODECOLOR, LTVOHANDLECOLOR, editorState.handleSize);
  }
}

}  // namespace

void redrawPattern(int plotMode) {
  clearPatternPicture();
  drawPatternPicture(plotMode);
}

void redrawPattern(int plotMode, KeepPicture) { drawPatternPicture(plotMode); }

void drawNewSegment(std::int32_t index) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  if (!mirrorImagesShown()) {
    workSegment.Copy(patternSegment(index));
    drawSegment(*picture, kCommonPlotMode);
    drawNewSegmentNodes(*picture);
    return;
  }
  MirrorImager imager;
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    imager.selectMirror(k);
    workSegment.Copy(patternSegment(index));
    switch (imager.mirrorType()) {
      case ltSingleMirror:
        imager.plainImage(workSegment);
        drawSegment(*picture, kCommonPlotMode);
        break;
      case ltFlippedSingleMirror:
        imager.flippedImage(workSegment);
        drawSegment(*picture, kCommonPlotMode);
        break;
      case ltDoubleMirror:
        imager.flippedImage(workSegment);
        drawSegment(*picture, kCommonPlotMode);
        workSegment.Copy(patternSegment(index));
        imager.plainImage(workSegment);
        drawSegment(*picture, kCommonPlotMode);
        break;
      default:
        break;
    }
    if (k == 0) drawNewSegmentNodes(*picture);
  }
}

}  // namespace farnolia
