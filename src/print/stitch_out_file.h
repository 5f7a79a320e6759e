#pragma once

// The stitch file of the stitch preparation and of the machine window's stitch-out preview:
// one stitch a line, "x1 y1 x2 y2" in inches rounded to 3 decimals, and the table of stitch
// segments both fill.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace farnolia {

struct StitchSegment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

inline constexpr std::int32_t kStitchSegmentEntries = 500000;

// Entries 1 .. 500,000 (entry 0 exists and is unused); outside throws std::out_of_range.
class StitchSegmentTable {
 public:
  StitchSegmentTable();
  StitchSegment& operator()(std::int32_t entry);
  const StitchSegment& operator()(std::int32_t entry) const;

 private:
  // Eight megabytes, made at the first use rather than when the program starts: every process
  // would pay for them, and most never stitch out.
  std::vector<StitchSegment>& entries() const;
  mutable std::vector<StitchSegment> entries_;
};

extern StitchSegmentTable stitchSegments;

// Lines written since the preview's stitch file was opened.
extern std::int32_t stitchOutLineCount;

// One stitch line: each value rounded to 3 decimals (halves to even), a blank before a value
// that is not negative and after every value, with a 0 before the point: " 0.125  0 -1.5  2 ".
std::string stmpLine(double x1, double y1, double x2, double y2);
// Reads a line of four numbers separated by blanks or commas, with or without a 0 before the
// point. False for anything else.
bool parseStmpLine(const std::string& line, float& x1, float& y1, float& x2, float& y2);

// The machine window's stitch-out preview file (the print road writes its own through
// openStitchOutFile). Opens a new file for stitch lines beside the path, which takes the path's
// place when closed; a file left open is dropped. False and *error when it cannot be created.
bool openPreviewStitchFile(const std::filesystem::path& path, std::string* error = nullptr);
// Writes one stitch line (CR LF) and counts it. False when no file is open or a write failed.
bool writePreviewStitchLine(double x1, double y1, double x2, double y2);
// Puts the file in its place. False, with the file at the path as it was and *error naming it
// and the reason, when writing it failed at some point or none was open.
bool closePreviewStitchFile(std::string* error = nullptr);

}  // namespace farnolia
