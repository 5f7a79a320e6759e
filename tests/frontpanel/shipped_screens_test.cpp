// The screen files the program ships: every screen the dispatcher handles loads at start as a
// TEXT3 screen whose texts fit the display, whose key fields agree with the key table, and
// whose method names are rewritten to the names the settings hold; two screens drawn on the
// simulated display against hand-written goldens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "frontpanel/text_layout.h"
#include "panel_fixture.h"
#include "shell/branding.h"
#include "shell/preferences.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

fs::path shippedScreens() { return installedProgramTemplate() / "supt" / "Resources"; }

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The label as the display shows it, read back into words (a broken hyphenated word joined).
std::string shownLabel(const std::string& label) {
  const std::string laid = formatHDbuttonText(label, 1);
  std::string first = laid.substr(0, kKeyLabelWidth);
  std::string second = laid.substr(kKeyLabelWidth);
  first.erase(first.find_last_not_of(' ') + 1);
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
    ASSERT_EQ(loadScreenFolder(shippedScreens()).loaded, 54);
  }
};

TEST(ShippedScreenFiles, LoadAtStartWithoutAQuestion) {
  kpScreens = {};
  const fs::path resources = programFolder() / "supt" / "Resources";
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
  std::map<int, std::string> fileOfScreen;
  for (const std::int16_t screen : handledScreens()) {
    fileOfScreen[screen] = (*kpScreens[static_cast<std::size_t>(screen)])[screenfield::kFileName];
  }
  for (const std::int16_t screen : handledScreens()) {
    const ScreenRecord& record = *kpScreens[static_cast<std::size_t>(screen)];
    const std::string& name = record[screenfield::kFileName];
    std::string bytes;
    ASSERT_TRUE(readFileBytes(shippedScreens() / name, bytes));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return c > 0 && static_cast<unsigned char>(c) < 128; }))
        << name;
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << name;
    }
    EXPECT_EQ(record[screenfield::kScreenMode], "TEXT3") << name;
    EXPECT_EQ(name, record[screenfield::kScreenName] + ".txt");
    EXPECT_LE(record[screenfield::kHeader].size(), 20u) << name;
    EXPECT_LE(record[screenfield::kFooter].size(), 20u) << name;
    for (int key = 1; key <= 8; ++key) {
      const std::string& label = record[screenfield::keyText(key)];
      EXPECT_EQ(shownLabel(label), label) << name << " key " << key;
      const KeyBinding* binding = findKeyBinding(screen, key);
      const std::string proc = binding && binding->action ? binding->action : "";
      const std::string next = binding && binding->nextScreen != kNoScreen
                                   ? fileOfScreen[binding->nextScreen]
                                   : "";
      EXPECT_EQ(record[screenfield::keyProc(key)], proc) << name << " key " << key;
      EXPECT_EQ(record[screenfield::keyScreen(key)], next) << name << " key " << key;
      // A key is drawn when it has a label; it has a label when it does something (the
      // One Point corners are labelled at run time).
      EXPECT_EQ(record[screenfield::enable(key)], label.empty() ? "0" : "1") << name << key;
      if (binding && !(screen == 38 && key != 1 && key != 4 && key < 7)) {
        EXPECT_FALSE(label.empty()) << name << " key " << key;
      }
    }
  }
}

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
  EXPECT_EQ((*kpScreens[12])[screenfield::kHeader], "Farnolia");
  EXPECT_EQ((*kpScreens[22])[screenfield::kHeader], "Farnolia Placement");
}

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
