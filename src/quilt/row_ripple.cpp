#include "quilt/row_ripple.h"

#include <algorithm>
#include <cmath>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_triangles.h"

namespace farnolia {

RippleEnvelope rippleEnvelope;

namespace {

// The least number of waves a block holds, as the Block's repeat setters keep it.
constexpr float kMinRepeats = 0.5f;
constexpr double kTwoPi = 6.28318;

float waveLengthFor(float repeats) {
  const Quilt& quilt = theQuilt;
  return quilt.BlockWidth * static_cast<float>(quilt.Columns) / std::max(repeats, kMinRepeats);
}

struct Wave {
  double g;      // position within the current wave, 0 <= g < L
  double phase;  // g / L
};

Wave waveAt(double x, double length, double waveNumber) {
  const double g = x - length * std::floor(x * waveNumber);
  return {g, g / length};
}

double triangleWave(const Wave& wave, double length) {
  return wave.g < length / 2 ? wave.phase - 0.25 : 0.75 - wave.phase;
}

// 1 in the middle of a wave, 0 at its ends when half a wave is at least an inch: the arc of
// the circle through both ends of the wave and the point one inch above its middle.
double archHeight(const Wave& wave, double length) {
  const double h = length / 2;
  const double p = (1 + h * h) / 2;
  const double d = h - wave.g;
  return std::sqrt(std::max(0.0, p * p - d * d)) - p + 1;
}

double edgeValue(std::int32_t type, double inversion, double x, double length,
                 double waveNumber, bool bottom) {
  const double mean = bottom ? 0.3 : -0.3;
  switch (type) {
    case rtNormal:
      return bottom ? 0.5 : -0.5;
    case rtZigZags:
      return mean + 0.8 * inversion * triangleWave(waveAt(x, length, waveNumber), length);
    case rtHills:
      return (0.2 * std::sin(kTwoPi * x * waveNumber) + mean * inversion) * inversion;
    case rtValleys:
      return (0.2 * std::cos(kTwoPi * x * waveNumber) + mean * inversion) * inversion;
    case rtArches:
      return mean - 0.4 * inversion * (archHeight(waveAt(x, length, waveNumber), length) - 0.5);
    default:
      return 0;
  }
}

}  // namespace

void loadBlockEnvelope(int column, int row) {
  const Block& block = blockGrid(column, row);
  RippleEnvelope& e = rippleEnvelope;
  e.topType = block.ENVT;
  e.topInversion = block.InvT;
  e.bottomType = block.ENVB;
  e.bottomInversion = block.InvB;
  e.topWaveLength = waveLengthFor(block.RepT());
  e.bottomWaveLength = waveLengthFor(block.RepB());
  e.topWaveNumber = 1.0f / e.topWaveLength;
  e.bottomWaveNumber = 1.0f / e.bottomWaveLength;
  e.height = block.Height;
}

float envelopeY(float x, float y, float base) {
  const double t = envelopeValue(x, reTop);
  const double b = envelopeValue(x, reBottom);
  return static_cast<float>((t + b) * rippleEnvelope.height / 2 + (b - t) * y + base);
}

float envelopeValue(float x, std::int32_t edge) {
  const RippleEnvelope& e = rippleEnvelope;
  if (edge == reBottom) {
    return static_cast<float>(edgeValue(e.bottomType, e.bottomInversion, x, e.bottomWaveLength,
                                        e.bottomWaveNumber, true));
  }
  return static_cast<float>(
      edgeValue(e.topType, e.topInversion, x, e.topWaveLength, e.topWaveNumber, false));
}

void selectQuiltFeature(const std::string& name) {
  QuiltWindowControls& window = quiltWindow;
  window.cmbFeatures.Text = name;
  const auto showPanels = [&window](bool envelopes, bool repeats, bool triangles) {
    window.fraEnvelopes.Visible = envelopes;
    window.fraBlockMerger.Visible = repeats;
    window.fraTriangles.Visible = triangles;
  };
  if (name == "None") {
    showPanels(false, false, false);
  } else if (name == "Row Rippling") {
    showPanels(true, false, false);
  } else if (name == "Repeat Pattern") {
    showPanels(false, true, false);
  } else if (name == "Triangle Blocks") {
    showPanels(false, false, true);
    triangleType = nmDiagonal1;
  }
  quiltWindowChanged();
}

}  // namespace farnolia
