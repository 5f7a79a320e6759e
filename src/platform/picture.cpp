#include "platform/picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace farnolia {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Coordinates beyond this many pixels are clipped before they reach the rasteriser.
constexpr double kFarPixels = 1.0e5;

QColor toQColor(RgbColor color) { return QColor(redOf(color), greenOf(color), blueOf(color)); }

RgbColor fromQRgb(QRgb pixel) { return rgb(qRed(pixel), qGreen(pixel), qBlue(pixel)); }

bool allFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

int pixelIndex(double p) { return static_cast<int>(std::floor(std::clamp(p, -kFarPixels, kFarPixels))); }

QPen linePen(RgbColor color, int drawWidth) {
  QPen pen(toQColor(color), drawWidth > 1 ? drawWidth : 0);  // 0: one-pixel cosmetic pen
  pen.setCapStyle(drawWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Clips the segment to a box far around the device, so that huge coordinates stay exact enough.
bool clipToFarBox(double& x1, double& y1, double& x2, double& y2, int width, int height) {
  const double lo = -kFarPixels / 10, hiX = width + kFarPixels / 10, hiY = height + kFarPixels / 10;
  const auto inBox = [&](double x, double y) { return x >= lo && x <= hiX && y >= lo && y <= hiY; };
  if (inBox(x1, y1) && inBox(x2, y2)) return true;
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double sx = x1, sy = y1;
  x1 = sx + t0 * dx;
  y1 = sy + t0 * dy;
  x2 = sx + t1 * dx;
  y2 = sy + t1 * dy;
  return true;
}

QString toQString(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Angle in (0, 2 pi]: the counter-clockwise sweep from start to end; equal angles give a full turn.
double sweepOf(double startAngle, double endAngle) {
  double sweep = std::fmod(endAngle - startAngle, kTwoPi);
  if (sweep <= 0) sweep += kTwoPi;
  return sweep;
}

std::int64_t ceilDiv(std::int64_t num, std::int64_t den) { return num >= 0 ? (num + den - 1) / den : -(-num / den); }

// The part of a one-pixel line from a to b that lies in [0, width) x [0, height); b itself is
// left out (so joined lines meet once). The line takes one pixel per step along its longer axis
// (u); the other coordinate (v) is the exact one rounded half up: at step i from a it has moved
// floor((2 i rise + run) / (2 run)) pixels. The steps outside the area are skipped
// arithmetically, so a long line costs only its visible pixels.
struct LineWalk {
  bool xMajor;
  int u, v, uStep, vStep;
  std::int64_t count;      // visible steps
  std::int64_t rise, run;  // pixels along the shorter and the longer axis
  std::int64_t remainder;  // of 2 i rise + run over 2 run at the first visible step
};

std::optional<LineWalk> visibleLine(QPoint a, QPoint b, int width, int height) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t run = std::max(std::abs(dx), std::abs(dy));
  const std::int64_t rise = std::min(std::abs(dx), std::abs(dy));
  if (run == 0) return std::nullopt;
  const int u0 = xMajor ? a.x() : a.y(), v0 = xMajor ? a.y() : a.x();
  const int su = (xMajor ? dx : dy) < 0 ? -1 : 1, sv = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int uSize = xMajor ? width : height, vSize = xMajor ? height : width;

  std::int64_t first = 0, last = run - 1;
  const auto inArea = [&](QPoint p) { return p.x() >= 0 && p.x() < width && p.y() >= 0 && p.y() < height; };
  if (!inArea(a) || !inArea(b)) {
    first = std::max<std::int64_t>(first, su > 0 ? -u0 : u0 - (uSize - 1));
    last = std::min<std::int64_t>(last, su > 0 ? uSize - 1 - u0 : u0);
    // The moves of v that keep it inside.
    const std::int64_t lowMove = sv > 0 ? -v0 : v0 - (vSize - 1), highMove = sv > 0 ? vSize - 1 - v0 : v0;
    if (highMove < 0) return std::nullopt;
    if (rise == 0) {
      if (lowMove > 0) return std::nullopt;
    } else {
      if (lowMove > 0) first = std::max(first, ceilDiv(2 * run * lowMove - run, 2 * rise));
      last = std::min(last, ceilDiv(2 * run * (highMove + 1) - run, 2 * rise) - 1);
    }
    if (first > last) return std::nullopt;
  }
  const std::int64_t numerator = 2 * first * rise + run;
  const int moved = first == 0 ? 0 : static_cast<int>(numerator / (2 * run));
  return LineWalk{xMajor, u0 + su * static_cast<int>(first), v0 + sv * moved, su, sv, last - first + 1, rise, run,
                  first == 0 ? run : numerator % (2 * run)};
}

// Calls plot(x, y) for each pixel of the walk.
template <class Plot>
void walkLine(LineWalk line, Plot&& plot) {
  for (std::int64_t i = 0; i < line.count; ++i) {
    if (line.xMajor) plot(line.u, line.v);
    else plot(line.v, line.u);
    line.u += line.uStep;
    line.remainder += 2 * line.rise;
    if (line.remainder >= 2 * line.run) {
      line.remainder -= 2 * line.run;
      line.v += line.vStep;
    }
  }
}

// The same walk straight on the pixels of an RGB32 image, `apply` taking each pixel by
// reference: the address moves by whole rows and columns and the step along the shorter axis is
// chosen without a branch, which short lines (a pixel or two) would mostly mispredict.
template <class Apply>
void walkPixels(const LineWalk& line, uchar* bits, qsizetype stride, Apply&& apply) {
  const int x = line.xMajor ? line.u : line.v, y = line.xMajor ? line.v : line.u;
  const qsizetype pixelBytes = static_cast<qsizetype>(sizeof(QRgb));
  const qsizetype uBytes = line.xMajor ? line.uStep * pixelBytes : line.uStep * stride;
  const qsizetype vBytes = line.xMajor ? line.vStep * stride : line.vStep * pixelBytes;
  uchar* at = bits + y * stride + x * pixelBytes;
  const std::int64_t twoRise = 2 * line.rise, twoRun = 2 * line.run;
  std::int64_t remainder = line.remainder;
  for (std::int64_t i = 0; i < line.count; ++i) {
    apply(*reinterpret_cast<QRgb*>(at));
    remainder += twoRise;
    const bool stepV = remainder >= twoRun;
    remainder -= stepV ? twoRun : 0;
    at += uBytes + (stepV ? vBytes : 0);
  }
}

// The same walk for a line whose two ends lie inside the image, where nothing is clipped; a == b
// draws nothing. Most lines of a fine drawing take a pixel or two: those are written without a
// loop, whose exit would mostly be mispredicted, a line of one pixel writing its second to
// `spare` instead.
template <class Apply>
void walkInsidePixels(QPoint a, QPoint b, uchar* bits, qsizetype stride, QRgb& spare, Apply&& apply) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int runX = std::abs(dx), runY = std::abs(dy);
  const int run = std::max(runX, runY);
  if (run == 0) return;
  uchar* at = bits + a.y() * stride + a.x() * qsizetype{sizeof(QRgb)};
  apply(*reinterpret_cast<QRgb*>(at));
  // A step towards b along each axis (none along an axis b is level on), worked out without a
  // branch: a zigzag turns too often for one to be predicted.
  const qsizetype xBytes = ((dx > 0) - (dx < 0)) * qsizetype{sizeof(QRgb)};
  const qsizetype yBytes = ((dy > 0) - (dy < 0)) * stride;
  if (run <= 2) {
    // The second step of a walk two steps long moves on both axes, unless b is level with a
    // (the remainder run + 2 rise reaches 2 run once rise is 1).
    QRgb* const second = reinterpret_cast<QRgb*>(at + xBytes + yBytes);
    apply(*(run == 2 ? second : &spare));
    return;
  }
  const bool xMajor = runX >= runY;
  const int rise = xMajor ? runY : runX;
  const qsizetype uBytes = xMajor ? xBytes : yBytes, vBytes = xMajor ? yBytes : xBytes;
  // As walkPixels: the remainder starts at run and grows by 2 rise a step.
  int remainder = run;
  for (int i = 1; i < run; ++i) {
    remainder += 2 * rise;
    const bool stepV = remainder >= 2 * run;
    remainder -= stepV ? 2 * run : 0;
    at += uBytes + (stepV ? vBytes : 0);
    apply(*reinterpret_cast<QRgb*>(at));
  }
}

int sixteenthsOfDegree(double radians) { return static_cast<int>(std::lround(radians * 180.0 / std::numbers::pi * 16.0)); }

}  // namespace

