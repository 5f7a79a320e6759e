#include "quilt/row_ripple.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_triangles.h"

// A function compiled once per listed processor level, picked when the program loads, with
// everything it calls inlined so that each copy is vectorised as a whole. Clang refuses
// `flatten` beside `target_clones`; there the copies stay and its inliner takes in the small
// helpers by itself. The results are the same either way: no contraction into fused
// multiply-adds in any copy.
#if defined(__clang__)
#define PER_PROCESSOR_LEVEL(...) [[gnu::target_clones(__VA_ARGS__)]]
#else
#define PER_PROCESSOR_LEVEL(...) [[gnu::target_clones(__VA_ARGS__), gnu::flatten]]
#endif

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

double edgeMean(bool bottom) { return bottom ? 0.3 : -0.3; }

// A Hills or Valleys edge where the wave (the sine or cosine) stands at `wave`.
double smoothEdge(double wave, double mean, double inversion) {
  return (0.2 * wave + mean * inversion) * inversion;
}

double waveAngle(double x, double waveNumber) { return kTwoPi * x * waveNumber; }

double edgeValue(std::int32_t type, double inversion, double x, double length,
                 double waveNumber, bool bottom) {
  const double mean = edgeMean(bottom);
  switch (type) {
    case rtNormal:
      return bottom ? 0.5 : -0.5;
    case rtZigZags:
      return mean + 0.8 * inversion * triangleWave(waveAt(x, length, waveNumber), length);
    case rtHills:
      return smoothEdge(std::sin(waveAngle(x, waveNumber)), mean, inversion);
    case rtValleys:
      return smoothEdge(std::cos(waveAngle(x, waveNumber)), mean, inversion);
    case rtArches:
      return mean - 0.4 * inversion * (archHeight(waveAt(x, length, waveNumber), length) - 0.5);
    default:
      return 0;
  }
}

// One edge of the loaded block.
struct EdgeSettings {
  std::int32_t type;
  double inversion;
  double length;
  double waveNumber;
  bool bottom;

  float valueAt(float x) const {
    return static_cast<float>(edgeValue(type, inversion, x, length, waveNumber, bottom));
  }
};

EdgeSettings edgeSettings(const RippleEnvelope& e, std::int32_t edge) {
  if (edge == reBottom) {
    return {e.bottomType, static_cast<double>(e.bottomInversion), e.bottomWaveLength,
            e.bottomWaveNumber, true};
  }
  return {e.topType, static_cast<double>(e.topInversion), e.topWaveLength, e.topWaveNumber, false};
}

EdgeSettings edgeSettings(std::int32_t edge) { return edgeSettings(rippleEnvelope, edge); }

// The batches envelopeYs works through at a time.
constexpr std::size_t kBatch = 256;

// A fast sine whose result is within kSineSlack of the library's, used only where every value
// in that range gives the same float edge; elsewhere the library's sine decides.
constexpr double kSineSlack = 1e-11;
// Up to this angle the reduction below keeps well inside the slack.
constexpr double kFastAngleLimit = 10000;

constexpr double kPi = 3.141592653589793;
// Pi in three parts whose first two have float precision, so that a multiple of them by a
// whole or half number below the angle limit is exact.
constexpr double kPiHigh = static_cast<float>(kPi);
constexpr double kPiMiddle = static_cast<float>(kPi - kPiHigh);
constexpr double kPiLow = (kPi - kPiHigh - kPiMiddle) + 1.2246467991473532e-16;

// To the nearest whole number (ties to even) for |v| < 2^51, by plain additions that run on
// several values at once.
double roundToWhole(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (v + kShift) - kShift;
}

// sin r for |r| a little over pi / 2 at most: the Taylor series to r^17, which leaves less
// than 1e-13 there.
double sineNearZero(double r) {
  const double r2 = r * r;
  double p = 1.0 / 355687428096000.0;  // 1 / 17!
  p = p * r2 - 1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * (r2 * p);
}

// sin(a + quarterTurns x pi / 2) for quarterTurns 0 (the sine) or 1 (the cosine), |a| within
// the angle limit: with n the nearest whole number to a / pi + quarterTurns / 2, it is
// (-1)^n sin(a - (n - quarterTurns / 2) pi).
double fastWave(double a, double quarterTurns) {
  const double halfTurns = quarterTurns / 2;
  const double n = roundToWhole(a * (1 / kPi) + halfTurns);
  const double j = n - halfTurns;
  const double r = ((a - j * kPiHigh) - j * kPiMiddle) - j * kPiLow;
  const double halfN = n * 0.5;
  const double sign = 1 - 4 * std::fabs(halfN - roundToWhole(halfN));
  return sign * sineNearZero(r);
}

