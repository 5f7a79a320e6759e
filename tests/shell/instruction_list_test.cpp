/*
 * Checks how update instructions are carried out, how a list of them is built, and how progress
 * reaches the status window. An instruction is an operation word with a name, a source and a
 * target; running it changes files and reports through a shared heading and a shared list of
 * lines. Building a list collects folders in a shared table while the file lines are written, and
 * the folder lines are put in front at the end. Because heading, list and table outlive a test,
 * they are reset before use. The window mirrors the heading and the list while it is open.
 */
#include "shell/instruction_list.h"

#include "platform/program_folder.h"
#include "shell/file_helpers.h"
#include "shell/frm_update_utility.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Serves paths outside the fixture's own tree, creating the parent folders first. Binary mode
// keeps the content byte for byte.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class InstructionTest : public ::testing::Test {
 protected:
  // Heading and list are shared by the whole process, so text from an earlier test would otherwise
  // show up in these comparisons.
  void SetUp() override {
    clearUpdateList();
    setUpdateHeading("");
  }
  std::string at(const std::string& relative) const { return (tree.path() / relative).string(); }
  // A missing file reads as "<missing>", which keeps it apart from a file that exists but is
  // empty.
  std::string content(const std::string& relative) const {
    return fs::exists(tree / relative) ? readWholeFileForTest(tree / relative) : "<missing>";
  }
  TempFolder tree;
};

// One run of an operation: the state of the target beforehand, then what must be reported and what
// must be left on disk. An empty heading means that the operation did not report at all.
struct ExecutorCase {
  const char* operation;
  bool targetExists;
  const char* heading;
  const char* lineStart;  // "" when no progress line is expected
  const char* targetAfter;
  bool sourceKept;
};

// IFPR acts only on a target that is present and IFNT only on one that is absent; otherwise both
// leave files, heading and list alone. COPY keeps its source, while OVWR, IFPR, IFNT and DUPL use
// theirs up when they act. Operation words are case-sensitive, so "copy" does nothing, and neither
// does ENDOFFILE. DUPL sets a heading but adds no progress line.
const ExecutorCase executorCases[] = {
    {"OVWR", true, "Replacing files..", "Writing file ", "new", false},
    {"OVWR", false, "Replacing files..", "Writing file ", "new", false},
    {"COPY", true, "Copying files..", "Writing file ", "new", true},
    {"COPY", false, "Copying files..", "Writing file ", "new", true},
    {"IFPR", true, "Replacing files..", "Replacing file ", "new", false},
    {"IFPR", false, "", "", "<missing>", true},
    {"IFNT", false, "Adding new files..", "Adding file ", "new", false},
    {"IFNT", true, "", "", "old", true},
    {"DELE", true, "Removing old files..", "Deleting file ", "<missing>", true},
    {"DUPL", false, "Adding new files ..", "", "new", false},
    {"copy", true, "", "", "old", true},
    {"ENDOFFILE", true, "", "", "old", true},
};

TEST_F(InstructionTest, EachOperationActsOnlyUnderItsCondition) {
  for (const auto& row : executorCases) {
    SCOPED_TRACE(std::string(row.operation) + (row.targetExists ? " onto a file" : " onto nothing"));
    // Both folders are rebuilt for each row, because a target left by the previous row would
    // decide IFPR and IFNT, and a used-up source would be missing.
    fs::remove_all(tree / "Patterns");
    fs::remove_all(tree / "pkg");
    tree.write("pkg/Patterns/Rose.tpf", "new");
    fs::create_directories(tree / "Patterns");
    if (row.targetExists) tree.write("Patterns/Rose.tpf", "old");
    clearUpdateList();
    setUpdateHeading("");

    const std::string target = at("Patterns/Rose.tpf");
    // The name is given with a backslash while source and target are full paths. The progress line
    // checked below carries the full target, not this name.
    executeFileInstruction(row.operation, "Patterns\\Rose.tpf", at("pkg/Patterns/Rose.tpf"), target);

    EXPECT_EQ(content("Patterns/Rose.tpf"), row.targetAfter);
    EXPECT_EQ(fs::exists(tree / "pkg/Patterns/Rose.tpf"), row.sourceKept);
    EXPECT_EQ(updateHeading(), row.heading);
    const std::string line = *row.lineStart ? row.lineStart + target + "\r\n" : "";
    EXPECT_EQ(updateListText(), line);
    // New content goes through a neighbouring file ending in .new~, which must not be left behind.
    EXPECT_FALSE(fs::exists(tree / "Patterns/Rose.tpf.new~"));
  }
}

