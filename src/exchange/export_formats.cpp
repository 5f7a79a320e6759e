/*
 * Turns a table of flat stitch rows, numbered from 1, into the text of export files. The formats
 * of kTextFormats share one TextWriter, which walks the rows once and carries prefixes, origins
 * and last positions from line to line, so its steps depend on their order. The PKF, DXF and TPF
 * writers are separate functions that treat each row on its own and place it by the centre or edge
 * of the extents passed in. Those extents must therefore belong to the same rows.
 */
#include "exchange/export_formats.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/number_text.h"
#include "common/rounding.h"
#include "documents/document_lines.h"
#include "documents/number_scrambler.h"
#include "documents/pattern_file.h"
#include "pattern/flat_lines.h"
#include "shell/branding.h"

namespace farnolia {

namespace {

// The rows must stay in the order of Layout, because layoutOf casts a row's index to that enum. A
// new format needs its enumerator at the same position, before Other.
constexpr std::array<TextStitchFormat, 7> kTextFormats = {{
    {"XY", ".xyf", "X-Y Plot File (*.xyf)|*.xyf", " ", -1, 1, "", "", ""},
    {"CSV", ".csv", "Comma Space Delimited File (*.csv)|*.csv", ",", 1, 1, "", "", ""},
    {"TXT", ".txt", "Text File (*.txt)|*.txt", " ", -1, 1, "", "", ""},
    {"TAP", ".tap", "TAP File (*.tap)|*.tap", " ", 1, 1, " X", "Y", "()"},
    {"CMD", ".cmd", "Text File (*.cmd)|*.cmd", " ", -1, 1, "X", "Y", ""},
    {"QLI", ".qli", "QLI Format (*.qli)|*.qli", ",", -1, 1000, "VP ", "", ";"},
    {"QDATA", ".qdata", "QDATA Format (*.qdata)|*.qdata", " ", -1, 254, "", "", ""},
}};

// The formats in the order of kTextFormats; each has its own layout of lines.
enum class Layout { XY, CSV, TXT, TAP, CMD, QLI, QDATA, Other };

// Matches by name, so a copy of a table entry works too. An unknown name gives Other, which writes
// bare point lines with no header, jump marks or trailer.
Layout layoutOf(const TextStitchFormat& format) {
  for (std::size_t i = 0; i < kTextFormats.size(); ++i) {
    if (std::string_view(format.name) == kTextFormats[i].name) return static_cast<Layout>(i);
  }
  return Layout::Other;
}

double round3(double value) { return roundToDecimals(value, 3); }
double round4(double value) { return roundToDecimals(value, 4); }

const char* const kTapLockOn[] = {"M251(Turn On Lock Stitch)", "M202(Turn on Regulation Mode)",
                                  "M801(Test code for Rev run)", "M802"};
constexpr const char* kRemContinuous = "Rem CONTINUOUS ----------------";
constexpr const char* kRemEndMacro = "Rem end macro -----------------";
constexpr const char* kRemDot = "Rem DOT -----------------------";

// One call's writer: the lines so far and the state the layouts carry from stitch to stitch.
class TextWriter {
 public:
  // Keeps references to the format and the rows, so both must outlive the writer. The x prefix is
  // copied because TAP changes it while writing.
  TextWriter(const TextStitchFormat& format, const FlatLineTable& rows)
      : f_(format), rows_(rows), xPrefix_(format.xPrefix), layout_(layoutOf(format)) {}

  // Serves one call only, since the text is moved out at the end. With a count of 0 just the
  // header and trailer are written.
  std::string write(std::int32_t count, const StitchExtents& extents,
                    const std::vector<std::string>& noteLines) {
    out_.reserve(static_cast<std::size_t>(count) * 24 + 256);
    header(noteLines);
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i == 1) firstStitch();
      // Row 1 has no predecessor to compare with; firstStitch has already written its start point.
      if (i > 1 && isJump(i)) jump(i);
      endPointLine(i);
    }
    trailer(extents);
    return std::move(out_.text());
  }

 private:
  bool is(Layout layout) const { return layout_ == layout; }
  void add(std::string_view line) { out_.add(line); }
  void add(std::initializer_list<std::string_view> lines) { out_.add(lines); }

