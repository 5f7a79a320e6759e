/*
 * Carries out a pending update package found in newUpdates below the program folder.
 * applyUpdatePackage drives it: the list is read into instructionLines, every line is checked,
 * then the lines are executed one by one. The check and the run share readingPosition; the check
 * only reads it and the run moves it, so both begin at the same line. Because the check finishes
 * first, a refused line leaves the program folder untouched. The package is emptied only after a
 * complete run, since the list lying there is what triggers the next try.
 */
#include "shell/update_package.h"

#include "common/text_file.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"
#include "shell/instruction_list.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace farnolia {

namespace fs = std::filesystem;

// Replaced as a whole by a successful readInstructionList; a failed read leaves the earlier lines
// in place.
std::vector<std::string> instructionLines;

namespace {

const char* const endLine = "ENDOFFILE";
const char* const packageFolderName = "newUpdates";

// Counts from 1, so the line it points to is instructionLines[readingPosition - 1].
std::size_t readingPosition = 1;

std::string packageFolder() { return addBackslash(programFolder().string()) + packageFolderName; }

// Only spaces count as blanks; tabs stay. For "  DIR " the first kept index is 2 and the last 4,
// which gives 3 characters.
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Operations whose file must lie in the package; checkInstructionList refuses the list when one is
// absent.
bool usesSource(const std::string& operation) {
  return operation == "OVWR" || operation == "COPY" || operation == "IFPR" ||
         operation == "IFNT" || operation == "DUPL";
}

// DIR and DELE name a path in the program folder but need no file in the package.
bool usesTarget(const std::string& operation) {
  return usesSource(operation) || operation == "DIR" || operation == "DELE";
}

// True when the path, with links followed as far as they exist, stays below the folder.
bool staysInside(const fs::path& folder, const fs::path& path) {
  // weakly_canonical resolves links in the part that exists and tidies the rest, so a target not
  // yet created can be tested too. An error counts as outside.
  std::error_code ec;
  const auto base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const auto resolved = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const auto relative = resolved.lexically_relative(base);
  // Below /p, the path /p/a/b gives "a/b" and passes, while /q gives "../q" and fails. No relative
  // form at all is empty and fails as well.
  return !relative.empty() && *relative.begin() != "..";
}

// Why a relative path of the package may not be used, or nothing when it may.
std::optional<std::string> refusalOf(const std::string& relativePath) {
  if (relativePath.empty()) return "has no path";
  // Catches a leading slash of either kind and drive forms such as "C:x", which a POSIX path would
  // take for an ordinary relative name.
  if (relativePath.front() == '/' || relativePath.front() == '\\' ||
      (relativePath.size() > 1 && relativePath[1] == ':')) {
    return "names a path outside the program folder";
  }
  for (const auto& part : nativePath(relativePath)) {
    if (part == "..") return "leaves its folder with \"..\"";
  }
  // One relative path serves as source below the package and as target below the program folder,
  // so it must hold in both.
  if (!staysInside(programFolder(), nativePath(addBackslash(programFolder().string()) + relativePath)) ||
      !staysInside(nativePath(packageFolder()),
                   nativePath(addBackslash(packageFolder()) + relativePath))) {
    return "names a path outside the program folder";
  }
  return std::nullopt;
}

// The first link anywhere in the package: a link there could make a copy or a move land
// outside the program folder, so a package holding one is refused outright.
std::optional<std::string> linkInPackage() {
  std::error_code ec;
  const fs::path root = nativePath(packageFolder());
  // The iterator does not enter linked folders by default, so such a link turns up as an entry
  // itself. A read error ends the loop and is reported below.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_symlink(ignored)) return it->path().lexically_relative(root).generic_string();
  }
  // Any text returned makes checkInstructionList refuse, so a package that cannot be read
  // completely is not applied.
  if (ec) return "(the package folder cannot be read: " + ec.message() + ")";
  return std::nullopt;
}

