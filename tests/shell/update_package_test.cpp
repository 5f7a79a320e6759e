/*
 * Applies update packages laid out in the newUpdates folder and checks what became of the program
 * folder, the package and the status text. A package is a tree of files plus instructionList.txt,
 * whose lines name an operation and a path separated by two colons. Most tests write both, call
 * applyUpdatePackage and compare file contents; one runs the reading and running halves by
 * themselves to see the list and headings between them. A package that succeeds is emptied, while
 * a refused or failed one stays in place with its list and is reported in a message box.
 */
#include "shell/update_package.h"

#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/frm_update_utility.h"
#include "shell/instruction_list.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "support/work_folders_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Makes the folders on the way and writes in binary, so the \r\n in the lists reaches the reader
// unchanged. An existing file is replaced.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// An absent file gives a marker text, so a comparison fails with a readable message and absence
// needs no separate check.
std::string contentOf(const fs::path& path) {
  return fs::exists(path) ? readWholeFileForTest(path) : "<missing>";
}

// Remembers every heading the status list shows.
class HeadingRecorder : public UpdateStatusView {
 public:
  void showHeading(const std::string& heading) override { headings.push_back(heading); }
  void showList(const std::string&) override {}
  void appendListLine(const std::string&) override {}
  std::vector<std::string> headings;
};

// Every test begins with one installed pattern, Rose.tpf holding old rose, and with no package;
// whatever replaces or keeps that text shows what the update did.
class UpdatePackageTest : public FakeClockTest {
 protected:
  void SetUp() override {
    // The base goes first here and last in TearDown, so the fake clock covers the fixture's own
    // set-up and clean-up.
    FakeClockTest::SetUp();
    for (const char* folder : {"newUpdates", "Patterns", "supt"}) fs::remove_all(home / folder);
    writeFile(home / "Patterns/Rose.tpf", "old rose");
    setUpdateHeading("");
  }
  void TearDown() override {
    // A recorder is a local of its test and is already destroyed here, so the pointer to it has to
    // be dropped before another heading is shown.
    setUpdateStatusView(nullptr);
    fs::remove_all(package);
    forgetWorkFolders();
    FakeClockTest::TearDown();
  }
  void writePackage(const std::string& list) { writeFile(package / "instructionList.txt", list); }

  const fs::path home = programFolder();
  const fs::path package = programFolder() / "newUpdates";
};

TEST_F(UpdatePackageTest, WithoutAListNothingHappens) {
  writeFile(package / "Patterns/Rose.tpf", "new rose");
  applyUpdatePackage();
  // New files alone do not start an update; without the list they stay where they are and no
  // heading appears.
  EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "old rose");
  EXPECT_EQ(contentOf(package / "Patterns/Rose.tpf"), "new rose");
  EXPECT_EQ(updateHeading(), "");
}

TEST_F(UpdatePackageTest, APackageIsAppliedOnceAndLinesAfterTheEndAreIgnored) {
  writeFile(package / "Patterns/Rose.tpf", "new rose");
  writeFile(package / "Patterns/Tulip.tpf", "tulip");
  writeFile(home / "Patterns/Keep.tpf", "keep");
  // Covers blanks around the operation and the path as well as both kinds of slash. IFNT brings in
  // Tulip.tpf, which the program folder does not have yet. The DELE line stands after ENDOFFILE,
  // so Keep.tpf must survive.
  writePackage(
      "MSG::Updating\r\n"
      " COPY :: Patterns\\Rose.tpf \r\n"
      "IFNT::Patterns/Tulip.tpf\r\n"
      "ENDOFFILE\r\n"
      "DELE::Patterns\\Keep.tpf\r\n");

  applyUpdatePackage();

  EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "new rose");
  EXPECT_EQ(contentOf(home / "Patterns/Tulip.tpf"), "tulip");
  EXPECT_EQ(contentOf(home / "Patterns/Keep.tpf"), "keep");
  EXPECT_TRUE(fs::is_directory(package));
  // The folder itself stays, but the list and the copied files are gone from it, and that is what
  // prevents a second run.
  EXPECT_TRUE(fs::is_empty(package));
  EXPECT_EQ(updateStatusWindow(), nullptr);

  // Had the package been applied again, new rose would overwrite this edit.
  writeFile(home / "Patterns/Rose.tpf", "edited by the user");
  applyUpdatePackage();
  EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "edited by the user");
}

