#include "sewing/placement.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

MachineOutputExtents machineOutputExtents;
std::int16_t placementPoint = 0;
CornerOffset cornerOffset;

namespace {

struct PatternExtents {
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double centreX = 0, centreY = 0, width = 0, height = 0;
};

struct PlacementParms {
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  double centreX = 0, centreY = 0, angle = 0, height = 0, width = 0;
};

PatternExtents extentsOf(const std::string& name) {
  PatternExtents e;
  thePlotObject.GetExtents(name, e.firstX, e.firstY, e.lastX, e.lastY, e.minX, e.minY, e.maxX,
                           e.maxY, e.centreX, e.centreY, e.width, e.height);
  return e;
}

PlacementParms parmsOf(const std::string& method) {
  PlacementParms p;
  thePlotObject.getPointsParms(method, p.firstX, p.firstY, p.lastX, p.lastY, p.centreX,
                               p.centreY, p.angle, p.height, p.width);
  return p;
}

// The frame every rule but the distortion shares: extents of "a", the placement parameters,
// a fresh transform, the rule's own steps, "a" into "b" and the stitches of "b".
template <typename Steps>
void placeWith(Steps steps) {
  const PatternExtents pattern = extentsOf("a");
  const PlacementParms place = parmsOf(SewParameters.placementMethod);
  plotObject& plot = thePlotObject;
  plot.resetTransform();
  steps(plot, pattern, place);
  plot.doTransform("a", "b");
  plot.stitcheTate("b");
}

// ---- One Point (and Center of Four Points and Multi-Point): translation only ---------------

void placeOnePointCenter() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    plot.SetTranslateMatrix(p.centreX - a.centreX, p.centreY - a.centreY);
  });
}

void placeOnePointStart() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    plot.SetTranslateMatrix(p.centreX - a.firstX, p.centreY - a.firstY);
  });
}

void placeOnePointEnd() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    plot.SetTranslateMatrix(p.centreX - a.lastX, p.centreY - a.lastY);
  });
}

void placeOnePointCorner() {
  const MachineOutputExtents& out = machineOutputExtents;
  switch (placementPoint) {
    case 1: cornerOffset = {out.offsetX, out.offsetY}; break;
    case 2: cornerOffset = {out.offsetX - out.width, out.offsetY}; break;
    case 3: cornerOffset = {out.offsetX - out.width, out.offsetY - out.height}; break;
    case 4: cornerOffset = {out.offsetX, out.offsetY - out.height}; break;
    default: break;
  }
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    plot.SetTranslateMatrix(p.centreX - a.centreX + cornerOffset.x,
                            p.centreY - a.centreY + cornerOffset.y);
  });
}

// ---- Two Points ----------------------------------------------------------------------------

// Turns the pattern's start-to-end line parallel to the marked line: translate by -pivot,
// rotate by -p, scale, rotate by a, translate by +target.
void turnOntoMarkedLine(plotObject& plot, double pivotX, double pivotY, double p, double sx,
                        double sy, double a, double targetX, double targetY) {
  plot.SetTranslateMatrix(-pivotX, -pivotY);
  plot.setRotateMatrixDeg(-p);
  if (sx != 1 || sy != 1) plot.SetScaleMatrix(sx, sy);
  plot.setRotateMatrixDeg(a);
  plot.SetTranslateMatrix(targetX, targetY);
}

// The placement angle of Start, End and Center: a pattern running towards smaller x is laid
// the other way round so that it is not turned over.
double keptUpAngle(const PatternExtents& a, const PlacementParms& p) {
  return a.firstX > a.lastX ? p.angle - 180 : p.angle;
}

double patternAngle(const PatternExtents& a) {
  return getAngle(a.firstX, a.firstY, a.lastX, a.lastY);
}

void placeTwoPointsStart() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    turnOntoMarkedLine(plot, a.firstX, a.firstY, patternAngle(a), 1, 1, keptUpAngle(a, p),
                       p.firstX, p.firstY);
  });
}

