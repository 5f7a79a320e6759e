/*
 * Checks which title, filter, start folder and proposed name each file dialog is opened with, and
 * what is remembered from the answer. No real dialog opens: a test queues answers in the shared
 * script, calls the operation, reads the recorded request from asked() and ends with
 * verifyAndReset(), which must come before the next round because requests and answers pile up in
 * the same object. An empty answer stands for a cancel. The tests for general formats also write
 * the two format lists under the program folder, since the filter is looked up there at the time
 * of the call.
 */
#include "shell/file_dialog.h"

#include "documents/number_scrambler.h"

#include "platform/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Remembered folders are strings that end in a separator, so the slash is needed for the
// comparisons to hold.
std::string programSubfolder(const std::string& name) {
  return (programFolder() / name).string() + "/";
}

// A dialog object whose remembered folders are easy to tell apart.
FileDialog preparedDialog() {
  // The init call comes first because it sets the folders itself and would overwrite the ones
  // given below.
  FileDialog dialog;
  dialog.fileDialogInit();
  dialog.patternFolder = "/pat/";
  dialog.quiltFolder = "/quilt/";
  dialog.importFolder = "/imp/";
  dialog.exportFolder = "/exp/";
  // The leading bar is deliberate: the import dialog is expected to ask with "XY File
  // (*.xy)|*.xy", without it. The export filter has no such bar and is passed on as it is.
  dialog.impFilter = "|XY File (*.xy)|*.xy";
  dialog.expFilter = "CSV File (*.csv)|*.csv";
  return dialog;
}

// One operation with the request it must produce. The call takes the dialog as an argument, so the
// same row can run twice on one object, first with a choice and then with a cancel.
struct DialogRow {
  const char* operation;
  std::function<std::string(FileDialog&)> call;
  QuestionKind kind;
  const char* title;
  const char* filter;
  std::string initialFolder;
  const char* proposedName;
  // Being a pointer to a member, it names the same folder in both the dialog under test and the
  // copy taken before the call.
  std::string FileDialog::*remembered;  // nullptr: no folder is remembered
};