TEST_F(UpdatePackageTest, HeadingsFollowTheInstructions) {
  writeFile(package / "Patterns/Rose.tpf", "new rose");
  writePackage("MSG::Updating\r\nCOPY::Patterns\\Rose.tpf\r\nENDOFFILE\r\n");
  HeadingRecorder recorder;
  setUpdateStatusView(&recorder);

  ASSERT_TRUE(readInstructionList());
  // The list is kept in a global between reading and running. Line breaks are removed and the end
  // line is kept as the last entry.
  EXPECT_EQ(instructionLines,
            (std::vector<std::string>{"MSG::Updating", "COPY::Patterns\\Rose.tpf", "ENDOFFILE"}));
  std::string error;
  EXPECT_TRUE(runInstructionList(&error)) << error;
  // MSG shows its own text, COPY a fixed heading, and ENDOFFILE adds none.
  EXPECT_EQ(recorder.headings, (std::vector<std::string>{"Updating", "Copying files.."}));
}

TEST_F(UpdatePackageTest, AListWithoutItsEndLineEndsAtTheEndOfTheFile) {
  writeFile(package / "Patterns/Rose.tpf", "new rose");
  // A missing end line is no error: the last instruction is still carried out and the package
  // emptied.
  writePackage("OVWR::Patterns\\Rose.tpf\r\n");
  applyUpdatePackage();
  EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "new rose");
  EXPECT_TRUE(fs::is_empty(package));
}

TEST(SplitInstruction, TrimsBlanksAndKeepsALineWithoutDelimiterWhole) {
  struct Row {
    const char* line;
    const char* operation;
    const char* path;
  };
  // Blanks are trimmed on both sides of the delimiter but kept within the text. DIR:: gives an
  // empty path, whereas a line with no delimiter comes back whole as both operation and path.
  const Row rows[] = {
      {"COPY::Patterns\\a.tpf", "COPY", "Patterns\\a.tpf"},
      {"  DELE  ::  Quilts\\old.qlt  ", "DELE", "Quilts\\old.qlt"},
      {"MSG::Updating your patterns", "MSG", "Updating your patterns"},
      {"DIR::", "DIR", ""},
      {"ENDOFFILE", "ENDOFFILE", "ENDOFFILE"},
  };
  for (const auto& row : rows) {
    std::string operation, path;
    splitInstruction(row.line, "::", operation, path);
    EXPECT_EQ(operation, row.operation) << row.line;
    EXPECT_EQ(path, row.path) << row.line;
  }
}

struct HostileCase {
  const char* name;
  const char* list;
  const char* reason;  // part of the report
};

const HostileCase hostileCases[] = {
    {"parent folder", "COPY::Patterns\\Rose.tpf\r\nCOPY::..\\outside.tpf\r\nENDOFFILE\r\n",
     "\"..\""},
    {"parent inside path", "COPY::Patterns\\Rose.tpf\r\nDELE::Patterns/../../outside.tpf\r\nENDOFFILE\r\n",
     "\"..\""},
    {"absolute path", "COPY::Patterns\\Rose.tpf\r\nOVWR::/tmp/farnolia-outside.tpf\r\nENDOFFILE\r\n",
     "outside the program folder"},
    {"drive path", "COPY::Patterns\\Rose.tpf\r\nCOPY::C:\\outside.tpf\r\nENDOFFILE\r\n",
     "outside the program folder"},
    {"missing source", "COPY::Patterns\\Rose.tpf\r\nOVWR::Patterns\\Gone.tpf\r\nENDOFFILE\r\n",
     "does not hold the file Patterns/Gone.tpf"},
    {"empty path", "COPY::Patterns\\Rose.tpf\r\nDELE::\r\nENDOFFILE\r\n", "has no path"},
    {"through a link", "COPY::Patterns\\Rose.tpf\r\nCOPY::Escape\\outside.tpf\r\nENDOFFILE\r\n",
     "outside the program folder"},
};

TEST_F(UpdatePackageTest, HostilePackagesAreRefusedWithNothingChangedAndKeptForRetry) {
  const TempFolder outside;
  for (const auto& row : hostileCases) {
    SCOPED_TRACE(row.name);
    // The folders are rebuilt for each row, so a change made by one list cannot hide in the next.
    fs::remove_all(package);
    writeFile(home / "Patterns/Rose.tpf", "old rose");
    // Gone.tpf exists in the program folder but not in the package, so OVWR has a target and no
    // source.
    writeFile(home / "Patterns/Gone.tpf", "gone");
    writeFile(package / "Patterns/Rose.tpf", "new rose");
    writeFile(package / "Escape/outside.tpf", "escaped");
    writeFile(home / "outside.tpf", "outside");
    // Removes the link itself and not the folder it points to; creating it again would fail while
    // the old one is there.
    fs::remove(home / "Escape");
    // Escape\outside.tpf contains no parent step and looks like a path inside the program folder,
    // yet through this link it leads out of it. The file carried under that name in the package
    // must not arrive there.
    fs::create_directory_symlink(outside.path(), home / "Escape");
    writePackage(row.list);
    dialogs().expectMessage("Farnolia Update", msgbox::kOk);

    applyUpdatePackage();

    EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "old rose");
    EXPECT_EQ(contentOf(home / "Patterns/Gone.tpf"), "gone");
    EXPECT_EQ(contentOf(home / "outside.tpf"), "outside");
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(fs::exists("/tmp/farnolia-outside.tpf"));
    // List and files both remain, so the same package can be tried again.
    EXPECT_TRUE(fs::exists(package / "instructionList.txt"));
    EXPECT_EQ(contentOf(package / "Patterns/Rose.tpf"), "new rose");
    EXPECT_EQ(updateHeading(), "The update could not be completed.");
    EXPECT_NE(updateListText().find(row.reason), std::string::npos) << updateListText();
    dialogs().verifyAndReset();
  }
}

