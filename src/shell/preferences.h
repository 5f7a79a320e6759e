#pragma once

// The program-wide display settings of the three working areas, read from and written to the
// main preferences file. Every setting is a global that lives for the whole run; colours are
// Windows RGB values (red + 256 x green + 65536 x blue).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {

// Settings kept in the preferences file, named by their file keys.
extern std::int32_t farnPATTERNLINECOLOR;
extern std::int32_t farnSELECTEDBLOCKCOLOR;
extern std::int32_t farnACTIVEBLOCKCOLOR;
extern std::int32_t wrapFLAG;
extern std::int32_t ltvoLINECOLOR;
extern std::int32_t ltvoNODECOLOR;
extern std::int32_t LTVOHANDLECOLOR;
extern std::int32_t ltvoMIRRORCOLOR;
extern std::int32_t ltvoTRIMLINECOLOR;
extern std::int32_t ltvoBOTTOMLAYERCOLOR;
extern std::int32_t ltvoGRIDCOLOR;
extern bool ltvoBOOST;
extern bool ltvoFORCECONT;
extern std::int32_t ltvoLINEWIDTH;
extern float ltvoHANDLESCALE;
extern std::int32_t prexLINECOLOR;
extern std::int32_t prexTRIMCOLOR;
extern std::string PATTERNFILEOPTIONS;
extern std::int32_t MOTIONCONTROLBYPASS;

// Derived colours (recomputed by deriveColors).
extern std::int32_t activeCellShade;
extern std::int32_t mirrorShade;
extern std::int32_t gridShade80;
extern std::int32_t gridShade90;
extern std::int32_t printLineLight;

// Fixed drawing colours set at start-up.
extern std::int32_t paletteGreen;
extern std::int32_t paletteRed;
extern std::int32_t rubberBandColor;
extern std::int32_t previewColor;
extern std::int32_t markerRed;
extern std::int32_t printBlue;
extern std::int32_t stitchGrey;
extern std::int32_t lineCopy;
extern std::int32_t noFillColor;
extern std::int32_t dragInProgress;

// Arrow step sizes of the quilt window.
extern float rotateStep;
extern float scootStep;
extern float stretchStep;

// Sets the start values of the settings and the step sizes, then reads "Preferences".
void initPreferences();

// Reads the named file of the preferences folder into the settings, then derives the colours.
// A missing file is first written with the defaults of every colour group. Reading stops after
// the line "ENDOFFILE" or at the end of the file. Returns false when the file could not be read
// (the settings then keep their values).
bool readPreferences(const std::string& name);

// Writes the current settings to the named file of the preferences folder, replacing it
// through a temp file. Returns false when the file could not be written, with *error naming it
// and the reason.
bool writePreferences(const std::string& name, std::string* error = nullptr);

// The folder of the preference files: the program folder's supt/Preferences/.
std::string preferencesFolder();

// Gives the colours of each group whose flag is true their defaults, then derives the colours.
void setDefaultPreferences(bool farnolia, bool lintavo, bool printExport);

void deriveColors();
// "SET" or "INVERT" switches the pattern editor's drawing colours; any other text does nothing.
void setPaletteMode(const std::string& mode);

// Sets the step sizes for slider position 1..5 of the quilt window; other positions change
// nothing. The steps of scooting follow the smaller side of the quilt.
void setStepSize(int sliderPosition, float quiltWidth, float quiltHeight);
// The caption of the quilt window's rotate label for the current step.
std::string rotateStepCaption();

// Each channel times the factor, rounded (halves to even), kept within 0..255 (a factor that
// is not a number gives 0).
std::int32_t scaleColor(std::int32_t color, double factor);
// Each channel plus the amount, at most 255; white becomes 240 240 240.
std::int32_t lightenColor(std::int32_t color, int amount);
std::int32_t invertColor(std::int32_t color);

// Applies one line of the preferences file to the settings.
void parsePreferenceLine(const std::string& line);
// The colour of a line's three channel words; missing words count as 0, channels are clamped
// to 0..255.
std::int32_t colorFromWords(const std::string& red, const std::string& green,
                            const std::string& blue);
// The file line of a colour: the key and the red, green and blue channels.
std::string colorLine(const std::string& key, std::int32_t color);

// The program folder's supt/Resources/ for the machine mode "KESTRAVA", else empty.
std::string resourcesFolder(const std::string& machineMode);

// What the preferences window shows, control by control.
struct PreferenceControls {
  // The face colours of btnColorSelect(0..11).
  std::array<std::int32_t, 12> colorButtons{};
  bool chkRowWrap = false;
  bool chkAutoContinuous = false;
  bool chkBoost = false;
  std::vector<std::string> cmbLineWidthItems;
  std::string cmbLineWidth;
  std::vector<std::string> cmbHandleSizeItems;
  std::string cmbHandleSize;
  // Index of the selected radFileOptions button: 0 "Thumbnails Only", 1 "File Names Only",
  // 2 "Thumbnails and File Names".
  int radFileOptions = 0;
  bool chkMotionControl = false;
};

// The settings kept in the preferences file, as a value: what is in force can be kept aside and
// put back without going through the file, which may hold something else (a save that failed).
struct PreferenceSettings {
  std::array<std::int32_t, 12> colors{};  // in the order of the window's colour buttons
  std::int32_t wrapFLAG = 0;
  bool ltvoBOOST = false;
  bool ltvoFORCECONT = true;
  std::int32_t ltvoLINEWIDTH = 1;
  float ltvoHANDLESCALE = 0.4f;
  std::string PATTERNFILEOPTIONS;
  std::int32_t MOTIONCONTROLBYPASS = 0;

  bool operator==(const PreferenceSettings&) const = default;
};
PreferenceSettings preferencesInForce();
// Puts the settings in force and derives the colours.
void putPreferencesInForce(const PreferenceSettings& settings);

// Takes the settings from the window, derives the colours and writes "Preferences" (false, and
// *error naming the file and the reason, when it cannot be written: the settings taken stay in
// force, but for the machine-control bypass, which keeps the value the file still holds).
bool preferencesFromWindow(const PreferenceControls& window, std::string* error = nullptr);
// Shows the colours, "Wrap Rows", the pattern file option and the bypass.
void preferencesToWindow(PreferenceControls& window);
// Shows the "Continous Lines" and "Boost" boxes.
void preferenceChecksToWindow(PreferenceControls& window);
// Fills the line-width and handle-size lists and shows the current values.
void fillPreferenceCombos(PreferenceControls& window);

}  // namespace farnolia
