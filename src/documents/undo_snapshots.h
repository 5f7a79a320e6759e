#pragma once

namespace farnolia {

// Store the quilt / the current pattern with its mirrors as the next state of their undo ring.
// Each returns true when a snapshot was written. The undo rings are not built yet: nothing is
// written and the result is false.
bool writeQuiltUndo();
bool writePatternUndo();

}  // namespace farnolia
