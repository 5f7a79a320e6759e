/*
 * Checks the quilt file in both directions: writing block records with their patterns embedded,
 * and reading them back into the quilt and the tmp folder. Most tests build a quilt in the global
 * grid, save or open through queued dialog answers, and compare files or block fields with what
 * went in. The refusal tests compare the state before and after, since a file that is turned down
 * must change neither the quilt nor tmp. Opening replaces what tmp held, apart from files still
 * used by the pattern selection or the clipboard.
 */
#include "documents/quilt_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "documents/undo_snapshots.h"
#include "document_fixture.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "platform/program_folder.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "support/file_size_limit.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

class QuiltFileTest : public DocumentTest {
 protected:
  // The name is simply appended, so this relies on the folder path ending in a separator.
  std::string tmpFile(const std::string& name) const { return workFolderPath("tmp") + name; }

  // The quilt of one_block.qlt: one 12 x 12 in block with star.tpf placed and fitted.
  void makeOneBlockQuilt() {
    // These values mirror the stored fixture, which is compared byte for byte; changing one means
    // changing the file too.
    makeQuilt(1, 1, 12, 12);
    Block& block = blockGrid(0, 0);
    block.Pattern = fixtureCopy("two_segments.tpf", "patterns/star.tpf");
    block.PermaScaleH = block.PermaScaleV = 11.4f;
    block.PatWidth = block.PatHeight = 0.7071068f;
    block.EndToEnd = 0.5f;
    // A save stores the flag as it stood before that save marks the block, so it has to be 1
    // already to match the fixture.
    block.Flags = 1;
  }

  // The quilt of two_by_two_snapshot.qlt: two patterns named star.tpf in two folders, one of
  // them in two blocks; blocks (0,1) and (1,0) selected.
  void makeTwoByTwoQuilt() {
    makeQuilt(2, 2, 6, 5);
    // Both copies are called star.tpf, so the second one must be embedded under another name. The
    // first serves two blocks but must be embedded once.
    const std::string starA = fixtureCopy("two_segments.tpf", "a/star.tpf");
    const std::string starB = fixtureCopy("undo_snapshot.tpf", "b/star.tpf");
    blockGrid(0, 0).Pattern = starA;
    blockGrid(1, 1).Pattern = starA;
    blockGrid(0, 1).Selected = 1;
    Block& turned = blockGrid(1, 0);
    turned.Pattern = starB;
    // The values differ from one another and from plain defaults, so that a field written in the
    // wrong place would show.
    turned.ScootH = -0.25f;
    turned.ScaleV = 1.5f;
    turned.FlipH = -1;
    turned.setRotate(90);
    turned.Qty = 2;
    turned.ENVT = rtHills;
    turned.setRepT(3.5f);
    turned.InvT = -1;
    turned.Selected = 1;
  }

  // The same file is rewritten on each call. The check inside is an EXPECT because a GoogleTest
  // ASSERT cannot be used in a function that returns a value.
  std::string writeQuiltLines(const std::vector<std::string>& lines) const {
    const fs::path path = scratch / "test.qlt";
    EXPECT_TRUE(writeTextLines(path, lines));
    return path.string();
  }

  std::vector<std::string> fixtureLines(const char* name) const {
    std::vector<std::string> lines;
    EXPECT_TRUE(readTextLines(kDocumentFixtures / name, lines));
    return lines;
  }

  bool openQuiltFile(const std::string& path) {
    // The answer has to be queued before openQuilt asks, and it is tied to the dialog title Read
    // Quilt.
    dialogs().expectOpenFile(path, "Read Quilt");
    return openQuilt();
  }
};

TEST_F(QuiltFileTest, WritesTheDocumentedLayoutByteForByte) {
  makeOneBlockQuilt();
  std::string error;
  const std::string path = (scratch / "one.qlt").string();
  ASSERT_TRUE(writeQuiltFile(path, 0, error)) << error;
  EXPECT_EQ(readWholeFileForTest(path), readWholeFileForTest(kDocumentFixtures / "one_block.qlt"));
}

