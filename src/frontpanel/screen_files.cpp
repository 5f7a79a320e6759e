/*
 * Turns the screen folder's text files into records and stores them in kpScreens by handle.
 * Control runs from loadScreenTable through loadScreenFolder, which lists the names and hands each
 * one to readScreenFile and on to parseScreenFile. A refused file comes back as a result without a
 * record, so its error is collected while the loop goes on. Method names are rewritten after the
 * last file, and the errors are shown at the end, filtered by a set of texts that lasts for the
 * whole run.
 */
#include "frontpanel/screen_files.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "frontpanel/front_panel.h"
#include "platform/dialogs.h"
#include "sewing/method_names.h"
#include "shell/preferences.h"

namespace farnolia {

ScreenTable kpScreens;

namespace {

constexpr std::string_view kEndOfFile = "ENDOFFILE";
constexpr std::string_view kSeparator = "::";
constexpr std::string_view kMiddleTextFirst = "MIDDLETEXT0";
constexpr const char* kMessageTitle = "Screen Files";

// The record field of every listed key but the middle-text keys.
const std::map<std::string, std::size_t, std::less<>>& fieldOfKey() {
  // Built at the first call and never deleted, so references to it stay valid until the program
  // ends. The transparent std::less<> lets find take a string_view without building a string.
  static const auto* fields = [] {
    auto* map = new std::map<std::string, std::size_t, std::less<>>{
        {"HANDLE", screenfield::kHandle},     {"SCREENNAME", screenfield::kScreenName},
        {"SCREENMODE", screenfield::kScreenMode}, {"BACKCOLOR", screenfield::kBackColor},
        {"BITMAP", screenfield::kBitmap},     {"HEADER", screenfield::kHeader},
        {"FOOTER", screenfield::kFooter}};
    for (int n = 1; n <= 8; ++n) {
      const std::string key = "KEY" + std::to_string(n);
      (*map)[key + "TEXT"] = screenfield::keyText(n);
      (*map)[key + "SCREEN"] = screenfield::keyScreen(n);
      (*map)[key + "PROC"] = screenfield::keyProc(n);
      (*map)["ENABLE" + std::to_string(n)] = screenfield::enable(n);
      (*map)["INVERT" + std::to_string(n)] = screenfield::invert(n);
    }
    return map;
  }();
  return *fields;
}

bool isMiddleTextAppend(std::string_view key) {
  for (int n = 1; n <= 11; ++n) {
    if (key == "MIDDLETEXT" + std::to_string(n)) return true;
  }
  return false;
}

// Drops spaces only, so tabs stay. The result views the caller's characters and must not outlive
// them.
std::string_view trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Sets the defaults for keys a file leaves out. The handle stays empty, which is how
// parseScreenFile notices a missing HANDLE.
ScreenRecord emptyRecord(const std::string& fileName) {
  ScreenRecord record;
  record[screenfield::kFileName] = fileName;
  for (int n = 1; n <= 8; ++n) {
    record[screenfield::enable(n)] = "1";
    record[screenfield::invert(n)] = "0";
  }
  return record;
}

ScreenFileResult failure(const std::string& fileName, int line, std::string reason) {
  ScreenFileResult result;
  result.error = {fileName, line, std::move(reason)};
  return result;
}

// The screen handle the HANDLE value names, or -1 when it names none within 0..200.
int handleOf(const std::string& value) {
  const std::optional<double> number = wholeNumber(value);
  // NaN would pass both range comparisons below and make the cast to int undefined, so it is
  // turned away here.
  if (!number || !std::isfinite(*number)) return -1;
  // Rounding comes before the range test: 200.5 becomes 200 and passes, 201.5 becomes 202 and
  // fails.
  const double rounded = roundHalfEven(*number);
  if (rounded < 0 || rounded > kLastScreenHandle) return -1;
  return static_cast<int>(rounded);
}

std::set<std::string>& reportedErrors() {
  static std::set<std::string> reported;
  return reported;
}

void reportNewErrors(const std::vector<ScreenFileError>& errors) {
  std::string text;
  for (const ScreenFileError& error : errors) {
    const std::string line = describeScreenFileError(error);
    // The text is remembered before the box appears, and a text already in the set is skipped,
    // even within one call.
    if (!reportedErrors().insert(line).second) continue;
    text += (text.empty() ? "" : "\r\n") + line;
  }
  if (text.empty()) return;
  showMessageBox("These screen files of the display board were not loaded:\r\n" + text,
                 msgbox::kOkOnly, kMessageTitle);
}

}  // namespace

std::string describeScreenFileError(const ScreenFileError& error) {
  std::string text = error.fileName;
  if (error.line > 0) text += ", line " + std::to_string(error.line);
  return text + ": " + error.reason;
}

ScreenFileResult parseScreenFile(std::string_view bytes, const std::string& fileName) {
  ScreenRecord record = emptyRecord(fileName);
  const std::vector<std::string> lines = splitTextLines(cp1252ToUtf8(bytes));
  bool ended = false;
  int handleLine = 0;
  int lineNumber = 0;
  for (const std::string& line : lines) {
    // Counted before the empty-line test, so that empty lines count in the reported line number.
    ++lineNumber;
    if (line.empty()) continue;
    // The whole line must match: with a trailing blank it would be refused as a line without "::".
    // Lines after it are not looked at.
    if (line == kEndOfFile) {
      ended = true;
      break;
    }
    // Splits at the first "::", so "HEADER::A::B" gives the value "A::B".
    const std::size_t separator = line.find(kSeparator);
    if (separator == std::string::npos) {
      return failure(fileName, lineNumber, "the line has no \"::\"");
    }
    const std::string_view key = std::string_view(line).substr(0, separator);
    const std::string value(trimBlanks(std::string_view(line).substr(separator + 2)));
    std::string& middle = record[screenfield::kMiddleText];
    if (key == kMiddleTextFirst) {
      middle = value;
    } else if (isMiddleTextAppend(key)) {
      // Appends in file order, not by number: "A" and then "B" give "A", CR LF, "B", and a later
      // MIDDLETEXT0 discards what was gathered.
      middle += "\r\n" + value;
    } else if (const auto field = fieldOfKey().find(key); field != fieldOfKey().end()) {
      record[field->second] = value;
      if (field->second == screenfield::kHandle) handleLine = lineNumber;
    }
  }
  if (!ended) return failure(fileName, lineNumber, "the file ends before ENDOFFILE");
  const std::string& handleText = record[screenfield::kHandle];
  if (handleText.empty()) return failure(fileName, 0, "the file gives no HANDLE");
  const int handle = handleOf(handleText);
  if (handle < 0) {
    return failure(fileName, handleLine, "HANDLE \"" + handleText + "\" is not a screen 0..200");
  }
  // handleText refers into record, so its last use must come before this move.
  ScreenFileResult result;
  result.record = std::move(record);
  result.handle = handle;
  return result;
}

ScreenFileResult readScreenFile(const std::filesystem::path& folder, const std::string& fileName) {
  std::string bytes;
  std::string error;
  if (!readFileBytes(folder / fileName, bytes, &error)) {
    return failure(fileName, 0, "the file cannot be read (" + error + ")");
  }
  return parseScreenFile(bytes, fileName);
}

std::vector<std::string> screenFileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return names;
  for (const std::filesystem::directory_entry& entry : entries) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = entry.path().filename().string();
    if (name == "temp.txt" || name.size() <= 4 || !name.ends_with(".txt")) continue;
    names.push_back(name);
  }
  // Directory order is unspecified; sorting settles which file wins when two give the same handle,
  // namely the later name.
  std::sort(names.begin(), names.end());
  return names;
}

