#include "exchange/stitch_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_geometry.h"
#include "exchange/export_formats.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(FARNOLIA_FIXTURES_DIR) / "exchange";

std::string lines(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += text + "\r\n";
  return bytes;
}

std::string describe(const std::vector<ImportedRow>& rows) {
  std::ostringstream out;
  for (const ImportedRow& r : rows) {
    out << "(" << r.x1 << ", " << r.y1 << ") to (" << r.x2 << ", " << r.y2 << ")\n";
  }
  return out.str();
}

void expectRows(const std::vector<ImportedRow>& actual, const std::vector<ImportedRow>& expected,
                double tolerance = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size()) << describe(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_NEAR(actual[i].x1, expected[i].x1, tolerance);
    EXPECT_NEAR(actual[i].y1, expected[i].y1, tolerance);
    EXPECT_NEAR(actual[i].x2, expected[i].x2, tolerance);
    EXPECT_NEAR(actual[i].y2, expected[i].y2, tolerance);
  }
}

struct ReadCase {
  const char* what;
  const char* format;
  std::vector<std::string> file;
  std::vector<ImportedRow> rows;
  const char* notes = "";
};

TEST(StitchReaders, ReadTheirFormatsRules) {
  const ReadCase cases[] = {
      {"XY runs break at a blank line", "XY", {"1 2", "3 4", "", "5 6", "7 8"},
       {{1, -2, 3, -4}, {5, -6, 7, -8}}},
      {"CSV keeps y", "CSV", {"1,2", "3, 4", "", "5,6", "7,8"}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"point lines must start with a number", "XY", {"1 2", "a 4", "+3 .5", "x"},
       {{1, -2, 3, -0.5}}},
      {"TXT jump pos drops the lone point; quoted lines are notes", "TXT",
       {"\"(c) Ann", "1 1", "jump pos 4 4", "2 2", "3 3", "jump", "jump", "4 4", "5 5"},
       {{2, -2, 3, -3}, {4, -4, 5, -5}}, "(c) Ann"},
      {"a marker on the last line", "XY", {"1 1", "2 2", ""}, {{1, -1, 2, -2}}},
      {"PKF rows stand alone; + and . lines are skipped", "PKF",
       {"* by Ann", "1.5 2 3 4.25 9", "+1 2 3 4", ".5 1 1 1", "", "-1 0 0 0"},
       {{1.5, -2, 3, -4.25}, {-1, 0, 0, 0}}, "by Ann"},
      {"TAP coordinates are modal; M803 breaks", "TAP",
       {"(c Ann)", "G90", "G0 X1 Y1", "G1 X2 Y1", "Y3", "M803", "X5 Y5", "X6", "X7 Y7 F20",
        "G01 X9 Y9", "X"},
       {{1, 1, 2, 1}, {2, 1, 2, 3}, {5, 5, 6, 5}}, "c Ann"},
      {"CMD pen up starts a run; y is negated", "CMD",
       {"PU", "X1 Y1", "PD", "X2 Y1", "X Y", "MIN X= 1", "PU"}, {{1, -1, 2, -1}}},
      {"CMD pen up with no coordinates keeps the last ones", "CMD",
       {"X1 Y1", "X2 Y2", "move", "PD", "X3 Y3"}, {{1, -1, 2, -2}, {2, -2, 3, -3}}},
      {"QDATA relative moves", "QDATA",
       {"$Limit 0,0,1,1", "#COLR R:40", "100 0", "0 100", "#TRIM", "100 0", "0 -100", "#END"},
       {{100 / 254.0, 0, 100 / 254.0, -100 / 254.0},
        {200 / 254.0, -100 / 254.0, 200 / 254.0, 0}}},
      {"QDATA: a jump right after a jump target drops the open row", "QDATA",
       {"#TRIM", "10 0", "#TRIM", "10 0", "0 10"},
       {{20 / 254.0, 0, 20 / 254.0, -10 / 254.0}}},
      {"QLI vectors", "QLI", {"VP 1000,0", "VP 1000,1000", "EN", "VP 5000,5000"},
       {{0, 0, 1, 0}, {1, 0, 1, -1}}},
      {"QLI: after VE the next sequence starts where the last ended", "QLI",
       {"VP 1000,0", "VE", "VP 1000,0"}, {{0, 0, 1, 0}, {1, 0, 2, 0}}},
      {"QLI needle off moves only", "QLI",
       {"NO NEEDLE OFF", "VP 1000,0", "NO NEEDLE ON", "VP 2000,0"}, {{1, 0, 2, 0}}},
      {"QLI AMS skips the next move", "QLI", {"AMS", "VP 1000,0", "VP 2000,0"}, {{1, 0, 2, 0}}},
      {"QLI: any other line clears AMS", "QLI", {"AMS", "Rem DOT", "VP 1000,0"}, {{0, 0, 1, 0}}},
      {"QLI notes never act as commands", "QLI",
       {"NO INFO All rights reserved by ACR", "VP 1000,0", "NO INFO move", "VP 2000,0"},
       {{0, 0, 1, 0}, {1, 0, 2, 0}}, "All rights reserved by ACR\r\nmove"},
      {"DXF LINE", "DXF", {"0", "LINE", "10", "1", "20", "2", "11", "3", "21", "4", "0", "EOF"},
       {{1, -2, 3, -4}}},
      {"DXF dotted LINE gives no row", "DXF",
       {"0", "LINE", "6", "Dot", "10", "1", "0", "LINE", "6", "DASHED", "11", "3", "0", "EOF"},
       {{0, 0, 3, 0}}},
      {"DXF LINE missing a group takes zero", "DXF",
       {"0", "LINE", "10", "5", "20", "5", "11", "6", "21", "6", "0", "LINE", "11", "1", "21",
        "1", "0", "EOF"},
       {{5, -5, 6, -6}, {0, 0, 1, -1}}},
      {"DXF open POLYLINE", "DXF",
       {"0", "POLYLINE", "70", "0", "0", "VERTEX", "8", "0", "10", "0", "20", "0", "0", "VERTEX",
        "8", "0", "10", "1", "20", "0", "0", "VERTEX", "8", "0", "10", "1", "20", "1", "0",
        "SEQEND", "0", "EOF"},
       {{0, 0, 1, 0}, {1, 0, 1, -1}}},
      {"DXF closed POLYLINE", "DXF",
       {"0", "POLYLINE", "70", "1", "0", "VERTEX", "8", "0", "10", "0", "20", "0", "0", "VERTEX",
        "8", "0", "10", "1", "20", "0", "0", "VERTEX", "8", "0", "10", "1", "20", "1", "0",
        "SEQEND", "0", "EOF"},
       {{0, 0, 1, 0}, {1, 0, 1, -1}, {1, -1, 0, 0}}},
      {"DXF TEXT: HIDDEN notes, text after another linetype skipped", "DXF",
       {"0", "TEXT", "6", "HIDDEN", "1", "abc", "0", "TEXT", "6", "CONTINUOUS", "1", "xyz", "0",
        "LINE", "11", "1", "0", "EOF"},
       {{0, 0, 1, 0}}, "abc"},
      {"DXF MACRO starts over", "DXF",
       {"0", "LINE", "11", "1", "0", "LINE", "8", "MACRO1", "11", "2", "0", "LINE", "11", "3",
        "0", "EOF"},
       {{0, 0, 3, 0}}},
      {"DXF with LF line ends", "DXF", {"0\nLINE\n11\n1\n0\nEOF"}, {{0, 0, 1, 0}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const StitchFileRead read = readStitchFileBytes(c.format, lines(c.file));
    EXPECT_FALSE(read.refused()) << read.errorTitle << ": " << read.errorText;
    expectRows(read.rows, c.rows);
    EXPECT_EQ(read.notes, c.notes);
  }
}

TEST(StitchReaders, ArcsAreChordedFromTheirEnd) {
  struct ArcCase {
    const char* what;
    const char* start;
    const char* end;
    std::size_t chords;
    double endX, endY;  // the last chord's end, in rows (y negated)
  };
  const ArcCase arcs[] = {{"a quarter", "0", "90", 25, 1, 0},
                          {"a full circle", "0", "360", 100, 1, 0},
                          {"equal angles", "90", "90", 100, 0, -1},
                          {"an eighth", "0", "45", 13, 1, 0},
                          {"three degrees", "0", "3", 3, 1, 0}};
  for (const ArcCase& a : arcs) {
    SCOPED_TRACE(a.what);
    const StitchFileRead read = readStitchFileBytes(
        "DXF", lines({"0", "ARC", "10", "0", "20", "0", "40", "1", "50", a.start, "51", a.end, "0",
                      "EOF"}));
    ASSERT_EQ(read.rows.size(), a.chords);
    const double endAngle = std::stod(a.end) * M_PI / 180;
    EXPECT_NEAR(read.rows.front().x1, std::cos(endAngle), 1e-9);
    EXPECT_NEAR(read.rows.front().y1, -std::sin(endAngle), 1e-9);
    EXPECT_NEAR(read.rows.back().x2, a.endX, 1e-9);
    EXPECT_NEAR(read.rows.back().y2, a.endY, 1e-9);
    for (std::size_t i = 1; i < read.rows.size(); ++i) {
      EXPECT_EQ(read.rows[i].x1, read.rows[i - 1].x2);
    }
  }
  // Sweeps that round to nothing give no chords and no refusal; a sweep of a few denormals
  // is three chords of nothing.
  for (const char* end : {"4.9e-324", "1e-320"}) {
    SCOPED_TRACE(end);
    const StitchFileRead read = readStitchFileBytes(
        "DXF", lines({"0", "ARC", "10", "0", "20", "0", "40", "1", "50", "0", "51", end, "0",
                      "EOF"}));
    EXPECT_FALSE(read.refused()) << read.errorText;
    EXPECT_LE(read.rows.size(), 3u);
    // In radians the smallest sweep is 0, which a CR line may not have.
    const StitchFileRead qli =
        readStitchFileBytes("QLI", lines({std::string("CR 1000,0,") + end}));
    EXPECT_EQ(qli.refused(), std::string(end) == "4.9e-324") << qli.errorText;
    EXPECT_LE(qli.rows.size(), 3u);
  }
  EXPECT_EQ(planArcSteps(4.9e-324).n, 0);
  EXPECT_EQ(planArcSteps(4.9e-324).remainder, 0);
  EXPECT_EQ(planArcSteps(0).n, 0);

  // 1 degree chords for the three-degree arc; the eighth ends in a shorter thirteenth.
  const ArcSteps eighth = planArcSteps(45 * M_PI / 180);
  EXPECT_EQ(eighth.n, 12);
  EXPECT_GT(eighth.remainder, 0);
  EXPECT_LT(eighth.remainder, eighth.step);
  EXPECT_NEAR(planArcSteps(3 * M_PI / 180).step, M_PI / 180, 1e-12);

  // The QLI arc: from (0, 0) about (1000, 0), a quarter turn.
  const StitchFileRead qli = readStitchFileBytes("QLI", lines({"CR 1000,180,90"}));
  ASSERT_EQ(qli.rows.size(), 25u);
  EXPECT_NEAR(qli.rows.back().x2, 1, 1e-9);
  EXPECT_NEAR(qli.rows.back().y2, 1, 1e-9);
}

// Both angles are brought into one turn before the sweep is taken: the sweep is above 0 and at
// most a turn, equal angles (after the bringing) a whole circle, and a huge angle costs no time.
TEST(StitchReaders, ArcAnglesPastATurnSweepAtMostOneTurn) {
  const struct {
    const char* start;
    const char* end;
    double sweep;  // degrees
    std::size_t chords;
  } arcs[] = {{"0", "720", 360, 100},  // once round, not twice
              {"30", "400", 10, 3},    // 30 to 40 degrees: two chords of 3.6 and one of 2.8
              {"370", "10", 360, 100},  // 10 to 10: equal angles are a whole circle
              {"-90", "90", 180, 50},   // 270 to 90
              {"0", "4.9e10", 40, 12},  // 4.9e10 is 136,111,111 turns and 40 degrees
              // A turn apart as written, a rounding step apart in one turn: whole circles.
              {"0.1", "360.1", 360, 100},
              {"33.3", "393.3", 360, 100},
              {"123.456", "483.456", 360, 100},
              {"30.1", "-329.9", 360, 100}};  // a turn back
  for (const auto& a : arcs) {
    SCOPED_TRACE(std::string(a.start) + " to " + a.end);
    const double start = std::stod(a.start), end = std::stod(a.end);
    EXPECT_DOUBLE_EQ(arcSweepDegrees(start, end), a.sweep);
    const StitchFileRead read = readStitchFileBytes(
        "DXF", lines({"0", "ARC", "10", "0", "20", "0", "40", "1", "50", a.start, "51", a.end, "0",
                      "EOF"}));
    ASSERT_FALSE(read.refused()) << read.errorText;
    ASSERT_EQ(read.rows.size(), a.chords);
    // From the end angle back to the start angle, on the unit circle (the angles taken within
    // one turn here too: the cosine of 4.9e10 degrees in radians is off by 1e-9).
    const double from = std::fmod(end + 360, 360) * M_PI / 180;
    const double to = std::fmod(start + 360, 360) * M_PI / 180;
    EXPECT_NEAR(read.rows.front().x1, std::cos(from), 1e-9);
    EXPECT_NEAR(read.rows.front().y1, -std::sin(from), 1e-9);
    EXPECT_NEAR(read.rows.back().x2, std::cos(to), 1e-9);
    EXPECT_NEAR(read.rows.back().y2, -std::sin(to), 1e-9);
    double turned = 0;
    for (const ImportedRow& row : read.rows) {
      turned += std::remainder(std::atan2(-row.y1, row.x1) - std::atan2(-row.y2, row.x2),
                               2 * M_PI);
    }
    EXPECT_NEAR(turned * 180 / M_PI, a.sweep, 1e-9);
  }
  // Most angles a to a + 360 written to a decimal come into one turn a rounding step apart, but
  // angles that close as written are the sliver they say.
  for (int k = 0; k < 36; ++k) {
    char start[16], end[16];
    std::snprintf(start, sizeof start, "%.1f", 10 * k + 0.1);
    std::snprintf(end, sizeof end, "%.1f", 10 * k + 360.1);
    EXPECT_EQ(arcSweepDegrees(std::stod(start), std::stod(end)), 360) << start << " to " << end;
  }
  EXPECT_NEAR(arcSweepDegrees(10, 10.000000001), 1e-9, 1e-15);
  // A whole circle only within the rounding of angles written to 3 decimals: 0.002 degrees more
  // or less than a turn apart is the sliver the angles say, across 0 degrees too.
  EXPECT_EQ(arcSweepDegrees(10, 370.001), 360);
  EXPECT_EQ(arcSweepDegrees(10.001, 370), 360);
  EXPECT_NEAR(arcSweepDegrees(10, 370.002), 0.002, 1e-9);
  EXPECT_NEAR(arcSweepDegrees(359.999, 0.001), 0.002, 1e-9);
  EXPECT_NEAR(arcSweepDegrees(0.001, 359.999), 359.998, 1e-9);
  EXPECT_EQ(degreesWithinTurn(-1e-300), 0);  // not 360
  EXPECT_EQ(degreesWithinTurn(-360), 0);
  EXPECT_TRUE(std::isnan(degreesWithinTurn(INFINITY)));
}

TEST(StitchReaders, RefuseFilesTheyCannotTrust) {
  const struct {
    const char* what;
    const char* format;
    std::string bytes;
    const char* title;
  } cases[] = {
      {"PKF with three fields", "PKF", lines({"1 2 3"}), "File Error"},
      {"PKF with two blanks", "PKF", lines({"1  2 3 4"}), "File Error"},
      {"DXF without EOF", "DXF", lines({"0", "LINE", "11", "1", "0"}), "Invalid Pattern"},
      {"DXF code that is no number", "DXF", lines({"0", "LINE", "x", "1", "0", "EOF"}),
       "Invalid Pattern"},
      {"QLI arc of no sweep", "QLI", lines({"CR 1000,180,0"}),
       "A CR line needs a radius, a start angle and a sweep other than 0"},
      {"QLI VP without a pair", "QLI", lines({"VP 1000"}), "A VP line has no x,y pair"},
      {"XY beyond 100,000 inches", "XY", lines({"0 0", "1e30 0"}), "File Error"},
      {"CSV not a number", "CSV", lines({"0,0", "1,nan", "-1e999,3"}), "File Error"},
      {"TAP beyond 100,000 inches", "TAP", lines({"X0 Y0", "X100001 Y0"}), "File Error"},
      {"QLI huge arc radius", "QLI", lines({"CR 1e300,0,10"}), "Invalid Pattern File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StitchFileRead read = readStitchFileBytes(c.format, c.bytes);
    EXPECT_EQ(read.errorTitle, c.title);
    EXPECT_FALSE(read.errorText.empty());
    EXPECT_TRUE(read.rows.empty());
  }
}

// A refused drawing says why, naming the line: a file cut short (and the part of the drawing it
// ends in), a group code that is no whole number, a coordinate out of range, an ARC or a bulge
// whose arc reaches beyond the range.
TEST(DxfReader, RefusalsNameTheReasonAndTheLine) {
  const std::string cutShort = "; it may be damaged or cut short.";
  const std::string eofMissing = " and the EOF line that ends a drawing are missing" + cutShort;
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"an empty file", "", "The file is empty."},
      {"no EOF", lines({"0", "LINE", "11", "1", "0"}),
       "The file ends early, after line 5: the EOF line that ends a drawing is missing" + cutShort},
      {"a value line missing", lines({"0", "LINE", "11"}),
       "The file ends early, after line 3: the EOF line that ends a drawing is missing" + cutShort},
      {"inside a POLYLINE",
       lines({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "0", "VERTEX", "10", "1", "0",
              "VERTEX", "10", "2"}),
       "The file ends early, after line 14, inside the POLYLINE begun at line 6: its SEQEND" +
           eofMissing},
      {"inside a BLOCK",
       lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "0", "LINE", "11", "1"}),
       "The file ends early, after line 12, inside the BLOCK begun at line 6: its ENDBLK" +
           eofMissing},
      {"inside the BLOCKS section",
       lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "0", "ENDBLK"}),
       "The file ends early, after line 8, inside the BLOCKS section begun at line 2: its ENDSEC" +
           eofMissing},
      {"inside a section of no name", lines({"0", "SECTION", "0", "LINE", "11", "1"}),
       "The file ends early, after line 6, inside the SECTION begun at line 2: its ENDSEC" +
           eofMissing},
      {"a polyline ended by another entity",
       lines({"0", "POLYLINE", "0", "VERTEX", "0", "LINE", "11", "1"}),
       "The file ends early, after line 8: the EOF line that ends a drawing is missing" + cutShort},
      {"a group code with a fraction", lines({"0", "LINE", "10", "1", "20.5", "1", "0", "EOF"}),
       "Line 5 should hold a group code, a whole number, and does not."},
      {"a group code that is text", lines({"0", "LINE", "x", "1", "0", "EOF"}),
       "Line 3 should hold a group code, a whole number, and does not."},
      {"a coordinate out of range", lines({"0", "LINE", "11", "1e6", "0", "EOF"}),
       "A coordinate is not a number or lies beyond 100,000 inches."},
      // An arc thrown beyond the range by its radius or bulge is named, where a coordinate of
      // the file that lies beyond it is named as such.
      {"an ARC of radius 200,000 about the origin",
       lines({"0", "LINE", "11", "1", "0", "ARC", "40", "200000", "50", "0", "51", "90", "0",
              "EOF"}),
       "The ARC begun at line 6 reaches beyond 100,000 inches."},
      {"an ARC of radius 1e999",
       lines({"0", "ARC", "40", "1e999", "50", "0", "51", "90", "0", "EOF"}),
       "The ARC begun at line 2 reaches beyond 100,000 inches."},
      {"an ARC about a centre out of range",
       lines({"0", "ARC", "10", "1e6", "40", "1", "50", "0", "51", "90", "0", "EOF"}),
       "A coordinate is not a number or lies beyond 100,000 inches."},
      {"a bulge of 1e6 over a side of an inch: an arc 500,000 in across",
       lines({"0", "POLYLINE", "0", "VERTEX", "10", "0", "20", "0", "42", "1e6", "0", "VERTEX",
              "10", "1", "20", "0", "0", "SEQEND", "0", "EOF"}),
       "The bulge at line 10 gives an arc that reaches beyond 100,000 inches."},
      {"a bulge of 1e300, the closing side's",
       lines({"0", "POLYLINE", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX",
              "10", "1", "20", "0", "42", "1e300", "0", "SEQEND", "0", "EOF"}),
       "The bulge at line 18 gives an arc that reaches beyond 100,000 inches."},
      {"a bulge of 1e300 between vertices 1e-12 in apart",
       lines({"0", "POLYLINE", "0", "VERTEX", "10", "0", "20", "0", "42", "1e300", "0",
              "VERTEX", "10", "1e-12", "20", "0", "0", "SEQEND", "0", "EOF"}),
       "The bulge at line 10 gives an arc that reaches beyond 100,000 inches."},
      {"a bulge from a vertex out of range",
       lines({"0", "POLYLINE", "0", "VERTEX", "10", "2e5", "20", "0", "42", "1", "0", "VERTEX",
              "10", "1", "20", "0", "0", "SEQEND", "0", "EOF"}),
       "A coordinate is not a number or lies beyond 100,000 inches."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StitchFileRead read = readStitchFileBytes("DXF", c.bytes);
    EXPECT_EQ(read.errorTitle, "Invalid Pattern");
    EXPECT_EQ(read.errorText, "This file is incompatible with Farnolia import/export. " + c.reason);
    EXPECT_TRUE(read.rows.empty());
  }
}

