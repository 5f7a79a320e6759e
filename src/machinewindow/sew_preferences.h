#pragma once

// The machine preferences file ktPreferences: eight sewing settings kept from one run to the
// next, in supt/Preferences under the program folder.

#include <filesystem>
#include <functional>
#include <string>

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
// them ("1/4", "1 3/8", "1", "0"), anything else as its decimal text ("0.1").
std::string marginShownText(float margin);
// The margin a text box and its inward/outward option give: parseFraction of the trimmed text,
// made negative when outwards.
float marginFromControls(const std::string& text, bool inwards);

// The margin's written form in the file: shortest decimal, 0 before the point (0.125, -0.375).
std::string marginFileText(float margin);

}  // namespace farnolia