// A Hills or Valleys edge at a fast wave less and more kSineSlack. The edge is a rounded, hence
// never falling, function of the wave in either direction: where both are the same float, it is
// that float at the library's wave too, as long as the fast wave is within the slack of it.
struct SlackEdge {
  float lower, upper;
};

SlackEdge smoothEdgeAround(double wave, double mean, double inversion) {
  return {static_cast<float>(smoothEdge(wave - kSineSlack, mean, inversion)),
          static_cast<float>(smoothEdge(wave + kSineSlack, mean, inversion))};
}

// Half the reach of the fast waves' angle limit in x, which leaves room for the rounding of
// the angle.
float fastReach(const EdgeSettings& edge) {
  return static_cast<float>(kFastAngleLimit / 2 / (kTwoPi * std::fabs(edge.waveNumber)));
}

// Where the library has to decide: the edge rounds either way within the slack, or x lies
// beyond the fast waves' reach.
int needsLibrary(SlackEdge edge, float x, float reach) {
  return static_cast<int>(edge.lower != edge.upper) | static_cast<int>(!(std::fabs(x) <= reach));
}

double quarterTurnsOf(const EdgeSettings& edge) { return edge.type == rtValleys ? 1 : 0; }

// A Hills or Valleys edge at the `count` x values (count <= kBatch) with the fast sine.
// Four doubles at a time where the processor can.
PER_PROCESSOR_LEVEL("avx2", "default")
void smoothEdgeValues(const EdgeSettings& edge, const float* x, float* out, std::size_t count) {
  const double quarterTurns = quarterTurnsOf(edge);
  const double mean = edgeMean(edge.bottom);
  const float reach = fastReach(edge);
  int slow[kBatch];
  int slowSeen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SlackEdge value =
        smoothEdgeAround(fastWave(waveAngle(x[i], edge.waveNumber), quarterTurns), mean, edge.inversion);
    out[i] = value.lower;
    slow[i] = needsLibrary(value, x[i], reach);
    slowSeen |= slow[i];
  }
  if (slowSeen == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (slow[i] != 0) out[i] = edge.valueAt(x[i]);
  }
}

// The largest angle that a point's or a copy's sine and cosine are taken at, so that the
// roundings of those angles, of their sum and of the library's angle stay within 4e-12 together,
// well inside kSineSlack.
constexpr double kSharedAngleLimit = kFastAngleLimit / 4;

using SharedWaves = RippledCopies::SharedWaves;

bool isSmooth(const EdgeSettings& edge) { return edge.type == rtHills || edge.type == rtValleys; }

// The sines and cosines of the scaled x values for a smooth edge, kept while neither the
// values nor the wave change.
void shareWaves(const EdgeSettings& edge, const std::vector<float>& scaled, bool scaledKept,
                SharedWaves& waves) {
  const bool wasSmooth = waves.smooth;
  waves.smooth = isSmooth(edge);
  if (!waves.smooth) return;
  const double radiansPerInch = kTwoPi * edge.waveNumber;
  if (wasSmooth && scaledKept && radiansPerInch == waves.radiansPerInch) return;
  waves.radiansPerInch = radiansPerInch;
  const std::size_t count = scaled.size();
  waves.sine.resize(count);
  waves.cosine.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double angle = radiansPerInch * scaled[i];
    const bool near = std::fabs(angle) <= kSharedAngleLimit;
    waves.sine[i] = near ? std::sin(angle) : std::numeric_limits<double>::quiet_NaN();
    waves.cosine[i] = near ? std::cos(angle) : std::numeric_limits<double>::quiet_NaN();
  }
}

// The copy's part of the angle, a quarter turn more for the cosine of a Valleys edge.
void shareCopyWave(const EdgeSettings& edge, float startX, float xShift, SharedWaves& waves) {
  if (!waves.smooth) return;
  const double shift = static_cast<double>(startX) - xShift, angle = waves.radiansPerInch * shift;
  waves.copyNear = std::fabs(waves.radiansPerInch * startX) <= kSharedAngleLimit &&
                   std::fabs(angle) <= kSharedAngleLimit;
  if (!waves.copyNear) return;
  waves.copyShift = shift;
  const double sine = std::sin(angle), cosine = std::cos(angle);
  const bool cosineWave = quarterTurnsOf(edge) != 0;
  waves.copySine = cosineWave ? cosine : sine;
  waves.copyCosine = cosineWave ? -sine : cosine;
}

