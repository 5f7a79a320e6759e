#include "documents/copyright_notes.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "documents/document_fixture.h"
#include "documents/frm_add_copyright.h"
#include "documents/pattern_file.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/modal.h"
#include "shell/file_helpers.h"

namespace farnolia {
namespace {

class CopyrightTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The text is global, so notes left by an earlier test would otherwise stand in front of the
    // ones gathered here.
    copyrightText.clear();
  }

  // A file that ends in a header block holding the note.
  std::string notedFile(const std::string& name, const std::string& note) {
    // The count line is 0, so the file has a note but no segments. The blanks inside the tags are
    // not part of the note: the tests expect it back without them.
    return scratch.write(name, "\"VX PATTERN FORMAT 5.2\"\r\n\"0\"\r\n\r\n<HEADER> " + note +
                                   " </HEADER>\r\n")
        .string();
  }
};

// A block with a pattern counts if it is selected; if no selected block has a pattern, each block
// with a pattern counts. Notes follow in column order with a dashed line between them, and a
// repeated pattern repeats its note. A counted file without a note adds neither text nor a dashed
// line.
TEST_F(CopyrightTest, QuiltNotesComeFromTheBlocksThatCount) {
  const std::string a = notedFile("a.tpf", "Design A");
  const std::string b = notedFile("b.tpf", "Design B\r\nline 2");
  const std::string plain = scratch.write("plain.tpf", "\"VX PATTERN FORMAT 5.2\"\r\n").string();
  struct Block2 {
    std::string pattern;
    int selected;
  };
  struct Row {
    const char* what;
    std::vector<Block2> blocks;  // column 0..3 of one row
    // The rows agree with a sum of 1 for a selected block, 2 for a block with a pattern and 4 for
    // a block that is both. The fourth row has all three, so 1 + 2 + 4 = 7; the third has the
    // first two on different blocks, so 3.
    std::int16_t state;
    std::string notes;
  };
  const std::string sep = "----------------------------------";
  const std::vector<Row> rows = {
      {"no pattern anywhere", {{"", 1}, {"", 0}, {"", 0}, {"", 0}}, 1, kNoCopyrights},
      {"same pattern twice", {{a, 0}, {a, 0}, {"", 0}, {"", 0}}, 2,
       "Design A\r\n" + sep + "\r\nDesign A"},
      {"selected blocks without patterns: all count", {{a, 0}, {"", 1}, {b, 0}, {plain, 0}}, 3,
       "Design A\r\n" + sep + "\r\nDesign B\r\nline 2"},
      {"a selected pattern: only selected count", {{a, 0}, {b, 1}, {"", 1}, {plain, 1}}, 7,
       "Design B\r\nline 2"},
      {"patterns without notes", {{plain, 0}, {"", 0}, {"", 0}, {"", 0}}, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    makeQuilt(4, 1, 10, 10);
    for (int c = 0; c < 4; ++c) {
      blockGrid(c, 0).Pattern = row.blocks[c].pattern;
      blockGrid(c, 0).Selected = static_cast<std::uint8_t>(row.blocks[c].selected);
    }
    EXPECT_EQ(quiltPatternState(), row.state);
    // The text is not cleared between rows, so collecting has to replace what the row before left,
    // where gatherCopyright appends.
    collectQuiltCopyrights();
    EXPECT_EQ(copyrightText, row.notes);
  }
}

TEST_F(CopyrightTest, GatheringAppendsAfterALineBreak) {
  gatherCopyright(notedFile("a.tpf", "A"));
  // A missing file must leave no trace: if it added its line break, the result would be A, an
  // empty line and B.
  gatherCopyright((scratch / "missing.tpf").string());
  gatherCopyright(notedFile("b.tpf", "B"));
  EXPECT_EQ(copyrightText, "A\r\nB");
}

// The marks go around each line of the note, not around the note as a whole, so an empty line in
// TAP still becomes a pair of brackets. CSV and XY have no comment marks and give nothing, as do
// an empty text and the kNoCopyrights placeholder.
TEST(CopyrightMarks, CommentLinesPerFormat) {
  struct Row {
    const char* format;
    std::string notes;
    std::string lines;
  };
  const std::vector<Row> rows = {
      {"PKF", "A\r\nB", "*A\r\n*B"},
      {"TAP", "A\r\n\r\nB", "(A)\r\n()\r\n(B)"},
      {"QLI", "A", "NO INFO A"},
      {"TXT", "A", "\"A"},
      {"CSV", "A", ""},
      {"XY", "A", ""},
      {"PKF", "", ""},
      {"PKF", kNoCopyrights, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + row.notes);
    copyrightText = row.notes;
    setCopyrightDelimiters(row.format);
    EXPECT_EQ(copyrightCommentLines(), row.lines);
  }
}

// Outer blanks go first, then the marks, then blanks inside them; in TAP, text after the closing
// bracket is dropped too. A line with nothing left adds nothing, not even a line break. Machine
// commands and lines with framing words are skipped: a closing header tag inside a note would
// clash with the one that ends the block in a pattern file.
TEST(CopyrightMarks, ImportedLinesLoseTheirMarks) {
  struct Row {
    const char* format;
    std::string line;
    std::string gathered;  // copyrightText afterwards, starting from "old"
  };
  const std::vector<Row> rows = {
      {"TAP", "  (Design by X) tail ", "old\r\nDesign by X"},
      {"TAP", "(", "old"},
      {"TAP", "M215(Needle Up mode)", "old"},
      {"TXT", "\"  quoted rest  ", "old\r\nquoted rest"},
      {"PKF", "* Pat by Y", "old\r\nPat by Y"},
      {"CSV", " any line ", "old\r\nany line"},
      {"TAP", "(END OF VIDAROZ)", "old"},
      {"PKF", "*</HEADER> trick", "old"},
      {"TXT", "\"kt pattern end", "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    copyrightText = "old";
    setCopyrightDelimiters(row.format);
    std::string line = row.line;
    takeCopyrightLine(line);
    EXPECT_EQ(copyrightText, row.gathered);
  }
}

// DXF text is pairs of lines, a group code and its value: 10 is x, 20 is y, 40 the text height and
// 1 the text. The lowest line stands 0.3 above the given top and each line above it 0.15 higher,
// so three lines over a top of 2 stand at 2.6, 2.45 and 2.3.
TEST(CopyrightMarks, DxfEntitiesStandAboveTheDrawing) {
  copyrightText = "One";
  EXPECT_EQ(writeDxfCopyright(2, -1.5),
            "0\r\nTEXT\r\n6\r\nHIDDEN\r\n10\r\n-1.5\r\n20\r\n2.3\r\n40\r\n.1\r\n1\r\nOne\r\n7\r\n"
            "ARIAL");
  copyrightText = "A\r\nB\r\nC";
  const std::string three = writeDxfCopyright(2, 0);
  std::vector<std::string> heights;
  for (std::size_t at = three.find("\r\n20\r\n"); at != std::string::npos;
       at = three.find("\r\n20\r\n", at + 1)) {
    // The match covers a line break, the code 20 and another line break, six characters in all;
    // the y value runs from there to the next line break.
    heights.push_back(three.substr(at + 6, three.find("\r\n", at + 6) - at - 6));
  }
  EXPECT_EQ(heights, (std::vector<std::string>{"2.6", "2.45", "2.3"}));
  copyrightText = kNoCopyrights;
  EXPECT_EQ(writeDxfCopyright(2, 0), "");
}

// Runs the copyright dialog: types the text into the entry box and presses the button.
void answerDialog(const std::string& typed, const char* button,
                  std::vector<std::string>* upperBox = nullptr) {
  // The hook runs later, while the dialog is up, so it has to be set before the call that opens
  // the dialog. It captures copies because the typed text may be a temporary that is gone by then;
  // the vector behind upperBox is only pointed to and must live until the dialog closes.
  onModalShown("frmAddCopyright", [=](QWidget& w) {
    auto* upper = w.findChild<QPlainTextEdit*>("txtNewPatternCopyright");
    if (upperBox) upperBox->push_back(upper->toPlainText().toStdString());
    w.findChild<QPlainTextEdit*>("txtCopyrightInfo")->setPlainText(QString::fromStdString(typed));
    w.findChild<QPushButton*>(button)->click();
  });
}

class AddCopyrightTest : public CopyrightTest {
 protected:
  void SetUp() override {
    CopyrightTest::SetUp();
    installCopyrightDialog();
    copyrightAddMode = true;
  }
  void TearDown() override {
    // Without this a hook would still answer a dialog opened by a later test.
    clearModalHooks();
    CopyrightTest::TearDown();
  }
};

// The upper box shows the notes so far. OK joins the new text with an empty line between, where
// gathering uses a single line break. The save question is answered No, so no file dialog follows.
TEST_F(AddCopyrightTest, OkAppendsAfterAnEmptyLineAndOffersTheSave) {
  copyrightText = "A";
  std::vector<std::string> upper;
  answerDialog("B", "cmdOK", &upper);
  dialogs().expectMessage(brandingTitle, msgbox::kNo, "Do you wish to save this pattern now?");
  addCopyright();
  EXPECT_EQ(upper, std::vector<std::string>{"A"});
  EXPECT_EQ(copyrightText, "A\r\n\r\nB");
  EXPECT_EQ(copyrightDialogResult, "add");
}

TEST_F(AddCopyrightTest, CancelChangesNothingAndAsksNothing) {
  copyrightText = "A";
  answerDialog("B", "cmdCancel");
  addCopyright();
  EXPECT_EQ(copyrightText, "A");
  EXPECT_TRUE(dialogs().asked().empty());
}

// One framing line refuses the whole entry, including the harmless line before it.
TEST_F(AddCopyrightTest, AFramingLineIsRefusedAndTheDialogStaysOpen) {
  copyrightText = "A";
  onModalShown("frmAddCopyright", [](QWidget& w) {
    w.findChild<QPlainTextEdit*>("txtCopyrightInfo")->setPlainText("mine\nEND OF VIDAROZ");
    w.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_TRUE(w.isVisible());
    // The refused OK left the dialog open, so the hook has to cancel it or addCopyright would not
    // return.
    w.findChild<QPushButton*>("cmdCancel")->click();
  });
  dialogs().expectMessage("Add Copyright", msgbox::kOk);
  addCopyright();
  EXPECT_EQ(copyrightText, "A");
}

// A name already in use is not overwritten: a message appears and the file dialog comes back until
// a fresh name is given. The replies are queued in the order in which the questions come up.
TEST_F(AddCopyrightTest, SavingTakesANewNameAndCarriesTheNoteInTheFile) {
  Segment line;
  line.Vx2 = 100;
  line.Vy2 = 50;
  line.linetype = ltLine;
  adjustSegmentCount(0);
  adjustSegmentCount(1);
  patternSegment(0) = line;
  const std::string taken = scratch.write("taken.tpf", "keep").string();
  const std::string fresh = (scratch / "fresh.tpf").string();
  answerDialog("Mine\nline 2", "cmdOK");
  dialogs()
      .expectMessage(brandingTitle, msgbox::kYes, "Do you wish to save this pattern now?")
      .expectSaveFile(taken)
      .expectMessage(brandingTitle, msgbox::kOk)
      .expectSaveFile(fresh);
  copyrightText.clear();
  addCopyright();
  EXPECT_EQ(readWholeFileForTest(taken), "keep");
  // The line break typed in the box is stored as a carriage return and line feed, and no empty
  // line comes first because there was no earlier note.
  EXPECT_EQ(readCopyright(fresh), "Mine\r\nline 2");
  EXPECT_TRUE(fileExists(fresh + ".bmp"));
  EXPECT_EQ(editorState.lblPatFileName, "fresh.tpf");
  // Emptied first, so that the segment checked below can only come from the saved file.
  adjustSegmentCount(0);
  ASSERT_EQ(readPatternFile(fresh), 1);
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(patternSegment(0).Vx2, 100);
}

TEST_F(AddCopyrightTest, CancelOnTheNewNameMessageSavesNothing) {
  adjustSegmentCount(0);
  adjustSegmentCount(1);
  patternSegment(0).linetype = ltLine;
  patternSegment(0).Vx2 = 10;
  const std::string taken = scratch.write("taken.tpf", "keep").string();
  editorState.lblPatFileName = "before.tpf";
  answerDialog("Mine", "cmdOK");
  dialogs()
      .expectMessage(brandingTitle, msgbox::kYes, "Do you wish to save this pattern now?")
      .expectSaveFile(taken)
      .expectMessage(brandingTitle, msgbox::kCancel);
  addCopyright();
  // Stops here if nothing was asked, since back() on an empty list is undefined. The three
  // questions are whether to save, the file name and the message about the name in use.
  ASSERT_EQ(dialogs().asked().size(), 3u);
  EXPECT_EQ(msgbox::buttonsOf(dialogs().asked().back().style), msgbox::kOkCancel);
  EXPECT_EQ(readWholeFileForTest(taken), "keep");
  EXPECT_EQ(editorState.lblPatFileName, "before.tpf");
}

TEST(CopyrightDialogModes, DisplayModesShowTheNotesWithoutCancel) {
  struct Row {
    const char* mode;
    std::string shown;
    const char* caption;
  };
  // The same note stands for each row, so an empty box in the emptyquilt and none rows comes from
  // the mode and not from missing text.
  copyrightText = "Note";
  const std::vector<Row> rows = {{"showquilt", "Note", "Copyrighted Patterns "},
                                 {"emptyquilt", "", "Copyrighted Patterns "},
                                 {"show", "Note", "Copyrighted Pattern(s) "},
                                 {"none", "", "No Copyrights"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    loadCopyrightDialog();
    setupCopyrightDialog(row.mode);
    EXPECT_EQ(copyrightDialog.txtCopyrightInfo, row.shown);
    EXPECT_EQ(copyrightDialog.Caption, row.caption);
    EXPECT_FALSE(copyrightDialog.cancelVisible);
    EXPECT_EQ(copyrightDialog.infoTop, 120);
  }
}

}  // namespace
}  // namespace farnolia
