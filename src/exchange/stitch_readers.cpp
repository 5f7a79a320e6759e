#include "exchange/stitch_readers.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "common/number_text.h"
#include "common/text_file.h"
#include "documents/copyright_notes.h"
#include "common/rounding.h"
#include "documents/pattern_file.h"
#include "documents/tagged_text.h"
#include "exchange/dxf_geometry.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "pattern/segment.h"
#include "pattern/segment_store.h"

namespace farnolia {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTurn = 6.28318530717958;
constexpr int kArcChordsPerTurn = 100;
// What is left of a sweep after its whole steps, as a part of the sweep, that is rounding and
// no arc. The step's pi has 15 digits, a part in 1e15 off the true pi that a bulge's sweep
// (from its arc tangent) and the arc functions use, and each conversion from degrees or from a
// bulge rounds by a few parts in 1e16; a thousand times that is still far below what shows: a
// part in 1e12 of a whole turn at 100,000 inches is under a millionth of an inch.
constexpr double kSweepNoise = 1e-12;
// What is left of a drawing's arc past its whole chords, as a part of one chord, that is the
// rounding of the drawing's numbers and no arc of its own: a bulge written to 6 decimals is off
// its arc's sweep by at most 2e-6 of a radian, a 30th of this, and angles written to 3 decimals
// by at most 0.001 degree, a quarter of it. Taken along by the last chord, so much more turn
// lengthens that chord by a thousandth.
constexpr double kChordRounding = 1e-3;

constexpr const char* kTooManyRowsTitle = "Too Many Lines";
const std::string kTooManyRowsText =
    "The file holds more lines than Farnolia can import (at most " +
    std::to_string(kMaxFlatLineCount) + "). Nothing was imported.";
constexpr const char* kBadCoordinate =
    "A coordinate is not a number or lies beyond 100,000 inches.";

// Each reader's refusal.
struct Refusal {
  const char* title;
  const char* text;
};
constexpr Refusal kPointFileRefusal = {"File Error", "Farnolia is unable to import this file."};
constexpr Refusal kDxfRefusal = {"Invalid Pattern",
                                 "This file is incompatible with Farnolia import/export"};
constexpr Refusal kQliRefusal = {"Invalid Pattern File", "Invalid Pattern File"};
constexpr const char* kTpfRefusalText = "The Pattern file is not valid.  (It must be .tpf)";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char p, char q) { return lower(p) == lower(q); });
}

