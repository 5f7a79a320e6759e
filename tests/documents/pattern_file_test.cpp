/*
 * Checks how patterns and mirror lines are written to text files and read back. A file has a
 * format line, a count line whose fraction is the seed, and then one scrambled value per line:
 * nine for a pattern segment, five for a mirror line. The reader takes the seed from the count and
 * unscrambles the values in the order they were written. Results land in the shared segments,
 * mirrorSegments and mirrorCount, and a refused file must leave these as they were, so tests fill
 * them with something recognisable first.
 */
#include "documents/pattern_file.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/text_file.h"
#include "documents/number_scrambler.h"
#include "pattern/pattern_edit_fixture.h"
#include "pattern/segment_store.h"
#include "platform/modal.h"
#include "quilt/quilt_setup.h"
#include "shell/branding.h"
#include "shell/preferences.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(FARNOLIA_FIXTURES_DIR) / "documents";

void drawSeeds(std::vector<double> draws) {
  auto next = std::make_shared<std::size_t>(0);
  // The list starts over when it runs out, so a single value gives each write the same seed.
  setScrambleRandomSource([draws, next] { return draws[(*next)++ % draws.size()]; });
}

Segment segmentOf(std::vector<float> v, std::int32_t linetype) {
  // Missing values become 0 and extra ones are cut off, so four numbers are enough for a line
  // without handles.
  v.resize(8);
  Segment s;
  s.Vx1 = v[0], s.Vy1 = v[1], s.Vx2 = v[2], s.Vy2 = v[3];
  s.Hx1 = v[4], s.Hy1 = v[5], s.Hx2 = v[6], s.Hy2 = v[7];
  s.linetype = linetype;
  return s;
}

// The pattern of two_segments.tpf: a line and an arc whose handle 2 differs from handle 1.
const Segment kLine = segmentOf({0, 0, 100, 50, 0, 0, 0, 0}, ltLine);
// The handles differ on purpose: reading puts handle 2 onto handle 1, which would not show if they
// were equal.
const Segment kArc = segmentOf({100, 50, 200, 50, 150, 0, 160, 10}, ltArc);

// Exact comparison works here because pattern coordinates are rounded to four decimals when read,
// which removes the small error of scrambling.
void expectCoordinates(const Segment& actual, const Segment& expected) {
  EXPECT_EQ(actual.Vx1, expected.Vx1);
  EXPECT_EQ(actual.Vy1, expected.Vy1);
  EXPECT_EQ(actual.Vx2, expected.Vx2);
  EXPECT_EQ(actual.Vy2, expected.Vy2);
  EXPECT_EQ(actual.Hx1, expected.Hx1);
  EXPECT_EQ(actual.Hy1, expected.Hy1);
  EXPECT_EQ(actual.Hx2, expected.Hx2);
  EXPECT_EQ(actual.Hy2, expected.Hy2);
  EXPECT_EQ(actual.linetype, expected.linetype);
}

// Mirror lines come back unrounded: a coordinate may differ from the one written by the
// error of its written form.
void expectNearCoordinates(const Segment& actual, const Segment& expected) {
  // Handles are not compared, since a mirror file does not hold them.
  const float tolerance = 1e-6f;
  EXPECT_NEAR(actual.Vx1, expected.Vx1, tolerance);
  EXPECT_NEAR(actual.Vy1, expected.Vy1, tolerance);
  EXPECT_NEAR(actual.Vx2, expected.Vx2, tolerance);
  EXPECT_NEAR(actual.Vy2, expected.Vy2, tolerance);
  EXPECT_EQ(actual.linetype, expected.linetype);
}

std::string writeLinesToFile(const TempFolder& folder, const char* name,
                             const std::vector<std::string>& lines) {
  const fs::path path = folder / name;
  // An ASSERT cannot be used in a function that returns a value, so a failed write is noted and
  // the test goes on.
  EXPECT_TRUE(writeTextLines(path, lines));
  return path.string();
}

