#pragma once

// The stitch table as the judges of the sewn path read it: the stitches by segment, the
// tie-off moves (by the stitch they go over) and the last stitch of each stitch's section,
// built again when the table changed.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "machinewindow/sew_parameters.h"
#include "stitchpath/sew_stitch_table.h"
#include "support/soak_context.h"

namespace farnolia::soak {

class StitchTable {
 public:
  // Builds the lookups again when the table changed since the last look; true then.
  bool follow() {
    if (!changedSinceLastLook()) return false;
    stitchOf_.clear();
    tieOffMoveOver_.clear();
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const Segment s = stitchSegment(i);
      stitchOf_.emplace(s, i);
      tieOffMoveOver_.emplace(reversed(s), i);
      // An END tie-off at a short stitch goes back along the stitch before, and on to the end.
      if (i > 1) {
        const Segment back = {s[2], s[3], sewStitchTable(i - 1, 1), sewStitchTable(i - 1, 2)};
        tieOffMoveOver_.emplace(back, i);
        tieOffMoveOver_.emplace(reversed(back), i);
      }
    }
    sectionEndOf_.assign(static_cast<std::size_t>(std::max(lastStitch, 0)) + 1, 0);
    for (std::int32_t i = lastStitch; i >= 1; --i) {
      const bool ends = i == lastStitch || sewStitchTable(i, 5) < 0;  // the last, or a trim
      sectionEndOf_[static_cast<std::size_t>(i)] =
          ends ? i : sectionEndOf_[static_cast<std::size_t>(i) + 1];
    }
    return true;
  }

  std::int32_t sectionEndOf(std::int32_t i) const {
    return i >= 1 && static_cast<std::size_t>(i) < sectionEndOf_.size()
               ? sectionEndOf_[static_cast<std::size_t>(i)]
               : 0;
  }

  // The stitch a tie-off move goes over, when the segment is that move; 0 for none.
  std::int32_t tieOffMoveOver(const Segment& segment) const {
    const auto found = tieOffMoveOver_.find(segment);
    return found == tieOffMoveOver_.end() ? 0 : found->second;
  }

  // The stitch a tie-off move goes over, when the piece lies on that move; 0 for none.
  std::int32_t tieOffMoveHolding(const Segment& piece) const {
    for (const auto& [move, over] : tieOffMoveOver_) {
      if (liesOn(piece, move)) return over;
    }
    return 0;
  }

  // Whether the piece lies along stitch i or along one of the tie-off moves over it (an END
  // tie-off at a short stitch goes back along the stitch before, in one move from i's end).
  static bool liesAlongTheTieOffOf(const Segment& piece, std::int32_t i) {
    const Segment s = stitchSegment(i);
    if (liesOn(piece, s)) return true;
    if (i <= 1) return false;
    return liesOn(piece, {s[2], s[3], sewStitchTable(i - 1, 1), sewStitchTable(i - 1, 2)});
  }

  // The stitch a sewn segment is, 0 for none. A table that goes over the same stitches twice
  // the same way (out, back and out again) holds the segment more than once: the one that comes
  // next in the pass, else the first.
  std::int32_t stitchSewnAs(const Segment& segment, std::int32_t nextInPass) const {
    const auto [first, last] = stitchOf_.equal_range(segment);
    for (auto it = first; it != last; ++it) {
      if (it->second == nextInPass) return it->second;
    }
    return first == last ? 0 : first->second;
  }