ScreenLoadReport loadScreenFolder(const std::filesystem::path& folder) {
  ScreenLoadReport report;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    report.errors.push_back({folder.string(), 0, "the screen folder is missing"});
    return report;
  }
  for (const std::string& name : screenFileNames(folder)) {
    ScreenFileResult file = readScreenFile(folder, name);
    if (!file.record) {
      report.errors.push_back(std::move(file.error));
      continue;
    }
    kpScreens[static_cast<std::size_t>(file.handle)] = std::move(file.record);
    ++report.loaded;
  }
  // Must follow the loop, because loading a file replaces the whole record of its handle.
  applyMethodNames(kpScreens);
  return report;
}

void loadScreenTable() {
  std::vector<ScreenFileError> errors;
  try {
    const std::filesystem::path folder(resourcesFolder(frontPanel.ktMode()));
    errors = loadScreenFolder(folder).errors;
  } catch (const std::exception& e) {
    // Walking the folder can throw; the exception becomes one more error, so it is reported like a
    // refused file.
    errors.push_back({"screen files", 0, e.what()});
  } catch (...) {
    errors.push_back({"screen files", 0, "unexpected error"});
  }
  try {
    reportNewErrors(errors);
  } catch (...) {
    std::cerr << "farnolia: screen files could not be reported\n";
  }
}

}  // namespace farnolia