RgbColor rgb(int r, int g, int b) {
  return static_cast<RgbColor>((std::clamp(r, 0, 255)) | (std::clamp(g, 0, 255) << 8) | (std::clamp(b, 0, 255) << 16));
}
int redOf(RgbColor color) { return color & 0xFF; }
int greenOf(RgbColor color) { return (color >> 8) & 0xFF; }
int blueOf(RgbColor color) { return (color >> 16) & 0xFF; }

// ---------------------------------------------------------------------------------------------
// DrawSurface

DrawSurface::~DrawSurface() = default;

void DrawSurface::Scale(double x1, double y1, double x2, double y2) {
  ScaleLeft = x1;
  ScaleTop = y1;
  ScaleWidth = x2 - x1;
  ScaleHeight = y2 - y1;
}

void DrawSurface::resetScale() {
  ScaleLeft = 0;
  ScaleTop = 0;
  ScaleWidth = pixelWidth();
  ScaleHeight = pixelHeight();
}

double DrawSurface::toPixelX(double x) const {
  if (ScaleWidth == 0) return std::nan("");
  return (x - ScaleLeft) * (pixelWidth() / ScaleWidth);
}
double DrawSurface::toPixelY(double y) const {
  if (ScaleHeight == 0) return std::nan("");
  return (y - ScaleTop) * (pixelHeight() / ScaleHeight);
}
double DrawSurface::toUserX(double px) const { return ScaleLeft + px * ScaleWidth / std::max(1, pixelWidth()); }
double DrawSurface::toUserY(double py) const { return ScaleTop + py * ScaleHeight / std::max(1, pixelHeight()); }

double DrawSurface::twipsToUserX(double twips) const { return twips / twipsPerPixel() * ScaleWidth / std::max(1, pixelWidth()); }
double DrawSurface::twipsToUserY(double twips) const { return twips / twipsPerPixel() * ScaleHeight / std::max(1, pixelHeight()); }
double DrawSurface::userToTwipsX(double user) const {
  return ScaleWidth == 0 ? 0.0 : user * pixelWidth() / ScaleWidth * twipsPerPixel();
}
double DrawSurface::userToTwipsY(double user) const {
  return ScaleHeight == 0 ? 0.0 : user * pixelHeight() / ScaleHeight * twipsPerPixel();
}

void DrawSurface::startRecording() { recording_ = true; }
void DrawSurface::stopRecording() { recording_ = false; }

int DrawSurface::countCalls(const std::string& op) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const DrawCall& c) { return c.op == op; }));
}

const DrawCall* DrawSurface::lastCall(const std::string& op) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}

void DrawSurface::record(DrawCall call) {
  if (recording_) calls_.push_back(std::move(call));
}

DrawCall DrawSurface::makeCall(const char* op, std::vector<double> args, RgbColor color) const {
  DrawCall call;
  call.op = op;
  call.args = std::move(args);
  call.color = color;
  call.drawWidth = DrawWidth;
  call.drawMode = DrawMode;
  return call;
}

double DrawSurface::fontPixelSize() const { return FontSize * (kTwipsPerInch / 72.0) / twipsPerPixel(); }

void DrawSurface::Line(double x1, double y1, double x2, double y2, RgbColor color) {
  recordCall("Line", {x1, y1, x2, y2}, color);
  CurrentX = x2;
  CurrentY = y2;
  if (ScaleWidth == 0 || ScaleHeight == 0) return;
  // As toPixelX and toPixelY, with the device size and the scale factors worked out once.
  const int deviceWidth = pixelWidth(), deviceHeight = pixelHeight();
  const double sx = deviceWidth / ScaleWidth, sy = deviceHeight / ScaleHeight;
  double px1 = (x1 - ScaleLeft) * sx, px2 = (x2 - ScaleLeft) * sx;
  double py1 = (y1 - ScaleTop) * sy, py2 = (y2 - ScaleTop) * sy;
  if (!allFinite({px1, py1, px2, py2})) return;
  if (!clipToFarBox(px1, py1, px2, py2, deviceWidth, deviceHeight)) return;
  const QPoint a(pixelIndex(px1), pixelIndex(py1)), b(pixelIndex(px2), pixelIndex(py2));
  const int width = DrawWidth;
  if (width <= 1) {
    drawThinLine(a, b, color);
    return;
  }
  const QRect bounds = QRect(a, b).normalized().adjusted(-width - 1, -width - 1, width + 1, width + 1);
  paint(bounds, [&](QPainter& p) {
    p.setPen(linePen(color, width));
    p.drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
  });
}

void DrawSurface::drawThinLine(QPoint from, QPoint to, RgbColor color) {
  paint(QRect(from, to).normalized().adjusted(-2, -2, 2, 2), [&](QPainter& p) {
    p.setPen(linePen(color, 1));
    if (!pixelExact()) {
      p.drawLine(from, to);
      return;
    }
    if (const auto line = visibleLine(from, to, pixelWidth(), pixelHeight()))
      walkLine(*line, [&](int x, int y) { p.drawPoint(x, y); });
  });
}

void DrawSurface::LineTo(double x2, double y2, RgbColor color) { Line(CurrentX, CurrentY, x2, y2, color); }

