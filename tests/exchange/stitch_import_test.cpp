#include "exchange/stitch_import.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "documents/copyright_notes.h"
#include "documents/pattern_choosing.h"
#include "documents/work_folders.h"
#include "exchange/exchange_test_support.h"
#include "exchange/export_formats.h"
#include "exchange/stitch_export.h"
#include "exchange/frm_import_export.h"
#include "exchange/stitch_readers.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "platform/modal.h"
#include "shell/mail_box.h"
#include "stitchpath/plot_object.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

struct Row {
  double x1, y1, x2, y2;
};

// Fills the table from its entry 1, since flatLines counts from 1 while the vector counts from 0:
// rows[0] lands in flatLines(1). Entries beyond the new count keep their old contents, so readers
// of the table must go by flatLineCount.
void setFlatRows(const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    flatLines(static_cast<std::int32_t>(i + 1)) =
        FlatLine{rows[i].x1, rows[i].y1, rows[i].x2, rows[i].y2, 255, 0};
  }
  flatLineCount = static_cast<std::int32_t>(rows.size());
}

// Gives each test a new window and a new temporary folder. The plot object, arc flattener, notes
// and mail box are globals that outlive a test, so SetUp puts them in a known state before the
// window is built.
class StitchImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thePlotObject.Init();
    theArcFlattener.initFlattener();
    copyrightText.clear();
    std::filesystem::create_directories(mailSegFilePath().parent_path());
    mailBox.tu = "IMPORT";
    mailBox.from = "FARNOLIA";
    window = std::make_unique<frmImportExport>();
    window->show();
  }
  void TearDown() override {
    // The window goes first, while the modal hooks are still in place; only then are the hooks
    // cleared for the next test.
    window.reset();
    clearModalHooks();
  }

  // Imports the file through the window's import list.
  void importFile(const std::string& format, const std::string& path) {
    // The answer has to be queued before the import starts, because the open dialog is asked for
    // inside importFile. The helper queues one answer per call, so it suits only formats that
    // reach the dialog.
    dialogs().expectOpenFile(path);
    impExp.importFile(format);
  }

  std::string caption() const { return window->windowTitle().toStdString(); }

  TempFolder folder;
  std::unique_ptr<frmImportExport> window;
};

