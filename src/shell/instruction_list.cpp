/*
 * Carries out single file instructions, builds lists of them from a folder tree, and keeps the
 * status text that shows their progress. buildInstructionList walks a tree, adding a line per file
 * to the status list and noting the folders in transferFolderList; prependFolderLines then puts
 * the folder lines in front, so it belongs after the walk. executeFileInstruction reports each
 * step through setUpdateHeading and addUpdateLine before acting. Heading, list and view are shared
 * by the whole program, and the text is kept even when no view is set.
 */
#include "shell/instruction_list.h"

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace farnolia {

namespace fs = std::filesystem;

std::array<std::string, transferFolderLimit + 1> transferFolderList{"0"};

namespace {

std::string headingText;
// Holds both the instruction lines of a list being built and the progress lines of one being
// carried out, so clearUpdateList is needed between the two uses.
std::string listText;
// Not owned: whoever sets a view must reset it to nullptr before the view is destroyed.
UpdateStatusView* statusView = nullptr;

const char* const lineBreak = "\r\n";

int folderCount() {
  // from_chars leaves this 0 when element 0 is empty or not a number, so such a list counts as
  // empty.
  int count = 0;
  const auto& text = transferFolderList[0];
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

void setFolderCount(int count) { transferFolderList[0] = std::to_string(count); }

// The same folder, whatever its separators or a trailing one; case counts.
bool sameFolder(const std::string& a, const std::string& b) {
  // Appending "" gives both paths a trailing separator, so "a/b" and "a/./b/" compare equal. The
  // comparison is purely textual and does not look at the disk.
  return nativePath(a).lexically_normal() / "" == nativePath(b).lexically_normal() / "";
}

void requireSource(const std::string& source) {
  if (!fileExists(source)) throw FileError("The file " + source + " is missing.");
}

std::string tempNameBeside(const std::string& target) {
  // The temp name lies in the target's own folder, which keeps the final rename within one file
  // system.
  return target + ".new~";
}

std::string duplicatesFolderOf(const std::string& target) {
  return addBackslash(parentFolderOf(target)) + "Duplicate/";
}

bool isLink(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself rather than what it points to. A path that is missing
  // or cannot be queried counts as no link.
  return fs::is_symlink(fs::symlink_status(nativePath(path), ec));
}

std::vector<std::string> derivedPaths(const std::string& operation, const std::string& target) {
  if (operation == "OVWR" || operation == "COPY" || operation == "IFPR") {
    return {tempNameBeside(target)};
  }
  if (operation == "DUPL") {
    const std::string duplicates = duplicatesFolderOf(target);
    // The folder is given without its trailing separator, because a path ending in one can be
    // resolved through the link instead of naming it.
    return {duplicates.substr(0, duplicates.size() - 1), duplicates + fileNameOf(target)};
  }
  return {};
}

// A path the instruction writes besides its target must not be a link: writing through it would
// land wherever the link points.
void requireNoLink(const std::string& path) {
  if (isLink(path)) throw FileError("The update will not write through the link " + path + ".");
}

// Puts the source in the target's place in one rename, so the old target stays whole until
// the new one is complete. A copy (or a move across file systems) goes to a temp name first.
void replaceFile(const std::string& source, const std::string& target, bool keepSource) {
  requireSource(source);
  std::error_code ec;
  const auto from = nativePath(source);
  const auto to = nativePath(target);
  if (!keepSource) {
    fs::rename(from, to, ec);
    if (!ec) return;
    // Only a move between file systems goes on to the copy below; any other failure ends here with
    // the target untouched.
    if (ec != std::errc::cross_device_link) {
      throw FileError("Could not move " + source + " to " + target + ": " + ec.message());
    }
    ec.clear();
  }
  requireNoLink(tempNameBeside(target));
  const auto temp = nativePath(tempNameBeside(target));
  // A temp file left by an earlier try goes first; the copy then creates a new file and fails
  // rather than follow anything that appeared at the name meanwhile.
  fs::remove(temp, ec);
  ec.clear();
  fs::copy_file(from, temp, fs::copy_options::none, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    // A second error code keeps the clean-up from overwriting the reason reported in the
    // exception.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw FileError("Could not write " + target + ": " + ec.message());
  }
  // The target is complete by now, so failing to delete the source is not reported.
  if (!keepSource) fs::remove(from, ec);
}

void moveIntoPlace(const std::string& source, const std::string& target) {
  requireSource(source);
  moveFileIfMissing(source, target);
}

}  // namespace

void executeFileInstruction(const std::string& operation, const std::string& text,
                            const std::string& source, const std::string& target) {
  if (operation == "MSG") {
    setUpdateHeading(text);
  } else if (operation == "DIR") {
    setUpdateHeading("Creating directories..");
    addUpdateLine("Creating directory " + target);
    // This one folder goes through recreateFolder first; other folders are left as they are when
    // they exist.
    if (sameFolder(target, addBackslash(programFolder().string()) + "supt/ftdi")) {
      recreateFolder(target);
    }
    createFolderIfMissing(target);
  } else if (operation == "OVWR") {
    setUpdateHeading("Replacing files..");
    addUpdateLine("Writing file " + target);
    replaceFile(source, target, false);
  } else if (operation == "COPY") {
    setUpdateHeading("Copying files..");
    addUpdateLine("Writing file " + target);
    replaceFile(source, target, true);
  } else if (operation == "IFPR") {
    // Without a target there is nothing to replace: the instruction ends quietly, before the
    // source is checked. IFNT below does the reverse and ends when the target exists.
    if (!fileExists(target)) return;
    setUpdateHeading("Replacing files..");
    addUpdateLine("Replacing file " + target);
    replaceFile(source, target, false);
  } else if (operation == "IFNT") {
    if (fileExists(target)) return;
    setUpdateHeading("Adding new files..");
    addUpdateLine("Adding file " + target);
    moveIntoPlace(source, target);
  } else if (operation == "DELE") {
    setUpdateHeading("Removing old files..");
    addUpdateLine("Deleting file " + target);
    deleteFile(target);
  } else if (operation == "DUPL") {
    if (!fileExists(target)) {
      setUpdateHeading("Adding new files ..");
      moveIntoPlace(source, target);
      return;
    }
    setUpdateHeading("Adding new / preserving old files ..");
    const std::string duplicates = duplicatesFolderOf(target);
    // The folder is checked before DIR creates it, and the file name in it before the recursion
    // writes there.
    requireNoLink(duplicates.substr(0, duplicates.size() - 1));
    executeFileInstruction("DIR", text, source, duplicates);
    requireNoLink(duplicates + fileNameOf(target));
    // The existing target stays and the new file goes one level down. If p/a.txt exists,
    // p/Duplicate/a.txt is tried, then p/Duplicate/Duplicate/a.txt, until a name is free.
    executeFileInstruction("DUPL", text, source, duplicates + fileNameOf(target));
  }
}

std::optional<std::string> linkAmongDerivedPaths(const std::string& operation,
                                                 const std::string& target) {
  for (const std::string& path : derivedPaths(operation, target)) {
    if (isLink(path)) return path;
  }
  return std::nullopt;
}

// Recurses into the sub-folders first, then lists the folder's own files. With root "R/" and
// sub-folder "A", the file R/A/x.txt gives "COPY::A/x.txt" for the operation COPY and notes the
// folder "A". A folder with no files anywhere below it leaves no trace in either list.
void buildInstructionList(const std::string& root, const std::string& subFolder,
                          const std::string& operation, const std::string& mode) {
  (void)mode;  // "INS": paths relative to the root, the only mode there is
  const std::string folder = addBackslash(root) + subFolder;
  int count = 0;
  std::string folders = listFolder(addBackslash(folder) + "*.*", true, count);
  while (!folders.empty()) {
    const std::string name = popListItem(folders);
    buildInstructionList(root, addBackslash(subFolder) + name, operation, mode);
  }
  std::string files = listFolder(addBackslash(folder) + "*.*", false, count);
  const auto rootLength = addBackslash(root).size();
  while (!files.empty()) {
    const std::string relativePath = (addBackslash(folder) + popListItem(files)).substr(rootLength);
    appendInstructionLine(operation + "::" + relativePath);
    noteFoldersOfPath(relativePath);
  }
}

// Call with 0 before building a new list, or folders of the previous one stay in it. Any other n
// moves the count without touching the elements.
void adjustFolderCount(int n) {
  if (n == 0) {
    transferFolderList.fill("");
    setFolderCount(0);
    return;
  }
  setFolderCount(folderCount() + n);
}

void addUniqueFolder(const std::string& folder) {
  const int count = folderCount();
  // Folders are compared as exact text, so a different case or separator makes a second entry.
  for (int i = 1; i <= count; ++i) {
    if (transferFolderList[i] == folder) return;
  }
  if (count >= transferFolderLimit) {
    throw FileError("More than " + std::to_string(transferFolderLimit) +
                    " folders to transfer; the folder " + folder + " cannot be added.");
  }
  transferFolderList[count + 1] = folder;
  setFolderCount(count + 1);
}

void noteFoldersOfPath(const std::string& relativePath) {
  // Searching from position 1 keeps a leading separator from giving an empty folder. "a/b/c.txt"
  // notes "a" and then "a/b", so the later DIR lines create parents before children.
  for (auto at = relativePath.find_first_of("\\/", 1); at != std::string::npos;
       at = relativePath.find_first_of("\\/", at + 1)) {
    addUniqueFolder(relativePath.substr(0, at));
  }
}

void prependFolderLines() {
  std::string lines;
  const int count = folderCount();
  for (int i = 1; i <= count; ++i) lines += "DIR::" + transferFolderList[i] + lineBreak;
  // Inserting at the front changes the whole list, hence showList rather than appendListLine. A
  // second call would add the folder lines again.
  listText.insert(0, lines);
  if (statusView) statusView->showList(listText);
}

void appendInstructionLine(const std::string& line) {
  listText += line + lineBreak;
  if (statusView) statusView->appendListLine(line);
}

void clearUpdateList() {
  listText.clear();
  if (statusView) statusView->showList(listText);
}

void addUpdateLine(const std::string& text) {
  listText += text + lineBreak;
  // With no view there is no pause either, so long updates run at full speed without the window.
  if (!statusView) return;
  statusView->appendListLine(text);
  // A short pause so that the lines can be followed on the screen.
  pumpEvents();
  sleepMs(10);
}

void setUpdateHeading(const std::string& text) {
  headingText = text;
  if (statusView) {
    statusView->showHeading(text);
    pumpEvents();
  }
}

const std::string& updateHeading() { return headingText; }
const std::string& updateListText() { return listText; }

// A new view is not sent the present heading or list; it has to fetch them with updateHeading and
// updateListText.
void setUpdateStatusView(UpdateStatusView* view) { statusView = view; }
UpdateStatusView* updateStatusView() { return statusView; }

}  // namespace farnolia
