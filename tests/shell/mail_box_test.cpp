/*
 * Checks the mail file through which line segments pass between the program's windows, and the
 * hand-overs built around it. The text form has a count line and then five numbers per row; the
 * binary form has a multiplier followed by fixed-size records. In a hand-over the caller fills the
 * shared mailBox and writes the file where one is needed, a window runs, and the file is gone when
 * the call returns. The windows are replaced by recorders that note what they were given and can
 * play the user's answer. Mail box, line table, window hooks and editor state are shared, so the
 * fixtures set them up and the tests reset what they change.
 */
#include "shell/mail_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "documents/pattern_save_load.h"
#include "documents/work_folders.h"
#include "machinewindow/output_extents.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/pattern_edit_fixture.h"
#include "quilt/pattern_points.h"
#include "shell/file_helpers.h"
#include "quilt/quilt_setup.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class MailBoxTest : public ::testing::Test {
 protected:
  MailBoxTest() {
    std::filesystem::create_directories(mailSegFilePath().parent_path());
    // Marks the first three rows with -1 and a length of 42, so a test can tell a row that was
    // read from one left untouched. Rows are counted from 1.
    for (std::int32_t r = 1; r <= 3; ++r) flatLines(r) = {-1, -1, -1, -1, -1, 42};
  }
  void TearDown() override {
    std::filesystem::remove(mailSegFilePath());
    forgetPattern();
  }
  // Binary mode keeps the carriage returns exactly as given on every platform.
  static void writeMail(const std::string& text) {
    std::ofstream(mailSegFilePath(), std::ios::binary) << text;
  }
};

TEST_F(MailBoxTest, ReadsFiveNumbersPerRowAfterTheCountLine) {
  // The count line says 5 but two rows follow, and the result is 2. The second row tries number
  // forms the reader must accept: an exponent, a missing leading zero, and -2.5E+3 for -2500.
  writeMail("5\r\n1.5 -0.25 3 4 255\r\n1E-05 .5 -2.5E+3 0 6579300\r\n");
  ASSERT_EQ(mailBox.readMailSegFile(flatLines), 2) << "the rows present count, not the count line";
  EXPECT_EQ(flatLines(1).x1, 1.5);
  EXPECT_EQ(flatLines(1).y1, -0.25);
  EXPECT_EQ(flatLines(1).colour, 255);
  EXPECT_EQ(flatLines(1).length, 42.0f) << "the sixth column is not carried";
  EXPECT_EQ(flatLines(2).x1, 1e-5);
  EXPECT_EQ(flatLines(2).y1, 0.5);
  EXPECT_EQ(flatLines(2).x2, -2500);
  EXPECT_EQ(flatLines(2).colour, 6579300);
  EXPECT_EQ(flatLines(3).x1, -1);
}

TEST_F(MailBoxTest, NoFileReadsNoRows) {
  std::filesystem::remove(mailSegFilePath());
  EXPECT_EQ(mailBox.readMailSegFile(flatLines), 0);
  EXPECT_EQ(flatLines(1).x1, -1);
}

TEST_F(MailBoxTest, ALineThatIsNotFiveNumbersRefusesTheWholeFile) {
  // Beyond a wrong number of fields, this refuses doubled or leading spaces, a decimal comma,
  // text, nan, a last number as large as 1e12, and an empty line.
  const char* const badRows[] = {"1 2 3 4",       "1 2 3 4 5 6", "1  2 3 4 5", "1 2 3 4 x",
                                 "1,5 2 3 4 5",   "nan 2 3 4 5", "1 2 3 4 1e12", "",
                                 " 1 2 3 4 5"};
  for (const char* bad : badRows) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    writeMail(std::string("2\r\n7 7 7 7 7\r\n") + bad + "\r\n");
    dialogs().expectMessage("Invalid Mail File", msgbox::kOk,
                            "Line 3 of the mail segment file is not five numbers. Nothing was "
                            "read.");
    EXPECT_EQ(mailBox.readMailSegFile(flatLines), kMailFileRefused);
    EXPECT_EQ(flatLines(1).x1, -1) << "nothing of the file reaches the table";
    dialogs().verifyAndReset();
  }
}

