#pragma once

// The stitch path of one pattern, quilt output or border as the machine window, the sewing run
// and the import/export window see it: five named stitch arrays ("a", "b", "stitches",
// "border1", "border2"; names compare in lower case), the settings of stitch generation,
// drawing and the speed profile, the placement transform, clipping to the sewable area and the
// hand-over of stitches to the sewing run and to the exporters.
//
// Coordinates are inches with y growing downwards; the arrays store them in thousandths.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/transform.h"
#include "platform/large_memory.h"
#include "stitchpath/plot_array.h"
#include "stitchpath/single_segment.h"
#include "stitchpath/stitch_result.h"

namespace farnolia {

class FlatLineTable;
class PatternBuffers;
class Picture;
class SewStitchTable;

// One piece of a clipped line, in the orientation of the line as passed.
struct ClipPiece {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

// The three pieces of a clipped line: [0] the part left of the rectangle (piece 1), [1] the
// part inside it (piece 2), [2] the part right of it (piece 3). clipBox writes only the pieces
// it produces; the others keep what an earlier call left.
using ClipPieces = std::array<ClipPiece, 3>;

// Edges a clip cut, ORed into the clip flags.
inline constexpr int kClipTop = 1;
inline constexpr int kClipRight = 2;
inline constexpr int kClipBottom = 4;
inline constexpr int kClipLeft = 8;

// Colours of the start and end markers of a drawn path.
inline constexpr std::int32_t kStartMarkerColour = 65280;
inline constexpr std::int32_t kEndMarkerColour = 255;

class plotObject {
 public:
  plotObject();
  plotObject(const plotObject&) = delete;
  plotObject& operator=(const plotObject&) = delete;

  // ---- Settings -------------------------------------------------------------------------
  std::int32_t multiFlag = 0;
  double drawingWidth = 0;  // line width of drawn sections; 0 draws with 1
  // Whole speed steps the machine speed runs below the sew speed while slowing down, and
  // above it while speeding up.
  std::int32_t machVsSewOffsetRampIn = 0;
  std::int32_t machVsSewOffsetRampOut = 0;
  // Names of the placement and fill methods, kept for the machine placement.
  std::string PLACESINGLE, PLACETWO, PLACERECT, PLACETILTED, PLACEQUAD, PLACEMULTI;
  std::string FILCENTER, FILFIT, FILSTRETCH, FILSKEW, FILSTARTPOINT, FILENDPOINT, FILBORDERONLY,
      FILBLOCKCORNER;
  std::int32_t border1Color = 0;
  std::int32_t border2Color = 0;
  // Drawn stitches alternate between these two colours.
  std::int32_t setStitchColor1 = 0;
  std::int32_t setStitchColor2 = 0;
  // Keep-angle of stitch generation: a corner is kept when the lines turn by more than
  // 180 - PreserveAngle degrees, else it is cut.
  double PreserveAngle = 0;
  double patternMargin = 0;
  double ditchMargin = 0;
  // Kept for the ditch border; stored only.
  double stitchInTheDitch = 0;
  // Speed profile inputs: speeds in steps, angles in degrees, ramp lengths in inches.
  double maxSpeed = 0;
  double minSpeed = 0;
  double angleMax = 0;
  double angleMin = 0;
  double rampLengthIn = 0;
  double rampLengthOut = 0;
  // The speed mode chosen on the machine window ("Fast", "Med", "Slow"); only kept.
  std::string speedSelect;

  // Stitch density. Reading and setting both replace a stored value below 6 by 8.
  double stitchesPerInch();
  void setStitchesPerInch(double value);

  // The picture all drawing of the object goes to.
  void setDestObj(Picture& picture) { destObj_ = &picture; }
  void clearDestObj() { destObj_ = nullptr; }
  Picture* destObj() const { return destObj_; }

  // ---- Arrays, loading, copying, transforming -------------------------------------------
  // Sizes the border arrays to entries 0 .. 1, writes a zero stitch into entry 1 of all five
  // arrays, empties "a", "b" and "stitches" and sets drawingWidth to 1.
  void Init();

  // The array of that name (compared in lower case), or null.
  plotArray* findArray(std::string_view name);

  // Loads "a" from rows 1 .. n of a flat line table, then builds its sections and extents.
  // A row shorter than half a thousandth is held as the point of its start (a row of length
  // 0, which sews nothing), and the row after it, where it starts at that row's end, starts
  // at that point too.
  // n below 1 empties "a" and keeps its sections. Refused, with nothing changed, when n is
  // above 500,000 or a coordinate cannot be stored. `flag` is not read.
  StitchResult loadArray(const FlatLineTable& table, std::int32_t n, double flag);

