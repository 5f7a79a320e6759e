#include "exchange/section_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/picture.h"
#include "stitchpath/plot_object.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

struct Stitch {
  double x1, y1, x2, y2;
};

plotArray& arrayA() { return *thePlotObject.findArray("a"); }

void setA(const std::vector<Stitch>& stitches) {
  plotArray& a = arrayA();
  for (std::size_t i = 0; i < stitches.size(); ++i) {
    const Stitch& s = stitches[i];
    a.entry(static_cast<std::int32_t>(i + 1)).setSegment(s.x1, s.y1, s.x2, s.y2, 7);
  }
  a.count = static_cast<std::int32_t>(stitches.size());
  thePlotObject.evaluateAry("a");
}

Stitch entryOfA(std::int32_t i) {
  const singleSegment& e = arrayA().entry(i);
  return {e.x1(), e.y1(), e.x2(), e.y2()};
}

void expectStitch(const Stitch& actual, const Stitch& expected, const char* what) {
  EXPECT_DOUBLE_EQ(actual.x1, expected.x1) << what;
  EXPECT_DOUBLE_EQ(actual.y1, expected.y1) << what;
  EXPECT_DOUBLE_EQ(actual.x2, expected.x2) << what;
  EXPECT_DOUBLE_EQ(actual.y2, expected.y2) << what;
}

// Six one-stitch sections on rows y = 1 .. 6, far apart.
std::vector<Stitch> sixRows() {
  std::vector<Stitch> rows;
  for (int k = 1; k <= 6; ++k) rows.push_back({0, double(k), 1, double(k)});
  return rows;
}

class SectionOrderTest : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    thePlotObject.Init();
    // 100 pixels = 1500 twips across 15 inches: s(150) = 1.5, s(100) = 1, s(50) = 0.5.
    picture.Scale(0, 0, 15, 15);
    thePlotObject.setDestObj(picture);
  }
  void TearDown() override {
    showImportExportProgress = nullptr;
    FakeClockTest::TearDown();
  }
  // Lays out "a" itself (the window lays out "stitches", which has the same sections).
  void layOut(double fraction = 0.5) { thePlotObject.poDrawOptimization("a", fraction); }

  Picture picture{100, 100};
};

TEST_F(SectionOrderTest, SwappingALabelWithTheTargetExchangesTheirPlaces) {
  setA(sixRows());
  thePlotObject.poSwapSectionNumbers("a", 2, 5.7);  // the target is cut to 5
  thePlotObject.poUpdateSequenceOrder("A", "b");
  thePlotObject.evaluateAry("a");
  const double expectedRows[] = {1, 5, 3, 4, 2, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entryOfA(i + 1).y1, expectedRows[i]) << i;
  for (int s = 1; s <= 6; ++s) EXPECT_EQ(arrayA().sections.getSeqNum(s), s);

  // A target no section carries, a section outside the array, a pair that is not allowed.
  thePlotObject.poSwapSectionNumbers("a", 1, 9);
  thePlotObject.poSwapSectionNumbers("a", 7, 1);
  thePlotObject.poSwapSectionNumbers("border1", 1, 2);
  thePlotObject.poUpdateSequenceOrder("stitches", "a");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entryOfA(i + 1).y1, expectedRows[i]) << i;
  EXPECT_FALSE(thePlotObject.getNumberOfSections("border1").has_value());
}

TEST_F(SectionOrderTest, ReversingRewritesTheEntries) {
  // Section 1: three joined entries; section 2: one entry whose end meets section 1's end.
  setA({{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 2, 1}, {5, 5, 2, 1}});
  std::int32_t section = 1;
  thePlotObject.poReverseSection("a", section);
  expectStitch(entryOfA(1), {2, 1, 1, 1}, "first");
  expectStitch(entryOfA(2), {1, 1, 1, 0}, "middle flipped");
  expectStitch(entryOfA(3), {1, 0, 0, 0}, "last");
  EXPECT_EQ(arrayA().sections.totalSections(), 2);

  setA({{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 2, 1}, {5, 5, 2, 1}});
  section = 2;
  thePlotObject.poReverseSection("a", section);  // now starts where section 1 ends: merged
  EXPECT_EQ(arrayA().sections.totalSections(), 1);
  EXPECT_EQ(section, 1);
  expectStitch(entryOfA(4), {2, 1, 5, 5}, "reversed");

  thePlotObject.poReverseAll("a");
  expectStitch(entryOfA(1), {5, 5, 2, 1}, "whole path reversed");
  expectStitch(entryOfA(4), {1, 0, 0, 0}, "whole path reversed");
}

