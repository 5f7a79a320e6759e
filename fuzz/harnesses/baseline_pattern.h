#pragma once

// The pattern the pattern-reading harnesses start every input from: three segments in the
// current layer and one mirror line, so that a refused input has something to lose.

#include "pattern/segment.h"
#include "pattern/segment_store.h"

namespace farnolia::fuzz {

inline void setBaselinePattern() {
  adjustSegmentCount(0);
  Segment segment;
  segment.makeSeg(0, 0, 0, 0, 0, 0, 0, 100, 50, 255);
  appendSegment(segment);
  segment.makeSeg(2, 100, 50, 150, 0, 150, 0, 200, 50, 255);
  appendSegment(segment);
  segment.makeSeg(1, 200, 50, 220, 90, 260, 90, 300, 0, 255);
  appendSegment(segment);
  mirrorSegments(0).makeSeg(0, -10, 0, 0, 0, 0, 0, 310, 0, 0);
  mirrorCount = 1;
}

}  // namespace farnolia::fuzz
