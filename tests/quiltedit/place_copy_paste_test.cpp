/*
 * Checks placing, copying, pasting, deleting and resetting blocks, both through blockOperation on
 * a single cell and through applyToSelected or the button and menu handlers. Data passes through
 * two special cells: the pattern selection cell holds the pattern last read and feeds place, and
 * the clipboard cell is filled by copy and feeds paste. Much of the checking concerns which fields
 * an operation carries over, resets or leaves to the destination, and how merged ranges are
 * refused, kept or dissolved.
 */
#include <gtest/gtest.h>

#include "../quilt/pattern_file_support.h"
#include "block_op_fixture.h"
#include "quilt/pattern_points.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/quilt_commands.h"

namespace farnolia::edit_test {
namespace {

// The pattern just read, as readPatternForQuilt leaves it.
void readIntoSelectionCell(const std::string& path) {
  // The three measurements differ from one another, so a place that mixed up the fields would
  // show.
  Block& read = patternSelectionCell();
  read.Pattern = path;
  read.PatWidth = 0.6f;
  read.PatHeight = 0.8f;
  read.EndToEnd = 0.4f;
}

TEST_F(QuiltEditTest, PlaceFitsTheReadPatternAndResetsTheShapeButKeepsTrianglesAndMerges) {
  readIntoSelectionCell(kPlacedPattern);
  mergeRange(1, 0, 2, 1);
  Block& anchor = blockGrid(1, 0);
  // These fields get values other than those expected from a reset, so that kept and reset ones
  // can be told apart: the nest and triangle modes must survive, while scale, rotation and
  // quantity return to 1, 0 and 1.
  anchor.NestMode = nmCrissCross;
  anchor.TriangleMode = 5;
  anchor.ScaleH = 3;
  anchor.setRotate(90);
  anchor.Qty = 4;
  anchor.Selected = 1;
  blockGrid(2, 1).Selected = 1;  // covered: never placed into

  applyToSelected(opPlace, 0);

  EXPECT_EQ(anchor.Pattern, kPlacedPattern);
  EXPECT_EQ(std::make_tuple(anchor.PatWidth, anchor.PatHeight, anchor.EndToEnd),
            std::make_tuple(0.6f, 0.8f, 0.4f));
  // The merged range is 2 x 8 = 16 wide and high, so the fit is 0.95 x 16 = 15.2, where a single
  // block would give 7.6.
  EXPECT_EQ(anchor.PermaScaleH, 0.95f * 16) << "fit to the merged size";
  EXPECT_EQ(std::make_tuple(anchor.ScaleH, anchor.Rotate(), anchor.Qty, anchor.NestMode,
                            anchor.TriangleMode, anchor.Merged),
            std::make_tuple(1.0f, std::int16_t{0}, std::int16_t{1}, std::uint8_t{nmCrissCross},
                            std::uint8_t{5}, std::uint8_t{msAnchor}));
  EXPECT_FALSE(blockGrid(2, 1).hasPattern());
  // This call goes straight to the covered cell without the walk over the selection, so
  // blockOperation has to turn it down by itself.
  blockOperation(opPlace, 2, 1, 0);
  EXPECT_FALSE(blockGrid(2, 1).hasPattern());
}

TEST_F(QuiltEditTest, PlaceButtonWithoutASelectionSaysSoAndChangesNothing) {
  readIntoSelectionCell(kPlacedPattern);
  // A refused place must not leave an undo step behind, so the pointer is compared as well as the
  // quilt.
  const std::int32_t steps = undoPointer();
  dialogs().expectMessage("No Selected Blocks", msgbox::kOk,
                          "To place a pattern, select at least one block.");
  btnPlaceClick();
  EXPECT_EQ(undoPointer(), steps);
  EXPECT_TRUE(quiltIsEmpty());
}

TEST_F(QuiltEditTest, CopyTakesTheActiveBlockAndPasteGivesItsSizeAtTheDestinationsPlace) {
  Block& source = patterned(0, 0);
  // The width differs from the 8-inch blocks so that it can be recognised after the paste. It
  // travels with the copy, but the fit is worked out anew from the destination: 0.95 x 8 = 7.6.
  source.Width = 12;
  source.ScootH = 1.5f;
  source.setRotate(45);
  source.TriangleMode = 3;
  activeBlock = {0, 0};
  blockOperation(opCopy, 3, 2, 0);  // the cell given is not used
  clearBlock(0, 0);                 // deleting the source does not touch the copy

  blockGrid(2, 1).Selected = 1;
  applyToSelected(opPaste, 0);

  const Block& pasted = blockGrid(2, 1);
  EXPECT_EQ(pasted.Pattern, kPlacedPattern);
  EXPECT_EQ(std::make_tuple(pasted.Width, pasted.ScootH, pasted.Rotate(), pasted.TriangleMode),
            std::make_tuple(12.0f, 1.5f, std::int16_t{45}, std::uint8_t{3}));
  EXPECT_EQ(pasted.PermaScaleH, 0.95f * 8);
  // Position and selection stay with the destination: column 2 starts at 2 x 8 = 16, and the block
  // remains selected.
  EXPECT_EQ(std::make_tuple(pasted.Left, pasted.col, pasted.row, pasted.Selected),
            std::make_tuple(16.0f, std::uint8_t{2}, std::uint8_t{1}, std::uint8_t{1}));
}

TEST_F(QuiltEditTest, CopyFromAnAnchorAndPasteIntoMergedCellsAreRefused) {
  mergeRange(1, 1, 2, 2);
  patterned(1, 1);
  activeBlock = {1, 1};
  dialogs().expectMessage("Cannot Copy", msgbox::kOk, "Sorry, KT Cannot copy from merged cells.");
  copyClick();
  EXPECT_FALSE(clipboardCell().hasPattern());

  // A plain block is copied first so that the clipboard holds a pattern; with an empty clipboard
  // the paste would do nothing, and its refusal of merged cells would go untested.
  patterned(0, 0);
  activeBlock = {0, 0};
  copyClick();
  setSelectionGrid("0000/0110/0110");
  dialogs().expectMessage("Cannot Paste", msgbox::kOk, "Sorry, KT Cannot paste into merged cells.");
  pasteClick();  // once: the covered cells are not visited
  EXPECT_EQ(blockGrid(1, 1).Merged, msAnchor);
  EXPECT_EQ(dialogs().messageTitles().size(), 2u);
}

TEST_F(QuiltEditTest, CopyOfAnEmptyBlockEmptiesTheClipboardSoPasteDoesNothing) {
  patterned(0, 0);
  activeBlock = {0, 0};
  copyClick();
  activeBlock = {1, 0};
  copyClick();
  blockGrid(3, 2).Selected = 1;
  // The value is a marker: a paste that wrote the empty copy over this block would lose it.
  blockGrid(3, 2).ScootH = 2;
  pasteClick();
  EXPECT_FALSE(blockGrid(3, 2).hasPattern());
  EXPECT_EQ(blockGrid(3, 2).ScootH, 2);
}

TEST_F(QuiltEditTest, DeleteOfAnAnchorDissolvesItsRangeIntoPlainUnselectedBlocks) {
  mergeRange(1, 1, 2, 2);
  patterned(1, 1).Selected = 1;
  // This sets the whole selection at once: the plain block (0, 0) and all four cells of the merged
  // range, so one delete meets both kinds.
  setSelectionGrid("1000/0110/0110");
  patterned(0, 0);
  btnDeleteClick();
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  EXPECT_TRUE(quiltIsEmpty());
  EXPECT_EQ(blockGrid(1, 1).Merged, msNormal);
  EXPECT_EQ(blockGrid(1, 1).Width, 8);
  EXPECT_EQ(blockGrid(2, 2).Merged, msNormal);
  EXPECT_FALSE(quiltWindow.picZoom.Visible);
}

TEST_F(QuiltEditTest, ResetReadsEachPatternAgainKeepsTheSelectionAndDissolvesMerges) {
  // Reset reads the pattern files again, so both paths must be known to the fake reader.
  pattern_files::FakePatternFiles files;
  const std::string first = files.add("first.tpf", {pattern_files::lineSegment(0, 0, 4, 1)});
  const std::string second = files.add("second.tpf", {pattern_files::lineSegment(0, 0, 1, 3)});
  mergeRange(1, 1, 2, 2);
  Block& anchor = patterned(1, 1, first);
  anchor.ScaleH = 2;
  anchor.setRotate(90);
  Block& plain = patterned(3, 0, second);
  plain.Qty = 5;
  setSelectionGrid("0001/0110/0110");
  // A stale value is put in the label so that its return to "0" can be seen.
  quiltEditControls.lblRotateDeg = "90";
  applyToSelected(opReset, 0);

  EXPECT_EQ(anchor.Pattern, first);
  EXPECT_EQ(anchor.Merged, msNormal);
  EXPECT_EQ(anchor.Width, 8);
  EXPECT_EQ(std::make_tuple(anchor.ScaleH, anchor.Rotate(), anchor.Selected),
            std::make_tuple(1.0f, std::int16_t{0}, std::uint8_t{1}));
  EXPECT_EQ(plain.Qty, 1);
  EXPECT_EQ(plain.Pattern, second);
  EXPECT_EQ(selectionGrid(), "0001/0100/0000") << "the rest of the range ends unselected";
  // The cell keeps the last pattern read, so this also fixes the order: column by column, (1, 1)
  // comes before (3, 0). Going row by row would end with the first pattern.
  EXPECT_EQ(patternSelectionCell().Pattern, second) << "the last block reset";
  EXPECT_EQ(quiltEditControls.lblRotateDeg, "0");
}

TEST_F(QuiltEditTest, ResetOfAnUnreadablePatternLeavesTheBlockEmptyButSelected) {
  pattern_files::FakePatternFiles files;
  const std::string kept = files.add("kept.tpf", {pattern_files::lineSegment(0, 0, 2, 1)});
  // A good pattern is read beforehand so that the selection cell is not empty. If reset went on
  // after the failed read, this pattern would turn up in the block.
  ASSERT_TRUE(readPatternForQuilt(kept));
  // The fake reader refuses without a word, as the real ones do after their own message.
  const std::string broken = files.addUnreadable("broken.tpf");
  Block& b = patterned(0, 0, broken);
  b.Selected = 1;
  b.Qty = 3;
  blockOperation(opReset, 0, 0, 0);
  EXPECT_FALSE(b.hasPattern()) << "the selection is not placed in the block's stead";
  EXPECT_EQ(std::make_tuple(b.Selected, b.Qty, b.ScaleH), std::make_tuple(1, 1, 1.0f));
  // The failed read must also leave the earlier pattern in the selection cell, ready to be placed.
  EXPECT_EQ(patternSelectionCell().Pattern, kept);
}

}  // namespace
}  // namespace farnolia::edit_test