TEST_F(SectionOrderTest, ClosingTrimsByTheirLength) {
  thePlotObject.setStitchesPerInch(10);  // stitch length 0.1
  thePlotObject.stitcheTate("a");
  // Trim 1 is 0.05 long (a midpoint join), trim 2 is 2 long (a connecting entry).
  const std::vector<Stitch> path = {{0, 0, 1, 0}, {1.05, 0, 2, 0}, {4, 0, 5, 0}};
  struct Case {
    std::int32_t trim;
    std::int32_t count;
    Stitch changed;
    std::int32_t at;
  } cases[] = {{1, 3, {0, 0, 1.025, 0}, 1}, {2, 4, {2, 0, 4, 0}, 3}};
  for (const Case& c : cases) {
    setA(path);
    layOut();
    thePlotObject.removeTrim("a", c.trim);
    EXPECT_EQ(arrayA().count, c.count) << c.trim;
    EXPECT_EQ(arrayA().sections.totalSections(), 2) << c.trim;
    expectStitch(entryOfA(c.at), c.changed, "closed trim");
  }
  // Numbers outside the trims change nothing.
  setA(path);
  layOut();
  thePlotObject.removeTrim("a", 3);
  thePlotObject.removeTrim("a", 0);
  EXPECT_EQ(arrayA().sections.totalSections(), 3);

  // Remove All: short first trim joined, long later one connected, one section left.
  thePlotObject.poRemoveAllTrimLines("a");
  EXPECT_EQ(arrayA().sections.totalSections(), 1);
  EXPECT_EQ(arrayA().count, 4);
  expectStitch(entryOfA(1), {0, 0, 1.025, 0}, "joined");
  expectStitch(entryOfA(2), {1.025, 0, 2, 0}, "joined");
  expectStitch(entryOfA(3), {2, 0, 4, 0}, "connecting entry");
}

TEST_F(SectionOrderTest, ATrimIsNotReplacedByAStitchPastTheArrayLimit) {
  plotArray& a = arrayA();
  for (std::int32_t i = 1; i <= kStitchArrayLastEntry; ++i) {
    const double x = (i - 1) * 0.001;
    a.entry(i).setSegment(x, i == kStitchArrayLastEntry ? 5 : 0, x + 0.001, 0, 1);
  }
  a.count = kStitchArrayLastEntry;
  thePlotObject.evaluateAry("a");
  ASSERT_EQ(a.sections.totalSections(), 2);
  dialogs().expectMessage("Remove Trim Lines", msgbox::kOk);
  thePlotObject.poRemoveAllTrimLines("a");
  dialogs().expectMessage("Remove Trim Lines", msgbox::kOk);
  thePlotObject.removeTrim("a", 1);
  EXPECT_EQ(a.count, kStitchArrayLastEntry);
  EXPECT_EQ(a.sections.totalSections(), 2);
}

