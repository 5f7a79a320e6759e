/*
 * Tests the flat line table, a 1-based global array of straight rows with its own count, in its
 * dealings with patterns and mail files. Some tests fill the table directly and check scaling,
 * measuring, clearing and conversion to segments. The import tests write a mail file, queue
 * answers for the save dialog and messages, then follow the rows through scaling into a saved
 * pattern file. A returned "CANCEL" stands for every way the import can end without a file.
 */
#include "pattern/flat_line_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/pattern_file.h"
#include "machinewindow/output_extents.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "platform/program_folder.h"
#include "shell/mail_box.h"
#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

void setFlatRows(const std::vector<FlatLine>& rows) {
  // Row 0 is skipped: vector element 0 goes to table row 1.
  for (std::size_t i = 0; i < rows.size(); ++i) flatLines(static_cast<std::int32_t>(i + 1)) = rows[i];
  flatLineCount = static_cast<std::int32_t>(rows.size());
}

class FlatLineUtils : public PatternStoreTest {};

void writeMailFile(const std::vector<std::string>& rows) {
  // The first line gives the number of rows and each row follows on its own line. The stream is
  // opened in binary so that the CRLF endings are written exactly as built here.
  std::string text = std::to_string(rows.size()) + "\r\n";
  for (const std::string& row : rows) text += row + "\r\n";
  std::ofstream(mailSegFilePath(), std::ios::binary) << text;
}

TEST_F(FlatLineUtils, ScalingMultipliesTheCoordinatesOnly) {
  setFlatRows({{1, 2, 3, 4, 255, 7.5f}, {-1, 0.5, 0, 8, 9, 1}});
  // Row 3 lies outside the count of 2, so scaling must leave it at 5.
  flatLines(3) = {5, 5, 5, 5, 0, 0};

  scaleFlatLines(2);

  EXPECT_EQ(flatLines(1).x1, 2);
  EXPECT_EQ(flatLines(1).y1, 4);
  EXPECT_EQ(flatLines(1).x2, 6);
  EXPECT_EQ(flatLines(1).y2, 8);
  EXPECT_EQ(flatLines(1).colour, 255);
  EXPECT_EQ(flatLines(1).length, 7.5f);
  EXPECT_EQ(flatLines(2).y1, 1);
  EXPECT_EQ(flatLines(3).x1, 5) << "past the valid rows";
}

TEST_F(FlatLineUtils, RowsBecomeFreshStraightSegments) {
  // A selected spline with non-zero handles fills the slots first, so any field the conversion
  // fails to reset shows up as a 9 or as a selection.
  Segment stale;
  stale.makeSeg(ltSpline, 9, 9, 9, 9, 9, 9, 9, 9, 0x777777);
  stale.selectSeg();
  for (std::int32_t i = 0; i < 4; ++i) patternSegment(i) = stale;
  adjustSegmentCount(4);
  // Four segments were in use and three rows arrive, so the high mark must come down from 3 to 2
  // along with the count.
  segmentHighMark = 3;
  setFlatRows({{0, 0, 10, 0, 0xFF, 0}, {10, 0, 10, 10, 0xFF00, 0}, {20, 0, 30, 5, 0, 0}});

  flatLinesToPattern();

  ASSERT_EQ(segmentCount(), 3);
  EXPECT_EQ(segmentHighMark, 2) << "slot 3 holds no segment to bring back";
  const Segment& s = patternSegment(1);
  EXPECT_EQ(s.linetype, ltLine);
  EXPECT_EQ(s.Vx1, 10.0f);
  EXPECT_EQ(s.Vy2, 10.0f);
  EXPECT_EQ(s.Hx1, 0.0f);
  EXPECT_EQ(s.Hy2, 0.0f);
  EXPECT_EQ(s.SelV1, nsNone);
  EXPECT_EQ(s.getColor(0), 0xFF00);
}

TEST_F(FlatLineUtils, MoreRowsThanAPatternHoldsStopAtTheLimit) {
  // Setting the count is enough to ask for 60,000 segments; the conversion must report the limit
  // and stop at kMaxPatternSegments.
  flatLineCount = 60000;
  flatLines(60000) = {1, 1, 2, 2, 0, 0};
  dialogs().expectMessage("Pattern Size Over Limit", msgbox::kOk,
                          "The number of segments in your pattern is over 50000");
  flatLinesToPattern();
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
}

TEST_F(FlatLineUtils, MeasuringMakesASquareOfTheLargerSide) {
  // The sides are 300 and 500, so the square takes 500. Both centres are half that side, 250, and
  // not the middle of the rows' own extents, which would be 450 in y.
  setFlatRows({{100, 200, 400, 700, 0, 0}});
  measureFlatLines();
  EXPECT_EQ(outputCentreX, 250);
  EXPECT_EQ(outputCentreY, 250);
  EXPECT_EQ(outputAreaWidth, 500);
  EXPECT_EQ(outputAreaHeight, 500);
}

