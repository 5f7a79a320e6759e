// The screen files the program ships: every screen the dispatcher handles loads at start as a
// TEXT3 screen whose texts fit the display, whose key fields agree with the key table, and
// whose method names are rewritten to the names the settings hold; two screens drawn on the
// simulated display against hand-written goldens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "frontpanel/manual_stitching.h"
#include "frontpanel/panel_diagnostics.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "frontpanel/text_layout.h"
#include "panel_fixture.h"
#include "pattern/helpers.h"
#include "sewing/placement_session.h"
#include "shell/branding.h"
#include "shell/preferences.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Loads the screen folder of the installed program template into kpScreens and holds the records
// against handledScreens, findKeyBinding and keyTable, so a screen file and the key table have to
// change together. The fixture loads the folder anew before each of its tests; the one test
// outside it copies the folder into the program folder and lets startProgram load it. Which
// screens an action shows cannot be read from the key table, so two hand-kept lists of action
// names supply that. The later tests compare the panel with the simulated display.
fs::path shippedScreens() { return installedProgramTemplate() / "supt" / "Resources"; }

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The label as the display shows it, read back into words (a broken hyphenated word joined).
std::string shownLabel(const std::string& label) {
  // The layout is one string of two lines with no break between them: "Multi-Point" comes back as
  // "Multi-" and three blanks, then "Point" and four, so the width alone divides them.
  const std::string laid = formatHDbuttonText(label, 1);
  std::string first = laid.substr(0, kKeyLabelWidth);
  std::string second = laid.substr(kKeyLabelWidth);
  // On a line of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line
  // is erased. An unlabelled key thus ends up as empty text.
  first.erase(first.find_last_not_of(' ') + 1);
  // A first line ending in a hyphen is joined without a blank: "Multi-" and "Point" give
  // "Multi-Point", while "Resume No" and "Tie Off" get their blank back.
  std::string joined = first + (first.ends_with("-") ? "" : " ") + second;
  const std::vector<std::string> words = wordsOf(joined);
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

class ShippedScreens : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    brandingTitle = "Farnolia";
    // Adding or removing a screen file means changing this number. A fatal failure in SetUp keeps
    // googletest from running the test body, and the bodies dereference records without checking
    // that they are there.
    ASSERT_EQ(loadScreenFolder(shippedScreens()).loaded, 54);
  }
};

TEST(ShippedScreenFiles, LoadAtStartWithoutAQuestion) {
  // Emptied first, so that the records found after the start come from it and not from a test run
  // earlier.
  kpScreens = {};
  const fs::path resources = programFolder() / "supt" / "Resources";
  // The old tree has to go before the copy, since fs::copy with recursive alone reports an error
  // on a file that already exists. Creating Preferences also creates supt, the parent folder that
  // the copied Resources needs.
  fs::remove_all(programFolder() / "supt");
  fs::create_directories(programFolder() / "supt" / "Preferences");
  fs::copy(shippedScreens(), resources, fs::copy_options::recursive);
  MOTIONCONTROLBYPASS = 1;
  ASSERT_TRUE(writePreferences("Preferences"));
  installFrontPanel();
  StartupSteps steps;
  steps.loadPanelScreens = loadPanelScreens;
  ASSERT_EQ(startProgram(steps), StartResult::Running);
  for (const std::int16_t screen : handledScreens()) {
    EXPECT_TRUE(kpScreens[static_cast<std::size_t>(screen)]) << screen;
  }
  EXPECT_TRUE(dialogs().asked().empty());
  setFrontPanelHandlers({});
}

