#include "shell/branding.h"

#include "documents/tagged_text.h"
#include "pattern/helpers.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"
#include "shell/frm_directory_select.h"
#include "shell/instruction_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace farnolia {

std::string brandingTitle;
std::string updatesPageAddress;
std::string versionText;
std::string oldInstallFolder;
bool transferRequested = false;

namespace {

namespace fs = std::filesystem;

const std::string kLineBreak = "\r\n";
const std::string kRestart = "Please re-start Farnolia and try again.";

std::string programFolderText() { return addBackslash(programFolder().string()); }

std::string supportFilePath(const std::string& fileName) {
  return programFolderText() + "supt/auxfiles/" + fileName;
}

// The tag's value of an existing support file; the default, written to a new file, otherwise.
std::string readSupportValue(const std::string& fileName, const std::string& tag,
                             const std::string& defaultValue, const std::string& newFileText) {
  const std::string path = supportFilePath(fileName);
  try {
    if (fileExists(path)) return extractTag(readTextFile(path), tag);
    std::error_code ignored;
    fs::create_directories(nativePath(folderOf(path)), ignored);
    writeTextFile(path, newFileText);
  } catch (const FileError&) {
    // An unreadable or unwritable support file leaves the default in use.
  }
  return defaultValue;
}

// The tag of branding.xml that is optional: without it there is no updates page.
std::string readUpdatesPage() {
  const std::string path = supportFilePath("branding.xml");
  try {
    if (fileExists(path)) {
      std::string address = extractTag(readTextFile(path), "UpdatesPage");
      if (address != kPlaceholderUpdatesPage) return address;
    }
  } catch (const FileError&) {
  }
  return {};
}

// Closes the update status window however the transfer of a tree ends.
class StatusWindowShown {
 public:
  StatusWindowShown() { showUpdateStatusWindow(); }
  ~StatusWindowShown() {
    clearUpdateList();
    closeUpdateStatusWindow();
  }
  StatusWindowShown(const StatusWindowShown&) = delete;
  StatusWindowShown& operator=(const StatusWindowShown&) = delete;
};

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool sameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  const bool same = fs::equivalent(nativePath(a), nativePath(b), error);
  return !error && same;
}

void tellUser(const std::string& title, const std::string& prompt) {
  askUser(title, prompt, "", "OK", "");
}

}  // namespace

void readBrandingAndVersion() {
  brandingTitle = readSupportValue("branding.xml", "Title", "Future Use",
                                   makeTag("Future Use", "Title", "inline"));
  updatesPageAddress = readUpdatesPage();
  versionText = readSupportValue(
      "Version.xml", "ReleaseVersion", "--",
      makeTag("--", "BuildDate", "inline") + "\n" + makeTag("--", "ReleaseVersion", "inline"));
}

// The installation folder's name is matched in any letter case: program folders made on this
// system are named "farnolia" (the data-folder convention), so an exact "Farnolia" would refuse
// the very folders this program creates. The program folder is recognised by identity, not by
// its text, because one folder can be reached under several texts (links, separators) and a
// folder must never be copied onto itself.
std::string checkOldFolder(std::string& folder) {
  const std::string name = "farnolia";
  const std::string lower = lowerCase(folder);
  std::size_t at = lower.find(name);
  while (at != std::string::npos) {
    const std::size_t separator = at + name.size();
    if (separator < folder.size() && (folder[separator] == '\\' || folder[separator] == '/')) {
      folder.erase(separator + 1);
      return sameFolder(folder, programFolderText()) ? "SAME AS NEW" : "OK";
    }
    at = lower.find(name, at + 1);
  }
  return "INVALID DIRECTORY";
}

void transferFolder(const std::string& kind, const std::string& oldPath,
                    const std::string& newPath) {
  std::string heading;
  std::string subFolder;
  if (kind == "PATTERNS") {
    heading = "Transferring Pattern files..";
    subFolder = "Patterns";
  } else if (kind == "QUILTS") {
    heading = "Transferring Quilt files..";
    subFolder = "Quilts";
  } else {
    return;
  }
  const std::string oldRoot = addBackslash(oldPath);
  const std::string newRoot = addBackslash(newPath);

  StatusWindowShown window;
  clearUpdateList();
  adjustFolderCount(0);
  setUpdateHeading(heading);
  buildInstructionList(oldRoot, subFolder, "COPY", "INS");
  prependFolderLines();
  std::string list = updateListText();
  clearUpdateList();

  std::string line;
  while (nextToken(list, kLineBreak, line) == "NOT DONE") {
    std::string operation;
    nextToken(line, "::", operation);
    executeFileInstruction(operation, line, oldRoot + line, newRoot + line);
  }
}

bool transferOldInstallation() {
  {
    frmDirectorySelect window;
    showModal(window);
  }
  if (checkDialogResult(oldInstallFolder) != "OK") return false;

  std::string folder = addBackslash(oldInstallFolder);
  const std::string verdict = checkOldFolder(folder);
  if (verdict == "INVALID DIRECTORY") {
    tellUser("Invalid Directory",
             "You have selected a non-Farnolia directory." + kLineBreak + kRestart);
    return true;
  }
  if (verdict == "SAME AS NEW") {
    tellUser("Same Directory",
             "You have selected your new Farnolia directory as the old." + kLineBreak + kRestart);
    return true;
  }

  try {
    transferFolder("PATTERNS", folder, programFolderText());
    transferFolder("QUILTS", folder, programFolderText());
  } catch (const FileError& error) {
    tellUser("File Transfer Failed", error.what() + kLineBreak + kRestart);
    return true;
  }
  tellUser("File Transfer Successful", "Congratulations!" + kLineBreak +
                                           "The file transfer is complete." + kLineBreak +
                                           "Re-start Farnolia after you exit this message.");
  return true;
}

}  // namespace farnolia