void edgeValues(const EdgeSettings& edge, const float* x, float* out, std::size_t count) {
  switch (edge.type) {
    case rtNormal:
      std::fill_n(out, count, edge.valueAt(0));
      return;
    case rtHills:
    case rtValleys:
      smoothEdgeValues(edge, x, out, count);
      return;
    default:
      for (std::size_t i = 0; i < count; ++i) out[i] = edge.valueAt(x[i]);
  }
}

// What envelopeY makes of the two edges, in doubles as there.
double betweenEdges(double top, double bottom, double height, double y, double base) {
  return (top + bottom) * height / 2 + (bottom - top) * y + base;
}

// betweenEdges for `count` points, four at a time where the processor can.
PER_PROCESSOR_LEVEL("avx2", "default")
void placeBetweenEdges(const float* top, const float* bottom, double height, const float* y,
                       float base, float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<float>(betweenEdges(top[i], bottom[i], height, y[i], base));
  }
}

// envelopeYs for the edges of `envelope`.
void envelopeYsOf(const RippleEnvelope& envelope, const float* x, float xShift, const float* y, float base,
                  float* out, std::size_t count) {
  const EdgeSettings top = edgeSettings(envelope, reTop);
  const EdgeSettings bottom = edgeSettings(envelope, reBottom);
  const double height = envelope.height;
  float shifted[kBatch], t[kBatch], b[kBatch];
  for (std::size_t from = 0; from < count; from += kBatch) {
    const std::size_t n = std::min(kBatch, count - from);
    for (std::size_t i = 0; i < n; ++i) shifted[i] = x[from + i] - xShift;
    edgeValues(top, shifted, t, n);
    edgeValues(bottom, shifted, b, n);
    placeBetweenEdges(t, b, height, y + from, base, out + from, n);
  }
}

// The points of a copy whose y the loop below works out: x[i] = scaled[i] + startX, and y[i]
// between the edges at x[i] - xShift.
struct CopyPoints {
  const float* scaled;
  float startX, xShift;
  const float* placedY;
  double height;
  float base;
  float* x;
  float* y;
  std::size_t count;  // at most kBatch
};

// A Normal edge in that loop.
struct FlatEdge {
  float value;
  SlackEdge at(std::size_t /*i*/, float /*scaled*/, float /*x*/) const { return {value, value}; }
  static int needsLibrary(SlackEdge /*edge*/, float /*x*/) { return 0; }
  static void keep(const float* /*values*/, std::size_t /*count*/) {}
};

// A Hills or Valleys edge there whose values were kept from a block before; NaN where none was.
struct KeptEdge {
  const float* values;
  SlackEdge at(std::size_t i, float /*scaled*/, float /*x*/) const { return {values[i], values[i]}; }
  static int needsLibrary(SlackEdge edge, float /*x*/) { return static_cast<int>(edge.lower != edge.lower); }
  static void keep(const float* /*values*/, std::size_t /*count*/) {}
};

// A Hills or Valleys edge there, from the waves the copies share: the sine of the point's angle
// plus the copy's angle plus the small angle (delta) of the roundings to x. Its values go to
// `kept`.
struct SharedSmoothEdge {
  const SharedWaves& waves;
  std::size_t first;
  float* kept;
  double mean, inversion;
  float reach;

  SharedSmoothEdge(const EdgeSettings& edge, const SharedWaves& w, std::size_t firstPoint, float* keptValues)
      : waves(w),
        first(firstPoint),
        kept(keptValues),
        mean(edgeMean(edge.bottom)),
        inversion(edge.inversion),
        reach(fastReach(edge)) {}

