// The display board's own keys on the simulated boards with the shipped screens: placement
// method and fill keys, the sewing setting keys with their labels, the preferences file and the
// stitch length sent to the head.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "frontpanel/panel_keys.h"
#include "machinewindow/sew_preferences.h"
#include "panel_fixture.h"
#include "sewing/placement_session.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

// Drives the display board's keys on the simulated boards and checks what each press leaves
// behind: the setting in SewParameters, the screen shown, the label on the board, the preferences
// file and the commands in the motor board's log. SetUp installs the screens and key actions but
// opens no board, so a test calls open with a head model before it presses anything. The table
// tests then load a screen, press keys through the board and compare the results. SewParameters
// and the preferences file are shared by the rows of a table, so each loop resets what its rows
// must not inherit.
class PanelKeys : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    // A failed assertion inside a helper only returns from that helper; the wrapper ends SetUp as
    // well, so the actions are not installed over an incomplete screen table.
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installPlacementSession();
    installPanelKeys();
    setKeyPollEnabled(true);
  }

  void open(int headModel) {
    connect(headModel);
    // With the old file gone, a file found later was written after this point. Removing a file
    // that does not exist is no error here.
    std::filesystem::remove(preferencesFile());
  }

  // Keys are numbered from 1. The press only reaches the panel once the key poll has read it, so
  // the clock is run on for 300 ms before the caller looks at the results.
  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  }

  // The key's label as the panel keeps it, checked against the board's two lines (which lay
  // it out in lines of 9, so blanks are compared apart).
  std::string boardLabel(int key) {
    // The board's key array starts at 0, so key 1 is entry 0.
    const SimKeyLabel& label = machine->display().screen().keys[static_cast<std::size_t>(key - 1)];
    const std::string text = frontPanel.buttonText(key);
    EXPECT_EQ(withoutBlanks(label.lines[0] + label.lines[1]), withoutBlanks(text)) << key;
    // The panel's own text is returned with its blanks, so callers still compare leading ones, as
    // in " 1 3/8".
    return text;
  }

  static std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
  }

  static std::filesystem::path preferencesFile() { return sewPreferencesPath(kSewPreferencesName); }

  static std::vector<std::string> savedLines() {
    std::vector<std::string> lines;
    readTextLines(preferencesFile(), lines);
    return lines;
  }

  std::vector<std::string> stitchLengthFrames() {
    std::vector<std::string> frames;
    for (const std::string& command : machine->motor().commandLog()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. Log order is kept, so the last entry belongs to the last press.
      if (command.rfind("STITCH LENGTH", 0) == 0) frames.push_back(command);
    }
    return frames;
  }
};

TEST_F(PanelKeys, MethodAndFillKeysStoreSaveAndLeadOn) {
  ASSERT_NO_FATAL_FAILURE(open(22));
  // Set once, before the loop: each row starts from the method and fill the row before it left.
  // Key 8 on screen 24, for example, expects "Fit" only because key 5 chose it one row earlier.
  // Rows can't be reordered freely, and the last one must end on screen 38 with "Block Corner" for
  // the label checks after the loop.
  SewParameters.placementMethod = "Block";
  SewParameters.fillMethod = "Stretch";
  struct Case {
    int screen;
    int key;
    const char* method;
    const char* fill;
    int screenAfter;
    bool saved;
  };
  const Case cases[] = {
      {20, 1, "One Point", "Stretch", 31, true},  // a method key keeps the fill
      {20, 7, "Multi-Point", "Stretch", 18, true},
      {20, 7, "Multi-Point", "Stretch", 18, true},  // the same method again still saves
      {20, 4, "Multi-Point", "Center", 22, false},  // the menu mends a fill Multi-Point lacks
      {18, 5, "Multi-Point", "Border Only", 43, true},
      {36, 3, "Multi-Point", "Stretch", 39, true},
      {36, 6, "Multi-Point", "Scale", 39, true},
      {24, 5, "Multi-Point", "Fit", 40, true},
      {24, 8, "Multi-Point", "Fit", 40, false},  // key 8 goes on without a change
      {35, 2, "Multi-Point", "Stretch", 41, true},
      {21, 1, "Multi-Point", "Center", 42, true},
      {21, 4, "Multi-Point", "Center", 22, false},
      {31, 2, "Multi-Point", "End Point", 38, true},
      {31, 6, "Multi-Point", "Block Corner", 38, true},
  };
  for (const Case& c : cases) {
    loadktScreen(static_cast<std::int16_t>(c.screen));
    // Removed after the screen is loaded, so only the key press can account for a file found
    // below.
    std::filesystem::remove(preferencesFile());
    press(c.key);
    const std::string where = std::to_string(c.screen) + "/" + std::to_string(c.key);
    EXPECT_EQ(SewParameters.placementMethod, c.method) << where;
    EXPECT_EQ(SewParameters.fillMethod, c.fill) << where;
    EXPECT_EQ(currentScreen, c.screenAfter) << where;
    EXPECT_EQ(std::filesystem::exists(preferencesFile()), c.saved) << where;
    if (c.saved) {
      // The whole file must match the lines the current settings produce, not just the method and
      // fill.
      EXPECT_EQ(savedLines(), sewPreferenceLines()) << where;
    }
  }
  // Block Corner labels the corners of the One Point placement screen.
  EXPECT_EQ(boardLabel(1), "TOP LEFT");
  EXPECT_EQ(boardLabel(6), "BOTTOM RIGHT");
}

