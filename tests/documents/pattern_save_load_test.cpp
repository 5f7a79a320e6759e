/*
 * Checks how a pattern goes from the editor's segment layer to a file with a thumbnail, and back.
 * The tests queue the answers the dialogs will give, call savePattern or loadPatternFile, and then
 * look at the files, the globals and the recorded questions. A successful save puts its path in
 * selectedPatternPath, while a cancelled, refused or failed one falls back to
 * activeBlockPatternPath. The answers must be queued in the order in which the code will ask for
 * them.
 */
#include "documents/pattern_save_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/work_folders.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/mouse_selection.h"
#include "support/file_size_limit.h"
#include "tpx_fixture.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

class PatternSaveLoadTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    setLayer(twoFixtureSegments());
    copyrightText.clear();
    // This is a marker, not a real path: finding it in selectedPatternPath shows that a save fell
    // back to the active block's pattern.
    activeBlockPatternPath = "active block pattern";
    selectedPatternPath.clear();
  }
  void TearDown() override {
    // Tests install hooks that refer to their own local variables, so the hooks must be cleared
    // before they can be called in a later test. One test also relies on starting without a
    // password hook.
    patternEditorHooks = {};
    patternHeaderText.clear();
    DocumentTest::TearDown();
  }
  std::string patternPath(const std::string& name) const {
    return (fs::path(workFolderPath("Patterns")) / name).string();
  }
  // Saves as the editor does when it closes: no name yet.
  bool saveUnnamed() {
    std::string name;
    return savePattern(name);
  }
};

TEST_F(PatternSaveLoadTest, ATextPatternGetsItsCopyrightBlockAndThumbnail) {
  struct Row {
    std::string notes;
    std::string ending;  // what the file ends with after its segments
  };
  const Row rows[] = {
      {"(c) A\r\n(c) B", "\r\n\r\n<HEADER> (c) A\r\n(c) B </HEADER>\r\n"},
      {"", ""},
      {kNoCopyrights, ""},
  };
  // Every row gets a file name of its own, because saving over an existing file would bring up
  // further questions.
  int n = 0;
  for (const Row& row : rows) {
    const std::string path = patternPath("saved" + std::to_string(n++) + ".tpf");
    copyrightText = row.notes;
    dialogs().expectSaveFile(path);
    ASSERT_TRUE(saveUnnamed()) << row.notes;
    const std::string written = readWholeFileForTest(path);
    if (row.ending.empty()) {
      // With no block the file ends in the closing quote and line end of its last segment line.
      EXPECT_TRUE(written.ends_with("\"\r\n")) << row.notes;
      EXPECT_EQ(written.find("HEADER"), std::string::npos) << row.notes;
    } else {
      EXPECT_TRUE(written.ends_with(row.ending)) << written.substr(written.size() - 60);
      // Reading back yields the bare notes, without the tags and the spaces the block puts around
      // them.
      EXPECT_EQ(readCopyright(path), row.notes);
    }
    EXPECT_EQ(selectedPatternPath, path);
    EXPECT_TRUE(fs::exists(path + ".bmp")) << "thumbnail";
  }
}