class PatternFileTest : public ::testing::Test {
 protected:
  void SetUp() override { versionText = "5.1.0"; }
  void TearDown() override { forgetPattern(); }
  TempFolder folder;
};

// The fixture was made with the seed 0.1, so its count line is 2.1; another draw would change that
// line and the scrambled values after it. A successful write also makes the file the selected
// pattern.
TEST_F(PatternFileTest, WritesTheDocumentedLinesByteForByte) {
  setPattern({kLine, kArc});
  drawSeeds({0.1});
  const std::string path = (folder / "star.tpf").string();
  ASSERT_TRUE(writePatternText(path));
  EXPECT_EQ(readWholeFileForTest(path), readWholeFileForTest(kFixtures / "two_segments.tpf"));
  EXPECT_EQ(selectedPatternPath, path);
}

TEST_F(PatternFileTest, ReadsSegmentsWithTheLineColourAndArcHandlesJoined) {
  ltvoLINECOLOR = 0x123456;
  // Three arcs and a selected node stand in the store beforehand, so the test sees that reading
  // replaces the segments and clears the selection.
  setPattern({kArc, kArc, kArc});
  patternSegment(0).SelV1 = nsSelected;
  ASSERT_EQ(readPatternFile((kFixtures / "two_segments.tpf").string()), 1);
  ASSERT_EQ(segmentCount(), 2);
  expectCoordinates(patternSegment(0), kLine);
  Segment joinedArc = kArc;
  // The arc comes back with both handles at 150, 0, although the file holds 160, 10 for the
  // second.
  joinedArc.Hx2 = kArc.Hx1;
  joinedArc.Hy2 = kArc.Hy1;
  expectCoordinates(patternSegment(1), joinedArc);
  EXPECT_EQ(patternSegment(1).getColor(0), 0x123456);
  EXPECT_EQ(patternSegment(0).SelV1, nsNone);
}

TEST_F(PatternFileTest, LinesWithoutQuotesAndAnyFirstLineReadTheSame) {
  std::vector<std::string> lines;
  ASSERT_TRUE(readTextLines(kFixtures / "two_segments.tpf", lines));
  // Cuts off the first and last character, the quotes. Each line must have at least those two, or
  // the length would wrap around.
  for (std::string& line : lines) line = line.substr(1, line.size() - 2);
  lines[0] = "anything at all";
  ASSERT_EQ(readPatternFile(writeLinesToFile(folder, "bare.tpf", lines)), 1);
  ASSERT_EQ(segmentCount(), 2);
  expectCoordinates(patternSegment(0), kLine);
}

TEST_F(PatternFileTest, CoordinatesRoundTripToFourDecimals) {
  // The first two values are below half of 0.0001 and come back as 0, while 1E+15 shows that
  // rounding does not spoil large numbers.
  const Segment odd = segmentOf({-0.00004f, 1E-05f, 612.04f, -1234.5678f, 1E+15f, -3.3f, 0, 7}, 1);
  setPattern({odd});
  const std::string path = (folder / "odd.tpf").string();
  ASSERT_TRUE(writePatternText(path));
  setPattern({});
  ASSERT_EQ(readPatternFile(path), 1);
  const Segment& back = patternSegment(0);
  EXPECT_EQ(back.Vx1, 0.0f);
  EXPECT_EQ(back.Vy1, 0.0f);
  EXPECT_EQ(back.Vx2, 612.04f);
  EXPECT_EQ(back.Vy2, -1234.5678f);
  EXPECT_EQ(back.Hx1, 1E+15f);
  EXPECT_EQ(back.Hy1, -3.3f);
  EXPECT_EQ(back.linetype, 1);
}

TEST_F(PatternFileTest, ACountOfZeroReadsAsAnEmptyLayer) {
  setPattern({kLine});
  ASSERT_EQ(readPatternFile(writeLinesToFile(folder, "empty.tpf", {"\"VX PATTERN FORMAT\"", "\"0.4\""})), 1);
  EXPECT_EQ(segmentCount(), 0);
}

