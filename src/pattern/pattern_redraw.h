#pragma once

// Drawing the pattern on the editor's drawing picture: the mirror lines, the pattern or one image
// of it per mirror, the start and end markers and the trim lines.

#include <cstdint>

#include "pattern/segment.h"

namespace farnolia {

// The plot modes the callers pass on to the segment drawing: the common one, and the one of the
// editor's mouse handlers. The drawing does not depend on them.
inline constexpr int kCommonPlotMode = 2;
inline constexpr int kMousePlotMode = 8;

// Passed to redrawPattern to draw over what the picture shows instead of clearing it first.
struct KeepPicture {};
inline constexpr KeepPicture keepPicture{};

// Clears the picture to its cached background, then repaints mirrors, pattern or images,
// markers and trim lines; in Optimize mode only the Optimize view.
void redrawPattern(int plotMode);
void redrawPattern(int plotMode, KeepPicture);
// Draws segment `index` of the pattern with its images over the present picture.
void drawNewSegment(std::int32_t index);

// The frame of mirror 0 onto which each mirror carries the pattern. Mirror k's plain image turns
// a segment about mirror 0's start by the angle between the mirrors, scales it by their length
// ratio and moves mirror 0's start onto mirror k's start; the flipped image first reflects it in
// mirror 0's line. Angles are whole degrees looked up in the degree tables.
class MirrorImager {
 public:
  // Reads the reference values of mirror 0 (which must exist).
  MirrorImager();
  // Reads mirror k's start, angle, scale and line type for the images that follow.
  void selectMirror(std::int32_t k);
  std::int32_t mirrorType() const { return type_; }
  void plainImage(Segment& segment) const;
  void flippedImage(Segment& segment) const;
  // The image of one point, as the segment images place each of their points (inline: a redraw
  // places millions).
  void plainImage(float& x, float& y) const { plain_.apply(x, y); }
  void flippedImage(float& x, float& y) const {
    reflect_.apply(x, y);
    place_.apply(x, y);
  }

 private:
  float x0_ = 0, y0_ = 0;
  std::int32_t angle0_ = 0;
  float length0_ = 1;
  std::int32_t type_ = 0;
  // Onto mirror k; the flipped image reflects in mirror 0's line first.
  RotateMoveMap plain_, reflect_, place_;
};

}  // namespace farnolia