TEST(StitchReaders, RefuseMoreRowsThanTheTableTakes) {
  std::string bytes;
  bytes.reserve(6'000'000);
  for (int i = 0; i <= kMaxFlatLineCount + 1; ++i) bytes += std::to_string(i % 7) + " 1\n";
  StitchFileRead read = readStitchFileBytes("XY", bytes);  // 500,001 rows
  EXPECT_EQ(read.errorTitle, "Too Many Lines");
  EXPECT_NE(read.errorText.find("499999"), std::string::npos);
  bytes.resize(bytes.rfind("\n", bytes.size() - 2) + 1);  // 499,999 rows
  read = readStitchFileBytes("XY", bytes);
  EXPECT_FALSE(read.refused());
  EXPECT_EQ(read.rows.size(), static_cast<std::size_t>(kMaxFlatLineCount));
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncations and byte changes of each fixture: every reader answers with rows that fit the
// table and the coordinate range, or with a refusal and no rows.
TEST(StitchReaders, SurviveDamagedFixtures) {
  theArcFlattener.initFlattener();
  const struct {
    const char* format;
    const char* file;
  } fixtures[] = {{"XY", "fixture.xyf"}, {"CSV", "fixture.csv"}, {"TXT", "fixture.txt"},
                  {"TAP", "fixture.tap"}, {"CMD", "fixture.cmd"}, {"QLI", "fixture.qli"},
                  {"QDATA", "fixture.qdata"}, {"PKF", "fixture.pkf"}, {"DXF", "fixture.dxf"}};
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char replacements[] = {'\0', '\n', ' ', '-', '9', 'E', ',', '0', '\xff', 'X'};
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.format);
    const std::string original = fileBytes(kFixtures / f.file);
    ASSERT_FALSE(original.empty());
    const auto check = [&](const std::string& bytes) {
      const StitchFileRead read = readStitchFileBytes(f.format, bytes);
      if (read.refused()) {
        EXPECT_TRUE(read.rows.empty());
        return;
      }
      EXPECT_LE(read.rows.size(), static_cast<std::size_t>(kMaxFlatLineCount));
      for (const ImportedRow& r : read.rows) {
        for (const double v : {r.x1, r.y1, r.x2, r.y2}) {
          ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= kMaxImportedCoordinate) << v;
        }
      }
    };
    for (std::size_t cut = 0; cut < original.size(); ++cut) check(original.substr(0, cut));
    for (int change = 0; change < 300; ++change) {
      std::string bytes = original;
      for (int k = 0; k < 1 + change % 3; ++k) {
        bytes[next() % bytes.size()] = replacements[next() % sizeof replacements];
      }
      check(bytes);
    }
  }
}