TEST_F(PatternFileTest, LargeCountsAreClippedWithTheirMessages) {
  // 49,999 segments scrambled from seed .5: the first a line, the last with line type 2 (an
  // arc); every other value is written as 0, which reads back as some number.
  const std::size_t values = static_cast<std::size_t>(kMaxPatternSegments) * kValuesPerSegment;
  // Only the first segment and the final line type are checked later, so only these need real
  // values.
  const double first[kValuesPerSegment] = {0, 0, 100, 50, 0, 0, 0, 0, ltLine};
  setScrambleSeed(0.5);
  std::string segmentLines;
  for (std::size_t i = 0; i < values; ++i) {
    if (i < kValuesPerSegment) {
      segmentLines += "\"" + formatGeneral(scrambleNumber(first[i])) + "\"\r\n";
    } else if (i + 1 == values) {
      segmentLines += "\"" + formatGeneral(scrambleNumber(ltArc)) + "\"\r\n";
    } else {
      // Reading moves the state on for each value, including those written as plain 0. Without
      // this step the last line type would be scrambled with the wrong offset and come back as
      // something else.
      nextScrambleValue();
      segmentLines += "\"0\"\r\n";
    }
  }
  struct Case { const char* countLine; std::vector<std::string> titles; };
  // 60000 is over both limits and brings two messages, 50000 is just one over 49,999 and brings
  // one. The fraction .5 must match the seed used above.
  const Case cases[] = {{"\"60000.5\"", {"Pattern Overflow", "Pattern Size Over Limit"}},
                        {"\"50000.5\"", {"Pattern Size Over Limit"}}};
  for (const Case& c : cases) {
    const std::string path =
        folder.write("big.tpf", "\"VX PATTERN FORMAT\"\r\n" + std::string(c.countLine) +
                                    "\r\n" + segmentLines).string();
    setPattern({});
    for (const std::string& title : c.titles) dialogs().expectMessage(title, msgbox::kOk);
    ASSERT_EQ(readPatternFile(path), 1) << c.countLine;
    EXPECT_EQ(dialogs().messageTitles(), c.titles);
    // The file has records for exactly this many segments, so the read succeeds only if it stops
    // at the reduced count and not at the one in the file.
    EXPECT_EQ(segmentCount(), kMaxPatternSegments);
    expectCoordinates(patternSegment(0), kLine);
    EXPECT_EQ(patternSegment(kMaxPatternSegments - 1).linetype, ltArc);
    dialogs().verifyAndReset();
  }
}

TEST_F(PatternFileTest, InvalidFilesAreReportedAndLeaveThePatternAsItWas) {
  std::vector<std::string> good;
  ASSERT_TRUE(readTextLines(kFixtures / "two_segments.tpf", good));
  auto with = [&](std::size_t line, const std::string& text) {
    std::vector<std::string> lines = good;
    lines[line] = text;
    return lines;
  };
  // One message per refused file, titled by the action; its text names the file, the line and
  // what is wrong there, and what the user can do.
  struct Case { std::vector<std::string> lines; const char* reason; };
  const Case cases[] = {
      {{}, "The file ends early, before line 2; it may be damaged or cut short."},
      {{good[0], "\"two\""}, "Line 2 should hold a count and does not."},
      {{good[0], "\"-1.5\""}, "Line 2 should hold a count and does not."},
      {std::vector<std::string>(good.begin(), good.end() - 1),
       "The file ends early, before line 20; it may be damaged or cut short."},
      {with(5, "\"12abc\""), "Line 6 should hold a number and does not."},
      {with(5, "\"1E+39\""), "Line 6 holds a number too large for a pattern."},
      {with(19, "\"1E+12\""), "Line 20 holds a kind of line this program does not know."},
  };
  // Three segments with a line in the middle differ from the fixture in count and in the second
  // segment, so a partly applied read would show.
  setPattern({kArc, kLine, kArc});
  for (const Case& c : cases) {
    dialogs().expectMessage("Pattern Not Read", msgbox::kOk,
                            std::string("The pattern file bad.tpf could not be read. ") + c.reason +
                                " Check that it is a pattern file (.tpf or .tpx), or choose "
                                "another.");
    EXPECT_EQ(readPatternFile(writeLinesToFile(folder, "bad.tpf", c.lines)), 0) << c.reason;
    EXPECT_EQ(dialogs().asked().size(), 1u) << c.reason;
    ASSERT_EQ(segmentCount(), 3);
    expectCoordinates(patternSegment(1), kLine);
    dialogs().verifyAndReset();
  }
}