TEST_F(QuiltFileTest, ASnapshotKeepsSelectionsAndEmbedsEachPatternOnceUnderADistinctName) {
  makeTwoByTwoQuilt();
  ASSERT_TRUE(writeQuiltUndo());
  EXPECT_EQ(readWholeFileForTest(quiltUndoPath(1)),
            readWholeFileForTest(kDocumentFixtures / "two_by_two_snapshot.qlt"));
  // The snapshot marks blocks whose pattern it embedded; the block without a pattern keeps 0.
  EXPECT_EQ(blockGrid(0, 0).Flags, 1);
  EXPECT_EQ(blockGrid(0, 1).Flags, 0);
  EXPECT_EQ(blockGrid(1, 0).Flags, 1);
}

TEST_F(QuiltFileTest, ReadingPutsEveryBlockAndItsPatternBack) {
  // The quilt starts out with another size and a border, so the values checked below must have
  // come from the file.
  makeQuilt(4, 4, 3, 3);
  theQuilt.BorderSide = 2;
  ASSERT_TRUE(openQuiltFile((kDocumentFixtures / "two_by_two_snapshot.qlt").string()));
  EXPECT_EQ(quiltWindow.txtQuiltName, "two_by_two_snapshot.qlt");
  EXPECT_EQ(theQuilt.Columns, 2);
  EXPECT_EQ(theQuilt.Rows, 2);
  // Two columns of 6 make 12.
  EXPECT_EQ(theQuilt.Width, 12);
  EXPECT_EQ(theQuilt.BorderSide, 0);
  const Block& turned = blockGrid(1, 0);
  EXPECT_EQ(turned.Pattern, tmpFile("star_2.tpf"));
  EXPECT_EQ(turned.Rotate(), 90);
  EXPECT_EQ(turned.RepT(), 3.5f);
  EXPECT_EQ(turned.ScootH, -0.25f);
  EXPECT_EQ(turned.Selected, 1);
  EXPECT_EQ(turned.PatFlag(), 1);
  EXPECT_EQ(turned.minX, 999999);
  EXPECT_EQ(blockGrid(0, 0).Pattern, tmpFile("star.tpf"));
  EXPECT_EQ(blockGrid(1, 1).Pattern, tmpFile("star.tpf"));
  EXPECT_EQ(blockGrid(0, 1).Pattern, "");
  EXPECT_EQ(blockGrid(0, 1).Selected, 1);

  std::string unquoted;
  // Embedded pattern lines lose their surrounding quotes on the way to tmp, so the first and last
  // character are cut from each fixture line. The pattern reader accepts this form too, as the
  // next check shows.
  for (const std::string& line : fixtureLines("two_segments.tpf")) {
    unquoted += line.substr(1, line.size() - 2) + "\r\n";
  }
  EXPECT_EQ(readWholeFileForTest(tmpFile("star.tpf")), unquoted);
  ASSERT_EQ(readPatternFile(tmpFile("star.tpf")), 1);
  EXPECT_EQ(segmentCount(), 2);
  // Opening a quilt also makes tmp the current folder, which matters to code that uses relative
  // paths afterwards.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), workFolderPath("tmp")));
}

