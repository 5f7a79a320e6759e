#pragma once

// Forgetting what a test left in the work folders: undo snapshots, pattern and quilt copies,
// and a work folder made the current folder.

#include <filesystem>

#include "documents/stacker.h"
#include "documents/work_folders.h"
#include "platform/program_folder.h"

namespace farnolia {

// Both undo rings empty and the work folders gone, as before initWorkFolders first ran; the
// program folder becomes the current folder in place of a removed one.
inline void forgetWorkFolders() {
  quiltUndoStack = Stacker{};
  patternUndoStack = Stacker{};
  std::filesystem::current_path(programFolder());
  for (const char* name : {"tmp", "Patterns", "Undo", "Quilts"}) {
    std::filesystem::remove_all(std::filesystem::path(workFolderPath(name)).parent_path());
  }
}

}  // namespace farnolia
