#include "shell/mail_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pattern/flat_lines.h"
#include "quilt/quilt_setup.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class MailBoxTest : public ::testing::Test {
 protected:
  MailBoxTest() {
    std::filesystem::create_directories(mailSegFilePath().parent_path());
    for (std::int32_t r = 1; r <= 3; ++r) flatLines(r) = {-1, -1, -1, -1, -1, 42};
  }
  static void writeMail(const std::string& text) {
    std::ofstream(mailSegFilePath(), std::ios::binary) << text;
  }
};

TEST_F(MailBoxTest, ReadsFiveNumbersPerRowAfterTheCountLine) {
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
  table(2) = {1e-5, 123456.789, -2500, 0, 6579300, 9};
  ASSERT_EQ(mailBox.writeMailSegFile(table, 2), mailSegFilePath().string());
  EXPECT_EQ(mailFileText(), "2\r\n1.5 -0.25 3 4 255\r\n1E-05 123456.789 -2500 0 6579300\r\n");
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
  writeMail("old");
  dialogs().expectMessage("Invalid Mail File", msgbox::kOk);
  EXPECT_EQ(mailBox.writeMailSegFile(flatLines, kMaxFlatLineCount + 1), "");
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
}

// What a receiving window saw while it was open.
struct SeenByWindow {
  std::string tu, from, attachment, file;
  int shown = 0;
};

class MailHandOverTest : public MailBoxTest {
 protected:
  MailHandOverTest() {
    initQuiltEditor();
    setupQuilt(0);
    mailBox = {};
    auto recorder = [](SeenByWindow& seen) {
      return [&seen] {
        ++seen.shown;
        seen.tu = mailBox.tu;
        seen.from = mailBox.from;
        seen.attachment = mailBox.attachment;
        seen.file = std::filesystem::exists(mailSegFilePath()) ? mailFileText() : "(none)";
        mailBox.message = "CANCEL";
      };
    };
    handOverWindows = {recorder(importExport), recorder(machine), recorder(editor)};
  }
  ~MailHandOverTest() override { handOverWindows = {}; }

  SeenByWindow importExport, machine, editor;
};

TEST_F(MailHandOverTest, TheQuiltWindowsHandOversOfAQuiltWithoutPatterns) {
  sendToMachine();
  EXPECT_EQ(machine.shown, 1);
  EXPECT_EQ(machine.tu, "KESTRAVA");
  EXPECT_EQ(machine.from, "FARNOLIA");
  EXPECT_EQ(machine.attachment, "NO FILE");
  EXPECT_EQ(machine.file, "0\r\n");
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));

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
  handOverWindows = {};
  dialogs().expectMessage("Not Available", msgbox::kOk,
                          "The machine window is not available yet.");
  sendToMachine();
  EXPECT_FALSE(std::filesystem::exists(mailSegFilePath()));
}

}  // namespace
}  // namespace farnolia
