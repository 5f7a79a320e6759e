/*
 * Checks the files written from the "stitches" array of the plot object, either against exact text
 * or by reading them back. A test fills that array, queues the answer of the save dialog and calls
 * exportStitchFile, which takes the name from the dialog and puts the format's own extension on
 * it. An export needs a flatLineCount above 0 and afterwards leaves the number of stitches there,
 * so a test that exports repeatedly may have to set it again. Notes, version text and import path
 * are globals that SetUp resets.
 */
#include "exchange/stitch_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "exchange/exchange_test_support.h"
#include "documents/number_scrambler.h"
#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "shell/branding.h"
#include "stitchpath/plot_object.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(FARNOLIA_FIXTURES_DIR) / "exchange";

// Joined stitches 1-2, a 0.083 gap (no jump) before 3, a 0.084 gap (a jump) before 4; y runs
// from -0.5 to 0.001, so the middle line -0.2495 rounds half-way in PKF.
const std::vector<Stitch> kFixtureStitches = {
    {0, 0, 1, 0}, {1, 0, 1, -0.5}, {1.083, -0.5, 2, -0.5}, {2.084, -0.5, 2.084, 0.001}};
// Notes with the marks of TAP and QLI and a tab inside them.
constexpr const char* kTwoLineNotes = "(c) Ann; 2026\r\nFree\tuse";

class StitchExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thePlotObject.Init();
    // The version goes into the first line of a TPF file, so it is pinned to keep the expected
    // text fixed.
    versionText = "5.1.0";
    copyrightText.clear();
    importResultPath = "CANCEL";
    flatLineCount = 1;  // the window holds a pattern
  }

  // Exports under a chosen name whose extension is wrong and in upper case: the file lands
  // beside it, the name as typed, with the format's extension.
  std::string exportAs(const std::string& format, const std::string& extension) {
    dialogs().expectSaveFile((folder / "Quilt One.TXT").string());
    exportStitchFile(format);
    const fs::path written = folder / ("Quilt One" + extension);
    // EXPECT and not ASSERT, because the ASSERT macros of gtest need a function that returns void.
    // A missing file comes back as empty text, which would match the empty XY case, so there this
    // check is what reports it.
    EXPECT_TRUE(fs::exists(written)) << format;
    return fs::exists(written) ? readWholeFileForTest(written) : std::string();
  }

  TempFolder folder;
};

TEST_F(StitchExportTest, EachWriterMatchesItsGoldenFile) {
  const struct {
    const char* format;
    const char* extension;
  } formats[] = {{"XY", ".xyf"},   {"CSV", ".csv"}, {"TXT", ".txt"}, {"TAP", ".tap"},
                 {"CMD", ".cmd"},  {"QLI", ".qli"}, {"QDATA", ".qdata"}, {"PKF", ".pkf"},
                 {"DXF", ".dxf"}};
  for (const auto& f : formats) {
    setStitches(kFixtureStitches);
    copyrightText = kTwoLineNotes;
    EXPECT_EQ(exportAs(f.format, f.extension),
              readWholeFileForTest(kFixtures / (std::string("fixture") + f.extension)))
        << f.format;
    EXPECT_EQ(flatLineCount, 4) << "the stitches are the rows after an export";
    fs::remove(folder / (std::string("Quilt One") + f.extension));
  }
}

// Besides the empty layouts, two cases show how points are converted. XY negates y and rounds to
// three decimals: 0.0625 becomes -0.062. PKF counts x from the leftmost point and turns y about
// the middle: with x from 2 and y from 1 to 5, (2, 1) becomes (0, 2) and (10, 5) becomes (8, -2).
TEST_F(StitchExportTest, EmptyAndSingleStitchFiles) {
  const struct {
    const char* format;
    const char* extension;
    std::vector<Stitch> stitches;
    std::vector<std::string> lines;
  } cases[] = {
      {"QLI", ".qli", {}, {"#ZUV2OZA", "CS", "VMXY", "VE", "AMS", "EN"}},
      {"XY", ".xyf", {}, {}},
      {"TAP", ".tap", {}, {"G90; G91; 0.1", "M215(Needle Up mode)", "M803",
                           "M250(Turn Off Lock Stitch)", "M250", "M800", " M30"}},
      {"CMD", ".cmd", {}, {"END", "MIN X=0", "MAX X=0", "MIN Y=0", "MAX Y=0"}},
      {"QDATA", ".qdata", {}, {"$Limit -1157,-239,406,1564",
                               "#COLR R:40,G:40,B:33, #COLR R:40,G:40,B:33", "#END"}},
      {"DXF", ".dxf", {}, {" 0 ", "SECTION", " 2 ", "ENTITIES", " 0 ", "ENDSEC", " 0 ", "EOF"}},
      {"XY", ".xyf", {{1.25, 3.5, -0.5, 0.0625}}, {"1.25 -3.5", "-0.5 -0.062"}},
      {"PKF", ".pkf", {{2, 1, 3, 2}, {10, 5, 9, 4}}, {"0 2 1 1", "8 -2 7 -1"}},
  };
  for (const auto& c : cases) {
    setStitches(c.stitches);
    // An export leaves its stitch count here. After an empty one that is 0, which would get the
    // next round refused as having no pattern.
    flatLineCount = 1;
    EXPECT_EQ(exportAs(c.format, c.extension), crlfLines(c.lines)) << c.format;
    // XY comes up twice in the table; without the removal its second export would meet the file of
    // the first.
    fs::remove(folder / (std::string("Quilt One") + c.extension));
  }
}