void placeTwoPointsEnd() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    turnOntoMarkedLine(plot, a.lastX, a.lastY, patternAngle(a), 1, 1, keptUpAngle(a, p),
                       p.lastX, p.lastY);
  });
}

void placeTwoPointsCenter() {
  placeWith([](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    const bool closed = a.firstX == a.lastX && a.firstY == a.lastY;
    const double pivotX = closed ? a.centreX : (a.firstX + a.lastX) / 2;
    const double pivotY = closed ? a.centreY : (a.firstY + a.lastY) / 2;
    turnOntoMarkedLine(plot, pivotX, pivotY, patternAngle(a), 1, 1, keptUpAngle(a, p),
                       p.centreX, p.centreY);
  });
}

// Stretch scales along the start-to-end line only, Scale both ways. The first point always
// goes on mark 1 and the last on mark 2, whichever way the pattern runs.
void placeTwoPointsScaled(bool bothAxes) {
  placeWith([bothAxes](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    double d = getDistance(a.firstX, a.firstY, a.lastX, a.lastY);
    double pivotX = a.firstX, pivotY = a.firstY, targetX = p.firstX, targetY = p.firstY;
    if (d == 0) {
      d = a.width;
      pivotX = a.centreX;
      pivotY = a.centreY;
      targetX = p.centreX;
      targetY = p.centreY;
    }
    const double k = d != 0 ? getDistance(p.firstX, p.firstY, p.lastX, p.lastY) / d : 1;
    turnOntoMarkedLine(plot, pivotX, pivotY, patternAngle(a), k, bothAxes ? k : 1, p.angle,
                       targetX, targetY);
  });
}

void placeTwoPointsScale() { placeTwoPointsScaled(true); }
void placeTwoPointsStretch() { placeTwoPointsScaled(false); }

// ---- Block, Tilted Block, Four Points ------------------------------------------------------

// The size left inside the margins: none where they would meet or cross (a block wider than
// one margin but no wider than two), which the rules read as "do not scale this axis", so a
// large margin never mirrors. A block no wider than one margin takes no margin.
std::optional<double> availableSize(double size, double margin) {
  if (size > 2 * margin) return size - 2 * margin;
  if (size <= margin) return size;
  return std::nullopt;
}

// The factor that brings a pattern size to the size available; 1 where the pattern has no size
// on the axis or the margins leave none. A block of no width shrinks the pattern to nothing
// across, as a block a hair wide does: left full size it would spill over the block.
double axisFactor(std::optional<double> available, double patternSize) {
  return patternSize != 0 && available ? *available / patternSize : 1;
}

template <typename Scale>
void placeInBlock(Scale scale) {
  placeWith([scale](plotObject& plot, const PatternExtents& a, const PlacementParms& p) {
    plot.SetTranslateMatrix(-a.centreX, -a.centreY);
    const std::optional<double> wAvail = availableSize(p.width, SewParameters.patternMarginWidth);
    const std::optional<double> hAvail =
        availableSize(p.height, SewParameters.patternMarginHeight);
    const auto [sx, sy] = scale(a, wAvail, hAvail);
    if (sx != 1 || sy != 1) plot.SetScaleMatrix(sx, sy);
    plot.setRotateMatrixDeg(p.angle);
    plot.SetTranslateMatrix(p.centreX, p.centreY);
  });
}

void placeBlockCenter() {
  placeInBlock([](const PatternExtents&, std::optional<double>, std::optional<double>) {
    return std::pair{1.0, 1.0};
  });
}

void placeBlockFit() {
  placeInBlock([](const PatternExtents& a, std::optional<double> wAvail,
                  std::optional<double> hAvail) {
    double s = axisFactor(wAvail, a.width);
    if (hAvail && a.height * s > *hAvail) s = axisFactor(hAvail, a.height);
    return std::pair{s, s};
  });
}

void placeBlockStretch() {
  placeInBlock([](const PatternExtents& a, std::optional<double> wAvail,
                  std::optional<double> hAvail) {
    return std::pair{axisFactor(wAvail, a.width), axisFactor(hAvail, a.height)};
  });
}

