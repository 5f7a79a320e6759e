#include "quilt/row_ripple.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "quilt/quilt_window.h"
#include "quiltedit/block_triangles.h"
#include "render_support.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

using namespace render_test;

// A row of 5 blocks of 8 x 8 in: with one wave across the row, a wave is 40 in long.
class RowRippleTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override { setQuilt(5, 1, 8, 8); }

  static void loadEdges(int topType, int topInv, int bottomType, int bottomInv,
                        float repT = 1, float repB = 1) {
    Block& b = heldBlock(0, 0);
    b.ENVT = static_cast<std::uint8_t>(topType);
    b.InvT = static_cast<std::int16_t>(topInv);
    b.ENVB = static_cast<std::uint8_t>(bottomType);
    b.InvB = static_cast<std::int16_t>(bottomInv);
    b.setRepT(repT);
    b.setRepB(repB);
    loadBlockEnvelope(0, 0);
  }

  // The settings of both edges, for tables.
  struct Edges {
    int topType, topInv, bottomType, bottomInv;
    float repT, repB;
  };
};

TEST_F(RowRippleTest, WaveLengthsSpanTheRowOfBlocks) {
  loadEdges(rtZigZags, 1, rtHills, 1, 1, 2);
  EXPECT_FLOAT_EQ(rippleEnvelope.topWaveLength, 40);
  EXPECT_FLOAT_EQ(rippleEnvelope.bottomWaveLength, 20);
  EXPECT_FLOAT_EQ(rippleEnvelope.topWaveNumber, 1.0f / 40);
  EXPECT_FLOAT_EQ(rippleEnvelope.height, 8);

  loadEdges(rtZigZags, 1, rtZigZags, 1, 0.5, 0.5);
  EXPECT_FLOAT_EQ(rippleEnvelope.topWaveLength, 80);

  // A cell whose repeats no setter has touched holds 0: it ripples as half a wave, not as an
  // endless one.
  Block& fresh = blockGrid(3, 0);
  fresh.ENVT = rtZigZags;
  fresh.InvT = 1;
  fresh.Height = 8;
  loadBlockEnvelope(3, 0);
  EXPECT_FLOAT_EQ(rippleEnvelope.topWaveLength, 80);
  EXPECT_FLOAT_EQ(rippleEnvelope.bottomWaveLength, 80);
  EXPECT_FLOAT_EQ(envelopeValue(40, reTop), -0.1f);
}

