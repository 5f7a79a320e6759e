#pragma once

// A pattern prepared for the quilt: the segments of a pattern file turned into one list of
// points (x, y, pen) with y negated, centred on the origin and scaled to a diagonal of 1.
// One pattern is held at a time; loadedPatternPath names it, so renderers reload only when a
// block names another file.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/large_memory.h"

namespace farnolia {

class Block;
class Picture;

inline constexpr std::int32_t kPatternPointRows = 1000001;   // rows 0 .. 1,000,000
inline constexpr std::int32_t kMaxPatternPoints = 1000000;   // points kept by a conversion
inline constexpr float kPenUp = -100000.0f;                  // separator value

struct PatternPoint {
  float x = 0;
  float y = 0;
  float pen = 0;  // colour of the segment the point came from
};

// A separator (pen up): x or y at -100000 or below. Stored as (-100000, +100000).
inline bool isSeparator(float x, float y) { return x <= kPenUp || y <= kPenUp; }
inline bool isSeparator(const PatternPoint& p) { return isSeparator(p.x, p.y); }

// patternPoints(i), rows 0 .. 1,000,000, all zero until written and taken from the system on
// first use. A row outside throws std::out_of_range.
class PatternPointTable {
 public:

  PatternPoint& operator()(std::int32_t row);
  const PatternPoint& operator()(std::int32_t row) const;
  // Unchecked access to rows 0 .. kPatternPointRows - 1 for hot loops.
  const PatternPoint* data() const { return rows_.get(); }

 private:
  LazyZeroedTable<PatternPoint, kPatternPointRows> rows_;
};

extern PatternPointTable patternPoints;
// Rows stored so far by the running conversion.
extern std::int32_t pointFillCount;
// Points of the loaded pattern: 0 from the start of a load until it has succeeded, and 0 after
// a failed load (renderers then draw nothing).
extern std::int32_t patternPointCount;
// Path of the pattern whose points are held (kept after a failed reload, so it is not re-read).
extern std::string loadedPatternPath;
// Extents of the pattern before normalisation, pattern units; 1 where an extent is 0.
extern float rawPatternWidth;
extern float rawPatternHeight;
extern double patternDiagonal;

// The pattern file readers: each loads a file into the current buffer of patternSegments and
// gives 1 on success, 0 on failure. The .tpf and .tpx readers belong to the document files;
// until they are installed here, reading a pattern file fails.
struct PatternFileReaders {
  std::function<std::int16_t(const std::string& path)> tpf;
  std::function<std::int16_t(const std::string& path)> tpx;
};
extern PatternFileReaders patternFileReaders;

// Which of the two reserved cells a load writes the pattern's size and fit into.
enum ReservedCells : int {
  rcNone = 0,
  rcPatternSelection = 1,
  rcClipboard = 2,
  rcBoth = 3,
};
// The reserved cell that (column, row) is, as a mask: a renderer's reload touches only that one.
int reservedCellsOf(int column, int row);

// Reads a pattern into the pattern-selection cell: asks for a file when the path is empty,
// resets the cell, loads the file, fits it into the 8 x 8 preview cell, draws the preview and
// shows the file name. True when read. A file that exists but cannot be read is told about in
// one "Pattern Not Read" message and leaves the selection, its preview and its name as they were;
// a cancelled choice or a missing file leaves them too, without a message.
bool readPatternForQuilt(const std::string& path);

// Draws the pattern file in the pattern-selection preview as readPatternForQuilt draws it and
// hands the preview to `use`; then the selection, its preview and its name are as they were.
// Nothing is said of a file that cannot be drawn. True when it was drawn.
bool usePatternPreview(const std::string& path, const std::function<void(const Picture&)>& use);

inline constexpr const char* kPatternNotRead = "Pattern Not Read";
// The one message of a pattern file that could not be read: it names the file, says what is
// wrong (and where, in the reason) and what the user can do.
void reportPatternNotRead(const std::string& path, const std::string& reason);

// Clears the pattern-selection preview and the pattern name shown beside it.
void clearPreview();

// Reads the file (by extension: tpf, tpx), converts and normalises its points and writes the
// size and fit of the reserved cells named by `cells`. 1 on success; otherwise 0 and
// patternPointCount 0 (also for an empty pattern or one whose points all coincide).
// Does not touch loadedPatternPath. A failure that the file's reader did not tell the user
// about (an unknown kind, no lines, all points on one spot) is described in `untold`.
std::int16_t loadPatternPoints(const std::string& path, int cells = rcBoth,
                               std::string* untold = nullptr);

// Makes patternPoints hold the pattern of cell (column, row) for a renderer: when the cell's
// Pattern differs from loadedPatternPath it is loaded (writing only the reserved cell that
// (column, row) is, if any) and loadedPatternPath takes the path whatever the load gave.
// True when the cell has a pattern and patternPointCount is above 0.
bool loadBlockPattern(int column, int row);

// Converts the current buffer of patternSegments into patternPoints. An empty buffer gives no
// points. Shows "Pattern Too Large" once, after the conversion, when points were dropped.
void segmentsToPoints();
void addSegmentPoints(std::int32_t index);
void addSplinePoints(std::int32_t index, std::int32_t pen);
void addArcPoints(std::int32_t index, std::int32_t pen);
// Appends one point with y negated; a point equal to the one before it is dropped.
void addPatternPoint(float x, float y, std::int32_t pen);
void countPatternPoint();

// Centres and scales the patternPointCount points to a diagonal of 1 and writes the reserved
// cells named by `cells`. False (nothing changed) when there are no points or the diagonal is 0.
bool normalizePatternPoints(int cells = rcBoth);

// PermaScaleH and PermaScaleV := 0.95 x the smaller side of the cell.
void fitPatternToBlock(int column, int row);
// Draws the cell's pattern on the preview picture in black.
void drawPatternPreview(int column, int row);

// value limited to [minimum, maximum] (the maximum wins when they cross); the argument is
// updated too.
float clampValue(float& value, float minimum, float maximum);

}  // namespace farnolia
