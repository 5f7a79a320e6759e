// The screen maker's files: the whole file written from the boxes and read back, the reading
// rules and refusals, and the handle a save gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontpanel/screen_files.h"
#include "frontpanel/screen_maker_files.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Tests the round trip between the maker's form and a screen file, then the naming and numbering
// that a save adds. A filled form is written, compared with a stored file and read back both by
// the maker and by the run-time reader. Later tests compare the whole folder and the form before
// and after a call, so that a refusal proves it touched neither. The helpers build file text, a
// sample form and a snapshot of a folder.
std::string file(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The smallest text the run-time reader accepts: a handle and the end mark.
std::string screenFile(int handle) {
  return file({"HANDLE::" + std::to_string(handle), "ENDOFFILE"});
}

// Every entry of a folder with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory is listed
  // in.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = readWholeFileForTest(entry.path());
  }
  return contents;
}

// Indexes here count from 0 while the file counts from 1: keys[3] is written as KEY4, and
// enable[2] as ENABLE3. The "::" inside a middle line checks that a value may contain the
// separator.
ScreenForm filledForm() {
  ScreenForm form;
  form.handle = "9";
  form.screenName = "Main Menu.txt";
  form.mode = ScreenMode::text3;
  form.backColor = "Blue";
  form.keys[0] = {"Start Sewing", "Sewing.txt", "startSewing"};
  form.keys[1] = {"Ruler", "Ruler.txt", ""};
  form.keys[3] = {"Exit", "", "exitFrontPanel"};
  form.middle[5] = "ratio 1::2";
  form.header = "Main Menu";
  form.footer = "Choose a key";
  form.enable[2] = false;
  form.invert[2] = true;
  return form;
}

TEST(ScreenMakerFiles, WritesTheWholeFileAndReadsItBackIntoTheSameBoxes) {
  TempFolder folder;
  const ScreenForm form = filledForm();
  ASSERT_EQ(saveScreenFile(folder.path(), "Main Menu.txt", form), "");
  // The byte comparison pins the layout itself. Writing and reading back alone would still pass if
  // writer and reader changed together.
  const fs::path golden =
      fs::path(FARNOLIA_SOURCE_DIR) / "tests/fixtures/frontpanel/screen_maker_main_menu.txt";
  EXPECT_EQ(readWholeFileForTest(folder / "Main Menu.txt"), readWholeFileForTest(golden));

  ScreenForm read;
  // The form starts with other contents, so equality below shows that loading replaced them.
  read.header = "left over";
  read.mode = ScreenMode::bitmap;
  ASSERT_FALSE(loadScreenIntoForm(folder / "Main Menu.txt", read).has_value());
  EXPECT_EQ(read, form);

  // The run-time reader takes what the maker writes.
  const ScreenFileResult runtime = readScreenFile(folder.path(), "Main Menu.txt");
  ASSERT_TRUE(runtime.record.has_value()) << describeScreenFileError(runtime.error);
  EXPECT_EQ(runtime.handle, 9);
  EXPECT_EQ((*runtime.record)[screenfield::keyProc(4)], "exitFrontPanel");
  EXPECT_EQ((*runtime.record)[screenfield::enable(3)], "0");
  EXPECT_EQ(fs::directory_iterator(folder.path())->path().filename(), "Main Menu.txt");
}