  void header(const std::vector<std::string>& noteLines) {
    if (is(Layout::QLI)) add({"#ZUV2OZA", "CS", "VMXY"});
    if (is(Layout::TXT) || is(Layout::TAP) || is(Layout::QLI)) {
      out_.add(noteLines);
    }
    if (is(Layout::TAP)) add({"G90; G91; 0.1", "M215(Needle Up mode)", "M803", "M250(Turn Off Lock Stitch)"});
    if (is(Layout::QDATA)) add({"$Limit -1157,-239,406,1564", "#COLR R:40,G:40,B:33, #COLR R:40,G:40,B:33"});
  }

  // QLI moves to the first start with the needle off and ends that vector there, as at a
  // jump: the stitches' offsets are taken from that point, and no line leads up to it.
  void firstStitch() {
    if (is(Layout::CMD)) add("PU");
    if (is(Layout::QLI)) add({kRemDot, "NO NEEDLE OFF", kRemEndMacro});
    startPointLine(1);
    if (is(Layout::CMD)) add("PD");
    if (is(Layout::TAP)) add({kTapLockOn[0], kTapLockOn[1], kTapLockOn[2], kTapLockOn[3]});
    if (is(Layout::QLI)) lowerQliNeedle();
  }

  // Ends the move to a start point and lowers the needle for the stitches from there.
  void lowerQliNeedle() {
    add({"VE", "BGS", "AMS", kRemContinuous, "NO NEEDLE ON", kRemEndMacro});
  }

  // A row that starts where the last one ended (as stitches mostly do) is no jump.
  bool isJump(std::int32_t i) const {
    const FlatLine& row = rows_(i);
    const FlatLine& previous = rows_(i - 1);
    return isJumpApart(row.x1, previous.x2) || isJumpApart(row.y1, previous.y2);
  }
  static bool isJumpApart(double a, double b) {
    // Both ends are rounded to three decimals first, so noise below that precision cannot tip a
    // gap over the threshold. Equal values skip the rounding altogether.
    return a != b && std::fabs(round3(a) - round3(b)) > kJumpThreshold;
  }

  void jump(std::int32_t i) {
    if (is(Layout::XY) || is(Layout::CSV)) add("");
    if (is(Layout::TXT)) add("jump pos");
    if (is(Layout::TAP)) add({"M803", "M250(Turn Off Lock Stitch)"});
    if (is(Layout::CMD)) add("PU");
    // The running vector has to be closed before the needle-off move begins; lowerQliNeedle then
    // closes that move in turn.
    if (is(Layout::QLI)) add({"VE", "BGS", "AMS", kRemDot, "NO NEEDLE OFF", kRemEndMacro});
    if (is(Layout::QDATA)) add("#TRIM");
    startPointLine(i);
    if (is(Layout::TAP)) add({kTapLockOn[0], kTapLockOn[1], kTapLockOn[2], kTapLockOn[3]});
    if (is(Layout::CMD)) add("PD");
    if (is(Layout::QLI)) lowerQliNeedle();
  }

  // Takes the current xPrefix_, not the format's own, so that TAP's G0 and G1 reach the line. The
  // y factor carries both sign and scale: for QLI it is -1 * 1000 = -1000.
  void pointLine(double px, double py) {
    std::string& text = out_.text();
    text += xPrefix_;
    appendPlainRoundedTimes(text, px, 3, f_.scale);
    text += f_.separator;
    text += f_.yPrefix;
    appendPlainRoundedTimes(text, py, 3, f_.yFactor * f_.scale);
    out_.endLine();
  }

  // QDATA moves: the differences of successive positions rounded as written, a gap between
  // stitches included, so that the moves always add up to where the needle is.
  void moveFromLastPosition(double x, double y, bool relative, double& px, double& py) {
    // Rounding positions before subtracting keeps small steps from getting lost. Positions 0,
    // 0.0004, 0.0008 round to 0, 0, 0.001 and give moves 0 and 0.001; rounding the raw differences
    // would give 0 twice.
    const double rx = round3(x);
    const double ry = round3(y);
    px = relative ? rx - lastX_ : rx;
    py = relative ? ry - lastY_ : ry;
    lastX_ = rx;
    lastY_ = ry;
  }