TEST_F(ShippedScreens, AreAsciiCrLfText3ScreensThatFitAndAgreeWithTheKeyTable) {
  // Filled for every handled screen before any is checked, since a key may lead to a screen that
  // comes later in the loop. A next screen that is not handled gets an empty name from operator[],
  // which fails against a record naming a file.
  std::map<int, std::string> fileOfScreen;
  for (const std::int16_t screen : handledScreens()) {
    fileOfScreen[screen] = (*kpScreens[static_cast<std::size_t>(screen)])[screenfield::kFileName];
  }
  for (const std::int16_t screen : handledScreens()) {
    const ScreenRecord& record = *kpScreens[static_cast<std::size_t>(screen)];
    const std::string& name = record[screenfield::kFileName];
    std::string bytes;
    ASSERT_TRUE(readFileBytes(shippedScreens() / name, bytes));
    // Two conditions because char may be signed or not: where it is signed, bytes from 0x80 up are
    // negative and fail the first; where it is unsigned, they fail the second. NUL bytes fail the
    // first too.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return c > 0 && static_cast<unsigned char>(c) < 128; }))
        << name;
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << name;
    }
    EXPECT_EQ(record[screenfield::kScreenMode], "TEXT3") << name;
    EXPECT_EQ(name, record[screenfield::kScreenName] + ".txt");
    // The name a missing screen is reported by.
    EXPECT_EQ(screenFileName(screen), name);
    EXPECT_LE(record[screenfield::kHeader].size(), 20u) << name;
    EXPECT_LE(record[screenfield::kFooter].size(), 20u) << name;
    for (int key = 1; key <= 8; ++key) {
      const std::string& label = record[screenfield::keyText(key)];
      // Lays the label out and reads it back, so one that loses letters on the key no longer
      // matches: "Quadrilateral" is cut to "Quadrilat" on a line of nine and would fail. An empty
      // label passes.
      EXPECT_EQ(shownLabel(label), label) << name << " key " << key;
      const KeyBinding* binding = findKeyBinding(screen, key);
      // No binding, a null action and kNoScreen all become empty text, so a key that does nothing
      // must have empty procedure and screen fields in its file too.
      const std::string proc = binding && binding->action ? binding->action : "";
      const std::string next = binding && binding->nextScreen != kNoScreen
                                   ? fileOfScreen[binding->nextScreen]
                                   : "";
      EXPECT_EQ(record[screenfield::keyProc(key)], proc) << name << " key " << key;
      EXPECT_EQ(record[screenfield::keyScreen(key)], next) << name << " key " << key;
      // A key is drawn when it has a label; it has a label when it does something (the
      // One Point corners are labelled at run time).
      EXPECT_EQ(record[screenfield::enable(key)], label.empty() ? "0" : "1") << name << key;
      // The exemption on screen 38 covers keys 2, 3, 5 and 6; its keys 1, 4, 7 and 8 still need a
      // label in the file if they are bound.
      if (binding && !(screen == 38 && key != 1 && key != 4 && key < 7)) {
        EXPECT_FALSE(label.empty()) << name << " key " << key;
      }
    }
  }
}

// The screens an action shows by itself (the table's next screen is then none). The help, option,
// ruler and information returns and the moved-away return go to a screen stored at run time.
const std::map<std::string, std::vector<int>>& screensShownByActions() {
  static const std::vector<int> sewingRun = {28, 19, 53, 52, 9};
  static const std::vector<int> pointScreens = {38, 39, 40, 41, 42, 43};
  // Each list holds possible outcomes, not a sequence. An empty list still counts: its action is
  // taken as showing a screen, so it must not be among those that stay, but it adds no number to
  // the reachable screens.
  static const std::map<std::string, std::vector<int>> shown = {
      {"startCalibration", {5}},
      {"checkSewingArea", {12, 58}},
      {"calibrateBottomCorner", {12, 8}},
      {"startPlacementSession", {22}},
      {"openRulerFromMenu", {59}},
      {"openMachineCommands", {61}},
      {"exitFrontPanel", {58}},
      {"initStitchingScreen", {34}},
      {"helpStopAndReplace", {22}},
      {"showMethodPointScreen", {31, 36, 24, 35, 21, 18}},
      {"showOptionsScreen", {27}},
      {"placePattern", pointScreens},
      {"motorsOffPlacePattern", pointScreens},
      {"showPlacementMenu", {22}},
      {"stopAndResetPlacement", {22}},
      {"setOnePointFill", {38}},
      {"showOnePointScreen", {38}},
      {"openPlaceOptions", {60}},
      {"openOptionsByMethod", {72, 60}},
      {"finishPlacementPoints", {17, 57}},
      {"finishMultiPoint", {17, 57}},
      {"showMarginScreen", {14}},
      {"showSizeMarginScreen", {73}},
      {"showDitchMarginScreen", {74}},
      {"showMarginMenu", {72}},
      {"openRuler", {59}},
      {"showPatternInfo", {70}},
      {"showStitchSettingsScreen", {48}},
      {"startAndTraceProgram", {62, 17}},
      {"restitchStartAndTrace", {62, 17}},
      {"stopAndShowReady", {17}},
      {"showHelpScreen", {2}},
      {"goToStartShowBobbin", {57}},
      {"traceBackward", {55, 1}},
      {"traceForward", {55, 1}},
      {"restartFromFirstStitch", sewingRun},
      {"resumeSewing", sewingRun},
      {"resumeWithoutTieOff", sewingRun},
      {"needleStopAndResume", sewingRun},
      {"continueSewing", sewingRun},
      {"continueAfterTrim", sewingRun},
      {"manualStart", {54}},
      {"manualStop", {34}},
      {"needleUpSewNoToMain", {12}},
      {"diagnosticsToMainMenu", {12}},
      {"returnFromHelp", {}},
      {"returnFromOptions", {}},
      {"returnFromRuler", {}},
      {"returnToWork", {9}},
  };
  return shown;
}

