#pragma once

// The stitch files written for other quilting systems: each format's extension and save-dialog
// filter, and the lines of its file for stitches given as flat rows (inches, y growing
// downwards). Files are text, one item a line, CR LF after every line; numbers in the plain
// form (the DXF group codes and coordinates in the print form).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

class FlatLineTable;

// The extents of stitch rows 1 .. count; all 0 when there are none.
struct StitchExtents {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double centreX() const { return (minX + maxX) / 2; }
  double centreY() const { return (minY + maxY) / 2; }
};
StitchExtents extentsOfRows(const FlatLineTable& rows, std::int32_t count);

// The text of a stitch file being built: its lines, each ended by CR LF (UTF-8 in memory).
class StitchFileText {
 public:
  void add(std::string_view line) {
    text_.append(line);
    endLine();
  }
  // Ends the line appended to text() piece by piece.
  void endLine() { text_ += "\r\n"; }
  void add(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) add(line);
  }
  void add(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) add(line);
  }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// One line-oriented text format: its settings, fixed before any line is written.
struct TextStitchFormat {
  const char* name;
  const char* extension;
  const char* filter;
  const char* separator;
  double yFactor;  // -1 writes y negated
  double scale;    // units per inch
  const char* xPrefix;
  const char* yPrefix;
  const char* droppedInNotes;  // characters a copyright line loses in this format
};

// The format of that exact (upper-case) name among XY, CSV, TXT, TAP, CMD, QLI and QDATA; null
// for any other name.
const TextStitchFormat* findTextStitchFormat(std::string_view name);

// Rows farther apart than this (after rounding to thousandths) are joined by a jump.
inline constexpr double kJumpThreshold = 1.0 / 12.0;

// The text of a text stitch file. `noteLines` are the copyright comment lines, already framed
// by the format's marks (written only by the formats that carry them).
std::string textStitchFileLines(const TextStitchFormat& format,
                                             const FlatLineTable& rows, std::int32_t count,
                                             const StitchExtents& extents,
                                             const std::vector<std::string>& noteLines);

// PKF: one line per stitch, x from the left edge and y upwards from the middle, 3 places; the
// framed note lines after an empty line.
std::string pkfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                                            const StitchExtents& extents,
                                            const std::vector<std::string>& noteLines);

// DXF: an ENTITIES section of the copyright TEXT entities (given as their lines) and one LINE
// entity per stitch, y flipped about the middle, 4 places.
std::string dxfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                                            const StitchExtents& extents,
                                            const std::vector<std::string>& copyrightEntityLines);

// TPF: a pattern file of one straight segment per stitch, in hundredths of an inch about the
// centre of the stitches (rounded to 4 places), values scrambled from a fresh seed; the
// tagged header block after an empty line when `headerBlock` is not empty.
std::string tpfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                                            const StitchExtents& extents,
                                            const std::string& headerBlock);

}  // namespace farnolia