void DrawSurface::Polyline(std::span<const UserPoint> points, RgbColor color, RgbColor oddColor) {
  const auto lineByLine = [&] {
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
      Line(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, k % 2 == 0 ? color : oddColor);
  };
  if (points.size() < 2) return;
  if (recording_ || DrawWidth > 1 || ScaleWidth == 0 || ScaleHeight == 0) {
    lineByLine();
    return;
  }
  // As Line maps an end, once per point. When every point lies in the box that Line clips to,
  // no line is clipped; otherwise each line takes its own way through Line.
  const PixelGrid grid(*this);
  polylinePixels_.resize(points.size());
  bool near = true;
  QPoint* const pixels = polylinePixels_.data();
  const bool onDevice = grid.allPixelsOnDevice(points, pixels);
  if (!onDevice) {
    // No early way out, so the loop stays straight.
    for (std::size_t k = 0; k < points.size(); ++k) near &= grid.nearPixel(points[k], pixels[k]);
  }
  if (!near) {
    lineByLine();
    return;
  }
  CurrentX = points.back().x;
  CurrentY = points.back().y;
  drawThinPolyline(polylinePixels_, color, oddColor, onDevice);
}

void DrawSurface::Polyline(std::span<const UserPoint> points, std::span<const QPoint> pixels, RgbColor color,
                           bool onDevice) {
  if (points.size() < 2) return;
  if (recording_ || DrawWidth > 1 || ScaleWidth == 0 || ScaleHeight == 0) {
    Polyline(points, color);
    return;
  }
  CurrentX = points.back().x;
  CurrentY = points.back().y;
  drawThinPolyline(pixels, color, color, onDevice);
}

DrawSurface::PixelGrid::PixelGrid(const DrawSurface& surface) {
  if (surface.ScaleWidth == 0 || surface.ScaleHeight == 0) return;  // no point is near
  const int width = surface.pixelWidth(), height = surface.pixelHeight();
  left_ = surface.ScaleLeft;
  top_ = surface.ScaleTop;
  sx_ = width / surface.ScaleWidth;
  sy_ = height / surface.ScaleHeight;
  lo_ = -kFarPixels / 10;
  hiX_ = width + kFarPixels / 10;
  hiY_ = height + kFarPixels / 10;
  width_ = width;
  height_ = height;
}

namespace {

// The largest float no greater than `value`: a float is at most it when it is at most `value`.
float floatAtMost(double value) {
  const float f = static_cast<float>(value);
  return f > value ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

std::size_t DrawSurface::PixelGrid::pixelChangesInBox(const float* x, const float* y, std::size_t count,
                                                      UserPoint corner, QPoint& pixel, std::uint64_t& changes,
                                                      int* pixelX, int* pixelY) const {
  count = std::min<std::size_t>(count, 64);
  // Kept here rather than behind the references, which the stores of the pixels might reach.
  std::uint64_t found = 0;
  QPoint last = pixel;
  std::size_t k = 0;
#if defined(__SSE2__)
  // Groups of 16 points, four at a time, the box tested once a group; the loop below takes the
  // rest, and the group with the first point outside.
  const __m128 zero = _mm_setzero_ps(), right = _mm_set1_ps(floatAtMost(corner.x)),
               bottom = _mm_set1_ps(floatAtMost(corner.y));
  const __m128d left = _mm_set1_pd(left_), top = _mm_set1_pd(top_), sx = _mm_set1_pd(sx_), sy = _mm_set1_pd(sy_);
  // Four floats to their pixels, by truncation as pixelRightBelow.
  const auto toPixels = [](__m128 user, __m128d origin, __m128d scale) {
    const __m128d low = _mm_cvtps_pd(user), high = _mm_cvtps_pd(_mm_movehl_ps(user, user));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(low, origin), scale)),
                              _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(high, origin), scale)));
  };
  // The pixels of the four points before, the last one in the top place.
  __m128i xBefore = _mm_set1_epi32(pixel.x()), yBefore = _mm_set1_epi32(pixel.y());
  for (; k + 16 <= count; k += 16) {
    __m128 inBox = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128i groupX = xBefore, groupY = yBefore;
    std::uint64_t groupChanges = 0;
    for (std::size_t q = 0; q < 16; q += 4) {
      const __m128 fx = _mm_loadu_ps(x + k + q), fy = _mm_loadu_ps(y + k + q);
      // A NaN fails; a point outside goes to 0, so that every conversion is defined.
      const __m128 quadInBox = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(fx, zero), _mm_cmple_ps(fx, right)),
                                          _mm_and_ps(_mm_cmpge_ps(fy, zero), _mm_cmple_ps(fy, bottom)));
      inBox = _mm_and_ps(inBox, quadInBox);
      const __m128i ix = toPixels(_mm_and_ps(fx, quadInBox), left, sx), iy = toPixels(_mm_and_ps(fy, quadInBox), top, sy);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixelX + k + q), ix);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixelY + k + q), iy);
      // Each point's pixel beside the one of the point before it.
      const __m128i xPrevious = _mm_or_si128(_mm_slli_si128(ix, 4), _mm_srli_si128(groupX, 12));
      const __m128i yPrevious = _mm_or_si128(_mm_slli_si128(iy, 4), _mm_srli_si128(groupY, 12));
      const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(ix, xPrevious), _mm_cmpeq_epi32(iy, yPrevious));
      groupChanges |= static_cast<std::uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 0xF) << q;
      groupX = ix;
      groupY = iy;
    }
    if (_mm_movemask_ps(inBox) != 0xF) break;
    found |= groupChanges << k;
    xBefore = groupX;
    yBefore = groupY;
  }
  if (k > 0) last = QPoint(_mm_cvtsi128_si32(_mm_srli_si128(xBefore, 12)), _mm_cvtsi128_si32(_mm_srli_si128(yBefore, 12)));
#endif
  for (; k < count; ++k) {
    const UserPoint p{x[k], y[k]};
    if (!(p.x >= 0 && p.x <= corner.x && p.y >= 0 && p.y <= corner.y)) break;
    const QPoint next = pixelRightBelow(p);
    found |= static_cast<std::uint64_t>(next != last) << k;
    last = next;
    pixelX[k] = next.x();
    pixelY[k] = next.y();
  }
  pixel = last;
  changes = found;
  return k;
}

bool DrawSurface::PixelGrid::allPixelsOnDevice(std::span<const UserPoint> points, QPoint* pixels) const {
  bool onDevice = true;
  std::size_t k = 0;
#if defined(__SSE2__)
  // A point at a time, its x and y side by side, as the loop below maps each: the two
  // truncated values are the pixel's x and y, in a QPoint's order.
  static_assert(std::bit_cast<std::array<int, 2>>(QPoint(1, 2)) == std::array<int, 2>{1, 2}, "a QPoint is x then y");
  const __m128d zero = _mm_setzero_pd(), origin = _mm_set_pd(top_, left_), scale = _mm_set_pd(sy_, sx_),
                size = _mm_set_pd(height_, width_);
  __m128d allOn = _mm_castsi128_pd(_mm_set1_epi32(-1));
  for (; k < points.size(); ++k) {
    const __m128d p = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&points[k].x), origin), scale);
    allOn = _mm_and_pd(allOn, _mm_and_pd(_mm_cmpge_pd(p, zero), _mm_cmplt_pd(p, size)));
    // Defined for every value (one out of range or a NaN gives INT_MIN); the pixels only count
    // when every point is on the device.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + k), _mm_cvttpd_epi32(p));
  }
  onDevice = _mm_movemask_pd(allOn) == 3;
