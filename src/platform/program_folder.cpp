#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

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

// Copies through a temporary name, so that an interrupted copy never leaves a partial
// file that a later seeding would keep.
bool copyMissingFile(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return true;
  fs::path partial = to;
  partial += ".seeding";
  fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(partial, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    if (error) *error = "Cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    return false;
  }
  return true;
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

bool seedProgramFolder(const fs::path& folder, const fs::path& templateSupt, std::string* error) {
  if (!isFolder(templateSupt)) {
    if (error) *error = "The support template " + templateSupt.string() + " is missing.";
    return false;
  }
  const fs::path target = folder / "supt";
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) {
    if (error) *error = "Cannot create " + target.string() + ": " + ec.message();
    return false;
  }
  fs::recursive_directory_iterator walk(templateSupt, ec);
  for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
    const fs::path destination = target / fs::relative(walk->path(), templateSupt);
    if (walk->is_directory(ec)) {
      if (!isFolder(destination)) fs::create_directories(destination, ec);
      if (ec) break;
    } else if (walk->is_regular_file(ec)) {
      if (!copyMissingFile(walk->path(), destination, error)) return false;
    }
  }
  if (ec) {
    if (error)
      *error = "Cannot copy the support template into " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

fs::path installedSuptTemplate() {
  const fs::path besideBinary = executableFolder();
  for (const fs::path& candidate :
       {fs::path(FARNOLIA_SOURCE_DIR) / "supt", besideBinary / "supt",
        besideBinary / ".." / "share" / "farnolia" / "supt"}) {
    if (isFolder(candidate)) return candidate.lexically_normal();
  }
  return {};
}

}  // namespace farnolia
