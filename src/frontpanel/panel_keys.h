#pragma once

// The display board's own key actions: choosing the placement method and the fill, and the
// sewing settings (stitch density, keep angle, tie-offs, trim pause, margins) with the screens
// that show them.

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// The method a key of the placement-method screen chooses, "" for a key without one.
std::string placementMethodOfKey(std::int16_t key);
// The fill a key of a fill screen chooses ("" for a key without one); screen is the fill
// screen's handle (31, 36, 24, 35, 21, 18).
std::string fillOfKey(int screen, std::int16_t key);

void setPlacementMethod(std::int16_t key);
// Stores the fill of the key of that fill screen and saves; screen 31 then shows the One
// Point placement screen.
void setFillOfScreen(int screen, std::int16_t key);

// The speed label of the options screen, "" for a speed it does not name.
std::string sewSpeedLabel(const std::string& speedSelect);

void showOptionsScreen();
void showStitchSettingsScreen();
void showMarginScreen();
void showSizeMarginScreen();
void showDitchMarginScreen();
void showMarginMenu();

void stitchesPerInchUp();
void stitchesPerInchDown();
void keepAngleUp();
void keepAngleDown();
void cycleTieOffs();
void toggleTrimPause();
void patternMarginUp();
void patternMarginDown();
// labelKey: the key that shows the ditch margin on the screen shown.
void ditchMarginUp(std::int16_t labelKey);
void ditchMarginDown(std::int16_t labelKey);
void widthMarginUp();
void widthMarginDown();
void heightMarginUp();
void heightMarginDown();
void clearSizeMargins();

// Runs a panel key's action; an error is reported on stderr and in the board's footer and
// never leaves the key handler.
void runPanelKey(const std::string& name, const std::function<void()>& action);
// Installs a guarded action under the key table's name, without and with the key number.
void installPanelKey(const std::string& name, std::function<void()> action);
void installPanelKeyWithKey(const std::string& name, std::function<void(std::int16_t)> action);

// Installs the actions above on the key table by the names it uses.
void installPanelKeys();

}  // namespace farnolia
