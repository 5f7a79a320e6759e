#pragma once

// Forgetting the undo snapshots a test stored.

#include <filesystem>

#include "documents/stacker.h"
#include "documents/work_folders.h"

namespace farnolia {

// Both rings empty and no snapshot file left in the Undo work folder.
inline void forgetUndoSnapshots() {
  quiltUndoStack = Stacker{};
  patternUndoStack = Stacker{};
  const std::filesystem::path folder = workFolderPath("Undo");
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace farnolia
