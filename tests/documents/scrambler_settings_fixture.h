#pragma once

// Forgetting the scrambler settings file a test wrote and the keys read from it.

#include <filesystem>

#include "documents/number_scrambler.h"
#include "documents/rotor_cipher.h"

namespace farnolia {

// No settings file, and both keys built in again.
inline void forgetScramblerSettings() {
  std::filesystem::remove(scramblerSettingsPath());
  scramblerKey = kDefaultScramblerKey;
  rotorKey = defaultRotorKey();
}

}  // namespace farnolia
