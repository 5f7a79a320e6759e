#include "exchange/stitch_readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>

#include "common/number_text.h"
#include "common/text_file.h"
#include "documents/copyright_notes.h"
#include "common/rounding.h"
#include "documents/pattern_file.h"
#include "documents/tagged_text.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "pattern/segment.h"
#include "pattern/segment_store.h"

namespace farnolia {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTurn = 6.28318530717958;
constexpr int kArcChordsPerTurn = 100;

constexpr const char* kTooManyRowsTitle = "Too Many Lines";
const std::string kTooManyRowsText =
    "The file holds more lines than Farnolia can import (at most " +
    std::to_string(kMaxFlatLineCount) + "). Nothing was imported.";
constexpr const char* kBadCoordinate =
    " A coordinate is not a number or lies beyond 100,000 inches.";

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

bool coordinateFits(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxImportedCoordinate;
}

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
    read.errorText = std::string(refusal.text) + " Its copyright notes are longer than " +
                     std::to_string(kMaxNoteBytes >> 20) + " MB.";
    return read;
  }
  read.rows = std::move(collector.rows());
  for (ImportedRow& row : read.rows) {
    row.x1 *= scale, row.y1 *= scale, row.x2 *= scale, row.y2 *= scale;
    if (!coordinateFits(row.x1) || !coordinateFits(row.y1) || !coordinateFits(row.x2) ||
        !coordinateFits(row.y2)) {
      read = {};
      read.errorTitle = refusal.title;
      read.errorText = std::string(refusal.text) + kBadCoordinate;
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

class DxfReader {
 public:
  explicit DxfReader(TextLineSource& lines) : lines_(lines) {}

  StitchFileRead read() {
    for (;;) {
      if (!nextLine()) return refuse(kDxfRefusal.title, kDxfRefusal.text);
      current_ = upperCase(trimmed(line_));
      if (current_ == "EOF") break;
      if (!readEntity()) return refuse(kDxfRefusal.title, kDxfRefusal.text);
      if (rows_.overflowed()) break;
      if (current_ == "EOF") break;
      if (current_.find("MACRO") != std::string::npos) rows_ = RowCollector();
    }
    rows_.endRun();
    return finishRead(rows_, notes_, 1, kDxfRefusal);
  }

 private:
  bool nextLine() { return lines_.next(line_); }

  // One group code and, for a code that `known` takes, its value. False when the file ends or
  // the code is not a whole number. `code` is "0" at the end of the entity.
  bool readPair(std::string& code, std::string_view& value,
                const std::function<bool(const std::string&)>& known, bool textCodes = false) {
    if (!nextLine()) return false;
    code = std::string(trimmed(line_));
    if (!textCodes) {
      const std::optional<double> number = wholeNumber(code);
      if (!number || *number != std::floor(*number)) return false;
    }
    if (code == "0") return true;
    if (!nextLine()) return false;
    value = line_;
    if (!known(code)) current_ = upperCase(trimmed(value));
    return true;
  }

  bool readEntity() {
    if (current_ == "LINE") return readLine();
    if (current_ == "VERTEX") return readVertex();
    if (current_ == "ARC") return readArc();
    if (current_ == "SEQEND") {
      if (rows_.hasOpenRow()) {
        if (closed_) {
          rows_.addRunPoint(firstX_, -firstY_);
          rows_.endRun();
        } else {
          rows_.endRun();
        }
      }
      return true;
    }
    if (current_ == "POLYLINE") return readPolyline();
    if (current_ == "TEXT") return readText();
    return true;
  }

  // Each LINE starts from zeros, so a missing group never takes an earlier entity's value.
  bool readLine() {
    double v10 = 0, v20 = 0, v11 = 0, v21 = 0;
    bool dotted = false;
    std::string code;
    std::string_view value;
    const auto known = [](const std::string& c) {
      return c == "10" || c == "20" || c == "11" || c == "21" || c == "6";
    };
    for (int pair = 0; pair < 100 && current_ != "EOF"; ++pair) {
      if (!readPair(code, value, known)) return false;
      if (code == "0") break;
      if (code == "10") v10 = leadingNumber(value);
      if (code == "20") v20 = leadingNumber(value);
      if (code == "11") v11 = leadingNumber(value);
      if (code == "21") v21 = leadingNumber(value);
      if (code == "6" && lowerCase(trimmed(value)) == "dot") {
        dotted = true;
        break;
      }
    }
    rows_.endRun();
    if (!dotted) rows_.addRow(v10, -v20, v11, -v21);
    return true;
  }

  bool readVertex() {
    // The pair after the name is passed over.
    if (!nextLine() || !nextLine()) return false;
    current_ = upperCase(trimmed(line_));
    std::string code;
    std::string_view value;
    const auto known = [](const std::string& c) { return c == "10" || c == "20"; };
    for (int pair = 0; pair < 100 && current_ != "EOF"; ++pair) {
      if (!readPair(code, value, known)) return false;
      if (code == "0") break;
      if (code == "10") x_ = leadingNumber(value);
      if (code == "20") y_ = leadingNumber(value);
    }
    if (rows_.pen() == RowCollector::Pen::Begin) {
      firstX_ = x_;
      firstY_ = y_;
    }
    rows_.addRunPoint(x_, -y_);
    return true;
  }

  bool readArc() {
    std::string code;
    std::string_view value;
    const auto known = [](const std::string& c) {
      return c == "10" || c == "20" || c == "40" || c == "50" || c == "51";
    };
    int seen = 0;  // bit per value read
    int codes = 0;
    for (int pair = 0; pair < 50 && current_ != "EOF" && seen != 31; ++pair) {
      if (!readPair(code, value, known)) return false;
      if (code == "0") break;
      ++codes;
      if (code == "10") x_ = leadingNumber(value), seen |= 1;
      if (code == "20") y_ = leadingNumber(value), seen |= 2;
      if (code == "40") radius_ = leadingNumber(value), seen |= 4;
      if (code == "50") start_ = leadingNumber(value), seen |= 8;
      if (code == "51") end_ = leadingNumber(value), seen |= 16;
    }
    if (codes < 40) addArc();
    return true;
  }

  void addArc() {
    const double sweepDegrees = arcSweepDegrees(start_, end_);
    if (!std::isfinite(sweepDegrees) || !std::isfinite(end_)) {
      // Refused by the coordinate check.
      rows_.addRow(NAN, NAN, NAN, NAN);
      return;
    }
    const double sweep = sweepDegrees * kPi / 180;
    double angle = end_ * kPi / 180;
    double px = x_ + radius_ * std::cos(angle), py = y_ + radius_ * std::sin(angle);
    forEachArcChord(planArcSteps(sweep), [&](double step) {
      angle -= step;
      const double nx = x_ + radius_ * std::cos(angle), ny = y_ + radius_ * std::sin(angle);
      rows_.addRow(px, -py, nx, -ny);
      px = nx, py = ny;
      return !rows_.overflowed();
    });
  }

  bool readPolyline() {
    rows_.endRun();
    closed_ = false;
    std::string code;
    std::string_view value;
    const auto allKnown = [](const std::string&) { return true; };
    for (int pair = 0; pair < 100; ++pair) {
      if (!readPair(code, value, allKnown, true)) return false;
      if (code == "0") break;
      if (code == "70" && trimmed(value) == "1") closed_ = true;
    }
    return true;
  }

  void takeText(std::string_view text) {
    const std::string note = cp1252ToUtf8(trimmed(text));
    if (!breaksFileFraming(note)) notes_.add(note);
  }

  bool readText() {
    std::string code;
    std::string_view value;
    const auto known = [](const std::string& c) { return c == "1" || c == "6"; };
    for (int pair = 0; pair < 100 && current_ != "EOF"; ++pair) {
      if (!readPair(code, value, known)) return false;
      if (code == "0") break;
      if (code == "1") takeText(value);
      if (code == "6" && upperCase(value) != "HIDDEN") break;
    }
    return true;
  }

  TextLineSource& lines_;
  std::string_view line_;
  std::string current_;
  RowCollector rows_;
  NoteCollector notes_{"DXF"};
  bool closed_ = false;
  double firstX_ = 0, firstY_ = 0;
  double x_ = 0, y_ = 0, radius_ = 0, start_ = 0, end_ = 0;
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
    const double nx = leadingNumber(values[0]), ny = leadingNumber(values[1]);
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
    const double r = leadingNumber(values[0]);
    const double a = leadingNumber(values[1]) * kPi / 180;
    const double sweep = leadingNumber(values[2]) * kPi / 180;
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
  x = leadingNumber(line.substr(0, at));
  y = leadingNumber(trimmed(line.substr(at + 1)));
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
  plan.remainder = (std::fabs(sweep) - plan.n * std::fabs(plan.step)) * sign;
  return plan;
}

double arcSweepDegrees(double start, double end) {
  return start < end ? end - start : end - start + 360;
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