  // Point i, whose scaled x is `scaled`, at x.
  SlackEdge at(std::size_t i, float scaled, float x) const {
    const std::size_t point = first + i;
    const double delta = waves.radiansPerInch * (static_cast<double>(x) - (static_cast<double>(scaled) + waves.copyShift));
    const double delta2 = delta * delta;
    // The roundings to floats leave |delta| below 6e-4 within the angle limits, where the terms
    // left out are below 1e-14.
    const double cosDelta = 1 - delta2 * 0.5, sinDelta = delta - delta * delta2 * (1.0 / 6);
    const double rest = waves.copyCosine * sinDelta + waves.copySine * cosDelta;  // sin(copy + delta)
    const double restCosine = waves.copyCosine * cosDelta - waves.copySine * sinDelta;
    return smoothEdgeAround(waves.sine[point] * restCosine + waves.cosine[point] * rest, mean, inversion);
  }
  int needsLibrary(SlackEdge edge, float x) const { return farnolia::needsLibrary(edge, x, reach); }
  void keep(const float* values, std::size_t count) const { std::copy_n(values, count, kept); }
};

template <class Top, class Bottom>
[[gnu::always_inline]] inline void placeCopyPoints(const Top& top, const Bottom& bottom, const EdgeSettings (&edges)[2],
                                                   const CopyPoints& p) {
  int slow[kBatch];
  float tops[kBatch], bottoms[kBatch];
  int slowSeen = 0;
  for (std::size_t i = 0; i < p.count; ++i) {
    const float x = p.scaled[i] + p.startX, shifted = x - p.xShift;
    const SlackEdge t = top.at(i, p.scaled[i], shifted), b = bottom.at(i, p.scaled[i], shifted);
    tops[i] = t.lower;
    bottoms[i] = b.lower;
    p.x[i] = x;
    p.y[i] = static_cast<float>(betweenEdges(t.lower, b.lower, p.height, p.placedY[i], p.base));
    slow[i] = top.needsLibrary(t, shifted) | bottom.needsLibrary(b, shifted);
    slowSeen |= slow[i];
  }
  for (std::size_t i = 0; slowSeen != 0 && i < p.count; ++i) {
    if (slow[i] == 0) continue;
    const float shifted = p.x[i] - p.xShift;
    tops[i] = edges[0].valueAt(shifted);
    bottoms[i] = edges[1].valueAt(shifted);
    p.y[i] = static_cast<float>(betweenEdges(tops[i], bottoms[i], p.height, p.placedY[i], p.base));
  }
  top.keep(tops, p.count);
  bottom.keep(bottoms, p.count);
}

// The values of the Hills or Valleys edges of a copy's points: written as they are worked
// out, or read back where a block before worked them out.
struct KeptValues {
  float* values[2];
  bool readBack;
};

// The points of a copy whose edges are each Normal or a Hills or Valleys edge the copies
// share, not both Normal, in one loop. Eight or four doubles at a time where the processor can.
PER_PROCESSOR_LEVEL("arch=x86-64-v4", "avx2", "default")
void placeSharedCopyPoints(const EdgeSettings (&edges)[2], const SharedWaves (&waves)[2], std::size_t first,
                           const KeptValues& kept, const CopyPoints& points) {
  const bool topSmooth = waves[0].smooth, bottomSmooth = waves[1].smooth;
  const auto flat = [&](int e) { return FlatEdge{edges[e].valueAt(0)}; };
  const auto place = [&](auto smooth) {
    if (topSmooth && bottomSmooth) {
      placeCopyPoints(smooth(0), smooth(1), edges, points);
    } else if (topSmooth) {
      placeCopyPoints(smooth(0), flat(1), edges, points);
    } else {
      placeCopyPoints(flat(0), smooth(1), edges, points);
    }
  };
  if (kept.readBack) {
    place([&](int e) { return KeptEdge{kept.values[e]}; });
  } else {
    place([&](int e) { return SharedSmoothEdge(edges[e], waves[e], first, kept.values[e]); });
  }
}

// At most this many values of one edge are kept: enough for 500 copies of a pattern of 4,000
// points.
constexpr std::size_t kMostKeptValues = std::size_t{1} << 21;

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
  return static_cast<float>(betweenEdges(t, b, rippleEnvelope.height, y, base));
}

void envelopeYs(const float* x, float xShift, const float* y, float base, float* out,
                std::size_t count) {
  envelopeYsOf(rippleEnvelope, x, xShift, y, base, out, count);
}