TEST(FileDialogs, EachKindHasItsFilterTitleFolderAndMemory) {
  const std::string patterns = programSubfolder("Patterns");
  // The two mirror file rows differ from the rest. Opening starts in the program's own Patterns
  // folder even though patternFolder is "/pat/", saving starts in patternFolder, and neither
  // remembers the folder that was chosen.
  const DialogRow rows[] = {
      {"getSavePatternName", [](FileDialog& d) { return d.getSavePatternName("Rose.tpf"); },
       QuestionKind::SaveFile, "Save as TPF", "Torvane Pattern File (*.tpf)|*.tpf", "/pat/",
       "Rose.tpf", &FileDialog::patternFolder},
      {"getOpenKtPatternName", [](FileDialog& d) { return d.getOpenKtPatternName(); },
       QuestionKind::OpenFile, "File Open", "Torvane Pattern File (*.tpf)|*.tpf", "/pat/", "",
       &FileDialog::patternFolder},
      {"getOpenPatternName", [](FileDialog& d) { return d.getOpenPatternName(); },
       QuestionKind::OpenFile, "File Open", "Torvane Pattern File (*.tpf)|*.tpf", "/pat/", "",
       &FileDialog::patternFolder},
      {"getSaveQuiltName", [](FileDialog& d) { return d.getSaveQuiltName(); },
       QuestionKind::SaveFile, "Save Quilt", "Farnolia QuiltFile (*.qlt)|*.qlt", "/quilt/", "",
       &FileDialog::quiltFolder},
      {"getOpenQuiltName", [](FileDialog& d) { return d.getOpenQuiltName(); },
       QuestionKind::OpenFile, "Read Quilt", "Farnolia QuiltFile (*.qlt)|*.qlt", "/quilt/", "",
       &FileDialog::quiltFolder},
      {"getOpenTmfName", [](FileDialog& d) { return d.getOpenTmfName(); }, QuestionKind::OpenFile,
       "File Open", "Torvane Mirror File (*.tmf)|*.tmf", patterns, "", nullptr},
      {"getSaveTmfName", [](FileDialog& d) { return d.getSaveTmfName(); }, QuestionKind::SaveFile,
       "Save as TMF", "Mirror File (*.tmf)|*.tmf", "/pat/", "", nullptr},
      {"getOpenImportName", [](FileDialog& d) { return d.getOpenImportName(); },
       QuestionKind::OpenFile, "Open Import", "XY File (*.xy)|*.xy", "/imp/", "",
       &FileDialog::importFolder},
      {"getSaveExportName", [](FileDialog& d) { return d.getSaveExportName(); },
       QuestionKind::SaveFile, "Save Export", "CSV File (*.csv)|*.csv", "/exp/", "",
       &FileDialog::exportFolder},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    FileDialog dialog = preparedDialog();
    // This copy is the baseline for both calls of the row.
    const FileDialog before = dialog;
    const std::string chosen = "/chosen/Dir/File.x";
    if (row.kind == QuestionKind::SaveFile) {
      // Two answers are queued, one for each call below: first a path, then an empty one for the
      // cancel.
      dialogs().expectSaveFile(chosen).expectSaveFile("");
    } else {
      dialogs().expectOpenFile(chosen).expectOpenFile("");
    }

    EXPECT_EQ(row.call(dialog), chosen);
    // This has to stop the test on failure, as back() on an empty list is undefined.
    ASSERT_EQ(dialogs().asked().size(), 1u);
    const AskedQuestion& asked = dialogs().asked().back();
    EXPECT_EQ(asked.kind, row.kind);
    EXPECT_EQ(asked.request.title, row.title);
    EXPECT_EQ(asked.request.filter, row.filter);
    EXPECT_EQ(asked.request.initialFolder, row.initialFolder);
    EXPECT_EQ(asked.request.defaultName, row.proposedName);
    if (row.remembered != nullptr) {
      // The file name is cut off and the separator kept: "/chosen/Dir/File.x" is remembered as
      // "/chosen/Dir/".
      EXPECT_EQ(dialog.*row.remembered, "/chosen/Dir/");
      // Putting the old value back lets the same four comparisons serve every row, and gives the
      // cancel below a known starting point.
      dialog.*row.remembered = before.*row.remembered;
    }
    // Nothing else is remembered by a choice.
    EXPECT_EQ(dialog.patternFolder, before.patternFolder);
    EXPECT_EQ(dialog.quiltFolder, before.quiltFolder);
    EXPECT_EQ(dialog.importFolder, before.importFolder);
    EXPECT_EQ(dialog.exportFolder, before.exportFolder);

    // A cancel answers "CANCEL" and leaves every folder where it was.
    EXPECT_EQ(row.call(dialog), "CANCEL");
    EXPECT_EQ(dialog.patternFolder, before.patternFolder);
    EXPECT_EQ(dialog.quiltFolder, before.quiltFolder);
    EXPECT_EQ(dialog.importFolder, before.importFolder);
    EXPECT_EQ(dialog.exportFolder, before.exportFolder);
    // Clears the record as well, so that the next row again finds exactly one question.
    dialogs().verifyAndReset();
  }
}

// Import and export have no work folder of their own and begin in Patterns.
TEST(FileDialogs, InitStartsInTheWorkFolders) {
  FileDialog dialog;
  dialog.fileDialogInit();
  EXPECT_EQ(dialog.patternFolder, programSubfolder("Patterns"));
  EXPECT_EQ(dialog.importFolder, programSubfolder("Patterns"));
  EXPECT_EQ(dialog.exportFolder, programSubfolder("Patterns"));
  EXPECT_EQ(dialog.quiltFolder, programSubfolder("Quilts"));
}

TEST(FileDialogs, PatternChooserFilterFollowsTheOption) {
  FileDialog dialog;
  // The order matters, because all rows use one dialog. The last option is unknown since case
  // counts, so the filter expected there is the one left by "BOTH".
  const std::pair<const char*, const char*> rows[] = {
      {"THUMBS", "Pattern Files|*.bmp"},
      {"NAMES", "Pattern Files|*.tpf"},
      {"BOTH", "Pattern Files|*.bmp;*.tpf"},
      {"thumbs", "Pattern Files|*.bmp;*.tpf"},  // unknown: unchanged
  };
  for (const auto& [option, filter] : rows) {
    dialog.setPatternFilter(option);
    EXPECT_EQ(dialog.patternChooserFilter, filter) << option;
  }
}