// The pattern and its thumbnail are written as one. A write that fails on either file, the
// disk full part way through it, says which file and why, leaves both files that were there as
// they were, and neither the editor nor the quilt shows the pattern as saved.
TEST_F(PatternSaveLoadTest, ASaveThatFailsPartWayLeavesBothOldFiles) {
  const std::string path = patternPath("Heart.tpf");
  const std::string thumbnail = path + ".bmp";
  // The preview's size is set here so that the thumbnail becomes several times larger than the
  // pattern text, which the size limits below depend on.
  quiltWindow.picPattern.picture().resize(120, 120);  // the quilt window's preview
  std::string shownName;
  patternEditorHooks.showFileName = [&shownName](const std::string& name) { shownName = name; };
  std::string name = path;
  dialogs().expectSaveFile(path);
  ASSERT_TRUE(savePattern(name));
  EXPECT_EQ(shownName, "Heart.tpf");
  const std::string oldPattern = readWholeFileForTest(path);
  const std::string oldThumbnail = readWholeFileForTest(thumbnail);
  // The folder is listed as a set because directory order is unspecified; a temporary file left by
  // a failed save would show up as an extra name.
  const auto filesIn = [&path] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  const std::set<std::string> filesBefore = filesIn();

  // A third segment makes the new content differ from the old, so an unchanged file proves that
  // nothing was replaced.
  std::vector<Segment> changed = twoFixtureSegments();
  changed.push_back(tpxSegment(ltLine, {30, 40, 30, 40, 50, -10, 50, -10}, 255));
  setLayer(changed);
  const struct {
    const char* failing;
    std::size_t limit;  // bytes a file may reach
  } rows[] = {
      {"Heart.tpf.bmp", oldThumbnail.size() / 2},
      {"Heart.tpf", oldPattern.size() / 2},
  };
  // Half the thumbnail's size must still be room for the pattern, so that the first row fails on
  // the thumbnail alone. Twice the old pattern is a generous bound, as the new one has three
  // segments instead of two.
  ASSERT_LT(oldPattern.size() * 2, rows[0].limit) << "the pattern itself fits";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failing);
    shownName = "before";
    quiltWindow.txtPatternName = "before";
    dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
    dialogs().expectWarning("Save Pattern");
    // It starts as true, so the false expected below has to come from savePattern.
    bool saved = true;
    {
      // The limit holds only for this block; the checks that follow run without it.
      const FileSizeLimit full(row.limit);
      saved = savePattern(name);
    }
    EXPECT_FALSE(saved);
    // This refers into the dialogs' own record, so it is used before verifyAndReset clears the way
    // for the next row.
    const std::string& told = dialogs().asked().back().prompt;
    EXPECT_NE(told.find(patternPath(row.failing) + ": File too large"), std::string::npos) << told;
    dialogs().verifyAndReset();
    EXPECT_EQ(readWholeFileForTest(path), oldPattern);
    EXPECT_EQ(readWholeFileForTest(thumbnail), oldThumbnail);
    EXPECT_EQ(filesIn(), filesBefore) << "nothing staged is left behind";
    EXPECT_EQ(shownName, "before");
    EXPECT_EQ(quiltWindow.txtPatternName, "before");
    EXPECT_EQ(selectedPatternPath, activeBlockPatternPath);
  }

  // With room, the same save replaces both.
  dialogs().expectSaveFile(path).expectMessage("File Exists", msgbox::kYes);
  ASSERT_TRUE(savePattern(name));
  EXPECT_NE(readWholeFileForTest(path), oldPattern);
  EXPECT_NE(readWholeFileForTest(thumbnail), oldThumbnail);
  EXPECT_EQ(quiltWindow.txtPatternName, "Heart.tpf");
  EXPECT_EQ(filesIn(), filesBefore);
}

TEST_F(PatternSaveLoadTest, ACopyrightedPatternIsNeverWrittenOverAnExistingFile) {
  const std::string existing = patternPath("old.tpf");
  const std::string fresh = patternPath("new.tpf");
  fs::create_directories(fs::path(existing).parent_path());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the save
  // looks at the file.
  std::ofstream(existing) << "old";
  copyrightText = "(c) A";

  // The existing file is turned down with a message instead of an overwrite question. OK leads
  // back to the file dialog, where a new name succeeds; Cancel, in the second half, gives up the
  // save.
  dialogs().expectSaveFile(existing);
  dialogs().expectMessage("Save Pattern", msgbox::kOk);
  dialogs().expectSaveFile(fresh);
  ASSERT_TRUE(saveUnnamed());
  EXPECT_EQ(selectedPatternPath, fresh);

  dialogs().expectSaveFile(existing);
  dialogs().expectMessage("Save Pattern", msgbox::kCancel);
  EXPECT_FALSE(saveUnnamed());
  EXPECT_EQ(readWholeFileForTest(existing), "old");
  EXPECT_EQ(selectedPatternPath, activeBlockPatternPath);
}

