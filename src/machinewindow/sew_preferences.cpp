/*
 * Turns SewParameters into the lines of a preferences file and back, and takes the operator's
 * typed tie-offs and margins into the same shared object. A save makes the folder ready, writes
 * the lines and then runs the show hook; a load applies line after line until ENDOFFILE. Numbers
 * from the file are rounded and mostly held to a range, while typed texts are checked for their
 * form and refused with a message. Both ways change SewParameters directly, with no copy to go
 * back to.
 */
#include "machinewindow/sew_preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "platform/program_folder.h"

namespace farnolia {
namespace {

// A static inside the function is made on first use, so a hook can be set even while other globals
// are still being initialised. It starts empty.
std::function<void()>& showHook() {
  static std::function<void()> hook;
  return hook;
}

// create_directory makes a single level and answers false when it made nothing, so a missing supt
// folder and a plain file named Preferences both end in the error text.
bool ensurePreferencesFolder(std::string* error) {
  const std::filesystem::path folder = programFolder() / "supt" / "Preferences";
  std::error_code code;
  if (std::filesystem::is_directory(folder, code)) return true;
  // The supt folder itself is never created here.
  if (!std::filesystem::is_directory(programFolder() / "supt", code) ||
      !std::filesystem::create_directory(folder, code)) {
    if (error) *error = "Cannot create the folder " + folder.string();
    return false;
  }
  return true;
}

// The integer at the start of a value, rounded half to even; nullopt when out of 16 bits.
std::optional<std::int16_t> int16Value(const std::string& value) {
  const double rounded = roundHalfEven(leadingNumber(value));
  // Written as a negated range so that NaN is refused too; the cast below is undefined outside the
  // range. 2.5 passes as 2, while 32767.5 rounds to 32768 and is refused.
  if (!(rounded >= -32768 && rounded <= 32767)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // A text of blanks alone ends here, before npos could enter the arithmetic below.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::filesystem::path sewPreferencesPath(const std::string& name) {
  return programFolder() / "supt" / "Preferences" / name;
}

std::string marginFileText(float margin) { return formatSingleLeadingZero(margin); }

std::vector<std::string> sewPreferenceLines() {
  const SewSettings& s = SewParameters;
  // The words before the first blank must match the keys in parseSewPreferenceLine. The title's
  // first word is no key there and the row of equals signs has no blank, so both are skipped on
  // reading.
  return {"Kestrava PREFERENCES",
          std::string(37, '='),
          "STITCHESPERINCH " + formatInteger(s.stitchesPerInch()),
          "PRESERVEANGLE " + formatInteger(s.PreserveAngle),
          "TIEOFFS " + formatInteger(s.tieOffs),
          "TRIMPAUSE " + formatInteger(s.TrimPause),
          "PLACEMETHOD " + s.placementMethod,
          "FILLMETHOD " + s.fillMethod,
          "PATTERNMARGIN " + marginFileText(s.patternMargin),
          "DITCHMARGIN " + marginFileText(s.ditchMargin),
          "ENDOFFILE"};
}

bool saveSewPreferences(const std::string& name, std::string* error) {
  if (!ensurePreferencesFolder(error)) return false;
  if (!writeTextLines(sewPreferencesPath(name), sewPreferenceLines(), error)) return false;
  showSewParameters();
  return true;
}

bool parseSewPreferenceLine(const std::string& line) {
  const auto blank = line.find(' ');
  if (blank == std::string::npos) return true;
  const std::string key = line.substr(0, blank);
  // Everything past the first blank, so "PLACEMETHOD Two Points" gives "Two Points". A line that
  // ends in its first blank gives an empty value, which unsets a method.
  const std::string value = line.substr(blank + 1);
  SewSettings& s = SewParameters;
  if (key == "PLACEMETHOD") {
    s.placementMethod = value;
  } else if (key == "FILLMETHOD") {
    s.fillMethod = value;
  } else if (key == "PATTERNMARGIN") {
    s.setPatternMargin(static_cast<float>(leadingNumber(value)));
  } else if (key == "DITCHMARGIN") {
    s.ditchMargin = static_cast<float>(leadingNumber(value));
  } else if (key == "STITCHESPERINCH" || key == "PRESERVEANGLE" || key == "TIEOFFS" ||
             key == "TRIMPAUSE") {
    const std::optional<std::int16_t> number = int16Value(value);
    if (!number) return false;
    // Held to what the window can show: 0..5 tie-offs, at most 15 stitches per inch, a pause
    // flag of 0 or 1.
    if (key == "STITCHESPERINCH") {
      // The setter in turn raises what is below 6, so 20 is stored as 15 and 3 as 8.
      s.setStitchesPerInch(std::min<std::int16_t>(*number, 15));
    } else if (key == "PRESERVEANGLE") {
      s.PreserveAngle = *number;
    } else if (key == "TIEOFFS") {
      s.tieOffs = std::clamp<std::int16_t>(*number, 0, 5);
    } else {
      s.TrimPause = *number == 0 ? 0 : 1;
    }
  }
  return true;
}

bool loadSewPreferences(const std::string& name, std::string* error) {
  std::string folderError;
  // A folder that cannot be made does not fail the load: the file is then absent and the settings
  // stay as they are.
  ensurePreferencesFolder(&folderError);
  const std::filesystem::path path = sewPreferencesPath(name);
  std::error_code code;
  if (!std::filesystem::exists(path, code)) return true;
  std::vector<std::string> lines;
  std::string readError;
  if (!readTextLines(path, lines, &readError)) {
    if (error) *error = "Cannot read " + path.string() + ": " + readError;
    return false;
  }
  for (const std::string& line : lines) {
    if (line == "ENDOFFILE") return true;
    if (!parseSewPreferenceLine(line)) {
      if (error) *error = "The file " + path.string() + " holds a number out of range: " + line;
      return false;
    }
  }
  // An empty file ends up here as well.
  if (error) *error = "The file " + path.string() + " ends without ENDOFFILE.";
  return false;
}

void setShowSewParametersHook(std::function<void()> hook) { showHook() = std::move(hook); }

void showSewParameters() {
  // Without a hook a save still succeeds and just shows nothing.
  if (showHook()) showHook()();
}

std::string marginShownText(float margin) {
  const double magnitude = std::fabs(static_cast<double>(margin));
  // Multiplying by 8 is exact in binary, so the test needs no tolerance: 0.375 gives 3 and is
  // shown in eighths, 0.1 gives about 0.8 and stays decimal. The sign is dropped, as the
  // inward/outward option carries it.
  if (magnitude * 8 != std::floor(magnitude * 8)) return marginFileText(static_cast<float>(magnitude));
  return formatEighths(magnitude);
}

std::optional<float> marginFromControls(const std::string& text, bool inwards) {
  const std::string inches = trimmed(text);
  if (!inches.empty() && !isFractionText(inches)) return std::nullopt;
  const float magnitude = std::fabs(static_cast<float>(parseFraction(inches)));
  if (!std::isfinite(magnitude)) return std::nullopt;
  // An outward 0 becomes negative zero, which compares equal to 0, so marginWithOption shows it as
  // (In).
  return inwards ? magnitude : -magnitude;
}

std::optional<std::int16_t> tieOffsFromText(const std::string& text) {
  const std::string count = trimmed(text);
  // Exactly one character is taken, so "05" and "+3" are refused although they read as numbers in
  // range.
  if (count.size() != 1 || count[0] < '0' || count[0] > '5') return std::nullopt;
  return static_cast<std::int16_t>(count[0] - '0');
}

namespace {

std::string settingRefusal(const std::string& field, const std::string& text, const char* form,
                           const std::string& kept) {
  return field + ": \"" + text + "\" cannot be used. Write " + form + ". The setting stays at " +
         kept + ".";
}

// The margin as the window shows it, with its option: "1/2 (In)", "0.1 (Out)".
std::string marginWithOption(float margin) {
  return trimmed(marginShownText(margin)) + (margin < 0 ? " (Out)" : " (In)");
}

}  // namespace

std::vector<std::string> storeSettingTexts(const SettingTexts& texts) {
  SewSettings& s = SewParameters;
  std::vector<std::string> refused;
  // A refusal does not end the call: the fields after it are still judged, so some settings can be
  // stored while others are refused.
  if (const std::optional<std::int16_t> tieOffs = tieOffsFromText(texts.tieOffs)) {
    s.tieOffs = *tieOffs;
  } else {
    refused.push_back(settingRefusal("Tie-off Stitch Count", texts.tieOffs, kTieOffsForm,
                                     formatInteger(s.tieOffs)));
  }
  if (const auto margin = marginFromControls(texts.patternMargin, texts.patternInwards)) {
    s.setPatternMargin(*margin);
  } else {
    refused.push_back(settingRefusal("Pattern Margin", texts.patternMargin, kMarginForm,
                                     marginWithOption(s.patternMargin)));
  }
  if (const auto margin = marginFromControls(texts.ditchMargin, texts.ditchInwards)) {
    s.ditchMargin = *margin;
  } else {
    refused.push_back(settingRefusal("Stitch in the Ditch Margin", texts.ditchMargin, kMarginForm,
                                     marginWithOption(s.ditchMargin)));
  }
  return refused;
}

std::string joinedRefusals(const std::vector<std::string>& refusals) {
  std::string joined;
  for (const std::string& refusal : refusals) joined += (joined.empty() ? "" : "\n\n") + refusal;
  return joined;
}

}  // namespace farnolia
