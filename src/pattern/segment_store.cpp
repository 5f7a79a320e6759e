/*
 * Keeps the pattern in two buffers of segment slots and holds its size within the limit.
 * appendSegment adds to the current buffer in place, while SegmentRebuild fills the other one and
 * swapBuffers then makes that the pattern. Both routes end in adjustSegmentCount, which clamps the
 * count, shows the limit message and raises the one high mark the two buffers share.
 */
#include "pattern/segment_store.h"

#include <stdexcept>
#include <string>

#include "pattern/helpers.h"

namespace farnolia {

PatternBuffers patternSegments;
std::int32_t segmentCounts[2] = {0, 0};
std::int32_t currentBuffer = 0;
// Equal to currentBuffer until pickOtherBuffer runs, so that call must come before the first
// swapBuffers.
std::int32_t otherBuffer = 0;
std::int32_t segmentHighMark = 0;

SegmentSlots<kSegmentSlots> bottomLayer;
std::int32_t bottomLayerCount = 0;

SegmentSlots<kMirrorSlots> mirrorSegments;
std::int32_t mirrorCount = 0;
std::int32_t mirrorHighMark = 0;

Segment workSegment;

std::int32_t newMirrorType = ltSingleMirror;
std::int32_t hideNodes = 0;
std::int32_t drawSelectedOnly = 0;
std::int32_t drawColorIndex = 0;

void throwSlotOutOfRange(std::int32_t index, std::int32_t slots) {
  throw std::out_of_range("segment slot " + std::to_string(index) + " is outside 0.." +
                          std::to_string(slots - 1));
}

Segment& PatternBuffers::operator()(std::int32_t buffer, std::int32_t index) {
  if (buffer < 0 || buffer > 1) throw std::out_of_range("pattern buffer must be 0 or 1");
  return buffers_[buffer](index);
}

const Segment& PatternBuffers::operator()(std::int32_t buffer, std::int32_t index) const {
  if (buffer < 0 || buffer > 1) throw std::out_of_range("pattern buffer must be 0 or 1");
  return buffers_[buffer](index);
}

std::int32_t segmentCount() { return segmentCounts[currentBuffer]; }

Segment& patternSegment(std::int32_t index) { return patternSegments(currentBuffer, index); }

void adjustSegmentCount(std::int32_t delta) {
  std::int32_t& count = segmentCounts[currentBuffer];
  if (delta == 0) {
    count = 0;
    segmentHighMark = 0;
  } else {
    // Summed in 64 bits so that a large delta cannot overflow before the limits are applied.
    const std::int64_t wanted = static_cast<std::int64_t>(count) + delta;
    if (wanted < 0) {
      count = 0;
    } else if (wanted >= kMaxPatternSegments + 1) {
      // The count stands at the wanted size while the message shows, as far as it fits.
      count = wanted > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(wanted);
      askUser("Pattern Size Over Limit",
              "The number of segments in your pattern is over " +
                  std::to_string(kMaxPatternSegments + 1),
              "OK", "", "");
      count = kMaxPatternSegments;
    } else {
      count = static_cast<std::int32_t>(wanted);
    }
  }
  // Lowering the count leaves the mark alone: with 5 segments it is 4, and it stays 4 when one is
  // removed.
  if (segmentHighMark < count - 1) segmentHighMark = count - 1;
}

void pickOtherBuffer() { otherBuffer = currentBuffer == 0 ? 1 : 0; }

void swapBuffers(std::int32_t newCount) {
  currentBuffer = otherBuffer;
  otherBuffer = currentBuffer == 0 ? 1 : 0;
  // Drops the count this buffer had when last in use, so that newCount is added to 0, and clears
  // the mark left by the previous pattern.
  adjustSegmentCount(0);
  adjustSegmentCount(newCount);
}

bool appendSegment(const Segment& segment) {
  if (segmentCount() >= kMaxPatternSegments) {
    adjustSegmentCount(1);
    return false;
  }
  adjustSegmentCount(1);
  patternSegment(segmentCount() - 1).Copy(segment);
  return true;
}

SegmentRebuild::SegmentRebuild() { pickOtherBuffer(); }

Segment* SegmentRebuild::nextSlot() {
  // Counted even when nothing is stored: of 50,010 offered, 49,999 are stored, and finish passes
  // on 50,010, which brings up the message and clamps the count to 49,999.
  ++offered_;
  if (stored_ >= kMaxPatternSegments) return nullptr;
  return &patternSegments(otherBuffer, stored_++);
}

bool SegmentRebuild::append(const Segment& segment) {
  Segment* slot = nextSlot();
  if (slot == nullptr) return false;
  slot->Copy(segment);
  return true;
}

bool SegmentRebuild::appendReversed(Segment& segment) {
  Segment* slot = nextSlot();
  if (slot == nullptr) return false;
  slot->ReverseCopy(segment);
  return true;
}

void SegmentRebuild::finish() { swapBuffers(offered_); }

}  // namespace farnolia