// ---- DXF drawings from other programs ----------------------------------------------------

// What the import tells of polyline sides whose bulge is no finite number.
constexpr const char* kOneStraightSide =
    "1 polyline side has a bulge that is no finite number; Farnolia drew it straight.";
constexpr const char* kTwoStraightSides =
    "2 polyline sides have a bulge that is no finite number; Farnolia drew them straight.";

struct DxfCase {
  const char* what;
  std::vector<std::string> file;
  std::vector<ImportedRow> rows;
  const char* told;  // a part of the text that tells what was passed over ("" for none)
};

// What the import tells of a drawing holds `told` ("" for nothing told).
void expectTold(const StitchFileRead& read, const std::string& told) {
  const std::string text = read.rows.empty() ? read.nothingReadText : read.passedOverText;
  if (told.empty()) {
    EXPECT_EQ(text, "");
  } else {
    EXPECT_NE(text.find(told), std::string::npos) << text;
  }
}

void expectDxfCase(const DxfCase& c) {
  SCOPED_TRACE(c.what);
  const StitchFileRead read = readStitchFileBytes("DXF", lines(c.file));
  ASSERT_FALSE(read.refused()) << read.errorTitle << ": " << read.errorText;
  expectRows(read.rows, c.rows);
  expectTold(read, c.told);
}

