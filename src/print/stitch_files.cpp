/*
 * Turns the lines of rendered blocks into numbered temporary files, one per connected piece, and
 * reads such files back. makeQuiltStitchFiles renders block after block; the lines arrive through
 * addStitchSegment, which appends them to the open file and, at a pen-up, moves on to the next
 * slot. While a line is written, the slot's record gathers its count, extents and end points, from
 * which the centres and later the join are worked out. One writer, one current slot and one
 * first-point flag serve the whole process, so slots must be filled one after another.
 */
#include "print/stitch_files.h"

#include <charconv>
#include <vector>

#include "common/print_form_number.h"
#include "common/text_file.h"
#include "documents/work_folders.h"
#include "pattern/flat_lines.h"
#include "quilt/block_grid.h"
#include "quilt/block_lines.h"
#include "quilt/quilt.h"
#include "quilt/quilt_output.h"
#include "shell/file_helpers.h"

namespace farnolia {

double lastFlatX1 = 0;
bool afterSeparator = false;
std::int32_t patternCount = 0;
std::int32_t firstPointPending = 0;
std::int16_t stitchFileNumber = 0;
SegmentBuffer segmentBuffer;

namespace {

// Compared exactly, so a pen-up has to arrive with precisely this x1.
constexpr double kPenUpX = -100000;
// The extents start inside out, minimum at +100000 and maximum at -100000, so that the first point
// replaces both.
constexpr float kExtentStart = 100000;

// The open per-pattern file, and whether a block asked for more slots than there is room for.
StitchFileWriter pieceFile;
bool slotsOverflowed = false;

// The points of each piece as the renderer wrote them, so that the centres need not read every
// file back: the sums of x1, y1 of its lines and the end of its last line, in the single
// precision a read would give. Valid for a slot from openNextStitchFile until it is reset.
struct WrittenPiece {
  double sumX = 0, sumY = 0;
  float lastX = 0, lastY = 0;
  bool valid = false;
};
std::vector<WrittenPiece> writtenPieces;

// The pattern file name of each slot, and that of the block being rendered into new slots.
std::vector<std::string> slotPatternNames;
std::string renderingPatternName;

WrittenPiece* writtenPiece(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= writtenPieces.size()) return nullptr;
  return &writtenPieces[static_cast<std::size_t>(slot)];
}

bool isFlatLineMode(std::int32_t mode) { return mode == 3 || mode == 5 || mode == 6; }

void addFlatLineRow(double x1, double y1, double x2, double y2, std::int32_t colour) {
  if (x1 == kPenUpX) {
    afterSeparator = true;
    return;
  }
  // With 2.5 stored last, a pen-up and then a line starting at 2.5 is stored from 2.501. The end
  // x2 is not moved, and lastFlatX1 keeps the moved value.
  if (afterSeparator && x1 == lastFlatX1) x1 += 0.001;
  addFlatLine(x1, y1, x2, y2, colour);
  lastFlatX1 = x1;
  afterSeparator = false;
}

void writePieceLine(double x1, double y1, double x2, double y2) {
  if (!pieceFile.isOpen()) return;  // past the slot limit: nothing more is kept
  // patternCount is the slot whose file is open; openNextStitchFile has made room for it in
  // writtenPieces, so the index below needs no check.
  ++patternSlot(patternCount).Segments;
  pieceFile.write(stitchFileLine(x1, y1, x2, y2));
  updateSlotExtents(patternCount, x1, y1, x2, y2);
  WrittenPiece& piece = writtenPieces[static_cast<std::size_t>(patternCount)];
  // Narrowed to single precision before adding, because the lines read back into segmentBuffer are
  // narrowed in the same way.
  piece.sumX += static_cast<float>(x1);
  piece.sumY += static_cast<float>(y1);
  piece.lastX = static_cast<float>(x2);
  piece.lastY = static_cast<float>(y2);
}

std::string fileError(const std::string& doing, const std::string& error) {
  return "The print wizard could not " + doing + " its stitch file\r\n" + error;
}

// Skips blanks and tabs, then reads one number; false when there is none.
bool readNumber(const char*& p, const char* end, double& value) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are passed over by
  // hand.
  if (p < end && *p == '+') ++p;
  const auto [next, ec] = std::from_chars(p, end, value);
  if (ec != std::errc()) return false;
  p = next;
  return true;
}

