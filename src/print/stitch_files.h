#pragma once

// The temporary stitch files of the print road and the single entry through which the block
// renderers hand over the lines of a block pattern: to the print road's stitch files, or to the
// flat line table for export and the machine.
//
// A stitch file (tmp/stitches<N>.stmp, CONCAT.stmp, STITCHOUT.stmp) holds one line per
// segment or stitch, "x1 y1 x2 y2" in quilt inches, each number in print form (a blank before
// a number that is not negative, one blank after it), CR LF after each line; nothing else.
// Each file describes itself in one record of patternSections, its pattern slot.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/safe_write.h"
#include "pattern/flat_sections.h"

namespace farnolia {

// Takes one rendered line in quilt inches. Mode 4 (the print road) writes it to the open
// stitch file of the current slot; a pen-up line there closes that file and opens the next
// slot. Render modes 3, 5 and 6 store it in flatLines; a pen-up line stores nothing but marks
// the break, and the next line, when it starts at the x of the line stored last, is moved by
// 0.001 in x so that the table still sees a new section there. A pen-up line has
// x1 = -100000. Other modes store nothing.
void addStitchSegment(double x1, double y1, double x2, double y2, std::int32_t mode,
                      std::int32_t colour);

// Flat-line road state, kept for the whole run: x1 of the row stored last, and whether a
// pen-up came after it.
extern double lastFlatX1;
extern bool afterSeparator;

// A refusal of the print road: a title and a text for the message box. Thrown by the routines
// below when a file cannot be written or read or a limit is passed; the print wizard shows it
// and closes.
class PrintRoadError : public std::runtime_error {
 public:
  PrintRoadError(std::string title, const std::string& text)
      : std::runtime_error(text), title_(std::move(title)) {}
  const std::string& title() const { return title_; }

 private:
  std::string title_;
};

// Pattern slots 1..patternCount made by the last makeQuiltStitchFiles. The concatenation and
// the stitched file take the two records after them, so patternCount stays at most 9,998.
inline constexpr std::int32_t kMaxPatternSlots = 9998;
inline constexpr std::int32_t kSegmentBufferRecords = 500000;
extern std::int32_t patternCount;
// 1 until the first line of the slot being filled has been recorded.
extern std::int32_t firstPointPending;
// Non-zero while a per-pattern file is open.
extern std::int16_t stitchFileNumber;

// The record of a slot (created on first use).
PatternExtents& patternSlot(std::int32_t slot);

struct StitchSegment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The segments of the stitch file read last, records 1..500,000. Shared with the stitch
// generator and the machine window's stitch-out preview.
class SegmentBuffer {
 public:
  StitchSegment& operator()(std::int32_t record);  // throws std::out_of_range outside 1..500,000

 private:
  StitchSegment records_[kSegmentBufferRecords + 1];
};
extern SegmentBuffer segmentBuffer;

// tmp/<name> under the program folder.
std::string tmpFilePath(const std::string& name);
// One stitch-file line: the four numbers in print form, then CR LF. `significantDigits` as for
// formatPlainDecimal (15 for values handed in as doubles, 7 for single-precision ones).
std::string stitchFileLine(double x1, double y1, double x2, double y2, int significantDigits = 15);

// A stitch file open for writing: written beside its place and put there by close(), so that a
// failed write leaves the file that was there. Write failures are remembered and reported by
// close(), which throws PrintRoadError naming the file and the reason.
class StitchFileWriter {
 public:
  StitchFileWriter() = default;
  StitchFileWriter(const StitchFileWriter&) = delete;
  StitchFileWriter& operator=(const StitchFileWriter&) = delete;

  void open(const std::string& path);  // throws PrintRoadError when it cannot be created
  bool isOpen() const { return file_.isOpen(); }
  void write(const std::string& line);
  void close();
  // Closes the file after another error, without reporting its own.
  void abandon();

 private:
  StagedWriter file_;
};

// Starts the slot's record: no lines, extents reset to 100000 / -100000, first point pending.
void resetPatternSlot(std::int32_t slot);
// Widens the slot's extents by both ends and records its first and last points.
void updateSlotExtents(std::int32_t slot, double x1, double y1, double x2, double y2);

// Adds a slot, names its file tmp/stitches<N>.stmp and opens it. Past kMaxPatternSlots no slot
// is added: the overflow is noted and makeQuiltStitchFiles refuses the print road.
void openNextStitchFile();
void closeStitchFile();

// Builds the pattern slots of the output scope (outputAllBlocks: 0 selected patterned blocks,
// 1 every patterned block, 2 the clipboard cell of the temporary print layout), one per
// connected piece, row by row and left to right; selects them all, clears their Reverse and
// computes their centres. Throws PrintRoadError on a file error or past the limits.
void makeQuiltStitchFiles();

// Calls `line` for every line of a stitch file, in order, with its first four numbers. False
// when the file does not exist. Throws PrintRoadError when it cannot be read or a line does
// not hold four numbers.
bool forEachStitchLine(const std::string& path,
                       const std::function<void(double, double, double, double)>& line);

// The file name of the pattern whose piece the slot holds ("" for a slot made otherwise).
std::string slotPatternName(std::int32_t slot);
void setSlotPatternName(std::int32_t slot, const std::string& name);

// Fills segmentBuffer 1..Segments from the slot's file, forward or, with Reverse, from its end
// with every record running end to start. False (buffer untouched) when the file does not
// exist. Throws PrintRoadError for a record of more than 500,000 lines or a file shorter than
// its record.
bool readStitchFile(std::int32_t slot);

// cx, cy of slots 1..patternCount: the mean of the piece's points (0, 0 for an empty slot).
void computePatternCentres();

}  // namespace farnolia
