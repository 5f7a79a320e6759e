/*
 * Moves a pointer round a ring of slots numbered from 1, tracking how many states can still be
 * stepped back through and which slot was pushed last. The ring size must be set before the first
 * Push. A Push after steps back makes its own slot the newest, which gives up the states ahead.
 */
#include "documents/stacker.h"

namespace farnolia {

Stacker quiltUndoStack;
Stacker patternUndoStack;

void Stacker::stackInit(const std::int32_t& slots) {
  maxLimit_ = slots;
  stackPointer_ = 0;
  stackDepth_ = 0;
  stackTop_ = 0;
}

std::int32_t Stacker::wrapPointer(std::int32_t value, std::int32_t step) const {
  std::int32_t slot = value + step;
  if (slot < 1) slot = maxLimit_;
  if (slot > maxLimit_) slot = 1;
  return slot;
}

std::int32_t Stacker::Push() {
  stackPointer_ = wrapPointer(stackPointer_, +1);
  stackTop_ = stackPointer_;
  if (stackDepth_ < maxLimit_) ++stackDepth_;
  return stackPointer_;
}

// With 3 slots, four pushes give 1, 2, 3, 1; pops then return 3, 2 and 0.
std::int32_t Stacker::Pop() {
  if (stackDepth_ == 0) return 0;
  --stackDepth_;
  stackPointer_ = wrapPointer(stackPointer_, -1);
  return stackDepth_ > 0 ? stackPointer_ : 0;
}

std::int32_t Stacker::shownSlot() const {
  if (stackTop_ == 0) return 0;
  return stackDepth_ > 0 ? stackPointer_ : wrapPointer(stackPointer_, +1);
}

std::int32_t Stacker::UnPop() {
  if (stackPointer_ == stackTop_ || stackDepth_ == maxLimit_) return stackPointer_;
  stackPointer_ = wrapPointer(stackPointer_, +1);
  if (stackDepth_ < maxLimit_) ++stackDepth_;
  return stackPointer_;
}

}  // namespace farnolia
