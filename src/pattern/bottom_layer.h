#pragma once

// The bottom (trace) layer under the pattern: its drawing into the editor's cached background and
// the operations of the Layers menu. None of them takes an undo snapshot.

namespace farnolia {

// Draws every bottom-layer segment on the editor's drawing picture in the bottom-layer colour,
// without node markers.
void drawBottomLayer();
// The bottom layer becomes an unselected copy of the pattern.
void copyToBottomLayer();
// Pattern and bottom layer change places.
void swapLayers();
// The pattern becomes the bottom layer's segments followed by its own; the bottom layer empties.
void mergeBottomToTop();
// A copy of the pattern is appended to the bottom layer.
void mergeTopToBottom();

}  // namespace farnolia