TEST_F(PatternSaveLoadTest, AnExistingFileIsOverwrittenAfterOneQuestion) {
  const std::string existing = patternPath("old.tpf");
  fs::create_directories(fs::path(existing).parent_path());
  std::ofstream(existing) << "old";
  std::string name = existing;  // Save Pattern of a pattern that has a name

  dialogs().expectSaveFile(existing).expectMessage("File Exists", msgbox::kNo);
  EXPECT_FALSE(savePattern(name));
  EXPECT_EQ(readWholeFileForTest(existing), "old");

  dialogs().expectSaveFile(existing).expectMessage("File Exists", msgbox::kYes);
  EXPECT_TRUE(savePattern(name));
  EXPECT_EQ(readPatternFile(existing), 1);
  // Two saves gave exactly two questions, so neither asked twice.
  EXPECT_EQ(dialogs().messageTitles(), (std::vector<std::string>{"File Exists", "File Exists"}));
}

TEST_F(PatternSaveLoadTest, ACancelledDialogOrAnEmptyPatternWritesNothing) {
  std::string name = patternPath("named.tpf");
  // An empty path stands for a cancelled dialog. The pattern already has a name, yet that name
  // must not be used as a substitute.
  dialogs().expectSaveFile("");
  EXPECT_FALSE(savePattern(name));
  EXPECT_FALSE(fs::exists(patternPath("named.tpf")));
  EXPECT_EQ(selectedPatternPath, activeBlockPatternPath);

  // No answer is queued here, since an empty layer has to be refused before the file dialog is
  // reached.
  setLayer({});
  EXPECT_FALSE(saveUnnamed()) << "no dialog for an empty pattern";
}

TEST_F(PatternSaveLoadTest, TheTemporaryPatternIsSavedWithoutNameOrBlock) {
  // Notes are present on purpose: the temporary file must leave them out, and no file dialog is
  // expected either.
  copyrightText = "(c) A";
  std::string name = tempPatternPath;
  ASSERT_TRUE(savePattern(name));
  EXPECT_EQ(readWholeFileForTest(tempPatternPath).find("HEADER"), std::string::npos);
  EXPECT_EQ(readPatternFile(tempPatternPath), 1);
}

TEST_F(PatternSaveLoadTest, ReflectionsAreKeptOnYesEvenWhenTheSaveIsCancelled) {
  for (const int answer : {msgbox::kNo, msgbox::kYes}) {
    // The layer and mirrors are set up afresh for each answer, since Yes changes both.
    setLayer(twoFixtureSegments());
    // Two upright mirrors stand at x = 0 and x = 50. Yes turns their reflections into real
    // segments and removes the mirrors, and cancelling the file dialog afterwards does not undo
    // that.
    mirrorSegments(0) = tpxSegment(ltSingleMirror, {0, 0, 0, 0, 0, 10, 0, 10}, 0);
    mirrorSegments(1) = tpxSegment(ltSingleMirror, {50, 0, 50, 0, 50, 10, 50, 10}, 0);
    mirrorCount = 2;
    dialogs().expectMessage("Mirroring Still On!", answer).expectSaveFile("");
    EXPECT_FALSE(saveUnnamed());
    if (answer == msgbox::kYes) {
      EXPECT_EQ(mirrorCount, 0);
      EXPECT_GT(segmentCount(), 2);
    } else {
      EXPECT_EQ(mirrorCount, 2);
      EXPECT_EQ(segmentCount(), 2);
    }
  }
}

TEST_F(PatternSaveLoadTest, APatternWithAHeaderOpensAgainWithItsHeader) {
  copyrightText = "(c) A";
  std::string prefill;
  answerHeaderDialog({"Heart", "Ann", "(c) A", true, "pw"}, &prefill);
  // The header is protected with this password, so loading the file back further down has to ask
  // for it.
  patternEditorHooks.askPatternPassword = [] { return std::optional<std::string>("pw"); };
  const std::string path = patternPath("heart.tpx");
  dialogs().expectSaveFile(path);
  ASSERT_TRUE(saveUnnamed());
  EXPECT_EQ(prefill, "(c) A") << "the notes are offered as the header's copyright";
  const std::string header = patternHeaderText;
  EXPECT_EQ(readWholeFileForTest(path).size(), 17 + header.size() + 2 * 38) << "no block";
  EXPECT_TRUE(fs::exists(path + ".bmp"));

  const std::string capitals = patternPath("HEART.TPX");
  fs::copy_file(path, capitals);
  // The layer and the header are emptied first, so what is found afterwards must have come from
  // the file.
  setLayer({});
  patternHeaderText.clear();
  ASSERT_TRUE(loadPatternFile(capitals));
  EXPECT_EQ(segmentCount(), 2);
  EXPECT_EQ(patternHeaderText, header);
}

