// Screen files: the reader's record, the loader over a folder, the method-name rewrite.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontpanel/screen_files.h"
#include "common/text_file.h"
#include "platform/program_folder.h"
#include "sewing/method_names.h"
#include "shell/branding.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace field = screenfield;

// Checks how screen files become records at three levels: text parsed in memory, a folder loaded
// into the global kpScreens, and method names rewritten in a table. The parser cases build their
// text with this helper, which ends lines in CR LF, and look at one field or at the reported error
// line. The loader cases write real files and then inspect kpScreens, which the fixture empties
// around them. The rewrite works on a table of its own, so it needs no files.
std::string file(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A case names one field to compare, besides the handle. Middle text is built in file order:
// MIDDLETEXT0 replaces what was gathered, and other numbers append a line break and their text. So
// 0::A, 1::B gives "A\r\nB", 1::B, 0::A gives "A", and a lone MIDDLETEXT2 gives "\r\nB".
TEST(ScreenFileReader, BuildsTheRecord) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int handle;
    std::size_t field;
    std::string value;
  };
  const Case cases[] = {
      {"handle with blanks", {"HANDLE::  12  ", "ENDOFFILE"}, 12, field::kHandle, "12"},
      {"lower-case key ignored", {"HANDLE::3", "handle::4", "ENDOFFILE"}, 3, field::kHandle, "3"},
      {"middle text in line order", {"HANDLE::1", "MIDDLETEXT0::A", "MIDDLETEXT1::B", "ENDOFFILE"},
       1, field::kMiddleText, "A\r\nB"},
      {"MIDDLETEXT0 after starts again", {"HANDLE::1", "MIDDLETEXT1::B", "MIDDLETEXT0::A",
       "ENDOFFILE"}, 1, field::kMiddleText, "A"},
      {"middle line without 0", {"HANDLE::1", "MIDDLETEXT2::B", "ENDOFFILE"}, 1,
       field::kMiddleText, "\r\nB"},
      {"only the first :: separates", {"HANDLE::1", "HEADER::a::b", "ENDOFFILE"}, 1,
       field::kHeader, "a::b"},
      {"later line wins", {"HANDLE::1", "KEY3TEXT::x", "KEY3TEXT:: Multi-Point ", "ENDOFFILE"}, 1,
       field::keyText(3), "Multi-Point"},
      {"a bar stays in its field", {"HANDLE::1", "KEY1TEXT::a|b", "ENDOFFILE"}, 1,
       field::keyText(1), "a|b"},
      {"enable default", {"HANDLE::1", "KEY1TEXT::a|b", "ENDOFFILE"}, 1, field::enable(8), "1"},
      {"invert default", {"HANDLE::1", "ENDOFFILE"}, 1, field::invert(1), "0"},
      {"enable from the file", {"HANDLE::1", "ENABLE3::0", "ENDOFFILE"}, 1, field::enable(3), "0"},
      {"BITMAPFILE ignored", {"HANDLE::1", "BITMAPFILE::x.bmp", "ENDOFFILE"}, 1, field::kBitmap,
       ""},
      {"empty lines skipped, rest unread", {"", "HANDLE::200", "", "ENDOFFILE", "FOOTER::late"},
       200, field::kFooter, ""},
      {"file name in field 0", {"HANDLE::0", "ENDOFFILE"}, 0, field::kFileName, "s.txt"},
      {"LF line ends", {"HANDLE::7\nSCREENMODE::TEXT3\nENDOFFILE"}, 7, field::kScreenMode, "TEXT3"},
  };
  for (const Case& c : cases) {
    const ScreenFileResult result = parseScreenFile(file(c.lines), "s.txt");
    // The record is dereferenced below, so a refusal has to end the test here, with the parser's
    // reason in the message.
    ASSERT_TRUE(result.record.has_value()) << c.what << ": " << result.error.reason;
    EXPECT_EQ(result.handle, c.handle) << c.what;
    EXPECT_EQ((*result.record)[c.field], c.value) << c.what;
  }
}

// Lines count from 1, and 0 means that no line can be blamed, as when the handle is missing
// altogether or the file is empty. A missing ENDOFFILE is reported at the last line read, which is
// 2 for a file of two lines.
TEST(ScreenFileReader, RefusesBadFilesWithTheLine) {
  struct Case {
    const char* what;
    // Raw bytes and not a list of lines, because the empty file must hold nothing at all, while
    // the helper would add a line end even to one empty line.
    std::string bytes;
    int line;
  };
  const Case cases[] = {
      {"no ENDOFFILE", file({"HANDLE::1", "HEADER::x"}), 2},
      {"ENDOFFILE with a blank", file({"HANDLE::1", "ENDOFFILE "}), 2},
      {"line without ::", file({"HANDLE::1", "HEADER x", "ENDOFFILE"}), 2},
      {"only ENDOFFILE", file({"ENDOFFILE"}), 0},
      {"handle not a number", file({"SCREENMODE::TEXT3", "HANDLE::twelve", "ENDOFFILE"}), 2},
      {"handle above 200", file({"HANDLE::201", "ENDOFFILE"}), 1},
      {"handle below 0", file({"HANDLE::-1", "ENDOFFILE"}), 1},
      {"empty file", "", 0},
  };
  for (const Case& c : cases) {
    const ScreenFileResult result = parseScreenFile(c.bytes, "bad.txt");
    EXPECT_FALSE(result.record.has_value()) << c.what;
    EXPECT_EQ(result.error.fileName, "bad.txt") << c.what;
    EXPECT_EQ(result.error.line, c.line) << c.what;
    EXPECT_FALSE(result.error.reason.empty()) << c.what;
  }
}

