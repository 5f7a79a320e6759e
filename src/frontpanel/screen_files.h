#pragma once

// Screen files: one text file per screen in the resources folder, lines of a key, "::" and a
// value (blanks around the value dropped), ending at a line "ENDOFFILE". Keys are taken exactly
// as written; unknown keys are ignored; a later line replaces an earlier one, except that
// MIDDLETEXT1..11 append a CR LF and their value to the middle text and MIDDLETEXT0 starts it.
//
// A file that cannot be read, has a line without "::", no ENDOFFILE, or no HANDLE within
// 0..200 is refused with its name and line; one bad file never stops the others.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontpanel/screen_record.h"

namespace farnolia {

struct ScreenFileError {
  std::string fileName;
  int line = 0;  // 0: not tied to one line
  std::string reason;
};

// The description of an error for the user: "name, line 3: reason".
std::string describeScreenFileError(const ScreenFileError& error);

struct ScreenFileResult {
  std::optional<ScreenRecord> record;  // set when the file is good
  int handle = -1;
  ScreenFileError error;  // set when it is not
};

// The record of a screen file's bytes (Windows-1252 text, any line ends).
ScreenFileResult parseScreenFile(std::string_view bytes, const std::string& fileName);
// The record of the file fileName in folder.
ScreenFileResult readScreenFile(const std::filesystem::path& folder, const std::string& fileName);

// The names of the screen files in the folder, sorted: regular files whose name ends in ".txt"
// (that case), never the screen maker's work file temp.txt.
std::vector<std::string> screenFileNames(const std::filesystem::path& folder);

struct ScreenLoadReport {
  int loaded = 0;
  std::vector<ScreenFileError> errors;
};

// Reads every screen file of the folder into kpScreens (entries without a file keep what they
// had), skipping bad files, then rewrites the method names (applyMethodNames).
ScreenLoadReport loadScreenFolder(const std::filesystem::path& folder);

// The start-up loading: the resources folder of frontPanel's mode; errors not reported
// before in this run are shown in one message box. Never throws.
void loadScreenTable();

}  // namespace farnolia