TEST_F(QuiltFileTest, SaveAndOpenRoundTripMergesTrianglesRipplesAndCaseDistinctPatterns) {
  makeQuilt(3, 2, 4, 5);
  // The two names differ only in case and the contents differ too, so mixing them up would be
  // noticed.
  const std::string lower = fixtureCopy("two_segments.tpf", "p/star.tpf");
  const std::string upper = fixtureCopy("undo_snapshot.tpf", "p/Star.tpf");
  Block& anchor = blockGrid(0, 0);
  anchor.Pattern = lower;
  anchor.Merged = msAnchor;
  // The anchor names the far corner (1,1) of its range, while the covered cells name the anchor
  // (0,0). Its size spans both cells each way: 2 x 4 = 8 and 2 x 5 = 10.
  anchor.MergeCol = 1;
  anchor.MergeRow = 1;
  anchor.Width = 8;
  anchor.Height = 10;
  for (auto [c, r] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
    blockGrid(c, r).Merged = msCovered;
    blockGrid(c, r).MergeCol = 0;
    blockGrid(c, r).MergeRow = 0;
  }
  blockGrid(1, 1).Pattern = lower;  // a covered cell is embedded like any other
  Block& triangle = blockGrid(2, 0);
  triangle.Pattern = upper;
  triangle.NestMode = nmDiagonal1;
  triangle.TriangleMode = 3;
  triangle.Selected = 1;
  Block& ripple = blockGrid(2, 1);
  ripple.Pattern = lower;
  // This block sets as many fields as it can to unusual values, negative and fractional ones among
  // them, to exercise the whole record.
  ripple.ENVB = rtValleys;
  ripple.setRepB(2.25f);
  ripple.InvB = -1;
  ripple.setRotate(-90);
  ripple.FlipV = -1;
  ripple.ScootV = 0.125f;
  ripple.Qty = 3;
  ripple.NestMode = nmNested;
  ripple.NumPoints = 1234;
  ripple.LengthH = 1.5f;
  ripple.StitchLength = 0.1f;
  ripple.TrimMode = 2;
  ripple.Future = 7;
  // The records are copied before saving, column by column with the rows inside. The comparison
  // below walks the grid in the same order.
  std::vector<std::vector<double>> saved;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 2; ++r) saved.push_back(recordValues(blockGrid(c, r)));
  }

  // The name has no extension, so the save must add one. The folder is created first because
  // saving into a missing folder fails.
  const std::string path = (scratch / "quilts" / "round").string();
  fs::create_directories(scratch / "quilts");
  dialogs().expectSaveFile(path, "Save Quilt");
  ASSERT_TRUE(saveQuilt(0));
  ASSERT_TRUE(fs::exists(path + ".qlt"));

  // A larger, empty quilt replaces the saved one, so nothing can match merely by being left in
  // memory.
  makeQuilt(5, 5, 8, 8);
  ASSERT_TRUE(openQuiltFile(path + ".qlt"));
  std::size_t i = 0;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 2; ++r, ++i) {
      std::vector<double> expected = saved[i];
      expected[26] = 0;  // a saved file stores every block unselected
      EXPECT_EQ(recordValues(blockGrid(c, r)), expected) << c << "," << r;
    }
  }
  EXPECT_EQ(blockGrid(0, 0).Pattern, tmpFile("star.tpf"));
  EXPECT_EQ(blockGrid(1, 1).Pattern, tmpFile("star.tpf"));
  // Names that differ only in case count as the same name, so the second one met gets a suffix but
  // keeps its capital.
  EXPECT_EQ(blockGrid(2, 0).Pattern, tmpFile("Star_2.tpf"));
  // The 19 characters are 17 of text plus \r\n. They show that the suffixed name goes with the
  // second pattern's content.
  EXPECT_EQ(readWholeFileForTest(tmpFile("Star_2.tpf")).substr(0, 19), "VX PATTERN FORMAT\r\n");
}

TEST_F(QuiltFileTest, SavingTwiceStoresTheEmbeddedMarksOfTheFirstSave) {
  makeOneBlockQuilt();
  blockGrid(0, 0).Flags = 0;
  std::string error;
  const std::string first = (scratch / "first.qlt").string();
  const std::string second = (scratch / "second.qlt").string();
  ASSERT_TRUE(writeQuiltFile(first, 0, error));
  ASSERT_TRUE(writeQuiltFile(second, 0, error));
  std::vector<std::string> firstLines, secondLines;
  ASSERT_TRUE(readTextLines(first, firstLines));
  ASSERT_TRUE(readTextLines(second, secondLines));
  // Eight lines come before the first block's record, and the flag is entry 38 of it counting from
  // 0, which gives index 46.
  const std::size_t flagsLine = 8 + 38;
  // The first save writes the 0 it found and only then marks the block, so the 1 appears in the
  // second file.
  EXPECT_EQ(firstLines[flagsLine], "0");
  EXPECT_EQ(secondLines[flagsLine], "1");
}

TEST_F(QuiltFileTest, ASavedNameGetsItsExtensionUnlessCancelled) {
  makeOneBlockQuilt();
  struct Case { const char* answer; const char* written; };
  // The extension is compared exactly: shout.QLT does not count as ending in .qlt and gets a
  // second one.
  const Case cases[] = {{"plain", "plain.qlt"}, {"shout.QLT", "shout.QLT.qlt"}, {"ok.qlt", "ok.qlt"}};
  for (const Case& c : cases) {
    dialogs().expectSaveFile((scratch / c.answer).string());
    EXPECT_TRUE(saveQuilt(0)) << c.answer;
    EXPECT_TRUE(fs::exists(scratch / c.written)) << c.written;
  }
  dialogs().expectSaveFile("");
  EXPECT_FALSE(saveQuilt(0));
  // A cancelled dialog must not be taken for a file name, neither in the current folder nor in the
  // Quilts folder.
  EXPECT_FALSE(fs::exists("CANCEL.qlt"));
  EXPECT_FALSE(fs::exists(fs::path(workFolderPath("Quilts")) / "CANCEL.qlt"));
}

