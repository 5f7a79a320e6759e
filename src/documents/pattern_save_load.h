#pragma once

// Saving the pattern editor's pattern under a name and opening a pattern file into the editor.
// The extension chooses the kind: "tpx" the pattern with a header, anything else the text
// pattern file. (writePatternFile, the save without a name dialog, is in pattern_file.h.)

#include <functional>
#include <optional>
#include <string>

namespace farnolia {

// 1 when the next pattern opened in the editor keeps its coordinates; loadPatternFile clears it.
extern int openPatternAsIs;

// What the pattern editor's window does for these commands; the editor installs them. A hook
// left empty does nothing (askPatternPassword empty: no password can be given).
struct PatternEditorHooks {
  std::function<void()> switchToEditMode;
  std::function<void(const std::string& fileName)> showFileName;
  std::function<void()> fitPatternToView;
  // Asks for the password of a protected pattern; nullopt when the user cancels.
  std::function<std::optional<std::string>()> askPatternPassword;
};
extern PatternEditorHooks patternEditorHooks;

// The editor's Save Pattern (name: its file-name label), Print (name: tempPatternPath) and the
// save when it closes (name empty). Afterwards selectedPatternPath names the file written, or
// activeBlockPatternPath when nothing was written. True when a file was written.
bool savePattern(std::string& name);

// Reads a .tpf or .tpx file (extension in any case) into the editor and prepares it; any other
// extension does nothing. A pattern protected by a password opens only with its password.
// True when the pattern was opened. The program's temporary pattern file (tempPatternPath) is
// not the user's file: read from it, the pattern keeps the name it had and counts as changed
// as it did.
bool loadPatternFile(const std::string& path);

// Notes the editor's pattern as the one its file holds: after it was opened or saved, and when
// the editor starts on a pattern or on none.
void notePatternUnchanged();
// Whether the pattern differs from the one noted last (as its file would hold it: the nodes,
// handles and line types of its segments).
bool patternChangedSinceNoted();

}  // namespace farnolia
