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

constexpr std::array<TextStitchFormat, 7> kTextFormats = {{
    {"XY", ".xyf", "X-Y Plot File (*.xyf)|*.xyf", " ", -1, 1, "", "", ""},
    {"CSV", ".csv", "Comma Space Delimited File (*.csv)|*.csv", ",", 1, 1, "", "", ""},
    {"TXT", ".txt", "Text File (*.txt)|*.txt", " ", -1, 1, "", "", ""},
    {"TAP", ".tap", "TAP File (*.tap)|*.tap", " ", 1, 1, " X", "Y", "()"},
    {"CMD", ".cmd", "Text File (*.cmd)|*.cmd", " ", -1, 1, "X", "Y", ""},
    {"QLI", ".qli", "QLI Format (*.qli)|*.qli", ",", -1, 1000, "VP ", "", ";"},
    {"QDATA", ".qdata", "QDATA Format (*.qdata)|*.qdata", " ", -1, 254, "", "", ""},
}};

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
  TextWriter(const TextStitchFormat& format, const FlatLineTable& rows)
      : f_(format), rows_(rows), xPrefix_(format.xPrefix), name_(format.name) {}

  std::string write(std::int32_t count, const StitchExtents& extents,
                    const std::vector<std::string>& noteLines) {
    out_.reserve(static_cast<std::size_t>(count) * 24 + 256);
    header(noteLines);
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i == 1) firstStitch();
      if (i > 1 && isJump(i)) jump(i);
      endPointLine(i);
    }
    trailer(extents);
    return std::move(out_.text());
  }

 private:
  bool is(const char* name) const { return name_ == name; }
  void add(std::string_view line) { out_.add(line); }
  void add(std::initializer_list<std::string_view> lines) { out_.add(lines); }

  void header(const std::vector<std::string>& noteLines) {
    if (is("QLI")) add({"#ZUV2OZA", "CS", "VMXY"});
    if (is("TXT") || is("TAP") || is("QLI")) {
      out_.add(noteLines);
    }
    if (is("TAP")) add({"G90; G91; 0.1", "M215(Needle Up mode)", "M803", "M250(Turn Off Lock Stitch)"});
    if (is("QDATA")) add({"$Limit -1157,-239,406,1564", "#COLR R:40,G:40,B:33, #COLR R:40,G:40,B:33"});
  }

  // QLI moves to the first start with the needle off and ends that vector there, as at a
  // jump: the stitches' offsets are taken from that point, and no line leads up to it.
  void firstStitch() {
    if (is("CMD")) add("PU");
    if (is("QLI")) add({kRemDot, "NO NEEDLE OFF", kRemEndMacro});
    startPointLine(1);
    if (is("CMD")) add("PD");
    if (is("TAP")) add({kTapLockOn[0], kTapLockOn[1], kTapLockOn[2], kTapLockOn[3]});
    if (is("QLI")) lowerQliNeedle();
  }

  // Ends the move to a start point and lowers the needle for the stitches from there.
  void lowerQliNeedle() {
    add({"VE", "BGS", "AMS", kRemContinuous, "NO NEEDLE ON", kRemEndMacro});
  }

  bool isJump(std::int32_t i) const {
    const FlatLine& row = rows_(i);
    const FlatLine& previous = rows_(i - 1);
    return std::fabs(round3(row.x1) - round3(previous.x2)) > kJumpThreshold ||
           std::fabs(round3(row.y1) - round3(previous.y2)) > kJumpThreshold;
  }

  void jump(std::int32_t i) {
    if (is("XY") || is("CSV")) add("");
    if (is("TXT")) add("jump pos");
    if (is("TAP")) add({"M803", "M250(Turn Off Lock Stitch)"});
    if (is("CMD")) add("PU");
    if (is("QLI")) add({"VE", "BGS", "AMS", kRemDot, "NO NEEDLE OFF", kRemEndMacro});
    if (is("QDATA")) add("#TRIM");
    startPointLine(i);
    if (is("TAP")) add({kTapLockOn[0], kTapLockOn[1], kTapLockOn[2], kTapLockOn[3]});
    if (is("CMD")) add("PD");
    if (is("QLI")) lowerQliNeedle();
  }

  void pointLine(double px, double py) {
    add(xPrefix_ + formatPlain(round3(px) * f_.scale) + f_.separator + f_.yPrefix +
        formatPlain(f_.yFactor * f_.scale * round3(py)));
  }

  // QDATA moves: the differences of successive positions rounded as written, a gap between
  // stitches included, so that the moves always add up to where the needle is.
  void moveFromLastPosition(double x, double y, bool relative, double& px, double& py) {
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
    if (is("QLI")) {
      sequenceCount_ = 1;
      originX_ = px;
      originY_ = py;
      if (i > 1) {
        px = round4(px - rows_(i - 1).x2);
        py = round4(py - rows_(i - 1).y2);
      }
    }
    if (is("QDATA")) moveFromLastPosition(row.x1, row.y1, i > 1, px, py);
    if (is("TAP")) {
      savedPrefix_ = xPrefix_;
      xPrefix_ = "G0" + savedPrefix_;
      pointLine(px, py);
      xPrefix_ = "G1" + savedPrefix_;
      return;
    }
    pointLine(px, py);
  }

  void endPointLine(std::int32_t i) {
    if (is("QLI") && sequenceCount_ > 250) {
      // The VE after the start point makes the next offsets count from it, gap or not.
      add({"VE", "AMS"});
      startPointLine(i);
      add("VE");
    }
    const FlatLine& row = rows_(i);
    double px = round4(row.x2);
    double py = round4(row.y2);
    if (is("QLI")) {
      ++sequenceCount_;
      px = round4(px - originX_);
      py = round4(py - originY_);
    }
    if (is("QDATA")) moveFromLastPosition(row.x2, row.y2, true, px, py);
    pointLine(px, py);
    if (is("TAP")) xPrefix_ = savedPrefix_;
  }

  void trailer(const StitchExtents& extents) {
    if (is("TAP")) add({"M250", "M800", " M30"});
    if (is("CMD")) {
      // The extents in the file's frame, y up like the points.
      add("END");
      add("MIN X=" + formatPlain(round3(extents.minX)));
      add("MAX X=" + formatPlain(round3(extents.maxX)));
      add("MIN Y=" + formatPlain(round3(-extents.maxY)));
      add("MAX Y=" + formatPlain(round3(-extents.minY)));
    }
    if (is("QLI")) add({"VE", "AMS", "EN"});
    if (is("QDATA")) add("#END");
  }

  const TextStitchFormat& f_;
  const FlatLineTable& rows_;
  std::string xPrefix_;
  std::string savedPrefix_;
  std::string_view name_;
  StitchFileText out_;
  std::int32_t sequenceCount_ = 1;
  double originX_ = 0;
  double originY_ = 0;
  double lastX_ = 0;
  double lastY_ = 0;
};

}  // namespace

