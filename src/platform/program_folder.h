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

// Copies each top-level folder of the program folder template (supt, help, Patterns) that the
// program folder does not have yet, and tops up the ones it has with every shipped file and
// folder they lack, so that a folder made by an earlier version gets the files shipped since.
// A file that is there is never replaced. The user's own folders (Patterns, Quilts) are copied
// only when missing: what the user removed from them never comes back. Each added file, and
// each missing top-level folder, is staged beside its place and renamed into it. On failure
// returns false and says why in *error.
bool seedProgramFolder(const std::filesystem::path& folder,
                       const std::filesystem::path& templateRoot, std::string* error);

// The program folder template that ships with the program: the source tree's share/ when
// present, else share/ beside the binary, else ../share/farnolia; empty when none is there.
std::filesystem::path installedProgramTemplate();

}  // namespace farnolia