// The chooser shows thumbnails but answers with the pattern: a final ".bmp" is dropped, so
// "/Pat/Rose.tpf.bmp" gives "/Pat/Rose.tpf". The ending is compared with case, so ".BMP" stays.
// Unlike the other dialogs, a cancel gives an empty text, not "CANCEL", and the remembered folder
// is kept.
TEST(FileDialogs, PatternChooserTurnsAThumbnailIntoItsPattern) {
  struct Row {
    const char* chosen;
    const char* selected;
    const char* folder;
  };
  const Row rows[] = {
      {"/Pat/Rose.tpf.bmp", "/Pat/Rose.tpf", "/Pat/"},
      {"/Pat/Rose.tpf.BMP", "/Pat/Rose.tpf.BMP", "/Pat/"},
      {"/Pat/Cancel.tpf", "/Pat/Cancel.tpf", "/Pat/"},  // a file may be called Cancel
      {"", "", "/start/"},                             // cancelled
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.chosen);
    FileDialog dialog;
    dialog.patternFolder = "/start/";
    // The option decides the filter that is checked below, "*.bmp".
    dialog.setPatternFilter("THUMBS");
    dialogs().expectOpenFile(row.chosen, "Read Pattern");
    EXPECT_EQ(dialog.readPatternThumb(), row.selected);
    EXPECT_EQ(dialog.patternFolder, row.folder);
    EXPECT_EQ(dialogs().asked().back().request.filter, "Pattern Files|*.bmp");
    EXPECT_EQ(dialogs().asked().back().request.initialFolder, "/start/");
    dialogs().verifyAndReset();
  }
}

TEST(FileDialogs, GeneralFormatDialogsLookTheExtensionUp) {
  const fs::path registry = programFolder() / "supt/auxfiles/userPatternTypes.xml";
  fs::remove(registry);
  FileDialog dialog;
  dialog.patternFolder = "/pat/";

  // A missing registry is created empty; an unknown format gets the bare dot.
  dialogs().expectOpenFile("", "Open File Type: XY");
  EXPECT_EQ(dialog.getOpenGeneralName("XY"), "CANCEL");
  EXPECT_EQ(dialogs().asked().back().request.filter, "XY (*.)|*.");
  // The file is created by the lookup, so it is there although the dialog was cancelled.
  EXPECT_EQ(readWholeFileForTest(registry), emptyFormatRegistry() + "\r\n");
  dialogs().verifyAndReset();

  struct Row {
    const char* registryText;
    const char* format;
    const char* filter;
  };
  // QTY says how many FORMATn entries are looked at. In the first row it is 2, FORMAT1 is CSV and
  // does not match, and FORMAT2 gives "xy". A count higher than the entries present does no harm,
  // and the last one, too large for a 32-bit integer, still lets FORMAT1 be found.
  const Row rows[] = {
      {"<ROOT><QTY>2</QTY><FORMAT1><FMTNAME>CSV</FMTNAME><FILEEXT>.csv</FILEEXT></FORMAT1>"
       "<FORMAT2><FMTNAME>XY</FMTNAME><FILEEXT>xy</FILEEXT></FORMAT2></ROOT>",
       "XY", "XY (*.xy)|*.xy"},
      {"<ROOT><QTY>2</QTY><FORMAT1><FMTNAME>CSV</FMTNAME><FILEEXT>.csv</FILEEXT></FORMAT1></ROOT>",
       "csv", "csv (*.)|*."},  // names compare with case
      {"<ROOT><FORMAT1><FMTNAME>XY</FMTNAME><FILEEXT>xy</FILEEXT></FORMAT1></ROOT>", "XY",
       "XY (*.)|*."},  // no QTY: nothing is listed
      {"<ROOT><QTY>99999999999</QTY><FORMAT1><FMTNAME>XY</FMTNAME><FILEEXT>xy</FILEEXT>"
       "</FORMAT1></ROOT>",
       "XY", "XY (*.xy)|*.xy"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.registryText);
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << row.registryText << "\r\n";
    dialogs().expectSaveFile("/out/a.xy", std::string("Save File Type: ") + row.format);
    EXPECT_EQ(dialog.getSaveGeneralName(row.format), "/out/a.xy");
    EXPECT_EQ(dialogs().asked().back().request.filter, row.filter);
    EXPECT_EQ(dialogs().asked().back().request.initialFolder, "/pat/");
    dialogs().verifyAndReset();
  }
  // The files were saved to "/out/", yet patternFolder is unchanged: these dialogs start there but
  // do not remember the choice.
  EXPECT_EQ(dialog.patternFolder, "/pat/");
}