  // "a" to "b" or "b" to "a" (end points and colour); any other pair does nothing. The
  // target's sections are not rebuilt.
  void copyArray(const std::string& source, const std::string& target);

  // The placement transform; operations apply to a point in the order they were set.
  void resetTransform();
  void SetTranslateMatrix(double dx, double dy);
  void SetScaleMatrix(double sx, double sy);
  void setRotateMatrixDeg(double degrees);
  void setRotateMatrixRad(double radians);

  // "a" into "b", "b" in place, or "border1" into "border2", through the placement transform;
  // the sections of "b" are rebuilt. Any other pair does nothing.
  void doTransform(const std::string& source, const std::string& target);

  // Copies "stitches" into "border2" and builds its sections.
  void Move(const std::string& from, const std::string& to);

  // ---- Drawing on destObj ----------------------------------------------------------------
  void clearDisplay();
  // Draws "stitches" section by section in sequence order, clipped to the sewable area, then
  // the start and end markers. A section that cannot be drawn is skipped.
  void plotStitches();
  void plotA();
  void plotB();
  // Builds the sections of entries 1 .. n, then draws them in sequence order (throws
  // std::logic_error when no picture is set). n below 1 draws nothing.
  void plotSectionsInOrder(plotArray& array, std::int32_t n);
  // Draws one section, its stitches alternating between the two stitch colours.
  void plotOneSection(plotArray& array, std::int32_t s);
  // A marker circle of scale x 50 twips around (x, y).
  void plotSingleEndPoint(double x, double y, std::int32_t colour, double scale);
  // drawOrder[k], k = 1 .. sections: the section drawn k-th by the last drawing.
  const std::vector<std::int32_t>& drawOrder() const { return drawOrder_; }

  // ---- Stitch generation and sections ---------------------------------------------------
  // Generates "stitches" from "a", "b", "border1" or "border2" (any other name generates
  // nothing), clipped to the sewable area, then builds their sections. Clears the clip flags
  // first. An empty source gives no stitches. Past 500,000 stitches the generation stops,
  // "stitches" is left empty and the result says so.
  StitchResult stitcheTate(const std::string& name);
  // Builds the sections and extents of the named array.
  void evaluateAry(const std::string& name);
  // The extents of "a", "b", "border1" or "stitches" as last built; other names leave the
  // outputs untouched.
  void GetExtents(const std::string& name, double& firstX, double& firstY, double& lastX,
                  double& lastY, double& minX, double& minY, double& maxX, double& maxY,
                  double& centreX, double& centreY, double& width, double& height);
  // Sections are the runs of entries 1 .. n whose first point is the previous entry's second
  // point. n below 1 changes nothing.
  static void buildStitchSections(plotArray& array, std::int32_t n);
  // Stitch length of the last generation, inches.
  double stitchLength() const { return stitchLength_; }

  // ---- Clipping to the sewable area -------------------------------------------------------
  // The clip rectangle: (x1, y1) left-top, (x2, y2) right-bottom, inches.
  void loadArea(double x1, double y1, double x2, double y2);
  const singleSegment& sewableArea() const { return sewableArea_; }

  // Clips the line (x1, y1)-(x2, y2) to the rectangle left..right, top..bottom (requires
  // left <= right and top <= bottom). Parts above the top or below the bottom are dropped; the
  // part left of the rectangle goes to piece 1 shifted right by wrapFactor widths (a line
  // wholly left of it only when wrapFactor is not 0), the part inside to piece 2, the part
  // right of it to piece 3 shifted left by wrapFactor widths. The presence flags say which
  // pieces were written (0 or 1). Returns -1 when x2 < x1, +1 otherwise, and 0 when the line
  // lies wholly above, below or left of the rectangle. ORs the edges that cut into the clip
  // flags.
  int clipBox(double x1, double y1, double x2, double y2, double left, double top, double right,
              double bottom, ClipPieces& pieces, int wrapFactor, int& present1, int& present2,
              int& present3);

  // Cuts (x1, y1)-(x2, y2) against one edge: 0 left, 1 right, 2 top, 3 bottom. Bit 1 of the
  // result is the first point, bit 2 the second: for left and top a bit means inside
  // (x >= left, y >= top), for right and bottom outside (x > right, y > bottom). With one point
  // on each side (1 or 2) the crossing point is written; otherwise it is left as it was.
  int clipSeg(int edge, double edgeValue, double x1, double y1, double x2, double y2,
              double& crossX, double& crossY);