void RippledCopies::setPattern(const float* scaled, std::size_t count, float xShift) {
  const bool scaledKept =
      scaled_.size() == count && (count == 0 || std::memcmp(scaled, scaled_.data(), count * sizeof *scaled) == 0);
  if (!scaledKept) scaled_.assign(scaled, scaled + count);
  const RippleEnvelope& e = rippleEnvelope;
  const bool edgesKept = e.topType == envelope_.topType && e.topInversion == envelope_.topInversion &&
                         e.topWaveNumber == envelope_.topWaveNumber && e.bottomType == envelope_.bottomType &&
                         e.bottomInversion == envelope_.bottomInversion &&
                         e.bottomWaveNumber == envelope_.bottomWaveNumber;
  if (!(scaledKept && edgesKept && std::memcmp(&xShift, &xShift_, sizeof xShift) == 0)) keptStarts_.clear();
  envelope_ = e;
  xShift_ = xShift;
  shareWaves(edgeSettings(envelope_, reTop), scaled_, scaledKept, waves_[0]);
  shareWaves(edgeSettings(envelope_, reBottom), scaled_, scaledKept, waves_[1]);
  startX_ = 0;
  waves_[0].copyNear = waves_[1].copyNear = false;
  copy_ = -1;
  keeps_ = false;
}

void RippledCopies::setCopyStart(float startX) {
  startX_ = startX;
  shareCopyWave(edgeSettings(envelope_, reTop), startX, xShift_, waves_[0]);
  shareCopyWave(edgeSettings(envelope_, reBottom), startX, xShift_, waves_[1]);
  ++copy_;
  keepCopy();
}

void RippledCopies::keepCopy() {
  const std::size_t count = scaled_.size(), copy = static_cast<std::size_t>(copy_);
  keeps_ = sharesWaves() && (copy + 1) * count <= kMostKeptValues;
  if (!keeps_) return;
  if (keptStarts_.size() <= copy) keptStarts_.resize(copy + 1, std::numeric_limits<float>::quiet_NaN());
  for (int e = 0; e < 2; ++e) {
    if (waves_[e].smooth && keptValues_[e].size() < (copy + 1) * count) keptValues_[e].resize((copy + 1) * count);
  }
  // (A copy that shares its waves starts at a finite x.)
  if (std::memcmp(&keptStarts_[copy], &startX_, sizeof startX_) == 0) return;
  // Another copy was kept here: none of its values hold.
  keptStarts_[copy] = startX_;
  for (int e = 0; e < 2; ++e) {
    if (!waves_[e].smooth) continue;
    const auto values = keptValues_[e].begin() + static_cast<std::ptrdiff_t>(copy * count);
    std::fill(values, values + static_cast<std::ptrdiff_t>(count), std::numeric_limits<float>::quiet_NaN());
  }
}

bool RippledCopies::sharesWaves() const {
  const auto shares = [](std::int32_t type, const SharedWaves& waves) {
    return type == rtNormal || (waves.smooth && waves.copyNear);
  };
  return (waves_[0].smooth || waves_[1].smooth) && shares(envelope_.topType, waves_[0]) &&
         shares(envelope_.bottomType, waves_[1]);
}

void RippledCopies::place(std::size_t first, std::size_t count, const float* placedY, float base, float* x,
                          float* y) {
  const float* const points = scaled_.data() + first;
  if (!sharesWaves()) {
    for (std::size_t i = 0; i < count; ++i) x[i] = points[i] + startX_;
    envelopeYsOf(envelope_, x, xShift_, placedY, base, y, count);
    return;
  }
  const EdgeSettings edges[2] = {edgeSettings(envelope_, reTop), edgeSettings(envelope_, reBottom)};
  float unkept[2][kBatch];
  for (std::size_t from = 0; from < count; from += kBatch) {
    KeptValues kept{{unkept[0], unkept[1]}, false};
    if (keeps_) {
      const std::size_t at = static_cast<std::size_t>(copy_) * scaled_.size() + first + from;
      kept.readBack = true;
      for (int e = 0; e < 2; ++e) {
        if (!waves_[e].smooth) continue;
        kept.values[e] = keptValues_[e].data() + at;
        kept.readBack &= !std::isnan(*kept.values[e]);
      }
    }
    placeSharedCopyPoints(edges, waves_, first + from, kept,
                          {points + from, startX_, xShift_, placedY + from, envelope_.height, base, x + from,
                           y + from, std::min(kBatch, count - from)});
  }
}

float envelopeValue(float x, std::int32_t edge) { return edgeSettings(edge).valueAt(x); }

void selectQuiltFeature(const std::string& name) {
  QuiltWindowControls& window = quiltWindow;
  window.cmbFeatures.Text = name;
  const auto showPanels = [&](bool envelopes, bool repeats, bool triangles) {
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