// Loading resets the boxes before it fills them, but header, footer, handle and mode keep their
// old values unless the file sets them. A refused file must leave the form as it was. Flags are
// read as numbers, so " 0.2 " comes out as off, while 2 is refused.
TEST(ScreenMakerFiles, ReadsEachLineIntoItsBoxOrRefusesTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool refused;
    // Left empty in the refused cases, where it is not called; calling an empty std::function
    // would throw.
    std::function<bool(const ScreenForm&)> holds;
  };
  const Case cases[] = {
      {"value after the first ::, blanks dropped", {"KEY2PROC::  a::b", "ENDOFFILE"}, false,
       [](const ScreenForm& f) { return f.keys[1].proc == "a::b"; }},
      {"header trimmed", {"HEADER::  Title  ", "ENDOFFILE"}, false,
       [](const ScreenForm& f) { return f.header == "Title"; }},
      {"flag read as a number", {"ENABLE3:: 0.2 ", "INVERT8::1", "ENDOFFILE"}, false,
       [](const ScreenForm& f) { return !f.enable[2] && f.invert[7]; }},
      {"middle line by its number", {"MIDDLETEXT11::last", "MIDDLETEXT0::first", "ENDOFFILE"},
       false, [](const ScreenForm& f) { return f.middle[0] == "first" && f.middle[11] == "last"; }},
      {"unknown mode changes nothing", {"SCREENMODE::TEXT9", "ENDOFFILE"}, false,
       [](const ScreenForm& f) { return f.mode == ScreenMode::text2; }},
      {"boxes emptied, header, footer, handle and mode kept",
       {"SCREENNAME::Other", "Key1TEXT::lower case", "ENDOFFILE"}, false,
       [](const ScreenForm& f) {
         // The file holds nothing usable for these boxes: "Key1TEXT" has the wrong case, and the
         // screen name comes from the file name, not from its SCREENNAME line. So backColor goes
         // from "Red" to "None" and enable[1] from off back to on, while the old header, footer
         // and handle remain.
         return f.keys[0].text.empty() && f.header == "old header" && f.footer == "old footer" &&
                f.handle == "4" && f.screenName == "s.txt" && f.backColor == "None" &&
                f.enable[1] && !f.invert[1] && f.bitmapFile == ".bmp";
       }},
      {"lines after ENDOFFILE unread", {"ENDOFFILE", "HEADER::late"}, false,
       [](const ScreenForm& f) { return f.header == "old header"; }},
      {"no ENDOFFILE", {"HEADER::x"}, true, {}},
      {"ENDOFFILE with a blank", {"HEADER::x", "ENDOFFILE "}, true, {}},
      {"line without ::", {"HEADER", "ENDOFFILE"}, true, {}},
      {"flag neither 0 nor 1", {"ENABLE2::2", "ENDOFFILE"}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ScreenForm form;
    // These values differ from the defaults, so that a box that was kept can be told from one that
    // was reset.
    form.handle = "4";
    form.mode = ScreenMode::text2;
    form.header = "old header";
    form.footer = "old footer";
    form.keys[1].text = "old key";
    form.backColor = "Red";
    form.enable[1] = false;
    const ScreenForm before = form;
    const std::optional<ScreenFileError> error =
        loadScreenIntoForm(folder.write("s.txt", file(c.lines)), form);
    EXPECT_EQ(error.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(form, before);
      EXPECT_GT(error->line, 0);
    } else {
      EXPECT_TRUE(c.holds(form));
    }
  }
  ScreenForm form;
  // A file that cannot be opened is reported like a bad one.
  EXPECT_TRUE(loadScreenIntoForm("/no/such/folder/x.txt", form).has_value());
}

// Folders up to the last slash or backslash are dropped, blanks trimmed, and an ending of .txt in
// any case becomes lower-case ".txt". A bare ".txt" has no name before its ending, so it is taken
// as the name itself and gives ".txt.txt". Refused are names with nothing left, "..", and "temp"
// in any case, which the folder loader skips.
TEST(ScreenMakerFiles, TypedNamesBecomeScreenFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Main Menu", "Main Menu.txt"},   {"Main Menu.txt", "Main Menu.txt"},
      {"Main.TXT", "Main.txt"},         {"C:\\screens\\Ruler.txt", "Ruler.txt"},
      {"/home/x/../Ruler", "Ruler.txt"}, {"  Idle  ", "Idle.txt"},
      {"", nullptr},                     {"  ", nullptr},
      {"..", nullptr},                   {"a/..", nullptr},
      {"dir/", nullptr},                 {"temp", nullptr},
      {"TEMP.TXT", nullptr},             {".txt", ".txt.txt"},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    const ScreenFileName name = screenFileNameOf(typed);
    // A null pointer in the table marks a name that must be refused, and a refusal must give its
    // reason.
    if (expected == nullptr) {
      EXPECT_FALSE(name.name.has_value());
      EXPECT_FALSE(name.refusal.empty());
    } else {
      EXPECT_EQ(name.name.value_or("(refused)"), expected);
    }
  }
}

