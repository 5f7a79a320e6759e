#include "pattern/pattern_redraw.h"

#include <bit>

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
  reflect_ = RotateMoveMap(x0_, y0_, 0, 0, cosTable[angle0_], sinTable[angle0_], 1, -1, 1, 1);
}

void MirrorImager::selectMirror(std::int32_t k) {
  const Segment& mirror = mirrorSegments(k);
  const float xk = mirror.Vx1;
  const float yk = mirror.Vy1;
  const std::int32_t anglek = mirror.Angle();
  const float scale = mirror.segLength() / length0_;
  std::int32_t turn = anglek - angle0_;
  if (turn < 0) turn += 360;
  if (turn > 360) turn -= 360;
  type_ = mirror.linetype;
  plain_ = RotateMoveMap(x0_, y0_, xk, yk, cosTable[turn], sinTable[turn], 1, 1, scale, scale);
  place_ = RotateMoveMap(0, 0, xk, yk, cosTable[anglek], sinTable[anglek], 1, 1, scale, scale);
}

void MirrorImager::plainImage(Segment& segment) const { segment.RotateMove(plain_); }

void MirrorImager::flippedImage(Segment& segment) const {
  segment.RotateMove(reflect_);
  segment.RotateMove(place_);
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

// The images of the vertices of one mirror side. A stroke's segment starts where the one before
// ended, so the image of its start is mostly the one worked out last; a point is the same only
// when its bits are, so that the image is the one the point itself would get.
class VertexImages {
 public:
  VertexImages(const MirrorImager& imager, bool flipped) : imager_(imager), flipped_(flipped) {}

  UserPoint of(float x, float y) {
    if (!known_ || std::bit_cast<std::uint32_t>(x) != std::bit_cast<std::uint32_t>(x_) ||
        std::bit_cast<std::uint32_t>(y) != std::bit_cast<std::uint32_t>(y_)) {
      x_ = x;
      y_ = y;
      imageX_ = x;
      imageY_ = y;
      if (flipped_) {
        imager_.flippedImage(imageX_, imageY_);
      } else {
        imager_.plainImage(imageX_, imageY_);
      }
      known_ = true;
    }
    return {imageX_, imageY_};
  }

 private:
  const MirrorImager& imager_;
  bool flipped_;
  bool known_ = false;
  float x_ = 0, y_ = 0;
  float imageX_ = 0, imageY_ = 0;
};

void imageInWorkSegment(const Segment& segment, const MirrorImager& imager, bool flipped) {
  workSegment.Copy(segment);
  if (flipped) {
    imager.flippedImage(workSegment);
  } else {
    imager.plainImage(workSegment);
  }
}

// A straight segment that the run gathers needs only the images of its vertices; any other is
// imaged whole in workSegment and drawn from there. workSegment ends as the last image, as when
// every image went through it.
void drawImages(DrawSurface& picture, int plotMode, const MirrorImager& imager, bool flipped) {
  const std::int32_t count = segmentCount();
  SegmentRun run(picture);
  VertexImages vertexImages(imager, flipped);
  const bool gathering = SegmentRun::gathering();
  bool lastGathered = false;
  for (std::int32_t j = 0; j < count; ++j) {
    const Segment& segment = patternSegment(j);
    lastGathered = gathering && SegmentRun::isStraight(segment);
    if (lastGathered) {
      const UserPoint start = vertexImages.of(segment.Vx1, segment.Vy1);
      run.drawStraight(start, vertexImages.of(segment.Vx2, segment.Vy2), segment.getColor(drawColorIndex));
      continue;
    }
    imageInWorkSegment(segment, imager, flipped);
    run.draw(plotMode);
  }
  run.flush();
  if (lastGathered) imageInWorkSegment(patternSegment(count - 1), imager, flipped);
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
