#pragma once

// The hand-over record between the working areas and the mail segment file that carries flat
// lines with it: supt/mailBoxData under the program folder, a count line and then one line per
// row, "x1 y1 x2 y2 colour" separated by single blanks, numbers written with '.'.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace farnolia {

class FlatLineTable;
class Segment;

// What readBytesToSeg answers when no whole record is left.
inline constexpr const char* kMailRecordEnd = "EOF";
// The bytes of one binary segment record: the line type (2), eight coordinates and the colour
// (4 each).
inline constexpr int kMailRecordSize = 38;

// What readMailSegFile answers for a file it refused.
inline constexpr std::int32_t kMailFileRefused = -1;

class MailBox {
 public:
  std::string tu;
  std::string from;
  std::string message;
  std::string attachment;

  // Reads the mail segment file into rows 1.. of the table (x1, y1, x2, y2, colour; the other
  // column keeps its value) and returns the number of rows read; 0 when there is no file. A file
  // with a row that is not five numbers, or with more rows than the table may hold, is refused
  // with a message: the table is left as it was and the answer is kMailFileRefused.
  std::int32_t readMailSegFile(FlatLineTable& table);

  // Replaces the mail segment file with the count line and rows 1..count (x1 y1 x2 y2 colour)
  // and returns its path. A count outside 0..499,999 or a file that cannot be written is
  // reported and answers "" with no file left behind.
  std::string writeMailSegFile(const FlatLineTable& table, std::int32_t count);

  // Deletes the mail segment file when there is one.
  void deleteMailSegFile();

  // ---- The binary segment record file ----
  // A file of 4-byte multiplier followed by records: the line type (2 bytes), Vx1, Vy1, Vx2,
  // Vy2, Hx1, Hy1, Hx2, Hy2 (4 bytes each, the coordinate times the multiplier, rounded) and
  // the colour (4 bytes); every number least significant byte first.

  // Opens the file for writing (replacing it) or for reading, at its first byte, with the
  // multiplier switched off. False when it cannot be opened. An open file is closed first.
  bool openMailFile(const std::filesystem::path& path, bool forWriting);
  void closeMailFile();
  // Writes the multiplier at the writing position and switches it on. A multiplier below 1 is
  // refused (false, nothing written), as is a write with no file open for writing.
  bool writeMultiplier(std::int32_t multiplier);
  // Writes one record. Refused, with nothing written, when a scaled coordinate is not a
  // number or cannot be held in 4 bytes, or no file is open for writing.
  bool writeSegToFile(const Segment& segment);
  bool writeByte(std::uint8_t value);
  // Reads the multiplier and switches it on; 0 (and the multiplier left off) when four bytes
  // are not there or the value is below 1.
  std::int32_t readMultiplier();
  // Reads the next record into the segment (coordinates divided by the multiplier when it is
  // on) and answers ""; kMailRecordEnd, with the segment unchanged, when no whole record is
  // left or no file is open for reading.
  std::string readBytesToSeg(Segment& segment);

 private:
  // The little-endian whole number of the next n bytes (1 .. 4); false at the end of the file.
  bool readBytes(int n, std::uint32_t& value);
  bool writeBytes(const std::string& bytes);

  std::fstream recordFile_;
  bool recordFileWrites_ = false;
  std::int32_t multiplier_ = 1;
  bool multiplierOn_ = false;
  std::int64_t bytePosition_ = 0;  // of the next byte read or written
};

extern MailBox mailBox;

// The windows that receive a hand-over, each shown modally by its owner's function. A window
// that is not installed is reported as not available.
struct HandOverWindows {
  std::function<void()> showImportExport;
  std::function<void()> showMachine;
  std::function<void()> showPatternEditor;
};
extern HandOverWindows handOverWindows;

// The quilt window's hand-overs: its output blocks to the import/export window, an import from
// it, and its output blocks to the machine window.
void exportPatterns();
void importPattern();
void sendToMachine();

// The pattern editor's hand-overs, in inches (the editor's units times 0.01): its pattern to the
// import/export window, an import into the editor (the editor's own pattern comes back, where it
// was, when the import is cancelled), and its pattern to the machine window. A pattern that
// cannot be kept in the temporary pattern file is never put at risk: the import does not start.
void exportEditorPattern();
void importEditorPattern();
void sendPatternToMachine();

// Shows the pattern editor for code 5; any other code does nothing.
void openPatternEditor(std::int32_t code);

std::filesystem::path mailSegFilePath();

}  // namespace farnolia