TEST_F(QuiltFileTest, SavingOverAFileAsksAndAFailedSaveKeepsTheOldFile) {
  makeOneBlockQuilt();
  const std::string path = scratch.write("old.qlt", "old").string();
  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kNo);
  EXPECT_FALSE(saveQuilt(0));
  EXPECT_EQ(readWholeFileForTest(path), "old");

  // With the pattern file gone the block cannot be embedded. The save has to fail as a whole, even
  // though overwriting was agreed to.
  fs::remove(blockGrid(0, 0).Pattern);
  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
  dialogs().expectWarning("Save Quilt");
  EXPECT_FALSE(saveQuilt(0)) << "a pattern that cannot be read is not dropped silently";
  EXPECT_EQ(readWholeFileForTest(path), "old");

  dialogs().expectSaveFile((scratch / "missing folder" / "q.qlt").string());
  dialogs().expectWarning("Save Quilt");
  EXPECT_FALSE(saveQuilt(0));

  makeQuilt(1, 1, 8, 8);
  // NaN has no number to write, so it makes the save fail while the values are being stored.
  blockGrid(0, 0).ScootH = std::nanf("");
  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
  dialogs().expectWarning("Save Quilt");
  EXPECT_FALSE(saveQuilt(0));
  EXPECT_EQ(readWholeFileForTest(path), "old");
}

// After a save the quilt goes by the name it was saved under: the name field shows it, and the
// next save (the quit reminder's Yes among them) proposes it. A refused save keeps the name.
TEST_F(QuiltFileTest, ASavedQuiltGoesByItsSavedName) {
  makeOneBlockQuilt();
  quiltWindow.txtQuiltName = kNewQuiltName;
  const std::string path = (scratch / "Sampler.qlt").string();
  // Both answers are queued at once: the first save is cancelled, the second gets a name without
  // an extension.
  dialogs().expectSaveFile("").expectSaveFile((scratch / "Sampler").string());
  EXPECT_FALSE(saveQuilt(0));
  EXPECT_EQ(quiltWindow.txtQuiltName, kNewQuiltName);
  ASSERT_TRUE(saveQuilt(0));
  EXPECT_EQ(quiltWindow.txtQuiltName, "Sampler.qlt");
  EXPECT_EQ(saveQuiltReminder(), 0) << "saved and unchanged: no question";
  EXPECT_EQ(dialogs().messageTitles(), std::vector<std::string>{});

  // The reminder looks for changes since the last save, so a small shift is enough to make it ask
  // again.
  blockGrid(0, 0).ScootH += 0.5f;  // a change after the save
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kYes);
  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
  EXPECT_EQ(saveQuiltReminder(), 0);
  std::vector<std::string> proposed;
  for (const AskedQuestion& q : dialogs().asked()) {
    if (q.kind == QuestionKind::SaveFile) proposed.push_back(q.request.defaultName);
  }
  // Three save dialogs were shown. The first two came while the quilt had its new-quilt name, for
  // which nothing is proposed; the third offers the saved name.
  EXPECT_EQ(proposed, (std::vector<std::string>{"", "", "Sampler.qlt"}));
  EXPECT_EQ(quiltWindow.txtQuiltName, "Sampler.qlt");
}

TEST_F(QuiltFileTest, APatternWithAHeaderIsEmbeddedAsPatternText) {
  makeQuilt(1, 1, 8, 8);
  blockGrid(0, 0).Pattern = (scratch / "heart.tpx").string();
  patternFileReaders.tpx = [](const std::string&) -> std::int16_t {
    adjustSegmentCount(0);
    adjustSegmentCount(1);
    patternSegment(0) = Segment{};
    patternSegment(0).Vx2 = 40;
    patternSegment(0).Vy2 = -20;
    return 1;
  };
  std::string error;
  const std::string path = (scratch / "h.qlt").string();
  ASSERT_TRUE(writeQuiltFile(path, 0, error)) << error;
  ASSERT_TRUE(openQuiltFile(path));
  ASSERT_EQ(blockGrid(0, 0).Pattern, tmpFile("heart.tpf"));
  // The store is emptied so that the segment found next must come from the embedded copy in tmp,
  // now a .tpf file.
  adjustSegmentCount(0);
  ASSERT_EQ(readPatternFile(blockGrid(0, 0).Pattern), 1);
  ASSERT_EQ(segmentCount(), 1);
  EXPECT_EQ(patternSegment(0).Vx2, 40);
  EXPECT_EQ(patternSegment(0).Vy2, -20);

  // With no reader for this kind of file the pattern cannot be turned into text, and the write
  // reports failure.
  patternFileReaders.tpx = nullptr;
  blockGrid(0, 0).Pattern = (scratch / "heart.tpx").string();
  EXPECT_FALSE(writeQuiltFile(path, 0, error));
}