TEST_F(InstructionTest, AMissingSourceLeavesTheTargetAsItWas) {
  // Each of these operations does reach for its source when the target exists. The old file must
  // survive the failure, so the target may not be removed or cut short before the source has been
  // read.
  for (const char* operation : {"OVWR", "COPY", "IFPR", "DUPL"}) {
    SCOPED_TRACE(operation);
    tree.write("Patterns/Rose.tpf", "old");
    EXPECT_THROW(executeFileInstruction(operation, "Patterns/Rose.tpf", at("pkg/Patterns/Rose.tpf"),
                                        at("Patterns/Rose.tpf")),
                 FileError);
    EXPECT_EQ(content("Patterns/Rose.tpf"), "old");
  }
  // IFNT needs a target that is absent; with one present it would skip without asking for the
  // source and nothing would be thrown.
  EXPECT_THROW(executeFileInstruction("IFNT", "Patterns/New.tpf", at("pkg/Patterns/New.tpf"),
                                      at("Patterns/New.tpf")),
               FileError);
}

TEST_F(InstructionTest, DuplKeepsEveryExistingFileAndGoesOneDuplicateLevelDeeper) {
  tree.write("Patterns/Rose.tpf", "first");
  tree.write("Patterns/Duplicate/Rose.tpf", "second");
  tree.write("pkg/Rose.tpf", "third");

  // Both Patterns/Rose.tpf and the copy one level down are taken, so the search goes on to
  // Duplicate/Duplicate, the first place where the name is free.
  executeFileInstruction("DUPL", "Patterns/Rose.tpf", at("pkg/Rose.tpf"), at("Patterns/Rose.tpf"));

  EXPECT_EQ(content("Patterns/Rose.tpf"), "first");
  EXPECT_EQ(content("Patterns/Duplicate/Rose.tpf"), "second");
  EXPECT_EQ(content("Patterns/Duplicate/Duplicate/Rose.tpf"), "third");
  EXPECT_FALSE(fs::exists(tree / "pkg/Rose.tpf"));
}

