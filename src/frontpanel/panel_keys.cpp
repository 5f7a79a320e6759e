/*
 * Turns key presses on the display board into changes of SewParameters and shows the result on the
 * board's keys. A settings key changes its value, rewrites the label that shows it and saves the
 * preferences; stitch density, keep angle and margins are also copied to the plot object and the
 * placement is redrawn before the save. The screen functions load a screen first and then write
 * the current values onto its keys. installPanelKeys puts the actions into the key table by name,
 * each wrapped so that an exception ends as a footer message.
 */
#include "frontpanel/panel_keys.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <utility>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/sew_preferences.h"
#include "pattern/helpers.h"
#include "sewing/placement.h"
#include "sewing/placement_session.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

constexpr std::int16_t kOnePointFillScreen = 31;
constexpr std::int16_t kOptionsScreen = 27;
constexpr std::int16_t kStitchSettingsScreen = 48;
constexpr std::int16_t kMarginScreen = 14;
constexpr std::int16_t kSizeOptionsScreen = 72;
constexpr std::int16_t kSizeMarginScreen = 73;
constexpr std::int16_t kDitchMarginScreen = 74;

constexpr std::int16_t kMinStitchesPerInch = 6;
constexpr std::int16_t kMaxStitchesPerInch = 15;
constexpr std::int16_t kMaxKeepAngle = 180;
constexpr std::int16_t kKeepAngleStep = 10;
constexpr std::int16_t kMaxTieOffs = 5;
// One eighth is exact in binary floating point, so stepping up and down from a multiple of an
// eighth builds up no rounding error.
constexpr float kMarginStep = 0.125F;

struct KeyValue {
  std::int16_t key;
  const char* value;
};

// An initializer_list does not own its elements. The lists stay valid here because they are
// written directly into the namespace-scope table below; a FillScreen built inside a function and
// returned would point at elements already gone.
struct FillScreen {
  int screen;
  std::initializer_list<KeyValue> fills;
};

// Key 4 has no method. The texts are stored as they stand and compared elsewhere, for example
// "Four Points" in openOptionsByMethod, so a changed spelling has to be changed there too.
const KeyValue kMethods[] = {{1, "One Point"},    {2, "Two Points"},  {3, "Block"},
                             {5, "Tilted Block"}, {6, "Four Points"}, {7, "Multi-Point"}};

// The same key means different fills on different screens: key 2 is "End Point" on screen 31 but
// "Stretch" on screen 24. The screen numbers appear again in installPanelKeys and must agree, or
// the lookup finds nothing and the fill stays unchanged.
const FillScreen kFillScreens[] = {
    {31, {{1, "Start Point"}, {2, "End Point"}, {5, "Center"}, {6, "Block Corner"}}},
    {36, {{1, "Start Point"}, {2, "End Point"}, {3, "Stretch"}, {5, "Center"}, {6, "Scale"}}},
    {24, {{1, "Center"}, {2, "Stretch"}, {5, "Fit"}}},
    {35, {{1, "Center"}, {2, "Stretch"}, {5, "Fit"}}},
    {21, {{1, "Center"}, {2, "Stretch"}, {5, "Fit"}}},
    {18, {{1, "Center"}, {5, "Border Only"}}},
};

std::string valueOfKey(std::initializer_list<KeyValue> values, std::int16_t key) {
  for (const KeyValue& value : values) {
    if (value.key == key) return value.value;
  }
  return {};
}

// A setting that could not be written stays in SewParameters for this run; the operator is
// told on the board instead of losing the key.
void saveSettings() {
  std::string error;
  if (saveSewPreferences(kSewPreferencesName, &error)) return;
  std::cerr << "front panel: settings not saved: " << error << '\n';
  frontPanel.changeFooterText("SETTINGS NOT SAVED");
}

void copyRedrawSave() {
  // The copy comes before the redraw so that the placement is drawn from the new settings.
  copySewParametersToPlot();
  redrawPlacement();
  saveSettings();
}