// Files whose structure a line-by-line scan misreads: names as values, blocks, paper space,
// other sections, meshes.
TEST(DxfReader, ReadsModelSpaceEntitiesPairByPair) {
  const DxfCase cases[] = {
      {"a value that reads like an entity name starts none",
       {"0", "LWPOLYLINE", "8", "LINE", "10", "5", "20", "5", "0", "TEXT", "1", "ARC", "0",
        "EOF"},
       {}, "its drawing has 1 entity (LWPOLYLINE 1) of other kinds, and Farnolia imports only"},
      {"header and table names are no entities",
       {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", "1", "9", "$X", "2", "LINE", "0",
        "ENDSEC", "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "BLOCK_RECORD", "0",
        "BLOCK_RECORD", "2", "ARC", "0", "ENDTAB", "0", "ENDSEC", "0", "EOF"},
       {}, "its drawing has no LINE, ARC or POLYLINE that gives stitches."},
      {"block definitions, paper space and later sections are passed over",
       {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "0", "LINE", "10", "9", "11", "9",
        "0", "CIRCLE", "40", "1", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
        "0", "LINE", "67", "1", "11", "7", "0", "CIRCLE", "67", "1", "0", "LINE", "67", "0", "11",
        "1", "0", "INSERT", "2", "B", "0", "ENDSEC", "0", "SECTION", "2", "OBJECTS", "0",
        "DICTIONARY", "3", "MACRO", "0", "LINE", "11", "5", "0", "ENDSEC", "0", "EOF"},
       {{0, 0, 1, 0}},
       "was imported without 1 entity (INSERT 1) of the drawing: Farnolia imports only LINE, "
       "ARC and POLYLINE entities."},
      {"a block without its ENDBLK ends with its section",
       {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "0", "LINE", "11", "9", "0", "ENDSEC", "0",
        "SECTION", "2", "ENTITIES", "0", "LINE", "11", "1", "0", "ENDSEC", "0", "EOF"},
       {{0, 0, 1, 0}}, ""},
      {"a polyface mesh is left out, vertices and face records alike",
       {"0", "POLYLINE", "70", "64", "0", "VERTEX", "10", "1", "20", "1", "70", "192", "0",
        "VERTEX", "10", "2", "20", "1", "70", "192", "0", "VERTEX", "71", "1", "72", "2", "70",
        "128", "0", "SEQEND", "0", "LINE", "11", "1", "0", "EOF"},
       {{0, 0, 1, 0}}, "(POLYLINE mesh 1)"},
      {"a paper-space polyline's vertices are not drawn",
       {"0", "POLYLINE", "67", "1", "0", "VERTEX", "10", "1", "0", "VERTEX", "10", "2", "0",
        "SEQEND", "0", "EOF"},
       {}, "no LINE, ARC or POLYLINE"},
      {"a spline's frame control points are off its curve",
       {"0", "POLYLINE", "70", "4", "0", "VERTEX", "10", "0", "70", "16", "0", "VERTEX", "10",
        "1", "70", "8", "0", "VERTEX", "10", "5", "70", "16", "0", "VERTEX", "10", "2", "70", "8",
        "0", "SEQEND", "0", "EOF"},
       {{1, 0, 2, 0}}, ""},
      {"a vertex whose first pair is its x",
       {"0", "POLYLINE", "0", "VERTEX", "10", "3", "20", "1", "0", "VERTEX", "10", "4", "20", "1",
        "0", "SEQEND", "0", "EOF"},
       {{3, -1, 4, -1}}, ""},
      {"declared units other than inches are told",
       {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", "4", "0", "ENDSEC", "0",
        "SECTION", "2", "ENTITIES", "0", "LINE", "11", "1", "0", "ENDSEC", "0", "EOF"},
       {{0, 0, 1, 0}},
       "was imported. The drawing's units are millimetres; Farnolia took its values as inches."},
  };
  for (const DxfCase& c : cases) expectDxfCase(c);
}

std::vector<std::string> arcEntity(const char* extrusionZ, const char* elevation = "0") {
  std::vector<std::string> arc = {"0", "ARC", "10", "2", "20", "1", "30", elevation, "40", "1",
                                  "210", "0", "220", "0", "230", extrusionZ, "50", "0", "51",
                                  "90"};
  arc.insert(arc.end(), {"0", "EOF"});
  return arc;
}

// Arcs and polylines lie in their object coordinate system: mirrored by an extrusion of
// (0, 0, -1), seen from above when tilted; bulges are arcs chorded as ARC entities are.
TEST(DxfReader, ArcsAndPolylinesTakeTheirObjectCoordinates) {
  const StitchFileRead plain = readStitchFileBytes("DXF", lines(arcEntity("1")));
  const StitchFileRead mirrored = readStitchFileBytes("DXF", lines(arcEntity("-1.0")));
  ASSERT_EQ(plain.rows.size(), 25u);
  ASSERT_EQ(mirrored.rows.size(), plain.rows.size());
  for (std::size_t i = 0; i < plain.rows.size(); ++i) {
    EXPECT_EQ(mirrored.rows[i].x1, -plain.rows[i].x1);
    EXPECT_EQ(mirrored.rows[i].y1, plain.rows[i].y1);
    EXPECT_EQ(mirrored.rows[i].x2, -plain.rows[i].x2);
    EXPECT_EQ(mirrored.rows[i].y2, plain.rows[i].y2);
  }

  // Extrusion along world x: the system's x is world y, its y world z, its height world x.
  std::vector<std::string> side = arcEntity("0", "3");
  side[11] = "1";  // the value of group 210
  const StitchFileRead edgeOn = readStitchFileBytes("DXF", lines(side));
  ASSERT_EQ(edgeOn.rows.size(), 25u);
  for (const ImportedRow& row : edgeOn.rows) {
    EXPECT_NEAR(row.x1, 3, 1e-12);
    EXPECT_NEAR(row.x2, 3, 1e-12);
    EXPECT_GE(-row.y1, 2 - 1e-12);
    EXPECT_LE(-row.y1, 3 + 1e-12);
  }

  const auto polyline = [](std::vector<std::string> head, std::vector<std::string> vertices) {
    std::vector<std::string> file = {"0", "POLYLINE"};
    file.insert(file.end(), head.begin(), head.end());
    file.insert(file.end(), vertices.begin(), vertices.end());
    file.insert(file.end(), {"0", "SEQEND", "0", "EOF"});
    return readStitchFileBytes("DXF", lines(file));
  };
  const std::vector<std::string> twoVertices = {"0", "VERTEX", "10", "1", "20", "1",
                                                "0", "VERTEX", "10", "2", "20", "1"};
  expectRows(polyline({"230", "-1"}, twoVertices).rows, {{-1, -1, -2, -1}});
  expectRows(polyline({"30", "2", "210", "1", "220", "0", "230", "0"}, twoVertices).rows,
             {{2, -1, 2, -2}});
  // A 3D polyline's vertices are world points whatever its extrusion; bit 1 of its flags
  // closes any polyline.
  expectRows(polyline({"70", "8", "230", "-1"}, twoVertices).rows, {{1, -1, 2, -1}});
  expectRows(polyline({"70", "129"}, twoVertices).rows, {{1, -1, 2, -1}, {2, -1, 1, -1}});

  // A closed polyline from (0, 0) to (2, 0) whose second vertex bulges 1: the closing side is
  // half a circle about (1, 0), counter-clockwise, through (1, 1).
  const StitchFileRead bulged = polyline(
      {"70", "1"},
      {"0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX", "10", "2", "20", "0", "42", "1"});
  const ArcSteps half = planArcSteps(M_PI);
  ASSERT_EQ(bulged.rows.size(), 1u + half.n + (half.remainder != 0 ? 1 : 0));
  expectRows({bulged.rows.front()}, {{0, 0, 2, 0}});
  EXPECT_EQ(bulged.rows.back().x2, 0);
  EXPECT_EQ(bulged.rows.back().y2, 0);
  double lowest = 0;
  for (std::size_t i = 1; i < bulged.rows.size(); ++i) {
    const ImportedRow& row = bulged.rows[i];
    EXPECT_EQ(row.x1, bulged.rows[i - 1].x2);
    EXPECT_NEAR(std::hypot(row.x2 - 1, row.y2), 1, 1e-12);
    lowest = std::min(lowest, row.y2);
  }
  EXPECT_NEAR(lowest, -1, 1e-12);  // (1, 1) with y negated
  // The same bulge, negative, turns the other way, through (1, -1).
  const StitchFileRead clockwise = polyline(
      {"70", "1"},
      {"0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX", "10", "2", "20", "0", "42", "-1"});
  ASSERT_EQ(clockwise.rows.size(), bulged.rows.size());
  EXPECT_NEAR(clockwise.rows[bulged.rows.size() / 2].y2, -bulged.rows[bulged.rows.size() / 2].y2,
              1e-12);
}

