/*
 * Decides whether a path may be opened, asking the user only when writing would replace an
 * existing file.
 */
#include "documents/file_access.h"

#include "pattern/helpers.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::int16_t checkFileAccess(const std::string& path, std::int16_t mode) {
  if (path.empty() || checkDialogResult(path) == dialogCancelAnswer) return 0;
  if (mode == 0) return fileExists(path) ? 1 : 0;
  // Any mode other than 0 counts as writing.
  if (!fileExists(path)) return 1;
  const std::string answer = askUser(
      "File Exists", fileNameOf(path) + " exists. Do you wish to overwrite it?", "Yes", "No", "");
  return answer == "yes" ? 1 : 0;
}

}  // namespace farnolia