TEST_F(ShippedScreens, EveryScreenTheTableCanShowHasAHandledRecord) {
  const auto& shownByActions = screensShownByActions();
  std::set<std::string> tableActions;
  // The idle screen when the window opens; the key test when the self-test window opens.
  std::set<int> reachable = {kIdleScreen, 69};
  for (const KeyBinding& binding : keyTable()) {
    if (binding.action) tableActions.insert(binding.action);
    if (binding.nextScreen != kNoScreen) reachable.insert(binding.nextScreen);
  }
  for (const auto& [action, screens] : shownByActions) {
    EXPECT_TRUE(tableActions.count(action)) << action << " is on no key";
    reachable.insert(screens.begin(), screens.end());
  }
  const std::span<const std::int16_t> handled = handledScreens();
  for (const int screen : reachable) {
    EXPECT_TRUE(kpScreens[static_cast<std::size_t>(screen)]) << "no record for " << screen;
    // The binary search relies on handledScreens being in ascending order; out of order, it could
    // miss a screen that is there.
    EXPECT_TRUE(std::binary_search(handled.begin(), handled.end(), screen))
        << screen << " has no key handler";
  }
  // Screens 10 and 56 have handlers that no routine shows; every other handled screen is
  // reachable from the table.
  for (const int screen : handled) {
    if (screen == 10 || screen == 56) continue;
    EXPECT_TRUE(reachable.count(screen)) << screen << " is never shown";
  }
  // A key with an action and no next screen either stays on its screen or its action shows
  // one: the actions that stay are exactly the ones not listed above.
  const std::set<std::string> stays = {
      "backlightTestKey", "clearLiveDrawing", "clearSizeMargins", "contrastDown", "contrastUp",
      "cutThread", "cycleManualSpeed", "cycleSewSpeed", "cycleTieOffs", "ditchMarginDown",
      "ditchMarginUp", "heightMarginDown", "heightMarginUp", "initPlacementPoints",
      "jogCarriage", "keepAngleDown", "keepAngleUp", "keyInvertTest", "markSelfTestKey", "motionTestKey",
      "motionTestMove", "motionTestSetOrigin", "patternMarginDown", "patternMarginUp",
      "placementPointKey", "pulseTieOff", "requestSewStop", "requestTraceStop", "rulerPointKey",
      "sendNeedleUpSewNo", "sendStartStopPulse", "singleStitchFootUp", "stitchesPerInchDown",
      "stitchesPerInchUp", "stopSewing", "tensionDefault", "tensionDownCoarse",
      "tensionDownFine", "tensionUpCoarse", "tensionUpFine", "toggleRecord", "toggleRegulate",
      "toggleTrimPause", "widthMarginDown", "widthMarginUp"};
  for (const KeyBinding& binding : keyTable()) {
    if (!binding.action || binding.nextScreen != kNoScreen) continue;
    const bool showsScreen = shownByActions.count(binding.action) != 0;
    // Unequal means the action is in exactly one list. In both gives true and true, in neither
    // false and false, and either fails, so a new action without a next screen has to be entered
    // in one.
    EXPECT_NE(showsScreen, stays.count(binding.action) != 0)
        << binding.screen << "/" << binding.key << " " << binding.action;
  }
}