std::string numberText(int value) { return std::to_string(value); }

void showStitchesPerInch() {
  frontPanel.setButtonText(numberText(SewParameters.stitchesPerInch()), 3);
}
void showKeepAngle() { frontPanel.setButtonText(numberText(SewParameters.PreserveAngle), 7); }
void showTieOffs() {
  frontPanel.setButtonText("Tie Offs: " + numberText(SewParameters.tieOffs), 2);
}
void showTrimPause() {
  frontPanel.setButtonText(SewParameters.TrimPause == 1 ? "Trim Pause ON" : "Trim Pause OFF", 6);
}
// The caller gives the key because margins share positions: key 3 shows the pattern, width or
// ditch margin depending on the screen that is up.
void showMargin(float margin, int key) { frontPanel.setButtonText(formatEighths(margin), key); }

// Heads 16 and 18 sew at most 15 stitches per inch; applied before the label and the save so
// that the board, the file and the head agree.
std::int16_t headLimitedStitchesPerInch(std::int16_t value) {
  const int model = headModel();
  if ((model == 16 || model == 18) && value > kMaxStitchesPerInch) return kMaxStitchesPerInch;
  return value;
}

void changeStitchesPerInch(int step) {
  // The sum is formed and clamped as int before it is narrowed. At 15 a step up wants 16 and is
  // held at 15; at 6 a step down wants 5 and is held at 6.
  const int wanted = SewParameters.stitchesPerInch() + step;
  auto value = static_cast<std::int16_t>(
      std::clamp(wanted, static_cast<int>(kMinStitchesPerInch),
                 static_cast<int>(kMaxStitchesPerInch)));
  SewParameters.setStitchesPerInch(headLimitedStitchesPerInch(value));
  showStitchesPerInch();
  copyRedrawSave();
  // Reads the value back from SewParameters, so the machine is sent the same number that the label
  // shows.
  sendMotorCommand("Stitch Length", numberText(SewParameters.stitchesPerInch()));
}

void changeKeepAngle(int step) {
  // The limits can take the angle off its former steps: 175 plus 10 is held at 180, and the next
  // step down gives 170, not 175.
  const int wanted = SewParameters.PreserveAngle + step;
  SewParameters.PreserveAngle =
      static_cast<std::int16_t>(std::clamp(wanted, 0, static_cast<int>(kMaxKeepAngle)));
  showKeepAngle();
  copyRedrawSave();
}

void changePatternMargin(float step) {
  SewParameters.setPatternMargin(SewParameters.patternMargin + step);
  // Shows the stored margin rather than the requested sum, as the setter decides what is kept.
  showMargin(SewParameters.patternMargin, 3);
  copyRedrawSave();
}

// The ditch margin stands on key 7 of the margin screen and on key 3 of its own screen, hence the
// label key as a parameter.
void changeDitchMargin(float step, std::int16_t labelKey) {
  SewParameters.ditchMargin += step;
  showMargin(SewParameters.ditchMargin, labelKey);
  copyRedrawSave();
}

// Width is labelled on key 3 and height on key 7, as in showSizeMarginScreen and clearSizeMargins;
// these have to be changed together.
void changeWidthMargin(float step) {
  SewParameters.patternMarginWidth += step;
  showMargin(SewParameters.patternMarginWidth, 3);
  copyRedrawSave();
}

void changeHeightMargin(float step) {
  SewParameters.patternMarginHeight += step;
  showMargin(SewParameters.patternMarginHeight, 7);
  copyRedrawSave();
}

}  // namespace

std::string placementMethodOfKey(std::int16_t key) {
  for (const KeyValue& method : kMethods) {
    if (method.key == key) return method.value;
  }
  return {};
}

// An unknown screen and a key without a fill both give empty text, which setFillOfScreen takes as
// "keep the present fill".
std::string fillOfKey(int screen, std::int16_t key) {
  for (const FillScreen& fill : kFillScreens) {
    if (fill.screen == screen) return valueOfKey(fill.fills, key);
  }
  return {};
}

