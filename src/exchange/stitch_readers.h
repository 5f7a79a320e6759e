#pragma once

// The readers of stitch files of other quilting systems. Each takes the bytes of a file and
// turns them into rows (inches, y growing downwards) and copyright notes, without touching a
// file, a dialog or the flat line table: the import dispatcher shows their refusals and hands
// a read with rows to the window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

class TextLineSource;

struct ImportedRow {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What one reader made of a file: its rows and notes, or the message that refuses it.
struct StitchFileRead {
  std::vector<ImportedRow> rows;
  std::string notes;  // copyright lines joined with CR LF (UTF-8)
  std::string errorTitle;
  std::string errorText;
  // A message to show before the rows are loaded (a pattern clipped to the segment limit).
  std::string noticeTitle;
  std::string noticeText;
  // What the reader passed over that the user should hear of (the kinds of a drawing's
  // entities it does not read, units it does not apply), each text to follow "The file <name> ":
  // told once after the rows are loaded, or in place of "holds no stitches" when there are none.
  std::string passedOverTitle;
  std::string passedOverText;
  std::string nothingReadText;
  bool refused() const { return !errorTitle.empty(); }
};

// A coordinate beyond this many inches (or not a number) refuses the file.
inline constexpr double kMaxImportedCoordinate = 100000;
// The DXF reader refuses files above this size.
inline constexpr std::size_t kMaxDxfBytes = std::size_t{256} * 1024 * 1024;

// The reader of the named format (XY, CSV, TXT, PKF, TAP, CMD, QDATA, DXF, QLI or TPF) over
// the file's bytes. An unknown name reads no rows.
StitchFileRead readStitchFileBytes(std::string_view formatName, std::string_view bytes);
// The same readers but TPF's (a pattern file is read whole) over lines handed out one at a
// time: a reader stops at the line that passes the table's limit, and a line the source cannot
// hold (or a failed read) refuses the file.
StitchFileRead readStitchFileLines(std::string_view formatName, TextLineSource& lines);
// A pattern file is read whole; above this size it cannot be one.
inline constexpr std::size_t kMaxTpfBytes = std::size_t{64} * 1024 * 1024;
// The copyright notes a file may carry, in bytes; more refuse it.
inline constexpr std::size_t kMaxNoteBytes = std::size_t{1} << 20;

// Run accumulation: points of a run chained into rows; a jump ends the run.
class RowCollector {
 public:
  enum class Pen { Begin, Draw, First };

  void addRunPoint(double x, double y);
  // A move by (dx, dy) in the file's frame (y up): the first move after a jump only moves.
  void addRelativePoint(double dx, double dy);
  // A jump: the row begun by the run's last point is dropped.
  void endRun();
  // Room for the rows of a file of `bytes` bytes whose point lines take at least
  // `bytesPerPoint` each (at most the table's limit): no growing on the way.
  void reserveForFile(std::uint64_t bytes, std::uint64_t bytesPerPoint);
  // Adds one whole row (readers whose rows stand alone).
  void addRow(double x1, double y1, double x2, double y2);
  // True once more rows came than the flat line table takes; later rows are not kept.
  bool overflowed() const { return overflowed_; }
  Pen pen() const { return pen_; }
  bool hasOpenRow() const { return open_; }
  std::vector<ImportedRow>& rows() { return rows_; }

 private:
  void startRow(double x, double y);
  void endOpenRow(double x, double y);

  std::vector<ImportedRow> rows_;
  Pen pen_ = Pen::Begin;
  bool open_ = false;
  bool overflowed_ = false;
  double positionX_ = 0, positionY_ = 0;
};

// Splits off the point of a point line: 1 for a jump marker, 2 for a point (x, y set), 0 for
// any other line; blanks around the line do not count. A point's two values are the first
// fields before and after the delimiter, each wholly a decimal number ("1e999" is one, too
// large for a coordinate; "nan", "inf" and "0x1p-1074" are not).
int parsePointLine(std::string_view line, char delimiter, std::string_view marker, double& x,
                   double& y);

// The chords of an arc of the given sweep (radians): a hundredth of a turn each, or a third of
// a sweep smaller than that; n whole steps and the signed remainder, 0 when the sweep is whole
// steps but for the rounding of its angles (and of the step's 15-digit pi).
struct ArcSteps {
  double step = 0;
  std::int32_t n = 0;
  double remainder = 0;
};
ArcSteps planArcSteps(double sweep);
// The chords of a drawing's arc (an ARC or a polyline bulge): those of planArcSteps, but a
// remainder within the rounding of the drawing's numbers (an angle or a bulge written to some
// digits) of a whole number of steps gives no chord of its own: the last whole step, which the
// caller ends where the arc ends, takes it along.
ArcSteps planDrawingArcSteps(double sweep);
// Calls `chord` with the turn of each chord of the plan in order: n steps, then the remainder
// when there is one; stops early when `chord` returns false.
template <class Chord>
void forEachArcChord(ArcSteps plan, Chord chord) {
  for (std::int32_t i = 1; i <= plan.n; ++i) {
    if (!chord(plan.step)) return;
  }
  if (plan.remainder != 0) chord(plan.remainder);
}
// A polyline bulge no larger than this (in size) stands for an arc of less than one chord of
// the rule above, a hundredth of a turn: such an arc lies closer to its chord than the rule
// keeps any chord to its arc, and is drawn as that chord.
extern const double kStraightBulge;
// How far an angle written to 3 decimals, or to fewer, may lie from the angle it was rounded
// from: half a thousandth of a degree. An angle written with more decimals lies closer.
inline constexpr double kWrittenAngleRounding = 5e-4;
// The sweep from the start angle to the end angle in degrees, both first brought into one turn
// (0 to 360): above 0 and at most 360, equal angles giving a whole turn, and so do angles
// written a whole number of turns apart (a to a + 360, a to a - 360) within `rounding`, how far
// the two written angles together may lie from the angles they were rounded from (by default,
// both written to 3 decimals). Angles further from that are the arc they say: 359.999 to 0.001
// and 10 to 370.002 are slivers of 0.002 degrees, and with the rounding of angles written to 4
// decimals 359.9999 to 0.0001 a sliver of 0.0002.
double arcSweepDegrees(double start, double end, double rounding = 2 * kWrittenAngleRounding);
// An angle in degrees brought into 0 (included) to 360 (excluded); not a number stays so.
double degreesWithinTurn(double degrees);

}  // namespace farnolia
