#pragma once

// The zoom picture: while the Zoom box is ticked it takes the quilt frame's place and shows the
// rectangle of the selected blocks enlarged, in that rectangle's proportions. Block rendering
// draws the pattern lines into it during the same redraw.

namespace farnolia {

// Clears picZoom and fits it, centred, into the room left of the tool frame and above the block
// controls, with the selection's bounding rectangle as its user scale. With nothing selected it
// unticks the Zoom box (whose handler shows the whole quilt again) and says so.
void zoomToSelection();

}  // namespace farnolia
