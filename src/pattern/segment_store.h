#pragma once

// The pattern the editor works on, as two buffers of segment slots (rebuilding operations
// write the other buffer and swap), its bottom (trace) layer, its mirror lines and the scratch
// segment that all segment drawing goes through.

#include <cstdint>

#include "pattern/segment.h"
#include "platform/large_memory.h"

namespace farnolia {

inline constexpr std::int32_t kSegmentSlots = 50001;        // index 0 .. 50,000
inline constexpr std::int32_t kMaxPatternSegments = 49999;  // a count never stays above this
inline constexpr std::int32_t kMirrorSlots = 4101;          // index 0 .. 4,100
inline constexpr std::int32_t kMaxMirrors = 1024;

[[noreturn]] void throwSlotOutOfRange(std::int32_t index, std::int32_t slots);

// A fixed run of segment slots; every slot starts all zero and is never freed (the slots are
// taken from the system on first use). Indexing past the last slot throws std::out_of_range
// instead of writing past the end.
template <std::int32_t Slots>
class SegmentSlots {
 public:
  Segment& operator()(std::int32_t index) { return slots_.get()[checked(index)]; }
  const Segment& operator()(std::int32_t index) const { return slots_.get()[checked(index)]; }

 private:
  static std::int32_t checked(std::int32_t index) {
    if (index < 0 || index >= Slots) throwSlotOutOfRange(index, Slots);
    return index;
  }
  LazyZeroedTable<Segment, Slots> slots_;
};

// patternSegments(buffer, i): segment i of buffer 0 or 1.
class PatternBuffers {
 public:
  Segment& operator()(std::int32_t buffer, std::int32_t index);
  const Segment& operator()(std::int32_t buffer, std::int32_t index) const;

 private:
  SegmentSlots<kSegmentSlots> buffers_[2];
};

extern PatternBuffers patternSegments;
extern std::int32_t segmentCounts[2];
extern std::int32_t currentBuffer;
extern std::int32_t otherBuffer;
// Highest count - 1 reached since the count was last reset; Forward may raise the count to it.
extern std::int32_t segmentHighMark;

extern SegmentSlots<kSegmentSlots> bottomLayer;
extern std::int32_t bottomLayerCount;

// Mirror lines (line types 5, 6, 7); mirror 0 is the reference mirror of the mirror images.
extern SegmentSlots<kMirrorSlots> mirrorSegments;
extern std::int32_t mirrorCount;
extern std::int32_t mirrorHighMark;

// Scratch segment: copy a segment here, transform it if needed, then draw it.
extern Segment workSegment;

// Line type (5 or 7) given to new mirrors.
extern std::int32_t newMirrorType;
// Segment drawing flags: draw no node markers; draw only segments with a selected vertex;
// which of a segment's two colours to draw in (0 own, 1 inverse).
extern std::int32_t hideNodes;
extern std::int32_t drawSelectedOnly;
extern std::int32_t drawColorIndex;

// The pattern's size: the current buffer's count.
std::int32_t segmentCount();
// Segment i of the pattern (current buffer).
Segment& patternSegment(std::int32_t index);

// Adds delta to the current count; 0 resets count and high mark. A count of 50,000 or more
// shows "Pattern Size Over Limit" and becomes 49,999; below 0 becomes 0.
void adjustSegmentCount(std::int32_t delta);
void pickOtherBuffer();
// Makes the other buffer the pattern with the given count (under the limit rule).
void swapBuffers(std::int32_t newCount);

// Appends a copy of the segment to the pattern in place. At the limit it shows the limit
// message, keeps every existing segment and returns false.
bool appendSegment(const Segment& segment);

// A rebuild by the two-buffer protocol: picks the other buffer, takes the result segments in
// order and swaps on finish. Segments past the limit are not stored; finish then shows the
// limit message through adjustSegmentCount.
class SegmentRebuild {
 public:
  SegmentRebuild();
  // Copies the segment into the next slot of the other buffer; false when it did not fit.
  bool append(const Segment& segment);
  // The same with the segment reversed (an arc source gets its handle 2 set to handle 1).
  bool appendReversed(Segment& segment);
  std::int32_t stored() const { return stored_; }
  // Swaps the buffers with every segment that was offered counted.
  void finish();

 private:
  Segment* nextSlot();
  std::int32_t stored_ = 0;
  std::int32_t offered_ = 0;
};

}  // namespace farnolia
