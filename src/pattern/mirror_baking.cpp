/*
 * Works between the editor's mirrors and its plain segments: keepReflections turns the mirrors'
 * images into segments, and makeFlakes replaces the mirrors by a new star. Baking collects its
 * results in one SegmentRebuild across all mirrors and finishes it before the mirror count, which
 * the loop depends on, is set to 0. Images are computed in the shared workSegment, a copy, so the
 * source segment is not itself transformed.
 */
#include "pattern/mirror_baking.h"

#include <cmath>
#include <cstdint>

#include "documents/undo_snapshots.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

namespace {

constexpr double kFlakeLengthFactor = 0.4;
constexpr double kFullTurn = 6.28318530717958;

// Appends the image of every segment to the rebuild; false once the store is full, so that a
// huge bake stops instead of computing images that cannot be kept.
bool appendImages(SegmentRebuild& rebuild, const MirrorImager& imager, bool flipped,
                  bool reversed) {
  const std::int32_t count = segmentCount();
  for (std::int32_t n = 0; n < count; ++n) {
    // The reversed pass walks from the last segment to the first, for example 2, 1, 0, and appends
    // each one reversed, so the images form a path running backwards.
    const std::int32_t j = reversed ? count - 1 - n : n;
    workSegment.Copy(patternSegment(j));
    if (flipped) {
      imager.flippedImage(workSegment);
    } else {
      imager.plainImage(workSegment);
    }
    const bool stored = reversed ? rebuild.appendReversed(workSegment) : rebuild.append(workSegment);
    if (!stored) return false;
  }
  return true;
}

bool appendImagesOfMirror(SegmentRebuild& rebuild, const MirrorImager& imager) {
  switch (imager.mirrorType()) {
    case ltSingleMirror:
      return appendImages(rebuild, imager, false, false);
    case ltFlippedSingleMirror:
      return appendImages(rebuild, imager, true, false);
    case ltDoubleMirror:
      return appendImages(rebuild, imager, false, false) &&
             appendImages(rebuild, imager, true, true);
    default:
      // A mirror of another type adds no images, and true lets the loop go on to the next mirror.
      return true;
  }
}

}  // namespace

void keepReflections() {
  if (mirrorCount < 1) return;
  SegmentRebuild rebuild;
  MirrorImager imager;
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    drawMirror(k);
    imager.selectMirror(k);
    // When the store is full the images appended so far are still finished, and the remaining
    // mirrors are removed without being baked.
    if (!appendImagesOfMirror(rebuild, imager)) break;
  }
  rebuild.finish();
  mirrorCount = 0;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) patternSegment(i).UnSelectSeg();
  redrawPattern(kCommonPlotMode);
}

void makeFlakes() {
  // At least one flake also keeps the division for step away from zero. With 4 flakes the angles
  // are 0, 90, 180 and 270 degrees.
  const std::int32_t flakes = editorState.scrFlakes <= 0 ? 1 : editorState.scrFlakes;
  const float radius = static_cast<float>(editorState.viewBaseHeight * kFlakeLengthFactor);
  const float step = static_cast<float>(kFullTurn / flakes);
  mirrorCount = 0;
  float angle = 0;
  for (std::int32_t i = 0; i < flakes; ++i) {
    Segment flake;
    flake.Vx2 = static_cast<float>(radius * std::cos(static_cast<double>(angle)));
    flake.Vy2 = static_cast<float>(radius * std::sin(static_cast<double>(angle)));
    flake.linetype = newMirrorType;
    mirrorSegments(mirrorCount) = flake;
    addMirror();
    angle = static_cast<float>(angle + step);
  }
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

}  // namespace farnolia
