#pragma once

#include <cstdint>

namespace farnolia {

class DrawSurface;
class RotateMoveMap;

// Line types of a segment.
enum LineTypeCode : std::int32_t {
  ltLine = 0,
  ltSpline = 1,
  ltArc = 2,
  ltHidden = 3,  // neither drawn nor flattened
  ltParabola = 4,
  ltSingleMirror = 5,
  ltFlippedSingleMirror = 6,
  ltDoubleMirror = 7,
  ltBoxSide = 8,
};

// Selection state of a vertex or handle.
enum NodeSelectState : std::int32_t {
  nsNone = 0,
  nsSelected = 1,
  nsGrabbed = 2,
  nsSelectedGrabbed = 3,
};

// Results of Segment::PointSelected.
enum PointHit : std::int32_t {
  hitNothing = 0,
  hitHandle1 = 1,
  hitHandle2 = 2,
  hitStartVertex = 3,
  hitEndVertex = 4,
};

// Radians per whole degree as the pattern code has always used it (not the exact pi/180).
inline constexpr double kDegreeFactor = 0.0174533;

// One pattern primitive: two vertices, two handles, their selection states, a line type and a
// colour with its inverse. Plain value type: copied between slots by value, all zero when new.
class Segment {
 public:
  float Vx1 = 0, Vy1 = 0;
  float Vx2 = 0, Vy2 = 0;
  float Hx1 = 0, Hy1 = 0;
  float Hx2 = 0, Hy2 = 0;
  std::int32_t SelV1 = 0;
  std::int32_t SelV2 = 0;
  std::int32_t SelH1 = 0;
  std::int32_t SelH2 = 0;
  std::int32_t linetype = 0;

  // Reads 0; writing changes nothing.
  std::int32_t ReDraw() const { return 0; }
  void setReDraw(std::int32_t) {}

  // Side of handle 1 relative to the chord: +1, -1 or 0. Writing changes nothing.
  std::int32_t ArcDir() const;
  void setArcDir(std::int32_t) {}

  // Box selection; the box corners are put in order in the caller's variables. Returns the sum of
  // the start-vertex code (2 newly selected, 1 deselected) and the end-vertex code (8, 4).
  std::int16_t BoxSel(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2);

  // Hit test in the order start vertex, end vertex, handle 1, handle 2; marks the hit point grabbed.
  std::int32_t PointSelected(std::int32_t x, std::int32_t y, std::int32_t handleSize);
  void ClearPointSelect();

  void MoveSelectedHandles(std::int32_t dx, std::int32_t dy);
  void Move(double dx, double dy);
  void scaleXY(float sx, float sy);
  void UnSelectSeg();
  void selectSeg();
  void UnSelectHandles();
  void SetLineType(std::int16_t type);
  bool SegSelected() const;

  void DrawHandles(DrawSurface& picture, std::int32_t handleColour, std::int32_t handleSize) const;
  void DrawVertices(DrawSurface& picture, std::int32_t vertexColour, std::int32_t handleColour,
                    std::int32_t handleSize);
  void DrawHandlesOnly(DrawSurface& picture, std::int32_t handleColour, std::int32_t handleSize);
  void DrawLargeVertex(DrawSurface& picture, std::int32_t which, std::int32_t colour,
                       std::int32_t handleSize) const;

  void Copy(const Segment& source);
  // Copies the source reversed; an arc source gets its handle 2 set to its handle 1 first.
  void ReverseCopy(Segment& source);

  // Chord direction in whole degrees, 0 to 360.
  std::int32_t Angle() const;

  void RotateMove(float x0, float y0, float xOff, float yOff, float cosine, float sine,
                  std::int32_t flipX, std::int32_t flipY, float scaleX, float scaleY);
  void RotateMove(const RotateMoveMap& map);
  void StretchV2(float factor);
  void StretchV1(float factor);

  void MoveArcHandle(std::int32_t x, std::int32_t y);
  void MoveEllipseHandles(std::int32_t x, std::int32_t y);
  float segLength() const;
  void MoveSelected(std::int32_t dx, std::int32_t dy);
  void CenterArcHandle(std::int32_t dx, std::int32_t dy, double oldAngle, double oldLength);

  template <typename T>
  void getEndPoints(T& x1, T& y1, T& x2, T& y2) const {
    x1 = static_cast<T>(Vx1);
    y1 = static_cast<T>(Vy1);
    x2 = static_cast<T>(Vx2);
    y2 = static_cast<T>(Vy2);
  }

  void setColor(std::int32_t colour);
  // Index 0: the colour; index 1: its inverse.
  std::int32_t getColor(int index) const { return colors_[index == 0 ? 0 : 1]; }

  // Arguments in this order: the handles come between the two vertices.
  void makeSeg(double lineType, double vx1, double vy1, double hx1, double hy1, double hx2,
               double hy2, double vx2, double vy2, double colour);

 private:
  std::int32_t colors_[2] = {0, 0};

  std::int16_t BoxSelV1(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  std::int16_t BoxSelV2(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void BoxSelH1(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void BoxSelH2(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  double safeSegLength() const;
  static std::int32_t inverseColor(std::int32_t colour);
};

// The map RotateMove applies to each point, worked out once so that it can be applied to many
// points: subtract (x0, y0), flip, rotate and scale in the rounding RotateMove always had, then
// add the offset.
class RotateMoveMap {
 public:
  RotateMoveMap() = default;
  RotateMoveMap(float x0, float y0, float xOff, float yOff, float cosine, float sine, std::int32_t flipX,
                std::int32_t flipY, float scaleX, float scaleY)
      : x0_(x0),
        y0_(y0),
        xOff_(xOff),
        yOff_(yOff),
        xc_(static_cast<float>(static_cast<double>(scaleX) * flipX * cosine)),
        xs_(static_cast<float>(static_cast<double>(scaleX) * flipY * sine)),
        yc_(static_cast<float>(static_cast<double>(scaleY) * flipY * cosine)),
        ys_(static_cast<float>(static_cast<double>(scaleY) * flipX * sine)) {}

  void apply(float& x, float& y) const {
    const float dx = x - x0_;
    const float dy = y - y0_;
    x = static_cast<float>(xc_ * dx - xs_ * dy + xOff_);
    y = static_cast<float>(ys_ * dx + yc_ * dy + yOff_);
  }

 private:
  float x0_ = 0, y0_ = 0;
  // Kept as doubles: the products and sums are taken in double and rounded to float once.
  double xOff_ = 0, yOff_ = 0;
  double xc_ = 1, xs_ = 0, yc_ = 1, ys_ = 0;
};

// Inline: transforming a selection or imaging a pattern runs it once per segment.
inline void Segment::RotateMove(float x0, float y0, float xOff, float yOff, float cosine, float sine,
                         std::int32_t flipX, std::int32_t flipY, float scaleX, float scaleY) {
  RotateMove(RotateMoveMap(x0, y0, xOff, yOff, cosine, sine, flipX, flipY, scaleX, scaleY));
}

inline void Segment::RotateMove(const RotateMoveMap& map) {
  map.apply(Vx1, Vy1);
  map.apply(Vx2, Vy2);
  map.apply(Hx1, Hy1);
  map.apply(Hx2, Hy2);
}

}  // namespace farnolia