// A block without a pattern is left out even when every block is to be output.
bool takesPart(const Block& block) {
  return !block.Pattern.empty() && (block.Selected == 1 || outputAllBlocks == 1);
}

void renderIntoNewSlots(int column, int row) {
  // The name must be set before the first file is opened, since openNextStitchFile copies it to
  // the slot. It stays set while the block is rendered, so slots opened by a pen-up get the same
  // name.
  renderingPatternName = fileNameOf(blockGrid(column, row).Pattern);
  openNextStitchFile();
  renderQuiltBlock(column, row, rmPrint);
  closeStitchFile();
}

}  // namespace

void addStitchSegment(double x1, double y1, double x2, double y2, std::int32_t mode,
                      std::int32_t colour) {
  if (mode == rmPrint) {
    if (x1 == kPenUpX) {
      // A pen-up with no line before or after it leaves a slot with 0 segments. Such slots keep
      // their number; the stitch generator passes over them.
      closeStitchFile();
      openNextStitchFile();
    } else {
      writePieceLine(x1, y1, x2, y2);
    }
  } else if (isFlatLineMode(mode)) {
    addFlatLineRow(x1, y1, x2, y2, colour);
  }
}

PatternExtents& patternSlot(std::int32_t slot) { return patternSections(slot); }

StitchSegment& SegmentBuffer::operator()(std::int32_t record) {
  // Records count from 1, and element 0 of the array is spare. Record 0 is refused like 500,001.
  if (record < 1 || record > kSegmentBufferRecords) {
    throw std::out_of_range("segmentBuffer record " + std::to_string(record));
  }
  return records_[record];
}

std::string tmpFilePath(const std::string& name) { return workFolderPath("tmp") + name; }

std::string stitchFileLine(double x1, double y1, double x2, double y2, int significantDigits) {
  std::string line;
  line.reserve(48);
  appendPrintForm(line, x1, significantDigits);
  appendPrintForm(line, y1, significantDigits);
  appendPrintForm(line, x2, significantDigits);
  appendPrintForm(line, y2, significantDigits);
  line += "\r\n";
  return line;
}

void StitchFileWriter::open(const std::string& path) {
  std::string error;
  if (!file_.open(path, {}, &error)) throw PrintRoadError("Print File Error", fileError("create", error));
}

void StitchFileWriter::write(const std::string& line) { file_.write(line); }

void StitchFileWriter::close() {
  // Closing with nothing open does nothing. This is needed past the slot limit, where
  // closeStitchFile is still called although openNextStitchFile opened no file.
  if (!file_.isOpen()) return;
  // Scratch files, written again by each print road: they need not wait for the disk.
  std::string error;
  if (!file_.commit(&error, false)) throw PrintRoadError("Print File Error", fileError("write", error));
}

void StitchFileWriter::abandon() { file_.discard(); }

// Leaves selectFLAG, Reverse and StitchFileName alone, so whoever fills the slot has to set them.
void resetPatternSlot(std::int32_t slot) {
  PatternExtents& record = patternSlot(slot);
  record.Segments = 0;
  record.minX = record.minY = kExtentStart;
  record.maxX = record.maxY = -kExtentStart;
  // This flag is shared by all slots: resetting a second slot before the first has received a line
  // would mix up their first points.
  firstPointPending = 1;
  if (WrittenPiece* piece = writtenPiece(slot)) *piece = WrittenPiece{};
}