// A polyline side from (10, 10) to (11, 10) of each bulge: an arc about the centre that the bulge
// gives, chorded by the rule of ARC entities; an arc of less than one chord of that rule (its
// sagitta below what the rule lets a chord part from its arc) is the straight side, however
// close to 0 the bulge, where a far-off centre once threw points many inches off the chord.
TEST(DxfReader, BulgesGiveTheirArcWithinTheChordRule) {
  const double sizes[] = {1, 0.5, 1e-6, 1e-12, 1e-16, 1e-18, 1e-22, 0};
  for (const double size : sizes) {
    for (const double bulge : {size, -size}) {
      SCOPED_TRACE(bulge);
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", bulge);
      const StitchFileRead read = readStitchFileBytes(
          "DXF", lines({"0", "POLYLINE", "0", "VERTEX", "10", "10", "20", "10", "42", text, "0",
                        "VERTEX", "10", "11", "20", "10", "0", "SEQEND", "0", "EOF"}));
      ASSERT_FALSE(read.refused()) << read.errorText;
      // Chord 1: radius (1 + b^2) / 4|b|, sagitta |b| / 2; a chord of a hundredth of a turn
      // parts from its arc by radius x (1 - cos(turn / 200)).
      const double radius = (1 + bulge * bulge) / (4 * size);
      if (size / 2 <= radius * (1 - std::cos(M_PI / 100))) {
        expectRows(read.rows, {{10, -10, 11, -10}}, 0);
        continue;
      }
      // The centre lies off the chord's middle, to the left for a counter-clockwise arc.
      const double centreX = 10.5, centreY = 10 + (1 - bulge * bulge) / (4 * bulge);
      const ArcSteps plan = planArcSteps(4 * std::atan(bulge));
      std::vector<ImportedRow> expected;
      double angle = std::atan2(10 - centreY, 10 - centreX);
      double x = 10, y = 10;
      forEachArcChord(plan, [&](double step) {
        angle += step;
        const double nextX = centreX + radius * std::cos(angle);
        const double nextY = centreY + radius * std::sin(angle);
        expected.push_back({x, -y, nextX, -nextY});
        x = nextX, y = nextY;
        return true;
      });
      expectRows(read.rows, expected, 1e-12);
      EXPECT_EQ(read.rows.back().x2, 11);
      EXPECT_EQ(read.rows.back().y2, -10);
    }
  }
}

double lengthOf(const ImportedRow& row) { return std::hypot(row.x2 - row.x1, row.y2 - row.y1); }

// Drawings of common shapes whose arcs sweep whole chords of the rule: each chord is a row, and
// none is left over of length 0 at an arc's end (the sweep's rounding, and a bulge's sweep
// taken with the true pi against the rule's 15-digit pi, once left a 1e-16 turn for a last
// chord). Each drawing's rows chain from end to start.
TEST(DxfReader, ArcsOfWholeChordsGiveNoRowOfNoLength) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t rows;
  } drawings[] = {
      {"a rounded rectangle: four sides and four quarter-circle fillets",
       fileBytes(kFixtures / "rounded_rectangle.dxf"), 4 + 4 * 25},
      {"a slot: two sides and two semicircles", fileBytes(kFixtures / "slot.dxf"), 2 + 2 * 50},
      {"an ARC from 30 to 264 degrees", fileBytes(kFixtures / "arc_30_to_264.dxf"), 65},
      {"a bulge of exactly tan 0.9 degrees, one chord of the rule",
       lines({"0", "POLYLINE", "0", "VERTEX", "10", "10", "20", "0", "42", "0.015709255323664916",
              "0", "VERTEX", "10", "11", "20", "0", "0", "SEQEND", "0", "EOF"}),
       1},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.what);
    const StitchFileRead read = readStitchFileBytes("DXF", d.bytes);
    ASSERT_FALSE(read.refused()) << read.errorText;
    EXPECT_EQ(read.rows.size(), d.rows) << describe(read.rows);
    EXPECT_EQ(read.passedOverText, "");
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
      EXPECT_GT(lengthOf(read.rows[i]), 1e-9) << "row " << i + 1;
      if (i > 0) {
        EXPECT_EQ(read.rows[i].x1, read.rows[i - 1].x2) << "row " << i + 1;
      }
    }
  }
  // The rule itself: a quarter and a half turn in true radians are whole chords.
  for (const double sweep : {M_PI / 2, -M_PI / 2, M_PI, 4 * std::atan(1.0)}) {
    SCOPED_TRACE(sweep);
    const ArcSteps plan = planArcSteps(sweep);
    EXPECT_EQ(plan.n, std::lround(std::fabs(sweep) / (2 * M_PI) * 100));
    EXPECT_EQ(plan.remainder, 0);
  }
  // A remainder worth a chord stays: 45 degrees is twelve chords and an eighth of one more.
  EXPECT_NEAR(planArcSteps(M_PI / 4).remainder, M_PI / 4 - 12 * (2 * M_PI / 100), 1e-12);
}