// The kind of file follows the extension in any letter case, on saving as on loading.
TEST_F(PatternSaveLoadTest, AnUpperCaseHeaderExtensionIsWrittenWithItsHeaderAndOpensAgain) {
  answerHeaderDialog({"W", "Ann", "", false, ""}, nullptr);
  const std::string path = patternPath("w.TPX");
  dialogs().expectSaveFile(path);
  ASSERT_TRUE(saveUnnamed());
  const std::string header = patternHeaderText;
  EXPECT_EQ(readWholeFileForTest(path).size(), 17 + header.size() + 2 * 38);
  setLayer({});
  patternHeaderText.clear();
  ASSERT_TRUE(loadPatternFile(path));
  EXPECT_EQ(segmentCount(), 2);
  EXPECT_EQ(patternHeaderText, header);
}

TEST_F(PatternSaveLoadTest, AProtectedPatternOpensForEditingOnlyWithItsPassword) {
  setHeaderSaltSource([] { return 42; });
  patternHeaderText = buildPatternHeader({"", "", "", true, "pw"});
  drawOffsets(3);
  // Only the length comes back; the image itself waits in shared storage, so it must be written
  // before another one is built.
  const std::int32_t length = buildTpxImage(patternHeaderText);
  ASSERT_TRUE(writeTpxBytes(patternPath("locked.tpx"), length));
  // One segment, recognisable by its coordinate 9, stands in the editor. The locked file holds
  // two, so the count tells whether a refused load touched the layer.
  const std::vector<Segment> other = {tpxSegment(ltLine, {9, 9, 9, 9, 9, 9, 9, 9}, 1)};

  setLayer(other);
  EXPECT_FALSE(patternEditorHooks.askPatternPassword);
  dialogs().expectMessage("Open Pattern", msgbox::kOk);
  EXPECT_FALSE(loadPatternFile(patternPath("locked.tpx"))) << "no way to ask: refused";
  EXPECT_EQ(segmentCount(), 1);

  // After the wrong password the next answer is empty, meaning the user gives up. The hook reads
  // this list by reference, so refilling it below is enough for the last attempt.
  std::vector<std::optional<std::string>> answers = {"wrong", std::nullopt};
  patternEditorHooks.askPatternPassword = [&answers] {
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  dialogs().expectMessage("Open Pattern", msgbox::kOk);  // the wrong password
  EXPECT_FALSE(loadPatternFile(patternPath("locked.tpx")));
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(patternSegment(0).Vx1, 9);

  answers = {"pw"};
  EXPECT_TRUE(loadPatternFile(patternPath("locked.tpx")));
  EXPECT_EQ(segmentCount(), 2);
}

TEST_F(PatternSaveLoadTest, LoadingPreparesTheEditor) {
  std::string path = patternPath("plain.tpf");
  ASSERT_TRUE(writePatternText(path));
  std::vector<std::string> calls;
  patternEditorHooks.switchToEditMode = [&] { calls.push_back("edit mode"); };
  patternEditorHooks.showFileName = [&](const std::string& name) { calls.push_back(name); };
  patternEditorHooks.fitPatternToView = [&] { calls.push_back("fit"); };

  EXPECT_FALSE(loadPatternFile(patternPath("plain.txt")));
  EXPECT_TRUE(calls.empty()) << "another extension does nothing at all";

  ASSERT_TRUE(loadPatternFile(path));
  // The order counts: edit mode comes first, and the view is fitted only after the file name is
  // shown.
  EXPECT_EQ(calls, (std::vector<std::string>{"edit mode", "plain.tpf", "fit"}));

  calls.clear();
  // This request is good for one load: it leaves out the fitting and is back at 0 afterwards.
  openPatternAsIs = 1;
  ASSERT_TRUE(loadPatternFile(path));
  EXPECT_EQ(calls, (std::vector<std::string>{"edit mode", "plain.tpf"}));
  EXPECT_EQ(openPatternAsIs, 0);
}

}  // namespace
}  // namespace farnolia