#endif
  for (; k < points.size(); ++k) {
    const double px = (points[k].x - left_) * sx_, py = (points[k].y - top_) * sy_;
    onDevice &= px >= 0 && px < width_ && py >= 0 && py < height_;
    // Kept on the device, so that the conversion is defined for any point (a NaN goes to 0);
    // there truncation is the floor.
    const double bx = std::min(width_, std::max(0.0, px)), by = std::min(height_, std::max(0.0, py));
    pixels[k] = QPoint(static_cast<int>(bx), static_cast<int>(by));
  }
  return onDevice;
}

void DrawSurface::drawThinPolyline(std::span<const QPoint> pixels, RgbColor color, RgbColor oddColor, bool) {
  for (std::size_t k = 0; k + 1 < pixels.size(); ++k) drawThinLine(pixels[k], pixels[k + 1], k % 2 == 0 ? color : oddColor);
}

void DrawSurface::Box(double x1, double y1, double x2, double y2, RgbColor color) {
  recordCall("Box", {x1, y1, x2, y2}, color);
  CurrentX = x2;
  CurrentY = y2;
  const double px1 = toPixelX(x1), py1 = toPixelY(y1), px2 = toPixelX(x2), py2 = toPixelY(y2);
  if (!allFinite({px1, py1, px2, py2})) return;
  const QRect rect = QRect(QPoint(pixelIndex(px1), pixelIndex(py1)), QPoint(pixelIndex(px2), pixelIndex(py2))).normalized();
  const int width = DrawWidth;
  const bool filled = FillStyle == 0;
  const RgbColor fill = FillColor;
  paint(rect.adjusted(-width - 1, -width - 1, width + 1, width + 1), [&](QPainter& p) {
    if (filled) p.fillRect(rect, toQColor(fill));
    QPen pen = linePen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (width > 1)
      p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    else
      p.drawRect(rect.adjusted(0, 0, -1, -1));
  });
}

void DrawSurface::FilledBox(double x1, double y1, double x2, double y2, RgbColor color) {
  recordCall("FilledBox", {x1, y1, x2, y2}, color);
  CurrentX = x2;
  CurrentY = y2;
  const double px1 = toPixelX(x1), py1 = toPixelY(y1), px2 = toPixelX(x2), py2 = toPixelY(y2);
  if (!allFinite({px1, py1, px2, py2})) return;
  const QRect rect = QRect(QPoint(pixelIndex(px1), pixelIndex(py1)), QPoint(pixelIndex(px2), pixelIndex(py2))).normalized();
  paint(rect, [&](QPainter& p) { p.fillRect(rect, toQColor(color)); });
}

void DrawSurface::Circle(double cx, double cy, double radius, RgbColor color) {
  recordCall("Circle", {cx, cy, radius}, color);
  CurrentX = cx;
  CurrentY = cy;
  const double pcx = toPixelX(cx), pcy = toPixelY(cy), pr = std::abs(toPixelX(ScaleLeft + radius));
  if (!allFinite({pcx, pcy, pr})) return;
  const QPoint centre(pixelIndex(pcx), pixelIndex(pcy));
  const int r = pixelIndex(std::round(pr));
  const int width = DrawWidth;
  const bool filled = FillStyle == 0;
  const RgbColor fill = FillColor;
  const QRect bounds(centre.x() - r - width - 1, centre.y() - r - width - 1, 2 * (r + width + 1) + 1, 2 * (r + width + 1) + 1);
  paintShape(bounds, centre, ShapeKey{r, width, color, filled ? fill : 0, filled}, [&](QPainter& p, QPoint at) {
    p.setPen(linePen(color, width));
    p.setBrush(filled ? QBrush(toQColor(fill)) : QBrush(Qt::NoBrush));
    p.drawEllipse(at, r, r);
  });
}

void DrawSurface::paintShape(const QRect& bounds, QPoint anchor, const ShapeKey&,
                             const std::function<void(QPainter&, QPoint anchor)>& draw) {
  paint(bounds, [&](QPainter& p) { draw(p, anchor); });
}

void DrawSurface::Circle(double cx, double cy, double radius, RgbColor color, double startAngle, double endAngle,
                         double aspect) {
  recordCall("Arc", {cx, cy, radius, startAngle, endAngle, aspect}, color);
  CurrentX = cx;
  CurrentY = cy;
  const double pcx = toPixelX(cx), pcy = toPixelY(cy), pr = std::abs(toPixelX(ScaleLeft + radius));
  if (!allFinite({pcx, pcy, pr, startAngle, endAngle, aspect}) || aspect <= 0) return;
  const double rx = aspect > 1 ? pr / aspect : pr;
  const double ry = aspect > 1 ? pr : pr * aspect;
  const QPoint centre(pixelIndex(pcx), pixelIndex(pcy));
  const int irx = pixelIndex(std::round(rx)), iry = pixelIndex(std::round(ry));
  const int start = sixteenthsOfDegree(std::fmod(startAngle, kTwoPi));
  const int span = sixteenthsOfDegree(sweepOf(startAngle, endAngle));
  const int width = DrawWidth;
  const QRect bounds(centre.x() - irx - width - 1, centre.y() - iry - width - 1, 2 * (irx + width + 1) + 1,
                     2 * (iry + width + 1) + 1);
  // Qt's arc angles already count counter-clockwise as seen on the screen.
  paint(bounds, [&](QPainter& p) {
    p.setPen(linePen(color, width));
    p.drawArc(QRect(centre.x() - irx, centre.y() - iry, 2 * irx, 2 * iry), start, span);
  });
}

void DrawSurface::PSet(double x, double y, RgbColor color) {
  recordCall("PSet", {x, y}, color);
  CurrentX = x;
  CurrentY = y;
  const double px = toPixelX(x), py = toPixelY(y);
  if (!allFinite({px, py})) return;
  const QPoint at(pixelIndex(px), pixelIndex(py));
  const int width = DrawWidth;
  paint(QRect(at, at).adjusted(-width, -width, width, width), [&](QPainter& p) {
    if (width <= 1) {
      p.fillRect(QRect(at, at), toQColor(color));
      return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(color));
    p.drawEllipse(QPointF(at) + QPointF(0.5, 0.5), width / 2.0, width / 2.0);
  });
}

