#pragma once

// The machine preferences file ktPreferences: eight sewing settings kept from one run to the
// next, in supt/Preferences under the program folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {

inline constexpr const char* kSewPreferencesName = "ktPreferences";

// supt/Preferences/<name> under the program folder.
std::filesystem::path sewPreferencesPath(const std::string& name);

// The eleven lines the file holds for the current SewParameters.
std::vector<std::string> sewPreferenceLines();

// Writes SewParameters to the named file (through a temp file and a rename, creating the
// Preferences folder when missing), then runs the installed show hook. False and *error when
// the file could not be written; the old file is then left as it was.
bool saveSewPreferences(const std::string& name, std::string* error = nullptr);

// Applies one line of the file to SewParameters. Lines without a blank and unknown keys are
// skipped. False when an integer value does not fit 16 bits (nothing is set then).
bool parseSewPreferenceLine(const std::string& line);

// Reads the named file into SewParameters. No file: true and nothing changes. A file that
// cannot be read, ends without ENDOFFILE or holds an integer out of range: false with *error
// naming the file; the lines before the fault stay applied.
bool loadSewPreferences(const std::string& name, std::string* error = nullptr);

// What the window installs so that every save shows the saved settings in its controls.
void setShowSewParametersHook(std::function<void()> hook);
void showSewParameters();

// A margin as the window's text box shows its magnitude: whole eighths as formatEighths writes
// them, a blank before any but 0 (" 1/4", " 1 3/8", " 1", "0"), anything else as its decimal
// text ("0.1").
std::string marginShownText(float margin);
// The margin a text box and its inward/outward option give: parseFraction of the trimmed text,
// made negative when outwards; an empty box is 0. Nothing for a text that is not inches in the
// form kMarginForm names (isFractionText), so that "1/0" or "abc" never pass for 0.
std::optional<float> marginFromControls(const std::string& text, bool inwards);
// The tie-off count of the window's list: a whole number 0..5, blanks around allowed ("   2");
// nothing for any other text.
std::optional<std::int16_t> tieOffsFromText(const std::string& text);

// The forms the window's setting boxes take, as their refusals name them.
inline constexpr const char* kMarginForm =
    "inches as a number, a fraction or both, such as 2, 0.5, 3/8 or 1 3/8";
inline constexpr const char* kTieOffsForm = "a whole number from 0 to 5";

// What the operator typed into the window's tie-off list and margin boxes.
struct SettingTexts {
  std::string tieOffs;
  std::string patternMargin;
  bool patternInwards = true;
  std::string ditchMargin;
  bool ditchInwards = true;
};
// Stores the tie-offs and the two margins of the texts into SewParameters. A text that is not
// in its field's form leaves that setting as it was and gives a message naming the field, the
// text, the form it takes and the value that stays; the answer holds those messages.
std::vector<std::string> storeSettingTexts(const SettingTexts& texts);
// The messages as one text for a message box.
std::string joinedRefusals(const std::vector<std::string>& refusals);

// The margin's written form in the file: shortest decimal, 0 before the point (0.125, -0.375).
std::string marginFileText(float margin);

}  // namespace farnolia