// The method is stored before the pattern is loaded, so the loading can follow the new choice. A
// key without a method, such as 4, keeps the old one, but the load and the save still take place.
void setPlacementMethod(std::int16_t key) {
  const std::string method = placementMethodOfKey(key);
  if (!method.empty()) SewParameters.placementMethod = method;
  loadPatternForPlacement();
  saveSettings();
}

void setFillOfScreen(int screen, std::int16_t key) {
  const std::string fill = fillOfKey(screen, key);
  if (!fill.empty()) SewParameters.fillMethod = fill;
  saveSettings();
  // This depends on the screen alone, so on screen 31 a key without a fill also leads on to the
  // One Point screen.
  if (screen == kOnePointFillScreen) showOnePointScreen();
}

// Empty text counts as medium. For other unnamed speeds the result is empty, and showOptionsScreen
// then leaves key 5 as the loaded screen has it.
std::string sewSpeedLabel(const std::string& speedSelect) {
  if (speedSelect == "Med" || speedSelect.empty()) return "Speed: Medium";
  if (speedSelect == "Fast") return "Speed: Fast";
  if (speedSelect == "Slow") return "Speed: Slow";
  return {};
}

void showOptionsScreen() {
  loadktScreen(kOptionsScreen);
  showTieOffs();
  showTrimPause();
  // The speed comes from the plot object, whereas the two labels above come from SewParameters.
  const std::string speed = sewSpeedLabel(thePlotObject.speedSelect);
  if (!speed.empty()) frontPanel.setButtonText(speed, 5);
}

void showStitchSettingsScreen() {
  loadktScreen(kStitchSettingsScreen);
  showStitchesPerInch();
  showKeepAngle();
}

void showMarginScreen() {
  loadktScreen(kMarginScreen);
  showMargin(SewParameters.patternMargin, 3);
  showMargin(SewParameters.ditchMargin, 7);
}

void showSizeMarginScreen() {
  loadktScreen(kSizeMarginScreen);
  showMargin(SewParameters.patternMarginWidth, 3);
  showMargin(SewParameters.patternMarginHeight, 7);
}

void showDitchMarginScreen() {
  loadktScreen(kDitchMarginScreen);
  showMargin(SewParameters.ditchMargin, 3);
}

void showMarginMenu() { loadktScreen(kSizeOptionsScreen); }

void stitchesPerInchUp() { changeStitchesPerInch(1); }
void stitchesPerInchDown() { changeStitchesPerInch(-1); }
void keepAngleUp() { changeKeepAngle(kKeepAngleStep); }
void keepAngleDown() { changeKeepAngle(-kKeepAngleStep); }

void cycleTieOffs() {
  const int next = SewParameters.tieOffs + 1;
  // Runs 0 to 5 and then back to 0: 5 gives 6, which is over the limit. A stored value below -1
  // also returns to 0.
  SewParameters.tieOffs = static_cast<std::int16_t>(next > kMaxTieOffs || next < 0 ? 0 : next);
  showTieOffs();
  saveSettings();
}

void toggleTrimPause() {
  // Only 0 switches the pause on; every other stored value becomes 0, so one press brings an odd
  // value back into the pair.
  SewParameters.TrimPause = SewParameters.TrimPause == 0 ? 1 : 0;
  showTrimPause();
  saveSettings();
}

void patternMarginUp() { changePatternMargin(kMarginStep); }
void patternMarginDown() { changePatternMargin(-kMarginStep); }
void ditchMarginUp(std::int16_t labelKey) { changeDitchMargin(kMarginStep, labelKey); }
void ditchMarginDown(std::int16_t labelKey) { changeDitchMargin(-kMarginStep, labelKey); }
void widthMarginUp() { changeWidthMargin(kMarginStep); }
void widthMarginDown() { changeWidthMargin(-kMarginStep); }
void heightMarginUp() { changeHeightMargin(kMarginStep); }
void heightMarginDown() { changeHeightMargin(-kMarginStep); }

