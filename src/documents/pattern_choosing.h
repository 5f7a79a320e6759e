#pragma once

// Choosing a pattern file for a working area and loading it there: the quilt's pattern
// selection, the pattern editor, or the import window.

#include <string>

namespace farnolia {

// The pattern file the import window produced, or "CANCEL" when the import was cancelled.
extern std::string importResultPath;

// Modes, compared exactly: "Farnolia" (quilt window's Read), "KTTestMode" (the fixed test
// pattern for the quilt), "Lintavo" (pattern editor's Open), "IMPORTTOLINTAVO" (hand-over from
// the import window), "import" (the import window's pattern). Any other text only sets the
// chooser's filter. The result is the chosen path in mode "import", otherwise empty.
std::string selectPattern(const std::string& mode);
// The pattern chooser of the import window: the chosen pattern file (a thumbnail stands for its
// pattern), or an empty text when cancelled or when nothing that stands for a pattern was
// chosen. Reads nothing.
std::string choosePatternFileForImport();

// The pattern editor's Load Image: asks for a picture file and loads it into the editor's
// hidden background picture. The background becomes Image, or Clear when nothing usable was
// chosen (with a message when the file is no picture). The caller repaints afterwards.
void loadBackgroundPicture();

}  // namespace farnolia
