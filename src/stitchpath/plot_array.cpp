/*
 * Gives bounds-checked access to stitch entries through one view, laid over either storage the
 * caller supplies or a vector the array resizes itself.
 */
#include "stitchpath/plot_array.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace farnolia {

plotArray::plotArray() : grown_(1), entries_(grown_) {}

plotArray::plotArray(std::span<singleSegment> fixedEntries)
    : fixed_(fixedEntries), entries_(fixedEntries) {}

void plotArray::throwOutside(std::int32_t index) const {
  throw std::out_of_range("stitch array entry " + std::to_string(index) + " is outside 0 .. " +
                          std::to_string(lastIndex()));
}

void plotArray::resize(std::int32_t lastIndex) {
  if (!resizable()) throw std::logic_error("a fixed stitch array cannot be resized");
  grown_.resize(static_cast<std::size_t>(std::max<std::int32_t>(lastIndex, 0)) + 1);
  // Resizing can move the vector's storage, so the view is laid over it again.
  entries_ = grown_;
}

}  // namespace farnolia