TEST_F(StitchImportTest, EachFormatLoadsItsRowsNotesAndCaption) {
  setFlatRows({{0, 0, 1, 0}, {1, 0, 1, 1}});
  const StitchExtents extents = extentsOfRows(flatLines, flatLineCount);
  // The TPF sample comes from the program's own writer instead of being spelled out here, so it
  // needs the two rows set above. The count is then cleared, so that the rows counted later come
  // from an import.
  const std::string tpf = tpfStitchFileLines(flatLines, flatLineCount, extents,
                                             "<HEADER>(c) Tess</HEADER>");
  flatLineCount = 0;
  // Rows are counted from joined points: three XY points give 2 rows, while the blank line in the
  // CSV sample splits four points into two runs of 1 row each, not 3 rows. The DXF LINE gives only
  // its end x; its other coordinates count as 0.
  const struct {
    const char* format;
    const char* file;
    std::string bytes;
    std::int32_t rows;
    const char* notes;
  } cases[] = {
      {"XY", "a.XYF", crlfLines({"0 0", "1 0", "1 1"}), 2, ""},
      {"CSV", "a.csv", crlfLines({"0,0", "1,0", "", "2,0", "3,0"}), 2, ""},
      {"TXT", "a.txt", crlfLines({"\"(c) Ann", "0 0", "2 0"}), 1, "(c) Ann"},
      {"PKF", "a.pkf", crlfLines({"*by Bo", "0 0 1 1"}), 1, "by Bo"},
      {"TAP", "a.Tap", crlfLines({"(Cy)", "G0 X0 Y0", "G1 X1 Y0"}), 1, "Cy"},
      {"CMD", "a.cmd", crlfLines({"PU", "X0 Y0", "PD", "X0 Y2", "X1 Y2"}), 2, ""},
      {"QDATA", "a.qdata", crlfLines({"#COLR R:1", "0 0", "254 0"}), 1, ""},
      {"DXF", "a.dxf", crlfLines({"0", "TEXT", "1", "Dee", "0", "LINE", "11", "1", "0", "EOF"}), 1,
       "Dee"},
      {"QLI", "a.qli", crlfLines({"NO INFO Eve", "VP 1000,0", "EN"}), 1, "Eve"},
      {"TPF", "a.tpf", tpf, 2, "(c) Tess"},
  };
  // The cases share one window and nothing is reset between them, so each import must replace what
  // the last one left. After TAP has loaded the note "Cy", for instance, CMD must bring the notes
  // back to empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // A value other than 12, so that the check for 12 below proves that this import set the box
    // and does not pass on what the previous case left there.
    window->txtStitchesPerInch->setText("20");
    importFile(c.format, folder.write(c.file, c.bytes).string());
    EXPECT_EQ(flatLineCount, c.rows);
    EXPECT_EQ(copyrightText, c.notes);
    EXPECT_EQ(caption(), std::string("Quilt Import/Export - ") + c.file);
    EXPECT_EQ(window->txtStitchesPerInch->text(), "12");
    EXPECT_FALSE(impExp.noPatternLoaded);
    EXPECT_GT(thePlotObject.getArraySize("stitches").value_or(0), 0);
  }
  // The first question asked belongs to the first case, so XY must stay at the head of the table.
  const AskedQuestion& xyDialog = dialogs().asked().front();
  EXPECT_EQ(xyDialog.title, "Open Import");
  EXPECT_EQ(xyDialog.request.filter, "X-Y Plot File (*.xyf)|*.xyf");
  EXPECT_EQ(importFilterOf("QLI"), "|.qli Stitch File (*.qli)|*.qli");
}

