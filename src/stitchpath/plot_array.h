#pragma once

// One named stitch array of the stitch path: entries used from 1 with a count and a section
// list. The three fixed arrays hold entries 0 .. 500,000 in storage that lives for the whole
// run; the border arrays are resized by their fillers. An entry never written reads as a zero
// stitch; an entry above the count keeps what it last held.

#include <cstdint>
#include <span>
#include <vector>

#include "stitchpath/section_info.h"
#include "stitchpath/single_segment.h"

namespace farnolia {

inline constexpr std::int32_t kStitchArrayLastEntry = 500000;

class plotArray {
 public:
  // A resizable array with entry 0 only.
  plotArray();
  // A fixed array over the given storage (entries 0 .. size - 1).
  explicit plotArray(std::span<singleSegment> fixedEntries);
  plotArray(const plotArray&) = delete;
  plotArray& operator=(const plotArray&) = delete;

  // Entry i; an index outside 0 .. lastIndex() throws std::out_of_range.
  singleSegment& entry(std::int32_t index) {
    if (index < 0 || index > lastIndex()) throwOutside(index);
    return entries_[static_cast<std::size_t>(index)];
  }
  const singleSegment& entry(std::int32_t index) const {
    return const_cast<plotArray*>(this)->entry(index);
  }
  std::int32_t lastIndex() const { return static_cast<std::int32_t>(entries_.size()) - 1; }

  // Resizable arrays only: entries 0 .. lastIndex, keeping those that stay.
  void resize(std::int32_t lastIndex);
  bool resizable() const { return fixed_.empty(); }

  std::int32_t count = 0;
  sectionInfo sections;

 private:
  [[noreturn]] void throwOutside(std::int32_t index) const;

  std::span<singleSegment> fixed_;
  std::vector<singleSegment> grown_;
  std::span<singleSegment> entries_;
};

}  // namespace farnolia
