#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <QLockFile>
#include <QString>

#include <cstdlib>
#include <system_error>

#include "common/safe_write.h"

namespace farnolia {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& currentFolder() {
  static std::optional<fs::path> folder;
  return folder;
}

std::optional<std::string> nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

fs::path homeFolder() {
  if (auto home = nonEmptyEnv("HOME")) return *home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return fs::current_path();
}

fs::path executableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// The user's own work: these folders are seeded only when missing, and what the user removed
// from them never comes back.
constexpr const char* kUserFolders[] = {"Patterns", "Quilts"};

bool isUserFolder(const fs::path& name) {
  for (const char* folder : kUserFolders) {
    if (name == folder) return true;
  }
  return false;
}

fs::path stagingPathOf(const fs::path& target) {
  fs::path staging = target;
  staging += ".seeding";
  return staging;
}

// Copies one file through a staging file beside the target, so that the target is either
// missing or whole.
bool seedFile(const fs::path& from, const fs::path& target, std::string* error) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    if (error) *error = "Cannot create " + target.parent_path().string() + ": " + ec.message();
    return false;
  }
  return copyFileSafely(from, target, error);
}

// Adds every file and folder of the template tree that target lacks; what target has stays
// exactly as it is.
bool topUpTree(const fs::path& from, const fs::path& target, std::string* error) {
  std::error_code ec;
  const fs::recursive_directory_iterator end;
  for (fs::recursive_directory_iterator walk(from, ec); !ec && walk != end; walk.increment(ec)) {
    const fs::path destination = target / walk->path().lexically_relative(from);
    std::error_code absent;
    if (fs::exists(fs::symlink_status(destination, absent))) continue;
    if (walk->is_directory(ec)) {
      fs::create_directories(destination, ec);
    } else if (walk->is_regular_file(ec) && !seedFile(walk->path(), destination, error)) {
      return false;
    }
  }
  if (ec && error) *error = "Cannot copy " + from.string() + " to " + target.string() + ": " + ec.message();
  return !ec;
}

// A failure met in the staging folder, told with the paths the user will find: the staging
// folder is gone by the time the message is read.
void nameAsTarget(std::string* error, const fs::path& staging, const fs::path& target) {
  if (!error) return;
  const std::string from = staging.string();
  for (std::size_t at = error->find(from); at != std::string::npos; at = error->find(from, at)) {
    error->replace(at, from.size(), target.string());
    at += target.string().size();
  }
}

// Copies the template tree into target through a staging folder beside it, so that an
// interrupted seeding never leaves a partial tree that a later start would take as complete.
bool seedTree(const fs::path& from, const fs::path& target, std::string* error) {
  const fs::path staging = stagingPathOf(target);
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (!ec) fs::create_directory(staging, ec);
  const bool copied = !ec && topUpTree(from, staging, error);
  if (copied) fs::rename(staging, target, ec);
  if (copied && !ec) return true;
  if (ec && error) *error = "Cannot copy " + from.string() + " to " + target.string() + ": " + ec.message();
  nameAsTarget(error, staging, target);
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  return false;
}

QString lockPathIn(const fs::path& folder) {
  return QString::fromStdString((folder / kProgramFolderLockName).string());
}

}  // namespace

ProgramFolderHold::ProgramFolderHold() = default;
ProgramFolderHold::~ProgramFolderHold() = default;
ProgramFolderHold::ProgramFolderHold(ProgramFolderHold&&) noexcept = default;
ProgramFolderHold& ProgramFolderHold::operator=(ProgramFolderHold&&) noexcept = default;

bool ProgramFolderHold::held() const { return lock_ && lock_->isLocked(); }

void ProgramFolderHold::release() { lock_.reset(); }