// The 260 stitches of 0.01 inch join into one path, so no jump can break the sequence early.
// Coordinates are thousandths of an inch from the start of the current sequence: the 250th end
// point lies at 2.5 inches, written 2500, and the one after it reads 10 because counting begins
// again there.
TEST_F(StitchExportTest, QliStartsANewMotionSequenceBeforeEndPoint251) {
  std::vector<Stitch> stitches;
  for (int i = 0; i < 260; ++i) stitches.push_back({i * 0.01, 0, (i + 1) * 0.01, 0});
  setStitches(stitches);
  std::vector<std::string> lines;
  std::istringstream in(exportAs("QLI", ".qli"));
  // getline takes off the LF; the substr drops the CR left before it.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));
  // Three opening lines, the move to the start point (four lines) and the lowered needle
  // (six), 250 end points.
  const std::size_t split = 3 + 4 + 6 + 250;
  ASSERT_GT(lines.size(), split + 3);
  EXPECT_EQ(lines[split - 1], "VP 2500,0");
  EXPECT_EQ(lines[split], "VE");
  EXPECT_EQ(lines[split + 1], "AMS");
  EXPECT_EQ(lines[split + 2], "VP 0,0") << "the stitches join: no move";
  EXPECT_EQ(lines[split + 3], "VE");
  EXPECT_EQ(lines[split + 4], "VP 10,0");
}

// Goes through five ways to write nothing: no pattern, a cancelled dialog, No to overwriting, a
// folder that does not exist and an unknown format. The first and the last queue no file name,
// because they end before the save dialog.
TEST_F(StitchExportTest, RefusalsLeaveDiskAndRowsAsTheyWere) {
  setStitches(kFixtureStitches);
  const fs::path existing = folder.write("keep.xyf", "old");

  flatLineCount = 0;  // nothing loaded in the window
  dialogs().expectMessage("Request Ignored", msgbox::kOk, "There is no pattern to save/export");
  exportStitchFile("XY");
  EXPECT_EQ(flatLineCount, 0);

  flatLineCount = 1;
  dialogs().expectSaveFile("");  // cancelled
  exportStitchFile("XY");
  dialogs().expectSaveFile(existing.string()).expectMessage("File Exists", msgbox::kNo);
  exportStitchFile("XY");
  EXPECT_EQ(readWholeFileForTest(existing), "old");

  dialogs().expectSaveFile((folder / "missing folder" / "x.xyf").string());
  dialogs().expectWarning("Export Failed");
  exportStitchFile("XY");
  EXPECT_FALSE(fs::exists(folder / "missing folder"));

  exportStitchFile("HPGL");  // not a format: nothing asked, nothing written
  // The one entry is keep.xyf, written at the start.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(StitchExportTest, SaveAsTpfReadsBackAsOneSegmentPerStitchAndSetsTheImportPath) {
  // Makes the random numbers of the scrambler repeatable; the nullptr further down takes this
  // source out again.
  setScrambleRandomSource([] { return 0.25; });
  setStitches({{2, 1, 3, 2}, {3, 2, 10, 5}});
  copyrightText = kTwoLineNotes;
  dialogs().expectSaveFile((folder / "Imported.tpf").string());
  exportStitchFile("TPF");
  const std::string path = (folder / "Imported.tpf").string();
  EXPECT_EQ(importResultPath, path);
  const std::string text = readWholeFileForTest(path);
  // The quoted title with the version from SetUp is 25 characters long, and the CR is the 26th.
  EXPECT_EQ(text.substr(0, 26), "\"VX PATTERN FORMAT 5.1.0\"\r");
  // The tab inside the notes is dropped, which joins "Free" and "use", while their line break
  // stays.
  EXPECT_NE(text.find("\r\n\r\n<HEADER> (c) Ann; 2026\r\nFreeuse </HEADER>\r\n"),
            std::string::npos);

  ASSERT_EQ(readPatternFile(path), 1);
  ASSERT_EQ(segmentCount(), 2);
  // Hundredths of an inch about the centre (6, 3).
  const float expected[2][4] = {{-400, -200, -300, -100}, {-300, -100, 400, 200}};
  // The bounds are x 2 to 10 and y 1 to 5, so the first start point (2, 1) gives (2 - 6) * 100 =
  // -400 and (1 - 3) * 100 = -200. Unlike in PKF and DXF, y keeps its direction.
  for (int i = 0; i < 2; ++i) {
    const Segment& s = patternSegment(i);
    EXPECT_EQ(s.Vx1, expected[i][0]);
    EXPECT_EQ(s.Vy1, expected[i][1]);
    EXPECT_EQ(s.Vx2, expected[i][2]);
    EXPECT_EQ(s.Vy2, expected[i][3]);
    EXPECT_EQ(s.linetype, 0);
  }
  setScrambleRandomSource(nullptr);

  // A later cancelled save, and stitches past the pattern limit, leave the path.
  dialogs().expectSaveFile("");
  exportStitchFile("TPF");
  // One stitch more than a pattern can hold. Only a warning is queued, as the refusal comes
  // without a save dialog.
  std::vector<Stitch> many(kMaxPatternSegments + 1, Stitch{0, 0, 0.001, 0});
  setStitches(many);
  dialogs().expectWarning("Save as TPF");
  exportStitchFile("TPF");
  EXPECT_NE(dialogs().asked().back().prompt.find("49,999"), std::string::npos);
  EXPECT_EQ(importResultPath, path);
}