namespace {

QFont fontOf(int pixelSize, bool bold) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The runs of pixels a drawing covers on a clear mask of `size`, drawn as paint draws for an XOR
// (opaque pens, aliased, so that a covered pixel has its pen's colour); `opaque` tells whether
// every covered pixel is fully so (a drawing in copy mode then sets exactly these pixels).
std::vector<StampRun> coveredRuns(QSize size, const std::function<void(QPainter&)>& draw, bool& opaque) {
  QImage mask(size, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    draw(p);
  }
  std::vector<StampRun> runs;
  opaque = true;
  for (int y = 0; y < mask.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < mask.width();) {
      const QRgb colour = in[x];
      int end = x + 1;
      while (end < mask.width() && in[end] == colour) ++end;
      if (qAlpha(colour) != 0) {
        opaque &= qAlpha(colour) == 255;
        runs.push_back(
            {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(end - x), colour});
      }
      x = end;
    }
  }
  return runs;
}

}  // namespace

// The pixels of a text in one colour with its top-left pixel at `topLeft` of its bounds.
struct TextStamp {
  RgbColor color = 0;
  QSize size;
  QPoint topLeft;
  bool opaque = true;
  std::vector<StampRun> runs;
};

// A text drawn or measured in a face: its width (pixels), its pixels in the colours drawn.
struct KeptText {
  double width = 0;
  std::vector<TextStamp> stamps;
};

// The surfaces' text in one font: the font, its metrics, and the widths and pixels of the texts
// drawn in it, kept while the application's font stays the same. A view numbers thousands of
// sections, and making the font and its metrics and shaping the text again cost many times what
// putting its pixels down does. Drawing runs on the GUI thread only.
struct TextFace {
  TextFace(int size, bool isBold) : pixelSize(size), bold(isBold), font(fontOf(size, isBold)), metrics(font) {}

  // Measured on first use; a reference holds until the next call.
  KeptText& text(const std::string& text);
  const TextStamp& stampFor(KeptText& text, RgbColor color, QSize size, QPoint topLeft,
                        const std::function<void(QPainter&, QPoint topLeft)>& draw);

  const int pixelSize;
  const bool bold;
  const QFont font;
  const QFontMetricsF metrics;

 private:
  std::unordered_map<std::string, KeptText> texts_;
  std::size_t stampedRuns_ = 0;
};

namespace {

// Texts a face keeps, and runs of stamps it keeps (12 bytes each); past either, it starts
// afresh.
constexpr std::size_t kTextsKept = 1 << 15;
constexpr std::size_t kStampedRunsKept = 1 << 20;
// Faces kept (a program draws its text in a few sizes).
constexpr std::size_t kFacesKept = 8;

struct TextFaces {
  QFont applicationFont;  // the one the faces were made from
  std::vector<std::unique_ptr<TextFace>> faces;
};
TextFaces* textFaces = nullptr;

// Fonts are let go with the application, before the font system is.
void dropTextFaces() {
  delete textFaces;
  textFaces = nullptr;
}

// The face at the font size (pixels, rounded to whole ones, at least 1). A new face may drop the
// others: a reference holds until the next call.
TextFace& textFace(double pixelSize, bool bold) {
  const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
  if (textFaces == nullptr) {
    textFaces = new TextFaces;
    qAddPostRoutine(dropTextFaces);
  }
  std::vector<std::unique_ptr<TextFace>>& faces = textFaces->faces;
  const QFont application;  // a default font is the application's
  if (!(application == textFaces->applicationFont)) {
    faces.clear();
    textFaces->applicationFont = application;
  }
  for (const std::unique_ptr<TextFace>& face : faces) {
    if (face->pixelSize == size && face->bold == bold) return *face;
  }
  if (faces.size() >= kFacesKept) faces.clear();
  faces.push_back(std::make_unique<TextFace>(size, bold));
  return *faces.back();
}

}  // namespace

KeptText& TextFace::text(const std::string& text) {
  if (const auto found = texts_.find(text); found != texts_.end()) return found->second;
  if (texts_.size() >= kTextsKept) {
    texts_.clear();
    stampedRuns_ = 0;
  }
  return texts_.emplace(text, KeptText{metrics.horizontalAdvance(QString::fromStdString(text)), {}}).first->second;
}

const TextStamp& TextFace::stampFor(KeptText& text, RgbColor color, QSize size, QPoint topLeft,
                                    const std::function<void(QPainter&, QPoint topLeft)>& draw) {
  std::vector<TextStamp>& stamps = text.stamps;
  for (const TextStamp& stamp : stamps) {
    if (stamp.color == color && stamp.size == size && stamp.topLeft == topLeft) return stamp;
  }
  TextStamp stamp{color, size, topLeft, true, {}};
  stamp.runs = coveredRuns(size, [&](QPainter& p) { draw(p, topLeft); }, stamp.opaque);
  if (stampedRuns_ + stamp.runs.size() > kStampedRunsKept) {
    for (auto& [key, kept] : texts_) kept.stamps.clear();  // the texts and their widths stay
    stampedRuns_ = 0;
  }
  stampedRuns_ += stamp.runs.size();
  stamps.push_back(std::move(stamp));
  return stamps.back();
}

void DrawSurface::Print(const std::string& text) {
  DrawCall call = makeCall("Print", {CurrentX, CurrentY}, ForeColor);
  call.text = text;
  record(std::move(call));
  const double px = toPixelX(CurrentX), py = toPixelY(CurrentY);
  const double lineHeight = TextHeight(text);
  CurrentX = ScaleLeft;
  CurrentY += lineHeight;
  if (!allFinite({px, py})) return;
  TextFace& face = textFace(fontPixelSize(), FontBold);
  KeptText& kept = face.text(text);
  const QPoint topLeft(pixelIndex(px), pixelIndex(py));
  const QRect bounds(topLeft.x() - 2, topLeft.y() - 2, static_cast<int>(std::ceil(kept.width)) + 4 + face.pixelSize,
                     static_cast<int>(std::ceil(face.metrics.height())) + 4);
  const RgbColor color = ForeColor;
  const double ascent = face.metrics.ascent();
  paintText(bounds, topLeft, face, kept, color, [&](QPainter& p, QPoint at) {
    p.setFont(face.font);
    p.setPen(toQColor(color));
    p.drawText(QPointF(at.x(), at.y() + ascent), QString::fromStdString(text));
  });
}

void DrawSurface::paintText(const QRect& bounds, QPoint topLeft, TextFace&, KeptText&, RgbColor,
                            const std::function<void(QPainter&, QPoint topLeft)>& draw) {
  paint(bounds, [&](QPainter& p) { draw(p, topLeft); });
}

double DrawSurface::TextWidth(const std::string& text) const {
  return textFace(fontPixelSize(), FontBold).text(text).width * ScaleWidth / std::max(1, pixelWidth());
}

double DrawSurface::TextHeight(const std::string&) const {
  return textFace(fontPixelSize(), FontBold).metrics.height() * ScaleHeight / std::max(1, pixelHeight());
}

// ---------------------------------------------------------------------------------------------
// Picture

Picture::Picture() : Picture(1, 1) {}

Picture::Picture(int widthPixels, int heightPixels) {
  QImage blank(std::max(1, widthPixels), std::max(1, heightPixels), QImage::Format_RGB32);
  blank.fill(toQColor(BackColor));
  adoptImage(std::move(blank));
  resetScale();
}