// Hostile files (scaled down from tens of megabytes) end at the first line that cannot be
// what the count asks for; lines past the counted records are never read.
TEST_F(PatternFileTest, HostileFilesEndAtTheirFirstWrongLine) {
  std::string good;
  ASSERT_TRUE(readFileBytes(kFixtures / "two_segments.tpf", good));
  // Eight megabytes of line breaks. In front of the records they are refused at the first line
  // that needs a value; behind them they do no harm.
  const std::string blankLines(8 << 20, '\n');
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // nullptr: read
  };
  const Case cases[] = {
      {"blank lines", blankLines, "Line 2 should hold a count and does not."},
      {"blank lines after the count", "\"VX PATTERN FORMAT\"\r\n\"2.5\"\r\n" + blankLines,
       "Line 3 should hold a number and does not."},
      {"a line longer than any value", "\"VX PATTERN FORMAT\"\r\n" + std::string(2 << 20, '7'),
       "A line of the file is longer than 1 MB."},
      {"blank lines after the records", good + blankLines, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One arc differs from the file's two segments, so count and first segment both tell whether
    // the old pattern was kept or replaced.
    setPattern({kArc});
    const fs::path path = folder / "hostile.tpf";
    // Binary mode keeps the bytes as given; text mode on Windows would turn each line feed into
    // two characters.
    std::ofstream(path, std::ios::binary) << c.bytes;
    if (c.reason) {
      dialogs().expectMessage("Pattern Not Read", msgbox::kOk,
                              std::string("The pattern file hostile.tpf could not be read. ") +
                                  c.reason +
                                  " Check that it is a pattern file (.tpf or .tpx), or choose "
                                  "another.");
    }
    EXPECT_EQ(readPatternFile(path.string()), c.reason ? 0 : 1);
    ASSERT_EQ(segmentCount(), c.reason ? 1 : 2);
    expectCoordinates(patternSegment(0), c.reason ? kArc : kLine);
    dialogs().verifyAndReset();
  }
}

// No message is queued here: a path that leads to no file gives 0 quietly, while a file with bad
// content is reported.
TEST_F(PatternFileTest, MissingOrCancelledFilesAreNotReadAndNotReported) {
  setPattern({kLine});
  EXPECT_EQ(readPatternFile((folder / "missing.tpf").string()), 0);
  EXPECT_EQ(readPatternFile("CANCEL"), 0);
  EXPECT_EQ(segmentCount(), 1);
}

TEST_F(PatternFileTest, WritePatternFileChecksBeforeItWrites) {
  const std::string path = folder.write("old.tpf", "old").string();
  // The existing path is used with an empty pattern first, and no question is queued, so the check
  // for segments has to come before the one for overwriting.
  setPattern({});
  EXPECT_FALSE(writePatternFile(path)) << "an empty pattern writes nothing";
  setPattern({kLine});
  dialogs().expectMessage("File Exists", msgbox::kNo);
  EXPECT_FALSE(writePatternFile(path));
  EXPECT_EQ(readWholeFileForTest(path), "old");
  // The .tpx name brings up the header dialog. Cancelling it must stop the write before the file
  // is created.
  onModalShown("frmPatternHeader", [](QWidget& window) {
    window.findChild<QPushButton*>("cmdCancel")->click();
  });
  EXPECT_FALSE(writePatternFile((folder / "new.tpx").string())) << "header dialog cancelled";
  EXPECT_FALSE(std::filesystem::exists(folder / "new.tpx"));
  dialogs().expectMessage("File Exists", msgbox::kYes);
  EXPECT_TRUE(writePatternFile(path));
  EXPECT_EQ(readPatternFile(path), 1);
}