std::string placeFourPointsStretch() {
  thePlotObject.getPointsScale(SewParameters.placementMethod, SewParameters.patternMargin);
  const bool placed = thePlotObject.doDistortion();
  thePlotObject.stitcheTate("b");
  return placed ? "" : kMarginTooLargeFooter;
}

// Border Only sews the outline alone: "b" and the stitches keep what they held, and the sides
// cut from a pattern that is not sewn do not count against the placement.
void placeNothing() { thePlotObject.clipOK(); }

// A rule answers why it refused to place the pattern; most rules cannot refuse.
using Rule = std::string (*)();
template <void (*place)()>
std::string alwaysPlaced() {
  place();
  return {};
}

// Block Corner with Block or Tilted Block is not offered; a fill left over from One Point
// places the pattern as Center.
const std::map<std::pair<std::string, std::string>, Rule>& ruleTable() {
  static const std::map<std::pair<std::string, std::string>, Rule> table = {
      {{"One Point", "Start Point"}, alwaysPlaced<placeOnePointStart>},
      {{"One Point", "End Point"}, alwaysPlaced<placeOnePointEnd>},
      {{"One Point", "Center"}, alwaysPlaced<placeOnePointCenter>},
      {{"One Point", "Block Corner"}, alwaysPlaced<placeOnePointCorner>},
      {{"Two Points", "Start Point"}, alwaysPlaced<placeTwoPointsStart>},
      {{"Two Points", "End Point"}, alwaysPlaced<placeTwoPointsEnd>},
      {{"Two Points", "Center"}, alwaysPlaced<placeTwoPointsCenter>},
      {{"Two Points", "Scale"}, alwaysPlaced<placeTwoPointsScale>},
      {{"Two Points", "Stretch"}, alwaysPlaced<placeTwoPointsStretch>},
      {{"Block", "Center"}, alwaysPlaced<placeBlockCenter>},
      {{"Block", "Fit"}, alwaysPlaced<placeBlockFit>},
      {{"Block", "Stretch"}, alwaysPlaced<placeBlockStretch>},
      {{"Block", "Block Corner"}, alwaysPlaced<placeBlockCenter>},
      {{"Tilted Block", "Center"}, alwaysPlaced<placeBlockCenter>},
      {{"Tilted Block", "Fit"}, alwaysPlaced<placeBlockFit>},
      {{"Tilted Block", "Stretch"}, alwaysPlaced<placeBlockStretch>},
      {{"Tilted Block", "Block Corner"}, alwaysPlaced<placeBlockCenter>},
      {{"Four Points", "Center"}, alwaysPlaced<placeOnePointCenter>},
      {{"Four Points", "Fit"}, alwaysPlaced<placeBlockStretch>},
      {{"Four Points", "Stretch"}, placeFourPointsStretch},
      {{"Multi-Point", "Center"}, alwaysPlaced<placeOnePointCenter>},
      {{"Multi-Point", "Border Only"}, alwaysPlaced<placeNothing>},
  };
  return table;
}

SafetyStateView& safetyStateView() {
  static SafetyStateView view;
  return view;
}

// A point the operator marked with the carriage.
struct PointMark {
  std::int16_t n = 0;
  double x = 0;
  double y = 0;
};
// The marks since the points were reset for `method`, in the order marked.
struct PointMarks {
  std::string method;
  std::vector<PointMark> marks;
};
PointMarks& pointMarks() {
  static PointMarks marks;
  return marks;
}

bool isMultiPoint(const std::string& method) { return method == thePlotObject.PLACEMULTI; }

}  // namespace

void copySewParametersToPlot() {
  thePlotObject.ditchMargin = SewParameters.ditchMargin;
  thePlotObject.patternMargin = SewParameters.patternMargin;
  thePlotObject.PreserveAngle = SewParameters.PreserveAngle;
  thePlotObject.setStitchesPerInch(SewParameters.stitchesPerInch());
}

std::string transformPattern() {
  const auto& table = ruleTable();
  const auto rule = table.find({SewParameters.placementMethod, SewParameters.fillMethod});
  return rule != table.end() ? rule->second() : std::string();
}