  // Appends the part of the stitch inside the sewable area to "stitches", unless the store
  // would hold it as one point (a stitch of length 0 once in thousandths).
  void clipThenAddToStitches(double x1, double y1, double x2, double y2, std::int32_t colour);

  // The edges cut since the last stitch generation or clipOK; clears them.
  std::int16_t clipOK();

  // ---- Speed profile and hand-over ----------------------------------------------------------
  // Fills columns 5 (sew speed) and 6 (machine speed) of rows 1 .. count from the stitches'
  // corner angles and section ends, with ramps and trim signs. Refused when count is below 1
  // or the settings would give a speed below 1 or no number; the table is then not to be used
  // (settings that are plainly wrong are refused before any row is written).
  StitchResult setSpeedNew(SewStitchTable& table, const plotArray& stitches, std::int32_t count);

  // Speed profile, then the stitches in motor counts (scale x inches, rounded) and their
  // lengths into rows 1 .. n of the table; count receives n. Refused (count 0, table
  // unchanged) when there are no stitches or the speeds or counts would not be valid.
  StitchResult exportForSew(SewStitchTable& table, std::int32_t& count, float& xScale,
                            float& yScale);

  // Rebuilds the sections of "stitches" and writes x1, y1, x2, y2 and colour of each stitch
  // into rows 1 .. n of the table; count receives n.
  void exportStitches(FlatLineTable& table, std::int32_t& count);

  // The count of "a", "b" or "stitches" (exact lower-case names); nothing for other names.
  std::optional<std::int32_t> getArraySize(const std::string& name) const;

  // texts[1..3]: the stitch count, the number of sections and the total length in inches
  // (two decimals) of "stitches".
  void stitchReport(std::array<std::string, 4>& texts);

  // The stitches in motor counts (scale x inches, rounded, halves to even) into columns 1 .. 4
  // of rows 1 .. n of a flat line table; count receives n. No speeds, no lengths.
  void exportForSewFloat(FlatLineTable& table, std::int32_t& count, float xScale, float yScale);
  // Empties the count and does nothing else.
  void exportForExport(std::optional<std::int32_t>& count);
  // "Stitches" (exactly) keeps the whole part of the stitch count / 4000 as the delay; any
  // other name changes nothing. clearDelay sets it to 0.
  void setDelay(const std::string& name);
  void clearDelay();
  std::int32_t delay() const { return delay_; }

  // Entries 1 .. n of the source through the placement transform into the resizable target,
  // which becomes entries 0 .. n with count n. Refused, with the target unchanged, when the
  // target is fixed, the source has fewer entries or a transformed point cannot be stored.
  bool transformInto(const plotArray& source, plotArray& target, std::int32_t n);

  // How much the first side of a ditch border is scaled at its first corner for the ditch
  // margin, the margin taken in motor counts at xCountsPerInch: 1 unless the margin is not 0
  // and "border1" has more than two stitches with a corner turning more than 1 degree between
  // two stitches of some length. Then, with t that turn, m the margin in counts,
  // e = sqrt((|m| / cos(90 - t/2))^2 - m^2) and L the stored length of the stitch before the
  // corner: L / (L + 2e) for a positive margin, (L + 2e) / L for a negative one.
  double getBorderScale(float xCountsPerInch) const;