TEST_F(InstructionTest, NothingIsWrittenThroughALinkAtATempNameOrTheDuplicateFolder) {
  const TempFolder outside;
  tree.write("pkg/Rose.tpf", "new");
  tree.write("Patterns/Rose.tpf", "old");
  writeFile(outside / "victim.txt", "outside");
  fs::create_directories(outside / "folder");
  struct Row {
    const char* operation;
    const char* link;
    fs::path pointsAt;
  };
  // The second row is a link that points at nothing. An ordinary existence test follows links and
  // would call that name free, and writing there would create the file outside the tree.
  const Row rows[] = {
      {"COPY", "Patterns/Rose.tpf.new~", outside / "victim.txt"},
      {"COPY", "Patterns/Rose.tpf.new~", outside / "none"},
      {"DUPL", "Patterns/Duplicate", outside / "folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + " " + row.pointsAt.string());
    fs::create_symlink(row.pointsAt, tree / row.link);
    EXPECT_THROW(executeFileInstruction(row.operation, "", at("pkg/Rose.tpf"),
                                        at("Patterns/Rose.tpf")),
                 FileError);
    EXPECT_EQ(content("Patterns/Rose.tpf"), "old");
    // Removes the link itself, not what it points at, so the checks that follow still see the
    // outside files.
    fs::remove(tree / row.link);
    EXPECT_EQ(readWholeFileForTest(outside / "victim.txt"), "outside");
    EXPECT_FALSE(fs::exists(outside / "none"));
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
  }
}

TEST_F(InstructionTest, DirEmptiesOnlyTheDriverFolder) {
  const fs::path home = programFolder();
  writeFile(home / "supt/ftdi/DriverLoaded.txt", "Drivers Loaded");
  writeFile(home / "Patterns/Rose.tpf", "rose");

  // The relative names are joined by plain concatenation, so root has to end with a separator.
  const std::string root = addBackslash(home.string());
  // All three calls ask for a folder, with different starting points: supt\ftdi exists and loses
  // its content, Patterns exists and keeps its file, and Quilts is created. Each one still adds
  // its progress line.
  executeFileInstruction("DIR", "supt\\ftdi", "", root + "supt\\ftdi");
  executeFileInstruction("DIR", "Patterns", "", root + "Patterns");
  executeFileInstruction("DIR", "Quilts", "", root + "Quilts");

  EXPECT_TRUE(fs::is_directory(home / "supt/ftdi"));
  EXPECT_TRUE(fs::is_empty(home / "supt/ftdi"));
  EXPECT_TRUE(fs::exists(home / "Patterns/Rose.tpf"));
  EXPECT_TRUE(fs::is_directory(home / "Quilts"));
  EXPECT_EQ(updateHeading(), "Creating directories..");
  EXPECT_EQ(updateListText(), "Creating directory " + root + "supt\\ftdi\r\n" +
                                  "Creating directory " + root + "Patterns\r\n" +
                                  "Creating directory " + root + "Quilts\r\n");
}

TEST_F(InstructionTest, MsgOnlySetsTheHeading) {
  executeFileInstruction("MSG", "Updating", "", "");
  EXPECT_EQ(updateHeading(), "Updating");
  EXPECT_EQ(updateListText(), "");
}

TEST_F(InstructionTest, BuiltListStartsWithEachFolderParentFirstThenFilesDepthFirst) {
  tree.write("old/Patterns/a.tpf", "a");
  tree.write("old/Patterns/Feathers/b.tpf", "b");
  fs::create_directories(tree / "old/Patterns/Empty/Deeper");

  // Empties the shared folder table, which buildInstructionList() fills and prependFolderLines()
  // turns into the leading DIR lines. Folders left from earlier would appear in this list too.
  adjustFolderCount(0);
  buildInstructionList(at("old") + "/", "Patterns", "COPY", "INS");
  prependFolderLines();

  // A folder is listed because a file lies in it or below it, so Empty and Deeper get no line.
  // Files of a subfolder come before those of the folder itself, which puts b.tpf ahead of a.tpf.
  EXPECT_EQ(updateListText(),
            "DIR::Patterns\r\n"
            "DIR::Patterns/Feathers\r\n"
            "COPY::Patterns/Feathers/b.tpf\r\n"
            "COPY::Patterns/a.tpf\r\n");
  EXPECT_EQ(transferFolderList[0], "2");
}

TEST_F(InstructionTest, FolderListKeepsEachFolderOnceAndRefusesTooMany) {
  adjustFolderCount(0);
  // The first path yields two folders, Patterns and Patterns\Feathers. The next two calls name
  // Patterns again and add nothing.
  noteFoldersOfPath("Patterns\\Feathers\\b.tpf");
  noteFoldersOfPath("Patterns/a.tpf");
  addUniqueFolder("Patterns");
  // Slot 0 holds the number of folders as text; the folders themselves start at slot 1.
  EXPECT_EQ(transferFolderList[0], "2");
  EXPECT_EQ(transferFolderList[1], "Patterns");
  EXPECT_EQ(transferFolderList[2], "Patterns\\Feathers");

  // Two slots are taken, so counting from 3 fills the table exactly to its limit. One more name
  // must throw and leave the count as it was.
  for (int i = 3; i <= transferFolderLimit; ++i) addUniqueFolder("F" + std::to_string(i));
  EXPECT_THROW(addUniqueFolder("OneTooMany"), FileError);
  EXPECT_EQ(transferFolderList[0], std::to_string(transferFolderLimit));

  adjustFolderCount(0);
  EXPECT_EQ(transferFolderList[0], "0");
  // Resetting the count also clears the slots behind it.
  EXPECT_EQ(transferFolderList[1], "");
}

class UpdateStatusWindowTest : public FakeClockTest {
 protected:
  // The window is closed while the base fixture is still set up. The base version has to be called
  // by hand, since this override replaces it.
  void TearDown() override {
    closeUpdateStatusWindow();
    FakeClockTest::TearDown();
  }
};

TEST_F(UpdateStatusWindowTest, ShowsTheHeadingAndProgressLinesWhileOpen) {
  clearUpdateList();
  // Added before there is a window, this line must still appear once one opens, so the window
  // starts from the stored list.
  addUpdateLine("before the window");
  showUpdateStatusWindow();
  frmUpdateUtility* window = updateStatusWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Farnolia Update Status Window");
  EXPECT_TRUE(window->isVisible());

  setUpdateHeading("Copying files..");
  addUpdateLine("Writing file Patterns/Rose.tpf");
  EXPECT_EQ(window->lblUpdateStatus->text(), "Copying files..");
  // The stored list ends its lines with a carriage return and line feed, but the text box gives
  // plain line feeds back.
  EXPECT_EQ(window->txtFiles->toPlainText(), "before the window\nWriting file Patterns/Rose.tpf");

  clearUpdateList();
  EXPECT_EQ(window->txtFiles->toPlainText(), "");

  // The window pointer is not used after this call. The shared view pointer must be cleared as
  // well, or the next added line would go to a closed window.
  closeUpdateStatusWindow();
  EXPECT_EQ(updateStatusWindow(), nullptr);
  EXPECT_EQ(updateStatusView(), nullptr);
  addUpdateLine("after the window");  // nothing left to show it: must not crash
}

}  // namespace
}  // namespace farnolia