void updateSlotExtents(std::int32_t slot, double x1, double y1, double x2, double y2) {
  PatternExtents& record = patternSlot(slot);
  record.setMinMaxX(x1);
  record.setMinMaxX(x2);
  record.setMinMaxY(y1);
  record.setMinMaxY(y2);
  record.xLast = static_cast<float>(x2);
  record.yLast = static_cast<float>(y2);
  // The last point is overwritten by each line, the first is taken once. Lines (0,0)-(2,0) and
  // (2,0)-(2,2) leave first (0,0) and last (2,2), which the join uses to pick directions.
  if (firstPointPending == 1) {
    record.xFirst = static_cast<float>(x1);
    record.yFirst = static_cast<float>(y1);
  }
  firstPointPending = 0;
}

void openNextStitchFile() {
  // The previous file is already closed at this point, so the lines that follow find no open file
  // and are dropped until rendering ends.
  if (patternCount >= kMaxPatternSlots) {
    slotsOverflowed = true;
    return;
  }
  ++patternCount;
  resetPatternSlot(patternCount);
  if (writtenPieces.size() <= static_cast<std::size_t>(patternCount)) writtenPieces.resize(static_cast<std::size_t>(patternCount) + 1);
  // Has to come after resetPatternSlot, which clears the entry and with it this mark.
  writtenPieces[static_cast<std::size_t>(patternCount)].valid = true;
  setSlotPatternName(patternCount, renderingPatternName);
  PatternExtents& record = patternSlot(patternCount);
  record.StitchFileName = tmpFilePath("stitches" + std::to_string(patternCount) + ".stmp");
  pieceFile.open(record.StitchFileName);
  stitchFileNumber = 1;
}

void closeStitchFile() {
  // Cleared before closing, because close() can throw and the number must not claim an open file
  // afterwards.
  stitchFileNumber = 0;
  pieceFile.close();
}

void makeQuiltStitchFiles() {
  patternCount = 0;
  slotsOverflowed = false;
  slotPatternNames.clear();
  renderingPatternName.clear();
  try {
    // The clipboard cell is rendered without the takesPart test, so neither its selection nor an
    // empty pattern name keeps it out.
    if (outputAllBlocks == 2) {
      renderIntoNewSlots(kClipboardCol, kClipboardRow);
    } else {
      for (int row = 0; row < theQuilt.Rows; ++row) {
        for (int column = 0; column < theQuilt.Columns; ++column) {
          if (takesPart(blockGrid(column, row))) renderIntoNewSlots(column, row);
        }
      }
    }
  } catch (...) {
    stitchFileNumber = 0;
    pieceFile.abandon();
    throw;
  }
  // Checked after rendering has finished, so the error is raised in one place and not from within
  // a renderer.
  if (slotsOverflowed) {
    throw PrintRoadError("Too Many Patterns",
                         "The quilt holds more than " + std::to_string(kMaxPatternSlots) +
                             " pattern pieces to print. Select fewer blocks and print them in parts.");
  }
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    patternSlot(slot).selectFLAG = 1;
    patternSlot(slot).Reverse = false;
  }
  computePatternCentres();
  renderingPatternName.clear();
}

std::string slotPatternName(std::int32_t slot) {
  if (slot < 1 || slot > patternCount || static_cast<std::size_t>(slot) >= slotPatternNames.size()) return "";
  return slotPatternNames[static_cast<std::size_t>(slot)];
}

void setSlotPatternName(std::int32_t slot, const std::string& name) {
  if (slot < 1) return;
  const auto index = static_cast<std::size_t>(slot);
  if (slotPatternNames.size() <= index) slotPatternNames.resize(index + 1);
  slotPatternNames[index] = name;
}

