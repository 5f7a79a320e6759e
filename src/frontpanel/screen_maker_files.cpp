/*
 * Moves one screen between the maker's boxes and its text file, and chooses the file name and
 * handle for a save. Loading walks the file's lines, and storeEntry puts each value into a copy of
 * the form. Saving goes through renumberAndSave, which settles the name, checks the boxes, reads
 * the whole folder to find the handle, and then writes the lines built by screenFileLines. Both
 * ways replace the caller's form only as their last step, so a failure leaves it unchanged.
 */
#include "frontpanel/screen_maker_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"

namespace farnolia {

namespace {

constexpr std::string_view kExtension = ".txt";
constexpr const char* kWorkFileName = "temp.txt";

std::string lowerAscii(std::string text) {
  // The characters go in as unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return lowerAscii(a) == lowerAscii(b);
}

std::string keyName(const char* what, int n) { return what + std::to_string(n); }

// ENABLEn and INVERTn: the value read as a number, to the nearest whole number, must be 0 or 1.
std::optional<bool> flagOf(const std::string& value) {
  const std::optional<double> number = wholeNumber(value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Rounds half to even before comparing, so 0.5 counts as 0 while 1.5 becomes 2 and is refused.
  const double rounded = roundHalfEven(*number);
  if (rounded == 0) return false;
  if (rounded == 1) return true;
  return std::nullopt;
}

// Stores one entry of a screen file in its box; the reason when the value does not fit it.
std::optional<std::string> storeEntry(const ScreenLine& line, ScreenForm& form) {
  const std::string& key = line.key;
  const std::string& value = line.value;
  if (key == "HANDLE") {
    form.handle = value;
  } else if (key == "SCREENMODE") {
    // An unknown word is no error: the form keeps the mode it already had.
    if (const std::optional<ScreenMode> mode = screenModeOfWord(value)) form.mode = *mode;
  } else if (key == "BACKCOLOR") {
    form.backColor = value;
  } else if (key == "BITMAPFILE") {
    form.bitmapFile = value;
  } else if (key == "HEADER") {
    form.header = value;
  } else if (key == "FOOTER") {
    form.footer = value;
  }
  // The key names are all distinct, so one line fills at most one box. A key that matches nothing
  // falls through to the end and is ignored without an error.
  for (int n = 1; n <= 8; ++n) {
    ScreenKeyBoxes& boxes = form.keys[static_cast<std::size_t>(n - 1)];
    if (key == keyName("KEY", n) + "TEXT") boxes.text = value;
    if (key == keyName("KEY", n) + "SCREEN") boxes.screen = value;
    if (key == keyName("KEY", n) + "PROC") boxes.proc = value;
    const bool enableKey = key == keyName("ENABLE", n);
    if (enableKey || key == keyName("INVERT", n)) {
      const std::optional<bool> flag = flagOf(value);
      if (!flag) return key + " \"" + value + "\" is neither 0 nor 1";
      (enableKey ? form.enable : form.invert)[static_cast<std::size_t>(n - 1)] = *flag;
    }
  }
  // Each middle line keeps its own box here, whereas parseScreenFile joins them into one text
  // field.
  for (std::size_t i = 0; i < form.middle.size(); ++i) {
    if (key == keyName("MIDDLETEXT", static_cast<int>(i))) form.middle[i] = value;
  }
  return std::nullopt;
}

// Every box of the form with the name the user knows it by.
template <class Visit>
void visitBoxes(const ScreenForm& form, Visit visit) {
  // The order of the visits decides which box unwritableBox names when several are at fault.
  // Handle, mode and the flags are not visited.
  visit("Screen Name", form.screenName);
  visit("Back Light", form.backColor);
  visit("Bitmap", form.bitmapFile);
  for (int n = 1; n <= 8; ++n) {
    const ScreenKeyBoxes& boxes = form.keys[static_cast<std::size_t>(n - 1)];
    visit("Key " + std::to_string(n) + " Text", boxes.text);
    visit("Key " + std::to_string(n) + " Screen", boxes.screen);
    visit("Key " + std::to_string(n) + " Proc", boxes.proc);
  }
  for (std::size_t i = 0; i < form.middle.size(); ++i) {
    visit("Middle line " + std::to_string(i), form.middle[i]);
  }
  visit("Header", form.header);
  visit("Footer", form.footer);
}

}  // namespace

std::string screenModeWord(ScreenMode mode) {
  switch (mode) {
    case ScreenMode::text1: return "TEXT1";
    case ScreenMode::text2: return "TEXT2";
    case ScreenMode::bitmap: return "BITMAP";
    case ScreenMode::text3: return "TEXT3";
    case ScreenMode::none: break;
  }
  return {};
}

std::optional<ScreenMode> screenModeOfWord(const std::string& word) {
  // ScreenMode::none is left out, so an empty word gives nullopt rather than none.
  for (ScreenMode mode : {ScreenMode::text1, ScreenMode::text2, ScreenMode::bitmap,
                          ScreenMode::text3}) {
    if (word == screenModeWord(mode)) return mode;
  }
  return std::nullopt;
}

void clearScreenForm(ScreenForm& form) {
  form.backColor = "None";
  form.bitmapFile = ".bmp";
  form.keys = {};
  form.middle = {};
  form.enable.fill(true);
  form.invert.fill(false);
}

std::vector<std::string> screenFileLines(const ScreenForm& form, const std::string& fileName) {
  std::vector<std::string> lines;
  lines.push_back("HANDLE::" + form.handle);
  // Cuts the last four characters whatever they are, so "main.txt" gives "main". The std::min
  // keeps the subtraction from wrapping around for a shorter name, which gives an empty text.
  lines.push_back("SCREENNAME::" + fileName.substr(0, fileName.size() - std::min<std::size_t>(
                                                                            4, fileName.size())));
  lines.push_back("SCREENMODE::" + screenModeWord(form.mode));
  lines.push_back("BACKCOLOR::" + form.backColor);
  lines.push_back("BITMAPFILE::" + form.bitmapFile);
  for (int n = 1; n <= 8; ++n) {
    const ScreenKeyBoxes& boxes = form.keys[static_cast<std::size_t>(n - 1)];
    lines.push_back(keyName("KEY", n) + "TEXT::" + boxes.text);
    lines.push_back(keyName("KEY", n) + "SCREEN::" + boxes.screen);
    lines.push_back(keyName("KEY", n) + "PROC::" + boxes.proc);
  }
  for (std::size_t i = 0; i < form.middle.size(); ++i) {
    // Empty lines are written too, so every text returns to the box with the same number.
    lines.push_back(keyName("MIDDLETEXT", static_cast<int>(i)) + "::" + form.middle[i]);
  }
  lines.push_back("HEADER::" + form.header);
  lines.push_back("FOOTER::" + form.footer);
  for (int n = 1; n <= 8; ++n) {
    lines.push_back(keyName("ENABLE", n) + "::" + (form.enable[n - 1] ? "1" : "0"));
  }
  for (int n = 1; n <= 8; ++n) {
    lines.push_back(keyName("INVERT", n) + "::" + (form.invert[n - 1] ? "1" : "0"));
  }
  // parseScreenFile refuses a file without this closing line.
  lines.push_back("ENDOFFILE");
  return lines;
}

std::optional<std::string> unwritableBox(const ScreenForm& form) {
  std::optional<std::string> found;
  visitBoxes(form, [&](const std::string& name, const std::string& text) {
    // Every box is still visited after a hit; testing found first keeps the earliest name.
    if (!found && text.find_first_of("|\r\n") != std::string::npos) found = name;
  });
  return found;
}

ScreenFileName screenFileNameOf(const std::string& typed) {
  const std::size_t separator = typed.find_last_of("\\/");
  std::string name = separator == std::string::npos ? typed : typed.substr(separator + 1);
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty() || name == "." || name == "..") {
    return {std::nullopt, "\"" + typed + "\" is no file name."};
  }
  // The name must be longer than the extension, so a bare ".txt" takes the other branch and
  // becomes ".txt.txt". "Main.TXT" becomes "Main.txt", and "Main.dat" becomes "Main.dat.txt".
  if (name.size() > kExtension.size() &&
      lowerAscii(name.substr(name.size() - kExtension.size())) == kExtension) {
    name.replace(name.size() - kExtension.size(), kExtension.size(), kExtension);
  } else {
    name += kExtension;
  }
  // Tested after the extension is settled and without regard to case, so a typed "TEMP" is refused
  // as well.
  if (sameNameIgnoringCase(name, kWorkFileName)) {
    return {std::nullopt, "\"temp.txt\" is kept for the screen maker's own work."};
  }
  return {name, {}};
}

std::string saveScreenFile(const std::filesystem::path& folder, const std::string& fileName,
                           const ScreenForm& form) {
  std::string error;
  if (!writeTextLines(folder / fileName, screenFileLines(form, fileName), &error)) return error;
  return {};
}

std::optional<ScreenFileError> loadScreenIntoForm(const std::filesystem::path& path,
                                                  ScreenForm& form) {
  const std::string fileName = path.filename().string();
  std::string bytes;
  std::string readError;
  if (!readFileBytes(path, bytes, &readError)) {
    return ScreenFileError{fileName, 0, "the file cannot be read (" + readError + ")"};
  }
  // Entries go into this copy, so a file refused halfway leaves the caller's boxes alone. Handle,
  // mode, header and footer survive the clearing, so they keep their former values when the file
  // does not give them.
  ScreenForm filled = form;
  clearScreenForm(filled);
  filled.screenName = fileName;
  std::optional<ScreenFileError> valueError;
  // Only the first bad value is kept. An error returned by the line walk itself is tested first
  // below and so takes precedence over it.
  const auto store = [&](const ScreenLine& line, int lineNumber) {
    if (valueError) return;
    if (std::optional<std::string> reason = storeEntry(line, filled)) {
      valueError = ScreenFileError{fileName, lineNumber, *reason};
    }
  };
  if (std::optional<ScreenFileError> error = forEachScreenLine(bytes, fileName, store)) {
    return error;
  }
  if (valueError) return valueError;
  form = std::move(filled);
  return std::nullopt;
}

ScreenSaveResult renumberAndSave(const std::filesystem::path& folder, const std::string& typed,
                                 ScreenForm& form) {
  ScreenSaveResult result;
  const ScreenFileName chosen = screenFileNameOf(typed);
  if (!chosen.name) {
    result.error = chosen.refusal;
    return result;
  }
  if (const std::optional<std::string> box = unwritableBox(form)) {
    result.error = "The box \"" + *box + "\" holds a \"|\" or a line break, which a screen file "
                   "cannot hold.";
    return result;
  }
  std::error_code ec;
  // screenFileNames gives an empty list for a missing folder, which would look like a folder
  // without screens and lead to handle 1.
  if (!std::filesystem::is_directory(folder, ec)) {
    result.error = "The screen folder " + folder.string() + " is missing.";
    return result;
  }
  std::string fileName = *chosen.name;
  std::optional<int> keptHandle;
  bool exactMatch = false;
  // Starting at 0 makes 1 the first handle given. Gaps are not filled: with handles 3 and 7 in the
  // folder, a new screen gets 8.
  int largest = 0;
  for (const std::string& name : screenFileNames(folder)) {
    const ScreenFileResult file = readScreenFile(folder, name);
    // The handle of a refused file is unknown, so going on could give the same number to a second
    // screen.
    if (!file.record) {
      result.error = "Nothing was saved: " + describeScreenFileError(file.error);
      return result;
    }
    largest = std::max(largest, file.handle);
    // The exact name wins over one that differs in case only.
    if (!exactMatch && sameNameIgnoringCase(name, *chosen.name)) {
      // Without an exact match the last candidate in sorted order stays: for "main.txt",
      // "Main.txt" replaces "MAIN.txt".
      keptHandle = file.handle;
      exactMatch = name == *chosen.name;
      fileName = name;
    }
  }
  const int handle = keptHandle ? *keptHandle : largest + 1;
  // A kept handle was already checked by the reader, so only a new one can fail here, when the
  // largest is 200.
  if (handle > kLastScreenHandle) {
    result.error = "Nothing was saved: every screen handle up to " +
                   std::to_string(kLastScreenHandle) + " is taken.";
    return result;
  }
  ScreenForm saved = form;
  saved.handle = std::to_string(handle);
  saved.screenName = fileName;
  if (std::string error = saveScreenFile(folder, fileName, saved); !error.empty()) {
    result.error = error;
    return result;
  }
  // The boxes take the new handle and name only after the file is written.
  form = std::move(saved);
  result.saved = true;
  result.fileName = fileName;
  return result;
}

}  // namespace farnolia