TEST_F(QuiltFileTest, StoredValuesGoThroughTheBlockRules) {
  std::vector<std::string> lines = fixtureLines("one_block.qlt");
  // The first block's record starts at index 8; the offsets below count from there.
  const std::size_t record = 8;
  // A full turn of 360 is stored as 0, and ripple repeats of 0 and 0.2 are both raised to 0.5.
  // Reading therefore applies the same limits as the setters, not the raw numbers.
  lines[record + 19] = "360";  // Rotate
  lines[record + 23] = "0";    // RepT
  lines[record + 25] = "0.2";  // RepB
  lines[record + 2] = "012.0";  // a 0 before the number and trailing zeros are read as well
  ASSERT_TRUE(openQuiltFile(writeQuiltLines(lines)));
  EXPECT_EQ(blockGrid(0, 0).Rotate(), 0);
  EXPECT_EQ(blockGrid(0, 0).RepT(), 0.5f);
  EXPECT_EQ(blockGrid(0, 0).RepB(), 0.5f);
  EXPECT_EQ(blockGrid(0, 0).Height, 12);
}

TEST_F(QuiltFileTest, AQuiltWithoutPatternsStillEmptiesTmp) {
  makeQuilt(1, 1, 5, 5);
  std::string error;
  const std::string path = (scratch / "plain.qlt").string();
  ASSERT_TRUE(writeQuiltFile(path, 0, error));
  std::vector<std::string> lines;
  ASSERT_TRUE(readTextLines(path, lines));
  // Eight leading lines, 44 for the single block and one end line make 53; without patterns there
  // are no sections in between.
  EXPECT_EQ(lines.size(), 8u + 44u + 1u);
  scratch.write("unused", "");
  const std::string leftOver = tmpFile("left.tpf");
  std::filesystem::copy_file(scratch / "unused", leftOver);
  ASSERT_TRUE(openQuiltFile(path));
  // Emptying tmp belongs to opening a quilt, so it happens even when there is no pattern to put
  // there.
  EXPECT_FALSE(fs::exists(leftOver));
}

