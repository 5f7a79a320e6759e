#pragma once

// File instructions: lines "operation::path" (operation name in upper case) that say how one file or folder is created, copied,
// moved, replaced or deleted, and the update status list that shows their progress.
//
// The status list (heading and progress lines) lives here; the update status window
// (frm_update_utility.h) shows it while it is open.

#include <array>
#include <optional>
#include <string>

namespace farnolia {

// Carries out one instruction: MSG, DIR, OVWR, COPY, IFPR, IFNT, DELE or DUPL; any other
// operation does nothing. `text` is the message of MSG, otherwise the relative path; source and
// target are full paths. A replaced target goes through a temp name, and a source is checked
// before its target is touched. Throws FileError when the instruction cannot be carried out.
void executeFileInstruction(const std::string& operation, const std::string& text,
                            const std::string& source, const std::string& target);

// The paths an instruction writes besides its target are the temp name of a replaced file, DUPL's
// Duplicate folder and the file in it. executeFileInstruction refuses (FileError) to write
// through any of them that is a link; this answers the first such link, so that a whole list
// can be checked before anything is touched.
std::optional<std::string> linkAmongDerivedPaths(const std::string& operation,
                                                 const std::string& target);

// Appends one line "operation::relative path" per file of the tree root + subFolder to the
// status list (sub-folders' files before a folder's own files) and notes each folder met.
// The root ends with a separator; mode "INS" makes the paths relative to the root.
void buildInstructionList(const std::string& root, const std::string& subFolder,
                          const std::string& operation, const std::string& mode);

// Folders met while a list is built. Element 0 holds the count as text; elements 1..count the
// distinct folders, relative, without a trailing separator, in the order first met.
inline constexpr int transferFolderLimit = 200;
extern std::array<std::string, transferFolderLimit + 1> transferFolderList;

// 0 empties transferFolderList; any other n is added to the count.
void adjustFolderCount(int n);
// Adds the folder unless it is listed already. Throws FileError when the list is full.
void addUniqueFolder(const std::string& folder);
// Notes every folder part of a relative path, shortest first.
void noteFoldersOfPath(const std::string& relativePath);
// Puts one "DIR::folder" line per listed folder, in list order, in front of the status list.
void prependFolderLines();
// Appends the line and a line break to the status list.
void appendInstructionLine(const std::string& line);

// ---- The update status list ----

// Empties the status list.
void clearUpdateList();
// Appends the text and a line break to the status list and lets the window show it.
void addUpdateLine(const std::string& text);
// Sets the status heading and lets the window show it.
void setUpdateHeading(const std::string& text);

// The status heading and the text of the status list (CR LF between lines).
const std::string& updateHeading();
const std::string& updateListText();

// What shows the status list: the update status window implements it while it is open.
class UpdateStatusView {
 public:
  virtual ~UpdateStatusView() = default;
  virtual void showHeading(const std::string& heading) = 0;
  virtual void showList(const std::string& text) = 0;         // the whole list changed
  virtual void appendListLine(const std::string& line) = 0;   // one line was added at the end
};
// The view that is told of every change (nullptr for none).
void setUpdateStatusView(UpdateStatusView* view);
UpdateStatusView* updateStatusView();

// Shows the update status window frmUpdateUtility without modality (the one window; showing it
// again keeps it), and closes it. Implemented by the window (frm_update_utility.cpp).
void showUpdateStatusWindow();
void closeUpdateStatusWindow();

}  // namespace farnolia
