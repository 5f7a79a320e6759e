#pragma once

// The text of the key-dispatch module written from the screen files, for the developer to copy:
// one screen constant per file (its handle), the dispatcher with one case per file, the names
// of the screens by handle, one key handler per file (each key's action from KEYnPROC, then the
// load of its KEYnSCREEN) and the screen loader. The program never compiles or runs it; its
// real dispatcher is the key table (key_dispatch.h). Generated names keep the derivation rules
// even where they give no valid identifier.

#include <filesystem>
#include <optional>
#include <string>

#include "frontpanel/screen_files.h"
#include "frontpanel/screen_record.h"

namespace farnolia {

// A text with blanks becomes its words, each with the first letter in upper case and the rest
// in lower case, joined ("main menu" -> "MainMenu"); a text without a blank stays as it is.
std::string joinCapitalised(const std::string& text);
// "enum" and joinCapitalised of the file name without its last four characters, in upper case.
std::string enumNameOf(const std::string& fileName);
// "kTra" and joinCapitalised of the file name without its last four characters.
std::string handlerNameOf(const std::string& fileName);
// Field 1 of a screen record, as written in its file.
const std::string& handleOfRecord(const ScreenRecord& record);

// The statement for one key value: nothing for an empty value, a screen load for a value that
// contains ".txt", else a call of the procedure it names.
std::string makeKeyLine(const std::string& value);
// The key handler of one screen.
std::string makeScreenSub(const std::string& handlerName, const ScreenRecord& record);

struct HandlerCode {
  std::string text;                      // set when every taken file was read
  std::optional<ScreenFileError> error;  // why there is no text
};

// The module from the screen files of the folder (those the screen loader reads, sorted) whose
// name contains filter: ".txt" for all of them, a screen's file name for one.
HandlerCode makeHandlerCode(const std::filesystem::path& folder, const std::string& filter);

}  // namespace farnolia