  // The stitch a piece of seam lies on (both ends within 2 counts of it), 0 for none. Where
  // stitches overlap (a pattern that runs over itself), one the piece ends with: the one that
  // comes next in the pass, else the first; a piece that ends with none (a stop cut its stitch
  // short) is the next in the pass where that holds it, else the first: a later section laid
  // over a finished one is sewn along its own stitches.
  std::int32_t stitchHolding(const Segment& piece, std::int32_t nextInPass) const {
    std::int32_t holding = 0, endingWith = 0;
    bool nextHolds = false;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const Segment s = stitchSegment(i);
      if (!liesOn(piece, s)) continue;
      if (endsAt(piece, s)) {
        if (i == nextInPass) return i;
        if (endingWith == 0) endingWith = i;
      }
      if (holding == 0) holding = i;
      nextHolds = nextHolds || i == nextInPass;
    }
    if (endingWith != 0) return endingWith;
    return nextHolds ? nextInPass : holding;
  }

  // The stitch after `after` that the board logs when sewn: one of no length moves nothing.
  static std::int32_t nextSewable(std::int32_t after) {
    std::int32_t i = after + 1;
    while (i < lastStitch) {
      const Segment s = stitchSegment(i);
      if (s[0] != s[2] || s[1] != s[3]) break;
      ++i;
    }
    return i;
  }

  // Whether stitch i is the last of its section the board sews: a trim of no length after it
  // is not sewn, and its END tie-off goes over the stitch before.
  bool endsItsSection(std::int32_t i) const {
    const std::int32_t end = sectionEndOf(i);
    if (end == 0) return false;
    for (std::int32_t j = i + 1; j <= end; ++j) {
      const Segment s = stitchSegment(j);
      if (s[0] != s[2] || s[1] != s[3]) return false;
    }
    return true;
  }

  // Whether stitch j comes after stitch k and it and every stitch between lie at k's end.
  static bool noLengthAtTheEndOf(std::int32_t j, std::int32_t k) {
    if (j <= k || j > lastStitch) return false;
    const Segment end = stitchSegment(k);
    for (std::int32_t i = k + 1; i <= j; ++i) {
      const Segment s = stitchSegment(i);
      if (s[0] != end[2] || s[1] != end[3] || s[2] != end[2] || s[3] != end[3]) return false;
    }
    return true;
  }

  // Whether the END tie-off of stitch i goes back along the stitch before: i is short, and the
  // stitch before is sewn in its section (a section of one short stitch ties off along it).
  bool endTieOffGoesBackAlongThePrevious(std::int32_t i) const {
    if (i <= 1 || sectionEndOf(i - 1) != sectionEndOf(i)) return false;
    return lengthOf(stitchSegment(i)) <= kShortStitchCounts;
  }

 private:
  // A stitch whose END tie-off goes back along the stitch before, in counts.
  static constexpr double kShortStitchCounts = 75;

  // Whether the table differs from the copy kept at the last look (the copy is renewed). Looked
  // at on every pass of the event loop: the rows' memory compared whole first (a table that
  // stands, as it does nearly always, costs one compare), then the columns the lookups use.
  bool changedSinceLastLook() {
    const auto rows = static_cast<std::size_t>(std::max(lastStitch, 0));
    if (looked_ && rowsUnchanged(rows)) return false;
    bool changed = rows * kColumns != copy_.size();
    if (changed) copy_.assign(rows * kColumns, 0);
    std::size_t at = 0;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      for (int column = 1; column <= kColumns; ++column, ++at) {
        const std::int64_t value = sewStitchTable(i, column);
        if (copy_[at] == value) continue;
        copy_[at] = value;
        changed = true;
      }
    }
    if (!looked_) changed = looked_ = true;
    return changed;
  }

  // The rows 1 .. rows as they lie in memory, against the copy of the last look (renewed).
  bool rowsUnchanged(std::size_t rows) {
    const std::size_t cells = rows * kSewStitchColumns;
    const std::int32_t* first = rows == 0 ? nullptr : &sewStitchTable(1, 1);
    if (cells == rawCopy_.size() &&
        (cells == 0 || std::memcmp(first, rawCopy_.data(), cells * sizeof(std::int32_t)) == 0)) {
      return true;
    }
    rawCopy_.assign(first, first + cells);
    return false;
  }

  static constexpr int kColumns = 5;
  std::vector<std::int32_t> rawCopy_;
  std::multimap<Segment, std::int32_t> stitchOf_;
  std::map<Segment, std::int32_t> tieOffMoveOver_;
  std::vector<std::int32_t> sectionEndOf_;
  std::vector<std::int64_t> copy_;
  bool looked_ = false;
};

}  // namespace farnolia::soak
