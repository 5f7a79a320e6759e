/*
 * Folds or limits some cell values as they are stored, and maps a column and row to a place in the
 * one global grid after checking both. The reserved cells are handed out as references into that
 * same grid.
 */
#include "quilt/block.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/rounding.h"
#include "quilt/block_grid.h"

namespace farnolia {

void Block::setRotate(std::int16_t degrees) {
  int folded = degrees;
  // 450 becomes 90 and -400 becomes -40. The sign is kept, so 270 and -90 remain different values.
  if (folded >= 360) folded -= 360;
  if (folded <= -360) folded += 360;
  rotate_ = static_cast<std::int16_t>(folded);
}

namespace {
constexpr float kLeastRepeats = 0.5f;

float atLeastHalf(float repeats) { return repeats < kLeastRepeats ? kLeastRepeats : repeats; }
}  // namespace

void Block::setRepT(float repeats) { repT_ = atLeastHalf(repeats); }
void Block::setRepB(float repeats) { repB_ = atLeastHalf(repeats); }

std::int32_t Block::SelFlag() const { return toInt32(selFlag_); }
// A float holds every whole number up to 16,777,216; 16,777,217 comes back as 16,777,216.
void Block::setSelFlag(std::int32_t value) { selFlag_ = static_cast<float>(value); }
std::int32_t Block::PatFlag() const { return toInt32(patFlag_); }
void Block::setPatFlag(std::int32_t value) { patFlag_ = static_cast<float>(value); }

BlockGrid blockGrid;

int BlockGrid::checked(int column, int row) {
  if (column < 0 || column >= kGridCells || row < 0 || row >= kGridCells) {
    throw std::out_of_range("blockGrid(" + std::to_string(column) + ", " + std::to_string(row) +
                            ") is outside 0..86");
  }
  // (85, 86) gives 85 + 87 * 86 = 7567. Column and row are tested separately because (87, 0) would
  // otherwise give 87, the index of (0, 1).
  return column + kGridCells * row;
}

Block& patternSelectionCell() { return blockGrid(kPatternSelectionCol, kPatternSelectionRow); }
Block& clipboardCell() { return blockGrid(kClipboardCol, kClipboardRow); }

bool isPatternSelectionCell(int column, int row) {
  return column == kPatternSelectionCol && row == kPatternSelectionRow;
}
bool isClipboardCell(int column, int row) {
  return column == kClipboardCol && row == kClipboardRow;
}

}  // namespace farnolia