TEST_F(QuiltFileTest, MalformedAndHostileFilesAreRefusedAndChangeNothing) {
  const std::vector<std::string> good = fixtureLines("one_block.qlt");
  const std::size_t record = 8;
  // A pattern section follows the record, at index 8 + 44 = 52; its first line is a heading and
  // its second the pattern's name.
  const std::size_t section = record + 44;
  // Each case starts from a copy of the good file with a few lines replaced, so the change named
  // beside it is the reason for the refusal.
  auto with = [&](std::vector<std::pair<std::size_t, std::string>> changes) {
    std::vector<std::string> lines = good;
    for (const auto& [line, text] : changes) lines[line] = text;
    return lines;
  };
  const std::vector<std::vector<std::string>> refused = {
      std::vector<std::string>(good.begin(), good.begin() + 30),  // short file
      std::vector<std::string>(good.begin(), good.end() - 1),     // no end line
      with({{1, "twelve"}}),                                      // text where a number belongs
      with({{record + 1, "12x"}}),
      with({{3, "200"}}),                                         // rows 200
      with({{2, "0"}}),                                           // no columns
      with({{0, "1E+39"}}),                                       // beyond a float
      with({{record + 5, "\"../../x.tpf\""}, {section + 1, "\"../../x.tpf\""}}),
      with({{section + 1, "\"/tmp/x.tpf\""}}),
      with({{section + 1, "\"other.tpf\""}}),                     // the record's pattern missing
      with({{record + 29, "1"}, {record + 32, "3"}}),             // merged range outside
      with({{record + 29, "3"}}),                                 // no such merge state
      with({{record + 20, "-1"}}),                                // negative repeats
      with({{section, "\"something else\""}}),
      with({{section + 10, "\"KT PATTERN\""}}),                   // a section without its end
  };
  makeQuilt(3, 2, 4, 4);
  blockGrid(1, 1).Pattern = fixtureCopy("two_segments.tpf", "keep/star.tpf");
  quiltWindow.txtQuiltName = "before.qlt";
  // Opening successfully would delete this file, so its survival shows that a refused quilt never
  // reached that step.
  const std::string marker = tmpFile("marker.tpf");
  scratch.write("marker", "m");
  fs::copy_file(scratch / "marker", marker);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    // The trace reports the index of the failing row, since the loop body is the same for all of
    // them.
    SCOPED_TRACE(i);
    dialogs().expectMessage("Open Quilt", msgbox::kOk);
    EXPECT_FALSE(openQuiltFile(writeQuiltLines(refused[i])));
    EXPECT_EQ(theQuilt.Columns, 3);
    EXPECT_EQ(theQuilt.Rows, 2);
    EXPECT_EQ(blockGrid(1, 1).Pattern, (scratch / "keep/star.tpf").string());
    EXPECT_EQ(quiltWindow.txtQuiltName, "before.qlt");
    EXPECT_TRUE(fs::exists(marker));
    // These are places where the names with ../../ could have landed.
    EXPECT_FALSE(fs::exists(programFolder() / "x.tpf"));
    EXPECT_FALSE(fs::exists(programFolder().parent_path() / "x.tpf"));
  }
}

TEST_F(QuiltFileTest, AShortFileSaysInPlainWordsWhereItEnds) {
  const std::vector<std::string> good = fixtureLines("one_block.qlt");
  makeQuilt(1, 1, 4, 4);
  dialogs().expectMessage("Open Quilt", msgbox::kOk,
                          "The quilt file test.qlt cannot be read. Line 31: The quilt file ends "
                          "early; it may be damaged or cut short.");
  EXPECT_FALSE(openQuiltFile(writeQuiltLines({good.begin(), good.begin() + 30})));
}

// Every entry of tmp (sub-folders too) with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    contents[name] = entry.is_regular_file() ? readWholeFileForTest(entry.path().string()) : "/";
  }
  return contents;
}

// Names the staging folder takes, and names that are too long once a suffix makes them
// distinct, are refused before tmp is touched.
TEST_F(QuiltFileTest, ARefusedPatternNameLeavesTmpByteIdentical) {
  const std::vector<std::string> good = fixtureLines("one_block.qlt");
  const std::size_t record = 8;
  const std::size_t section = record + 44;
  const std::vector<std::string> sectionLines(good.begin() + section, good.end() - 1);
  // Builds a quilt with one section per name, while its single block refers to the first name
  // only. All sections carry the same pattern text.
  auto quiltWith = [&](const std::vector<std::string>& names) {
    std::vector<std::string> lines(good.begin(), good.begin() + section);
    lines[record + 5] = "\"" + names.front() + "\"";
    for (const std::string& name : names) {
      lines.insert(lines.end(), sectionLines.begin(), sectionLines.end());
      // The section was just appended, so size minus section length is its heading and the line
      // after it holds the name.
      lines[lines.size() - sectionLines.size() + 1] = "\"" + name + "\"";
    }
    lines.push_back(good.back());
    return lines;
  };
  // 251 letters plus .tpf make 255 characters, the usual limit for a file name. The two names
  // clash when case is ignored, and _2 would bring the second to 257.
  const std::string longLower = std::string(251, 'a') + ".tpf";
  const std::string longUpper = std::string(251, 'A') + ".tpf";
  const std::vector<std::vector<std::string>> refused = {
      quiltWith({".incoming"}),
      quiltWith({".Outgoing"}),
      quiltWith({longLower, longUpper}),
  };
  makeQuilt(1, 1, 4, 4);
  for (const char* name : {"star.tpf", "a.tpf"}) {
    scratch.write(name, std::string("old ") + name);
  }
  fs::copy_file(scratch / "star.tpf", tmpFile("star.tpf"));
  // An old file already has the long name, so the comparison would also reveal a file that was
  // overwritten or moved and not put back.
  fs::copy_file(scratch / "a.tpf", tmpFile(longLower));
  blockGrid(0, 0).Pattern = tmpFile("star.tpf");
  const auto before = folderContents(workFolderPath("tmp"));
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    dialogs().expectMessage("Open Quilt", msgbox::kOk);
    EXPECT_FALSE(openQuiltFile(writeQuiltLines(refused[i])));
    EXPECT_EQ(folderContents(workFolderPath("tmp")), before);
    EXPECT_EQ(blockGrid(0, 0).Pattern, tmpFile("star.tpf"));
  }
  // Two long names that differ only in case fit when the suffix still leaves a file name.
  const std::string shorterLower = std::string(240, 'b') + ".tpf";
  const std::string shorterUpper = std::string(240, 'B') + ".tpf";
  ASSERT_TRUE(openQuiltFile(writeQuiltLines(quiltWith({shorterLower, shorterUpper}))));
  EXPECT_TRUE(fs::exists(tmpFile(std::string(240, 'B') + "_2.tpf")));
  EXPECT_FALSE(fs::exists(tmpFile("star.tpf")));
  // The two staging folders exist only while a quilt is being opened and must be gone after a
  // success.
  EXPECT_FALSE(fs::exists(tmpFile(".incoming")));
  EXPECT_FALSE(fs::exists(tmpFile(".outgoing")));
}