TEST_F(MailBoxTest, MoreRowsThanTheTableHoldsAreRefused) {
  std::string text = "500000\r\n";
  // Each row takes 11 bytes, nine characters and the line end, so 5.5 million bytes are reserved
  // once instead of growing step by step.
  text.reserve(text.size() + 500000 * 11);
  for (int i = 0; i < 500000; ++i) text += "0 0 0 0 0\r\n";
  writeMail(text);
  dialogs().expectMessage("Invalid Mail File", msgbox::kOk);
  EXPECT_EQ(mailBox.readMailSegFile(flatLines), kMailFileRefused);
  EXPECT_EQ(flatLines(1).x1, -1);
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

std::string mailFileText() { return readWholeFileForTest(mailSegFilePath()); }

TEST_F(MailBoxTest, WrittenRowsReadBackIntoTheSameColumns) {
  FlatLineTable& table = flatLines;
  table(1) = {1.5, -0.25, 3, 4, 255, 9};
  // 1e-5 is written as 1E-05, a form the reader takes back. The 9 in the sixth column does not
  // appear in the file.
  table(2) = {1e-5, 123456.789, -2500, 0, 6579300, 9};
  ASSERT_EQ(mailBox.writeMailSegFile(table, 2), mailSegFilePath().string());
  EXPECT_EQ(mailFileText(), "2\r\n1.5 -0.25 3 4 255\r\n1E-05 123456.789 -2500 0 6579300\r\n");
  // Clears both rows, so the values checked after reading can only have come from the file.
  table(1) = {0, 0, 0, 0, 0, 9};
  table(2) = {0, 0, 0, 0, 0, 9};
  ASSERT_EQ(mailBox.readMailSegFile(table), 2);
  EXPECT_EQ(table(1).x1, 1.5);
  EXPECT_EQ(table(1).y1, -0.25);
  EXPECT_EQ(table(2).y1, 123456.789);
  EXPECT_EQ(table(2).colour, 6579300);
}

TEST_F(MailBoxTest, AnEmptyTableWritesTheCountLineOnly) {
  ASSERT_FALSE(mailBox.writeMailSegFile(flatLines, 0).empty());
  EXPECT_EQ(mailFileText(), "0\r\n");
  EXPECT_EQ(mailBox.readMailSegFile(flatLines), 0);
  EXPECT_EQ(flatLines(1).x1, -1);
}

TEST_F(MailBoxTest, ACountBeyondTheTableIsRefusedAndLeavesNoFile) {
  // An old file is put there first, because a refused write must also remove what was there;
  // otherwise the next reader would take old lines for the new ones.
  writeMail("old");
  dialogs().expectMessage("Invalid Mail File", msgbox::kOk);
  EXPECT_EQ(mailBox.writeMailSegFile(flatLines, kMaxFlatLineCount + 1), "");
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
}

// What a receiving window saw while it was open; `answer` runs last, as the window's own work.
struct SeenByWindow {
  // The file text is recorded while the window is open, since the caller removes the file before
  // it returns. "(none)" stands for no file, as distinct from an empty one.
  std::string tu, from, attachment, file;
  int shown = 0;
  std::function<void()> answer = [] { mailBox.message = "CANCEL"; };
};

// The three receiving windows, recording what they see.
class RecordingWindows {
 public:
  RecordingWindows() {
    mailBox = {};
    // The returned function keeps a reference to a member of this object, so it must not be called
    // once the object is gone. The answer comes after the recording because it may change the mail
    // box.
    auto recorder = [](SeenByWindow& seen) {
      return [&seen] {
        ++seen.shown;
        seen.tu = mailBox.tu;
        seen.from = mailBox.from;
        seen.attachment = mailBox.attachment;
        seen.file = std::filesystem::exists(mailSegFilePath()) ? mailFileText() : "(none)";
        seen.answer();
      };
    };
    handOverWindows = {recorder(importExport), recorder(machine), recorder(editor)};
  }
  // Drops the functions that refer to the members below, before those members are destroyed.
  ~RecordingWindows() { handOverWindows = {}; }

  SeenByWindow importExport, machine, editor;
};

// The binary record file: golden bytes, the read back, the end and the refusals.
TEST_F(MailBoxTest, BinaryRecordsWriteLittleEndianAndReadBackUntilTheEnd) {
  const std::filesystem::path path = mailSegFilePath().parent_path() / "records.bin";
  Segment arc;
  // The arguments run start point, two handles, end point, while the record stores start, end and
  // then the handles.
  arc.makeSeg(2, 1.5, -0.25, 0.5, 0.75, 0.5, 0.75, 3, 4, 0x0102FF);
  MailBox coder;
  ASSERT_TRUE(coder.openMailFile(path, true));
  // Comes first because coordinates are stored as whole counts, multiplied by this number: 1.5
  // becomes 1500.
  EXPECT_TRUE(coder.writeMultiplier(1000));
  EXPECT_TRUE(coder.writeSegToFile(arc));
  Segment far = arc;
  // 3e6 times 1000 is 3e9, above the largest signed 32-bit value of 2147483647. The comparison
  // below also shows that the refused record leaves no bytes behind.
  far.Vx1 = 3e6f;  // 3e9 counts do not fit in 4 bytes
  EXPECT_FALSE(coder.writeSegToFile(far));
  EXPECT_TRUE(coder.writeByte(0xAB));
  coder.closeMailFile();
  EXPECT_FALSE(coder.writeByte(1)) << "no file is open";

  // Lowest byte first. The cast to unsigned makes the shift of a negative number well defined:
  // -250 becomes 06 FF FF FF.
  auto le4 = [](std::int32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += char((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
  };
  // The length is given because the second byte is zero and would otherwise end the string. Two
  // bytes of line type and nine numbers of four bytes make 38 in all.
  const std::string record = std::string("\x02\x00", 2) + le4(1500) + le4(-250) + le4(3000) +
                             le4(4000) + le4(500) + le4(750) + le4(500) + le4(750) +
                             le4(0x0102FF);
  ASSERT_EQ(record.size(), std::size_t(kMailRecordSize));
  EXPECT_EQ(readWholeFileForTest(path), le4(1000) + record + "\xAB");

  ASSERT_TRUE(coder.openMailFile(path, false));
  EXPECT_FALSE(coder.writeByte(1)) << "open for reading";
  // The multiplier must be read before the first record, in the order of writing. An empty string
  // from readBytesToSeg() means that a record was read.
  EXPECT_EQ(coder.readMultiplier(), 1000);
  Segment read;
  EXPECT_EQ(coder.readBytesToSeg(read), "");
  // These values are exact in a float, so they can be compared without a tolerance.
  const float expected[] = {1.5f, -0.25f, 3, 4, 0.5f, 0.75f, 0.5f, 0.75f};
  const float got[] = {read.Vx1, read.Vy1, read.Vx2, read.Vy2,
                       read.Hx1, read.Hy1, read.Hx2, read.Hy2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  EXPECT_EQ(read.linetype, 2);
  EXPECT_EQ(read.getColor(0), 0x0102FF);
  const Segment kept = read;
  // Only the 0xAB byte is left. The segment must keep its earlier values when the end is reported.
  EXPECT_EQ(coder.readBytesToSeg(read), kMailRecordEnd) << "one byte is no record";
  EXPECT_EQ(read.Vx1, kept.Vx1);
  coder.closeMailFile();

  // A multiplier below 1 is neither written nor taken when read.
  ASSERT_TRUE(coder.openMailFile(path, true));
  EXPECT_FALSE(coder.writeMultiplier(0));
  EXPECT_TRUE(coder.writeByte(0));
  coder.closeMailFile();
  ASSERT_TRUE(coder.openMailFile(path, false));
  // 0 is the answer when no usable multiplier is found, and it cannot be mistaken for a real one,
  // since those start at 1.
  EXPECT_EQ(coder.readMultiplier(), 0);
  coder.closeMailFile();
  EXPECT_FALSE(coder.openMailFile(path.parent_path() / "missing" / "x.bin", false));
}

// Joins the mail file fixture with the recording windows. The bases are built first, so the
// recorders are in place before the quilt is set up.
class MailHandOverTest : public MailBoxTest, public RecordingWindows {
 protected:
  MailHandOverTest() {
    initQuiltEditor();
    setupQuilt(0);
  }
};

TEST_F(MailHandOverTest, TheQuiltWindowsHandOversOfAQuiltWithoutPatterns) {
  sendToMachine();
  EXPECT_EQ(machine.shown, 1);
  EXPECT_EQ(machine.tu, "KESTRAVA");
  EXPECT_EQ(machine.from, "FARNOLIA");
  EXPECT_EQ(machine.attachment, "NO FILE");
  EXPECT_EQ(machine.file, "0\r\n");
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));

  // Puts a file in place to show that an import clears it away even when the window is cancelled,
  // as the default answer does.
  writeMail("1\r\n1 2 3 4 5\r\n");
  importPattern();
  EXPECT_EQ(importExport.shown, 1);
  EXPECT_EQ(importExport.tu, "IMPORT");
  EXPECT_EQ(importExport.from, "FARNOLIA");
  EXPECT_EQ(importExport.attachment, "NO FILE") << "an import leaves the attachment as it was";
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));

  dialogs().expectMessage("Select a Pattern", msgbox::kOk,
                          "You must select at least one pattern to export");
  exportPatterns();
  EXPECT_EQ(importExport.shown, 1) << "nothing to export opens no window";
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
}