  // ---- Section order (defined with the import/export window) -------------------------------
  // Arrays are named "a", "b" or "stitches" (any case); any other name changes nothing and
  // answers nothing. Section and trim numbers outside the edited array's sections are ignored.
  // Sizes on the picture are in twips of destObj. Trim k joins the end of section k to the
  // start of section k + 1.
  //
  // The labels of the last layout, each with the sequence number of that section of the named
  // array, the highlight (1 .. markedSectionCount) circled in red.
  void drawSectionNumbers(const std::string& name, std::int32_t highlight);
  // Every trim of the last layout with its circle; the highlight circled in red.
  void drawTrims(std::int32_t highlight);
  // Closes trim k: a connecting entry when the laid-out trim is longer than the stitch length,
  // else both ends meet at the gap's midpoint. Refused with a message when the array would pass
  // 500,000 entries.
  void removeTrim(const std::string& name, std::int32_t trim);
  // Section k and the section carrying sequence number target exchange sequence numbers.
  void poSwapSectionNumbers(const std::string& name, std::int32_t section, double target);
  // What lies under (x, y) on the last layout: kind 0 nothing, 1 a section, 2 a section-number
  // label, 3 a trim (labels before trims before sections), and its number.
  void isItMe(const std::string& name, double x, double y, std::int32_t& kind,
              std::int32_t& number);
  std::int32_t amIaSectionNumber(double x, double y);
  std::int32_t amIaTrim(double x, double y);
  std::int32_t amIaSection(const plotArray& array, const sectionInfo& sections, double x,
                           double y);
  // Reverses section k and rebuilds the sections; for "a" a number above the new count becomes
  // the count.
  void poReverseSection(const std::string& name, std::int32_t& section);
  // Clears the picture, draws the sections in sequence order and lays out labels (at the
  // fraction 0..1 of each section's length) and trims.
  void poDrawOptimization(const std::string& name, double markerFraction);
  // One section all in red; 0 draws nothing.
  void poDrawSingleSection(const std::string& name, std::int32_t section);
  // Rewrites the first array in sequence-number order through the second: "a" with "b",
  // "a" with "stitches" or "b" with "stitches".
  void poUpdateSequenceOrder(const std::string& name, const std::string& scratchName);
  void updateSequenceOrder(plotArray& array, std::int32_t count, const sectionInfo& sections,
                           plotArray& scratch);
  std::optional<std::int32_t> getNumberOfSections(const std::string& name);
  void poReverseAll(const std::string& name);
  // Closes every trim, first to last, each by the rule of removeTrim on the gap of the array.
  void poRemoveAllTrimLines(const std::string& name);
  // Reverses sections so that jumps get short, a few changes per call (see autoReversePass).
  void poAutoReverse(const std::string& name);
  static void reverseAll(plotArray& array, std::int32_t count);
  // Draws the array in red, chunk by chunk with a pause after each; with checkBreaks 1 asks at
  // every break whether to close it in "a".
  void poAnimateStitching(const std::string& name, std::int32_t speed, std::int32_t checkBreaks);

  // The layout of the last poDrawOptimization.
  std::int32_t markedSectionCount() const { return markedSectionCount_; }
  struct MarkerPoint {
    double x = 0;
    double y = 0;
  };
  const std::vector<MarkerPoint>& numberMarkers() const { return numberMarkers_; }
  const std::vector<singleSegment>& trimLines() const { return trimLines_; }

  // ---- Placement points, distortion and the sewable area (placement_points.cpp) ------------
  // The marked points of a placement, 1-based; markedPoints[0] is unused. Entries never
  // written read (0, 0).
  struct PlacePoint {
    double x = 0;
    double y = 0;
  };
  std::vector<PlacePoint> markedPoints = std::vector<PlacePoint>(101);
  std::int32_t markedPointCapacity = 100;
  std::int32_t markedPointCount = 0;
  // The tilted block's corners A, B, C, D (A = [0]); its base direction, width, height, centre.
  std::array<PlacePoint, 4> tiltedCorners{};
  float tiltAngle = 0;
  double tiltWidth = 0;
  double tiltHeight = 0;
  PlacePoint tiltCenter;
  // The corners of the last Four Points margin outline, 1-based.
  std::vector<PlacePoint> insetCorners;

  // Clears the points and sets the defaults of the method and fill from the extents of "a"
  // (for Tilted Block the upright block of the pattern's box, its tilt members included).
  void pointsInit(const std::string& method, const std::string& fill);
  // Records point n (1..4; Multi-Point records only n = 2) under the method's corner rules.
  // A point number outside 1..4 stores nothing.
  void addPoint(const std::string& method, std::int32_t n, double x, double y);
  // Moves the corner after i by 0.05 in on each axis when it equals point i.
  void checkPoints(std::int32_t i, std::int32_t j);
  // Appends point 1 again to a Multi-Point outline of three or more points and marks it closed.
  void closeMultiPoints();
  // The placement parameters of the marked points; an unknown method writes nothing.
  void getPointsParms(const std::string& method, double& firstX, double& firstY, double& lastX,
                      double& lastY, double& centreX, double& centreY, double& angle,
                      double& height, double& width);
  // The marked points or outline in green on destObj.
  void drawPoints(const std::string& method);
  void drawAline(double x1, double y1, double x2, double y2, std::int32_t colour);

