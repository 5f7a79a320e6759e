#include "documents/pattern_choosing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/document_fixture.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "support/test_support.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_setup.h"
#include "quiltedit/edit_controls.h"
#include "shell/file_helpers.h"

namespace farnolia {
namespace {

class ChoosingTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    makeQuilt(2, 1, 10, 10);
    // With this set, a pattern that was read goes into the blocks. Filling sets it back to 0, and
    // a failed choice leaves it at 1.
    quiltEditControls.chkAutoFill = 1;
    copyrightText.clear();
    bottomLayerCount = 0;
  }

  std::string notedPattern(const std::string& name, const std::string& note) {
    // The header block comes after the two complete records, so the file yields both its segments
    // and its note.
    return scratch
        .write(name, readWholeFileForTest(kDocumentFixtures / "two_segments.tpf") +
                         "\r\n<HEADER> " + note + " </HEADER>\r\n")
        .string();
  }
};

TEST_F(ChoosingTest, AChosenThumbnailFillsTheQuiltWithItsPattern) {
  const std::string p = fixtureCopy("two_segments.tpf", "Heart.tpf");
  // The reply names the thumbnail, and the pattern path is that name without the final .bmp. The
  // thumbnail itself is never written here, so it need not exist.
  dialogs().expectOpenFile(p + ".bmp", "Read Pattern");
  EXPECT_EQ(selectPattern("Farnolia"), "");
  EXPECT_EQ(patternSelectionCell().Pattern, p);
  EXPECT_EQ(blockGrid(0, 0).Pattern, p);
  EXPECT_EQ(blockGrid(1, 0).Pattern, p);
  EXPECT_EQ(quiltEditControls.chkAutoFill, 0);
}

TEST_F(ChoosingTest, NothingIsLoadedWithoutAPatternFile) {
  fixtureCopy("two_segments.tpf", "Heart.tpf");
  // A thumbnail in the Patterns folder whose pattern is gone; choosing a pattern removes it.
  const std::string orphan = workFolderPath("Patterns") + "Old.tpf.bmp";
  writeTextFile(orphan, "orphan");
  const std::string picture = scratch.write("photo.bmp.bmp", "x").string();
  const std::string bad = scratch.write("bad.tpf", "not a pattern").string();
  // The first reply is a cancelled dialog, the second a picture whose shortened name is still no
  // pattern and the third a broken pattern. Only the third brings up a message.
  dialogs().expectOpenFile("").expectOpenFile(picture).expectOpenFile(bad);
  dialogs()
      .expectMessage("Pattern Not Read", msgbox::kOk);
  for (int i = 0; i < 3; ++i) selectPattern("Farnolia");
  // A pattern that could not be read never fills the quilt.
  EXPECT_EQ(blockGrid(0, 0).Pattern, "");
  EXPECT_EQ(quiltEditControls.chkAutoFill, 1);
  EXPECT_FALSE(fileExists(orphan));
}

TEST_F(ChoosingTest, OpeningInTheEditorKeepsTheTraceLayersNotesOnly) {
  struct Row {
    std::int32_t traceCount;
    std::string notes;
  };
  // With a trace layer the earlier note stays and the new one follows it; with a count of 0 the
  // new one replaces it.
  for (const Row& row : std::vector<Row>{{1, "Earlier\r\nNew"}, {0, "New"}}) {
    SCOPED_TRACE(row.traceCount);
    copyrightText = "Earlier";
    bottomLayerCount = row.traceCount;
    adjustSegmentCount(0);
    dialogs().expectOpenFile(notedPattern("n.tpf", "New"));
    selectPattern("Lintavo");
    EXPECT_EQ(copyrightText, row.notes);
    EXPECT_EQ(segmentCount(), 2);
  }
}

TEST_F(ChoosingTest, CancelledImportsLoadNothing) {
  // This import takes its path from importResultPath and opens no dialog, so the cancel is set
  // here; the lower-case one asks for a file.
  importResultPath = "CANCEL";
  copyrightText = "Earlier";
  EXPECT_EQ(selectPattern("IMPORTTOLINTAVO"), "");
  dialogs().expectOpenFile("");
  EXPECT_EQ(selectPattern("import"), "");
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_EQ(copyrightText, "Earlier");
}

TEST_F(ChoosingTest, ImportsReadTheirPattern) {
  const std::string p = notedPattern("imp.tpf", "Imported");
  dialogs().expectOpenFile(p);
  EXPECT_EQ(selectPattern("import"), p);
  EXPECT_EQ(segmentCount(), 2);
  adjustSegmentCount(0);
  importResultPath = p;
  copyrightText = "Earlier";
  EXPECT_EQ(selectPattern("IMPORTTOLINTAVO"), "");
  EXPECT_EQ(segmentCount(), 2);
  // Unlike opening in the editor, this import keeps the earlier note even though bottomLayerCount
  // is 0.
  EXPECT_EQ(copyrightText, "Earlier\r\nImported");
  EXPECT_EQ(selectedPatternPath, p);
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST(LoadBackgroundPicture, ImageOnlyForAReadablePictureElseClear) {
  TempFolder folder;
  Picture sample(7, 5);
  const std::string picturePath = (folder.path() / "cloth.bmp").string();
  ASSERT_TRUE(sample.saveBmp(picturePath));
  const std::string notAPicture = folder.write("notes.bmp", "plain text").string();

  Picture background(1, 1);
  editorState.picTemp = &background;
  struct Row {
    std::string chosen;  // "" is a cancelled dialog
    bool expectRefusal;
    std::int16_t expectedMode;
  };
  const Row rows[] = {{picturePath, false, 2}, {"", false, 0}, {notAPicture, true, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen);
    // Starts from 1 so that both outcomes, 2 for a loaded picture and 0 for none, show as a
    // change.
    editorState.BackgroundMode = 1;
    dialogs().expectOpenFile(row.chosen, "Load Background");
    if (row.expectRefusal) dialogs().expectMessage("Picture Not Loaded", msgbox::kOk);
    loadBackgroundPicture();
    EXPECT_EQ(editorState.BackgroundMode, row.expectedMode);
  }
  EXPECT_EQ(background.image().width(), 7);  // the refused file left the loaded picture alone
  // The picture is a local variable, so the shared pointer must be cleared before it goes out of
  // scope.
  editorState.picTemp = nullptr;
}

}  // namespace
}  // namespace farnolia