TEST_F(MailHandOverTest, OnlyCodeFiveOpensThePatternEditor) {
  for (int code : {0, 4, 6}) openPatternEditor(code);
  EXPECT_EQ(editor.shown, 0);
  openPatternEditor(5);
  EXPECT_EQ(editor.shown, 1);
}

TEST_F(MailHandOverTest, AWindowNotBuiltSaysSoInsteadOfPretending) {
  // Empties the hooks that the fixture installed, so the send finds no window to run. The mail
  // file must still be cleaned up.
  handOverWindows = {};
  dialogs().expectMessage("Not Available", msgbox::kOk,
                          "The machine window is not available yet.");
  sendToMachine();
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

// Uses the pattern editor's fixture in place of the mail file one, so the folder for the mail file
// has to be created here.
class EditorHandOverTest : public PatternEditFixture, public RecordingWindows {
 protected:
  EditorHandOverTest() { std::filesystem::create_directories(mailSegFilePath().parent_path()); }

  // A square of 200 x 200 editor units drawn as four lines from (100, 200).
  static void drawSquare() {
    setPattern(pathThrough({{100, 200}, {300, 200}, {300, 400}, {100, 400}, {100, 200}}));
  }
};

TEST_F(EditorHandOverTest, ExportHandsThePatternOverInInches) {
  // The editor is still empty here, so the export must stop at the message, before a window opens
  // or a file is written.
  dialogs().expectMessage("Nothing to Export", msgbox::kOk,
                          "There is currently no pattern to export.");
  exportEditorPattern();
  EXPECT_EQ(importExport.shown, 0);
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));

  drawSquare();
  exportEditorPattern();
  EXPECT_EQ(importExport.shown, 1);
  EXPECT_EQ(importExport.tu, "EXPORT");
  EXPECT_EQ(importExport.from, "LINTAVO");
  EXPECT_EQ(importExport.attachment, "MAIL SEG FILE");
  const std::string colour = std::to_string(kPatternColour);
  // One hundred editor units make an inch: the first line, from (100, 200) to (300, 200), becomes
  // 1 2 3 2. Position is kept, not moved to the origin.
  EXPECT_EQ(importExport.file, "4\r\n1 2 3 2 " + colour + "\r\n3 2 3 4 " + colour +
                                   "\r\n3 4 1 4 " + colour + "\r\n1 4 1 2 " + colour + "\r\n");
}

