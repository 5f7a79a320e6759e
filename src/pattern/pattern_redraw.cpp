/*
 * Repaints the pattern on the editor's picture, either once as it is or as images carried over by
 * the mirrors. A redraw draws mirror lines, then pattern or images, then end markers and trim
 * lines, so the later ones lie on top. Each image needs selectMirror first; joined straight
 * segments are then imaged point by point, other segments whole in the shared workSegment.
 * hideNodes is raised while later images are drawn and put back at the end of the redraw.
 */
#include "pattern/pattern_redraw.h"

#include <bit>
#include <optional>
#include <span>
#include <vector>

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
  // A mirror 0 without length counts as length 1, because selectMirror divides by this value.
  if (length0_ == 0) length0_ = 1;
  // Does not depend on the mirror selected later, so it is built once. It leaves mirror 0's start
  // at the origin, which is where place_ picks the points up.
  reflect_ = RotateMoveMap(x0_, y0_, 0, 0, cosTable[angle0_], sinTable[angle0_], 1, -1, 1, 1);
}

void MirrorImager::selectMirror(std::int32_t k) {
  const Segment& mirror = mirrorSegments(k);
  const float xk = mirror.Vx1;
  const float yk = mirror.Vy1;
  const std::int32_t anglek = mirror.Angle();
  const float scale = mirror.segLength() / length0_;
  std::int32_t turn = anglek - angle0_;
  // Angles run from 0 to 360, so this brings a negative difference back into the range of the
  // 361-entry tables: 10 degrees minus 350 gives -340, then 20.
  if (turn < 0) turn += 360;
  if (turn > 360) turn -= 360;
  type_ = mirror.linetype;
  plain_ = RotateMoveMap(x0_, y0_, xk, yk, cosTable[turn], sinTable[turn], 1, 1, scale, scale);
  // Takes mirror k's full angle and not the difference, since reflect_ has already taken mirror
  // 0's own direction out of the points.
  place_ = RotateMoveMap(0, 0, xk, yk, cosTable[anglek], sinTable[anglek], 1, 1, scale, scale);
}

void MirrorImager::plainImage(Segment& segment) const { segment.RotateMove(plain_); }

void MirrorImager::flippedImage(Segment& segment) const {
  segment.RotateMove(reflect_);
  segment.RotateMove(place_);
}

namespace {

// While this holds the pattern is not drawn separately. The plain image of a mirror 0 that has a
// length has turn 0 and scale 1 and so falls on the pattern itself.
bool mirrorImagesShown() { return !editorState.chkDisableMirrors && mirrorCount >= 1; }

void drawPatternOnce(DrawSurface& picture, int plotMode) {
  const std::int32_t count = segmentCount();
  SegmentRun run(picture);
  for (std::int32_t i = 0; i < count; ++i) {
    workSegment.Copy(patternSegment(i));
    run.draw(plotMode);
  }
  // The run draws nothing when it is destroyed, so without this a last gathered stroke would be
  // lost.
  run.flush();
}

void imageInWorkSegment(const Segment& segment, const MirrorImager& imager, bool flipped) {
  workSegment.Copy(segment);
  if (flipped) {
    imager.flippedImage(workSegment);
  } else {
    imager.plainImage(workSegment);
  }
}

// The pattern cut into pieces for imaging: a stroke of straight segments in one colour, each
// starting on the bits of the one before's end, is a run of points (the first start, then each
// end), so every vertex is imaged once and with nothing else to do per point; any other segment
// is a piece of its own, without points, imaged whole.
class PatternPieces {
 public:
  // Half-open ranges into the pattern and into the point lists. The colour counts for strokes
  // alone; a segment imaged whole brings its own.
  struct Piece {
    std::int32_t firstSegment = 0, endSegment = 0;
    std::int32_t firstPoint = 0, endPoint = 0;
    std::int32_t colour = 0;
    bool imagedWhole() const { return endPoint == firstPoint; }
  };

  // Two joined lines of one colour, a spline and another line give three pieces: segments 0 to 2
  // with points 0 to 3, segments 2 to 3 with the empty point range 3 to 3, and segments 3 to 4
  // with points 3 to 5.
  PatternPieces() {
    const std::int32_t count = segmentCount();
    for (std::int32_t j = 0; j < count; ++j) {
      const Segment& segment = patternSegment(j);
      if (!SegmentRun::isStraight(segment)) {
        const auto points = static_cast<std::int32_t>(xs_.size());
        pieces_.push_back({j, j + 1, points, points, 0});
      } else if (goesOn(segment)) {
        addPoint(segment.Vx2, segment.Vy2);
        ++pieces_.back().endSegment;
        ++pieces_.back().endPoint;
      } else {
        const auto points = static_cast<std::int32_t>(xs_.size());
        pieces_.push_back({j, j + 1, points, points + 2, segment.getColor(drawColorIndex)});
        addPoint(segment.Vx1, segment.Vy1);
        addPoint(segment.Vx2, segment.Vy2);
      }
    }
  }

  const std::vector<Piece>& pieces() const { return pieces_; }