TEST_F(PatternFileTest, AFailedWriteIsReportedAndChangesNothing) {
  selectedPatternPath = "before";
  setPattern({kLine});
  dialogs().expectWarning("Save Pattern");
  EXPECT_FALSE(writePatternText((folder / "no such folder" / "x.tpf").string()));
  // The selected path changes only once the file is written, so it still names the earlier
  // pattern.
  EXPECT_EQ(selectedPatternPath, "before");

  // A value that is not a number has no form the reader could take back. The write is refused
  // before a file appears, so no partial file is left behind.
  patternSegment(0).Hx2 = std::nanf("");
  dialogs().expectWarning("Save Pattern");
  EXPECT_FALSE(writePatternText((folder / "nan.tpf").string()));
  EXPECT_FALSE(fs::exists(folder / "nan.tpf"));
}

TEST_F(PatternFileTest, MirrorFilesWriteAndReadTheEndPointsAndLineType) {
  EXPECT_FALSE(saveMirrorFile()) << "no mirror lines: no dialog";
  mirrorCount = 1;
  mirrorSegments(0) = segmentOf({0, -10.5f, 0, 300, 1, 2, 3, 4}, ltDoubleMirror);
  drawSeeds({0.25});
  const std::string path = (folder / "m.tmf").string();
  dialogs().expectSaveFile(path, "Save as TMF");
  ASSERT_TRUE(saveMirrorFile());
  EXPECT_EQ(readWholeFileForTest(path), readWholeFileForTest(kFixtures / "one_mirror.tmf"));

  // Count and coordinates are changed after saving, so the values checked below must come from the
  // file.
  mirrorCount = 3;
  mirrorSegments(0) = segmentOf({9, 9, 9, 9, 5, 6, 7, 8}, ltSingleMirror);
  dialogs().expectOpenFile(path, "File Open");
  ASSERT_TRUE(openMirrorFile());
  EXPECT_EQ(mirrorCount, 1);
  expectNearCoordinates(mirrorSegments(0), segmentOf({0, -10.5f, 0, 300}, ltDoubleMirror));
  // A mirror record has the two end points and the line type only, so reading leaves the handles 5
  // to 8 set above untouched.
  EXPECT_EQ(mirrorSegments(0).Hx1, 5) << "handles stay as they were";
  EXPECT_EQ(mirrorSegments(0).Hy2, 8);
}

TEST_F(PatternFileTest, MirrorFilesOverTheLimitOrShortAreRefused) {
  mirrorCount = 2;
  struct Case { std::vector<std::string> lines; const char* reason; };
  const Case cases[] = {
      {{"\"VX MIRROR FORMAT\"", "\"1025.5\""},
       "It holds more than the 1024 mirror lines a pattern can have."},
      {{"\"VX MIRROR FORMAT\"", "\"1.5\"", "\"1\""},
       "The file ends early, before line 4; it may be damaged or cut short."},
  };
  for (const Case& c : cases) {
    dialogs().expectOpenFile(writeLinesToFile(folder, "bad.tmf", c.lines));
    dialogs().expectMessage("Mirrors Not Read", msgbox::kOk,
                            std::string("The mirror file bad.tmf could not be read. ") + c.reason +
                                " Check that it is a mirror file (.tmf), or choose another.");
    EXPECT_FALSE(openMirrorFile());
    // Both refusals come before the count is replaced, so the two earlier mirror lines remain.
    EXPECT_EQ(mirrorCount, 2);
  }
}

}  // namespace
}  // namespace farnolia