  void startPointLine(std::int32_t i) {
    const FlatLine& row = rows_(i);
    double px = round4(row.x1);
    double py = round4(row.y1);
    if (is(Layout::QLI)) {
      sequenceCount_ = 1;
      // The origin is stored before px and py turn into offsets. After a row ending at (2, 1), a
      // start at (5, 1) writes the move (3, 0), but the origin stays (5, 1) for the end points
      // that follow.
      originX_ = px;
      originY_ = py;
      if (i > 1) {
        px = round4(px - rows_(i - 1).x2);
        py = round4(py - rows_(i - 1).y2);
      }
    }
    // The very first position is written as it is; later starts are moves from the last position.
    if (is(Layout::QDATA)) moveFromLastPosition(row.x1, row.y1, i > 1, px, py);
    if (is(Layout::TAP)) {
      // The start point gets G0 and leaves G1 in place for the end point. endPointLine must put
      // the plain prefix back before the next start, or the codes would pile up.
      savedPrefix_ = xPrefix_;
      xPrefix_ = "G0" + savedPrefix_;
      pointLine(px, py);
      xPrefix_ = "G1" + savedPrefix_;
      return;
    }
    pointLine(px, py);
  }

  void endPointLine(std::int32_t i) {
    // The count is 1 after a start point and grows with each end point, so a vector takes 250 end
    // points and the next one opens a new vector. A jump resets the count as well.
    if (is(Layout::QLI) && sequenceCount_ > 250) {
      // The VE after the start point makes the next offsets count from it, gap or not.
      add({"VE", "AMS"});
      startPointLine(i);
      add("VE");
    }
    const FlatLine& row = rows_(i);
    double px = round4(row.x2);
    double py = round4(row.y2);
    if (is(Layout::QLI)) {
      ++sequenceCount_;
      // Offsets count from the vector's origin, not from the previous point: with origin (2, 1),
      // ends at (3, 1) and (4, 1) give (1, 0) and (2, 0) before scaling.
      px = round4(px - originX_);
      py = round4(py - originY_);
    }
    if (is(Layout::QDATA)) moveFromLastPosition(row.x2, row.y2, true, px, py);
    pointLine(px, py);
    if (is(Layout::TAP)) xPrefix_ = savedPrefix_;
  }

  void trailer(const StitchExtents& extents) {
    if (is(Layout::TAP)) add({"M250", "M800", " M30"});
    if (is(Layout::CMD)) {
      // The extents in the file's frame, y up like the points.
      add("END");
      add("MIN X=" + formatPlain(round3(extents.minX)));
      add("MAX X=" + formatPlain(round3(extents.maxX)));
      // Negating y swaps the limits: rows from y -2 to 3 give MIN Y=-3 and MAX Y=2.
      add("MIN Y=" + formatPlain(round3(-extents.maxY)));
      add("MAX Y=" + formatPlain(round3(-extents.minY)));
    }
    if (is(Layout::QLI)) add({"VE", "AMS", "EN"});
    if (is(Layout::QDATA)) add("#END");
  }

  const TextStitchFormat& f_;
  const FlatLineTable& rows_;
  std::string xPrefix_;
  std::string savedPrefix_;
  Layout layout_;
  StitchFileText out_;
  std::int32_t sequenceCount_ = 1;
  double originX_ = 0;
  double originY_ = 0;
  // QDATA's last position, already rounded to three decimals; the next move is taken from it.
  double lastX_ = 0;
  double lastY_ = 0;
};

}  // namespace

StitchExtents extentsOfRows(const FlatLineTable& rows, std::int32_t count) {
  StitchExtents e;
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    // Seeding from the first row keeps 0 out of the limits when all rows lie to one side of it.
    // With no rows the default extents are returned.
    if (i == 1) {
      e.minX = e.maxX = row.x1;
      e.minY = e.maxY = row.y1;
    }
    e.minX = std::min({e.minX, row.x1, row.x2});
    e.maxX = std::max({e.maxX, row.x1, row.x2});
    e.minY = std::min({e.minY, row.y1, row.y2});
    e.maxY = std::max({e.maxY, row.y1, row.y2});
  }
  return e;
}