// Saving gives every pattern a name the reader takes: a suffixed long name is shortened to fit,
// and a name the reader keeps for itself gets a suffix.
TEST_F(QuiltFileTest, LongAndReservedPatternNamesAreSavedAsNamesTheReaderTakes) {
  const std::string longName = std::string(251, 'a') + ".tpf";
  makeQuilt(3, 1, 4, 4);
  // Two different patterns share one name of full length, in separate folders.
  blockGrid(0, 0).Pattern = fixtureCopy("two_segments.tpf", "a/" + longName);
  blockGrid(1, 0).Pattern = fixtureCopy("undo_snapshot.tpf", "b/" + longName);
  blockGrid(2, 0).Pattern = fixtureCopy("two_segments.tpf", "c/.incoming");
  std::string error;
  const std::string path = (scratch / "long.qlt").string();
  ASSERT_TRUE(writeQuiltFile(path, 0, error)) << error;

  ASSERT_TRUE(openQuiltFile(path));
  EXPECT_EQ(blockGrid(0, 0).Pattern, tmpFile(longName));
  // Two letters are given up for the suffix: 249 + 2 + 4 is 255 again.
  EXPECT_EQ(blockGrid(1, 0).Pattern, tmpFile(std::string(249, 'a') + "_2.tpf"));
  // This name has no extension, so the suffix goes at its very end.
  EXPECT_EQ(blockGrid(2, 0).Pattern, tmpFile(".incoming_2"));
  for (int column = 0; column < 3; ++column) {
    EXPECT_TRUE(fs::is_regular_file(blockGrid(column, 0).Pattern)) << column;
  }
}

// A pattern that cannot be placed (a folder in tmp has its name) refuses the file after the old
// files were moved aside: they all come back.
TEST_F(QuiltFileTest, APatternThatCannotBePlacedBringsTheOldFilesBack) {
  makeQuilt(1, 1, 4, 4);
  scratch.write("old", "old bytes");
  fs::copy_file(scratch / "old", tmpFile("old.tpf"));
  // The folder has something in it, so a file cannot simply take its place.
  fs::create_directories(tmpFile("star.tpf") + "/inside");
  // The listing is taken after both the old file and the blocking folder are in place, so it
  // covers them.
  const auto before = folderContents(workFolderPath("tmp"));
  dialogs().expectMessage("Open Quilt", msgbox::kOk);
  EXPECT_FALSE(openQuiltFile((kDocumentFixtures / "one_block.qlt").string()));
  EXPECT_EQ(folderContents(workFolderPath("tmp")), before);
}