TEST(FileDialogs, GeneralFormatDialogsAlsoLookInTheProgramsOwnScrambledList) {
  const fs::path auxfiles = programFolder() / "supt/auxfiles";
  const fs::path user = auxfiles / "userPatternTypes.xml";
  const fs::path builtIn = auxfiles / "iePatternTypes.xml";
  const std::string xyList =
      "<ROOT><QTY>1</QTY><FORMAT1><FMTNAME>XY</FMTNAME><FILEEXT>xy</FILEEXT></FORMAT1></ROOT>";
  // The same format name with another extension, so the filter shows which list answered. The dot
  // is already there and must not be doubled: ".abc" gives "*.abc".
  const std::string userXy =
      "<ROOT><QTY>1</QTY><FORMAT1><FMTNAME>XY</FMTNAME><FILEEXT>.abc</FILEEXT></FORMAT1></ROOT>";
  FileDialog dialog;
  dialog.patternFolder = "/pat/";

  // A missing list is created as the scrambled empty list.
  fs::remove(user);
  fs::remove(builtIn);
  dialogs().expectOpenFile("", "Open File Type: XY");
  EXPECT_EQ(dialog.getOpenGeneralName("XY"), "CANCEL");
  EXPECT_EQ(dialogs().asked().back().request.filter, "XY (*.)|*.");
  const std::string created = readWholeFileForTest(builtIn);
  // The plain tag must not be readable in the file; the next check shows that unscrambling brings
  // back the empty list.
  EXPECT_EQ(created.find("<ROOT>"), std::string::npos);
  // Only the part before the line end is scrambled text, so the \r\n is cut off first.
  EXPECT_EQ(unscrambleText(created.substr(0, created.find('\r'))), emptyFormatRegistry());
  dialogs().verifyAndReset();

  struct Row {
    std::string userList;
    std::string builtInFile;
    const char* filter;
  };
  // A built-in list that cannot be unscrambled, be it plain XML or the malformed "12:x:", counts
  // as empty and raises no error, so the filter falls back to the bare dot.
  const Row rows[] = {
      {emptyFormatRegistry(), scrambleText(xyList), "XY (*.xy)|*.xy"},
      {userXy, scrambleText(xyList), "XY (*.abc)|*.abc"},  // the user's own entry first
      {emptyFormatRegistry(), xyList, "XY (*.)|*."},        // not scrambled: no formats
      {emptyFormatRegistry(), "12:x:", "XY (*.)|*."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.builtInFile);
    // No line end is written here, unlike in the test above, so a list is also read when its last
    // line is not closed.
    std::ofstream(user, std::ios::binary | std::ios::trunc) << row.userList;
    std::ofstream(builtIn, std::ios::binary | std::ios::trunc) << row.builtInFile;
    dialogs().expectOpenFile("", "Open File Type: XY");
    EXPECT_EQ(dialog.getOpenGeneralName("XY"), "CANCEL");
    EXPECT_EQ(dialogs().asked().back().request.filter, row.filter);
    EXPECT_EQ(readWholeFileForTest(builtIn), row.builtInFile);  // read, never rewritten
    dialogs().verifyAndReset();
  }
}

}  // namespace
}  // namespace farnolia