// An ARC that would give rows where the drawing shows nothing, an angle too large for any
// number and a value that is no number leave their entity out, and a bulge that is no finite
// number its arc; the import names the entities with the kinds it left out, tells the sides
// drawn straight, and reads the rest.
TEST(DxfReader, ArcsThatCannotBeDrawnAreLeftOutAndNamed) {
  const std::vector<std::string> line = {"0", "LINE", "10", "0", "20", "0", "11", "1", "21", "0"};
  const auto drawing = [&line](std::vector<std::string> entities) {
    entities.insert(entities.begin(), line.begin(), line.end());
    entities.insert(entities.end(), {"0", "EOF"});
    return entities;
  };
  const std::vector<std::string> vertexRun = {"0", "VERTEX", "10", "2", "20", "0", "0", "VERTEX",
                                              "10", "3", "20", "0"};
  const auto polyline = [&](std::vector<std::string> firstVertex) {
    std::vector<std::string> entities = {"0", "POLYLINE"};
    entities.insert(entities.end(), firstVertex.begin(), firstVertex.end());
    entities.insert(entities.end(), vertexRun.begin(), vertexRun.end());
    entities.insert(entities.end(), {"0", "SEQEND"});
    return drawing(entities);
  };
  const DxfCase cases[] = {
      {"an ARC of radius 0",
       drawing({"0", "ARC", "10", "5", "20", "5", "40", "0", "50", "0", "51", "90"}),
       {{0, 0, 1, 0}},
       "was imported without 1 entity (ARC of no radius 1) of the drawing"},
      {"an ARC too small for the numbers at its place to tell its points apart",
       drawing({"0", "ARC", "10", "50000", "20", "50000", "40", "1e-11", "50", "0", "51", "0"}),
       {{0, 0, 1, 0}}, "(ARC too small to draw 1)"},
      {"a bulge between vertices a step of a double apart: the vertices' own row alone",
       drawing({"0", "POLYLINE", "0", "VERTEX", "10", "50000", "20", "50000", "42", "1", "0",
                "VERTEX", "10", "50000.00000000001", "20", "50000", "0", "SEQEND"}),
       {{0, 0, 1, 0}, {50000, -50000, 50000.00000000001, -50000}}, ""},
      {"an ARC start angle of -1e999",
       drawing({"0", "ARC", "10", "5", "20", "5", "40", "1", "50", "-1e999", "51", "90"}),
       {{0, 0, 1, 0}}, "(ARC with an infinite value 1)"},
      {"an ARC end angle of 1e999", drawing({"0", "ARC", "40", "1", "51", "1e999"}),
       {{0, 0, 1, 0}}, "(ARC with an infinite value 1)"},
      {"the texts inf and nan, as before",
       drawing({"0", "ARC", "40", "1", "51", "inf", "0", "ARC", "40", "1", "50", "nan"}),
       {{0, 0, 1, 0}}, "(ARC with a value that is no number 2)"},
      {"a bulge of 1e999: its vertex is kept, its side straight, and that told",
       polyline({"0", "VERTEX", "10", "1", "20", "0", "42", "1e999"}),
       {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}}, kOneStraightSide},
      {"a bulge of nan: its vertex is kept too",
       polyline({"0", "VERTEX", "10", "1", "20", "0", "42", "nan"}),
       {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}}, kOneStraightSide},
      {"a vertex whose x is no number is left out",
       polyline({"0", "VERTEX", "10", "nan", "20", "0", "42", "1"}),
       {{0, 0, 1, 0}, {2, 0, 3, 0}}, "(VERTEX with a value that is no number 1)"},
  };
  for (const DxfCase& c : cases) expectDxfCase(c);
}

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A closed rectangle from (0, 0) to (width, height) whose corners are fillets of `radius`, each
// the bulge `bulge` as a CAD program wrote it (a quarter turn is 0.41421356...).
std::vector<std::string> roundedRectangle(double width, double height, double radius,
                                          const std::string& bulge) {
  const double corners[][2] = {{radius, 0},         {width - radius, 0}, {width, radius},
                               {width, height - radius}, {width - radius, height},
                               {radius, height},    {0, height - radius}, {0, radius}};
  std::vector<std::string> file = {"0", "POLYLINE", "70", "1"};
  for (int k = 0; k < 8; ++k) {
    file.insert(file.end(), {"0", "VERTEX", "10", decimal(corners[k][0]), "20",
                             decimal(corners[k][1])});
    if (k % 2 == 1) file.insert(file.end(), {"42", bulge});
  }
  file.insert(file.end(), {"0", "SEQEND", "0", "EOF"});
  return file;
}

// A closed regular pentagon of sides `side` about the origin whose corners are fillets of
// `radius`, each the bulge `bulge` (a fifth of a turn is tan 18 degrees, 0.32491969...) on the
// fillet's first vertex.
std::vector<std::string> roundedPentagon(double side, double radius, const std::string& bulge) {
  const double turn = 2 * M_PI / 5;
  const double across = side / (2 * std::sin(turn / 2));  // from the centre to a corner
  // Each fillet meets its two sides this far from the corner.
  const double reach = radius * std::tan(turn / 2);
  const auto corner = [&](int k) {
    const double angle = M_PI / 2 + k * turn;
    return PlanePoint{across * std::cos(angle), across * std::sin(angle)};
  };
  const auto toward = [&](PlanePoint from, PlanePoint to) {
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    return PlanePoint{from.x + reach * (to.x - from.x) / length,
                      from.y + reach * (to.y - from.y) / length};
  };
  std::vector<std::string> file = {"0", "POLYLINE", "70", "1"};
  for (int k = 0; k < 5; ++k) {
    const PlanePoint start = toward(corner(k), corner(k + 4));
    const PlanePoint end = toward(corner(k), corner(k + 1));
    file.insert(file.end(), {"0", "VERTEX", "10", decimal(start.x), "20", decimal(start.y), "42",
                             bulge, "0", "VERTEX", "10", decimal(end.x), "20", decimal(end.y)});
  }
  file.insert(file.end(), {"0", "SEQEND", "0", "EOF"});
  return file;
}

// A closed square from (0, 0) to (4, 4) whose vertices (4, 0) and (0, 4) have the bulges given.
std::vector<std::string> squareWithBulges(const std::string& first, const std::string& second) {
  return {"0",  "POLYLINE", "70", "1",    "0",  "VERTEX", "10", "0", "20", "0",      "0",
          "VERTEX", "10",   "4",  "20",   "0",  "42",     first, "0", "VERTEX", "10", "4",
          "20", "4",        "0",  "VERTEX", "10", "0",    "20", "4", "42", second, "0",
          "SEQEND", "0",    "EOF"};
}

// An ARC and, before it, a LINE from (0, 0) to (1, 0) that keeps the drawing from being empty.
std::vector<std::string> lineAndArc(const char* x, const char* y, const char* radius,
                                    const char* start, const char* end) {
  return {"0", "LINE", "11", "1", "0", "ARC", "10", x, "20", y, "40", radius, "50", start,
          "51", end, "0", "EOF"};
}

// No row of a drawing's arcs is so short that the machine may sew it as a stitch of length 0
// (its ends less than 0.001 in apart in x and in y) where the drawing has none: bulges and
// angles rounded by their writer once left a chord of 1e-7 in or less (or, at a larger radius,
// or with bulges written to 3 decimals, of some ten-thousandths of an inch) after each arc,
// ARCs from a to a + 360 gave nothing, slivers a rounding short of a turn whole circles, arcs
// too small to stitch gave stitches of nothing, and a vertex of a bulge that is no finite
// number was dropped (a square became a triangle).
TEST(DxfReader, DrawingsGiveNoRowShorterThanAStitch) {
  const double filletChord = 2 * 0.25 * std::sin(M_PI / 100);
  // A pentagon's fillets of radius 1 whose bulge is written 0.325: the arc of that bulge over
  // the fillet's ends, of radius chord x (1 + b^2) / 4b, a hundredth of a turn a chord.
  const double pentagonFilletEnds = 2 * std::tan(M_PI / 5) * std::sin(3 * M_PI / 10);
  const double pentagonChord =
      2 * pentagonFilletEnds * (1 + 0.325 * 0.325) / (4 * 0.325) * std::sin(M_PI / 100);
  // A sliver of 0.002 degrees at radius 50: one row, its points between thinned away.
  const double sliver = 2 * 50 * std::sin(0.001 * M_PI / 180);
  const struct {
    const char* what;
    std::vector<std::string> file;
    std::size_t rows;
    double shortest;  // the length of the shortest row, within 1e-5
    const char* told;
  } drawings[] = {
      {"fillets of radius 0.25, bulge written to 6 decimals",
       roundedRectangle(10, 6, 0.25, "0.414214"), 4 + 4 * 25, filletChord, ""},
      {"the same, 10 digits", roundedRectangle(10, 6, 0.25, "0.4142135624"), 104, filletChord, ""},
      {"the same, rounded downwards", roundedRectangle(10, 6, 0.25, "0.41421"), 104, filletChord,
       ""},
      {"fillets of radius 100: what rounding leaves is 0.00015 in, still no chord",
       roundedRectangle(400, 300, 100, "0.414214"), 104, 200 * std::sin(M_PI / 100), ""},
      {"an ARC of radius 15 whose end angle was written 90.0005",
       lineAndArc("50", "50", "15", "0", "90.0005"), 1 + 25, 30 * std::sin(M_PI / 100), ""},
      {"an ARC from 123.456 to 483.456 degrees", lineAndArc("5", "5", "1", "123.456", "483.456"),
       1 + 100, 2 * std::sin(M_PI / 100), ""},
      {"an ARC of radius 1e-9", lineAndArc("5", "5", "1e-9", "0", "360"), 1, 1,
       "(ARC too small to draw 1)"},
      {"an ARC of 1e-9 degrees", lineAndArc("5", "5", "1", "10", "10.000000001"), 1, 1,
       "(ARC too small to draw 1)"},
      {"an ARC of radius 1e-6 far from the origin", lineAndArc("90000", "90000", "1e-6", "0", "90"),
       1, 1, "(ARC too small to draw 1)"},
      {"an ARC longer than a stitch but no stitch across",
       lineAndArc("5", "5", "2e-4", "0", "0"), 1, 1, "(ARC too small to draw 1)"},
      {"a circle of radius 0.015: every other chord of the rule",
       lineAndArc("5", "5", "0.015", "0", "360"), 1 + 50, 0.03 * std::sin(2 * M_PI / 100), ""},
      {"a bulge arc too small to stitch is its straight side",
       {"0", "POLYLINE", "0", "VERTEX", "10", "1", "20", "1", "42", "1", "0", "VERTEX", "10",
        "1.0005", "20", "1", "0", "SEQEND", "0", "EOF"},
       1, 0.0005, ""},
      {"a pentagon whose fillets' bulges are written 0.325 for 0.32492",
       roundedPentagon(5, 1, "0.325"), 5 + 5 * 20, pentagonChord, ""},
      {"an ARC of radius 50 from 359.999 to 0.001 degrees: a sliver across 0, not a circle",
       lineAndArc("5", "5", "50", "359.999", "0.001"), 1 + 1, sliver, ""},
      {"an ARC of radius 50 from 10 to 370.002 degrees: a turn and a sliver",
       lineAndArc("5", "5", "50", "10", "370.002"), 1 + 1, sliver, ""},
      {"a square whose vertices (4, 0) and (0, 4) have bulges 1e999 and -1e999",
       squareWithBulges("1e999", "-1e999"), 4, 4, kTwoStraightSides},
      {"the same, inf and -inf", squareWithBulges("inf", "-inf"), 4, 4, kTwoStraightSides},
      {"the same, nan and 1.#INF00", squareWithBulges("nan", "1.#INF00"), 4, 4,
       kTwoStraightSides},
      {"the same, -nan(ind) and 1.#QNAN0", squareWithBulges("-nan(ind)", "1.#QNAN0"), 4, 4,
       kTwoStraightSides},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.what);
    const StitchFileRead read = readStitchFileBytes("DXF", lines(d.file));
    ASSERT_FALSE(read.refused()) << read.errorText;
    EXPECT_EQ(read.rows.size(), d.rows) << describe(read.rows);
    double shortest = INFINITY;
    for (const ImportedRow& row : read.rows) shortest = std::min(shortest, lengthOf(row));
    EXPECT_NEAR(shortest, d.shortest, 1e-5);
    expectTold(read, d.told);
  }
}

