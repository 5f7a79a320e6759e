#include "exchange/stitch_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace farnolia