  // Maps "a" from its box into the quadrilateral of points 1..4 into "b", then draws "b" in
  // by patternMargin on each side. False, with "b" left empty, when the margin leaves no room:
  // twice the margin reaches the width or the height of the mapped pattern.
  [[nodiscard]] bool doDistortion();
  static double interpolateLinear(double t, double ta, double tb, double va, double vb);
  // The crossing of line 1-2 with line 3-4 into (x, y); unchanged when they are parallel.
  static void intersectLines(double x1, double y1, double x2, double y2, double x3, double y3,
                             double x4, double y4, double& x, double& y);

  // The Four Points margin outline into insetCorners, drawn on destObj.
  void getPointsScale(const std::string& method, double margin);
  // "border1" from the marked outline; the number of lines.
  std::int32_t convertPointsToBorder(const std::string& method);
  // The sewable area as an outline in red; one side of it bold (0..3).
  void plotArea();
  void plotBoldLine(int side);

  // ---- Flat lines to pattern segments --------------------------------------------------------
  // Turns rows 1 .. rowCount of a flat line table into line and arc segments of the given
  // buffer, written from slot 0. segmentCount is the capacity on entry and the number written
  // on return, which is also the result. Works in "a", "b" and "stitches" and changes the
  // sewable area, PreserveAngle and stitchesPerInch.
  std::int32_t convertFlatToTpf(const FlatLineTable& rows, std::int32_t rowCount,
                                PatternBuffers& segments, std::int32_t& segmentCount,
                                std::int32_t selection);

 private:
  void buildTiltedBlock();

  struct StitchLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  using EntryStorage = ZeroedArray<singleSegment>;
  static EntryStorage allocateEntries();

  bool allWithinMotorReach(std::int32_t first, std::int32_t last, float xScale, float yScale);
  void stitchArray(plotArray& source);
  // `aWalked`: the first line was the second of the pair before, already walked.
  void stitchLinePair(StitchLine& a, StitchLine& b, bool aWalked);
  void stitchAlongLine(StitchLine& line);
  // The rest of a line, from its last whole stitch to its end, as a stitch of its own.
  void layLastStitch(const StitchLine& line, std::int32_t colour);
  void beginStitching();
  // Appends a stitch to "stitches", unless the store would hold it as one point.
  void addStitch(double x1, double y1, double x2, double y2, std::int32_t colour);

  void buildDrawOrder(const plotArray& array);
  void plotClippedSection(std::int32_t s);
  void plotClipPieces(int present2, std::int32_t colour, Picture& picture);
  void plotEndMarkers();
  int sectionDrawWidth();
  Picture& requirePicture() const;

  double speedForAngle(double angle) const;
  StitchResult checkSpeedSettings() const;

  // Section order helpers.
  plotArray* orderArray(std::string_view name);
  double screenSize(double twips) const;
  double trimStitchLength() const;
  double laidOutTrimLength(const plotArray& array, std::int32_t trim) const;
  bool closeTrim(plotArray& array, std::int32_t trim, double gapInches);
  bool insertTrimStitch(plotArray& array, std::int32_t& count, const sectionInfo& sections,
                        std::int32_t trim);
  void joinTrimAtMidpoint(plotArray& array, const sectionInfo& sections, std::int32_t trim);
  void locateNumbersAndTrims(const plotArray& array, const sectionInfo& sections,
                             double fraction);
  static void reverseSection(plotArray& array, const sectionInfo& sections, std::int32_t section);
  static int autoReversePass(plotArray& array, const sectionInfo& sections);
  void animateStitching(const plotArray& array, std::int32_t count, const sectionInfo& sections,
                        std::int32_t speed, std::int32_t checkBreaks);

  std::int32_t markedSectionCount_ = 0;
  std::vector<MarkerPoint> numberMarkers_;  // [k - 1] = label k
  std::vector<singleSegment> trimLines_;    // [k - 1] = trim k

  EntryStorage entriesA_;
  EntryStorage entriesB_;
  EntryStorage entriesStitches_;
  plotArray a_;
  plotArray b_;
  plotArray stitches_;
  plotArray border1_;
  plotArray border2_;

  double stitchesPerInch_ = 0;
  Picture* destObj_ = nullptr;
  Transform placement_;
  std::vector<std::int32_t> drawOrder_;

  singleSegment sewableArea_;
  int clipFlags_ = 0;
  ClipPieces clipPieces_;

  double stitchLength_ = 0;
  std::int32_t stitchesAdded_ = 0;
  bool stitchOverflow_ = false;
  std::int32_t delay_ = 0;
};

extern plotObject thePlotObject;

}  // namespace farnolia