TEST_F(StitchImportTest, AFailedImportChangesNothing) {
  // The state that each refused import must leave alone: three points, hence two rows, the second
  // ending at y = -1 because XY files are read with y negated.
  importFile("XY", folder.write("good.xyf", crlfLines({"0 0", "1 0", "1 1"})).string());
  // The XY file brought no notes, and a successful import sets the box to 12. Setting a note and
  // 20 by hand makes a cleared or overwritten value visible.
  copyrightText = "Kept note";
  window->txtStitchesPerInch->setText("20");
  const std::int32_t stitches = thePlotObject.getArraySize("stitches").value();
  const std::string goodCaption = caption();

  std::string manyRows;
  // Counting from 0 through 500001 gives 500,002 points, which join into 500,001 rows. The
  // remainder by 5 keeps neighbouring points apart, so no row has zero length.
  for (int i = 0; i <= 500001; ++i) manyRows += std::to_string(i % 5) + " 0\n";
  // Scaled down from files of millions of lines: no point follows another.
  std::string lonePoints;
  for (int i = 0; i < 100000; ++i) lonePoints += std::to_string(i % 5) + " 0\r\n\r\n";
  std::string longNotes = "0 0\n1 1\n";
  // Each line has 1,000 characters before its line end, far below the 1 MB line limit, but the
  // notes add up to about 2,000,000 characters. It is therefore their total that is refused, and
  // the two points ahead of them would otherwise load as a row.
  for (int i = 0; i < 2000; ++i) longNotes += '"' + std::string(999, 'c') + "\n";
  // An empty file name means that nothing is written to disk. The refusals come from different
  // stages: 50,000 inches is within the 100,000 inch coordinate range, so that row passes the
  // reader and fails only when it is to be stitched, at 12 per inch some 600,000 stitches.
  const struct {
    const char* what;
    const char* format;
    const char* file;
    std::string bytes;
    const char* message;  // "" when no message is due
  } cases[] = {
      {"PKF with three fields", "PKF", "b.pkf", crlfLines({"1 2 3"}), "File Error"},
      {"DXF without EOF", "DXF", "b.dxf", crlfLines({"0", "LINE", "11", "1"}), "Invalid Pattern"},
      {"QLI arc of no sweep", "QLI", "b.qli", crlfLines({"CR 1000,180,0"}),
       "A CR line needs a radius, a start angle and a sweep other than 0"},
      {"a coordinate of 1e30", "XY", "b.xyf", crlfLines({"0 0", "1e30 1"}), "File Error"},
      {"a coordinate that is no number", "QLI", "c.qli", crlfLines({"VP 1e400,0"}),
       "Invalid Pattern File"},
      {"500,001 rows", "XY", "m.xyf", manyRows, "Too Many Lines"},
      {"a row longer than the stitch table sews", "XY", "far.xyf", crlfLines({"0 0", "50000 0"}),
       "Too Many Stitches"},
      {"a marker on the last line only", "CMD", "b.cmd", crlfLines({"X1 Y1", "PU"}),
       "No Stitches"},
      {"an empty file", "TAP", "b.tap", "", "No Stitches"},
      {"an empty CSV file", "CSV", "b.csv", "", "No Stitches"},
      {"points each followed by a blank line", "XY", "lone.xyf", lonePoints, "No Stitches"},
      {"lone CR bytes", "XY", "cr.xyf", std::string(1 << 20, '\r'), "No Stitches"},
      {"a line longer than 1 MB", "CSV", "long.csv",
       "0,0\n1,1\n" + std::string((1 << 20) + 1, '5'), "File Error"},
      {"copyright notes beyond 1 MB", "TXT", "notes.txt",
       longNotes, "File Error"},
      {"a cancelled dialog", "XY", "", "", ""},
      {"a missing file", "CSV", "", "", ""},
      {"a format that is not on the list: the formats read are named", "V7R", "", "", "Import"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path;
    if (std::string(c.file).empty()) {
      // The case is recognised by its description, so the text here and in the table must change
      // together; otherwise the missing file would silently become a second cancelled dialog.
      path = std::string(c.what) == "a missing file" ? (folder / "none.csv").string() : "";
    } else {
      path = folder.write(c.file, c.bytes).string();
    }
    // The list of questions grows over the whole test, so its length is noted to look only at what
    // this case adds.
    const std::size_t askedBefore = dialogs().asked().size();
    // An unlisted format is refused before any open dialog, so only the message is queued. This is
    // also why the loop calls impExp itself: the fixture's helper would queue a file answer that
    // nobody takes.
    if (std::string(c.format) == "V7R") {
      dialogs().expectMessage(c.message, msgbox::kOk);
    } else if (std::string(c.message).empty()) {
      dialogs().expectOpenFile(path);
    } else {
      dialogs().expectOpenFile(path).expectMessage(c.message, msgbox::kOk);
    }
    impExp.importFile(c.format);
    // Only messages are counted, since the open dialog is recorded in the same list. A cancelled
    // dialog and a missing file must both end without one.
    const auto messages = std::count_if(
        dialogs().asked().begin() + static_cast<long>(askedBefore), dialogs().asked().end(),
        [](const AskedQuestion& q) { return q.kind == QuestionKind::Message; });
    EXPECT_EQ(messages, std::string(c.message).empty() ? 0 : 1);
    EXPECT_EQ(flatLineCount, 2);
    EXPECT_EQ(flatLines(2).y2, -1);
    EXPECT_EQ(copyrightText, "Kept note");
    EXPECT_EQ(caption(), goodCaption);
    EXPECT_EQ(window->txtStitchesPerInch->text(), "20");
    EXPECT_EQ(thePlotObject.getArraySize("stitches").value(), stitches);
  }
}

// Three sections apart by jumps, in negative and positive coordinates; the last runs past the
// 250 moves of one QLI motion sequence.
std::vector<Stitch> roundTripPattern() {
  // The first three stitches join end to start, then come jumps from (-1.25, -1.625) to (1, 0.5)
  // and from (2, 0.25) to (4, 3).
  std::vector<Stitch> stitches = {{-3, -2, -2, -2}, {-2, -2, -2, -1.5}, {-2, -1.5, -1.25, -1.625},
                                  {1, 0.5, 1.5, 0.75}, {1.5, 0.75, 2, 0.25}};
  for (int i = 0; i < 300; ++i) {
    // The end of stitch i and the start of stitch i + 1 come from the same expression, so they are
    // equal to the last bit and the run has no accidental gaps. It goes from (4, 3) to (29, -9.5),
    // making 305 stitches in all.
    stitches.push_back({4 + i / 12.0, 3 - i / 24.0, 4 + (i + 1) / 12.0, 3 - (i + 1) / 24.0});
  }
  return stitches;
}

// Every format the program writes and reads: exported from the window and imported again, the
// same stitches come back within the format's rounding (moved as the format places them), and
// the notes of the formats that carry them.
TEST_F(StitchImportTest, EveryWrittenFormatReadsBackTheSameStitches) {
  setStitches(roundTripPattern());
  // The stitches as the window holds them (in thousandths of an inch).
  std::vector<Stitch> pattern;
  // The reference is taken from the array and not from roundTripPattern, so rounding done when the
  // stitches were set does not count against a format's tolerance.
  const plotArray& array = *thePlotObject.findArray("stitches");
  for (std::int32_t i = 1; i <= array.count; ++i) {
    const singleSegment& s = array.entry(i);
    pattern.push_back({s.x1(), s.y1(), s.x2(), s.y2()});
  }
  const std::string notes = "Ann Lee 2026\r\nFree to use";
  const struct {
    const char* format;
    const char* extension;
    double tolerance;  // the format's rounding
    bool keepsNotes;
  } formats[] = {
      {"TPF", ".tpf", 1e-4, true},   {"PKF", ".pkf", 5e-4, true},    {"XY", ".xyf", 5e-4, false},
      {"CSV", ".csv", 5e-4, false},  {"TXT", ".txt", 5e-4, true},    {"TAP", ".tap", 5e-4, true},
      {"CMD", ".cmd", 5e-4, false},  {"QLI", ".qli", 6e-4, true},    {"QDATA", ".qdata", 5e-4, false},
      {"DXF", ".dxf", 5e-5, true},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    // The import of the previous format replaced the stitches, so the pattern is set again for
    // each format; errors do not add up from one to the next.
    setStitches(pattern);
    flatLineCount = 1;
    copyrightText = notes;
    const std::string path = (folder / (std::string("round") + f.extension)).string();
    dialogs().expectSaveFile(path);
    exportStitchFile(f.format);
    // Rows and notes are cleared between export and import, so that what is checked below can only
    // have come from the file.
    flatLineCount = 0;
    copyrightText.clear();
    importFile(f.format, path);

    EXPECT_EQ(copyrightText, f.keepsNotes ? notes : "");
    // Stops here on a wrong count, because the loop below pairs row i + 1 with stitch i and would
    // otherwise compare unrelated entries.
    ASSERT_EQ(flatLineCount, static_cast<std::int32_t>(pattern.size()));
    // The largest distance of a coordinate from the pattern's, once the placement is undone.
    const double dx = flatLines(1).x1 - pattern[0].x1, dy = flatLines(1).y1 - pattern[0].y1;
    double worst = 0;
    std::size_t worstStitch = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const FlatLine& row = flatLines(static_cast<std::int32_t>(i + 1));
      // The shift is measured at the first stitch's start. If a format moves that start from x =
      // -3 to 0, dx is 3, and the fourth stitch's start at 1 should come back as 4: 4 - 3 - 1 = 0.
      // Rounding of that first point is part of dx and so weighs on the other coordinates.
      for (const double off : {row.x1 - dx - pattern[i].x1, row.y1 - dy - pattern[i].y1,
                               row.x2 - dx - pattern[i].x2, row.y2 - dy - pattern[i].y2}) {
        if (std::fabs(off) > worst) worst = std::fabs(off), worstStitch = i + 1;
      }
    }
    EXPECT_LE(worst, f.tolerance) << "at stitch " << worstStitch;
  }
}