TEST_F(PanelKeys, SettingKeysLimitLabelSaveAndTellTheHead) {
  struct Case {
    const char* name;
    int headModel;
    std::function<void()> start;
    int openScreen;  // the screen whose key opens the settings screen
    int openKey;
    int key;
    // Values above 1 show that steps add up: three presses of an eighth take the ditch margin from
    // 0 to -0.375.
    int presses;
    // Read after the presses; integer and float settings both come back as double, so one
    // comparison serves every row.
    std::function<double()> stored;
    double expected;
    int labelKey;
    const char* label;
    const char* fileLine;
    const char* stitchLength;  // as the head gets it (stitches per inch less 7); "" for none
  };
  const Case cases[] = {
      {"spi up at 15", 22, [] { SewParameters.setStitchesPerInch(15); }, 27, 1, 1, 1,
       [] { return SewParameters.stitchesPerInch(); }, 15, 3, "15", "STITCHESPERINCH 15",
       "STITCH LENGTH 8"},
      {"spi down at 6", 22, [] { SewParameters.setStitchesPerInch(6); }, 27, 1, 2, 1,
       [] { return SewParameters.stitchesPerInch(); }, 6, 3, "6", "STITCHESPERINCH 6",
       "STITCH LENGTH -1"},
      {"spi up twice", 16, [] { SewParameters.setStitchesPerInch(10); }, 27, 1, 1, 2,
       [] { return SewParameters.stitchesPerInch(); }, 12, 3, "12", "STITCHESPERINCH 12",
       "STITCH LENGTH 5"},
      {"head 18 above 15 from the file", 18, [] { SewParameters.setStitchesPerInch(20); }, 27, 1,
       2, 1, [] { return SewParameters.stitchesPerInch(); }, 15, 3, "15", "STITCHESPERINCH 15",
       "STITCH LENGTH 8"},
      {"angle 175 up", 22, [] { SewParameters.PreserveAngle = 175; }, 27, 1, 5, 1,
       [] { return SewParameters.PreserveAngle; }, 180, 7, "180", "PRESERVEANGLE 180", ""},
      {"angle 5 down", 22, [] { SewParameters.PreserveAngle = 5; }, 27, 1, 6, 1,
       [] { return SewParameters.PreserveAngle; }, 0, 7, "0", "PRESERVEANGLE 0", ""},
      {"tie-offs wrap", 22, [] { SewParameters.tieOffs = 5; }, 22, 3, 2, 1,
       [] { return SewParameters.tieOffs; }, 0, 2, "Tie Offs: 0", "TIEOFFS 0", ""},
      {"trim pause on", 22, [] { SewParameters.TrimPause = 0; }, 22, 3, 6, 1,
       [] { return SewParameters.TrimPause; }, 1, 6, "Trim Pause ON", "TRIMPAUSE 1", ""},
      {"trim pause off", 22, [] { SewParameters.TrimPause = 1; }, 22, 3, 6, 1,
       [] { return SewParameters.TrimPause; }, 0, 6, "Trim Pause OFF", "TRIMPAUSE 0", ""},
      {"pattern margin below 0", 22,
       [] {
         // Both size margins start above zero so that the row can show them being cleared by the
         // pattern margin key.
         SewParameters.patternMarginHeight = 0.5F;
         SewParameters.patternMarginWidth = 0.5F;
       },
       60, 1, 2, 1,
       [] {
         // Folds three settings into one number. The expected -0.125 means a pattern margin of
         // -1/8 with height and width at 0; had both stayed at 0.5, the sum would be 54.875.
         return SewParameters.patternMargin + 10 * SewParameters.patternMarginHeight +
                100 * SewParameters.patternMarginWidth;
       },
       -0.125, 3, "-1/8", "PATTERNMARGIN -0.125", ""},
      {"ditch margin on 14", 22, [] { SewParameters.ditchMargin = 1.25F; }, 60, 1, 5, 1,
       [] { return SewParameters.ditchMargin; }, 1.375, 7, " 1 3/8", "DITCHMARGIN 1.375", ""},
      {"ditch margin on 74", 22, [] {}, 72, 2, 2, 3, [] { return SewParameters.ditchMargin; },
       -0.375, 3, "-3/8", "DITCHMARGIN -0.375", ""},
      {"width margin", 22, [] {}, 72, 1, 1, 8, [] { return SewParameters.patternMarginWidth; }, 1,
       3, " 1", "PATTERNMARGIN 0", ""},
      {"height margin", 22, [] { SewParameters.patternMarginHeight = 0.25F; }, 72, 1, 6, 1,
       [] { return SewParameters.patternMarginHeight; }, 0.125, 7, " 1/8", "PATTERNMARGIN 0", ""},
      {"clear size margins", 22,
       [] {
         // Different non-zero values, 0.75 together, so a sum of 0 shows that the one key cleared
         // both.
         SewParameters.patternMarginHeight = 0.25F;
         SewParameters.patternMarginWidth = 0.5F;
       },
       72, 1, 8, 1,
       [] { return SewParameters.patternMarginHeight + SewParameters.patternMarginWidth; }, 0, 3,
       "0", "PATTERNMARGIN 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows here are independent: defaults come back first, then start changes only what the row
    // needs.
    SewParameters = SewSettings{};
    ASSERT_NO_FATAL_FAILURE(open(c.headModel));
    c.start();
    // Loads the screen before the settings screen, so the opening key's own action prepares the
    // labels and limits under test.
    loadktScreen(static_cast<std::int16_t>(c.openScreen));
    press(c.openKey);
    // Cleared after the settings screen is open, leaving only commands caused by the counted
    // presses.
    machine->motor().clearLogs();
    for (int i = 0; i < c.presses; ++i) press(c.key);
    EXPECT_DOUBLE_EQ(c.stored(), c.expected);
    EXPECT_EQ(boardLabel(c.labelKey), c.label);
    const std::vector<std::string> lines = savedLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.fileLine), lines.end());
    const std::vector<std::string> sent = stitchLengthFrames();
    if (*c.stitchLength == '\0') {
      EXPECT_TRUE(sent.empty());
    } else {
      // One command is expected for each press, even one that changes nothing: "spi up at 15"
      // stays at 15 and still sends STITCH LENGTH 8.
      ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.presses));
      EXPECT_EQ(sent.back(), c.stitchLength);
    }
    // Closes the boards so the next row can connect with its own head model.
    closeDevices();
  }
}

TEST_F(PanelKeys, OptionsScreenShowsTheSpeed) {
  ASSERT_NO_FATAL_FAILURE(open(22));
  // An empty speed gets the same label as "Med".
  const std::pair<const char*, const char*> cases[] = {
      {"", "Speed: Medium"}, {"Med", "Speed: Medium"}, {"Fast", "Speed: Fast"},
      {"Slow", "Speed: Slow"}};
  for (const auto& [speed, label] : cases) {
    thePlotObject.speedSelect = speed;
    showOptionsScreen();
    EXPECT_EQ(boardLabel(5), label) << speed;
  }
  // PanelOnSim::TearDown does not reset thePlotObject, so the speed is cleared here to keep it
  // from reaching later tests.
  thePlotObject.speedSelect.clear();
}

}  // namespace
}  // namespace farnolia
