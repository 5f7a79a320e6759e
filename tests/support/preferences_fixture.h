#pragma once

// Forgetting the preferences a test read, changed or wrote.

#include <filesystem>

#include "shell/preferences.h"

namespace farnolia {

// The settings back to their start values and no preference file left, as before the first
// start: initPreferences writes the default file on its way, which goes again.
inline void forgetPreferences() {
  std::filesystem::remove_all(preferencesFolder());
  wrapFLAG = 0;
  MOTIONCONTROLBYPASS = 0;
  PATTERNFILEOPTIONS = "THUMBS";
  initPreferences();
  std::filesystem::remove_all(preferencesFolder());
}

}  // namespace farnolia
