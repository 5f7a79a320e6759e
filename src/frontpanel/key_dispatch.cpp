#include "frontpanel/key_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/number_text.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/screen_files.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/run_stop.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

std::int16_t currentScreen = kIdleScreen;
std::int16_t savedScreen = 0;
double returnScreen = 0;

namespace {

// Screen, key, action, argument, fixed argument, next screen.
constexpr KeyBinding kKeyTable[] = {
    {1, 1, "traceBackward", KeyArgument::pressedKey, 0, kNoScreen},
    {1, 2, "traceBackward", KeyArgument::pressedKey, 0, kNoScreen},
    {1, 3, "pkNeedleKeysFromTrace", KeyArgument::none, 0, 32},
    {1, 4, nullptr, KeyArgument::none, 0, 19},
    {1, 5, "traceForward", KeyArgument::pressedKey, 0, kNoScreen},
    {1, 6, "traceForward", KeyArgument::pressedKey, 0, kNoScreen},
    {1, 7, "saveMotorPosition", KeyArgument::none, 0, 65},
    {1, 8, "resumeSewing", KeyArgument::none, 0, kNoScreen},
    {2, 4, "returnFromHelp", KeyArgument::none, 0, kNoScreen},
    {2, 8, "helpStopAndReplace", KeyArgument::none, 0, kNoScreen},
    {3, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {3, 8, "returnToWork", KeyArgument::none, 0, kNoScreen},
    {5, 4, "checkSewingArea", KeyArgument::none, 0, kNoScreen},
    {5, 8, "calibrateBottomCorner", KeyArgument::none, 0, kNoScreen},
    {8, 1, "startCalibration", KeyArgument::none, 0, kNoScreen},
    {8, 4, "checkSewingArea", KeyArgument::none, 0, kNoScreen},
    {9, 1, "cutThread", KeyArgument::none, 0, kNoScreen},
    {9, 2, "singleStitchFootUp", KeyArgument::none, 0, kNoScreen},
    {9, 3, "markReturnToDone", KeyArgument::none, 0, 32},
    {9, 4, "disableMotors", KeyArgument::none, 0, 12},
    {9, 5, nullptr, KeyArgument::none, 0, 49},
    {9, 6, "motorsOffPlacePattern", KeyArgument::none, 0, kNoScreen},
    {9, 7, "goToStartFromKey7", KeyArgument::none, 0, 57},
    {9, 8, "restitchAndStartPosition", KeyArgument::none, 0, 57},
    {10, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {10, 8, "continueSewing", KeyArgument::none, 0, kNoScreen},
    {12, 1, "startPlacementSession", KeyArgument::none, 0, kNoScreen},
    {12, 2, "openRulerFromMenu", KeyArgument::none, 0, kNoScreen},
    {12, 3, "openMachineCommands", KeyArgument::none, 0, kNoScreen},
    {12, 4, "exitFrontPanel", KeyArgument::none, 0, kNoScreen},
    {12, 5, "initStitchingScreen", KeyArgument::none, 0, kNoScreen},
    {12, 6, nullptr, KeyArgument::none, 0, 8},
    {12, 7, nullptr, KeyArgument::none, 0, 66},
    {13, 4, nullptr, KeyArgument::none, 0, 19},
    {13, 8, "findClosestPoint", KeyArgument::none, 0, 1},
    {14, 1, "patternMarginUp", KeyArgument::none, 0, kNoScreen},
    {14, 2, "patternMarginDown", KeyArgument::none, 0, kNoScreen},
    {14, 4, "returnFromOptions", KeyArgument::none, 0, kNoScreen},
    {14, 5, "ditchMarginUp", KeyArgument::fixed, 7, kNoScreen},
    {14, 6, "ditchMarginDown", KeyArgument::fixed, 7, kNoScreen},
    {17, 1, "startAndTraceProgram", KeyArgument::none, 0, kNoScreen},
    {17, 2, "restitchStartAndTrace", KeyArgument::none, 0, kNoScreen},
    {17, 3, "restartProgram", KeyArgument::none, 0, 1},
    {17, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {17, 5, "goToStartFromKey5", KeyArgument::none, 0, 57},
    {17, 6, "goToStartShowBobbin", KeyArgument::none, 0, kNoScreen},
    {18, 1, "setMultiPointFill", KeyArgument::pressedKey, 0, 43},
    {18, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {18, 5, "setMultiPointFill", KeyArgument::pressedKey, 0, 43},
    {18, 8, nullptr, KeyArgument::none, 0, 43},
    {19, 1, nullptr, KeyArgument::none, 0, 1},
    {19, 2, "cutThread", KeyArgument::none, 0, kNoScreen},
    {19, 4, "stopAndResetPlacement", KeyArgument::none, 0, kNoScreen},
    {19, 5, "disableMotors", KeyArgument::none, 0, 13},
    {19, 6, nullptr, KeyArgument::none, 0, 71},
    {19, 7, "resumeSewing", KeyArgument::none, 0, kNoScreen},
    {19, 8, "resumeWithoutTieOff", KeyArgument::none, 0, kNoScreen},
    {20, 1, "setPlacementMethod", KeyArgument::pressedKey, 0, 31},
    {20, 2, "setPlacementMethod", KeyArgument::pressedKey, 0, 36},
    {20, 3, "setPlacementMethod", KeyArgument::pressedKey, 0, 24},
    {20, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {20, 5, "setPlacementMethod", KeyArgument::pressedKey, 0, 35},
    {20, 6, "setPlacementMethod", KeyArgument::pressedKey, 0, 21},
    {20, 7, "setPlacementMethod", KeyArgument::pressedKey, 0, 18},
    {21, 1, "setFourPointsFill", KeyArgument::pressedKey, 0, 42},
    {21, 2, "setFourPointsFill", KeyArgument::pressedKey, 0, 42},
    {21, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {21, 5, "setFourPointsFill", KeyArgument::pressedKey, 0, 42},
    {21, 8, nullptr, KeyArgument::none, 0, 42},
    {22, 1, nullptr, KeyArgument::none, 0, 20},
    {22, 2, "showMethodPointScreen", KeyArgument::none, 0, kNoScreen},
    {22, 3, "showOptionsScreen", KeyArgument::none, 0, kNoScreen},
    {22, 4, nullptr, KeyArgument::none, 0, 12},
    {22, 5, nullptr, KeyArgument::none, 0, 20},
    {22, 6, "showMethodPointScreen", KeyArgument::none, 0, kNoScreen},
    {22, 7, "pulseTieOff", KeyArgument::none, 0, kNoScreen},
    {22, 8, "placePattern", KeyArgument::none, 0, kNoScreen},
    {24, 1, "setBlockFill", KeyArgument::pressedKey, 0, 40},
    {24, 2, "setBlockFill", KeyArgument::pressedKey, 0, 40},
    {24, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {24, 5, "setBlockFill", KeyArgument::pressedKey, 0, 40},
    {24, 8, nullptr, KeyArgument::none, 0, 40},
    {27, 1, "showStitchSettingsScreen", KeyArgument::none, 0, kNoScreen},
    {27, 2, "cycleTieOffs", KeyArgument::none, 0, kNoScreen},
    {27, 3, nullptr, KeyArgument::none, 0, 75},
    {27, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {27, 5, "cycleSewSpeed", KeyArgument::none, 0, kNoScreen},
    {27, 6, "toggleTrimPause", KeyArgument::none, 0, kNoScreen},
    {27, 7, "stopSewing", KeyArgument::none, 0, kNoScreen},
    {28, 1, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 2, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 3, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 4, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 5, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 6, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 7, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {28, 8, "requestSewStop", KeyArgument::none, 0, kNoScreen},
    {31, 1, "setOnePointFill", KeyArgument::pressedKey, 0, kNoScreen},
    {31, 2, "setOnePointFill", KeyArgument::pressedKey, 0, kNoScreen},
    {31, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {31, 5, "setOnePointFill", KeyArgument::pressedKey, 0, kNoScreen},
    {31, 6, "setOnePointFill", KeyArgument::pressedKey, 0, kNoScreen},
    {31, 8, "showOnePointScreen", KeyArgument::none, 0, kNoScreen},
    {32, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {32, 5, "singleStitchFootUp", KeyArgument::none, 0, kNoScreen},
    {32, 8, "moveAwayFromWork", KeyArgument::none, 0, 3},
    {34, 1, "toggleRegulate", KeyArgument::none, 0, kNoScreen},
    {34, 2, "cutThread", KeyArgument::none, 0, kNoScreen},
    {34, 3, "pulseTieOff", KeyArgument::none, 0, kNoScreen},
    {34, 4, "exitManualMode", KeyArgument::none, 0, 12},
    {34, 5, "toggleRecord", KeyArgument::none, 0, kNoScreen},
    {34, 6, "cycleManualSpeed", KeyArgument::none, 0, kNoScreen},
    {34, 7, "clearLiveDrawing", KeyArgument::none, 0, kNoScreen},
    {34, 8, "manualStart", KeyArgument::none, 0, kNoScreen},
    {35, 1, "setTiltedBlockFill", KeyArgument::pressedKey, 0, 41},
    {35, 2, "setTiltedBlockFill", KeyArgument::pressedKey, 0, 41},
    {35, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {35, 5, "setTiltedBlockFill", KeyArgument::pressedKey, 0, 41},
    {35, 8, nullptr, KeyArgument::none, 0, 41},
    {36, 1, "setTwoPointsFill", KeyArgument::pressedKey, 0, 39},
    {36, 2, "setTwoPointsFill", KeyArgument::pressedKey, 0, 39},
    {36, 3, "setTwoPointsFill", KeyArgument::pressedKey, 0, 39},
    {36, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {36, 5, "setTwoPointsFill", KeyArgument::pressedKey, 0, 39},
    {36, 6, "setTwoPointsFill", KeyArgument::pressedKey, 0, 39},
    {36, 8, nullptr, KeyArgument::none, 0, 39},
    {38, 1, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {38, 2, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {38, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {38, 5, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {38, 6, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {38, 7, "openPlaceOptions", KeyArgument::none, 0, kNoScreen},
    {38, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {39, 1, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {39, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {39, 5, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {39, 7, "openPlaceOptions", KeyArgument::none, 0, kNoScreen},
    {39, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {40, 1, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {40, 2, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {40, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {40, 5, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {40, 6, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {40, 7, "openOptionsByMethod", KeyArgument::none, 0, kNoScreen},
    {40, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {41, 1, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {41, 2, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {41, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {41, 6, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {41, 7, "openOptionsByMethod", KeyArgument::none, 0, kNoScreen},
    {41, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {42, 1, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {42, 2, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {42, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {42, 5, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {42, 6, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {42, 7, "openOptionsByMethod", KeyArgument::none, 0, kNoScreen},
    {42, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {43, 2, "initPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {43, 3, "openPlaceOptions", KeyArgument::none, 0, kNoScreen},
    {43, 4, "showPlacementMenu", KeyArgument::none, 0, kNoScreen},
    {43, 5, "placementPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {43, 7, "finishMultiPoint", KeyArgument::none, 0, kNoScreen},
    {43, 8, "finishPlacementPoints", KeyArgument::none, 0, kNoScreen},
    {48, 1, "stitchesPerInchUp", KeyArgument::none, 0, kNoScreen},
    {48, 2, "stitchesPerInchDown", KeyArgument::none, 0, kNoScreen},
    {48, 4, "showOptionsScreen", KeyArgument::none, 0, kNoScreen},
    {48, 5, "keepAngleUp", KeyArgument::none, 0, kNoScreen},
    {48, 6, "keepAngleDown", KeyArgument::none, 0, kNoScreen},
    {49, 1, nullptr, KeyArgument::none, 0, 1},
    {49, 4, nullptr, KeyArgument::none, 0, 19},
    {49, 5, "disableMotors", KeyArgument::none, 0, 13},
    {52, 2, "cutThread", KeyArgument::none, 0, kNoScreen},
    {52, 3, "markReturnToSectionStart", KeyArgument::none, 0, 32},
    {52, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {52, 8, "continueSewing", KeyArgument::none, 0, kNoScreen},
    {53, 2, "cutThread", KeyArgument::none, 0, kNoScreen},
    {53, 3, "markReturnToTrimPause", KeyArgument::none, 0, 32},
    {53, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {53, 8, "continueAfterTrim", KeyArgument::none, 0, kNoScreen},
    {54, 4, "manualStop", KeyArgument::none, 0, kNoScreen},
    {55, 1, "requestTraceStop", KeyArgument::none, 0, kNoScreen},
    {55, 5, "requestTraceStop", KeyArgument::none, 0, kNoScreen},
    {56, 2, "cutThread", KeyArgument::none, 0, kNoScreen},
    {56, 3, "sewStartPullBobbin", KeyArgument::none, 0, 32},
    {56, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {56, 8, "restartFromFirstStitch", KeyArgument::none, 0, kNoScreen},
    {57, 1, "singleStitchFootUp", KeyArgument::none, 0, kNoScreen},
    {57, 3, "sewStartPullBobbin", KeyArgument::none, 0, 32},
    {57, 4, "showHelpScreen", KeyArgument::none, 0, kNoScreen},
    {57, 5, "cutThread", KeyArgument::none, 0, kNoScreen},
    {57, 8, "restartFromFirstStitch", KeyArgument::none, 0, kNoScreen},
    {59, 1, "rulerPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {59, 4, "returnFromRuler", KeyArgument::none, 0, kNoScreen},
    {59, 5, "rulerPointKey", KeyArgument::pressedKey, 0, kNoScreen},
    {60, 1, "showMarginScreen", KeyArgument::none, 0, kNoScreen},
    {60, 4, "returnFromOptions", KeyArgument::none, 0, kNoScreen},
    {60, 5, "openRuler", KeyArgument::none, 0, kNoScreen},
    {60, 7, "showPatternInfo", KeyArgument::none, 0, kNoScreen},
    {61, 1, "sendStartStopPulse", KeyArgument::none, 0, kNoScreen},
    {61, 2, "sendNeedleUpSewNo", KeyArgument::none, 0, kNoScreen},
    {61, 3, "sendNeedleUpSewNo", KeyArgument::none, 0, kNoScreen},
    {61, 4, "needleUpSewNoToMain", KeyArgument::none, 0, kNoScreen},
    {61, 5, "sendNeedleUpSewNo", KeyArgument::none, 0, kNoScreen},
    {61, 6, "sendNeedleUpSewNo", KeyArgument::none, 0, kNoScreen},
    {61, 7, "sendNeedleUpSewNo", KeyArgument::none, 0, kNoScreen},
    {62, 4, "stopAndShowReady", KeyArgument::none, 0, kNoScreen},
    {65, 1, "jogCarriage", KeyArgument::pressedKey, 0, kNoScreen},
    {65, 2, "jogCarriage", KeyArgument::pressedKey, 0, kNoScreen},
    {65, 3, "pkNeedleKeys", KeyArgument::none, 0, 32},
    {65, 4, nullptr, KeyArgument::none, 0, 19},
    {65, 5, "jogCarriage", KeyArgument::pressedKey, 0, kNoScreen},
    {65, 6, "jogCarriage", KeyArgument::pressedKey, 0, kNoScreen},
    {65, 7, "getNeedleStopPos", KeyArgument::none, 0, 1},
    {65, 8, "needleStopAndResume", KeyArgument::none, 0, kNoScreen},
    {66, 1, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 2, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 3, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 4, "diagnosticsToMainMenu", KeyArgument::none, 0, kNoScreen},
    {66, 5, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 6, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 7, "keyInvertTest", KeyArgument::pressedKey, 0, kNoScreen},
    {66, 8, nullptr, KeyArgument::none, 0, 67},
    {67, 1, "backlightTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {67, 2, "backlightTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {67, 4, "diagnosticsToMainMenu", KeyArgument::none, 0, kNoScreen},
    {67, 5, "backlightTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {67, 8, "startMotionTest", KeyArgument::none, 0, 68},
    {68, 1, "motionTestKey", KeyArgument::none, 0, kNoScreen},
    {68, 2, "motionTestKey", KeyArgument::none, 0, kNoScreen},
    {68, 3, "motionTestKey", KeyArgument::none, 0, kNoScreen},
    {68, 4, "diagnosticsToMainMenu", KeyArgument::none, 0, kNoScreen},
    {68, 5, "motionTestKey", KeyArgument::none, 0, kNoScreen},
    {68, 6, "motionTestKey", KeyArgument::none, 0, kNoScreen},
    {68, 7, "motionTestSetOrigin", KeyArgument::none, 0, kNoScreen},
    {68, 8, "motionTestMove", KeyArgument::none, 0, kNoScreen},
    {69, 1, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 2, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 3, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 4, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 5, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 6, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 7, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {69, 8, "markSelfTestKey", KeyArgument::pressedKey, 0, kNoScreen},
    {70, 4, "returnFromRuler", KeyArgument::none, 0, kNoScreen},
    {71, 1, "tensionUpFine", KeyArgument::none, 0, kNoScreen},
    {71, 2, "tensionDownFine", KeyArgument::none, 0, kNoScreen},
    {71, 3, "tensionDefault", KeyArgument::none, 0, kNoScreen},
    {71, 4, nullptr, KeyArgument::none, 0, 19},
    {71, 5, "tensionUpCoarse", KeyArgument::none, 0, kNoScreen},
    {71, 6, "tensionDownCoarse", KeyArgument::none, 0, kNoScreen},
    {72, 1, "showSizeMarginScreen", KeyArgument::none, 0, kNoScreen},
    {72, 2, "showDitchMarginScreen", KeyArgument::none, 0, kNoScreen},
    {72, 4, "returnFromOptions", KeyArgument::none, 0, kNoScreen},
    {72, 5, "openRuler", KeyArgument::none, 0, kNoScreen},
    {72, 7, "showPatternInfo", KeyArgument::none, 0, kNoScreen},
    {73, 1, "widthMarginUp", KeyArgument::none, 0, kNoScreen},
    {73, 2, "widthMarginDown", KeyArgument::none, 0, kNoScreen},
    {73, 4, "showMarginMenu", KeyArgument::none, 0, kNoScreen},
    {73, 5, "heightMarginUp", KeyArgument::none, 0, kNoScreen},
    {73, 6, "heightMarginDown", KeyArgument::none, 0, kNoScreen},
    {73, 8, "clearSizeMargins", KeyArgument::none, 0, kNoScreen},
    {74, 1, "ditchMarginUp", KeyArgument::fixed, 3, kNoScreen},
    {74, 2, "ditchMarginDown", KeyArgument::fixed, 3, kNoScreen},
    {74, 4, "showMarginMenu", KeyArgument::none, 0, kNoScreen},
    {75, 1, "contrastUp", KeyArgument::none, 0, kNoScreen},
    {75, 2, "contrastDown", KeyArgument::none, 0, kNoScreen},
    {75, 4, "contrastSave", KeyArgument::none, 0, 27},
};

constexpr std::int16_t kHandledScreens[] = {1,  2,  3,  5,  8,  9,  10, 12, 13, 14, 17, 18, 19, 20,
                                            21, 22, 24, 27, 28, 31, 32, 34, 35, 36, 38, 39, 40, 41,
                                            42, 43, 48, 49, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
                                            62, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75};

std::map<std::string, KeyAction>& keyActions() {
  static std::map<std::string, KeyAction> actions;
  return actions;
}

PlacementHooks& placementHooks() {
  static PlacementHooks hooks;
  return hooks;
}

// The keys whose action is to stop what runs: the sewing screen's, the traces', manual
// stitching's.
bool isStopKey(const KeyBinding& binding) {
  static constexpr std::string_view kStopActions[] = {"requestSewStop", "requestTraceStop",
                                                      "stopAndShowReady", "manualStop"};
  return binding.action != nullptr &&
         std::find(std::begin(kStopActions), std::end(kStopActions), binding.action) !=
             std::end(kStopActions);
}

bool isHandledScreen(int screen) {
  return std::binary_search(std::begin(kHandledScreens), std::end(kHandledScreens), screen);
}

void runAction(const KeyBinding& binding, std::int16_t& buttonNum) {
  if (binding.action == nullptr) return;
  const auto action = keyActions().find(binding.action);
  if (action == keyActions().end() || !action->second) return;
  switch (binding.argument) {
    case KeyArgument::pressedKey:
      action->second(buttonNum);
      break;
    case KeyArgument::fixed: {
      std::int16_t fixed = binding.fixedArgument;
      action->second(fixed);
      break;
    }
    case KeyArgument::none: {
      std::int16_t none = 0;
      action->second(none);
      break;
    }
  }
}

// The shipped screen files by handle: a screen's file is named after the screen.
constexpr std::pair<std::int16_t, const char*> kScreenFileNames[] = {
    {1, "Resume Point"},       {2, "Help"},
    {3, "Moved Away"},         {5, "Calibrate Bottom"},
    {8, "Calibrate Top"},      {9, "Pattern Done"},
    {10, "Continue Sewing"},   {12, "Main Menu"},
    {13, "Motors Off"},        {14, "Margins"},
    {17, "Ready"},             {18, "Multi Point Fill"},
    {19, "Sewing Stopped"},    {20, "Placement Method"},
    {21, "Four Points Fill"},  {22, "Placement Menu"},
    {24, "Block Fill"},        {27, "Sewing Options"},
    {28, "Sewing"},            {31, "One Point Fill"},
    {32, "Bobbin"},            {34, "Manual Stitching"},
    {35, "Tilted Block Fill"}, {36, "Two Points Fill"},
    {38, "One Point Place"},   {39, "Two Points Place"},
    {40, "Block Place"},       {41, "Tilted Block Place"},
    {42, "Four Points Place"}, {43, "Multi Point Place"},
    {48, "Stitch Settings"},   {49, "Done Options"},
    {52, "Section Start"},     {53, "Trim Pause"},
    {54, "Manual Running"},    {55, "Tracing"},
    {56, "Start Bobbin"},      {57, "At Start"},
    {58, "Idle"},              {59, "Ruler"},
    {60, "Place Options"},     {61, "Machine Commands"},
    {62, "Trace Program"},     {65, "Jog"},
    {66, "Key Test"},          {67, "Backlight Test"},
    {68, "Motion Test"},       {69, "Self Test Keys"},
    {70, "Pattern Info"},      {71, "Tension"},
    {72, "Size Options"},      {73, "Size Margins"},
    {74, "Ditch Margin"},      {75, "Contrast"},
};

// A screen without a record: what runs on the machine stops (the operator cannot see what the
// keys do), and the operator is told once which file is missing.
void reportMissingScreen(std::int16_t screen) {
  static std::set<std::int16_t> reported;
  requestMachineStop();
  const std::string file = screenFileName(screen);
  const std::string missing =
      file.empty() ? "has no screen file"
                   : "has no screen file: \"" + file + "\" is missing from supt\\Resources";
  std::cerr << "farnolia: screen " << screen << " of the display board " << missing << "\n";
  if (!reported.insert(screen).second) return;
  showMessageBox("Screen " + std::to_string(screen) + " of the display board " + missing +
                     ". The screen shown stays.",
                 msgbox::kOkOnly, "Screen Files");
}

}  // namespace

std::string screenFileName(int screen) {
  for (const auto& [handle, name] : kScreenFileNames) {
    if (handle == screen) return std::string(name) + ".txt";
  }
  return {};
}

std::span<const KeyBinding> keyTable() { return kKeyTable; }

std::span<const std::int16_t> handledScreens() { return kHandledScreens; }

const KeyBinding* findKeyBinding(int screen, int key) {
  const auto found = std::find_if(std::begin(kKeyTable), std::end(kKeyTable),
                                  [&](const KeyBinding& b) { return b.screen == screen && b.key == key; });
  return found == std::end(kKeyTable) ? nullptr : &*found;
}

void setKeyAction(const std::string& name, KeyAction action) {
  if (action) {
    keyActions()[name] = std::move(action);
  } else {
    keyActions().erase(name);
  }
}

void clearKeyActions() { keyActions().clear(); }

std::int16_t convertToButtonNum(const std::string& code) {
  const double value = leadingNumber(code);
  for (std::int16_t n = 1; n <= 8; ++n) {
    if (value == static_cast<double>(1 << (n - 1))) return n;
  }
  return 0;
}

namespace {
bool keepScreenRequested = false;
std::function<void()> keyOnlyStops;
KeysTaken keysTaken = KeysTaken::asStops;
// A key kept while the machine did work behind a standing screen, to act once the action ends.
struct KeptKey {
  std::int16_t screen = 0;
  std::int16_t key = 0;
  std::string invert;  // its label's own invert flag
  // Kept past a stop asked before it (KeysKeptPastTheStopScope): that stop is no reason to drop
  // it, a stop press after it (counted in the burst's pressesEver) is.
  bool pastTheStop = false;
  std::uint64_t stopPressesBefore = 0;
};
std::optional<KeptKey> keptKey;
// The footer of the work the keys wait for (showWhileTheMachineWorks), and the one that answers
// a key the work refuses.
std::string workFooter;
std::string workRefusal;
// Screens drawn so far (made current and sent to the display board).
std::uint64_t screensDrawn = 0;
}  // namespace

KeysOnlyStopScope::KeysOnlyStopScope(std::function<void()> stop, KeysTaken taken)
    : previous_(std::exchange(keyOnlyStops, std::move(stop))),
      previousTaken_(std::exchange(keysTaken, taken)) {}
KeysOnlyStopScope::~KeysOnlyStopScope() {
  keyOnlyStops = std::move(previous_);
  keysTaken = previousTaken_;
}

namespace {

// The burst of presses that began as a stop (kStopBurstGapMs).
struct StopBurst {
  bool begun = false;
  std::int64_t lastPressAt = 0;      // when its last press was read
  std::int64_t lastPressCameAt = 0;  // when the message of its last press came
  int presses = 0;
  std::uint64_t pressesEver = 0;  // every press taken as a stop so far
  // The screen the burst's footer was drawn over, and the footer it covered.
  std::int16_t footerScreen = kNoScreen;
  std::string footerUnder;
};
StopBurst burst;

// Ends the burst's footer once no press came for the burst's gap. Never destroyed: the clock's
// own state may go first as the program ends.
Timer& stopBurstEnd() {
  static Timer* const timer = new Timer;
  return *timer;
}

bool stopBurstFooterShown() {
  return burst.footerScreen != kNoScreen && burst.footerScreen == currentScreen &&
         frontPanel.footerShown() == kStopBurstFooter;
}

// The burst is over: the footer it covered comes back (unless a screen or a footer was drawn
// over it since). The burst is forgotten before the footer is written: the display's link
// reads keys while it writes, and a key read then may begin a burst of its own (or run a whole
// action) that must outlast this end.
void endTheStopBurst() {
  stopBurstEnd().setEnabled(false);
  const bool footerToPutBack = stopBurstFooterShown();
  const std::string footerUnder = std::exchange(burst.footerUnder, {});
  burst.footerScreen = kNoScreen;
  burst.begun = false;
  burst.presses = 0;
  if (footerToPutBack) frontPanel.changeFooterText(footerUnder);
}

// The footer says that presses count as the stop while they do, over the screen whose keys
// stand (its own footer would invite a press that only stops: Choose how to go on, Change the
// bobbin), while no action draws its own. Nothing is drawn while the stop a press asked is
// still to be made: the key was read by what runs (its loop's key read), which makes the stop
// once the key's dispatch returns, and a footer line written first would hold the STOP back by
// a display frame (the carriage a stitch further).
void showTheStopBurst() {
  if (!stopBurstGoesOn() || machineBusy() || machineStopAsked() || stopBurstFooterShown()) {
    return;
  }
  burst.footerScreen = currentScreen;
  burst.footerUnder =
      frontPanel.whatGoesOnShown() ? frontPanel.footerText : frontPanel.footerShown();
  frontPanel.changeFooterText(kStopBurstFooter);
}

// A key taken as a stop: it begins a burst, or is one more press of the burst going on.
// How soon the end of a burst is looked at again when the machine was still at work.
constexpr std::int64_t kStopBurstRetryMs = 50;

// readAt: when the press was read (now, unless its stop was known only later); cameAt: when its
// message came.
void notePressTakenAsStop(std::int64_t readAt, std::int64_t cameAt) {
  if (!stopBurstGoesOn()) {
    endTheStopBurst();
    burst.begun = true;
  }
  burst.lastPressAt = std::max(burst.lastPressAt, readAt);
  burst.lastPressCameAt = std::max(burst.lastPressCameAt, cameAt);
  ++burst.presses;
  ++burst.pressesEver;
  Timer& end = stopBurstEnd();
  end.setSingleShot(true);
  end.onTick([] {
    // A window system's timer may tick a little early, and the stop's work may still go on:
    // the end is looked at again then, never left undone (the burst's footer would stand over
    // keys that act again).
    if (stopBurstGoesOn() || machineBusy()) {
      const std::int64_t left = burst.lastPressAt + kStopBurstGapMs + 1 - tickCount();
      Timer& again = stopBurstEnd();
      again.setInterval(std::max(left, kStopBurstRetryMs));
      again.setEnabled(true);
      return;
    }
    endTheStopBurst();
  });
  end.setEnabled(false);
  const std::int64_t left = burst.lastPressAt + kStopBurstGapMs + 1 - tickCount();
  end.setInterval(std::max(left, kStopBurstRetryMs));
  end.setEnabled(true);
}

void notePressTakenAsStop() { notePressTakenAsStop(tickCount(), keyCameAt()); }

// Whether the press in hand is one more of the burst going on: it came within the burst's gap of
// the burst's last press. A press read late (behind the link's work, or a poll after it came)
// is no later for it, and one that came the gap after the burst's last acts, whenever the
// burst's last was read.
bool pressOfTheBurst() {
  return stopBurstGoesOn() && keyCameAt() - burst.lastPressCameAt <= kStopBurstGapMs;
}

// A key that goes no further is one more press of a burst going on.
void notePressWhileTheBurstGoesOn() {
  if (stopBurstGoesOn()) notePressTakenAsStop();
}

void noteKeyTaken(KeysTaken taken) {
  if (taken == KeysTaken::asStops) notePressTakenAsStop();
  if (taken == KeysTaken::asNothing) notePressWhileTheBurstGoesOn();
}

}  // namespace

void takeThePressAsAStopAfterAll(std::int64_t readAt, std::int64_t cameAt) {
  notePressTakenAsStop(readAt, cameAt);
}

bool stopBurstGoesOn() {
  const std::int64_t since = tickCount() - burst.lastPressAt;
  return burst.begun && since >= 0 && since <= kStopBurstGapMs;
}

void showFooterAfterAStop(const std::string& ownFooter) {
  if (!stopBurstGoesOn()) {
    frontPanel.changeFooterText(ownFooter);
    return;
  }
  burst.footerScreen = currentScreen;
  burst.footerUnder = ownFooter;
  if (frontPanel.footerShown() != kStopBurstFooter) frontPanel.changeFooterText(kStopBurstFooter);
}

bool keyScopeInForce() { return static_cast<bool>(keyOnlyStops); }

void keepCurrentScreen() { keepScreenRequested = true; }

namespace {

// A stop was asked since the key pressed while nothing ran (a close of the window, leaving the
// remote display, a fault of the link, the head or the action): no key pressed meanwhile acts
// after the action, and none is kept for then.
bool stopAskedSinceTheKey() {
  return faultFlag == 1 || machineStopRequested() || leavingTheMachine();
}

// The key read, when the screen shown acts on it (a label it shows, a binding): 0 otherwise.
std::int16_t keyTheScreenActsOn() {
  const std::int16_t key = convertToButtonNum(keystate);
  if (key == 0 || frontPanel.buttonEnable(key) != "1") return 0;
  return findKeyBinding(currentScreen, key) == nullptr ? 0 : key;
}

// A key that does not act now is answered: the footer turns between what goes on and why.
void answerWithTheReason(const std::string& reason) {
  const bool reasonShown = frontPanel.footerShown() == reason;
  frontPanel.changeFooterText(reasonShown ? workFooter : reason);
}

// The first key the screen shown acts on is kept, its label inverted to show it was taken.
void keepKeyForAfterTheAction() {
  if (stopAskedSinceTheKey()) return;
  const std::int16_t key = keyTheScreenActsOn();
  if (key == 0) return;
  if (keptKey) {
    answerWithTheReason(kKeyKeptAlreadyFooter);
    return;
  }
  keptKey = KeptKey{currentScreen, key, frontPanel.buttonInvert(key)};
  frontPanel.invertButtonText(keptKey->invert == "1" ? "0" : "1", key);
}

// The kept key goes without acting; its label shows as before if its screen still stands.
// Answers it.
std::optional<KeptKey> dropTheKeptKey() {
  std::optional<KeptKey> kept = std::exchange(keptKey, std::nullopt);
  if (kept && currentScreen == kept->screen) frontPanel.invertButtonText(kept->invert, kept->key);
  return kept;
}

// The kept key acts as pressed now, on the screen it was pressed on if that still stands.
void actOnTheKeptKey() {
  const std::optional<KeptKey> kept = dropTheKeptKey();
  if (!kept || currentScreen != kept->screen) return;
  keystate = std::to_string(1 << (kept->key - 1));
  dispatchKey();
}

// The stop's answer to a press of its burst while a key may be kept past it, and the footers of
// a key kept then (KeysKeptPastTheStopScope).
std::function<void()> stopPressPastTheStop;
std::string keptPastTheStopFooter;

// Whether the key kept was kept past the stop under way, with no stop press, fault or leave of
// the machine since.
bool keptPastTheStop() {
  return keptKey && keptKey->pastTheStop && burst.pressesEver == keptKey->stopPressesBefore &&
         faultFlag == 0 && !leavingTheMachine();
}

// A key read while the stop's work goes on behind the stopped screen's labels.
void keepKeyPastTheStop() {
  if (leavingTheMachine()) return;
  if (pressOfTheBurst()) {
    dropTheKeptKey();
    notePressTakenAsStop();
    if (stopPressPastTheStop) stopPressPastTheStop();
    return;
  }
  const std::int16_t key = keyTheScreenActsOn();
  if (key == 0) return;
  if (keptKey) {
    const bool answered = frontPanel.footerShown() == kKeyKeptAlreadyFooter;
    frontPanel.showWhatGoesOn(answered ? keptPastTheStopFooter : kKeyKeptAlreadyFooter);
    return;
  }
  keptKey = KeptKey{currentScreen, key, frontPanel.buttonInvert(key), true, burst.pressesEver};
  frontPanel.invertButtonText(keptKey->invert == "1" ? "0" : "1", key);
  frontPanel.showWhatGoesOn(keptPastTheStopFooter);
}

// The actions of keys that only lead to another screen, at most switching the motors off: the
// machine neither moves, sews nor cuts for them.
bool onlyLeadsElsewhere(const KeyBinding& binding) {
  static constexpr std::string_view kLeadingActions[] = {"disableMotors", "markReturnToDone",
                                                         "showHelpScreen"};
  return binding.action == nullptr ||
         std::find(std::begin(kLeadingActions), std::end(kLeadingActions),
                   std::string_view(binding.action)) != std::end(kLeadingActions);
}

// Whether key n of the screen shown waits for a long work (the cut) and acts once it is done.
bool keyWaitsForTheWork(int n) {
  const KeyBinding* binding = findKeyBinding(currentScreen, n);
  return binding != nullptr && onlyLeadsElsewhere(*binding);
}

// A key pressed while a long work goes on (showWhileTheMachineWorks with a refusal): one that
// only leads to another screen is kept to act once the work is done, as the operator expects;
// any other was not labelled meanwhile (it would start the machine seconds after the press, past
// taking back): it is answered, and goes no further.
void keepOrRefuseKeyWhileTheMachineWorks() {
  if (stopAskedSinceTheKey()) return;
  const std::int16_t key = keyTheScreenActsOn();
  if (key == 0) return;
  if (keyWaitsForTheWork(key)) {
    keepKeyForAfterTheAction();
    return;
  }
  answerWithTheReason(workRefusal);
}

}  // namespace

KeysWaitForTheActionScope::KeysWaitForTheActionScope()
    : keep_(keepKeyForAfterTheAction, KeysTaken::forAfter) {}
KeysWaitForTheActionScope::~KeysWaitForTheActionScope() = default;

namespace {

// When each held-back label went out to the display (showHeldKeys), for the key read meanwhile.
class LabelsSent {
 public:
  LabelsSent() {
    sentAt_.fill(kNotYet);
    note();
  }
  // The labels no longer held back were sent by now.
  void note() {
    for (int n = 1; n <= 8; ++n) {
      std::int64_t& at = sentAt_[static_cast<std::size_t>(n - 1)];
      if (at == kNotYet && !frontPanel.keyHeldBack(n)) at = tickCount();
    }
  }
  // Whether the key in hand came before its own label was sent.
  bool pressedBeforeItsLabel() const {
    const std::int16_t key = convertToButtonNum(keystate);
    return key != 0 && keyCameAt() < sentAt_[static_cast<std::size_t>(key - 1)];
  }

 private:
  static constexpr std::int64_t kNotYet = std::numeric_limits<std::int64_t>::max();
  std::array<std::int64_t, 8> sentAt_{};
};

}  // namespace

KeysKeptPastTheStopScope::KeysKeptPastTheStopScope(std::function<void()> stopPress,
                                                   std::string keptFooter)
    : keep_(keepKeyPastTheStop, KeysTaken::forAfter) {
  stopPressPastTheStop = std::move(stopPress);
  keptPastTheStopFooter = std::move(keptFooter);
  // The labels stand from now on: a key pressed is what its label says. Read between their
  // lines (they come in a row), a press of the burst is answered once they stand, so that no
  // footer line holds them up; so is a press whose own label had not yet gone out as its
  // message came: it was pressed on the label it replaces, the sewing screen's Stop.
  if (!frontPanel.keysHeld()) return;
  bool stopPressed = false;
  LabelsSent sent;
  const KeysOnlyStopScope whileDrawn(
      [&stopPressed, &sent] {
        if (!pressOfTheBurst() && !sent.pressedBeforeItsLabel()) {
          keepKeyPastTheStop();
          return;
        }
        notePressTakenAsStop();
        stopPressed = true;
      },
      KeysTaken::forAfter);
  frontPanel.showHeldKeys([&sent] {
    sent.note();
    pollDisplay();
  });
  if (stopPressed && stopPressPastTheStop) stopPressPastTheStop();
}
KeysKeptPastTheStopScope::~KeysKeptPastTheStopScope() {
  stopPressPastTheStop = nullptr;
  // The work is over: what the footer said of it, or of a key meanwhile, gives way to the
  // screen's own (a footer that tells why the run stopped stays). Called as a scope ends:
  // nothing may leave it.
  try {
    if (frontPanel.whatGoesOnShown()) frontPanel.whatGoesOnEnded();
  } catch (const std::exception& e) {
    std::cerr << "farnolia: the display board's footer was not drawn: " << e.what() << "\n";
  }
}

void actKeepingTheNextKey(const std::function<bool()>& action) {
  const KeysWaitForTheActionScope keysWait;
  const bool done = action();
  readTheKeysWaiting();
  // Refused: the reason stands in the footer, and the key kept, pressed to go on from the
  // action, goes without acting, its label shown as before.
  if (!done) dropTheKeptKey();
}

void dropTheKeyKeptPastTheStop() {
  if (keptKey && keptKey->pastTheStop) dropTheKeptKey();
}

void showWhileTheMachineWorks(const std::string& footer, const std::function<void()>& work,
                              const std::string& refusal) {
  const std::string footerBefore = frontPanel.footerShown();
  const std::uint64_t drawnBefore = screensDrawn;
  struct WorkFooterScope {
    WorkFooterScope(const std::string& footer, const std::string& refusal)
        : outer(std::exchange(workFooter, footer)),
          outerRefusal(std::exchange(workRefusal, refusal)) {}
    ~WorkFooterScope() {
      workFooter = outer;
      workRefusal = outerRefusal;
    }
    std::string outer, outerRefusal;
  };
  frontPanel.changeFooterText(footer);
  const WorkFooterScope working(footer, refusal);
  const bool keysWait = refusal.empty();
  // No label says what its key will not do: the keys refused meanwhile show none.
  if (!keysWait) frontPanel.hideKeysMeanwhile([](int n) { return !keyWaitsForTheWork(n); });
  const KeysOnlyStopScope keysMeanwhile(
      keysWait ? keepKeyForAfterTheAction : keepOrRefuseKeyWhileTheMachineWorks,
      keysWait ? KeysTaken::forAfter : KeysTaken::asNothing);
  {
    // The key's own read is the one under way: the keys pressed meanwhile are read here.
    Timer keys;
    keys.setInterval(kKeyPollMs);
    keys.onTick([] { pollDisplay(); });
    keys.setEnabled(true);
    work();
  }
  // The screen's own footer comes back; the keys pressed as the work ended, or while that
  // footer was drawn, are taken as those before them were.
  const auto footerBack = [&] {
    const std::string shown = frontPanel.footerShown();
    if (screensDrawn == drawnBefore &&
        (shown == footer || shown == kKeyKeptAlreadyFooter || (!keysWait && shown == refusal))) {
      frontPanel.changeFooterText(footerBefore);
    }
  };
  readTheKeysWaiting();
  footerBack();
  // The labels hidden meanwhile come back once the footer says the work is done.
  if (!keysWait) frontPanel.showKeysAsSet();
  readTheKeysWaiting();
  footerBack();
}

void dropKeysPressedMeanwhile(KeysTaken taken) {
  const KeysOnlyStopScope dropped([] {}, taken);
  readTheKeysWaiting();
}

void dispatchKey() {
  std::int16_t buttonNum = convertToButtonNum(keystate);
  if (leavingTheMachine() && buttonNum != 0) {
    requestMachineStop();
    return;
  }
  if (keyOnlyStops && buttonNum != 0) {
    noteKeyTaken(keysTaken);
    keyOnlyStops();
    return;
  }
  const bool fresh = !machineBusy();
  const KeyBinding* pressed = findKeyBinding(currentScreen, buttonNum);
  const bool stopKey = pressed != nullptr && isStopKey(*pressed);
  if (fresh && buttonNum != 0 && !stopKey) {
    // Whatever its label, a press of a burst that began as a stop is the stop again; so are
    // the presses waiting behind it (the keys are read one a poll, and a burst of 10 a second
    // would still be read long after it ended). A Stop key stops as its label says.
    if (pressOfTheBurst()) {
      notePressTakenAsStop();
      showTheStopBurst();
      dropKeysPressedMeanwhile(KeysTaken::asStops);
      return;
    }
    endTheStopBurst();
  }
  if (frontPanel.buttonEnable(buttonNum) == "0") return;
  if (!isHandledScreen(currentScreen)) return;
  const KeyBinding* binding = pressed;
  if (binding == nullptr) return;
  keepScreenRequested = false;
  if (stopKey) notePressTakenAsStop();
  // A key pressed while nothing runs starts afresh: a stop asked before it, that no stop took up,
  // is forgotten.
  if (fresh) {
    clearStopForFreshStart();
    // A key kept by an action that never ended (an error left it) is not this key's to act on.
    keptKey.reset();
  }
  const std::uint64_t drawnBefore = screensDrawn;
  const std::uint64_t motorFramesBefore = motorFramesWritten();
  const std::uint64_t stopPressesBefore = burst.pressesEver;
  bool stoppedMeanwhile = false;
  {
    const MachineBusyScope busy;
    runAction(*binding, buttonNum);
    // Read before the scope ends, which forgets a close's stop.
    stoppedMeanwhile = stopAskedSinceTheKey();
  }
  const bool keep = std::exchange(keepScreenRequested, false);
  if (!keep && binding->nextScreen != kNoScreen) loadktScreen(binding->nextScreen);
  const bool machineActed = motorFramesWritten() != motorFramesBefore;
  const bool stopTaken = stoppedMeanwhile || burst.pressesEver != stopPressesBefore;
  if (fresh && (screensDrawn != drawnBefore || machineActed)) {
    dropKeysPressedMeanwhile(stopTaken ? KeysTaken::asStops : KeysTaken::asNothing);
    showTheStopBurst();
  }
  if (!fresh) return;
  // A stop asked while the action worked takes the key kept meanwhile with it: nothing the
  // operator pressed before the stop moves, sews or cuts after it.
  if (stoppedMeanwhile && !keptPastTheStop()) {
    dropTheKeptKey();
    return;
  }
  actOnTheKeptKey();
}

namespace {

// Makes the screen current unless it has no record (reported); false then.
bool makeCurrent(std::int16_t enumVal) {
  const bool known = enumVal == 0 ||
                     (enumVal > 0 && enumVal <= kLastScreenHandle &&
                      kpScreens[static_cast<std::size_t>(enumVal)].has_value());
  if (!known) {
    reportMissingScreen(enumVal);
    return false;
  }
  currentScreen = enumVal;
  ++screensDrawn;
  return true;
}

}  // namespace

void loadktScreen(std::int16_t enumVal) {
  if (makeCurrent(enumVal)) frontPanel.loadME(enumVal, kpScreens);
}

void loadktScreenOver(std::int16_t enumVal, const std::string& footerOver) {
  if (makeCurrent(enumVal)) frontPanel.loadOver(enumVal, kpScreens, footerOver);
}

std::int16_t showTheWorkAtOnce(std::int16_t workScreen, const std::string& footer,
                               const std::string& footerOnceStopped) {
  const std::int16_t asked = currentScreen;
  if (asked != workScreen) {
    // The keys pressed after the work's key, before its screen stands, are its stops: read as
    // it is drawn, those waiting already before its first line.
    if (makeCurrent(workScreen)) {
      frontPanel.loadOverTheWork(
          workScreen, kpScreens,
          [&] {
            return !footerOnceStopped.empty() && machineStopAsked() ? footerOnceStopped : footer;
          },
          [] {
            if (machineBusy()) pollStopKeys();
          });
    }
  } else if (!footer.empty()) {
    frontPanel.showWhatGoesOn(footer);
  }
  return asked;
}

void backWhereTheWorkWasAsked(std::int16_t workScreen, std::int16_t asked) {
  if (currentScreen != workScreen || asked == workScreen) return;
  const std::string footer = frontPanel.footerShown();
  const std::string backlight = frontPanel.backLight;
  // A footer of what went on (the work's start, its stop) is no refusal.
  const bool refusalShown = footer != frontPanel.footerText && !frontPanel.whatGoesOnShown();
  const bool backlightChanged =
      backlightCommand(backlight) !=
      backlightCommand(frontPanel.screenFields()[screenfield::kBackColor]);
  loadktScreenOver(asked);
  if (refusalShown) frontPanel.changeFooterText(footer);
  if (backlightChanged) frontPanel.setBackLight(backlight);
}

namespace {

KeysBeforeTheLabels keysBeforeTheLabels = KeysBeforeTheLabels::stops;

// A key read as the labels of a screen no stop brought are drawn: pressed before its label
// stood, it does not act; the footer asks for it again.
void askForTheKeyAgain() {
  if (frontPanel.footerShown() != kPressAgainFooter) frontPanel.changeFooterText(kPressAgainFooter);
}

}  // namespace

void holdKeysUntilTheActionEnds(KeysBeforeTheLabels before) {
  if (!machineBusy()) return;
  frontPanel.holdKeys();
  keysBeforeTheLabels = before;
}

void showKeysHeldBack() {
  // Called as an action's scope ends: nothing may leave it.
  try {
    const KeysBeforeTheLabels before =
        std::exchange(keysBeforeTheLabels, KeysBeforeTheLabels::stops);
    if (!stopBurstGoesOn()) endTheStopBurst();
    if (!frontPanel.keysHeld()) {
      showTheStopBurst();
      return;
    }
    const bool pressedToStop = before == KeysBeforeTheLabels::stops || stopBurstGoesOn();
    const KeysOnlyStopScope labelsNotYetWhole(
        pressedToStop ? std::function<void()>([] {}) : askForTheKeyAgain,
        pressedToStop ? KeysTaken::asStops : KeysTaken::asNothing);
    showTheStopBurst();
    if (!stopBurstFooterShown()) frontPanel.whatGoesOnEnded();
    // Read between the lines: a key pressed as the labels began is read as it comes, not a
    // row of lines later, so that the burst's gap counts from about its press (a press the
    // gap after it is read more than the gap after it, and acts), and a key asked again is
    // answered then.
    frontPanel.showHeldKeys([] { pollDisplay(); });
    showTheStopBurst();
  } catch (const std::exception& e) {
    std::cerr << "farnolia: the display board's keys were not drawn: " << e.what() << "\n";
  }
}

void setPlacementHooks(PlacementHooks hooks) { placementHooks() = std::move(hooks); }

bool redrawPlacement() {
  const PlacementHooks& hooks = placementHooks();
  if (!hooks.transformPattern) return false;
  const std::string refusal = hooks.transformPattern();
  // Read before the view makes a ditch border, whose stitches start an indication of their own.
  const std::int16_t patternSides = thePlotObject.clipOK();
  if (hooks.drawPlacementView) hooks.drawPlacementView();
  const bool inside =
      showSafetyIndication(static_cast<std::int16_t>(patternSides | thePlotObject.clipOK()));
  if (!refusal.empty()) frontPanel.showRefusal(refusal);
  return refusal.empty() && inside;
}

void checkSafetyArea() { showSafetyIndication(thePlotObject.clipOK()); }

bool showSafetyIndication(std::int16_t clipMask) {
  const PlacementHooks& hooks = placementHooks();
  const bool outside = clipMask != 0;
  frontPanel.setBackLight(outside ? "red" : "both");
  if (hooks.showSafetyState) hooks.showSafetyState(outside ? "out" : "in");
  int sides = clipMask;
  for (int side = 0; side < 4; ++side) {
    const int bit = 8 >> side;
    if (sides < bit) continue;
    sides -= bit;
    if (hooks.plotBoldLine) hooks.plotBoldLine(side);
  }
  return !outside;
}

void installFrontPanel() {
  setFrontPanelHandlers({dispatchKey, {}, loadScreenTable});
  // The panel starts afresh: no burst of presses goes on.
  stopBurstEnd().setEnabled(false);
  burst = StopBurst{};
  installMachineWaits();
}

}  // namespace farnolia