// An ARC is a whole circle where its angles lie a whole number of turns apart within the rounding
// that the angles as written can carry: half a unit of the last decimal of each, but angles of
// 3 decimals or fewer are taken as written to 3. Angles written to 4 decimals 0.0002 degrees
// short of a turn once made a circle of 100 rows where the drawing has a sliver: one too small
// to stitch (left out and named) at radius 50, or a few chords at radius 1000.
TEST(DxfReader, ArcIsAWholeCircleOnlyWithinTheRoundingOfItsWrittenAngles) {
  const struct {
    const char* radius;
    const char* start;
    const char* end;
    double sweep;  // degrees, 0 for an ARC left out as too small to draw
  } arcs[] = {
      {"50", "359.9999", "0.0001", 0},
      {"1000", "359.9999", "0.0001", 0.0002},
      {"1000", "10.0000", "370.0002", 0.0002},  // not across 0
      {"1000", "359.99990", "0.00010", 0.0002},
      {"1000", "3.599999E+02", "1E-4", 0.0002},  // 4 decimals each, the exponent counted
      {"1000", "359.99995", "0.00005", 0.0001},
      {"1", "0.0001", "359.9999", 359.9998},
      // Within the rounding of two angles written to 4 decimals, or 5 and 6: a turn.
      {"1", "359.9999", "0.0000", 360},
      {"1", "10.0000", "370.0001", 360},
      {"1", "10.00000", "370.000005", 360},
      // 3 decimals or fewer: as they always were.
      {"1", "0", "360", 360},
      {"1", "0", "0", 360},
      {"1", "10", "370.001", 360},
      {"1", "10", "370.0002", 360},  // an angle of no decimals is taken as one of 3
      {"1", "0.0", "359.9", 359.9},
      {"1000", "359.999", "0.001", 0.002},
      {"1000", "10", "370.002", 0.002},
  };
  for (const auto& a : arcs) {
    SCOPED_TRACE(std::string("radius ") + a.radius + ", " + a.start + " to " + a.end);
    const StitchFileRead read =
        readStitchFileBytes("DXF", lines(lineAndArc("5", "5", a.radius, a.start, a.end)));
    ASSERT_FALSE(read.refused()) << read.errorText;
    if (a.sweep == 0) {
      EXPECT_EQ(read.rows.size(), 1u) << describe(read.rows);
      EXPECT_EQ(read.passedOverText,
                "was imported without 1 entity (ARC too small to draw 1) of the drawing: "
                "Farnolia imports only LINE, ARC and POLYLINE entities.");
      continue;
    }
    ASSERT_GT(read.rows.size(), 1u);
    EXPECT_EQ(read.passedOverText, "");
    // The turn of the chords about the centre (5, 5), y negated, from the end angle back.
    const auto angleOf = [](double x, double y) { return std::atan2(-y - 5, x - 5); };
    double turned = 0;
    for (std::size_t i = 1; i < read.rows.size(); ++i) {
      const ImportedRow& row = read.rows[i];
      turned += std::remainder(angleOf(row.x1, row.y1) - angleOf(row.x2, row.y2), 2 * M_PI);
    }
    EXPECT_NEAR(turned * 180 / M_PI, a.sweep, 1e-9);
  }
}

// A bulge that is no finite number, however written, is one thing to the import: the side from
// its vertex is drawn straight and the import tells so, not as an entity left out (the vertex
// is drawn). A bulge whose side never comes (on the last vertex of an open polyline) changes
// nothing and is not told.
TEST(DxfReader, BulgesOfNoFiniteNumberAreToldAsSidesDrawnStraight) {
  const auto polyline = [](const std::string& bulge, const char* flags) {
    return lines({"0", "POLYLINE", "70", flags, "0", "VERTEX", "10", "0", "20", "0", "0",
                  "VERTEX", "10", "1", "20", "0", "42", bulge, "0", "VERTEX", "10", "2", "20",
                  "0", "0", "SEQEND", "0", "EOF"});
  };
  for (const char* bulge : {"inf", "-inf", "nan", "1e999", "-1e999", "1.#INF00", "-nan(ind)"}) {
    SCOPED_TRACE(bulge);
    const StitchFileRead read = readStitchFileBytes("DXF", polyline(bulge, "0"));
    ASSERT_FALSE(read.refused()) << read.errorText;
    expectRows(read.rows, {{0, 0, 1, 0}, {1, 0, 2, 0}});
    EXPECT_EQ(read.passedOverTitle, "Drawing Partly Imported");
    EXPECT_EQ(read.passedOverText, std::string("was imported. ") + kOneStraightSide);
  }
  const std::vector<std::string> lastVertex = {"0",  "POLYLINE", "0",  "VERTEX", "10", "0",
                                               "20", "0",        "0",  "VERTEX", "10", "1",
                                               "20", "0",        "42", "inf",    "0",  "SEQEND",
                                               "0",  "EOF"};
  const StitchFileRead open = readStitchFileBytes("DXF", lines(lastVertex));
  expectRows(open.rows, {{0, 0, 1, 0}});
  EXPECT_EQ(open.passedOverTitle, "");
  EXPECT_EQ(open.passedOverText, "");

  // Told after the entities left out and before the units.
  std::vector<std::string> drawing = {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", "4",
                                      "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0",
                                      "CIRCLE", "40", "1"};
  const std::vector<std::string> square = squareWithBulges("nan", "1e999");
  drawing.insert(drawing.end(), square.begin(), square.end() - 2);  // without its EOF
  drawing.insert(drawing.end(), {"0", "ENDSEC", "0", "EOF"});
  const StitchFileRead mixed = readStitchFileBytes("DXF", lines(drawing));
  ASSERT_EQ(mixed.rows.size(), 4u);
  EXPECT_EQ(mixed.passedOverTitle, "Drawing Partly Imported");
  EXPECT_EQ(mixed.passedOverText,
            "was imported without 1 entity (CIRCLE 1) of the drawing: Farnolia imports only "
            "LINE, ARC and POLYLINE entities. " +
                std::string(kTwoStraightSides) +
                " The drawing's units are millimetres; Farnolia took its values as inches.");
}