// Paths the package code derives from a listed one (the temp name of a copied file, DUPL's
// Duplicate folder) and links carried in the package must not take a write outside.
TEST_F(UpdatePackageTest, LinksOnDerivedPathsOrInThePackageAreRefusedWithNothingOutsideChanged) {
  const TempFolder outside;
  const fs::path outsideFile = outside.path() / "victim.txt";
  const fs::path outsideFolder = outside.path() / "folder";
  // Unlike the cases above, the listed path is ordinary here; the link sits on a name the update
  // code forms from it, or on the same name inside the package.
  struct Row {
    const char* name;
    fs::path link;    // made a link before the run
    fs::path target;  // what it points at
    const char* list;
  };
  // The link to nothing matters because writing through it would create the file it names.
  // Checking existing files would miss that, so the target none is looked for afterwards.
  const Row rows[] = {
      {"temp name links to a file", home / "Patterns/Rose.tpf.new~", outsideFile,
       "COPY::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
      {"temp name links to nothing", home / "Patterns/Rose.tpf.new~", outside.path() / "none",
       "COPY::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
      {"Duplicate links to a folder", home / "Patterns/Duplicate", outsideFolder,
       "DUPL::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
      {"package temp name links to a file", package / "Patterns/Rose.tpf.new~", outsideFile,
       "COPY::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
      {"package temp name links to nothing", package / "Patterns/Rose.tpf.new~",
       outside.path() / "none", "COPY::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
      {"package Duplicate links to a folder", package / "Patterns/Duplicate", outsideFolder,
       "DUPL::Patterns\\Rose.tpf\r\nENDOFFILE\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Deleting these trees removes the previous row's link but does not follow it, so the outside
    // folder has to be cleared separately.
    for (const fs::path& path : {package, home / "Patterns"}) fs::remove_all(path);
    fs::remove_all(outsideFolder);
    writeFile(outsideFile, "outside");
    fs::create_directories(outsideFolder);
    writeFile(home / "Patterns/Rose.tpf", "old rose");
    writeFile(package / "Patterns/Rose.tpf", "new rose");
    writePackage(row.list);
    // Made last, because the folder that holds the link exists only after the pattern files are
    // written.
    fs::create_symlink(row.target, row.link);
    dialogs().expectMessage("Farnolia Update", msgbox::kOk);

    applyUpdatePackage();

    EXPECT_EQ(contentOf(outsideFile), "outside");
    EXPECT_TRUE(fs::is_empty(outsideFolder));
    EXPECT_FALSE(fs::exists(outside.path() / "none"));
    EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "old rose");
    EXPECT_EQ(contentOf(package / "Patterns/Rose.tpf"), "new rose");
    EXPECT_NE(updateListText().find("link"), std::string::npos) << updateListText();
    dialogs().verifyAndReset();
  }
}

TEST_F(UpdatePackageTest, AFailureHalfwayStopsThePackageAndKeepsIt) {
  writeFile(package / "Patterns/Rose.tpf", "new rose");
  writeFile(package / "NoFolder/Lily.tpf", "lily");
  writeFile(home / "Patterns/Keep.tpf", "keep");
  // Rose.tpf copies normally. The package holds Lily.tpf, but the program folder has no NoFolder,
  // and this shows only when the copy is made, so the second line fails after the first has taken
  // effect.
  writePackage(
      "COPY::Patterns\\Rose.tpf\r\n"
      "COPY::NoFolder\\Lily.tpf\r\n"
      "DELE::Patterns\\Keep.tpf\r\n"
      "ENDOFFILE\r\n");
  dialogs().expectMessage("Farnolia Update", msgbox::kOk);

  applyUpdatePackage();

  // The finished copy is not taken back, and the DELE after the failure is not reached, which
  // leaves Keep.tpf in place.
  EXPECT_EQ(contentOf(home / "Patterns/Rose.tpf"), "new rose");
  EXPECT_EQ(contentOf(home / "Patterns/Keep.tpf"), "keep");
  EXPECT_TRUE(fs::exists(package / "instructionList.txt"));
  EXPECT_NE(updateListText().find("NoFolder"), std::string::npos);
  // The status window is closed after a failure just as after a success; the report stays readable
  // through updateListText.
  EXPECT_EQ(updateStatusWindow(), nullptr);
}

}  // namespace
}  // namespace farnolia