// A QLI motion sequence that is split where two stitches do not quite join keeps the gap: the
// stitches after it are not moved.
TEST_F(StitchImportTest, QliKeepsAGapWhereAMotionSequenceIsSplit) {
  std::vector<Stitch> stitches;
  for (int i = 0; i < 260; ++i) {
    // The gap sits right at the 250-move limit: the 250th stitch ends at 25.0 and the 251st starts
    // at 249 + 1 = 250 steps of 0.1 plus 0.05, which is 25.05. If the reader closed the gap, the
    // last row would end at 26.00 instead of 26.05.
    const double x = i * 0.1 + (i >= 250 ? 0.05 : 0);
    stitches.push_back({x, 1, x + 0.1, 1});
  }
  setStitches(stitches);
  flatLineCount = 1;
  const std::string path = (folder / "gap.qli").string();
  dialogs().expectSaveFile(path);
  exportStitchFile("QLI");
  importFile("QLI", path);
  ASSERT_EQ(flatLineCount, 260);
  EXPECT_NEAR(flatLines(251).x1, 25.05, 1e-9);
  EXPECT_NEAR(flatLines(260).x2, 26.05, 1e-9);
  EXPECT_NEAR(flatLines(260).y2, 1, 1e-9);
}

// DXF files from another program, with HEADER and TABLES sections and entities we pass over.
TEST_F(StitchImportTest, DxfFromEzdxfGivesItsLinesPolylinesAndArcs) {
  const fs::path script = folder.write(
      "make.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "msp = doc.modelspace()\n"
      "msp.add_line((1, 2), (3, 4))\n"
      "msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True)\n"
      "msp.add_arc((0, 0), 1, 0, 90)\n"
      "msp.add_lwpolyline([(5, 5), (6, 6)])\n"
      "msp.add_circle((9, 9), 2)\n"
      "doc.saveas(sys.argv[1])\n");
  const fs::path dxf = folder / "ez.dxf";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + dxf.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "python3 with ezdxf (scripts/install-deps)";
  std::string bytes, error;
  ASSERT_TRUE(readFileBytes(dxf, bytes, &error)) << error;
  const StitchFileRead read = readStitchFileBytes("DXF", bytes);
  ASSERT_FALSE(read.refused()) << read.errorTitle;
  // One LINE, three sides of the closed polyline, and 25 chords for the quarter arc at 100 chords
  // a turn. The LWPOLYLINE and the CIRCLE add nothing. Rows keep the drawing's order, so the line
  // is row 0, the polyline rows 1 to 3 and the arc starts at row 4.
  ASSERT_EQ(read.rows.size(), 1u + 3u + 25u);
  EXPECT_NEAR(read.rows[0].x1, 1, 1e-9);
  // Rows have y pointing down, so the drawing's y of 2 is read as -2.
  EXPECT_NEAR(read.rows[0].y1, -2, 1e-9);
  EXPECT_NEAR(read.rows[0].x2, 3, 1e-9);
  EXPECT_NEAR(read.rows[0].y2, -4, 1e-9);
  EXPECT_NEAR(read.rows[3].x1, 1, 1e-9);  // the closing side of the polyline
  EXPECT_NEAR(read.rows[3].y1, -1, 1e-9);
  EXPECT_NEAR(read.rows[3].x2, 0, 1e-9);
  EXPECT_NEAR(read.rows[3].y2, 0, 1e-9);
  EXPECT_NEAR(read.rows[4].x1, 0, 1e-9);  // the arc, from its end angle
  EXPECT_NEAR(read.rows[4].y1, -1, 1e-9);
  EXPECT_NEAR(read.rows.back().x2, 1, 1e-9);
  EXPECT_NEAR(read.rows.back().y2, 0, 1e-9);
}