void Picture::adoptImage(QImage image) {
  image_ = std::move(image);
  width_ = image_.width();
  height_ = image_.height();
}

void Picture::resize(int widthPixels, int heightPixels) {
  widthPixels = std::max(1, widthPixels);
  heightPixels = std::max(1, heightPixels);
  if (widthPixels == image_.width() && heightPixels == image_.height()) return;
  const bool pixelScale = ScaleLeft == 0 && ScaleTop == 0 && ScaleWidth == image_.width() && ScaleHeight == image_.height();
  QImage resized(widthPixels, heightPixels, QImage::Format_RGB32);
  resized.fill(toQColor(BackColor));
  {
    QPainter p(&resized);
    p.drawImage(0, 0, image_);
  }
  adoptImage(std::move(resized));
  screen_ = QImage();
  if (pixelScale) resetScale();
  changed();
}

void Picture::Cls() {
  recordCall("Cls", {}, BackColor);
  CurrentX = 0;
  CurrentY = 0;
  screen_ = QImage();
  if (AutoRedraw) {
    image_.fill(toQColor(BackColor));
    if (!background_.isNull()) {
      QPainter p(&image_);
      p.drawImage(0, 0, background_);
    }
  }
  changed();
}

void Picture::setBackground(const QImage& background) {
  background_ = background.isNull() ? QImage() : background.convertToFormat(QImage::Format_RGB32);
}

void Picture::keepAsBackground() { background_ = image_.copy(); }

void Picture::clearBackground() { background_ = QImage(); }

namespace {

// `piece` over `dst` at `at`, pixel by pixel: copied or ANDed.
void combine(QImage& dst, const QImage& piece, QPoint at, CopyMode mode) {
  const QRect area = QRect(at, piece.size()).intersected(dst.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    const auto* in = reinterpret_cast<const QRgb*>(piece.constScanLine(y - at.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb source = in[x - at.x()] | 0xFF000000u;
      out[x] = mode == CopyMode::And ? (out[x] & source) : source;
    }
  }
}

}  // namespace

void Picture::copyFrom(const Picture& source, CopyMode mode) {
  record(makeCall("Copy", {ScaleLeft, ScaleTop, source.pixelWidth() * ScaleWidth / pixelWidth(),
                           source.pixelHeight() * ScaleHeight / pixelHeight()}, 0));
  combine(target(), source.image(), QPoint(0, 0), mode);
  changed();
}

void Picture::copyFrom(const Picture& source, const UserRect& destination, const UserRect& sourceRect, CopyMode mode) {
  record(makeCall("Copy", {destination.x, destination.y, destination.width, destination.height}, 0));
  const double dx1 = toPixelX(destination.x), dy1 = toPixelY(destination.y);
  const double dx2 = toPixelX(destination.x + destination.width), dy2 = toPixelY(destination.y + destination.height);
  const double sx1 = source.toPixelX(sourceRect.x), sy1 = source.toPixelY(sourceRect.y);
  const double sx2 = source.toPixelX(sourceRect.x + sourceRect.width), sy2 = source.toPixelY(sourceRect.y + sourceRect.height);
  if (!allFinite({dx1, dy1, dx2, dy2, sx1, sy1, sx2, sy2})) return;
  const QRect dest = QRect(QPoint(pixelIndex(std::min(dx1, dx2)), pixelIndex(std::min(dy1, dy2))),
                           QPoint(pixelIndex(std::max(dx1, dx2)) - 1, pixelIndex(std::max(dy1, dy2)) - 1));
  const QRect from = QRect(QPoint(pixelIndex(std::min(sx1, sx2)), pixelIndex(std::min(sy1, sy2))),
                           QPoint(pixelIndex(std::max(sx1, sx2)) - 1, pixelIndex(std::max(sy1, sy2)) - 1));
  if (dest.isEmpty() || from.isEmpty() || !dest.intersects(image_.rect())) return;
  // Pieces larger than the picture would only be clipped away; keep the work bounded.
  if (dest.width() > 4 * kFarPixels || dest.height() > 4 * kFarPixels) return;
  QImage piece = source.image().copy(from).convertToFormat(QImage::Format_RGB32);
  piece = piece.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const bool flipX = (dx2 < dx1) != (sx2 < sx1);
  const bool flipY = (dy2 < dy1) != (sy2 < sy1);
  if (flipX || flipY) piece = piece.mirrored(flipX, flipY);
  combine(target(), piece, dest.topLeft(), mode);
  changed();
}

void Picture::PaintPicture(const Picture& source, double x, double y, CopyMode mode) {
  record(makeCall("Copy", {x, y, source.pixelWidth() * ScaleWidth / pixelWidth(),
                           source.pixelHeight() * ScaleHeight / pixelHeight()}, 0));
  const double px = toPixelX(x), py = toPixelY(y);
  if (!allFinite({px, py})) return;
  combine(target(), source.image(), QPoint(pixelIndex(px), pixelIndex(py)), mode);
  changed();
}

RgbColor Picture::Point(double x, double y) const {
  const double px = toPixelX(x), py = toPixelY(y);
  if (!allFinite({px, py})) return -1;
  const QImage& shown = AutoRedraw ? image_ : displayImage();
  const int ix = pixelIndex(px), iy = pixelIndex(py);
  if (!shown.rect().contains(ix, iy)) return -1;
  return fromQRgb(shown.pixel(ix, iy));
}

bool Picture::saveBmp(const std::filesystem::path& path) const {
  QSaveFile file(toQString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image_.save(&file, "BMP")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

std::string Picture::bmpBytes() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image_.save(&buffer, "BMP")) return {};
  return bytes.toStdString();
}

bool Picture::loadFile(const std::filesystem::path& path) {
  QImage loaded;
  if (!loaded.load(toQString(path)) || loaded.isNull()) return false;
  setImage(loaded);
  return true;
}

void Picture::setImage(const QImage& image) {
  if (image.isNull()) return;
  const bool pixelScale = ScaleLeft == 0 && ScaleTop == 0 && ScaleWidth == image_.width() && ScaleHeight == image_.height();
  adoptImage(image.convertToFormat(QImage::Format_RGB32));
  screen_ = QImage();
  if (pixelScale) resetScale();
  changed();
}

QImage& Picture::target() {
  if (AutoRedraw) {
    if (!screen_.isNull()) screen_ = QImage();
    return image_;
  }
  if (screen_.isNull()) screen_ = image_.copy();
  return screen_;
}

void Picture::changed() {
  if (!changeHandler_.call || changeHandler_.reported) return;
  changeHandler_.reported = true;  // before the call: a handler that looks at once clears it
  changeHandler_.call();
}

void Picture::paint(const QRect& bounds, const std::function<void(QPainter&)>& draw) {
  QImage& dst = target();
  const QRect area = bounds.intersected(dst.rect());
  if (area.isEmpty()) return;
  if (DrawMode == DrawModeKind::Copy && sharedPainter_.painter && sharedPainter_.painter->device() == &dst) {
    QPainter& p = *sharedPainter_.painter;
    p.save();
    p.setClipRect(area);
    draw(p);
    p.restore();
  } else if (DrawMode == DrawModeKind::Copy) {
    QPainter p(&dst);
    p.setClipRect(area);
    draw(p);
  } else {
    // Each pixel of the shape is XORed exactly once, however the rasteriser overlaps its parts.
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter p(&mask);
      p.translate(-area.topLeft());
      draw(p);
    }
    for (int y = 0; y < mask.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y + area.top())) + area.left();
      for (int x = 0; x < mask.width(); ++x)
        if (qAlpha(in[x]) != 0) out[x] ^= (in[x] & 0x00FFFFFFu);
    }
  }
  changed();
}

