/*
 * Holds the settings as globals and copies them between three other forms: the lines of a text
 * file, the controls of the preferences window and a PreferenceSettings value. Reading splits each
 * line into words and stores the value under its key; saving builds the complete list of lines
 * from the globals. One table ties the twelve colours to their keys, and its order is shared by
 * the file, the window and the value. Code that changes a base colour has to run deriveColors
 * afterwards, because the shades and the two colour sets that setPaletteMode switches between are
 * computed there.
 */
#include "shell/preferences.h"

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace farnolia {

std::int32_t farnPATTERNLINECOLOR = 0;
std::int32_t farnSELECTEDBLOCKCOLOR = 0;
std::int32_t farnACTIVEBLOCKCOLOR = 0;
std::int32_t wrapFLAG = 0;
std::int32_t ltvoLINECOLOR = 0;
std::int32_t ltvoNODECOLOR = 0;
std::int32_t LTVOHANDLECOLOR = 0;
std::int32_t ltvoMIRRORCOLOR = 0;
std::int32_t ltvoTRIMLINECOLOR = 0;
std::int32_t ltvoBOTTOMLAYERCOLOR = 0;
std::int32_t ltvoGRIDCOLOR = 0;
bool ltvoBOOST = false;
bool ltvoFORCECONT = true;
std::int32_t ltvoLINEWIDTH = 1;
float ltvoHANDLESCALE = 0.4f;
std::int32_t prexLINECOLOR = 0;
std::int32_t prexTRIMCOLOR = 0;
std::string PATTERNFILEOPTIONS = "THUMBS";
std::int32_t MOTIONCONTROLBYPASS = 0;

std::int32_t activeCellShade = 0;
std::int32_t mirrorShade = 0;
std::int32_t gridShade80 = 0;
std::int32_t gridShade90 = 0;
std::int32_t printLineLight = 0;

std::int32_t paletteGreen = 0;
std::int32_t paletteRed = 0;
std::int32_t rubberBandColor = 0;
std::int32_t previewColor = 0;
std::int32_t markerRed = 0;
std::int32_t printBlue = 0;
std::int32_t stitchGrey = 0;
std::int32_t lineCopy = 0;
// Lies outside the 0 to 16777215 that rgb gives for channels of 0 to 255, so it cannot equal a
// colour built that way.
std::int32_t noFillColor = -999;
std::int32_t dragInProgress = 0;

float rotateStep = 1.0f;
float scootStep = 0.05f;
float stretchStep = 0.025f;

namespace {

// Does not limit the channels: one above 255 would carry into the next colour, so callers clamp
// first. rgb(100, 100, 100) is 100 + 25600 + 6553600 = 6579300.
constexpr std::int32_t rgb(int red, int green, int blue) {
  return red + 256 * green + 65536 * blue;
}
int redOf(std::int32_t color) { return color & 0xFF; }
int greenOf(std::int32_t color) { return (color >> 8) & 0xFF; }
int blueOf(std::int32_t color) { return (color >> 16) & 0xFF; }

const std::string kSectionRule(37, '=');
const std::string kEndLine = "ENDOFFILE";
// The position of each word is the index of the matching radFileOptions button, so the order must
// stay as it is.
const std::string kFileOptions[3] = {"THUMBS", "NAMES", "BOTH"};

// The colour settings in file order, which is also the order of the window's colour buttons.
struct ColorSetting {
  const char* key;
  std::int32_t* value;
};
// preferenceFileLines takes entries 0 to 2, 3 to 9 and 10 to 11 as the three sections of the file.
// Inserting or moving an entry means changing those ranges, and shifts the indexes of colorButtons
// and PreferenceSettings::colors too.
const ColorSetting kColorSettings[12] = {
    {"farnPATTERNLINECOLOR", &farnPATTERNLINECOLOR},
    {"farnSELECTEDBLOCKCOLOR", &farnSELECTEDBLOCKCOLOR},
    {"farnACTIVEBLOCKCOLOR", &farnACTIVEBLOCKCOLOR},
    {"ltvoLINECOLOR", &ltvoLINECOLOR},
    {"ltvoNODECOLOR", &ltvoNODECOLOR},
    {"LTVOHANDLECOLOR", &LTVOHANDLECOLOR},
    {"ltvoMIRRORCOLOR", &ltvoMIRRORCOLOR},
    {"ltvoTRIMLINECOLOR", &ltvoTRIMLINECOLOR},
    {"ltvoBOTTOMLAYERCOLOR", &ltvoBOTTOMLAYERCOLOR},
    {"ltvoGRIDCOLOR", &ltvoGRIDCOLOR},
    {"prexLINECOLOR", &prexLINECOLOR},
    {"prexTRIMCOLOR", &prexTRIMCOLOR},
};

// The pattern editor's colours that setPaletteMode switches between a normal and an inverted
// set, in the order deriveColors records them.
std::int32_t* const kSwitchedColors[6] = {&ltvoMIRRORCOLOR, &mirrorShade,    &ltvoTRIMLINECOLOR,
                                          &ltvoNODECOLOR,   &LTVOHANDLECOLOR, &lineCopy};
// Both sets are zero until deriveColors has run, so setPaletteMode must not be used before it.
std::array<std::int32_t, 6> normalPalette{};
std::array<std::int32_t, 6> invertedPalette{};
constexpr std::int32_t kGreen = rgb(0, 255, 0);
constexpr std::int32_t kRed = rgb(255, 0, 0);
// This and the next constant are what invertColor gives for kGreen and kRed.
constexpr std::int32_t kInvertedGreen = rgb(255, 0, 255);
constexpr std::int32_t kInvertedRed = rgb(0, 255, 255);

std::string wordAt(const std::vector<std::string>& words, std::size_t index) {
  return index < words.size() ? words[index] : std::string();
}

// Only the space separates words, and a run of spaces counts as one gap, so no empty words come
// out; a line of blanks gives an empty list.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const auto start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    auto end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// The leading number of a word as a whole number, kept inside the 32-bit range.
std::int32_t wholeNumberOf(const std::string& word) {
  const double value = roundHalfEven(leadingNumber(word));
  // The limits are applied before the cast, since casting a double outside the 32-bit range is
  // undefined: 3000000000 becomes 2147483647.
  return static_cast<std::int32_t>(std::clamp(value,
                                              double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

std::string upperCase(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // For a text of blanks alone, substr would be called with npos and throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A single written the way the file and the captions show it: "0.4", "15".
std::string singleText(float value) {
  std::string text = formatSingle(value);
  // rfind with position 0 tests only the start of the text: ".4" becomes "0.4", and "-.5" becomes
  // "-0.5".
  if (text.rfind(".", 0) == 0) return "0" + text;
  if (text.rfind("-.", 0) == 0) return "-0" + text.substr(1);
  return text;
}

// Clamps first because converting a double beyond the range of a float is undefined.
float toSingle(double value) {
  const double limit = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -limit, limit));
}

// The cast drops any fraction after the clamp: 300 becomes 255, -5 becomes 0 and 12.7 becomes 12.
std::int32_t clampChannel(double channel) { return static_cast<std::int32_t>(std::clamp(channel, 0.0, 255.0)); }

std::filesystem::path preferencesFile(const std::string& name) {
  return nativePath(preferencesFolder() + name);
}

// A folder that already exists counts as success, so this can run before each read and write.
bool ensurePreferencesFolder(std::string* error = nullptr) {
  std::error_code failed;
  std::filesystem::create_directories(nativePath(preferencesFolder()), failed);
  if (failed && error) *error = "Cannot make the folder " + preferencesFolder() + ": " + failed.message();
  return !failed;
}

// Titles, rules and blank lines need no special marking: their first word matches no key, so
// parsePreferenceLine passes over them. A new setting needs a line here and a branch there, or it
// will not survive a restart.
std::vector<std::string> preferenceFileLines() {
  std::vector<std::string> lines;
  const auto addColors = [&lines](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) {
      lines.push_back(colorLine(kColorSettings[i].key, *kColorSettings[i].value));
    }
  };
  lines.push_back("Farnolia PREFERENCES");
  lines.push_back(kSectionRule);
  addColors(0, 3);
  lines.push_back("wrapFLAG " + formatInteger(wrapFLAG));
  lines.push_back(" ");
  lines.push_back("LINTAVO PREFERENCES");
  lines.push_back(kSectionRule);
  addColors(3, 7);
  lines.push_back(std::string("ltvoBOOST ") + (ltvoBOOST ? "True" : "False"));
  lines.push_back(std::string("ltvoFORCECONT ") + (ltvoFORCECONT ? "True" : "False"));
  lines.push_back("ltvoLINEWIDTH " + formatInteger(ltvoLINEWIDTH));
  lines.push_back("ltvoHANDLESCALE " + singleText(ltvoHANDLESCALE));
  lines.push_back(" ");
  lines.push_back("PRINT/EXPORT PREFERENCES");
  lines.push_back(kSectionRule);
  addColors(10, 2);
  lines.push_back("PATTERNFILEOPTIONS " + PATTERNFILEOPTIONS);
  lines.push_back("MOTIONCONTROLBYPASS " + formatInteger(MOTIONCONTROLBYPASS));
  lines.push_back(kEndLine);
  return lines;
}

}  // namespace

std::string preferencesFolder() {
  return addBackslash(programFolder().string()) + "supt/Preferences/";
}

// The plain start values are set before the file is read, because a key absent from the file
// leaves its global alone.
void initPreferences() {
  rubberBandColor = kGreen;
  paletteGreen = kGreen;
  paletteRed = kRed;
  previewColor = rgb(200, 0, 200);
  markerRed = kRed;
  printBlue = rgb(0, 0, 255);
  ltvoHANDLESCALE = 0.4f;
  ltvoBOOST = false;
  ltvoFORCECONT = true;
  ltvoLINEWIDTH = 1;
  stitchGrey = rgb(64, 64, 64);
  rotateStep = 1.0f;
  scootStep = 0.05f;
  stretchStep = 0.025f;
  dragInProgress = 0;
  noFillColor = -999;
  readPreferences("Preferences");
}

bool readPreferences(const std::string& name) {
  ensurePreferencesFolder();
  if (!fileExists(preferencesFile(name).string())) {
    // These defaults cover colours only, so the new file takes the line width, handle scale, flags
    // and other settings as the globals hold them at that moment.
    setDefaultPreferences(true, true, true);
    writePreferences(name);
  }
  std::vector<std::string> lines;
  if (!readTextLines(preferencesFile(name), lines)) return false;
  // Reset only once the lines are in hand, so a failed read changes nothing here, while a file
  // without this key gives "THUMBS" instead of the choice from an earlier read.
  PATTERNFILEOPTIONS = "THUMBS";
  for (const auto& line : lines) {
    parsePreferenceLine(line);
    // The whole line must equal the end mark; whatever follows it in the file is not applied.
    if (line == kEndLine) break;
  }
  deriveColors();
  return true;
}

bool writePreferences(const std::string& name, std::string* error) {
  if (!ensurePreferencesFolder(error)) return false;
  return writeTextLines(preferencesFile(name), preferenceFileLines(), error);
}

// Keys are compared exactly, case included, and an unknown key is ignored. A key without a value
// is still applied, with an empty text as the value.
void parsePreferenceLine(const std::string& line) {
  const std::vector<std::string> words = splitWords(line);
  if (words.empty()) return;
  const std::string& key = words[0];
  const std::string value = wordAt(words, 1);
  for (const auto& setting : kColorSettings) {
    if (key == setting.key) {
      *setting.value = colorFromWords(value, wordAt(words, 2), wordAt(words, 3));
      return;
    }
  }
  if (key == "wrapFLAG") {
    wrapFLAG = wholeNumberOf(value);
  } else if (key == "MOTIONCONTROLBYPASS") {
    MOTIONCONTROLBYPASS = wholeNumberOf(value);
  } else if (key == "ltvoBOOST") {
    // Any text but "true", in whatever case, switches the setting off, even "1".
    ltvoBOOST = upperCase(value) == "TRUE";
  } else if (key == "ltvoFORCECONT") {
    ltvoFORCECONT = upperCase(value) == "TRUE";
  } else if (key == "ltvoLINEWIDTH") {
    ltvoLINEWIDTH = wholeNumberOf(value);
  } else if (key == "ltvoHANDLESCALE") {
    ltvoHANDLESCALE = toSingle(leadingNumber(value));
  } else if (key == "PATTERNFILEOPTIONS") {
    PATTERNFILEOPTIONS = value;
  }
}

std::int32_t colorFromWords(const std::string& red, const std::string& green,
                            const std::string& blue) {
  // Each channel is clamped before it is weighted, so none can spill into its neighbour: 300, 0
  // and 12.7 give 255 + 0 + 786432 = 786687.
  const double value = clampChannel(leadingNumber(red)) + 256.0 * clampChannel(leadingNumber(green)) +
                       65536.0 * clampChannel(leadingNumber(blue));
  return static_cast<std::int32_t>(roundHalfEven(value));
}

// Takes the colour apart into the three words that colorFromWords joins again: 6579300 is written
// as "100 100 100" after the key.
std::string colorLine(const std::string& key, std::int32_t color) {
  return key + " " + std::to_string(redOf(color)) + " " + std::to_string(greenOf(color)) + " " +
         std::to_string(blueOf(color));
}

void setDefaultPreferences(bool farnolia, bool lintavo, bool printExport) {
  if (farnolia) {
    farnPATTERNLINECOLOR = rgb(100, 100, 100);
    farnSELECTEDBLOCKCOLOR = rgb(224, 224, 224);
    farnACTIVEBLOCKCOLOR = rgb(240, 240, 255);
  }
  if (lintavo) {
    ltvoLINECOLOR = rgb(100, 100, 100);
    ltvoNODECOLOR = rgb(222, 0, 0);
    LTVOHANDLECOLOR = rgb(0, 0, 222);
    ltvoMIRRORCOLOR = rgb(40, 200, 40);
    ltvoTRIMLINECOLOR = rgb(0, 240, 240);
    ltvoBOTTOMLAYERCOLOR = rgb(140, 140, 222);
    ltvoGRIDCOLOR = rgb(230, 230, 255);
    lineCopy = ltvoLINECOLOR;
  }
  if (printExport) {
    prexLINECOLOR = rgb(64, 64, 64);
    prexTRIMCOLOR = rgb(0, 240, 240);
  }
  deriveColors();
}

// Expects the switched colours to be in their normal state, since whatever they hold now is
// recorded as the normal set.
void deriveColors() {
  // For the default 240 240 255 this gives 216 216 230, as 229.5 rounds to the even 230.
  activeCellShade = scaleColor(farnACTIVEBLOCKCOLOR, 0.9);
  // Must come before the loop below, which records mirrorShade as one of the six switched colours.
  mirrorShade = scaleColor(ltvoMIRRORCOLOR, 0.7);
  gridShade80 = scaleColor(ltvoGRIDCOLOR, 0.8);
  gridShade90 = scaleColor(ltvoGRIDCOLOR, 0.9);
  // The default print colour 64 64 64 goes past 255 in each channel, which makes white, so
  // lightenColor returns 240 240 240.
  printLineLight = lightenColor(prexLINECOLOR, 200);
  for (std::size_t i = 0; i < normalPalette.size(); ++i) {
    invertedPalette[i] = invertColor(*kSwitchedColors[i]);
    normalPalette[i] = *kSwitchedColors[i];
  }
}

// Copies recorded sets instead of inverting in place, so asking for the same mode twice is
// harmless. While "INVERT" is on, four of the colours kept in the file hold inverted values; go
// back to "SET" before saving the settings or deriving colours.
void setPaletteMode(const std::string& mode) {
  if (mode == "INVERT") {
    for (std::size_t i = 0; i < invertedPalette.size(); ++i) *kSwitchedColors[i] = invertedPalette[i];
    paletteGreen = kInvertedGreen;
    paletteRed = kInvertedRed;
    rubberBandColor = kInvertedGreen;
  } else if (mode == "SET") {
    for (std::size_t i = 0; i < normalPalette.size(); ++i) *kSwitchedColors[i] = normalPalette[i];
    paletteGreen = kGreen;
    paletteRed = kRed;
    rubberBandColor = kGreen;
  }
}

void setStepSize(int sliderPosition, float quiltWidth, float quiltHeight) {
  struct Steps {
    float rotate;
    double scootPerSide;
    float stretch;
  };
  static constexpr Steps kSteps[5] = {
      {1.0f, 0.005, 0.025f}, {5.0f, 0.01, 0.05f}, {15.0f, 0.025, 0.1f},
      {45.0f, 0.05, 0.25f},  {90.0f, 0.1, 0.5f},
  };
  // Keeps the table index below within 0 to 4.
  if (sliderPosition < 1 || sliderPosition > 5) return;
  const float smallerSide = std::min(quiltWidth, quiltHeight);
  const Steps& steps = kSteps[sliderPosition - 1];
  rotateStep = steps.rotate;
  // Position 3 on a quilt of 100 by 80 gives 0.025 x 80 = 2, with a rotate step of 15 and a
  // stretch step of 0.1.
  scootStep = static_cast<float>(steps.scootPerSide * smallerSide);
  stretchStep = steps.stretch;
}

std::string rotateStepCaption() { return "Rotate " + singleText(rotateStep); }

std::int32_t scaleColor(std::int32_t color, double factor) {
  // A factor that is not a number or below 0 leaves no light: the channel is 0.
  const auto scaled = [factor](int channel) {
    const double value = roundHalfEven(channel * factor);
    if (!(value > 0)) return 0;
    // The upper limit is applied before the cast, so a very large factor cannot overflow the int.
    return static_cast<int>(std::min(value, 255.0));
  };
  return rgb(scaled(redOf(color)), scaled(greenOf(color)), scaled(blueOf(color)));
}

std::int32_t lightenColor(std::int32_t color, int amount) {
  const auto lightened = [amount](int channel) { return std::clamp(channel + amount, 0, 255); };
  const std::int32_t result =
      rgb(lightened(redOf(color)), lightened(greenOf(color)), lightened(blueOf(color)));
  // Only pure white is replaced; 255 255 254 stays as it is.
  return result == rgb(255, 255, 255) ? rgb(240, 240, 240) : result;
}

// Applying it twice gives the colour back, apart from bits above the three channels, which are
// dropped: 40 200 40 becomes 215 55 215.
std::int32_t invertColor(std::int32_t color) {
  return rgb(255 - redOf(color), 255 - greenOf(color), 255 - blueOf(color));
}

std::string resourcesFolder(const std::string& machineMode) {
  if (machineMode != "KESTRAVA") return {};
  return addBackslash(programFolder().string()) + "supt/Resources/";
}

// Leaves the derived shades out, because putPreferencesInForce computes them again from the
// colours.
PreferenceSettings preferencesInForce() {
  PreferenceSettings settings;
  for (std::size_t i = 0; i < settings.colors.size(); ++i) settings.colors[i] = *kColorSettings[i].value;
  settings.wrapFLAG = wrapFLAG;
  settings.ltvoBOOST = ltvoBOOST;
  settings.ltvoFORCECONT = ltvoFORCECONT;
  settings.ltvoLINEWIDTH = ltvoLINEWIDTH;
  settings.ltvoHANDLESCALE = ltvoHANDLESCALE;
  settings.PATTERNFILEOPTIONS = PATTERNFILEOPTIONS;
  settings.MOTIONCONTROLBYPASS = MOTIONCONTROLBYPASS;
  return settings;
}

void putPreferencesInForce(const PreferenceSettings& settings) {
  for (std::size_t i = 0; i < settings.colors.size(); ++i) *kColorSettings[i].value = settings.colors[i];
  wrapFLAG = settings.wrapFLAG;
  ltvoBOOST = settings.ltvoBOOST;
  ltvoFORCECONT = settings.ltvoFORCECONT;
  ltvoLINEWIDTH = settings.ltvoLINEWIDTH;
  ltvoHANDLESCALE = settings.ltvoHANDLESCALE;
  PATTERNFILEOPTIONS = settings.PATTERNFILEOPTIONS;
  MOTIONCONTROLBYPASS = settings.MOTIONCONTROLBYPASS;
  // Has to follow the colour copies above, or the shades and both palettes would still belong to
  // the old colours.
  deriveColors();
}

bool preferencesFromWindow(const PreferenceControls& window, std::string* error) {
  for (std::size_t i = 0; i < window.colorButtons.size(); ++i) {
    *kColorSettings[i].value = window.colorButtons[i];
  }
  wrapFLAG = window.chkRowWrap ? 1 : 0;
  ltvoFORCECONT = window.chkAutoContinuous;
  // The box has the opposite sense of the setting: ticked means ltvoBOOST is false.
  // preferenceChecksToWindow turns it round in the same way, so the two must change together.
  ltvoBOOST = !window.chkBoost;

  const std::string lineWidth = trimBlanks(window.cmbLineWidth);
  // Only a single digit from 1 to 4 is accepted, which is why its first character alone gives the
  // number; an empty text or "12" falls back to 1.
  ltvoLINEWIDTH = (lineWidth == "1" || lineWidth == "2" || lineWidth == "3" || lineWidth == "4")
                      ? lineWidth[0] - '0'
                      : 1;

  const std::string handleSize = trimBlanks(window.cmbHandleSize);
  // fillPreferenceCombos compares with these same float constants to find the name again, so a
  // changed size must be changed in both places.
  ltvoHANDLESCALE = handleSize == "Small" ? 0.3f : handleSize == "Large" ? 0.5f : 0.4f;

  // An index outside the three buttons leaves the earlier choice in force.
  if (window.radFileOptions >= 0 && window.radFileOptions < 3) {
    PATTERNFILEOPTIONS = kFileOptions[window.radFileOptions];
  }
  // Taken before the new value is stored, because writePreferences saves whatever the global holds
  // and so needs the new value in place first.
  const std::int32_t bypassInForce = MOTIONCONTROLBYPASS;
  MOTIONCONTROLBYPASS = window.chkMotionControl ? 1 : 0;
  deriveColors();
  if (writePreferences("Preferences", error)) return true;
  // The bypass takes effect as a start reads it from the file: one that could not be saved would
  // be lost at the next start, so it stays as it was, as the file still holds it.
  MOTIONCONTROLBYPASS = bypassInForce;
  return false;
}

// Shows only part of the window; preferenceChecksToWindow and fillPreferenceCombos set the
// remaining controls.
void preferencesToWindow(PreferenceControls& window) {
  for (std::size_t i = 0; i < window.colorButtons.size(); ++i) {
    window.colorButtons[i] = *kColorSettings[i].value;
  }
  window.chkRowWrap = wrapFLAG != 0;
  for (int i = 0; i < 3; ++i) {
    // If the text from the file matches none of the three words, the window keeps the button it
    // already had.
    if (PATTERNFILEOPTIONS == kFileOptions[i]) window.radFileOptions = i;
  }
  window.chkMotionControl = MOTIONCONTROLBYPASS != 0;
}

void preferenceChecksToWindow(PreferenceControls& window) {
  window.chkAutoContinuous = ltvoFORCECONT;
  window.chkBoost = !ltvoBOOST;
}

void fillPreferenceCombos(PreferenceControls& window) {
  window.cmbLineWidthItems = {"1", "2", "3", "4"};
  window.cmbLineWidth = std::to_string(ltvoLINEWIDTH);
  window.cmbHandleSizeItems = {"Small", "Medium", "Large"};
  // The exact comparison leaves any other scale as "Medium": 0.45 from the file is shown that way,
  // and taking the window's settings then turns it into 0.4.
  if (ltvoHANDLESCALE == 0.3f) {
    window.cmbHandleSize = "Small";
  } else if (ltvoHANDLESCALE == 0.5f) {
    window.cmbHandleSize = "Large";
  } else {
    window.cmbHandleSize = "Medium";
  }
}

}  // namespace farnolia