// The program's own DXF files read back exactly: every LINE at its written coordinates, the
// TEXT entities as notes, nothing told.
TEST(DxfReader, ReadsTheProgramsOwnFilesExactly) {
  flatLines(1) = FlatLine{0, 0, 1, 0.5, 255, 0};
  flatLines(2) = FlatLine{1, 0.5, 2.25, -1, 255, 0};
  const StitchExtents extents = extentsOfRows(flatLines, 2);
  const std::string file = dxfStitchFileLines(
      flatLines, 2, extents,
      {"0", "TEXT", "6", "HIDDEN", "10", "0", "20", "1.05", "40", ".1", "1", "(c) Ann LINE",
       "7", "ARIAL"});
  const StitchFileRead read = readStitchFileBytes("DXF", file);
  ASSERT_FALSE(read.refused());
  // y is flipped about the middle (-0.25) when written and negated when read.
  expectRows(read.rows, {{0, 0.25, 1, 0.75}, {1, 0.75, 2.25, -0.75}}, 0);
  EXPECT_EQ(read.notes, "(c) Ann LINE");
  EXPECT_EQ(read.passedOverText, "");
}

fs::path realWorldDrawings() {
  if (const char* dir = std::getenv("FARNOLIA_REALWORLD_DIR")) return fs::path(dir) / "dxf";
  return fs::path(FARNOLIA_SOURCE_DIR) / ".." / "shared" / "realworld" / "dxf";
}

// Test drawings of other CAD programs (../shared/realworld/dxf/, README there): the rows each
// gives, their extent (compared with a trusted reader's flattening of the same entities) and
// what the import tells of the rest.
TEST(DxfReader, ReadsRealDrawings) {
  if (!fs::is_directory(realWorldDrawings())) GTEST_SKIP() << realWorldDrawings();
  struct Extent {
    double left, top, right, bottom;
  };
  const struct {
    const char* file;
    std::size_t rows;
    Extent extent;  // of the rows (y down)
    const char* told;
  } drawings[] = {
      {"bjn__empty.dxf", 0, {}, "its drawing has no LINE, ARC or POLYLINE"},
      {"ezdxf__transform_hatch_pattern.dxf", 0, {},
       "its drawing has 24 entities (HATCH 13, INSERT 2, LWPOLYLINE 6, MTEXT 3) of other kinds"},
      {"gds__arc1.dxf", 5, {-650.8118, -347.5257, -650.7636, -347.3172}, ""},
      // Its ARC from 269.9999999999997726 to 0 degrees is 25 chords, without a 26th of 5e-14 in.
      {"bjn__issue42.dxf", 306, {-178.8542, 3.9086, 105.1458, 211.9086},
       "without 21 entities (CIRCLE 7, DIMENSION 13, INSERT 1) of the drawing"},
      {"ezdxf__POLI-ALL210_12.DXF", 1034, {1.3998, -11.6466, 17.6516, 2.3944},
       "without 1 entity (3DFACE 1) of the drawing"},
      {"ezdxf__insert_bricscad_level_1.dxf", 0, {}, "(INSERT 6, LWPOLYLINE 6)"},
      {"lc__v1.dxf", 8, {-0.4651, -1.75, 0.4651, 0}, "was imported. The drawing's units are millimetres"},
      {"lc__Lamp.dxf", 220, {-2.5002, -40, 2.1651, 0},
       "without 1 entity (CIRCLE 1) of the drawing: Farnolia imports only LINE, ARC and "
       "POLYLINE entities. The drawing's units are millimetres"},
      {"bjn__circlesellipsesarcs.dxf", 78, {0, -240, 100.0016, -89.9996},
       "(CIRCLE 1, ELLIPSE 2)"},
      {"bjn__lwpolylines.dxf", 0, {}, "(LWPOLYLINE 2)"},
      {"bjn__splines.dxf", 0, {}, "(SPLINE 2)"},
      {"jscad__heart.dxf", 0, {}, "(POLYLINE mesh 1)"},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.file);
    const StitchFileRead read = readStitchFileBytes("DXF", fileBytes(realWorldDrawings() / d.file));
    ASSERT_FALSE(read.refused()) << read.errorText;
    EXPECT_EQ(read.rows.size(), d.rows);
    expectTold(read, d.told);
    if (read.rows.empty()) continue;
    Extent extent{1e300, 1e300, -1e300, -1e300};
    bool throughOrigin = false;
    for (const ImportedRow& r : read.rows) {
      extent = {std::min({extent.left, r.x1, r.x2}), std::min({extent.top, r.y1, r.y2}),
                std::max({extent.right, r.x1, r.x2}), std::max({extent.bottom, r.y1, r.y2})};
      throughOrigin |= (r.x1 == 0 && r.y1 == 0) || (r.x2 == 0 && r.y2 == 0);
    }
    // Within 0.2 % of the drawing's diagonal: chords cut inside their arcs.
    const double tolerance = 0.002 * std::hypot(d.extent.right - d.extent.left,
                                                d.extent.bottom - d.extent.top);
    EXPECT_NEAR(extent.left, d.extent.left, tolerance);
    EXPECT_NEAR(extent.top, d.extent.top, tolerance);
    EXPECT_NEAR(extent.right, d.extent.right, tolerance);
    EXPECT_NEAR(extent.bottom, d.extent.bottom, tolerance);
    // Only the two symbols have a point at the drawing's origin.
    const std::string file = d.file;
    EXPECT_EQ(throughOrigin, file == "lc__Lamp.dxf" || file == "lc__v1.dxf");
  }
}

// A value spelled in a form other than the program's decimal numbers is text, in every text
// reader: its line is no point (and a drawing's entity is left out), where "nan" and "inf" were
// skipped but "-inf" and "0x1p-1074" read as 0.
TEST(StitchReaders, OnlyDecimalNumbersMakePoints) {
  const char* spellings[] = {"nan", "inf", "-inf", "-Infinity", "0x1p-1074", "1.#INF", "12abc"};
  for (const std::string v : spellings) {
    SCOPED_TRACE(v);
    const ReadCase cases[] = {
        {"XY x", "XY", {"0 0", v + " 5", "1 1"}, {{0, 0, 1, -1}}},
        {"XY y", "XY", {"0 0", "5 " + v, "1 1"}, {{0, 0, 1, -1}}},
        {"CSV", "CSV", {"0,0", "5," + v, v + ",5", "1,1"}, {{0, 0, 1, 1}}},
        {"TXT", "TXT", {"0 0", v + " 5", "1 1"}, {{0, 0, 1, -1}}},
        {"QDATA", "QDATA", {"0 0", v + " 127", "254 254"}, {{0, 0, 1, -1}}},
        {"TAP", "TAP", {"X0 Y0", "X" + v, "X1 Y1"}, {{0, 0, 1, 1}}},
        {"CMD", "CMD", {"X0 Y0", "X" + v + " Y5", "X1 Y1"}, {{0, 0, 1, -1}}},
        {"DXF", "DXF", {"0", "LINE", "10", v, "11", "5", "0", "LINE", "11", "1", "0", "EOF"},
         {{0, 0, 1, 0}}},
    };
    for (const ReadCase& c : cases) {
      SCOPED_TRACE(c.what);
      const StitchFileRead read = readStitchFileBytes(c.format, lines(c.file));
      EXPECT_FALSE(read.refused()) << read.errorText;
      expectRows(read.rows, c.rows);
    }
    EXPECT_NE(readStitchFileBytes("DXF", lines(cases[7].file)).passedOverText.find(
                  "LINE with a value that is no number 1"),
              std::string::npos);
    const StitchFileRead qli = readStitchFileBytes("QLI", lines({"VP 1000,0", "VP " + v + ",0"}));
    EXPECT_EQ(qli.errorTitle, "A VP line has no x,y pair");
  }
  // A value is its field's: further fields after it do not count.
  expectRows(readStitchFileBytes("XY", lines({"1 2 3", "4 5\tz"})).rows, {{1, -2, 4, -5}});
  expectRows(readStitchFileBytes("CSV", lines({"1,2,3", " 4 , 5 x"})).rows, {{1, 2, 4, 5}});
}

}  // namespace
}  // namespace farnolia