ProgramFolderHold::Outcome ProgramFolderHold::take(const fs::path& folder, std::string* error) {
  release();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "Cannot create " + folder.string() + ": " + ec.message();
    return Outcome::NotMarked;
  }
  auto lock = std::make_unique<QLockFile>(lockPathIn(folder));
  // A copy runs for hours: its lock is never taken for stale by its age, only when the copy
  // that made it is gone.
  lock->setStaleLockTime(0);
  bool locked = lock->tryLock(0);
  // A lock file that tells no copy (cut short when it was made) is removed when no running copy
  // has it open, and the lock taken again.
  qint64 pid = 0;
  if (!locked && lock->error() == QLockFile::LockFailedError && !lock->getLockInfo(&pid, nullptr, nullptr) &&
      lock->removeStaleLockFile()) {
    locked = lock->tryLock(0);
  }
  if (locked) {
    lock_ = std::move(lock);
    return Outcome::Held;
  }
  if (lock->error() == QLockFile::LockFailedError) return Outcome::InUse;
  if (error) {
    *error = "Cannot make the lock file " + (folder / kProgramFolderLockName).string() +
             (lock->error() == QLockFile::PermissionError ? ": the folder cannot be written"
                                                           : ": it could not be written");
  }
  return Outcome::NotMarked;
}

std::string programFolderInUseText(const fs::path& folder) {
  return "Farnolia is already running with this program folder:\n" + folder.string() +
         "\nUse that copy, or start another copy with a folder of its own: farnolia --home <folder>";
}

std::string prepareProgramFolder(const fs::path& folder, const fs::path& templateRoot,
                                 ProgramFolderHold& hold, std::string* note) {
  std::string why;
  switch (hold.take(folder, &why)) {
    case ProgramFolderHold::Outcome::InUse:
      return programFolderInUseText(folder);
    case ProgramFolderHold::Outcome::NotMarked:
      if (note) *note = why + ".\nAnother copy of Farnolia started on this folder will not be stopped.";
      break;
    case ProgramFolderHold::Outcome::Held:
      break;
  }
  std::string error;
  if (seedProgramFolder(folder, templateRoot, &error)) return {};
  return "Farnolia cannot prepare its program folder " + folder.string() + ":\n" + error;
}

const fs::path& programFolder() {
  auto& folder = currentFolder();
  if (!folder) folder = resolveProgramFolder(std::nullopt);
  return *folder;
}

void setProgramFolder(const fs::path& folder) { currentFolder() = folder; }

fs::path resolveProgramFolder(const std::optional<std::string>& homeOption) {
  if (homeOption && !homeOption->empty()) return fs::path(*homeOption);
  if (auto home = nonEmptyEnv("FARNOLIA_HOME")) return fs::path(*home);
  if (auto dataHome = nonEmptyEnv("XDG_DATA_HOME")) return fs::path(*dataHome) / "farnolia";
  return homeFolder() / ".local" / "share" / "farnolia";
}

bool seedProgramFolder(const fs::path& folder, const fs::path& templateRoot, std::string* error) {
  if (!isFolder(templateRoot)) {
    if (error) *error = "The program folder template " + templateRoot.string() + " is missing.";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "Cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  for (fs::directory_iterator walk(templateRoot, ec); !ec && walk != fs::directory_iterator();
       walk.increment(ec)) {
    if (!walk->is_directory(ec)) continue;
    const fs::path target = folder / walk->path().filename();
    std::error_code absent;
    const bool present = fs::exists(fs::symlink_status(target, absent));
    if (!present && !seedTree(walk->path(), target, error)) return false;
    // The support files and help topics are topped up with what later versions ship.
    if (present && !isUserFolder(walk->path().filename()) &&
        !topUpTree(walk->path(), target, error)) {
      return false;
    }
  }
  if (ec) {
    if (error) *error = "Cannot read the program folder template " + templateRoot.string() + ": " + ec.message();
    return false;
  }
  return true;
}

fs::path installedProgramTemplate() {
  const fs::path besideBinary = executableFolder();
  for (const fs::path& candidate :
       {fs::path(FARNOLIA_SOURCE_DIR) / "share", besideBinary / "share",
        besideBinary / ".." / "share" / "farnolia"}) {
    if (isFolder(candidate)) return candidate.lexically_normal();
  }
  return {};
}

}  // namespace farnolia
