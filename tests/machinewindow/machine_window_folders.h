#pragma once

// The program folder as the machine window reads it: the preferences and tmp folders and the
// shipped placement pictures, no mail segment file.

#include <filesystem>

#include "platform/program_folder.h"
#include "shell/mail_box.h"

namespace farnolia {

inline void prepareMachineWindowFolders() {
  const std::filesystem::path pictures = installedProgramTemplate() / "supt" / "ktPlacementPics";
  std::filesystem::create_directories(programFolder() / "supt" / "Preferences");
  std::filesystem::create_directories(programFolder() / "tmp");
  std::filesystem::copy(pictures, programFolder() / "supt" / "ktPlacementPics",
                        std::filesystem::copy_options::overwrite_existing |
                            std::filesystem::copy_options::recursive);
  mailBox.deleteMailSegFile();
}

}  // namespace farnolia