void resetPlacementPoints() {
  pointMarks() = {SewParameters.placementMethod, {}};
  thePlotObject.pointsInit(SewParameters.placementMethod, SewParameters.fillMethod);
}

void markPlacementPoint(std::int16_t n, double x, double y) {
  const std::string& method = SewParameters.placementMethod;
  if (pointMarks().method != method) resetPlacementPoints();
  thePlotObject.addPoint(method, n, x, y);
  // Multi-Point's outline is its marks: nothing is laid over defaults.
  if (!isMultiPoint(method)) pointMarks().marks.push_back({n, x, y});
}

std::int32_t placementPointsMarked() {
  const std::string& method = SewParameters.placementMethod;
  if (isMultiPoint(method)) return thePlotObject.markedPointCount;
  const PointMarks& marks = pointMarks();
  return marks.method == method ? static_cast<std::int32_t>(marks.marks.size()) : 0;
}

void settlePlacementPoints() {
  const std::string& method = SewParameters.placementMethod;
  if (pointMarks().method != method) {
    resetPlacementPoints();
    return;
  }
  if (isMultiPoint(method)) return;
  // Laid over the defaults again in the order marked, each mark moves what it moved then.
  thePlotObject.pointsInit(method, SewParameters.fillMethod);
  for (const PointMark& mark : pointMarks().marks) {
    thePlotObject.addPoint(method, mark.n, mark.x, mark.y);
  }
}

int makeDitchBorder() {
  const std::string& method = SewParameters.placementMethod;
  plotObject& plot = thePlotObject;
  if (plot.convertPointsToBorder(method) <= 0) return 0;
  const PlacementParms place = parmsOf(method);
  const PatternExtents outline = extentsOf("border1");
  // Multi-Point has no size of its own: its outline's extents stand in for it.
  const bool multi = method == plot.PLACEMULTI;
  const double w = multi ? outline.width : place.width;
  const double h = multi ? outline.height : place.height;
  const double margin = SewParameters.ditchMargin;
  const double sx = w > 0 ? (w - 2 * margin) / w : 1;
  const double sy = h > 0 ? (h - 2 * margin) / h : 1;
  plot.resetTransform();
  plot.SetTranslateMatrix(-outline.centreX, -outline.centreY);
  plot.setRotateMatrixDeg(-place.angle);
  plot.SetScaleMatrix(sx, sy);
  plot.setRotateMatrixDeg(place.angle);
  plot.SetTranslateMatrix(outline.centreX, outline.centreY);
  plot.doTransform("border1", "border2");
  plot.stitcheTate("border2");
  if (plot.destObj() != nullptr) plot.plotStitches();
  return 1;
}

void updateDitchBorder() {
  const std::string& method = SewParameters.placementMethod;
  plotObject& plot = thePlotObject;
  const std::int32_t lines = plot.convertPointsToBorder(method);
  const bool bordered = method == plot.PLACERECT || method == plot.PLACETILTED ||
                        method == plot.PLACEMULTI || method == plot.PLACEQUAD;
  if (lines > 2 && SewParameters.ditchMargin != 0 && bordered) makeDitchBorder();
}

void setSafetyStateView(SafetyStateView view) { safetyStateView() = std::move(view); }

void showSafetyState(const std::string& state) {
  const SafetyStateView& view = safetyStateView();
  const bool out = state == "out";
  const bool in = state == "in";
  if (view.showWarning) view.showWarning(out);
  if (!out && !in) return;
  frontPanel.changeFooterText(out ? "Out of Safety Area" : "In Safety Area");
  if (view.showInstructions) view.showInstructions(in);
}

void installPlacement(std::function<void()> drawPlacementView) {
  PlacementHooks hooks;
  hooks.transformPattern = [] {
    settlePlacementPoints();
    return transformPattern();
  };
  hooks.drawPlacementView = std::move(drawPlacementView);
  hooks.showSafetyState = showSafetyState;
  hooks.plotBoldLine = [](int side) { thePlotObject.plotBoldLine(side); };
  setPlacementHooks(std::move(hooks));
}

}  // namespace farnolia