// Turns "a\b.txt" into "a/b.txt", both for messages and for the paths that are opened.
std::string displayPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Checks every line before anything is touched: each path stays inside the program folder
// and the package, and each file the package must bring is there.
bool checkInstructionList(std::string& error) {
  if (const auto link = linkInPackage()) {
    error = "The update holds a link, which is not allowed: " + *link + ".";
    return false;
  }
  for (std::size_t i = readingPosition - 1; i < instructionLines.size(); ++i) {
    std::string operation, path;
    splitInstruction(instructionLines[i], "::", operation, path);
    if (operation == endLine) break;
    if (!usesTarget(operation)) continue;
    // The index counts from 0, the reported line from 1.
    const std::string lineText = "Line " + std::to_string(i + 1) + " (" + instructionLines[i] + ")";
    if (const auto reason = refusalOf(path)) {
      error = lineText + " " + *reason + ".";
      return false;
    }
    if (usesSource(operation) && !fileExists(addBackslash(packageFolder()) + displayPath(path))) {
      error = lineText + ": the update does not hold the file " + displayPath(path) + ".";
      return false;
    }
    const std::string target = addBackslash(programFolder().string()) + displayPath(path);
    if (const auto link = linkAmongDerivedPaths(operation, target)) {
      error = lineText + " would write through the link " + *link + ".";
      return false;
    }
  }
  return true;
}

// Writes into the status window as well as a message box, so it has to run before
// closeUpdateStatusWindow.
void reportFailure(const std::string& error) {
  setUpdateHeading("The update could not be completed.");
  addUpdateLine(error);
  addUpdateLine("The update stays in place and will be tried again at the next start.");
  showMessageBox("The update could not be completed:\n" + error +
                     "\nIt will be tried again at the next start.",
                 msgbox::kExclamation, "Farnolia Update");
}

}  // namespace

// Without a list it returns before the status window is opened.
void applyUpdatePackage() {
  if (!readInstructionList()) return;
  showUpdateStatusWindow();
  std::string error;
  bool applied = runInstructionList(&error);
  if (applied) {
    // Emptying the package can fail too; that is reported like a failed line.
    try {
      recreateFolder(packageFolder());
    } catch (const FileError& failure) {
      applied = false;
      error = failure.what();
    }
  }
  if (!applied) reportFailure(error);
  closeUpdateStatusWindow();
}

bool readInstructionList() {
  const std::string listPath = addBackslash(packageFolder()) + "instructionList.txt";
  std::vector<std::string> lines;
  if (!fileExists(listPath) || !readTextLines(nativePath(listPath), lines)) return false;
  const auto end = std::find(lines.begin(), lines.end(), endLine);
  // Keeps the end marker when there is one and drops whatever follows it.
  instructionLines.assign(lines.begin(), end == lines.end() ? end : end + 1);
  readingPosition = 1;
  return true;
}

std::string nextInstructionLine() {
  // Past the end the marker is returned again and again, which lets a list without "ENDOFFILE"
  // still finish the loop in runInstructionList.
  if (readingPosition > instructionLines.size()) return endLine;
  return instructionLines[readingPosition++ - 1];
}

void splitInstruction(const std::string& line, const std::string& delimiter,
                      std::string& operation, std::string& path) {
  const auto at = delimiter.empty() ? std::string::npos : line.find(delimiter);
  if (at == std::string::npos) {
    operation = line;
    path = line;
    return;
  }
  operation = trimBlanks(line.substr(0, at));
  // The 2 is the length of "::". "COPY :: a\b.txt" gives "COPY" and "a\b.txt".
  path = trimBlanks(line.substr(std::min(line.size(), at + 2)));
}

bool runInstructionList(std::string* error) {
  clearUpdateList();
  std::string refusal;
  // Must come before the loop: once lines are executed, a later refusal could no longer leave the
  // folder unchanged.
  if (!checkInstructionList(refusal)) {
    if (error) *error = refusal;
    return false;
  }
  const std::string programRoot = addBackslash(programFolder().string());
  const std::string packageRoot = addBackslash(packageFolder());
  try {
    for (;;) {
      std::string operation, path;
      splitInstruction(nextInstructionLine(), "::", operation, path);
      if (operation == endLine) break;
      const std::string relative = displayPath(path);
      executeFileInstruction(operation, path, packageRoot + relative, programRoot + relative);
    }
  } catch (const FileError& failure) {
    // The failing line ends the run, and lines before it stay carried out. At the next start
    // readInstructionList sets the position back to 1, so the list runs from its top again.
    if (error) *error = failure.what();
    return false;
  }
  return true;
}

}  // namespace farnolia
