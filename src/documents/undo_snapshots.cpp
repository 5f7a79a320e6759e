#include "documents/undo_snapshots.h"

namespace farnolia {

bool writeQuiltUndo() { return false; }
bool writePatternUndo() { return false; }

}  // namespace farnolia
