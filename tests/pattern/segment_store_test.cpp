/*
 * Checks the storage behind a pattern: two segment buffers, of which one is current, a count for
 * each and a high mark for the highest index used. Changes go through adjustSegmentCount,
 * appendSegment or swapBuffers, which hold the count at the limit and report it with a message.
 * SegmentRebuild fills the other buffer while the current one stays readable, then makes it
 * current in finish.
 */
#include "pattern/segment_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

const char* const kLimitTitle = "Pattern Size Over Limit";
const char* const kLimitPrompt = "The number of segments in your pattern is over 50000";

Segment lineFrom(float x1, float y1, float x2, float y2) {
  Segment s;
  s.makeSeg(ltLine, x1, y1, 0, 0, 0, 0, x2, y2, 0);
  return s;
}

// Call this before the step that shows the message, since the dialog is matched while that step
// runs.
void expectLimitMessage() {
  dialogs().expectMessage(kLimitTitle, msgbox::kOk, kLimitPrompt);
}

class AdjustSegmentCount : public PatternStoreTest {};
class SwapBuffers : public PatternStoreTest {};
class AppendSegment : public PatternStoreTest {};
class SegmentRebuildTest : public PatternStoreTest {};

TEST_F(AdjustSegmentCount, CountRuleWithLimitAndHighMark) {
  struct Case {
    std::int32_t startCount;
    std::int32_t startHighMark;
    std::int32_t delta;
    std::int32_t count;
    std::int32_t highMark;
    bool limitMessage;
  };
  // The high mark is a zero-based index, so a count of 49999 gives 49998. It rises with the count
  // but does not fall with it: 4 - 1 leaves the mark at 4. A delta of 0 is a reset that clears
  // both, and a count that would go below zero stops at 0.
  const Case cases[] = {
      {49999, 49998, +1, 49999, 49998, true},
      {49000, 0, +5000, 49999, 49998, true},
      {49998, 0, +1, 49999, 49998, false},
      {2, 1, -3, 0, 1, false},
      {1234, 4000, 0, 0, 0, false},
      {4, 4, -1, 3, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startCount) + " + " + std::to_string(c.delta));
    segmentCounts[currentBuffer] = c.startCount;
    segmentHighMark = c.startHighMark;
    if (c.limitMessage) expectLimitMessage();
    adjustSegmentCount(c.delta);
    EXPECT_EQ(segmentCount(), c.count);
    EXPECT_EQ(segmentHighMark, c.highMark);
    // Checked for each row, so a message missing in one case cannot be covered by a later one.
    dialogs().verifyAndReset();
  }
}

TEST_F(AdjustSegmentCount, HighMarkFollowsTheHighestCountUntilReset) {
  for (int i = 0; i < 5; ++i) adjustSegmentCount(+1);
  EXPECT_EQ(segmentCount(), 5);
  EXPECT_EQ(segmentHighMark, 4);
  adjustSegmentCount(-1);
  EXPECT_EQ(segmentCount(), 4);
  EXPECT_EQ(segmentHighMark, 4);
}

TEST_F(SwapBuffers, TheOtherBufferBecomesThePatternAndTheOldOneIsKept) {
  adjustSegmentCount(3);
  patternSegments(0, 2) = lineFrom(1, 2, 3, 4);
  // Chooses the buffer that swapBuffers will make current, here 1 while 0 is in use.
  pickOtherBuffer();
  EXPECT_EQ(otherBuffer, 1);
  swapBuffers(7);
  EXPECT_EQ(currentBuffer, 1);
  EXPECT_EQ(otherBuffer, 0);
  EXPECT_EQ(segmentCount(), 7);
  // A swap sets the mark from the new count, 7 - 1 = 6, whatever it was before. The second swap
  // below therefore lowers it to 0.
  EXPECT_EQ(segmentHighMark, 6);
  EXPECT_EQ(segmentCounts[0], 3);
  EXPECT_EQ(patternSegments(0, 2).Vx2, 3.0f);

  pickOtherBuffer();
  swapBuffers(1);
  EXPECT_EQ(currentBuffer, 0);
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(segmentHighMark, 0);

  pickOtherBuffer();
  expectLimitMessage();
  swapBuffers(60000);
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
}