TEST_F(ShippedScreens, KeysThatShowValuesAreDrawnWithTheirValue) {
  // A fixed argument names the key that shows the changed value.
  for (const KeyBinding& binding : keyTable()) {
    if (binding.argument != KeyArgument::fixed) continue;
    const ScreenRecord& record = *kpScreens[static_cast<std::size_t>(binding.screen)];
    EXPECT_EQ(record[screenfield::enable(binding.fixedArgument)], "1")
        << binding.screen << "/" << binding.fixedArgument;
  }
  connect(22);
  installFrontPanel();
  installPanelKeys();
  SewParameters.placementMethod = "One Point";
  SewParameters.fillMethod = "Block Corner";
  // valueKeys are the keys whose text the show routine writes over; the others must keep the label
  // from the file. action only names the row in failure messages.
  struct Case {
    const char* action;
    std::function<void()> show;
    int screen;
    std::vector<int> valueKeys;
  };
  const Case cases[] = {
      {"showOptionsScreen", showOptionsScreen, 27, {2, 5, 6}},
      {"showStitchSettingsScreen", showStitchSettingsScreen, 48, {3, 7}},
      {"showMarginScreen", showMarginScreen, 14, {3, 7}},
      {"showSizeMarginScreen", showSizeMarginScreen, 73, {3, 7}},
      {"showDitchMarginScreen", showDitchMarginScreen, 74, {3}},
      {"showPatternInfo", showPatternInfo, 70, {1, 2, 5, 6, 7}},
      {"initStitchingScreen", initStitchingScreen, 34, {1, 5, 6}},
      {"startMotionTest", startMotionTest, 68, {2, 6}},
      {"showPlacementMenu", showPlacementMenu, 22, {5, 6}},
      {"showOnePointScreen", showOnePointScreen, 38, {1, 2, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // Starting from screen 12 lets the currentScreen check below prove that the routine changed
    // the screen. For startMotionTest 68 is already up, so there the check says only that it
    // leaves 68 showing.
    loadktScreen(c.screen == 68 ? 68 : 12);
    c.show();
    ASSERT_EQ(currentScreen, c.screen);
    const ScreenRecord& record = *kpScreens[static_cast<std::size_t>(c.screen)];
    for (int key = 1; key <= 8; ++key) {
      const bool valueKey = std::count(c.valueKeys.begin(), c.valueKeys.end(), key) != 0;
      const std::string& shown = frontPanel.buttonText(key);
      if (!valueKey) {
        EXPECT_EQ(shown, record[screenfield::keyText(key)]) << "key " << key;
        continue;
      }
      EXPECT_EQ(frontPanel.buttonEnable(key), "1") << "key " << key;
      // The display's keys count from 0, the panel's from 1. This looks past the text frontPanel
      // holds to what was drawn.
      const SimKeyLabel& drawn = machine->display().screen().keys[static_cast<std::size_t>(key - 1)];
      EXPECT_TRUE(drawn.enabled) << "key " << key << " not drawn";
      EXPECT_EQ(drawn.lines[0] + drawn.lines[1], formatHDbuttonText(shown, key)) << "key " << key;
    }
  }
  // Screens 14 and 74 write the ditch margin on the key their fixed argument names.
  SewParameters.ditchMargin = 0;
  for (const auto& [screen, key] : {std::pair{14, 5}, std::pair{74, 1}}) {
    loadktScreen(static_cast<std::int16_t>(screen));
    // Presses are taken by polling, so the poll has to be on, and runFor then gives it time to see
    // the key and run its action before the label is read.
    setKeyPollEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
    const int labelKey = findKeyBinding(screen, key)->fixedArgument;
    const SimKeyLabel& drawn =
        machine->display().screen().keys[static_cast<std::size_t>(labelKey - 1)];
    EXPECT_TRUE(drawn.enabled) << screen;
    EXPECT_EQ(frontPanel.buttonText(labelKey), formatEighths(SewParameters.ditchMargin)) << screen;
  }
}

// The spelling matters because the settings hold these same strings: "One Point" and "Block
// Corner" are what the test above assigns to placementMethod and fillMethod. Each row needs eight
// entries, as the loop indexes it by key.
TEST_F(ShippedScreens, ShowTheMethodAndFillNamesTheSettingsHold) {
  // Screen, then the label of keys 1..8 as shown ("" for keys not checked).
  const std::pair<int, std::vector<std::string>> cases[] = {
      {20, {"One Point", "Two Points", "Block", "", "Tilted Block", "Four Points", "Multi-Point",
            ""}},
      {31, {"Start Point", "End Point", "", "", "Center", "Block Corner", "", ""}},
      {36, {"Start Point", "End Point", "Stretch", "", "Center", "Scale", "", ""}},
      {24, {"Center", "Stretch", "", "", "Fit", "", "", ""}},
      {35, {"Center", "Stretch", "", "", "Fit", "", "", ""}},
      {21, {"Center", "Stretch", "", "", "Fit", "", "", ""}},
      {18, {"Center", "", "", "", "Border Only", "", "", ""}},
  };
  for (const auto& [screen, labels] : cases) {
    const ScreenRecord& record = *kpScreens[static_cast<std::size_t>(screen)];
    for (int key = 1; key <= 8; ++key) {
      if (labels[key - 1].empty()) continue;
      EXPECT_EQ(record[screenfield::keyText(key)], labels[key - 1]) << screen << "/" << key;
    }
  }
  // Both headers carry the title set in SetUp; the longer, "Farnolia Placement", takes 18 of the
  // 20 characters allowed above.
  EXPECT_EQ((*kpScreens[12])[screenfield::kHeader], "Farnolia");
  EXPECT_EQ((*kpScreens[22])[screenfield::kHeader], "Farnolia Placement");
}

// The whole screenText is compared byte for byte, so blanks and line ends count, and a changed
// label or layout needs its golden changed too.
TEST_F(ShippedScreens, MainMenuAndPlacementMenuOnTheSimulatedDisplay) {
  connect(22);
  const std::pair<std::int16_t, const char*> cases[] = {
      {12, "main_menu_screen.txt"}, {22, "placement_menu_screen.txt"}};
  for (const auto& [screen, golden] : cases) {
    loadktScreen(screen);
    std::string expected;
    ASSERT_TRUE(readFileBytes(fs::path(FARNOLIA_FIXTURES_DIR) / "frontpanel" / golden, expected));
    EXPECT_EQ(machine->display().screenText(), expected) << golden;
  }
}

}  // namespace
}  // namespace farnolia
