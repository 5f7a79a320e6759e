/*
 * Builds work folder paths under the program folder, creates the folders and can make one of them
 * the process's current folder.
 */
#include "documents/work_folders.h"

#include <filesystem>
#include <system_error>

#include "pattern/helpers.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::string tempPatternPath;

bool initWorkFolders() {
  bool allThere = true;
  for (const char* name : {"tmp", "Patterns", "Undo", "Quilts"}) {
    std::error_code error;
    std::filesystem::create_directories(nativePath(workFolderPath(name)), error);
    if (error) {
      askUser("Work Folders",
              "The folder " + workFolderPath(name) + " could not be created: " + error.message(),
              "", "OK", "");
      // A failure is noted, not returned at once, so the remaining folders are still created and
      // tempPatternPath is set either way.
      allThere = false;
    }
  }
  tempPatternPath = workFolderPath("tmp") + "TempLintavo.tpf";
  return allThere;
}

std::string workFolderPath(const std::string& name) {
  return addBackslash(addBackslash(programFolder().string()) + name);
}

bool enterWorkFolder(const std::string& name) {
  std::error_code error;
  std::filesystem::current_path(nativePath(workFolderPath(name)), error);
  return !error;
}

}  // namespace farnolia