bool forEachStitchLine(const std::string& path,
                       const std::function<void(double, double, double, double)>& line) {
  std::error_code error;
  // A missing file is an ordinary result, while one that exists but cannot be read is an error. An
  // existing empty file returns true without calling line.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::string bytes;
  std::string why;
  if (!readFileBytes(path, bytes, &why)) {
    throw PrintRoadError("Print File Error", "The print wizard could not read its stitch file\r\n" + path);
  }
  const char* next = bytes.data();
  const char* const last = next + bytes.size();
  while (next < last) {
    // One line: up to CR LF, LF or CR.
    const char* p = next;
    const char* end = p;
    while (end < last && *end != '\r' && *end != '\n') ++end;
    next = end + 1;
    // CR LF must be taken as one ending: a leftover LF would be read as an empty line, which holds
    // no numbers and is refused as damage.
    if (end < last && *end == '\r' && next < last && *next == '\n') ++next;
    double v[4];
    for (double& value : v) {
      if (!readNumber(p, end, value)) {
        throw PrintRoadError("Print File Error", "The stitch file\r\n" + path + "\r\nis damaged.");
      }
    }
    // Lines are handed over as they are parsed, so a damaged line throws after the caller has
    // already received those before it. A caller that must not keep half a file has to collect
    // them first, as readStitchFile does.
    line(v[0], v[1], v[2], v[3]);
  }
  return true;
}

bool readStitchFile(std::int32_t slot) {
  const PatternExtents& record = patternSlot(slot);
  const std::int32_t n = record.Segments;
  if (n > kSegmentBufferRecords) {
    throw PrintRoadError("Pattern Too Large",
                         "A pattern to print holds more than 500,000 lines. Select fewer patterns.");
  }
  // Read into a scratch table first, so that a short file leaves the buffer as it was.
  static std::vector<StitchSegment> lines;
  lines.clear();
  const bool reverse = record.Reverse;
  const bool found = forEachStitchLine(record.StitchFileName, [&](double x1, double y1, double x2, double y2) {
    // Lines beyond the record's count are ignored; fewer than that are an error below.
    if (static_cast<std::int32_t>(lines.size()) >= n) return;
    lines.push_back({static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                     static_cast<float>(y2)});
  });
  if (!found) return false;
  if (static_cast<std::int32_t>(lines.size()) < n) {
    throw PrintRoadError("Print File Error",
                         "The stitch file\r\n" + record.StitchFileName + "\r\nis shorter than expected.");
  }
  for (std::int32_t k = 1; k <= n; ++k) {
    const StitchSegment& s = lines[static_cast<std::size_t>(k - 1)];
    if (reverse) {
      // Both the order and the ends are swapped. With n = 3, the first line in the file becomes
      // record 3 and runs from its old end to its old start.
      segmentBuffer(n + 1 - k) = {s.x2, s.y2, s.x1, s.y1};
    } else {
      segmentBuffer(k) = s;
    }
  }
  return true;
}

void computePatternCentres() {
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    PatternExtents& record = patternSlot(slot);
    const std::int32_t n = record.Segments;
    record.cx = 0;
    record.cy = 0;
    if (n < 1) continue;
    const WrittenPiece* piece = writtenPiece(slot);
    if (piece && piece->valid && !record.Reverse) {
      // Read forward, the file gives back exactly the points just written.
      record.cx = static_cast<float>((piece->sumX + piece->lastX) / (n + 1));
      record.cy = static_cast<float>((piece->sumY + piece->lastY) / (n + 1));
      continue;
    }
    // This way overwrites segmentBuffer. A slot whose file is missing keeps the centre 0, 0.
    if (!readStitchFile(slot)) continue;
    double sumX = 0;
    double sumY = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
      sumX += segmentBuffer(k).x1;
      sumY += segmentBuffer(k).y1;
    }
    sumX += segmentBuffer(n).x2;
    sumY += segmentBuffer(n).y2;
    record.cx = static_cast<float>(sumX / (n + 1));
    record.cy = static_cast<float>(sumY / (n + 1));
  }
}

}  // namespace farnolia
