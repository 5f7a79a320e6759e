#pragma once

// The flat line table: the program's common form of a stitchable path, straight rows from one
// point to the next with a colour. Filled from the pattern here, and by the quilt output, the
// mail segment file reader, the importers and the print road.

#include <cstdint>
#include <vector>

#include "pattern/segment.h"
#include "platform/large_memory.h"

namespace farnolia {

class DrawSurface;

inline constexpr std::int32_t kFlatLineRows = 500000;     // rows 1 .. 500,000
inline constexpr std::int32_t kMaxFlatLineCount = 499999;  // addFlatLine stops here

struct FlatLine {
  double x1 = 0;  // as handed in: single precision from vertices and curve points,
  double y1 = 0;  // double from interior arc points
  double x2 = 0;
  double y2 = 0;
  std::int32_t colour = 0;
  float length = 0;  // written by buildFlatSections
};

// flatLines(row), rows 1 .. 500,000 (row 0 exists and is unused), all zero until written and
// taken from the system on first use. A row outside throws std::out_of_range.
class FlatLineTable {
 public:
  FlatLine& operator()(std::int32_t row) { return rows_.get()[checked(row)]; }
  const FlatLine& operator()(std::int32_t row) const { return rows_.get()[checked(row)]; }

 private:
  static std::int32_t checked(std::int32_t row);
  LazyZeroedTable<FlatLine, kFlatLineRows + 1> rows_;
};

extern FlatLineTable flatLines;
// Rows 1 .. flatLineCount are valid.
extern std::int32_t flatLineCount;
// Set when addFlatLine dropped a row because the table was full; cleared by clearFlatLines.
extern bool flatLinesDropped;

// The surface on which sections, their markers and hit tests are shown, and the hit-test and
// marker radius in that surface's units.
extern DrawSurface* flattenPicture;
extern double pickRadius;

// Empties the table for a rebuild: no rows, nothing dropped. Rows keep their old values.
void clearFlatLines();
// Appends one row unless 499,999 rows are stored (then only flatLinesDropped is set).
void addFlatLine(double x1, double y1, double x2, double y2, std::int32_t colour);
// After a writer has filled the table: when rows were dropped, tells the user once.
// Returns true when the message was shown.
bool reportDroppedFlatLines();

void flattenLine(const Segment& segment);
void flattenSpline(const Segment& segment);  // 50 steps
void flattenArc(const Segment& segment);     // 50 steps
// By line type: a line 1 row, a spline, arc or parabola 50; other types none.
void flattenSegment(const Segment& segment);

// Empties the table and flattens the current pattern into it; records the first and last
// segment of each connected run in patternSections (FirstPrimitive, LastPrimitive) and the
// segment of every row in flatLineSegments. Rows dropped at the table's limit are reported to
// the user unless reportDropped is false (the caller then reads flatLinesDropped itself).
void flattenPattern(bool reportDropped = true);

// flatLineSegments[r], r = 1 .. flatLineCount: the index of the pattern segment that row r came
// from. Written by flattenPattern only; after any other writer of the table it is stale.
extern std::vector<std::int32_t> flatLineSegments;

// Scale modes of setFlattenDisplay: 0 the surface's own user scale, else a fixed unit
// (1 twips, 2 points, 3 pixels, 4 characters, 5 inches, 6 millimetres, 7 centimetres).
void setFlattenDisplay(DrawSurface& surface, int scaleMode, double sizeTwips);

}  // namespace farnolia
