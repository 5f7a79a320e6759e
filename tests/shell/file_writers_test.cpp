// Every file the program keeps or reads back, written into a file system that runs out of room
// part way: the failure is told with the file and the reason, the file that was there stays
// whole (or there is still none), and nothing half-written is left beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "documents/work_folders.h"
#include "frontpanel/screen_maker_files.h"
#include "machinelink/head_commands.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/sew_preferences.h"
#include "pattern/flat_lines.h"
#include "platform/program_folder.h"
#include "print/stitch_files.h"
#include "shell/file_helpers.h"
#include "shell/mail_box.h"
#include "shell/preferences.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "support/work_folders_fixture.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Bytes a file may reach while the file system is "full": less than any of these writers writes.
constexpr rlim_t kRoom = 64;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code absent;
  for (fs::directory_iterator it(folder, absent), end; !absent && it != end; it.increment(absent)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const fs::path& path) {
  return fs::exists(path) ? readWholeFileForTest(path) : std::string("(no file)");
}

// What the prompt of the last message box said ("" when none was asked).
std::string lastPrompt() {
  return dialogs().asked().empty() ? std::string() : dialogs().asked().back().prompt;
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

ScreenForm& screenFormForTest() {
  static ScreenForm form;
  return form;
}

struct WriterRow {
  const char* writer;
  // The file written.
  std::function<fs::path()> target;
  // Sets what the next write writes; each version differs from the one before.
  std::function<void(int version)> change;
  // Writes the file: "" when it was written, else what the user or the caller was told.
  std::function<std::string()> write;
  // The mail segment file is a hand-over: it goes before it is written again, so that a
  // receiver never takes the lines of an earlier hand-over for the new ones.
  bool oldFileStays = true;
  // The title of the message box the failure is told in; none when the caller is told.
  const char* messageTitle = nullptr;
};

std::vector<WriterRow> writerRows() {
  return {
      {"the preferences",
       [] { return fs::path(preferencesFolder()) / "Preferences"; },
       [](int version) { wrapFLAG = version % 2; },
       [] {
         std::string error;
         return writePreferences("Preferences", &error) ? std::string() : error;
       }},
      {"the machine preferences",
       [] { return sewPreferencesPath(kSewPreferencesName); },
       [](int version) { SewParameters.patternMargin = static_cast<float>(version); },
       [] {
         std::string error;
         return saveSewPreferences(kSewPreferencesName, &error) ? std::string() : error;
       }},
      {"the thread tension",
       [] {
         // Other settings share the file; they are kept around the tension.
         const fs::path path = tensionFilePath();
         if (!fs::exists(path)) writeFile(path, "<Other>" + std::string(100, 'o') + "</Other>\r\n");
         return path;
       },
       [](int version) { currentTension = version % 2 ? "0.45" : "0.55"; },
       [] {
         std::string error;
         return saveTension(&error) ? std::string() : error;
       }},
      {"a screen file of the screen maker",
       [] { return programFolder() / "supt" / "Resources" / "Writers.txt"; },
       [](int version) { screenFormForTest().header = "Header " + std::to_string(version); },
       [] {
         return saveScreenFile(programFolder() / "supt" / "Resources", "Writers.txt", screenFormForTest());
       }},
      {"the mail segment file",
       [] { return mailSegFilePath(); },
       [](int version) {
         for (std::int32_t row = 1; row <= 10; ++row) flatLines(row) = {1.0 * row, 2, 3, 4.0 * version, 255, 0};
       },
       [] { return mailBox.writeMailSegFile(flatLines, 10).empty() ? lastPrompt() : std::string(); },
       false,
       "Invalid Mail File"},
      {"a stitch file of the print road",
       [] { return fs::path(tmpFilePath("stitches1.stmp")); },
       [](int) {},
       [] {
         static int version = 0;
         ++version;
         StitchFileWriter file;
         try {
           file.open(tmpFilePath("stitches1.stmp"));
           for (int i = 0; i < 20; ++i) file.write(stitchFileLine(i, version, i + 1, version));
           file.close();
         } catch (const PrintRoadError& error) {
           return std::string(error.what());
         }
         return std::string();
       }},
  };
}

class FileWritersTest : public ::testing::Test {
 protected:
  void SetUp() override { initWorkFolders(); }
  void TearDown() override { forgetWorkFolders(); }
};

TEST_F(FileWritersTest, AWriteThatRunsOutOfRoomKeepsTheOldFileAndSaysWhichFileAndWhy) {
  for (const WriterRow& row : writerRows()) {
    SCOPED_TRACE(row.writer);
    const fs::path target = row.target();
    fs::create_directories(target.parent_path());
    row.change(1);
    ASSERT_EQ(row.write(), "") << "with room the file is written";
    const std::string before = contentOf(target);
    std::vector<std::string> namesBefore = namesIn(target.parent_path());
    if (!row.oldFileStays) std::erase(namesBefore, target.filename().string());

    row.change(2);
    std::string told;
    if (row.messageTitle) dialogs().expectMessage(row.messageTitle, msgbox::kOk);
    {
      const FileSizeLimit full(kRoom);
      told = row.write();
    }
    dialogs().verifyAndReset();
    EXPECT_NE(told.find(target.string()), std::string::npos) << told;
    EXPECT_NE(told.find("File too large"), std::string::npos) << told;
    EXPECT_EQ(contentOf(target), row.oldFileStays ? before : "(no file)") << "the file that was there stays whole";
    EXPECT_EQ(namesIn(target.parent_path()), namesBefore) << "nothing half-written is left";

    ASSERT_EQ(row.write(), "") << "with room again the same write goes through";
    EXPECT_GT(fs::file_size(target), kRoom) << "the write was cut part way";
    EXPECT_NE(contentOf(target), before);
  }
}

// The copies that add a file the program folder lacks never replace one: cut short, they leave
// no file at all, and say which and why.
TEST_F(FileWritersTest, ACopyThatRunsOutOfRoomLeavesNoPartOfTheFile) {
  const TempFolder shipped;
  const fs::path source = shipped.write("supt/auxfiles/Shipped.xml", std::string(1000, 's'));
  fs::permissions(source, fs::perms::owner_all);  // a script stays runnable
  const fs::path folder = programFolder() / "supt" / "auxfiles";
  fs::create_directories(folder);
  const struct {
    const char* copy;
    fs::path target;
    std::function<std::string()> run;
  } rows[] = {
      {"a copy of the file helpers", folder / "Copied.xml",
       [&] {
         try {
           copyFileIfMissing(source.string(), (folder / "Copied.xml").string());
         } catch (const FileError& error) {
           return std::string(error.what());
         }
         return std::string();
       }},
      {"the program folder's top-up", folder / "Shipped.xml",
       [&] {
         std::string error;
         return seedProgramFolder(programFolder(), shipped.path(), &error) ? std::string() : error;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.copy);
    const std::vector<std::string> namesBefore = namesIn(folder);
    std::string told;
    {
      const FileSizeLimit full(kRoom);
      told = row.run();
    }
    EXPECT_NE(told.find(row.target.string()), std::string::npos) << told;
    EXPECT_NE(told.find("File too large"), std::string::npos) << told;
    EXPECT_EQ(namesIn(folder), namesBefore) << "no part of the file is left";

    ASSERT_EQ(row.run(), "");
    EXPECT_EQ(readWholeFileForTest(row.target), readWholeFileForTest(source));
    EXPECT_EQ(fs::status(row.target).permissions(), fs::perms::owner_all);
  }

  // At the first start a whole folder is copied: cut short, no part of it is there.
  const TempFolder fresh;
  std::string error;
  {
    const FileSizeLimit full(kRoom);
    EXPECT_FALSE(seedProgramFolder(fresh.path(), shipped.path(), &error));
  }
  EXPECT_NE(error.find("Shipped.xml: File too large"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(fresh.path()));
}

}  // namespace
}  // namespace farnolia