// A known name keeps its handle; a new one gets the highest handle plus one, so 3, 12 and 5 give
// 13, and an empty folder gives 1. Names match without regard to case, and the spelling on disk is
// kept, but an exact match goes first. That case needs a file system that can hold Main.txt and
// main.txt side by side.
TEST(ScreenMakerFiles, SaveGivesTheHandleOfTheNameOrTheNextOne) {
  struct Case {
    const char* what;
    std::map<std::string, int> files;
    const char* typed;
    const char* written;
    int handle;
  };
  const Case cases[] = {
      {"new name after 3, 12, 5", {{"a.txt", 3}, {"b.txt", 12}, {"c.txt", 5}}, "New", "New.txt",
       13},
      {"existing name in another case", {{"main.txt", 7}, {"x.txt", 20}}, "Main.txt", "main.txt",
       7},
      {"the exact name wins", {{"Main.txt", 4}, {"main.txt", 7}}, "main.txt", "main.txt", 7},
      {"empty folder", {}, "First", "First.txt", 1},
      {"other files do not count", {{"notes.TXT", 0}, {"a.txt", 2}}, "b", "b.txt", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    for (const auto& [name, handle] : c.files) {
      // A file without the lower-case ending gets text that lacks ENDOFFILE and has a high handle,
      // so taking it into account would either refuse the save or give 100 instead of 3.
      folder.write(name, name.ends_with(".txt") ? screenFile(handle) : "HANDLE::99\r\n");
    }
    std::map<std::string, std::string> expected = folderContents(folder.path());
    ScreenForm form = filledForm();
    const ScreenSaveResult result = renumberAndSave(folder.path(), c.typed, form);
    ASSERT_TRUE(result.saved) << result.error;
    EXPECT_EQ(result.fileName, c.written);
    // The form came in with handle 9, so this shows that the save also writes the new number back
    // into the box.
    EXPECT_EQ(form.handle, std::to_string(c.handle));
    EXPECT_EQ(form.screenName, c.written);
    const ScreenFileResult read = readScreenFile(folder.path(), c.written);
    EXPECT_EQ(read.handle, c.handle);
    // Only that file changed; no work file stays.
    expected[c.written] = readWholeFileForTest(folder / c.written);
    EXPECT_EQ(folderContents(folder.path()), expected);
  }
}

// The next handle depends on the whole folder, so one unreadable file or a handle out of range
// stops a save even under another name. With 200 taken, the next would be 201, above the reader's
// limit. A line break in a value would split its line in the file, so it is refused before
// anything is written.
TEST(ScreenMakerFiles, ARefusedSaveWritesNothingAndKeepsTheBoxes) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* typed;
    std::function<void(ScreenForm&)> edit;
  };
  const Case cases[] = {
      {"broken file in the folder", {{"a.txt", screenFile(3)}, {"b.txt", "HANDLE::4\r\n"}}, "a",
       {}},
      {"handle out of range in the folder", {{"a.txt", file({"HANDLE::250", "ENDOFFILE"})}}, "n",
       {}},
      {"every handle taken", {{"a.txt", screenFile(200)}}, "n", {}},
      {"work file name", {{"a.txt", screenFile(3)}}, "temp.txt", {}},
      {"bar in a key", {{"a.txt", screenFile(3)}}, "a",
       [](ScreenForm& f) { f.keys[6].proc = "a|b"; }},
      {"line break in the footer", {{"a.txt", screenFile(3)}}, "a",
       [](ScreenForm& f) { f.footer = "a\nb"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    for (const auto& [name, content] : c.files) folder.write(name, content);
    const std::map<std::string, std::string> before = folderContents(folder.path());
    ScreenForm form = filledForm();
    if (c.edit) c.edit(form);
    // Copied after the edit, so the comparison is with what the save was given, its old handle
    // included.
    const ScreenForm edited = form;
    const ScreenSaveResult result = renumberAndSave(folder.path(), c.typed, form);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(form, edited);
    EXPECT_EQ(folderContents(folder.path()), before);
  }
  ScreenForm form = filledForm();
  // A folder that does not exist ends in a refusal too, not in a new folder with a first file.
  EXPECT_FALSE(renumberAndSave("/no/such/folder", "a", form).saved);
}

}  // namespace
}  // namespace farnolia