// A pattern cut short as it is written into tmp (the disk fills up) refuses the file, names the
// pattern and the reason, and leaves tmp as it was.
TEST_F(QuiltFileTest, APatternCutShortInTmpLeavesTmpAsItWasAndSaysWhy) {
  makeQuilt(3, 2, 4, 4);
  scratch.write("old", "old bytes");
  fs::copy_file(scratch / "old", tmpFile("old.tpf"));
  const auto before = folderContents(workFolderPath("tmp"));
  dialogs().expectMessage("Open Quilt", msgbox::kOk);
  {
    // Sixteen bytes are too few for the pattern, so writing it stops part way. The limit ends with
    // the block, before the results are read.
    const FileSizeLimit full(16);
    EXPECT_FALSE(openQuiltFile((kDocumentFixtures / "one_block.qlt").string()));
  }
  // back() on an empty list is undefined, so the test stops here if no question was asked.
  ASSERT_FALSE(dialogs().asked().empty());
  const std::string& told = dialogs().asked().back().prompt;
  EXPECT_NE(told.find("star.tpf"), std::string::npos) << told;
  EXPECT_NE(told.find("File too large"), std::string::npos) << told;
  EXPECT_EQ(folderContents(workFolderPath("tmp")), before);
  EXPECT_EQ(theQuilt.Columns, 3);
}

TEST_F(QuiltFileTest, ATmpFolderThatCannotBeWrittenLeavesTheQuiltAsItWas) {
  makeQuilt(3, 2, 4, 4);
  fs::remove_all(workFolderPath("tmp"));
  scratch.write("not a folder", "");
  // The tmp path ends in a separator, so parent_path only strips that and yields tmp itself. A
  // plain file now sits where the folder should be.
  fs::copy_file(scratch / "not a folder", fs::path(workFolderPath("tmp")).parent_path());
  dialogs().expectMessage("Open Quilt", msgbox::kOk);
  EXPECT_FALSE(openQuiltFile((kDocumentFixtures / "one_block.qlt").string()));
  EXPECT_EQ(theQuilt.Columns, 3);
}

TEST_F(QuiltFileTest, ReadingKeepsTheFilesOfThePatternSelectionAndTheClipboard) {
  // Each file contains its own name, so a file that was replaced is recognised by its content.
  for (const char* name : {"sel.tpf", "clip.tpf", "other.tpf"}) {
    scratch.write(name, name);
    fs::copy_file(scratch / name, tmpFile(name));
  }
  patternSelectionCell().Pattern = tmpFile("sel.tpf");
  clipboardCell().Pattern = tmpFile("clip.tpf");
  makeQuilt(1, 1, 8, 8);
  // The quilt brings a pattern also called sel.tpf. That name belongs to the kept file of the
  // selection, so the new pattern has to become sel_2.tpf.
  blockGrid(0, 0).Pattern = fixtureCopy("two_segments.tpf", "elsewhere/sel.tpf");
  std::string error;
  const std::string path = (scratch / "q.qlt").string();
  ASSERT_TRUE(writeQuiltFile(path, 0, error));

  ASSERT_TRUE(openQuiltFile(path));
  EXPECT_EQ(readWholeFileForTest(tmpFile("sel.tpf")), "sel.tpf");
  EXPECT_EQ(readWholeFileForTest(tmpFile("clip.tpf")), "clip.tpf");
  // Nothing refers to this file, so it is cleared away as usual.
  EXPECT_FALSE(fs::exists(tmpFile("other.tpf")));
  EXPECT_EQ(blockGrid(0, 0).Pattern, tmpFile("sel_2.tpf"));
  EXPECT_EQ(readPatternFile(blockGrid(0, 0).Pattern), 1);
  EXPECT_EQ(patternSelectionCell().Pattern, tmpFile("sel.tpf"));
}

TEST_F(QuiltFileTest, TheOpenCommandRemindsToSaveAndTakesASnapshotEvenWithoutAFile) {
  // The quilt has not been saved, which is why the reminder appears.
  makeOneBlockQuilt();
  const std::int32_t before = quiltUndoStack.stackPointer();
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kCancel);
  openQuiltCommand();
  EXPECT_EQ(quiltUndoStack.stackPointer(), before) << "Cancel ends the command";

  // No continues without saving. The snapshot is taken even though the file dialog is then
  // cancelled, so the stack grows by one while the quilt stays as it was.
  dialogs().expectMessage("Save Quilt Reminder", msgbox::kNo);
  dialogs().expectOpenFile("", "Read Quilt");
  openQuiltCommand();
  EXPECT_EQ(quiltUndoStack.stackPointer(), before + 1);
  EXPECT_EQ(theQuilt.Columns, 1);
}

}  // namespace
}  // namespace farnolia