namespace {
// Shapes larger than this are painted each time; smaller ones are stamped.
constexpr int kLargestStamp = 64;
// Stamps kept per picture (a redraw uses a few: node markers of each state and size).
constexpr std::size_t kStampsKept = 16;
// Texts larger than this are painted each time; smaller ones are stamped (their pixel offsets
// are kept in 16 bits).
constexpr int kLargestTextStamp = 1024;
}  // namespace

const Picture::Stamp& Picture::stampFor(const QRect& bounds, QPoint anchor, const ShapeKey& shape,
                                        const std::function<void(QPainter&, QPoint anchor)>& draw) {
  const QPoint relative = anchor - bounds.topLeft();
  for (const Stamp& stamp : stamps_) {
    if (stamp.shape == shape && stamp.anchor == relative && stamp.size == bounds.size()) return stamp;
  }
  if (stamps_.size() >= kStampsKept) stamps_.clear();
  bool opaque = true;  // always: a shape's pens are opaque and it is not smoothed
  std::vector<StampRun> runs = coveredRuns(bounds.size(), [&](QPainter& p) { draw(p, relative); }, opaque);
  stamps_.push_back({shape, relative, bounds.size(), std::move(runs)});
  return stamps_.back();
}

void Picture::applyStamp(const std::vector<StampRun>& runs, QPoint origin, QSize size) {
  QImage& dst = target();
  const QRect area = QRect(origin, size).intersected(dst.rect());
  if (area.isEmpty()) return;
  uchar* const bits = dst.bits();
  const qsizetype stride = dst.bytesPerLine();
  const bool copy = DrawMode == DrawModeKind::Copy;
  for (const StampRun& run : runs) {
    const int y = origin.y() + run.y;
    if (y < area.top() || y > area.bottom()) continue;
    const int first = std::max(origin.x() + run.x, area.left());
    const int end = std::min(origin.x() + run.x + run.length, area.right() + 1);
    QRgb* const row = reinterpret_cast<QRgb*>(bits + y * stride);
    if (copy) {
      std::fill(row + first, row + std::max(first, end), run.colour | 0xFF000000u);
    } else {
      for (int x = first; x < end; ++x) row[x] ^= run.colour & 0x00FFFFFFu;
    }
  }
  changed();
}

void Picture::paintShape(const QRect& bounds, QPoint anchor, const ShapeKey& shape,
                         const std::function<void(QPainter&, QPoint anchor)>& draw) {
  if (bounds.width() > kLargestStamp || bounds.height() > kLargestStamp) {
    DrawSurface::paintShape(bounds, anchor, shape, draw);
    return;
  }
  if (!bounds.intersects(target().rect())) return;
  applyStamp(stampFor(bounds, anchor, shape, draw).runs, bounds.topLeft(), bounds.size());
}

void Picture::paintText(const QRect& bounds, QPoint topLeft, TextFace& face, KeptText& text, RgbColor color,
                        const std::function<void(QPainter&, QPoint topLeft)>& draw) {
  if (bounds.width() > kLargestTextStamp || bounds.height() > kLargestTextStamp) {
    DrawSurface::paintText(bounds, topLeft, face, text, color, draw);
    return;
  }
  if (!bounds.intersects(target().rect())) return;
  const TextStamp& stamp = face.stampFor(text, color, bounds.size(), topLeft - bounds.topLeft(), draw);
  // A pixel the font only partly covers is blended in copy mode: such a text is painted.
  if (!stamp.opaque && DrawMode == DrawModeKind::Copy) {
    DrawSurface::paintText(bounds, topLeft, face, text, color, draw);
    return;
  }
  applyStamp(stamp.runs, bounds.topLeft(), bounds.size());
}

Picture::SharedPainter::SharedPainter(Picture& picture) : picture_(picture) {
  if (picture_.sharedPainter_.painter != nullptr) return;  // an outer one is sharing already
  painter_ = std::make_unique<QPainter>(&picture_.target());
  picture_.sharedPainter_.painter = painter_.get();
}

Picture::SharedPainter::~SharedPainter() {
  if (painter_) picture_.sharedPainter_.painter = nullptr;
}

namespace {

// The lines from each pixel to the next (see DrawSurface::drawThinPolyline) on an RGB32 image,
// `apply(pixel, pen)` writing one pixel; true when any pixel was written. A line whose ends both
// lie inside the image is walked without clipping.
template <class Apply>
bool drawPixelLines(std::span<const QPoint> pixels, const QRgb (&pens)[2], QImage& image, Apply&& apply) {
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const unsigned width = static_cast<unsigned>(image.width()), height = static_cast<unsigned>(image.height());
  const auto inside = [&](QPoint p) { return static_cast<unsigned>(p.x()) < width && static_cast<unsigned>(p.y()) < height; };
  QRgb spare = 0;
  bool drawn = false;
  for (std::size_t k = 0; k + 1 < pixels.size(); ++k) {
    const QPoint a = pixels[k], b = pixels[k + 1];
    const QRgb pen = pens[k % 2];
    const auto write = [&](QRgb& pixel) { apply(pixel, pen); };
    if (inside(a) && inside(b)) {
      walkInsidePixels(a, b, bits, stride, spare, write);
      drawn |= a != b;
      continue;
    }
    const auto line = visibleLine(a, b, image.width(), image.height());  // none where a == b
    if (!line) continue;
    walkPixels(*line, bits, stride, write);
    drawn = true;
  }
  return drawn;
}

// What a line between two pixels of the image writes, as walkInsidePixels writes it: nothing
// (kNoPixel), its first pixel, its first two, or more (kLongLine, to be walked).
enum ShortLine : std::int32_t { kNoPixel = 0, kOnePixel = 1, kTwoPixels = 2, kLongLine = 3 };

// The lines of a block of points, worked out before any is drawn: for line k, its kind and the
// places of its first and second pixel (row * rowPixels + column), the second one step from the
// first towards the line's end, written only where the line is two pixels long.
struct ShortLinePlan {
  static constexpr std::size_t kLines = 256;  // even
  alignas(16) std::int32_t kind[kLines];
  alignas(16) std::int32_t first[kLines];
  alignas(16) std::int32_t second[kLines];
};

// Whether the places of an image's pixels can be worked out four lines at a time: every column,
// row and the row length fit 16 bits, and every place 31.
bool planFits(const QImage& image) {
  constexpr int kLargest = std::numeric_limits<std::int16_t>::max();
  return image.width() <= kLargest && image.height() <= kLargest && image.bytesPerLine() / 4 <= kLargest;
}

void planLine(QPoint a, QPoint b, std::int32_t rowPixels, ShortLinePlan& plan, std::size_t k) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int run = std::max(std::abs(dx), std::abs(dy));
  plan.kind[k] = std::min(run, int{kLongLine});
  plan.first[k] = a.y() * rowPixels + a.x();
  plan.second[k] = plan.first[k] + ((dx > 0) - (dx < 0)) + ((dy > 0) - (dy < 0)) * rowPixels;
}