TEST_F(EditorHandOverTest, SendToMachineMeasuresThePatternAndPointsTheDisplayBack) {
  drawSquare();
  Picture elsewhere(10, 10);
  // Points the display at another picture first, so the later check proves that the send sets it
  // back. Left as it was, it would refer to a local object that ends with this test.
  setFlattenDisplay(elsewhere, 0, 165);
  sendPatternToMachine();
  EXPECT_EQ(machine.shown, 1);
  EXPECT_EQ(machine.tu, "KESTRAVA");
  EXPECT_EQ(machine.from, "LINTAVO");
  EXPECT_EQ(machine.attachment, "MAIL SEG FILE");
  // The square is 200 units wide, which is 2 inches. The centre is 1, half that width, and not 2,
  // the middle of the place where it was drawn. Four joined lines count as one section.
  EXPECT_DOUBLE_EQ(outputAreaWidth, 2);
  EXPECT_DOUBLE_EQ(outputCentreX, 1);
  EXPECT_EQ(sectionCount, 1);
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
  EXPECT_EQ(flattenPicture, &picture);

  setPattern({});
  sendPatternToMachine();
  EXPECT_EQ(machine.attachment, "NO FILE");
  EXPECT_EQ(machine.file, "0\r\n");
}

// The pattern comes back through the program's temporary file, but keeps its own name, and a
// drawing not saved since its last change still counts as changed.
TEST_F(EditorHandOverTest, ACancelledImportBringsTheEditorsPatternBackUnmoved) {
  // Lets a name shown during the import reach the editor state, where the name of the temporary
  // file would replace Square.tpf if it were passed on.
  patternEditorHooks.showFileName = [](const std::string& name) {
    editorState.lblPatFileName = name;
  };
  // Noted before the square is drawn, so the drawing counts as unsaved. Reloading the pattern
  // after the import must not lose that.
  notePatternUnchanged();
  drawSquare();
  editorState.lblPatFileName = "Square.tpf";
  const std::vector<PlainLine> before = patternLines();
  importExport.answer = [] {
    setPattern(pathThrough({{0, 0}, {5, 5}}));  // the import window read a pattern over it
    importResultPath = dialogCancelAnswer;
  };
  importEditorPattern();
  EXPECT_EQ(importExport.tu, "IMPORT");
  EXPECT_EQ(importExport.from, "LINTAVO");
  EXPECT_EQ(patternLines(), before);
  EXPECT_EQ(openPatternAsIs, 0);
  EXPECT_EQ(editorState.lblPatFileName, "Square.tpf");
  EXPECT_TRUE(patternChangedSinceNoted());
  // The hooks are shared, so they are cleared before later tests run.
  patternEditorHooks = {};

  // The same answer is still installed and again draws its line over the editor, this time with no
  // pattern to bring back.
  setPattern({});
  importEditorPattern();
  EXPECT_EQ(segmentCount(), 0) << "an empty editor stays empty, whatever the window previewed";
  EXPECT_FALSE(std::filesystem::exists(tempPatternPath));
}

