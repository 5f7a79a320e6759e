#pragma once

// The product title and the release version read from the support files branding.xml and
// Version.xml, and the transfer of an old installation's patterns and quilts into the program
// folder.

#include <string>

namespace farnolia {

// The Title of branding.xml; "Future Use" when the file was missing.
extern std::string brandingTitle;
// The page of the maker that lists updates: the UpdatesPage of branding.xml; empty while none
// is set (no file, no tag, an empty tag, or the placeholder that earlier versions shipped).
inline constexpr const char* kPlaceholderUpdatesPage = "https://farnolia.example/updates";
extern std::string updatesPageAddress;
// The ReleaseVersion of Version.xml; "--" when the file was missing.
extern std::string versionText;
// The folder chosen in the transfer's folder window, or "CANCEL".
extern std::string oldInstallFolder;
// When true, start-up runs transferOldInstallation.
extern bool transferRequested;

// Reads supt/auxfiles/branding.xml and Version.xml, creating each with its default when missing.
// Sets brandingTitle, updatesPageAddress and versionText.
void readBrandingAndVersion();

// Asks for the folder of an old installation and copies its Patterns and Quilts trees into the
// program folder. Returns true when the program must end now (after the transfer or a refused
// folder), false when the folder window was cancelled and start-up goes on.
bool transferOldInstallation();

// Cuts the folder right after its "Farnolia" folder (the name in any case, followed by "\" or
// "/") and answers "OK", "SAME AS NEW" (it is the program folder) or "INVALID DIRECTORY" (no such
// folder in the path).
std::string checkOldFolder(std::string& folder);

// Copies the tree "PATTERNS" or "QUILTS" from the old installation folder to the new one,
// showing the progress in the update status window. Throws FileError when a file or folder
// cannot be copied.
void transferFolder(const std::string& kind, const std::string& oldPath,
                    const std::string& newPath);

}  // namespace farnolia