// Polygons drawn with fillets, stitched as the import stitches a drawing (12 per inch): the
// needle never drops twice in one hole at a fillet's end, whether the bulge is written in full
// or rounded to 6 decimals (0.414214) or to 3 (0.325).
TEST_F(StitchImportTest, DxfFilletsStitchWithoutAStitchOfNoLength) {
  // At 100 chords a turn a quarter-circle fillet takes 25 rows, so a rectangle gives 4 + 4 * 25 =
  // 104; a pentagon's fillet turns a fifth, hence 20 rows each.
  const struct {
    const char* file;
    std::int32_t rows;
  } drawings[] = {{"rounded_rectangle.dxf", 104},
                  {"fillets_bulge_6_decimals.dxf", 104},
                  // A pentagon whose fillets of radius 1 have bulges written 0.325 for 0.32492.
                  {"pentagon_fillets_bulge_3_decimals.dxf", 5 + 5 * 20}};
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.file);
    importFile("DXF", (fs::path(FARNOLIA_FIXTURES_DIR) / "exchange" / d.file).string());
    EXPECT_EQ(flatLineCount, d.rows);
    EXPECT_EQ(window->txtStitchesPerInch->text(), "12");
    const plotArray& stitches = *thePlotObject.findArray("stitches");
    // Sides longer than one stitch are divided, so there must be more stitches than rows. It also
    // keeps the check below from passing on an empty array.
    ASSERT_GT(stitches.count, d.rows);
    std::int32_t noLength = 0;
    for (std::int32_t i = 1; i <= stitches.count; ++i) {
      const singleSegment& s = stitches.entry(i);
      // Exact comparison is intended: the array holds positions in thousandths of an inch, so two
      // needle drops that round to the same place compare equal.
      if (s.x1() == s.x2() && s.y1() == s.y2()) ++noLength;
    }
    EXPECT_EQ(noLength, 0) << "of " << stitches.count << " stitches";
  }
}