class ScreenLoader : public ::testing::Test {
 protected:
  // kpScreens is global, so screens from another test would make the checks for absent screens
  // fail.
  void SetUp() override { kpScreens = {}; }
  void TearDown() override { kpScreens = {}; }
  TempFolder folder;
};

TEST_F(ScreenLoader, TakesTheGoodTxtFilesInOrderAndSkipsBadOnes) {
  folder.write("a.txt", file({"HANDLE::5", "HEADER::from a", "ENDOFFILE"}));
  folder.write("b.txt", file({"HANDLE::5", "HEADER::from b", "ENDOFFILE"}));
  folder.write("bad.txt", file({"HANDLE::6", "HEADER::no end"}));
  folder.write("c.TXT", file({"HANDLE::7", "ENDOFFILE"}));
  folder.write("temp.txt", file({"HANDLE::8", "ENDOFFILE"}));
  folder.write("d.txt.bak", file({"HANDLE::9", "ENDOFFILE"}));
  folder.write("dir.txt/inner.txt", file({"HANDLE::10", "ENDOFFILE"}));
  folder.write("main.txt", file({"HANDLE::12", "HEADER::Kestrava Main", "ENDOFFILE"}));
  kpScreens[100] = ScreenRecord{};  // kept: no file gives screen 100

  const ScreenLoadReport report = loadScreenFolder(folder.path());

  EXPECT_EQ(report.loaded, 3);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(describeScreenFileError(report.errors[0]),
            "bad.txt, line 2: the file ends before ENDOFFILE");
  // Asserted before the record is dereferenced, since an absent screen is an empty optional.
  ASSERT_TRUE(kpScreens[5]);
  EXPECT_EQ((*kpScreens[5])[field::kHeader], "from b");
  for (int absent : {6, 7, 8, 9, 10}) EXPECT_FALSE(kpScreens[absent]) << absent;
  EXPECT_TRUE(kpScreens[100]);
  ASSERT_TRUE(kpScreens[12]);
  // The product name in a header is replaced by brandingTitle during loading, so the expected text
  // is built from that variable and not written out.
  EXPECT_EQ((*kpScreens[12])[field::kHeader], brandingTitle + " Main");
}

TEST_F(ScreenLoader, StartUpReportsEachBadFileOnce) {
  const std::filesystem::path resources = programFolder() / "supt" / "Resources";
  std::filesystem::create_directories(resources);
  writeTextLines(resources / "good.txt", {"HANDLE::3", "ENDOFFILE"});
  writeTextLines(resources / "broken.txt", {"HANDLE::300", "ENDOFFILE"});
  // The answer has to be scripted before the load that raises the message. One message is expected
  // for two loads, and the count below confirms that the second stayed silent.
  dialogs().expectMessage("Screen Files", msgbox::kOk);

  loadScreenTable();
  loadScreenTable();  // as the full opening of the boards does

  ASSERT_EQ(dialogs().asked().size(), 1u);
  EXPECT_NE(dialogs().asked()[0].prompt.find("broken.txt, line 1"), std::string::npos);
  EXPECT_TRUE(kpScreens[3]);
  // These files lie under the program folder and not in the fixture's TempFolder, so the test has
  // to remove them itself.
  std::filesystem::remove_all(resources);
}

// A name is replaced at the first key that carries it: on screen 24 both keys 2 and 5 say "Skew",
// and key 2 alone changes. Screen 36 fixes the order of the replacements. "Stretch" must become
// "Scale" before "Skew" becomes "Stretch"; the other way round, key 3 would be the first "Stretch"
// found and would end as "Scale". Screen 31 shows that a screen outside the rewrite keeps its
// labels.
TEST(MethodNames, RewriteTheFirstOccurrenceInKeyOrder) {
  struct Case {
    int screen;
    std::vector<std::pair<int, std::string>> keys;  // key, label before
    std::vector<std::pair<int, std::string>> after;
  };
  const Case cases[] = {
      {20,
       {{1, "Single Point"}, {3, "Rectangle"}, {5, "Tilted Rectangle"}, {6, "Quadrilateral"},
        {7, "Multi-Point"}},
       {{1, "One Point"}, {3, "Block"}, {5, "Tilted Block"}, {6, "Four Points"},
        {7, "Multi-Point"}}},
      {36, {{3, "Skew"}, {6, "Stretch"}}, {{3, "Stretch"}, {6, "Scale"}}},
      {24, {{2, "Skew"}, {5, "Skew"}}, {{2, "Stretch"}, {5, "Skew"}}},
      {18, {{1, "Center"}, {5, "Border Only"}}, {{1, "Center"}, {5, "Border Only"}}},
      {31, {{6, "Skew"}}, {{6, "Skew"}}},
  };
  for (const Case& c : cases) {
    ScreenTable table;
    ScreenRecord record;
    // Just the labels of the case are filled in; the other fields of the record stay empty.
    for (const auto& [key, label] : c.keys) record[field::keyText(key)] = label;
    table[static_cast<std::size_t>(c.screen)] = record;
    applyMethodNames(table);
    for (const auto& [key, label] : c.after) {
      EXPECT_EQ((*table[static_cast<std::size_t>(c.screen)])[field::keyText(key)], label)
          << "screen " << c.screen << " key " << key;
    }
  }
}

}  // namespace
}  // namespace farnolia
