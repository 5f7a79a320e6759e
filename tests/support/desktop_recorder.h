#pragma once

#include <string>
#include <vector>

namespace farnolia {

// Every URL the code asked the desktop to open (help files as file:// URLs), in order.
// The test main records them instead of starting a viewer or browser.
std::vector<std::string>& openedUrls();

}  // namespace farnolia