bool containsNoCase(std::string_view text, std::string_view part) {
  return lowerCase(text).find(lowerCase(part)) != std::string::npos;
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Splits at every single blank: two blanks in a row give an empty field.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// The number written right after a coordinate letter ("X1.5"); nullopt for the letter alone or
// a letter followed by anything but a number.
std::optional<double> numberAfterLetter(std::string_view token) {
  return token.size() < 2 ? std::nullopt : wholeNumber(token.substr(1));
}

// The value of the text's first field (up to a blank, a tab or the delimiter) when further
// fields follow it.
std::optional<double> firstFieldValue(std::string_view text, char delimiter) {
  const std::string_view field = trimmed(text);
  std::size_t end = 0;
  while (end < field.size() && !isBlank(field[end]) && field[end] != delimiter) ++end;
  if (end == field.size()) return std::nullopt;
  return wholeNumber(field.substr(0, end));
}

// A value of a point line: the first field of the text, wholly a decimal number in the
// program's form. Other spellings of numbers ("nan", "inf", "-inf", "0x1p-1074", "1.#INF") are
// text, and a line with text for a value is no point, whatever its first character.
std::optional<double> pointValue(std::string_view text, char delimiter) {
  if (const std::optional<double> value = wholeNumber(text)) return value;
  return firstFieldValue(text, delimiter);
}

// Gathers a format's copyright comment lines under its marks.
class NoteCollector {
 public:
  explicit NoteCollector(std::string_view formatName) {
    setCopyrightDelimiters(std::string(formatName));
  }
  void take(std::string_view line) {
    if (const std::optional<std::string> note = copyrightNoteOf(cp1252ToUtf8(line))) add(*note);
  }
  // Notes past kMaxNoteBytes are not kept; the read is refused.
  void add(const std::string& note) {
    if (note.empty()) return;
    if (text_.size() + note.size() + 2 > kMaxNoteBytes) {
      overflowed_ = true;
      return;
    }
    text_ += (text_.empty() ? "" : "\r\n") + note;
  }
  std::string& text() { return text_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::string text_;
  bool overflowed_ = false;
};

std::string trimmedNote(const std::string& note) { return std::string(trimmed(note)); }

// The reader's refusal followed by the reason, as sentences.
std::string refusalWithReason(const Refusal& refusal, const std::string& reason) {
  std::string text = refusal.text;
  if (!text.empty() && text.back() != '.') text += '.';
  return text + " " + reason;
}

bool coordinateFits(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxImportedCoordinate;
}

bool pointFits(PlanePoint p) { return coordinateFits(p.x) && coordinateFits(p.y); }

// The reader's rows and notes scaled to inches and checked, or its refusal.
StitchFileRead finishRead(RowCollector& collector, NoteCollector& notes, double scale,
                          const Refusal& refusal) {
  StitchFileRead read;
  if (collector.overflowed()) {
    read.errorTitle = kTooManyRowsTitle;
    read.errorText = kTooManyRowsText;
    return read;
  }
  if (notes.overflowed()) {
    read.errorTitle = refusal.title;
    read.errorText = refusalWithReason(refusal, "Its copyright notes are longer than " +
                                                    std::to_string(kMaxNoteBytes >> 20) + " MB.");
    return read;
  }
  read.rows = std::move(collector.rows());
  for (ImportedRow& row : read.rows) {
    row.x1 *= scale, row.y1 *= scale, row.x2 *= scale, row.y2 *= scale;
    if (!coordinateFits(row.x1) || !coordinateFits(row.y1) || !coordinateFits(row.x2) ||
        !coordinateFits(row.y2)) {
      read = {};
      read.errorTitle = refusal.title;
      read.errorText = refusalWithReason(refusal, kBadCoordinate);
      return read;
    }
  }
  read.notes = std::move(notes.text());
  return read;
}

const Refusal& refusalOf(std::string_view formatName) {
  if (formatName == "DXF") return kDxfRefusal;
  if (formatName == "QLI") return kQliRefusal;
  return kPointFileRefusal;
}

StitchFileRead refuse(const std::string& title, const std::string& text) {
  StitchFileRead read;
  read.errorTitle = title;
  read.errorText = text;
  return read;
}

// ---- XY, CSV, TXT ------------------------------------------------------------------------

StitchFileRead readPointLines(std::string_view formatName, TextLineSource& lines) {
  const bool txt = formatName == "TXT";
  const char delimiter = formatName == "CSV" ? ',' : ' ';
  const std::string marker = txt ? "jump" : "";
  const double ySign = formatName == "CSV" ? 1 : -1;
  NoteCollector notes(formatName);
  RowCollector rows;
  // A point line holds two numbers, a delimiter and a line end.
  rows.reserveForFile(lines.totalBytes(), 4);
  double x = 0, y = 0;
  std::string_view line;
  while (!rows.overflowed() && lines.next(line)) {
    if (txt && line.find('"') != std::string_view::npos) notes.take(line);
    int r = txt && containsNoCase(line, "jump pos") ? 1
                                                    : parsePointLine(line, delimiter, marker, x, y);
    if (r == 1) {
      rows.endRun();
      // The line after a marker counts only as a point.
      if (!lines.next(line)) break;
      r = parsePointLine(line, delimiter, marker, x, y);
    }
    if (r == 2) rows.addRunPoint(x, y * ySign);
  }
  rows.endRun();
  return finishRead(rows, notes, 1, kPointFileRefusal);
}

// ---- PKF ---------------------------------------------------------------------------------

StitchFileRead readPkfLines(TextLineSource& lines) {
  NoteCollector notes("PKF");
  RowCollector rows;
  for (std::string_view raw; lines.next(raw);) {
    const std::string_view line = trimmed(raw);
    if (line.empty()) continue;
    if (line.front() == '*') {
      notes.take(line);
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(line.front())) && line.front() != '-') continue;
    const std::vector<std::string_view> fields = splitAt(line, ' ');
    double v[4] = {};
    for (int k = 0; k < 4; ++k) {
      const std::optional<double> value =
          fields.size() > static_cast<std::size_t>(k) ? wholeNumber(fields[k]) : std::nullopt;
      if (!value || fields[k].find('\t') != std::string_view::npos) {
        return refuse(kPointFileRefusal.title, kPointFileRefusal.text);
      }
      v[k] = *value;
    }
    rows.addRow(v[0], -v[1], v[2], -v[3]);
    if (rows.overflowed()) break;
  }
  return finishRead(rows, notes, 1, kPointFileRefusal);
}

// ---- TAP ---------------------------------------------------------------------------------

struct TapPosition {
  double x = 0, y = 0;
};

// "break" for the marker; else which coordinates the line set ("X", "Y", "XY" or "").
std::string parseTapLine(std::string_view raw, std::string_view marker, TapPosition& at) {
  const std::string_view line = trimmed(raw);
  if (equalsNoCase(line, marker)) return "break";
  const std::vector<std::string_view> tokens = splitAt(line, ' ');
  std::string taken;
  const auto take = [&](std::string_view token, char letter) {
    if (token.empty() || std::tolower(static_cast<unsigned char>(token.front())) != letter) return;
    const std::optional<double> value = numberAfterLetter(token);
    if (!value) return;
    (letter == 'x' ? at.x : at.y) = *value;
    taken += static_cast<char>(std::toupper(letter));
  };
  if (tokens.size() == 3) {
    if (equalsNoCase(tokens[0], "g0") || equalsNoCase(tokens[0], "g1")) {
      take(tokens[1], 'x');
      take(tokens[2], 'y');
    }
  } else if (tokens.size() == 2) {
    take(tokens[0], 'x');
    take(tokens[1], 'y');
  } else if (tokens.size() == 1) {
    take(tokens[0], 'x');
    if (taken.empty()) take(tokens[0], 'y');
  }
  return taken;
}

StitchFileRead readTapLines(TextLineSource& lines) {
  NoteCollector notes("TAP");
  RowCollector rows;
  TapPosition at;
  std::string_view line;
  while (!rows.overflowed() && lines.next(line)) {
    if (line.find('(') != std::string_view::npos) notes.take(line);
    std::string result = parseTapLine(line, "M803", at);
    if (result == "break") {
      rows.endRun();
      if (!lines.next(line)) break;
      result = parseTapLine(line, "M803", at);
    }
    if (result == "X" || result == "Y" || result == "XY") rows.addRunPoint(at.x, at.y);
  }
  rows.endRun();
  return finishRead(rows, notes, 1, kPointFileRefusal);
}

// ---- CMD ---------------------------------------------------------------------------------

// Exactly two tokens "x.. y..": sets what it holds; "XY" when it held both.
std::string parseCmdLine(std::string_view raw, double& x, double& y) {
  const std::string line = lowerCase(trimmed(raw));
  const std::vector<std::string_view> tokens = splitAt(line, ' ');
  if (tokens.size() != 2) return "";
  std::string taken;
  if (startsWith(tokens[0], "x")) {
    if (const std::optional<double> value = numberAfterLetter(tokens[0])) {
      x = *value;
      taken += "X";
    }
  }
  if (startsWith(tokens[1], "y")) {
    if (const std::optional<double> value = numberAfterLetter(tokens[1])) {
      y = *value;
      taken += "Y";
    }
  }
  return taken;
}

StitchFileRead readCmdLines(TextLineSource& lines) {
  NoteCollector notes("CMD");
  RowCollector rows;
  double x = 0, y = 0;
  std::string_view raw;
  while (!rows.overflowed() && lines.next(raw)) {
    const std::string line = lowerCase(trimmed(raw));
    if (line == "pu" || line == "move") {
      rows.endRun();
      if (!lines.next(raw)) break;
      // The point after a pen-up is where the pen goes down, written or not.
      parseCmdLine(raw, x, y);
      rows.addRunPoint(x, -y);
    } else if (parseCmdLine(line, x, y) == "XY") {
      rows.addRunPoint(x, -y);
    }
  }
  rows.endRun();
  return finishRead(rows, notes, 1, kPointFileRefusal);
}

// ---- QDATA -------------------------------------------------------------------------------

StitchFileRead readQdataLines(TextLineSource& lines) {
  NoteCollector notes("QDATA");
  RowCollector rows;
  double dx = 0, dy = 0;
  for (std::string_view line; lines.next(line);) {
    const int r = parsePointLine(line, ' ', "#COLR", dx, dy);
    if (trimmed(line) == "#TRIM" || r == 1) {
      rows.endRun();
    } else if (r == 2) {
      rows.addRelativePoint(dx, dy);
    }
    if (rows.overflowed()) break;
  }
  rows.endRun();
  return finishRead(rows, notes, 1.0 / 254.0, kPointFileRefusal);
}

// ---- DXF ---------------------------------------------------------------------------------

// The name of a drawing's length unit by its $INSUNITS code; "" for inches and for none.
std::string dxfUnitName(int code) {
  static constexpr const char* kNames[] = {
      "",           "",           "feet",          "miles",        "millimetres",
      "centimetres", "metres",    "kilometres",    "microinches",  "mils",
      "yards",      "angstroms",  "nanometres",    "microns",      "decimetres",
      "decametres", "hectometres", "gigametres",   "astronomical units", "light years",
      "parsecs",    "US survey feet", "",          "US survey yards", "US survey miles"};
  if (code >= 0 && code < static_cast<int>(std::size(kNames))) return kNames[code];
  return "those of code " + std::to_string(code);
}

// How far an angle written as `text` (wholly a decimal number) may lie from the angle it was
// rounded from: half a unit of its last decimal, the exponent counted ("359.9999" and
// "3.599999E+02" 0.00005), but no more than kWrittenAngleRounding: angles written to fewer
// than 3 decimals are taken as exact as those written to 3 (0 to 360 and 0.0 to 359.9 are what
// they always were).
double writtenAngleRounding(std::string_view text) {
  const std::size_t exponentAt = text.find_first_of("eE");
  const std::string_view digits = text.substr(0, exponentAt);
  const std::size_t point = digits.find('.');
  double decimals = 0;
  if (point != std::string_view::npos) {
    for (const char c : digits.substr(point + 1)) {
      if (std::isdigit(static_cast<unsigned char>(c))) ++decimals;
    }
  }
  if (exponentAt != std::string_view::npos) decimals -= leadingNumber(text.substr(exponentAt + 1));
  return std::min(kWrittenAngleRounding, 0.5 * std::pow(10.0, -decimals));
}

// What the import reads of a drawing, said whenever something else was left out.
constexpr const char* kDxfReads = "Farnolia imports only LINE, ARC and POLYLINE entities";
constexpr const char* kNotANumber = " with a value that is no number";
// An ARC angle too large for any number (1e999): no coordinate, but no arc either.
constexpr const char* kInfinite = " with an infinite value";
// Why a drawing whose arc is thrown far off is refused: the ARC or the bulge, not a coordinate
// the file does not hold.
constexpr const char* kBeyondRange = " reaches beyond 100,000 inches.";
// Kinds of entity past this many are counted together.
constexpr std::size_t kMostTalliedKinds = 16;
constexpr std::size_t kMostNamedKinds = 8;
constexpr std::size_t kLongestKindName = 40;
// A POLYLINE of these flags is a polygon or a polyface mesh, not a line.
constexpr int kMeshFlags = 16 | 64;
constexpr int k3dPolylineFlag = 8;
// A VERTEX of this flag is a control point of a spline's frame, off the curve.
constexpr int kSplineFrameVertexFlag = 16;

// One entity of the drawing as its pairs come: what the reader takes of it, drawn when its
// next group code 0 shows where it ends (and whether it lies in paper space).
struct DxfEntity {
  std::string kind;
  bool drawable = false;  // in the ENTITIES section (or a file without sections), not a block's
  bool paperSpace = false;
  bool startOver = false;  // a value passed over holds the word MACRO
  bool notANumber = false;  // a value it reads is no number
  bool infinite = false;  // an ARC's angle is infinite
  bool bulgeNotFinite = false;  // a VERTEX's bulge is no finite number: taken as 0
  std::uint64_t line = 0;  // of the entity's name
  std::uint64_t bulgeLine = 0;  // of a VERTEX's bulge value
  int pairs = 0;
  bool stopped = false;  // its reader takes no more of its values
  // LINE
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool dotted = false;
  // ARC and VERTEX: x and y (shared) and the arc's values start as the last entity read them
  double x = 0, y = 0, radius = 0, start = 0, end = 0;
  // ARC: how far each angle may lie from the angle it was written for (writtenAngleRounding)
  double startRounding = kWrittenAngleRounding, endRounding = kWrittenAngleRounding;
  double z = 0;  // the height of an ARC's centre or of a POLYLINE's vertices
  int seen = 0;  // ARC: a bit per value read
  int codes = 0;  // ARC: group codes read before the five values were
  double extrusion[3] = {0, 0, 1};
  double bulge = 0;
  int flags = 0;
  bool closed = false;
  std::vector<std::string> texts;
  std::size_t textBytes = 0;
};

// A part of the drawing that its own entity closes (a SECTION its ENDSEC, a BLOCK its ENDBLK,
// a POLYLINE its SEQEND), named in the refusal of a file that ends inside it.
struct DxfOpenPart {
  std::uint64_t line = 0;  // of the entity's name; 0 when none is open
  std::string what;
  const char* closer = "";
};

// The polyline whose vertices are being read.
struct DxfPolyline {
  bool closed = false;
  bool skipped = false;  // a mesh, or in paper space: its vertices are not drawn
  ObjectCoordinates system;
  PlanePoint first, last;
  double lastBulge = 0;
  bool lastBulgeNotFinite = false;
  std::uint64_t lastBulgeLine = 0;
};

// Reads a drawing pair by pair: a group-code line and its value line. Entities are read in
// the ENTITIES section (or anywhere in a file without sections) when they lie in model space;
// block definitions, other sections and paper space are passed over. Kinds that it does not
// read are counted and told.
class DxfReader {
 public:
  explicit DxfReader(TextLineSource& lines) : lines_(lines) {}

  StitchFileRead read() {
    for (;;) {
      if (!nextPair()) return refuse(kDxfRefusal.title, refusalWithReason(kDxfRefusal, failure_));
      if (code_ != 0) {
        takeValue();
        continue;
      }
      finishEntity();
      if (rows_.overflowed()) break;
      const std::string name = upperCase(trimmed(value_));
      if (name == "EOF") break;
      startEntity(name);
    }
    rows_.endRun();
    if (!refusal_.empty()) {
      return refuse(kDxfRefusal.title, refusalWithReason(kDxfRefusal, refusal_));
    }
    StitchFileRead read = finishRead(rows_, notes_, 1, kDxfRefusal);
    if (!read.refused()) tellPassedOver(read);
    return read;
  }

 private:
  // The next group code and its value; false, with the reason in failure_, at the end of the
  // file or at a code line that is not a whole number.
  bool nextPair() {
    std::string_view line;
    if (!nextLine(line)) return false;
    const std::optional<double> code = wholeNumber(line);
    if (!code || *code != std::floor(*code)) {
      failure_ = "Line " + std::to_string(lineNumber_) +
                 " should hold a group code, a whole number, and does not.";
      return false;
    }
    code_ = std::fabs(*code) < 1e6 ? static_cast<int>(*code) : -1;
    return nextLine(value_);
  }

  bool nextLine(std::string_view& line) {
    if (!lines_.next(line)) {
      failure_ = endedEarly();
      return false;
    }
    ++lineNumber_;
    return true;
  }

  // Why a file without its EOF line stops where it does: cut short, inside the innermost part
  // of the drawing still open.
  std::string endedEarly() const {
    if (lineNumber_ == 0) return "The file is empty.";
    std::string reason = "The file ends early, after line " + std::to_string(lineNumber_);
    const DxfOpenPart* open = openPolyline_.line != 0 ? &openPolyline_
                              : openBlock_.line != 0  ? &openBlock_
                              : openSection_.line != 0 ? &openSection_
                                                       : nullptr;
    if (open != nullptr) {
      reason += ", inside the " + open->what + " begun at line " + std::to_string(open->line) +
                ": its " + open->closer + " and the EOF line that ends a drawing are missing";
    } else {
      reason += ": the EOF line that ends a drawing is missing";
    }
    return reason + "; it may be damaged or cut short.";
  }

  void noteOpenParts(const std::string& name) {
    if (name != "VERTEX") openPolyline_ = {};
    if (name == "POLYLINE") openPolyline_ = {lineNumber_, name, "SEQEND"};
    if (name == "BLOCK") openBlock_ = {lineNumber_, name, "ENDBLK"};
    if (name == "ENDBLK" || name == "SECTION" || name == "ENDSEC") openBlock_ = {};
    if (name == "SECTION") openSection_ = {lineNumber_, name, "ENDSEC"};
    if (name == "ENDSEC") openSection_ = {};
  }

  // A value that is not wholly a decimal number leaves its entity out.
  double number() {
    const std::optional<double> value = wholeNumber(value_);
    if (!value) entity_.notANumber = true;
    return value.value_or(0);
  }
  // An angle: infinite leaves the entity out. (An infinite coordinate refuses the file with the
  // coordinates beyond the range, an infinite radius with its ARC reaching beyond it.)
  double finiteNumber() {
    const double value = number();
    if (std::isinf(value)) entity_.infinite = true;
    return value;
  }
  int wholeValue() const {
    const double v = leadingNumber(value_);
    return std::fabs(v) < 1e9 ? static_cast<int>(v) : 0;
  }

  bool drawable() const { return (!sawSection_ || section_ == "ENTITIES") && !inBlock_; }

  void startEntity(const std::string& name) {
    entity_ = DxfEntity{};
    entity_.kind = name;
    entity_.line = lineNumber_;
    noteOpenParts(name);
    // A block ends with its section at the latest, whether its ENDBLK came or not.
    if (name == "SECTION" || name == "ENDSEC") inBlock_ = false;
    if (name == "SECTION") {
      sawSection_ = true;
      section_.clear();  // named by its group 2
      return;
    }
    if (name == "ENDSEC") section_.clear();
    if (name == "BLOCK") inBlock_ = true;
    entity_.drawable = drawable();
    if (name == "ENDBLK") inBlock_ = false;
    if (!entity_.drawable) return;
    if (name.find("MACRO") != std::string::npos) entity_.startOver = true;
    entity_.x = x_, entity_.y = y_;
    entity_.radius = radius_, entity_.start = start_, entity_.end = end_;
    entity_.startRounding = startRounding_, entity_.endRounding = endRounding_;
  }

  void takeValue() {
    if (entity_.kind == "SECTION" && code_ == 2 && section_.empty()) {
      section_ = upperCase(trimmed(value_));
      if (!section_.empty()) {
        openSection_.what = cp1252ToUtf8(section_.substr(0, kLongestKindName)) + " section";
      }
      return;
    }
    if (section_ == "HEADER") {
      takeHeaderValue();
      return;
    }
    if (!entity_.drawable) return;
    ++entity_.pairs;
    if (code_ == 67) entity_.paperSpace = wholeValue() == 1;
    if (!takeEntityValue() && upperCase(value_).find("MACRO") != std::string::npos) {
      entity_.startOver = true;
    }
  }

  void takeHeaderValue() {
    if (code_ == 9) headerVariable_ = upperCase(trimmed(value_));
    if (code_ == 70 && headerVariable_ == "$INSUNITS") units_ = wholeValue();
  }

  // Whether the entity's reader took the value; a value it passes over is seen by the MACRO test.
  bool takeEntityValue() {
    const std::string& kind = entity_.kind;
    if (kind == "LINE") return takeLineValue();
    if (kind == "VERTEX") return takeVertexValue();
    if (kind == "ARC") return takeArcValue();
    if (kind == "POLYLINE") return takePolylineValue();
    if (kind == "TEXT") return takeTextValue();
    return false;
  }

  bool takeExtrusion() {
    if (code_ < 210 || code_ > 230 || code_ % 10 != 0) return false;
    entity_.extrusion[(code_ - 210) / 10] = number();
    return true;
  }

  bool takeLineValue() {
    if (entity_.stopped || entity_.pairs > 100) return false;
    switch (code_) {
      case 10: entity_.x1 = number(); return true;
      case 20: entity_.y1 = number(); return true;
      case 11: entity_.x2 = number(); return true;
      case 21: entity_.y2 = number(); return true;
      case 6:
        if (lowerCase(trimmed(value_)) == "dot") entity_.dotted = entity_.stopped = true;
        return true;
      default: return false;
    }
  }

  bool takeVertexValue() {
    if (code_ == 42) return takeBulge(), true;
    if (code_ == 70) return entity_.flags = wholeValue(), true;
    if (entity_.pairs > 100) return false;
    if (code_ == 10) return entity_.x = number(), true;
    if (code_ == 20) return entity_.y = number(), true;
    return false;
  }

  // A bulge that is no finite number, too large for any (1e999) or no decimal number at all
  // ("inf", "nan", "1.#QNAN0"), stands for no arc that could be drawn; the vertex's point is
  // still the drawing's: it is kept, the side from it drawn straight, and that told.
  void takeBulge() {
    const std::optional<double> bulge = wholeNumber(value_);
    entity_.bulgeNotFinite = !bulge || !std::isfinite(*bulge);
    entity_.bulge = entity_.bulgeNotFinite ? 0 : *bulge;
    entity_.bulgeLine = lineNumber_;
  }

  // The five values are read within the first 50 pairs; an arc whose five come after 40 or
  // more group codes is not drawn.
  bool takeArcValue() {
    bool taken = false;
    if (!entity_.stopped) {
      ++entity_.codes;
      const int bit = code_ == 10 ? 1 : code_ == 20 ? 2 : code_ == 40 ? 4 : code_ == 50 ? 8
                      : code_ == 51 ? 16 : 0;
      double* const values[] = {&entity_.x, &entity_.y, &entity_.radius, &entity_.start,
                                &entity_.end};
      for (int k = 0; k < 5; ++k) {
        if (bit != 1 << k) continue;
        *values[k] = bit >= 8 ? finiteNumber() : number();
        if (bit == 8) entity_.startRounding = writtenAngleRounding(value_);
        if (bit == 16) entity_.endRounding = writtenAngleRounding(value_);
        entity_.seen |= bit, taken = true;
      }
      entity_.stopped = entity_.seen == 31 || entity_.codes == 50;
    }
    if (code_ == 30) entity_.z = number(), taken = true;
    return takeExtrusion() || taken;
  }

  bool takePolylineValue() {
    if (takeExtrusion()) return true;
    if (code_ == 30) return entity_.z = number(), true;
    if (code_ == 70) {
      entity_.flags = wholeValue();
      // Bit 1 closes it, whatever else is set (128: linetype drawn along the whole polyline).
      entity_.closed = (entity_.flags & 1) != 0;
      return true;
    }
    return entity_.pairs <= 100;
  }

  bool takeTextValue() {
    if (entity_.stopped || entity_.pairs > 100) return false;
    if (code_ == 1) {
      // Past the notes' limit the read is refused anyway: no need to hold more.
      if (entity_.textBytes <= kMaxNoteBytes) {
        entity_.texts.emplace_back(value_);
        entity_.textBytes += value_.size();
      }
      return true;
    }
    if (code_ == 6) {
      entity_.stopped = upperCase(value_) != "HIDDEN";
      return true;
    }
    return false;
  }

  void finishEntity() {
    const DxfEntity& e = entity_;
    if (!e.drawable) return;
    const std::string& kind = e.kind;
    if (kind == "POLYLINE") {
      startPolyline();
    } else if (!e.paperSpace) {
      if (e.notANumber) {
        tally(kind + kNotANumber);
      } else if (e.infinite) {
        tally(kind + kInfinite);
      } else if (kind == "LINE") {
        drawLine();
      } else if (kind == "VERTEX") {
        drawVertex();
      } else if (kind == "ARC") {
        drawArc();
      } else if (kind == "SEQEND") {
        endPolyline();
      } else if (kind == "TEXT") {
        for (const std::string& text : e.texts) takeText(text);
      } else {
        tally(kind);
      }
    }
    if (e.startOver) {
      rows_ = RowCollector();
      refusal_.clear();
    }
  }

  void drawLine() {
    rows_.endRun();
    if (!entity_.dotted) rows_.addRow(entity_.x1, -entity_.y1, entity_.x2, -entity_.y2);
  }

  void startPolyline() {
    rows_.endRun();
    const DxfEntity& e = entity_;
    polyline_ = DxfPolyline{};
    polyline_.closed = e.closed;
    polyline_.skipped = e.paperSpace || e.notANumber || (e.flags & kMeshFlags) != 0;
    if (!e.paperSpace && e.notANumber) {
      tally(e.kind + kNotANumber);
    } else if (!e.paperSpace && polyline_.skipped) {
      tally("POLYLINE mesh");
    }
    if ((e.flags & k3dPolylineFlag) == 0) {
      polyline_.system = ObjectCoordinates(e.extrusion[0], e.extrusion[1], e.extrusion[2], e.z);
    }
  }

  void addPolylinePoint(PlanePoint p) {
    const PlanePoint at = polyline_.system.toDrawing(p);
    rows_.addRunPoint(at.x, -at.y);
  }

  // The side from the last vertex to `to`, an arc when its bulge says so. The vertices are the
  // drawing's, kept even where two coincide; a point of the arc between them closer than a
  // stitch to its neighbour is left out, as its row would show nothing (an arc too small to
  // stitch is its straight side).
  void addPolylineSide(PlanePoint to) {
    const ObjectCoordinates& system = polyline_.system;
    points_.assign(1, system.toDrawing(polyline_.last));
    forEachBulgePoint(polyline_.last, to, polyline_.lastBulge,
                      [&](PlanePoint q) { points_.push_back(system.toDrawing(q)); });
    points_.push_back(system.toDrawing(to));
    if (pointFits(points_.front()) && pointFits(points_.back()) && !allPointsFit()) {
      refuseFor("The bulge at line " + std::to_string(polyline_.lastBulgeLine) +
                " gives an arc that" + kBeyondRange);
      return;
    }
    if (polyline_.lastBulgeNotFinite) ++straightSides_;
    keepPointsAStitchApart(points_);
    for (std::size_t i = 1; i < points_.size(); ++i) rows_.addRunPoint(points_[i].x, -points_[i].y);
  }

  void drawVertex() {
    x_ = entity_.x, y_ = entity_.y;
    if (polyline_.skipped || (entity_.flags & kSplineFrameVertexFlag) != 0) return;
    const PlanePoint p{entity_.x, entity_.y};
    if (rows_.pen() == RowCollector::Pen::Begin) {
      polyline_.first = p;
      addPolylinePoint(p);
    } else {
      addPolylineSide(p);
    }
    polyline_.last = p;
    polyline_.lastBulge = entity_.bulge;
    polyline_.lastBulgeNotFinite = entity_.bulgeNotFinite;
    polyline_.lastBulgeLine = entity_.bulgeLine;
  }

  void endPolyline() {
    if (!polyline_.skipped && rows_.hasOpenRow()) {
      if (polyline_.closed) addPolylineSide(polyline_.first);
      rows_.endRun();
    }
    polyline_ = DxfPolyline{};
  }

  void drawArc() {
    const DxfEntity& e = entity_;
    x_ = e.x, y_ = e.y, radius_ = e.radius, start_ = e.start, end_ = e.end;
    startRounding_ = e.startRounding, endRounding_ = e.endRounding;
    if (e.codes >= 40) return;
    const ObjectCoordinates system(e.extrusion[0], e.extrusion[1], e.extrusion[2], e.z);
    takeArcPoints(system);
    if (pointFits(system.toDrawing({x_, y_})) && !allPointsFit()) {
      refuseFor("The ARC begun at line " + std::to_string(e.line) + kBeyondRange);
      return;
    }
    keepPointsAStitchApart(points_);
    // An arc whose points all lie closer than a stitch could show (no radius, a tiny one, or a
    // sweep of next to nothing) would be stitches where the drawing shows nothing, wherever it
    // lies: it is left out, and told.
    if (points_.size() < 2 || (points_.size() == 2 && closerThanAStitch(points_[0], points_[1]))) {
      tally(e.kind + (radius_ == 0 ? " of no radius" : " too small to draw"));
      return;
    }
    for (std::size_t i = 1; i < points_.size() && !rows_.overflowed(); ++i) {
      rows_.addRow(points_[i - 1].x, -points_[i - 1].y, points_[i].x, -points_[i].y);
    }
  }

  // The points of the ARC's chords in the drawing, from its end angle back to its start angle,
  // which the last chord reaches whatever rounding its steps leave or take along. Angles are
  // finite here: an infinite one left the entity out.
  void takeArcPoints(const ObjectCoordinates& system) {
    const double sweep = arcSweepDegrees(start_, end_, startRounding_ + endRounding_) * kPi / 180;
    const double end = degreesWithinTurn(end_) * kPi / 180;
    const auto at = [&](double angle) {
      return system.toDrawing({x_ + radius_ * std::cos(angle), y_ + radius_ * std::sin(angle)});
    };
    points_.assign(1, at(end));
    const ArcSteps plan = planDrawingArcSteps(sweep);
    std::int32_t chords = plan.n + (plan.remainder != 0 ? 1 : 0);
    double angle = end;
    forEachArcChord(plan, [&](double step) {
      angle -= step;
      points_.push_back(at(--chords == 0 ? end - sweep : angle));
      return true;
    });
  }

  bool allPointsFit() const { return std::all_of(points_.begin(), points_.end(), pointFits); }

  // An arc about a centre, or between ends, within the coordinate range that its radius or
  // bulge throws beyond the range refuses the drawing by its own name (the first one found,
  // unless a start over drops it with its rows).
  void refuseFor(const std::string& reason) {
    if (refusal_.empty()) refusal_ = reason;
  }

  void takeText(std::string_view text) {
    const std::string note = cp1252ToUtf8(trimmed(text));
    if (!breaksFileFraming(note)) notes_.add(note);
  }

  void tally(const std::string& kind) {
    if (kind.empty() || kind == "SECTION" || kind == "ENDSEC" || kind == "BLOCK" ||
        kind == "ENDBLK") {
      return;
    }
    ++leftOutCount_;
    const std::string name = kind.substr(0, kLongestKindName);
    if (leftOut_.size() < kMostTalliedKinds || leftOut_.count(name) != 0) ++leftOut_[name];
  }

  // "2 entities (LWPOLYLINE 1, SPLINE 1)"; kinds past the first few are not named.
  std::string leftOutList() const {
    std::string list;
    std::size_t named = 0;
    long long unnamed = leftOutCount_;
    for (const auto& [kind, count] : leftOut_) {
      if (named++ == kMostNamedKinds) break;
      list += (list.empty() ? "" : ", ") + cp1252ToUtf8(kind) + " " + std::to_string(count);
      unnamed -= count;
    }
    if (unnamed > 0) list += ", others " + std::to_string(unnamed);
    return std::to_string(leftOutCount_) + (leftOutCount_ == 1 ? " entity" : " entities") +
           " (" + list + ")";
  }

  // "2 polyline sides have a bulge that is no finite number; Farnolia drew them straight."
  std::string straightSidesSentence() const {
    const bool one = straightSides_ == 1;
    return std::to_string(straightSides_) + (one ? " polyline side has" : " polyline sides have") +
           " a bulge that is no finite number; Farnolia drew " + (one ? "it" : "them") +
           " straight.";
  }

  void tellPassedOver(StitchFileRead& read) const {
    if (read.rows.empty()) {
      read.nothingReadText =
          leftOutCount_ == 0
              ? "holds nothing that Farnolia imports: its drawing has no LINE, ARC or POLYLINE "
                "that gives stitches."
              : "holds nothing that Farnolia imports: its drawing has " + leftOutList() +
                    " of other kinds, and " + kDxfReads + ".";
      return;
    }
    std::string text;
    if (leftOutCount_ > 0) {
      text = "was imported without " + leftOutList() + " of the drawing: " + kDxfReads + ".";
    }
    if (straightSides_ > 0) {
      text += (text.empty() ? "was imported. " : " ") + straightSidesSentence();
    }
    const std::string units = dxfUnitName(units_);
    if (!units.empty()) {
      text += (text.empty() ? "was imported. " : " ") + std::string("The drawing's units are ") +
              units + "; Farnolia took its values as inches.";
    }
    if (text.empty()) return;
    read.passedOverTitle =
        leftOutCount_ > 0 || straightSides_ > 0 ? "Drawing Partly Imported" : "Drawing Units";
    read.passedOverText = text;
  }

  TextLineSource& lines_;
  std::uint64_t lineNumber_ = 0;  // of the last line read
  std::string failure_;
  DxfOpenPart openSection_, openBlock_, openPolyline_;
  int code_ = 0;
  std::string_view value_;
  bool sawSection_ = false;
  bool inBlock_ = false;
  std::string section_;
  std::string headerVariable_;
  int units_ = 0;
  DxfEntity entity_;
  DxfPolyline polyline_;
  RowCollector rows_;
  NoteCollector notes_{"DXF"};
  std::map<std::string, long long> leftOut_;
  long long leftOutCount_ = 0;
  long long straightSides_ = 0;  // polyline sides drawn straight for a bulge of no finite number
  std::string refusal_;  // why the drawing is refused, found while it was drawn
  std::vector<PlanePoint> points_;  // of the arc or polyline side being drawn
  // Values that an ARC or VERTEX without them takes from the last one that read them.
  double x_ = 0, y_ = 0, radius_ = 0, start_ = 0, end_ = 0;
  double startRounding_ = kWrittenAngleRounding, endRounding_ = kWrittenAngleRounding;
};

// ---- QLI ---------------------------------------------------------------------------------

class QliReader {
 public:
  StitchFileRead read(TextLineSource& lines) {
    NoteCollector notes("QLI");
    for (std::string_view raw; lines.next(raw);) {
      const std::string_view line = trimmed(raw);
      const std::string upper = upperCase(line);
      const std::string command = leadingCommand(upper);
      if (command == "EN") break;
      if (command != "VP") skipNextMove_ = false;
      if (startsWith(upper, "NO INFO ")) {
        notes.take(line);
      } else if (command == "VE") {
        vectorEnd_ = last_;
        vectorEndPending_ = true;
      } else if (command == "VP") {
        if (!addMove(line)) return refuse("A VP line has no x,y pair", kQliRefusal.text);
        skipNextMove_ = false;
      } else if (command == "CR") {
        if (!addArc(line)) {
          return refuse("A CR line needs a radius, a start angle and a sweep other than 0",
                        kQliRefusal.text);
        }
      } else if (startsWith(upper, "NO NEEDLE ON")) {
        needle_ = 2;
      } else if (startsWith(upper, "NO NEEDLE OFF")) {
        needle_ = 1;
      } else if (command == "AMS") {
        skipNextMove_ = true;
      }
      if (rows_.overflowed()) break;
    }
    return finishRead(rows_, notes, 0.001, kQliRefusal);
  }

 private:
  struct Point {
    double x = 0, y = 0;
  };

  // The letters the line begins with.
  static std::string leadingCommand(const std::string& upper) {
    std::size_t n = 0;
    while (n < upper.size() && std::isalpha(static_cast<unsigned char>(upper[n]))) ++n;
    return upper.substr(0, n);
  }

  // The comma-separated values of the line's second blank-separated token.
  static std::vector<std::string_view> valuesOf(std::string_view line) {
    const std::vector<std::string_view> tokens = splitAt(line, ' ');
    if (tokens.size() < 2) return {};
    return splitAt(tokens[1], ',');
  }

  bool addMove(std::string_view line) {
    const std::vector<std::string_view> values = valuesOf(line);
    if (values.size() < 2) return false;
    const std::optional<double> x = wholeNumber(values[0]), y = wholeNumber(values[1]);
    if (!x || !y) return false;
    const double nx = *x, ny = *y;
    const Point start{origin_.x + last_.x, origin_.y + last_.y};
    if (vectorEndPending_) {
      origin_.x += vectorEnd_.x;
      origin_.y += vectorEnd_.y;
      vectorEndPending_ = false;
    }
    if (!skipNextMove_ && needle_ == 2) {
      rows_.addRow(start.x, -start.y, origin_.x + nx, -(origin_.y + ny));
    }
    last_ = {nx, ny};
    return true;
  }

  bool addArc(std::string_view line) {
    const std::vector<std::string_view> values = valuesOf(line);
    if (values.size() < 3) return false;
    const std::optional<double> radius = wholeNumber(values[0]), start = wholeNumber(values[1]),
                                turn = wholeNumber(values[2]);
    if (!radius || !start || !turn) return false;
    const double r = *radius;
    const double a = *start * kPi / 180;
    const double sweep = *turn * kPi / 180;
    if (sweep == 0) return false;
    if (!std::isfinite(sweep) || !std::isfinite(a) || !std::isfinite(r)) {
      rows_.addRow(NAN, NAN, NAN, NAN);  // refused by the coordinate check
      return true;
    }
    const Point centre{last_.x - r * std::cos(a), last_.y - r * std::sin(a)};
    Point cur = last_;
    forEachArcChord(planArcSteps(sweep), [&](double step) {
      const double c = std::cos(step), s = std::sin(step);
      const double dx = cur.x - centre.x, dy = cur.y - centre.y;
      const Point next{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
      if (needle_ == 2) {
        rows_.addRow(origin_.x + cur.x, -(origin_.y + cur.y), origin_.x + next.x,
                     -(origin_.y + next.y));
      }
      cur = next;
      return !rows_.overflowed();
    });
    last_ = cur;
    return true;
  }

  RowCollector rows_;
  int needle_ = 2;
  Point origin_, last_, vectorEnd_;
  bool vectorEndPending_ = false;
  bool skipNextMove_ = false;
};

// ---- TPF ---------------------------------------------------------------------------------

constexpr int kCurveRows = 50;

void addSegmentRows(const Segment& segment, RowCollector& rows) {
  static PointList points;
  std::int16_t n = 0;
  switch (segment.linetype) {
    case ltLine:
      rows.addRow(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2);
      return;
    case ltSpline:
    case ltParabola: n = theArcFlattener.getSplinePoints(points, fmPoints, segment, kCurveRows); break;
    case ltArc: n = theArcFlattener.getArc(points, fmPoints, segment, kCurveRows); break;
    default: return;
  }
  for (int i = 1; i < n; ++i) {
    rows.addRow(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
}

// A pattern file in hundredths of an inch, its segments flattened as the pattern's are; the
// note is its header block.
StitchFileRead readTpfBytes(std::string_view bytes) {
  // Only the lines up to the last value the count asks for are split off.
  TextLineSource source(bytes);
  std::vector<std::string_view> lines;
  const auto takeLines = [&](std::size_t count) {
    for (std::string_view line; lines.size() < count && source.next(line);) lines.push_back(line);
  };
  takeLines(2);
  std::string error;
  double countLine = 0;
  std::vector<double> values;
  StitchFileRead read;
  if (!readCountLine(lines, countLine, error)) return refuse(error, kTpfRefusalText);
  if (std::floor(countLine) > kPatternFileCountLimit) {
    read.noticeTitle = "Pattern Overflow";
    read.noticeText = "This pattern has been clipped to the maximum segment count of " +
                      std::to_string(kPatternFileCountLimit);
  }
  const auto kept = static_cast<std::size_t>(
      std::min(std::floor(countLine), static_cast<double>(kMaxPatternSegments)));
  takeLines(2 + kept * kValuesPerSegment);
  if (source.failed()) return refuse(source.error(), kTpfRefusalText);
  if (!readScrambledValues(lines, kept * kValuesPerSegment, values, error)) {
    return refuse(error, kTpfRefusalText);
  }
  RowCollector rows;
  for (std::size_t r = 0; r < kept && !rows.overflowed(); ++r) {
    const double* v = &values[r * kValuesPerSegment];
    Segment segment;
    float* fields[8] = {&segment.Vx1, &segment.Vy1, &segment.Vx2, &segment.Vy2,
                        &segment.Hx1, &segment.Hy1, &segment.Hx2, &segment.Hy2};
    for (int k = 0; k < 8; ++k) {
      if (!toSingle(roundToDecimals(v[k], 4), *fields[k])) {
        return refuse("A coordinate of record " + std::to_string(r + 1) + " is out of range.",
                      kTpfRefusalText);
      }
    }
    if (!std::isfinite(v[8]) || std::fabs(v[8]) > 2147483647.0) {
      return refuse("The line type of record " + std::to_string(r + 1) + " is out of range.",
                    kTpfRefusalText);
    }
    segment.linetype = static_cast<std::int32_t>(roundHalfEven(v[8]));
    if (segment.linetype == ltArc || segment.linetype == ltParabola) {
      segment.Hx2 = segment.Hx1;
      segment.Hy2 = segment.Hy1;
    }
    addSegmentRows(segment, rows);
  }
  NoteCollector notes("TPF");
  // The tag's marks are plain ASCII: found in the bytes, only the note is converted.
  notes.add(trimmedNote(cp1252ToUtf8(extractTag(std::string(bytes), "HEADER"))));
  StitchFileRead finished = finishRead(rows, notes, 0.01, {"Invalid Pattern", kTpfRefusalText});
  finished.noticeTitle = read.noticeTitle;
  finished.noticeText = read.noticeText;
  return finished;
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------

void RowCollector::startRow(double x, double y) {
  if (rows_.size() > static_cast<std::size_t>(kMaxFlatLineCount)) {
    overflowed_ = true;
    return;
  }
  rows_.push_back({x, y, x, y});
  open_ = true;
}

void RowCollector::endOpenRow(double x, double y) {
  if (!open_) return;
  rows_.back().x2 = x;
  rows_.back().y2 = y;
  open_ = false;
  if (rows_.size() > static_cast<std::size_t>(kMaxFlatLineCount)) overflowed_ = true;
}

void RowCollector::addRunPoint(double x, double y) {
  if (pen_ == Pen::Draw) endOpenRow(x, y);
  startRow(x, y);
  pen_ = Pen::Draw;
  positionX_ = x, positionY_ = y;
}

void RowCollector::addRelativePoint(double dx, double dy) {
  const double x = positionX_ + dx, y = positionY_ - dy;
  switch (pen_) {
    case Pen::Begin:
      startRow(x, y);
      pen_ = Pen::First;
      break;
    case Pen::First:
      endOpenRow(x, y);
      pen_ = Pen::Draw;
      break;
    case Pen::Draw:
      startRow(positionX_, positionY_);
      endOpenRow(x, y);
      break;
  }
  positionX_ = x, positionY_ = y;
}

void RowCollector::endRun() {
  if (open_) {
    rows_.pop_back();
    open_ = false;
  }
  pen_ = Pen::Begin;
}

void RowCollector::reserveForFile(std::uint64_t bytes, std::uint64_t bytesPerPoint) {
  const std::uint64_t points = bytes / bytesPerPoint + 1;
  rows_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(points, kMaxFlatLineCount + 1)));
}

void RowCollector::addRow(double x1, double y1, double x2, double y2) {
  if (rows_.size() > static_cast<std::size_t>(kMaxFlatLineCount)) {
    overflowed_ = true;
    return;
  }
  const ImportedRow row{x1, y1, x2, y2};
  // An open row stays last, so that the run it belongs to can still end it.
  rows_.insert(open_ ? rows_.end() - 1 : rows_.end(), row);
  if (rows_.size() - (open_ ? 1 : 0) > static_cast<std::size_t>(kMaxFlatLineCount)) {
    overflowed_ = true;
  }
}

int parsePointLine(std::string_view text, char delimiter, std::string_view marker, double& x,
                   double& y) {
  const std::string_view line = trimmed(text);
  if (equalsNoCase(marker, "#COLR") && containsNoCase(line, "#COLR")) return 1;
  if (equalsNoCase(line, marker)) return 1;
  const std::size_t at = line.find(delimiter);
  if (at == std::string_view::npos) return 0;
  const char first = line.front();
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != '+' && first != '-' &&
      first != '.') {
    return 0;
  }
  const std::optional<double> xValue = pointValue(line.substr(0, at), delimiter);
  const std::optional<double> yValue = pointValue(line.substr(at + 1), delimiter);
  if (!xValue || !yValue) return 0;
  x = *xValue;
  y = *yValue;
  return 2;
}

ArcSteps planArcSteps(double sweep) {
  ArcSteps plan;
  plan.step = kTurn / kArcChordsPerTurn;
  if (std::fabs(plan.step) > std::fabs(sweep)) plan.step = std::fabs(sweep) / 3;
  // A sweep whose third rounds to nothing (a denormal, say) turns by nothing: no chords.
  if (!(plan.step > 0) || !std::isfinite(sweep)) return {};
  if (sweep < 0) plan.step = -plan.step;
  const double whole = std::trunc(std::fabs(sweep / plan.step));
  // More chords than the table holds end in a refusal anyway.
  plan.n = whole > kMaxFlatLineCount ? kMaxFlatLineCount + 1 : static_cast<std::int32_t>(whole);
  const double sign = sweep > 0 ? 1 : (sweep < 0 ? -1 : 0);
  const double remainder = std::fabs(sweep) - plan.n * std::fabs(plan.step);
  // A sweep of whole steps leaves rounding behind, of either sign: that is no chord.
  plan.remainder = std::fabs(remainder) <= kSweepNoise * std::fabs(sweep) ? 0 : remainder * sign;
  return plan;
}

ArcSteps planDrawingArcSteps(double sweep) {
  ArcSteps plan = planArcSteps(sweep);
  if (std::fabs(plan.remainder) <= kChordRounding * std::fabs(plan.step)) plan.remainder = 0;
  return plan;
}

const double kStraightBulge = std::tan(kTurn / kArcChordsPerTurn / 4);

double degreesWithinTurn(double degrees) {
  double within = std::fmod(degrees, 360.0);
  if (within < 0) within += 360;
  return within >= 360 ? 0 : within;  // a tiny negative angle rounds up to a whole turn
}

namespace {

// Whether the end angle lies a whole number of turns (other than none) from the start, within the
// rounding of the written angles and of the doubles they are read as: written to 3 decimals,
// 0.1 to 360.1, 30 to 750 and 10 to -350 do; 10 to 370.002 and 359.999 to 0.001, slivers of
// 0.002 degrees, do not.
bool wholeTurnsApart(double start, double end, double writtenRounding) {
  const double apart = end - start;
  const double turns = std::round(apart / 360);
  const double rounding = writtenRounding + (std::fabs(start) + std::fabs(end)) * DBL_EPSILON;
  return turns != 0 && std::fabs(apart - turns * 360) <= rounding;
}

}  // namespace

double arcSweepDegrees(double start, double end, double rounding) {
  if (wholeTurnsApart(start, end, rounding)) return 360;
  const double from = degreesWithinTurn(start), to = degreesWithinTurn(end);
  return from < to ? to - from : to - from + 360;
}

StitchFileRead readStitchFileLines(std::string_view formatName, TextLineSource& lines) {
  if (formatName == "DXF" && lines.totalBytes() > kMaxDxfBytes) {
    return refuse(kDxfRefusal.title,
                  "The file is larger than 256 MB; Farnolia imports smaller DXF files.");
  }
  StitchFileRead read;
  if (formatName == "XY" || formatName == "CSV" || formatName == "TXT") {
    read = readPointLines(formatName, lines);
  } else if (formatName == "PKF") {
    read = readPkfLines(lines);
  } else if (formatName == "TAP") {
    read = readTapLines(lines);
  } else if (formatName == "CMD") {
    read = readCmdLines(lines);
  } else if (formatName == "QDATA") {
    read = readQdataLines(lines);
  } else if (formatName == "DXF") {
    read = DxfReader(lines).read();
  } else if (formatName == "QLI") {
    read = QliReader().read(lines);
  }
  // A reader ends early at a line it cannot hold or a failed read; its rows are not the file's.
  if (lines.failed()) return refuse(refusalOf(formatName).title, lines.error());
  return read;
}

StitchFileRead readStitchFileBytes(std::string_view formatName, std::string_view bytes) {
  if (formatName == "TPF") return readTpfBytes(bytes);
  TextLineSource lines(bytes);
  return readStitchFileLines(formatName, lines);
}

}  // namespace farnolia
