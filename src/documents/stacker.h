#pragma once

// A ring of undo slot numbers 1 .. MAXLIMIT. Push gives the slot for a new state (the oldest
// state's slot once the ring is full), Pop the slot to restore for a step back (0: none), UnPop
// the slot to restore for a step forward. The ring holds slot numbers only; what a slot means is
// its user's business.

#include <cstdint>

namespace farnolia {

class Stacker {
 public:
  void stackInit(const std::int32_t& slots);
  std::int32_t Push();
  std::int32_t Pop();
  std::int32_t UnPop();

  std::int32_t MAXLIMIT() const { return maxLimit_; }
  void setMAXLIMIT(std::int32_t value) { maxLimit_ = value; }
  std::int32_t stackPointer() const { return stackPointer_; }
  // The slot of the state shown: the one at the pointer or, after a step back past the oldest
  // state, the oldest state's; 0 before the first Push.
  std::int32_t shownSlot() const;
  void setStackPointer(std::int32_t value) { stackPointer_ = value; }

 private:
  std::int32_t wrapPointer(std::int32_t value, std::int32_t step) const;

  std::int32_t maxLimit_ = 0;
  std::int32_t stackPointer_ = 0;
  // States reachable by stepping back, from the oldest up to the one at stackPointer_.
  std::int32_t stackDepth_ = 0;
  // Slot of the last Push: stepping forward stops there.
  std::int32_t stackTop_ = 0;
};

// The quilt editor's ring (quilt snapshots) and the pattern editor's ring (pattern snapshots).
extern Stacker quiltUndoStack;
extern Stacker patternUndoStack;

}  // namespace farnolia
