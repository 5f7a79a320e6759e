/*
 * Exercises copying, swapping and merging between the pattern's segments and the bottom layer.
 * Each test segment carries its own start x, so loading a layer from a list of floats and reading
 * it back as one shows both which segments are there and in what order. The layers, their counts
 * and the editor state are shared globals, so each test loads what it needs before calling an
 * operation.
 */
#include "pattern/bottom_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Segments told apart by their start x.
Segment marked(float x) { return lineSegment(x, 0, x + 1, 0); }

void setBottomLayer(const std::vector<float>& marks) {
  // Slots past the list keep their old contents; the count set below is what ends the layer.
  for (std::size_t i = 0; i < marks.size(); ++i) bottomLayer(static_cast<std::int32_t>(i)) = marked(marks[i]);
  bottomLayerCount = static_cast<std::int32_t>(marks.size());
}

std::vector<float> patternMarks() {
  std::vector<float> marks;
  for (std::int32_t i = 0; i < segmentCount(); ++i) marks.push_back(patternSegment(i).Vx1);
  return marks;
}

std::vector<float> bottomMarks() {
  std::vector<float> marks;
  for (std::int32_t i = 0; i < bottomLayerCount; ++i) marks.push_back(bottomLayer(i).Vx1);
  return marks;
}

void setPatternMarks(const std::vector<float>& marks) {
  std::vector<Segment> segments;
  for (float x : marks) segments.push_back(marked(x));
  setPattern(segments);
}

TEST_F(PatternEditFixture, CopyToBottomLayerIsDrawnUnderThePatternInItsColour) {
  setPatternMarks({1, 2, 3});
  // The originals are selected so that the test can tell the copy, which must come out unselected,
  // from the source, which must stay selected.
  for (std::int32_t i = 0; i < 3; ++i) patternSegment(i).selectSeg();
  // Four old segments against three new ones: the count has to drop to 3, not just the first slots
  // be overwritten.
  setBottomLayer({9, 9, 9, 9});

  copyToBottomLayer();

  EXPECT_EQ(bottomMarks(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(patternMarks(), (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(bottomLayer(0).SegSelected());
  EXPECT_TRUE(patternSegment(0).SegSelected());
  EXPECT_EQ(drawnLines(ltvoBOTTOMLAYERCOLOR).size(), 3u);
  EXPECT_TRUE(picture.hasBackground()) << "the bottom layer is kept as the background";
}

TEST_F(PatternEditFixture, SwapLayersTwiceGivesBothLayersBack) {
  setPatternMarks({1, 2});
  setBottomLayer({10, 20, 30, 40, 50});

  swapLayers();
  EXPECT_EQ(patternMarks(), (std::vector<float>{10, 20, 30, 40, 50}));
  EXPECT_EQ(bottomMarks(), (std::vector<float>{1, 2}));
  // The high mark is the index of the last segment, so five segments give 4.
  EXPECT_EQ(segmentHighMark, 4);

  swapLayers();
  EXPECT_EQ(patternMarks(), (std::vector<float>{1, 2}));
  EXPECT_EQ(bottomMarks(), (std::vector<float>{10, 20, 30, 40, 50}));
}

// The bottom layer's segments come first in both directions. Merging up empties the bottom layer,
// while merging down leaves the pattern as it was.
TEST_F(PatternEditFixture, MergesPutTheLayersTogetherInTheirOrders) {
  setPatternMarks({1, 2});
  setBottomLayer({10, 20, 30});
  mergeBottomToTop();
  EXPECT_EQ(patternMarks(), (std::vector<float>{10, 20, 30, 1, 2}));
  EXPECT_EQ(bottomLayerCount, 0);

  setPatternMarks({1, 2});
  setBottomLayer({10});
  mergeTopToBottom();
  EXPECT_EQ(bottomMarks(), (std::vector<float>{10, 1, 2}));
  EXPECT_EQ(patternMarks(), (std::vector<float>{1, 2}));
}

TEST_F(PatternEditFixture, MergesAtTheLimit) {
  struct Case {
    std::string name;
    bool topToBottom;
    std::int32_t patternCount;
    std::int32_t bottomCount;
    std::int32_t resultCount;
    bool message;
  };
  // The two directions stop at different totals. Merging down accepts 50,000 without a message,
  // but 50,001 falls back to kMaxPatternSegments, which is 49,999. Merging up already cuts and
  // reports at 50,000.
  const Case cases[] = {
      {"top to bottom, exactly 50,000", true, 30000, 20000, 50000, false},
      {"top to bottom, 50,001", true, 30001, 20000, kMaxPatternSegments, true},
      {"bottom to top, 49,999", false, 29999, 20000, kMaxPatternSegments, false},
      {"bottom to top, 50,000", false, 30000, 20000, kMaxPatternSegments, true},
  };
  editorState.PatPic = nullptr;  // nothing to see: spare drawing 100,000 segments per case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adjustSegmentCount(0);
    adjustSegmentCount(c.patternCount);
    patternSegment(c.patternCount - 1) = marked(-7);
    // Raising the count is enough to make a large layer; the first slot alone is marked, to show
    // which layer leads the result.
    bottomLayerCount = c.bottomCount;
    bottomLayer(0) = marked(-3);
    if (c.message) {
      dialogs().expectMessage("Pattern Size Over Limit", msgbox::kOk,
                              "The number of segments in your pattern is over 50000");
    }

    if (c.topToBottom) {
      mergeTopToBottom();
      EXPECT_EQ(bottomLayerCount, c.resultCount);
      EXPECT_EQ(bottomLayer(0).Vx1, -3.0f);
    } else {
      mergeBottomToTop();
      EXPECT_EQ(segmentCount(), c.resultCount);
      EXPECT_EQ(patternSegment(0).Vx1, -3.0f);
      EXPECT_EQ(bottomLayerCount, 0);
    }
    dialogs().verifyAndReset();
  }
}

TEST_F(PatternEditFixture, LayerOperationsOnEmptyLayersOnlyRepaint) {
  for (auto operation : {copyToBottomLayer, swapLayers, mergeBottomToTop, mergeTopToBottom}) {
    operation();
    EXPECT_EQ(segmentCount(), 0);
    EXPECT_EQ(bottomLayerCount, 0);
  }
  // Four operations, each clearing the picture twice, give 8.
  EXPECT_EQ(picture.countCalls("Cls"), 8) << "background and pattern, four times";
}

}  // namespace
}  // namespace farnolia