// Both margins are cleared before the single redraw and save, so no state with just one of them
// cleared is drawn or written.
void clearSizeMargins() {
  SewParameters.patternMarginHeight = 0;
  SewParameters.patternMarginWidth = 0;
  showMargin(SewParameters.patternMarginHeight, 7);
  showMargin(SewParameters.patternMarginWidth, 3);
  copyRedrawSave();
}

// The first handler can log the error's own text; the second takes thrown values that are not
// std::exception. The name serves only to identify the action in the log.
void runPanelKey(const std::string& name, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    std::cerr << "key action " << name << ": " << error.what() << '\n';
    frontPanel.changeFooterText("PANEL ERROR");
  } catch (...) {
    std::cerr << "key action " << name << ": unknown error\n";
    frontPanel.changeFooterText("PANEL ERROR");
  }
}

void installPanelKey(const std::string& name, std::function<void()> action) {
  // Name and action are held by value because the key table keeps this function after
  // installPanelKey has returned.
  setKeyAction(name, [name, action = std::move(action)](std::int16_t&) {
    runPanelKey(name, action);
  });
}

void installPanelKeyWithKey(const std::string& name, std::function<void(std::int16_t)> action) {
  setKeyAction(name, [name, action = std::move(action)](std::int16_t& key) {
    // The key arrives by reference, so its number is copied before the action runs. The inner
    // function may capture by reference, since runPanelKey calls it before returning.
    const std::int16_t pressed = key;
    runPanelKey(name, [&] { action(pressed); });
  });
}

void installPanelKeys() {
  installPanelKeyWithKey("setPlacementMethod", setPlacementMethod);
  const std::pair<const char*, int> fillActions[] = {
      {"setOnePointFill", 31}, {"setTwoPointsFill", 36},  {"setBlockFill", 24},
      {"setTiltedBlockFill", 35}, {"setFourPointsFill", 21}, {"setMultiPointFill", 18},
  };
  for (const auto& [name, screen] : fillActions) {
    // The screen number is copied into the function, as the local table is gone by the time a key
    // is pressed.
    installPanelKeyWithKey(name,
                           [screen = screen](std::int16_t key) { setFillOfScreen(screen, key); });
  }
  installPanelKey("showOptionsScreen", showOptionsScreen);
  installPanelKey("showStitchSettingsScreen", showStitchSettingsScreen);
  installPanelKey("showMarginScreen", showMarginScreen);
  installPanelKey("showSizeMarginScreen", showSizeMarginScreen);
  installPanelKey("showDitchMarginScreen", showDitchMarginScreen);
  installPanelKey("showMarginMenu", showMarginMenu);
  installPanelKey("stitchesPerInchUp", stitchesPerInchUp);
  installPanelKey("stitchesPerInchDown", stitchesPerInchDown);
  installPanelKey("keepAngleUp", keepAngleUp);
  installPanelKey("keepAngleDown", keepAngleDown);
  installPanelKey("cycleTieOffs", cycleTieOffs);
  installPanelKey("toggleTrimPause", toggleTrimPause);
  installPanelKey("patternMarginUp", patternMarginUp);
  installPanelKey("patternMarginDown", patternMarginDown);
  installPanelKeyWithKey("ditchMarginUp", ditchMarginUp);
  installPanelKeyWithKey("ditchMarginDown", ditchMarginDown);
  installPanelKey("widthMarginUp", widthMarginUp);
  installPanelKey("widthMarginDown", widthMarginDown);
  installPanelKey("heightMarginUp", heightMarginUp);
  installPanelKey("heightMarginDown", heightMarginDown);
  installPanelKey("clearSizeMargins", clearSizeMargins);
}

}  // namespace farnolia
