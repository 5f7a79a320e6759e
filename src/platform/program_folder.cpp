#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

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
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  return false;
}

}  // namespace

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
