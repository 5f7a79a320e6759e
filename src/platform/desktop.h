#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace farnolia {

// Opens a help file in the system's viewer for it; false when it could not be opened.
bool openHelpFile(const std::filesystem::path& path);
// Opens a web page in the browser; false when it could not be opened.
bool openWebPage(const std::string& url);
// Opens a web page in the browser; when nothing can open it, says so in a message box whose
// text is "Internet Access Error" and whose title names the address.
void browseTo(const std::string& url);

// Replaces what opens a URL (help files are passed as file:// URLs); empty restores the
// desktop's own handler. Tests install one so that nothing outside the process starts.
using UrlOpener = std::function<bool(const std::string& url)>;
void setUrlOpener(UrlOpener opener);

}  // namespace farnolia
