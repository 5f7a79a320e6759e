#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QLockFile;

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

// One program folder, one running copy: the copy that holds a folder keeps a lock file in it
// (kProgramFolderLockName) while it runs. A lock left by a copy that ended without removing it
// (a crash, a power cut) is taken over.
inline constexpr const char* kProgramFolderLockName = ".farnolia.lock";

class ProgramFolderHold {
 public:
  ProgramFolderHold();
  ~ProgramFolderHold();
  ProgramFolderHold(ProgramFolderHold&&) noexcept;
  ProgramFolderHold& operator=(ProgramFolderHold&&) noexcept;

  enum class Outcome { Held, InUse, NotMarked };
  // Takes the folder for this copy. InUse: another running copy holds it, and nothing was
  // written in it. NotMarked: the lock file cannot be made there (a read-only folder, a full
  // disk); *error says why, and the copy may go on without the hold. The folder itself is
  // made when missing, as the lock file's place.
  Outcome take(const std::filesystem::path& folder, std::string* error = nullptr);
  bool held() const;
  // Lets the folder go (the lock file is removed).
  void release();

 private:
  std::unique_ptr<QLockFile> lock_;
};

// What a copy started on a folder another copy runs on is told.
std::string programFolderInUseText(const std::filesystem::path& folder);

// The program folder readied for this copy: held (see ProgramFolderHold), then made or topped
// up from the template. On failure returns what to tell the user, having written nothing in a
// folder another copy holds; a folder whose lock file cannot be made is readied all the same
// (said in *note).
std::string prepareProgramFolder(const std::filesystem::path& folder,
                                 const std::filesystem::path& templateRoot,
                                 ProgramFolderHold& hold, std::string* note = nullptr);

// The program folder template that ships with the program: the source tree's share/ when
// present, else share/ beside the binary, else ../share/farnolia; empty when none is there.
std::filesystem::path installedProgramTemplate();

}  // namespace farnolia