TEST_F(EditorHandOverTest, AnAcceptedImportLoadsTheImportedPattern) {
  setPattern(pathThrough({{10, 10}, {60, 10}, {60, 90}}));
  const std::string imported = workFolderPath("Patterns") + "imported.tpf";
  ASSERT_TRUE(writePatternFile(imported));
  const std::vector<PlainLine> importedLines = patternLines();
  // Replaces the pattern just saved, so finding its lines again proves that they were loaded from
  // the file.
  drawSquare();
  importExport.answer = [imported] {
    importResultPath = imported;
    flatLineCount = 2;
  };
  importEditorPattern();
  EXPECT_EQ(patternLines(), importedLines);
  EXPECT_EQ(selectedPatternPath, imported);
}

TEST_F(EditorHandOverTest, AnImportThatCannotKeepTheEditorsPatternDoesNotStart) {
  drawSquare();
  const std::vector<PlainLine> before = patternLines();
  const std::string kept = tempPatternPath;
  // The folder does not exist, so saving the editor's pattern fails. Without that copy a cancelled
  // import could not restore the drawing, so the window must not open.
  tempPatternPath = workFolderPath("no-such-folder") + "TempLintavo.tpf";
  dialogs().expectWarning("Save Pattern");
  importEditorPattern();
  // The path is shared, so it is put back as soon as the call returns.
  tempPatternPath = kept;
  EXPECT_EQ(importExport.shown, 0);
  EXPECT_EQ(patternLines(), before);
}

}  // namespace
}  // namespace farnolia