// The result points into the constant table, so it stays valid and is not the caller's to free.
// The name must match exactly, case included; otherwise the result is null.
const TextStitchFormat* findTextStitchFormat(std::string_view name) {
  for (const TextStitchFormat& format : kTextFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

std::string textStitchFileLines(const TextStitchFormat& format,
                                             const FlatLineTable& rows, std::int32_t count,
                                             const StitchExtents& extents,
                                             const std::vector<std::string>& noteLines) {
  return TextWriter(format, rows).write(count, extents, noteLines);
}

// Measures x from the left edge and y upward from the centre: with a centre of 2, a y of 5 is
// written as -3. Notes follow the rows after an empty line.
std::string pkfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                               const StitchExtents& extents,
                               const std::vector<std::string>& noteLines) {
  const double x0 = extents.minX;
  const double cy = extents.centreY();
  StitchFileText out;
  out.reserve(static_cast<std::size_t>(count) * 32 + 256);
  std::string& text = out.text();
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    appendPlainRounded(text, row.x1 - x0, 3);
    text += ' ';
    appendPlainRounded(text, cy - row.y1, 3);
    text += ' ';
    appendPlainRounded(text, row.x2 - x0, 3);
    text += ' ';
    appendPlainRounded(text, cy - row.y2, 3);
    out.endLine();
  }
  if (!noteLines.empty()) {
    out.add("");
    out.add(noteLines);
  }
  return std::move(out.text());
}

// Leaves x as it is and mirrors y about the centre height, so the drawing is centred vertically
// but not horizontally.
std::string dxfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                               const StitchExtents& extents,
                               const std::vector<std::string>& copyrightEntityLines) {
  const double cy = extents.centreY();
  const std::string code0 = formatPrint(0), code8 = formatPrint(8), code10 = formatPrint(10),
                    code20 = formatPrint(20), code11 = formatPrint(11), code21 = formatPrint(21);
  StitchFileText out;
  out.reserve(static_cast<std::size_t>(count) * 96 + 512);
  out.add({code0, "SECTION", formatPrint(2), "ENTITIES"});
  out.add(copyrightEntityLines);
  // The lines that open each LINE entity are the same for every row, so they are built once and
  // appended as a block.
  StitchFileText lineStart;
  lineStart.add({code0, "LINE", code8, "Layer"});
  // This refers to the buffer that out.add also fills, so direct appends and added lines come out
  // in call order.
  std::string& text = out.text();
  const auto coordinateLines = [&](const std::string& code, double value) {
    out.add(code);
    appendPrintRounded(text, value, 4);
    out.endLine();
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    text += lineStart.text();
    coordinateLines(code10, row.x1);
    coordinateLines(code20, cy - row.y1);
    coordinateLines(code11, row.x2);
    coordinateLines(code21, cy - row.y2);
  }
  out.add({code0, "ENDSEC", code0, "EOF"});
  return std::move(out.text());
}

// Coordinates are taken from the centre and multiplied by 100, with y not flipped: with a centre
// of 3, an x of 3.25 becomes 25.
std::string tpfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                               const StitchExtents& extents, const std::string& headerBlock) {
  const double cx = extents.centreX();
  const double cy = extents.centreY();
  StitchFileText out;
  out.reserve(static_cast<std::size_t>(count) * kValuesPerSegment * 24 + 256);
  out.add(quotedLine(std::string(kPatternFormatLine) + " " + versionText));
  // Count and seed share one line. The seed has to be drawn before the first scrambleNumber call
  // below, so that the line belongs to the values after it.
  out.add(quotedLine(formatGeneral(count + newScrambleSeed())));
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    // The order is that of a segment record: the first four coordinates, then the second four and
    // the line type, which stay 0 here.
    const std::array<double, kValuesPerSegment> values = {
        round4((row.x1 - cx) * 100), round4((row.y1 - cy) * 100), round4((row.x2 - cx) * 100),
        round4((row.y2 - cy) * 100), 0, 0, 0, 0, 0};
    for (const double value : values) out.add(quotedLine(formatGeneral(scrambleNumber(value))));
  }
  // Despite its name the block goes after the values, set off by an empty line.
  if (!headerBlock.empty()) {
    out.add("");
    out.add(headerBlock);
  }
  return std::move(out.text());
}

}  // namespace farnolia