TEST_F(AppendSegment, AtTheLimitKeepsEverySegmentAndSaysSo) {
  segmentCounts[currentBuffer] = kMaxPatternSegments;
  patternSegment(kMaxPatternSegments - 1) = lineFrom(7, 7, 8, 8);
  expectLimitMessage();
  EXPECT_FALSE(appendSegment(lineFrom(0, 0, 1, 1)));
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
  EXPECT_EQ(patternSegment(kMaxPatternSegments - 1).Vx1, 7.0f);
  // One slot past the limit still exists in the array, so it can be read to show that the refused
  // segment was not written there.
  EXPECT_EQ(patternSegments(currentBuffer, kMaxPatternSegments).Vx1, 0.0f);

  // A delta of 0 empties the pattern, which makes room for the next append.
  adjustSegmentCount(0);
  EXPECT_TRUE(appendSegment(lineFrom(5, 6, 7, 8)));
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(patternSegment(0).Vy2, 8.0f);
}

TEST_F(SegmentRebuildTest, WritesTheOtherBufferInOrderAndSwaps) {
  adjustSegmentCount(2);
  patternSegment(0) = lineFrom(0, 0, 1, 0);
  patternSegment(1) = lineFrom(1, 0, 2, 0);
  patternSegment(1).SelV1 = 1;

  SegmentRebuild rebuild;
  rebuild.append(patternSegment(1));
  // Segment 0 runs from (0, 0) to (1, 0), so reversed it starts at x = 1 and ends at x = 0. Taking
  // segment 1 first also shows that the new order is the order of the calls.
  rebuild.appendReversed(patternSegment(0));
  EXPECT_EQ(segmentCount(), 2) << "the pattern is unchanged until the swap";
  rebuild.finish();

  EXPECT_EQ(currentBuffer, 1);
  ASSERT_EQ(segmentCount(), 2);
  EXPECT_EQ(patternSegment(0).Vx1, 1.0f);
  EXPECT_EQ(patternSegment(0).SelV1, 1);
  EXPECT_EQ(patternSegment(1).Vx1, 1.0f);
  EXPECT_EQ(patternSegment(1).Vx2, 0.0f);
}

TEST_F(SegmentRebuildTest, StopsAtTheLimitWithItsMessage) {
  SegmentRebuild rebuild;
  const Segment s = lineFrom(0, 0, 1, 1);
  std::int32_t refused = 0;
  for (std::int32_t i = 0; i < kSegmentSlots + 10; ++i) {
    if (!rebuild.append(s)) ++refused;
  }
  EXPECT_EQ(rebuild.stored(), kMaxPatternSegments);
  // Each attempt beyond the limit returns false, including those for which the array would still
  // have a slot.
  EXPECT_EQ(refused, kSegmentSlots + 10 - kMaxPatternSegments);
  // The refused appends stay silent. The message comes once, from finish, which still swaps in the
  // segments that were stored.
  expectLimitMessage();
  rebuild.finish();
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
  EXPECT_EQ(patternSegments(currentBuffer, kMaxPatternSegments).Vx2, 0.0f)
      << "nothing was written past the last allowed slot";
}

TEST(SegmentSlots, EveryArrayRefusesAnIndexPastItsEnd) {
  EXPECT_NO_THROW(patternSegments(1, kSegmentSlots - 1));
  EXPECT_THROW(patternSegments(0, kSegmentSlots), std::out_of_range);
  // The first index is the buffer, and only 0 and 1 exist.
  EXPECT_THROW(patternSegments(2, 0), std::out_of_range);
  EXPECT_THROW(bottomLayer(-1), std::out_of_range);
  EXPECT_NO_THROW(mirrorSegments(kMirrorSlots - 1));
  EXPECT_THROW(mirrorSegments(kMirrorSlots), std::out_of_range);
}

}  // namespace
}  // namespace farnolia