// A drawing that holds more than the import reads says so once: after its rows are loaded, or
// in place of "holds no stitches" when nothing was read.
TEST_F(StitchImportTest, DxfImportTellsWhatItLeftOut) {
  const std::vector<std::string> header = {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS",
                                           "70", "4", "0", "ENDSEC"};
  std::vector<std::string> partial = header;
  partial.insert(partial.end(), {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "11", "1", "0",
                                 "CIRCLE", "40", "1", "0", "ENDSEC", "0", "EOF"});
  const struct {
    const char* file;
    std::vector<std::string> lines;
    const char* title;
    const char* prompt;
    std::int32_t rows;
  } cases[] = {
      {"part.dxf", partial, "Drawing Partly Imported",
       "The file part.dxf was imported without 1 entity (CIRCLE 1) of the drawing: Farnolia "
       "imports only LINE, ARC and POLYLINE entities. The drawing's units are millimetres; "
       "Farnolia took its values as inches.",
       1},
      {"none.dxf", {"0", "LWPOLYLINE", "10", "1", "0", "EOF"}, "No Stitches",
       "The file none.dxf holds nothing that Farnolia imports: its drawing has 1 entity "
       "(LWPOLYLINE 1) of other kinds, and Farnolia imports only LINE, ARC and POLYLINE "
       "entities. Nothing was imported.",
       1},
  };
  // The order of the cases matters. none.dxf loads nothing, so its expected row and the caption
  // naming part.dxf are what the first import left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t askedBefore = dialogs().asked().size();
    dialogs().expectMessage(c.title, msgbox::kOk, c.prompt);
    importFile("DXF", folder.write(c.file, crlfLines(c.lines)).string());
    EXPECT_EQ(dialogs().asked().size() - askedBefore, 2u);  // the open dialog and one message
    EXPECT_EQ(flatLineCount, c.rows);
    EXPECT_EQ(caption(), "Quilt Import/Export - part.dxf");
  }
}

}  // namespace
}  // namespace farnolia
