#pragma once

// The work folders under the program folder: tmp (copies of the patterns of the quilt read
// last, the temporary pattern file, print and preview files), Patterns (the pattern library),
// Undo (undo snapshots) and Quilts (where the quilt dialogs start).

#include <string>

namespace farnolia {

// The temporary pattern file: tmp/TempLintavo.tpf. Set by initWorkFolders.
extern std::string tempPatternPath;

// Creates the missing work folders and sets tempPatternPath. Existing folders and their files
// stay as they are. When a folder cannot be created it says so and returns false.
bool initWorkFolders();

// The program folder, the name and a separator: a file name can follow directly.
std::string workFolderPath(const std::string& name);

// Makes the work folder the process's current folder; false when it cannot.
bool enterWorkFolder(const std::string& name);

}  // namespace farnolia
