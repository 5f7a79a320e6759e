/*
 * Keeps one list for the whole process, built on the first call.
 */
#include "support/desktop_recorder.h"

namespace farnolia {

std::vector<std::string>& openedUrls() {
  static std::vector<std::string> urls;
  return urls;
}

}  // namespace farnolia