// A third-party DXF reader (Debian's python3-ezdxf, so the system interpreter) sees every LINE
// where we put it.
TEST_F(StitchExportTest, DxfLinesReadBackThroughEzdxf) {
  // Forty joined chords around an ellipse, 0.3 radians apart, give coordinates with many decimals
  // and both signs.
  std::vector<Stitch> stitches;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 0.3;
    stitches.push_back({std::cos(a) * 3 - 1.5, std::sin(a) * 2 + 0.25, std::cos(a + 0.3) * 3 - 1.5,
                        std::sin(a + 0.3) * 2 + 0.25});
  }
  setStitches(stitches);
  copyrightText = kTwoLineNotes;
  dialogs().expectSaveFile((folder / "ring.dxf").string());
  exportStitchFile("DXF");
  const fs::path script = folder.write(
      "read.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "for e in doc.modelspace().query('LINE'):\n"
      "    print(e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)\n");
  // 2>&1 puts the reader's error text into the same output, so a failed read below can print it.
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + (folder / "ring.dxf").string() + "' 2>&1";
  // With pclose as the deleter the pipe is also closed when an ASSERT returns early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe) << "python3 with ezdxf (scripts/install-deps) is needed";
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;

  std::istringstream in(output);
  const plotArray& array = *thePlotObject.findArray("stitches");
  double minY = 1e9, maxY = -1e9;
  for (std::int32_t i = 1; i <= array.count; ++i) {
    minY = std::min({minY, array.entry(i).y1(), array.entry(i).y2()});
    maxY = std::max({maxY, array.entry(i).y1(), array.entry(i).y2()});
  }
  // The file holds x as it is and y turned about the middle height, so the expected values need
  // the extent of the stitches.
  const double cy = (minY + maxY) / 2;
  for (std::int32_t i = 1; i <= array.count; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(in >> x1 >> y1 >> x2 >> y2) << "line " << i << " missing; reader said:\n"
                                            << output;
    const singleSegment& s = array.entry(i);
    EXPECT_NEAR(x1, s.x1(), 1e-4);
    EXPECT_NEAR(y1, cy - s.y1(), 1e-4);
    EXPECT_NEAR(x2, s.x2(), 1e-4);
    EXPECT_NEAR(y2, cy - s.y2(), 1e-4);
  }
  // One more number after the last stitch would belong to a LINE that no stitch accounts for.
  double extra = 0;
  EXPECT_FALSE(in >> extra) << "more LINE entities than stitches";
}

}  // namespace
}  // namespace farnolia
