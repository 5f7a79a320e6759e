#pragma once

namespace farnolia {

// The documents' part of start-up, before the default quilt: the work folders, the scrambler
// and cipher keys from their settings file, and the pattern readers of the quilt side. The undo
// rings and the first quilt snapshot follow once the default quilt is set up (initUndoStacks,
// writeQuiltUndo).
void initDocumentFiles();

}  // namespace farnolia
