#pragma once

// The pattern editor's opening, closing and the commands whose logic is not tied to a widget:
// loading the active block's pattern, the save question on closing with the hand-back to the
// quilt window's pattern selection, File > New, Clear and the print hand-over.

#include <functional>

namespace farnolia {

// The window's opening, after its widgets exist: the state of every control at its design value,
// the view base from the drawing picture's size in twips, the block's pattern loaded (fitted,
// Edit mode) or an empty pattern in Sketch mode, the undo ring started with one snapshot.
void openEditorSession(double pictureWidthTwips, double pictureHeightTwips);
// The active block's pattern into the editor (its part of the opening).
void loadEditorPattern();

// The close question. True when the window may close; false keeps it open with everything as
// it was (Cancel, a save that wrote nothing, Show Plot Order running).
bool confirmEditorClose();

// File > New and Open Pattern (Auto Center) and (as is) first ask the close question's
// "Save File" about a pattern changed since it was opened or saved, Yes saving it under its
// name. After Cancel, a save that wrote nothing, or while Show Plot Order runs, they do nothing.
//
// New: the pattern, then the mirrors, emptied; the undo ring started again.
void newEditorPattern();
// Open Pattern: the chosen pattern file replaces the drawing (a step that Undo takes back).
void openEditorPattern(bool asIs);
// The Clear button.
void clearButtonClick();
// File > Print: the print wizard on the pattern, with its file name as the sheet caption.
void printEditorPattern();

// The handle size as the opening and the preferences set it (p rounded, without the zoom rule).
void setPlainHandleSize();

}  // namespace farnolia