  // The images of all the points, in order.
  void image(const MirrorImager& imager, bool flipped, std::vector<UserPoint>& images) const {
    // Image i belongs to point i, so the point ranges of the pieces also index this list. The
    // caller's buffer is reused from side to side.
    images.resize(xs_.size());
    if (flipped) {
      imageAll(images, [&](float& x, float& y) { imager.flippedImage(x, y); });
    } else {
      imageAll(images, [&](float& x, float& y) { imager.plainImage(x, y); });
    }
  }

 private:
  std::vector<Piece> pieces_;
  std::vector<float> xs_, ys_;

  // Stricter than ==, which takes 0.0 and -0.0 as equal. With the same bits the shared vertex has
  // one image, whichever of the two segments it is taken from.
  static bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

  // True when the straight segment extends the stroke before it.
  bool goesOn(const Segment& segment) const {
    if (pieces_.empty()) return false;
    const Piece& last = pieces_.back();
    return !last.imagedWhole() && last.colour == segment.getColor(drawColorIndex) &&
           sameBits(segment.Vx1, xs_.back()) && sameBits(segment.Vy1, ys_.back());
  }

  void addPoint(float x, float y) {
    xs_.push_back(x);
    ys_.push_back(y);
  }

  // The kind of image is chosen once by the caller and passed in, so the loop has no test per
  // point.
  template <class Imaging>
  void imageAll(std::vector<UserPoint>& images, Imaging&& imaging) const {
    for (std::size_t i = 0; i < xs_.size(); ++i) {
      float x = xs_[i], y = ys_[i];
      imaging(x, y);
      images[i] = {x, y};
    }
  }
};

// Draws the images of the pattern on each mirror side in turn. While the run gathers straight
// segments, a stroke is drawn from the images of its points; otherwise, and for any other
// segment, each segment is imaged whole in workSegment and drawn from there. workSegment ends as
// the last image, as when every image went through it.
class MirrorImageDrawer {
 public:
  MirrorImageDrawer(DrawSurface& picture, int plotMode) : picture_(picture), plotMode_(plotMode) {}

  MirrorImager& imager() { return imager_; }

  // The caller selects the mirror first through imager().
  void drawSide(bool flipped) {
    const std::int32_t count = segmentCount();
    // Also keeps the back() call below from meeting an empty list.
    if (count <= 0) return;
    // Asked anew for every side, because hideNodes can change between sides: the first image may
    // be drawn with node markers, one segment at a time, and the next ones as strokes.
    if (!SegmentRun::gathering()) {
      drawEachWhole(flipped, 0, count);
      return;
    }
    if (!pieces_) pieces_.emplace();
    pieces_->image(imager_, flipped, images_);
    for (const PatternPieces::Piece& piece : pieces_->pieces()) {
      if (piece.imagedWhole()) {
        drawEachWhole(flipped, piece.firstSegment, piece.endSegment);
        continue;
      }
      // A stroke has at least two points, as drawStroke requires.
      run_.drawStroke(std::span<const UserPoint>(images_).subspan(
                          static_cast<std::size_t>(piece.firstPoint),
                          static_cast<std::size_t>(piece.endPoint - piece.firstPoint)),
                      piece.colour);
    }
    run_.flush();
    // A last piece that was imaged whole has already left its image in workSegment.
    if (!pieces_->pieces().back().imagedWhole()) {
      imageInWorkSegment(patternSegment(count - 1), imager_, flipped);
    }
  }

 private:
  DrawSurface& picture_;
  int plotMode_;
  MirrorImager imager_;
  // Initialised from picture_, which therefore has to stay declared above it.
  SegmentRun run_{picture_};
  std::optional<PatternPieces> pieces_;  // made on first use: the pattern does not change
  std::vector<UserPoint> images_;

  void drawEachWhole(bool flipped, std::int32_t first, std::int32_t end) {
    for (std::int32_t j = first; j < end; ++j) {
      imageInWorkSegment(patternSegment(j), imager_, flipped);
      run_.draw(plotMode_);
    }
    run_.flush();
  }
};

void drawMirrorImages(DrawSurface& picture, int plotMode) {
  MirrorImageDrawer drawer(picture, plotMode);
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    // Node markers belong to the first mirror's first image. The flag stays raised on return;
    // drawPatternPicture restores it.
    if (k > 0) hideNodes = 1;
    drawer.imager().selectMirror(k);
    switch (drawer.imager().mirrorType()) {
      case ltSingleMirror:
        drawer.drawSide(false);
        break;
      case ltFlippedSingleMirror:
        drawer.drawSide(true);
        break;
      case ltDoubleMirror:
        drawer.drawSide(false);
        hideNodes = 1;
        drawer.drawSide(true);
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

// Marks every jump between consecutive segments, however small, since the coordinates are compared
// exactly. The last end is not joined to the first start.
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
  // The mirror lines are drawn even when chkDisableMirrors suppresses the images.
  for (std::int32_t k = 0; k < mirrorCount; ++k) drawMirror(k);
  // Saved because drawMirrorImages sets hideNodes to 1 from the second image on; unrestored, the
  // markers would stay hidden in later drawing.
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

// Draws over the picture without clearing it, so it suits a segment just added, not one that was
// moved or removed.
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
        // The flipped image goes first so that workSegment ends as the plain one, on which the
        // node markers below are then drawn.
        imager.flippedImage(workSegment);
        drawSegment(*picture, kCommonPlotMode);
        // Imaging changes workSegment in place, so the second image has to start from a fresh
        // copy.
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
