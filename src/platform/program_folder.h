#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace farnolia {

// The writable data folder the program works in. Until set, it is resolveProgramFolder({}).
const std::filesystem::path& programFolder();
void setProgramFolder(const std::filesystem::path& folder);

// The --home option, else $FARNOLIA_HOME, else $XDG_DATA_HOME/farnolia, else
// ~/.local/share/farnolia. Empty values count as unset.
std::filesystem::path resolveProgramFolder(const std::optional<std::string>& homeOption);

// Copies the support template into folder/supt, creating folders as needed. Files that
// already exist are kept as they are. On failure returns false and says why in *error.
bool seedProgramFolder(const std::filesystem::path& folder,
                       const std::filesystem::path& templateSupt, std::string* error);

// The supt/ template that ships with the program: the source tree's supt/ when present,
// else supt/ beside the binary, else ../share/farnolia/supt; empty when none is there.
std::filesystem::path installedSuptTemplate();

}  // namespace farnolia