// Lines from..from+count (count <= ShortLinePlan::kLines) of the pixels into `plan`; every pixel
// lies on an image that planFits.
void planLines(std::span<const QPoint> pixels, std::size_t from, std::size_t count, std::int32_t rowPixels,
               ShortLinePlan& plan) {
  std::size_t k = 0;
#if defined(__SSE2__)
  // The same, four lines at a time. A place is column * 1 + row * rowPixels, one multiply-add of
  // 16-bit halves.
  const __m128i zero = _mm_setzero_si128(), longLine = _mm_set1_epi32(kLongLine), two = _mm_set1_epi32(2);
  const __m128i rowStep = _mm_set1_epi32(rowPixels), placeWeights = _mm_set1_epi32(1 | (rowPixels << 16));
  const auto loadPoints = [](const QPoint* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  const auto absolute = [](__m128i v) {
    const __m128i sign = _mm_srai_epi32(v, 31);
    return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
  };
  // -1, 0 or 1 as v is below, at or above 0.
  const auto signOf = [&](__m128i v) { return _mm_sub_epi32(_mm_cmpgt_epi32(zero, v), _mm_cmpgt_epi32(v, zero)); };
  for (; k + 4 <= count; k += 4) {
    const QPoint* at = pixels.data() + from + k;
    const __m128 a01 = loadPoints(at), a23 = loadPoints(at + 2), b01 = loadPoints(at + 1), b23 = loadPoints(at + 3);
    const __m128i ax = _mm_castps_si128(_mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i ay = _mm_castps_si128(_mm_shuffle_ps(a01, a23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i dx = _mm_sub_epi32(_mm_castps_si128(_mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0))), ax);
    const __m128i dy = _mm_sub_epi32(_mm_castps_si128(_mm_shuffle_ps(b01, b23, _MM_SHUFFLE(3, 1, 3, 1))), ay);
    const __m128i runX = absolute(dx), runY = absolute(dy);
    const __m128i xLonger = _mm_cmpgt_epi32(runX, runY);
    const __m128i run = _mm_or_si128(_mm_and_si128(xLonger, runX), _mm_andnot_si128(xLonger, runY));
    const __m128i isLong = _mm_cmpgt_epi32(run, two);
    const __m128i kind = _mm_or_si128(_mm_and_si128(isLong, longLine), _mm_andnot_si128(isLong, run));
    const __m128i first = _mm_madd_epi16(_mm_or_si128(ax, _mm_slli_epi32(ay, 16)), placeWeights);
    const __m128i yStep = _mm_sub_epi32(_mm_and_si128(_mm_cmpgt_epi32(dy, zero), rowStep),
                                        _mm_and_si128(_mm_cmpgt_epi32(zero, dy), rowStep));
    const __m128i second = _mm_add_epi32(first, _mm_add_epi32(yStep, signOf(dx)));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.kind + k), kind);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.first + k), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.second + k), second);
  }
#endif
  for (; k < count; ++k) planLine(pixels[from + k], pixels[from + k + 1], rowPixels, plan, k);
}

// drawPixelLines for pixels that all lie on an image that planFits: the lines are planned a block
// at a time, then drawn in their order.
template <class Apply>
bool drawPlannedPixelLines(std::span<const QPoint> pixels, const QRgb (&pens)[2], QImage& image, Apply&& apply) {
  uchar* const bits = image.bits();
  QRgb* const base = reinterpret_cast<QRgb*>(bits);
  const qsizetype stride = image.bytesPerLine();
  const auto rowPixels = static_cast<std::int32_t>(stride / qsizetype{sizeof(QRgb)});
  ShortLinePlan plan;
  QRgb spare = 0;
  std::int32_t anyDrawn = 0;
  const std::size_t lines = pixels.size() - 1;
  for (std::size_t from = 0; from < lines; from += ShortLinePlan::kLines) {
    const std::size_t count = std::min(ShortLinePlan::kLines, lines - from);
    planLines(pixels, from, count, rowPixels, plan);
    for (std::size_t k = 0; k < count; ++k) {
      const std::int32_t kind = plan.kind[k];
      const QRgb pen = pens[k % 2];  // a block starts on an even line
      anyDrawn |= kind;
      if (kind == kLongLine) {
        walkInsidePixels(pixels[from + k], pixels[from + k + 1], bits, stride, spare,
                         [&](QRgb& pixel) { apply(pixel, pen); });
        continue;
      }
      apply(*(kind != kNoPixel ? base + plan.first[k] : &spare), pen);
      apply(*(kind == kTwoPixels ? base + plan.second[k] : &spare), pen);
    }
  }
  return anyDrawn != 0;
}

}  // namespace

void Picture::drawThinPolyline(std::span<const QPoint> pixels, RgbColor color, RgbColor oddColor, bool onDevice) {
  QImage& dst = target();
  const QRgb pens[2] = {qRgb(redOf(color), greenOf(color), blueOf(color)),
                        qRgb(redOf(oddColor), greenOf(oddColor), blueOf(oddColor))};
  const auto draw = [&](auto&& apply) {
    if (pixels.size() < 2) return false;
    if (onDevice && planFits(dst)) return drawPlannedPixelLines(pixels, pens, dst, apply);
    return drawPixelLines(pixels, pens, dst, apply);
  };
  const bool drawn = DrawMode == DrawModeKind::Copy ? draw([](QRgb& pixel, QRgb pen) { pixel = pen; })
                                                    : draw([](QRgb& pixel, QRgb pen) { pixel ^= pen & 0x00FFFFFFu; });
  if (drawn) changed();
}

void Picture::drawThinLine(QPoint from, QPoint to, RgbColor color) {
  QImage& dst = target();
  const auto line = visibleLine(from, to, width_, height_);
  if (!line) return;
  uchar* const bits = dst.bits();
  const qsizetype stride = dst.bytesPerLine();
  const QRgb pen = qRgb(redOf(color), greenOf(color), blueOf(color));
  if (DrawMode == DrawModeKind::Copy)
    walkPixels(*line, bits, stride, [&](QRgb& pixel) { pixel = pen; });
  else
    walkPixels(*line, bits, stride, [&](QRgb& pixel) { pixel ^= pen & 0x00FFFFFFu; });
  changed();
}

}  // namespace farnolia
