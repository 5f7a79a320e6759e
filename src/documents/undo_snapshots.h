#pragma once

// Undo and redo of both editors by whole snapshots in the Undo work folder: after every change
// the document is written into the next slot of its ring (Undo<n>.qlt for the quilt,
// Undo<n>.tpf with Undo<n>.tmf for the pattern and its mirror lines, and Undo<n>.name for the
// file name the pattern editor shows with it); a step back or forward reads an older or newer
// slot back over the document.

#include <cstdint>
#include <functional>
#include <string>

#include "documents/stacker.h"

namespace farnolia {

// Both rings with 100 slots each.
void initUndoStacks();

// Stores the quilt (every block's selection kept) / the current pattern layer with the mirror
// lines and the editor's file name as the next state of their ring. True when written; a
// snapshot that cannot be written leaves the ring as it was and is reported.
bool writeQuiltUndo();
bool writePatternUndo();
// The pattern state shown now takes the editor's file name (after the pattern was saved under
// it), so that a step away and back shows that name again. A failure is reported.
bool renameShownPatternUndo();

// Step back / forward. A snapshot that cannot be read is reported, and the document and the
// ring stay as they were. A pattern step brings back the file name the pattern had with it.
void undoQuiltStep();
void redoQuiltStep();
void undoPatternStep();
void redoPatternStep();

// The quilt window's Quick Layout buttons: the window installs what selects button 0
// ("Pantograph") or 1 ("Quilt"). A quilt step back selects the one that fits the quilt.
extern std::function<void(int index)> selectQuickLayoutButton;

// What a pattern step back runs in Optimize mode before it stores the restored pattern again;
// the optimize tools install them.
struct OptimizeUndoSteps {
  std::function<void()> reorderSegmentsBySequence;
  std::function<void()> reflattenPattern;
};
extern OptimizeUndoSteps optimizeUndoSteps;

// The files of a slot.
std::string quiltUndoPath(std::int32_t slot);
std::string patternUndoPath(std::int32_t slot);
std::string mirrorUndoPath(std::int32_t slot);
std::string nameUndoPath(std::int32_t slot);

}  // namespace farnolia