struct EdgeCase {
  const char* name;
  int type;
  int inversion;
  int edge;
  float x;
  float expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeValueTable : public RowRippleTest,
                           public ::testing::WithParamInterface<EdgeCase> {};

// The wave is 40 in long throughout; RepB is 2 in the rows that say "half".
TEST_P(EnvelopeValueTable, EdgeValue) {
  const EdgeCase& c = GetParam();
  if (c.edge == reBottom) {
    loadEdges(rtNormal, 1, c.type, c.inversion);
  } else {
    loadEdges(c.type, c.inversion, rtNormal, 1);
  }
  EXPECT_NEAR(envelopeValue(c.x, c.edge), c.expected, 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EnvelopeValueTable,
    ::testing::Values(
        EdgeCase{"normal top", rtNormal, 1, reTop, 13, -0.5f},
        EdgeCase{"normal bottom", rtNormal, 1, reBottom, 13, 0.5f},
        EdgeCase{"zigzag top start", rtZigZags, 1, reTop, 0, -0.5f},
        EdgeCase{"zigzag top quarter", rtZigZags, 1, reTop, 10, -0.3f},
        EdgeCase{"zigzag top half", rtZigZags, 1, reTop, 20, -0.1f},
        EdgeCase{"zigzag top three quarters", rtZigZags, 1, reTop, 30, -0.3f},
        EdgeCase{"zigzag top full wave", rtZigZags, 1, reTop, 40, -0.5f},
        EdgeCase{"zigzag top left of the row", rtZigZags, 1, reTop, -30, -0.3f},
        EdgeCase{"zigzag bottom start", rtZigZags, 1, reBottom, 0, 0.1f},
        EdgeCase{"zigzag bottom half", rtZigZags, 1, reBottom, 20, 0.5f},
        EdgeCase{"zigzag top inverted", rtZigZags, -1, reTop, 20, -0.5f},
        EdgeCase{"hills top start", rtHills, 1, reTop, 0, -0.3f},
        EdgeCase{"hills top quarter", rtHills, 1, reTop, 10, -0.1f},
        EdgeCase{"hills bottom inverted quarter", rtHills, -1, reBottom, 10, 0.1f},
        EdgeCase{"valleys top start", rtValleys, 1, reTop, 0, -0.1f},
        EdgeCase{"valleys top half", rtValleys, 1, reTop, 20, -0.5f},
        EdgeCase{"arches top end", rtArches, 1, reTop, 0, -0.1f},
        EdgeCase{"arches top middle", rtArches, 1, reTop, 20, -0.5f},
        EdgeCase{"arches top next end", rtArches, 1, reTop, 40, -0.1f},
        EdgeCase{"arches bottom end", rtArches, 1, reBottom, 0, 0.5f},
        EdgeCase{"arches bottom middle", rtArches, 1, reBottom, 20, 0.1f},
        EdgeCase{"zigzag inversion 0", rtZigZags, 0, reTop, 20, -0.3f},
        EdgeCase{"arches inversion 0", rtArches, 0, reBottom, 20, 0.3f},
        EdgeCase{"hills inversion 0", rtHills, 0, reTop, 10, 0.0f},
        EdgeCase{"unknown type", 9, 1, reTop, 10, 0.0f},
        EdgeCase{"unknown type bottom", 9, 1, reBottom, 10, 0.0f}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST_F(RowRippleTest, EachEdgeTurnsAtHalfItsOwnWave) {
  loadEdges(rtZigZags, 1, rtZigZags, 1, 1, 2);  // bottom wave 20 in
  EXPECT_NEAR(envelopeValue(10, reBottom), 0.5f, 1e-5);
  EXPECT_NEAR(envelopeValue(20, reBottom), 0.1f, 1e-5);
  EXPECT_NEAR(envelopeValue(10, reTop), -0.3f, 1e-5);
}

TEST_F(RowRippleTest, ArchesRepeatLeftOfTheRow) {
  loadEdges(rtArches, 1, rtArches, -1);
  EXPECT_NEAR(envelopeValue(-30, reTop), envelopeValue(10, reTop), 1e-6);
  EXPECT_NEAR(envelopeValue(-7, reBottom), envelopeValue(33, reBottom), 1e-6);
}

TEST_F(RowRippleTest, EnvelopeYPlacesOffsetsBetweenTheEdges) {
  loadEdges(rtNormal, 1, rtNormal, 1);
  for (float x : {-12.0f, 0.0f, 17.5f}) {
    for (float y : {-4.0f, 0.0f, 2.5f, 9.0f}) EXPECT_FLOAT_EQ(envelopeY(x, y, 20), 20 + y);
  }

  // At x = 0 both zigzags are at the top of their waves: t = -0.5, b = +0.1 of a height of 8.
  loadEdges(rtZigZags, 1, rtZigZags, 1);
  EXPECT_NEAR(envelopeY(0, -4, 20), 16.0f, 1e-5);   // block top -> top edge
  EXPECT_NEAR(envelopeY(0, 4, 20), 20.8f, 1e-5);    // block bottom -> bottom edge
  EXPECT_NEAR(envelopeY(0, 0, 20), 18.4f, 1e-5);    // centre -> between them
  EXPECT_NEAR(envelopeY(0, 8, 20), 23.2f, 1e-5);    // beyond the band: the same line
  // Half a wave on, both edges are at their lowest: the band moved down by 0.4 of the height.
  EXPECT_NEAR(envelopeY(20, -4, 20), 16.0f + 3.2f, 1e-5);
  EXPECT_NEAR(envelopeY(20, 4, 20), 20.8f + 3.2f, 1e-5);
}

// The batch must give envelopeY's floats to the last bit, also across its batches, far out
// where the angles are large, and where a fast sine would round an edge the other way (a dense
// run of x values meets such places).
TEST_F(RowRippleTest, EnvelopeYsGivesEnvelopeYToTheBit) {
  const Edges table[] = {
      {rtHills, 1, rtNormal, 1, 1, 1},       {rtHills, -1, rtValleys, 1, 7.3f, 2},
      {rtValleys, 3, rtHills, 0, 250, 0.5f}, {rtZigZags, 1, rtArches, -1, 3, 4},
      {rtArches, 1, rtHills, -2, 1, 499},    {rtNormal, 1, 9, 1, 1, 1},
  };
  std::vector<float> x, y;
  for (int i = 0; i < 20003; ++i) {
    x.push_back(-50 + 0.01f * static_cast<float>(i) / 1.3f);
    y.push_back(static_cast<float>(i % 17) - 8.5f);
  }
  for (float far : {1e6f, -3e7f, 1e30f}) {
    x.push_back(far);
    y.push_back(1);
  }
  constexpr float kShift = 1.5f, kBase = 20;
  for (const Edges& e : table) {
    loadEdges(e.topType, e.topInv, e.bottomType, e.bottomInv, e.repT, e.repB);
    std::vector<float> out(x.size());
    envelopeYs(x.data(), kShift, y.data(), kBase, out.data(), x.size());
    int differing = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const float expected = envelopeY(x[i] - kShift, y[i], kBase);
      if (std::memcmp(&out[i], &expected, sizeof expected) != 0 && ++differing <= 3) {
        ADD_FAILURE() << "types " << e.topType << "/" << e.bottomType << " x " << x[i] << ": "
                      << out[i] << " not " << expected;
      }
    }
    EXPECT_EQ(differing, 0) << "types " << e.topType << "/" << e.bottomType;
  }
}

// Copies that share the waves of the pattern's points and of their start must give envelopeY's
// floats to the last bit as well: across batches, for points and copies too far out to share,
// with points that are never placed (a pen-up's place) among them, and where the values kept
// from the pattern before are read back, or must not be as a copy starts elsewhere or an edge
// has changed (one setting at a time from row to row).
TEST_F(RowRippleTest, RippledCopiesGiveEnvelopeYToTheBit) {
  const Edges table[] = {
      {rtHills, 1, rtNormal, 1, 1, 1},       {rtHills, -1, rtNormal, 1, 1, 1},
      {rtHills, -1, rtNormal, 1, 2, 1},      {rtValleys, -1, rtHills, 2, 7.3f, 499},
      {rtZigZags, 1, rtValleys, 0, 3, 250},  {rtNormal, 1, rtValleys, -1, 1, 4},
  };
  std::vector<float> scaled, y;
  for (int i = 0; i < 700; ++i) {
    scaled.push_back(-3 + 0.0123f * static_cast<float>(i) / 1.7f);
    y.push_back(static_cast<float>(i % 13) - 6.5f);
  }
  scaled[300] = -100000;  // a pen-up's place
  scaled[301] = 2e6f;
  constexpr float kShift = 1.5f, kBase = 20;
  const std::vector<float> starts = {0, 4.0001f, 39.97f, -12.5f, 3e5f};
  const std::vector<float> reversed(starts.rbegin(), starts.rend());
  RippledCopies copies;
  for (const Edges& e : table) {
    loadEdges(e.topType, e.topInv, e.bottomType, e.bottomInv, e.repT, e.repB);
    int differing = 0;
    for (const std::vector<float>* pass : {&starts, &starts, &reversed}) {
      copies.setPattern(scaled.data(), scaled.size(), kShift);
      for (const float start : *pass) {
        copies.setCopyStart(start);
        std::vector<float> x(scaled.size()), out(scaled.size());
        copies.place(0, 300, y.data(), kBase, x.data(), out.data());
        copies.place(301, scaled.size() - 301, y.data() + 301, kBase, x.data() + 301, out.data() + 301);
        for (std::size_t i = 0; i < scaled.size(); ++i) {
          if (i == 300) continue;
          const float expectedX = scaled[i] + start;
          const float expected = envelopeY(expectedX - kShift, y[i], kBase);
          if ((std::memcmp(&x[i], &expectedX, sizeof expectedX) != 0 ||
               std::memcmp(&out[i], &expected, sizeof expected) != 0) &&
              ++differing <= 3) {
            ADD_FAILURE() << "types " << e.topType << "/" << e.bottomType << " start " << start
                          << " point " << i << ": " << x[i] << ", " << out[i] << " not "
                          << expectedX << ", " << expected;
          }
        }
      }
    }
    EXPECT_EQ(differing, 0) << "types " << e.topType << "/" << e.bottomType;
  }
}

struct FeatureCase {
  const char* name;
  bool envelopes;
  bool repeats;
  bool triangles;
  std::int16_t triangleTypeAfter;
};

TEST(SelectQuiltFeature, ShowsOnePanelByName) {
  const FeatureCase cases[] = {
      {"None", false, false, false, 7},
      {"Row Rippling", true, false, false, 7},
      {"Repeat Pattern", false, true, false, 7},
      {"Triangle Blocks", false, false, true, 5},
  };
  for (const FeatureCase& c : cases) {
    quiltWindow.fraEnvelopes.Visible = !c.envelopes;
    quiltWindow.fraBlockMerger.Visible = !c.repeats;
    quiltWindow.fraTriangles.Visible = !c.triangles;
    triangleType = 7;
    selectQuiltFeature(c.name);
    EXPECT_EQ(quiltWindow.cmbFeatures.Text, c.name);
    EXPECT_EQ(quiltWindow.fraEnvelopes.Visible, c.envelopes) << c.name;
    EXPECT_EQ(quiltWindow.fraBlockMerger.Visible, c.repeats) << c.name;
    EXPECT_EQ(quiltWindow.fraTriangles.Visible, c.triangles) << c.name;
    EXPECT_EQ(triangleType, c.triangleTypeAfter) << c.name;
  }
}

TEST(SelectQuiltFeature, AnotherNameLeavesThePanels) {
  quiltWindow.fraEnvelopes.Visible = true;
  quiltWindow.fraBlockMerger.Visible = false;
  quiltWindow.fraTriangles.Visible = true;
  selectQuiltFeature("row rippling");
  EXPECT_EQ(quiltWindow.cmbFeatures.Text, "row rippling");
  EXPECT_TRUE(quiltWindow.fraEnvelopes.Visible);
  EXPECT_FALSE(quiltWindow.fraBlockMerger.Visible);
  EXPECT_TRUE(quiltWindow.fraTriangles.Visible);
}

}  // namespace
}  // namespace farnolia