TEST_F(SectionOrderTest, AutoReverseTakesTheShortestJoin) {
  std::vector<int> progress;
  Stitch afterFirstPass{};
  showImportExportProgress = [&](int value) {
    progress.push_back(value);
    if (value == 2) afterFirstPass = entryOfA(1);
  };
  struct Case {
    const char* what;
    std::vector<Stitch> path;
    Stitch firstAfterPass1;
    std::vector<int> progress;
  } cases[] = {
      // Best join start to start: section 1 is reversed, then nothing is left to change.
      {"start to start", {{1, 0, 2, 0}, {0, 0.5, -1, 0.5}}, {2, 0, 1, 0}, {0, 1, 2, 0}},
      // All four joins equally long (points on a circle): the later option, 3, wins each
      // pass; the call stops after three passes in a row kept the section count.
      {"tie", {{0, 1, 0, -1}, {1, 0, -1, 0}}, {0, -1, 0, 1}, {0, 1, 2, 3, 4, 0}},
      // End to start already shortest: one pass, nothing changes.
      {"kept", {{0, 0, 1, 0}, {1.5, 0, 3, 0}, {3.5, 0, 5, 0}}, {0, 0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    progress.clear();
    afterFirstPass = entryOfA(1);
    setA(c.path);
    if (c.progress.size() == 3) afterFirstPass = c.path[0];
    thePlotObject.poAutoReverse("a");
    expectStitch(afterFirstPass, c.firstAfterPass1, c.what);
    EXPECT_EQ(progress, c.progress) << c.what;
  }
}

TEST_F(SectionOrderTest, HitTestsUseTheirScreenSizes) {
  // Section 1 from (0,0) to (10,0), section 2 from (0,5) to (10,5): trim 1 from (10,0) to
  // (0,5), midpoint (5, 2.5); labels at the quarter, (2.5, 0) and (2.5, 5).
  setA({{0, 0, 10, 0}, {0, 5, 10, 5}});
  layOut(0.25);
  struct Case {
    double x, y;
    std::int32_t kind, number;
  } cases[] = {
      {2.5, 1.5, 2, 1},    // exactly s(150) from label 1: on it
      {5, 3.5, 0, 0},      // exactly s(100) from the trim's midpoint: not on it
      {5, 3.4, 3, 1},      // inside the trim circle
      {8, 5.5, 1, 2},      // within s(50) of section 2
      {8, 5.6, 0, 0},      // beyond it
      {2.5, 4.9, 2, 2},    // a label that lies on a section is reported as the label
  };
  for (const Case& c : cases) {
    std::int32_t kind = -1, number = -1;
    thePlotObject.isItMe("stitches", c.x, c.y, kind, number);
    if (c.kind == 1) thePlotObject.isItMe("a", c.x, c.y, kind, number);
    EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
    EXPECT_EQ(number, c.number) << c.x << "," << c.y;
  }
  EXPECT_DOUBLE_EQ(thePlotObject.numberMarkers()[0].x, 2.5);

  // 100 entries of a thousandth: the label a quarter along lies 0.025 from the start.
  std::vector<Stitch> fine;
  for (int i = 0; i < 100; ++i) fine.push_back({i * 0.001, 0, (i + 1) * 0.001, 0});
  setA(fine);
  layOut(0.25);
  ASSERT_EQ(thePlotObject.markedSectionCount(), 1);
  EXPECT_NEAR(thePlotObject.numberMarkers()[0].x, 0.025, 1e-9);
}

TEST_F(SectionOrderTest, AnimationPacesItsChunksAndAsksAtEveryBreak) {
  const std::int32_t steps[][2] = {{7500, 100}, {100, 1}, {112, 1}, {113, 2}, {10, 1}};
  for (const auto& s : steps) EXPECT_EQ(animationChunkStep(s[0]), s[1]) << s[0];
  EXPECT_EQ(animationDelayMs(1), 81);
  EXPECT_EQ(animationDelayMs(5), 1);

  thePlotObject.setStitchesPerInch(10);
  thePlotObject.stitcheTate("a");
  // Four sections: trim 1 long (3 inches), trim 2 short (0.05), trim 3 long.
  setA({{0, 0, 1, 0}, {4, 0, 5, 0}, {5.05, 0, 6, 0}, {6, 3, 7, 3}});
  layOut();
  dialogs()
      .expectMessage("Pattern Break", msgbox::kYes, "Do you wish to remove the pattern break?")
      .expectMessage("Pattern Break", msgbox::kYes)
      .expectMessage("Pattern Break", msgbox::kNo);
  thePlotObject.poAnimateStitching("a", 5, 1);
  EXPECT_EQ(dialogs().messageTitles().size(), 3u) << "n - 1 questions";
  // The long gap got a connecting entry, the short one a midpoint join; trim 3 stays.
  EXPECT_EQ(arrayA().count, 5);
  expectStitch(entryOfA(2), {1, 0, 4, 0}, "connecting entry");
  expectStitch(entryOfA(3), {4, 0, 5.025, 0}, "midpoint join");
  EXPECT_EQ(arrayA().sections.totalSections(), 2);

  // Without the check nothing is asked and nothing changes.
  thePlotObject.poAnimateStitching("a", 3, 0);
  EXPECT_EQ(arrayA().count, 5);
}

}  // namespace
}  // namespace farnolia
