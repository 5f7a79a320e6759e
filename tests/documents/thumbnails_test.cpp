/*
 * Tests how pattern files and their thumbnail bitmaps are matched, cleaned up and created. The
 * first test judges names against a "::" separated listing, without a fixture. The others fill a
 * scratch folder, run walkPatternThumbs or the functions for a single thumbnail, then look at
 * which files exist and what they hold. The segment store is shared with the editor, so one test
 * also checks that a walk leaves its content alone.
 */
#include "documents/thumbnails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/document_fixture.h"
#include "pattern/segment_store.h"
#include "quilt/block_grid.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

class ThumbnailTest : public DocumentTest {
 protected:
  std::string folder() const { return scratch.path().string(); }
  void touch(const std::string& relative) { scratch.write(relative, "x"); }
  bool exists(const std::string& relative) const { return fs::exists(scratch / relative); }
};

TEST(ThumbnailJudgement, FilesOfOneFolder) {
  // Pairing ignores case: X.TPF.BMP belongs to x.tpf. A plain c.bmp beside c.tpf leaves c.tpf
  // unjudged, whereas d.tpf, with no bitmap of either form, is "NO BITMAP". Names ending in
  // .tpx.bmp get no judgement.
  const std::string list = "a.tpf::a.tpf.bmp::b.tpf.bmp::c.tpf::c.bmp::A.TPF::X.TPF.BMP::x.tpf::"
                           "d.tpf::notes.txt::h.tpx.bmp::";
  struct Row {
    const char* file;
    const char* judgement;
  };
  const std::vector<Row> rows = {
      {"a.tpf", "GOOD"},         {"a.tpf.bmp", "GOOD"},  {"b.tpf.bmp", "NO PATTERN"},
      {"c.tpf", ""},             {"c.bmp", ""},          {"A.TPF", "GOOD"},
      {"X.TPF.BMP", "GOOD"},     {"d.tpf", "NO BITMAP"}, {"notes.txt", ""},
      {"h.tpx.bmp", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(judgeThumbFile(list, "/p/" + std::string(row.file)), row.judgement) << row.file;
  }
}

TEST_F(ThumbnailTest, CleaningDeletesOnlyOrphanThumbnailsThroughoutTheTree) {
  for (const char* f : {"a.tpf", "a.tpf.bmp", "b.tpf.bmp", "c.tpf", "c.bmp", "notes.txt",
                        "photo.bmp", "Heart.tpf", "h.tpx", "h.tpx.bmp", "g.tpx.bmp", "X.TPF.BMP",
                        "x.tpf", "Sub/Heart.tpf.bmp", "Sub/Deeper/z.tpf.bmp", "Sub/d.tpf"}) {
    touch(f);
  }
  // A link back up the tree: the walk must neither loop nor clean a folder twice.
  fs::create_directory_symlink(scratch.path(), scratch / "Sub" / "loop");
  walkPatternThumbs(kCleanThumbHouse, folder());
  for (const char* gone : {"b.tpf.bmp", "Sub/Heart.tpf.bmp", "Sub/Deeper/z.tpf.bmp"}) {
    EXPECT_FALSE(exists(gone)) << gone;
  }
  for (const char* kept : {"a.tpf", "a.tpf.bmp", "c.tpf", "c.bmp", "notes.txt", "photo.bmp",
                           "Heart.tpf", "h.tpx", "h.tpx.bmp", "g.tpx.bmp", "X.TPF.BMP", "x.tpf",
                           "Sub/d.tpf"}) {
    EXPECT_TRUE(exists(kept)) << kept;
  }
}

TEST_F(ThumbnailTest, CreateAllMakesMissingThumbnailsAndKeepsTheEditorsPattern) {
  fixtureCopy("two_segments.tpf", "p.tpf");
  fixtureCopy("two_segments.tpf", "Flowers/Roses/q.tpf");
  fixtureCopy("two_segments.tpf", "r.tpf");
  scratch.write("r.tpf.bmp", "old thumbnail");
  touch("h.tpx");
  Segment mine;
  mine.Vx1 = 7;
  mine.Vy2 = 9;
  adjustSegmentCount(0);
  adjustSegmentCount(1);
  // Making a thumbnail means reading a pattern, so this marked segment shows whether the walk put
  // the editor's own pattern back afterwards.
  patternSegment(0) = mine;

  walkPatternThumbs(kCreateAllThumbs, folder());

  for (const char* made : {"p.tpf.bmp", "Flowers/Roses/q.tpf.bmp"}) {
    ASSERT_TRUE(exists(made)) << made;
    // "BM" is the signature that opens a bitmap file, so a real image was written and not just an
    // empty file.
    EXPECT_EQ(readWholeFileForTest(scratch / made).substr(0, 2), "BM") << made;
  }
  EXPECT_EQ(readWholeFileForTest(scratch / "r.tpf.bmp"), "old thumbnail");
  EXPECT_FALSE(exists("h.tpx.bmp"));
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_EQ(patternSegment(0).Vx1, 7);
  EXPECT_EQ(patternSegment(0).Vy2, 9);
}

TEST_F(ThumbnailTest, AnUnreadablePatternGetsNoThumbnail) {
  const std::string bad = scratch.write("bad.tpf", "not a pattern").string();
  dialogs()
      .expectMessage("Pattern Not Read", msgbox::kOk);
  EXPECT_FALSE(makePatternThumbnail(bad));
  EXPECT_FALSE(exists("bad.tpf.bmp"));
}

TEST_F(ThumbnailTest, SavingRemakesAnExistingThumbnail) {
  const std::string p = fixtureCopy("two_segments.tpf", "p.tpf");
  scratch.write("p.tpf.bmp", "old thumbnail");
  // makeMissingThumbnail keeps whatever is there, even a stale file; makePatternThumbnail
  // overwrites it and leaves the pattern's path in the selection cell.
  makeMissingThumbnail(p);
  EXPECT_EQ(readWholeFileForTest(scratch / "p.tpf.bmp"), "old thumbnail");
  EXPECT_TRUE(makePatternThumbnail(p));
  EXPECT_EQ(readWholeFileForTest(scratch / "p.tpf.bmp").substr(0, 2), "BM");
  EXPECT_EQ(patternSelectionCell().Pattern, p);
}

}  // namespace
}  // namespace farnolia