StitchExtents extentsOfRows(const FlatLineTable& rows, std::int32_t count) {
  StitchExtents e;
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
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

std::string pkfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                               const StitchExtents& extents,
                               const std::vector<std::string>& noteLines) {
  const double x0 = extents.minX;
  const double cy = extents.centreY();
  StitchFileText out;
  out.reserve(static_cast<std::size_t>(count) * 32 + 256);
  std::string line;
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    line = formatPlainRounded(row.x1 - x0, 3);
    line += ' ';
    line += formatPlainRounded(cy - row.y1, 3);
    line += ' ';
    line += formatPlainRounded(row.x2 - x0, 3);
    line += ' ';
    line += formatPlainRounded(cy - row.y2, 3);
    out.add(line);
  }
  if (!noteLines.empty()) {
    out.add("");
    out.add(noteLines);
  }
  return std::move(out.text());
}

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
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    out.add({code0, "LINE", code8, "Layer"});
    out.add({code10, formatPrintRounded(row.x1, 4), code20, formatPrintRounded(cy - row.y1, 4)});
    out.add({code11, formatPrintRounded(row.x2, 4), code21, formatPrintRounded(cy - row.y2, 4)});
  }
  out.add({code0, "ENDSEC", code0, "EOF"});
  return std::move(out.text());
}

std::string tpfStitchFileLines(const FlatLineTable& rows, std::int32_t count,
                               const StitchExtents& extents, const std::string& headerBlock) {
  const double cx = extents.centreX();
  const double cy = extents.centreY();
  StitchFileText out;
  out.reserve(static_cast<std::size_t>(count) * kValuesPerSegment * 24 + 256);
  out.add(quotedLine(std::string(kPatternFormatLine) + " " + versionText));
  out.add(quotedLine(formatGeneral(count + newScrambleSeed())));
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = rows(i);
    const std::array<double, kValuesPerSegment> values = {
        round4((row.x1 - cx) * 100), round4((row.y1 - cy) * 100), round4((row.x2 - cx) * 100),
        round4((row.y2 - cy) * 100), 0, 0, 0, 0, 0};
    for (const double value : values) out.add(quotedLine(formatGeneral(scrambleNumber(value))));
  }
  if (!headerBlock.empty()) {
    out.add("");
    out.add(headerBlock);
  }
  return std::move(out.text());
}

}  // namespace farnolia