TEST_F(FlatLineUtils, ClearingZeroesFromTheSmallerToTheLargerCountAndTenMore) {
  struct Case {
    double total;
    std::int32_t count;
    std::int32_t first, last;
  };
  // The range runs from the smaller of the two numbers to the larger plus ten, so 200 and 50 clear
  // rows 50 to 210. A start of 0 becomes row 1, and 499995 + 10 is cut to 500000, the end of the
  // table.
  const Case cases[] = {{200, 50, 50, 210}, {50, 200, 50, 210}, {50, 50, 50, 60},
                        {5, 0, 1, 15},      {499995, 10, 10, 500000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.count));
    // Two rows on either side of the expected range are filled as well, so clearing too much is
    // caught; the bounds keep this inside the table.
    const std::int32_t from = std::max(1, c.first - 2);
    const std::int32_t to = std::min(kFlatLineRows, c.last + 2);
    for (std::int32_t r = from; r <= to; ++r) flatLines(r) = {1, 1, 1, 1, 1, 1};

    clearFlatRows(c.total, c.count);

    for (std::int32_t r = from; r <= to; ++r) {
      const bool cleared = r >= c.first && r <= c.last;
      EXPECT_EQ(flatLines(r).x1, cleared ? 0 : 1) << "row " << r;
      EXPECT_EQ(flatLines(r).length, cleared ? 0.0f : 1.0f) << "row " << r;
    }
  }
}

class MailImportTest : public PatternStoreTest {
 protected:
  MailImportTest() {
    std::filesystem::create_directories(programFolder() / "supt");
    flatLineCount = 1;  // the import/export window left rows
  }
  TempFolder folder{"farnolia-import"};
};

TEST_F(MailImportTest, AnImportBecomesAPatternOfEightHundredUnits) {
  // The drawing is 400 wide and 200 high, so the larger side sets the scale: 800 / 400 = 2. That
  // turns x 400 into 800, y 200 into 400 and x 100 into 200.
  writeMailFile({"0 0 400 0 255", "400 0 400 200 255", "400 200 100 100 255"});
  const std::filesystem::path chosen = folder / "MyStar.TPF";
  dialogs().expectSaveFile(chosen.string());

  const std::string path = convertMailSegToPattern();

  const std::string expected = (folder / "MyStar.tpf").string();
  EXPECT_EQ(path, expected) << "the chosen name keeps its case";
  ASSERT_TRUE(std::filesystem::exists(expected));
  // Emptying the pattern first proves that the three segments below come from the file and not
  // from the conversion's own leftovers.
  adjustSegmentCount(0);
  ASSERT_EQ(readPatternFile(path), 1);
  ASSERT_EQ(segmentCount(), 3);
  EXPECT_FLOAT_EQ(patternSegment(0).Vx2, 800);
  EXPECT_FLOAT_EQ(patternSegment(1).Vy2, 400);
  EXPECT_FLOAT_EQ(patternSegment(2).Vx2, 200);
  EXPECT_EQ(patternSegment(2).linetype, ltLine);
}

TEST_F(MailImportTest, ATallImportIsScaledByItsHeight) {
  writeMailFile({"0 0 100 300 0"});
  // A chosen name without an extension gets .tpf added.
  dialogs().expectSaveFile((folder / "tall").string());
  EXPECT_EQ(convertMailSegToPattern(), (folder / "tall.tpf").string());
  // Height 300 is the larger side here, so the scale is 800 / 300 and the width of 100 becomes
  // about 266.7.
  EXPECT_FLOAT_EQ(flatLines(1).x2, 100 * (800.0 / 300));
  EXPECT_FLOAT_EQ(patternSegment(0).Vy2, 800);
}

TEST_F(MailImportTest, NothingIsWrittenWhenTheImportCannotBecomeAPattern) {
  struct Case {
    std::string name;
    std::vector<std::string> mailRows;
    bool answerDialog;
    std::string message;
  };
  const Case cases[] = {
      {"dialog cancelled", {"0 0 10 10 0"}, false, ""},
      {"all lines at one point", {"5 5 5 5 0", "5 5 5 5 0"}, true, "Nothing to Import"},
      {"no lines", {}, true, "Nothing to Import"},
      {"a row that is not five numbers", {"0 0 10 10 0", "0 0 10,5 10 0"}, true,
       "Invalid Mail File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for each case, because a count of 0 would end the import before the save dialog, as
    // the last test shows.
    flatLineCount = 1;
    writeMailFile(c.mailRows);
    const std::filesystem::path chosen = folder / "none.tpf";
    // An empty path plays the cancelled dialog. The dialog is expected in every case, including
    // those whose mail file turns out to be unusable.
    dialogs().expectSaveFile(c.answerDialog ? chosen.string() : "");
    if (!c.message.empty()) dialogs().expectMessage(c.message, msgbox::kOk);

    EXPECT_EQ(convertMailSegToPattern(), "CANCEL");

    EXPECT_FALSE(std::filesystem::exists(chosen));
    dialogs().verifyAndReset();
  }
}

TEST_F(MailImportTest, AnEmptyTableAsksNothing) {
  flatLineCount = 0;
  EXPECT_EQ(convertMailSegToPattern(), "CANCEL");
  EXPECT_TRUE(dialogs().asked().empty());
}

}  // namespace
}  // namespace farnolia
