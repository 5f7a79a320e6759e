// The screen object: what it sends to the display board for a screen, the head-model and
// method overrides of the keys, and the single-key, footer and backlight changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machinelink/head_commands.h"
#include "panel_fixture.h"

namespace farnolia {
namespace {

using Frames = std::vector<std::string>;

// Pads key labels to the 18 characters, two rows of 9, that stand between the key number and the
// invert flag in an HK frame.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST_F(PanelOnSim, DrawsATextThreeScreenInOrder) {
  connect();
  // Covers the text rules in one screen. The colour word matches in any case, "Multi-Point" breaks
  // after its hyphen into two rows of 9, and the 22-character footer loses the whole word "now" to
  // fit 20, not just its last two letters.
  storeScreen(30, {"SCREENMODE::TEXT3", "BACKCOLOR::bLuE", "HEADER::Main Menu",
                   "FOOTER::Out of Safety Area now", "KEY1TEXT::Multi-Point", "KEY2TEXT::Two",
                   "ENABLE2::0", "KEY3TEXT::Three", "KEY5TEXT::Five", "ENABLE5::0",
                   "KEY6TEXT::Six", "INVERT6::1", "KEY7TEXT::Seven", "KEY8TEXT::Eight"});
  loadktScreen(30);
  EXPECT_EQ(currentScreen, 30);
  // Keys 2 and 5 are disabled and get no frame, while key 4 is enabled without a label and is sent
  // as blanks. The backlight comes last.
  EXPECT_EQ(takeFrames(), (Frames{"DM00", "DM23", "HS     ~MAIN MENU     ",
                                  "HK1Multi-   Point    0", "HK3Three" + blanks(13) + "0",
                                  "HK4" + blanks(18) + "0", "HK6Six" + blanks(15) + "1",
                                  "HK7Seven" + blanks(13) + "0", "HK8Eight" + blanks(13) + "0",
                                  "FSOUT OF SAFETY AREA  ", "BL2"}));
  // The simulated display shows it.
  EXPECT_EQ(machine->display().screen().title, "     ~MAIN MENU     ");
  // Index 5 is key 6, the one with INVERT6 set.
  EXPECT_TRUE(machine->display().screen().keys[5].inverted);
}

// What the display shows: its rows of text and the backlight.
std::string visible(const SimScreen& screen) {
  // Built from the shown state alone, so two screens drawn by different frames compare equal if
  // they look the same.
  std::string text = std::string("backlight ") + backlightName(screen.backlight) + "\n";
  for (const std::string& row : screen.rows) text += row + "\n";
  return text;
}

// The stopped screen over the sewing screen, heads 7 and 22 (keys 2 and 6 off, or on): drawn
// over it, it shows what it shows drawn on a cleared display, its footer sent first, and leaves
// the same properties for the keys. Over the logo or a screen of another mode it is drawn as
// ever, from a cleared display.
TEST_F(PanelOnSim, AScreenDrawnOverATextThreeScreenShowsTheSameFooterFirst) {
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    connect(model);
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    // The reference drawing, from a cleared display. Its look and the enable field of key 2 are
    // kept for comparison with the drawing over screen 28.
    loadktScreen(19);
    const std::string cleared = visible(machine->display().screen());
    const std::string enables = frontPanel.screenFields()[screenfield::enable(2)];
    loadktScreen(28);
    // Drops the frames of both loads so that only those of loadktScreenOver are counted.
    takeFrames();
    loadktScreenOver(19);
    const Frames frames = takeFrames();
    EXPECT_EQ(currentScreen, 19);
    ASSERT_EQ(frames.size(), 11u);
    EXPECT_EQ(frames[0], "FSCHOOSE HOW TO GO ON ");
    EXPECT_EQ(frames[1], "BL1");
    // Without a DM frame nothing clears the display, so old text goes only where new text covers
    // it. The comparison below proves that nothing of screen 28 is left.
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) { return f.starts_with("DM"); }),
              0);
    EXPECT_EQ(visible(machine->display().screen()), cleared);
    EXPECT_EQ(frontPanel.screenFields()[screenfield::enable(2)], enables);

    // A TEXT1 screen, to stand for the other modes; screen 0 in the loop is the logo.
    storeScreen(13, {"SCREENMODE::TEXT1", "HEADER::Motors Off"});
    for (int before : {0, 13}) {
      loadktScreen(static_cast<std::int16_t>(before));
      takeFrames();
      loadktScreenOver(19);
      const Frames drawn = takeFrames();
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(drawn.front(), "DM00") << "over screen " << before;
      EXPECT_EQ(visible(machine->display().screen()), cleared) << "over screen " << before;
    }
    // Both models run inside one test, so the fixture is taken down and set up again by hand.
    // Ending on SetUp leaves it ready for the TearDown that the framework itself calls.
    closeDevices();
    TearDown();
    SetUp();
  }
}

TEST_F(PanelOnSim, OtherModesClearAndLightOnlyAndTheLogoKeepsTheScreen) {
  connect();
  struct Case {
    const char* mode;
    const char* backColor;
    Frames frames;
  };
  // The mode word is matched exactly, unlike the colour: "text3" in small letters is not drawn as
  // TEXT3. Magenta, None and an empty colour all give BL3.
  const Case cases[] = {
      {"TEXT1", "Red", {"DM00", "BL1"}},
      {"TEXT2", "Magenta", {"DM00", "BL3"}},
      {"BITMAP", "None", {"DM00", "BL3"}},
      {"text3", "", {"DM00", "BL3"}},
  };
  for (const Case& c : cases) {
    storeScreen(31, {std::string("SCREENMODE::") + c.mode, std::string("BACKCOLOR::") + c.backColor,
                     "HEADER::Shown", "KEY1TEXT::One", "ENABLE3::0"});
    loadktScreen(31);
    EXPECT_EQ(takeFrames(), c.frames) << c.mode;
  }
  loadktScreen(0);
  EXPECT_EQ(takeFrames(), Frames{"DM07"});
  EXPECT_EQ(currentScreen, 0);
  // The logo replaces the display but not the loaded fields, so title and key 3 are still those of
  // screen 31 from the last case.
  EXPECT_EQ(frontPanel.titleText, "Shown");
  EXPECT_EQ(frontPanel.buttonEnable(3), "0");
}

TEST_F(PanelOnSim, TensionScreenSendsTheTensionTitleSecond) {
  connect();
  storeScreen(71, {"SCREENMODE::TEXT3", "HEADER::Tension", "ENABLE7::0"});
  struct Case {
    const char* stored;  // "" : no tension file yet
    const char* title;
    const char* padded;
  };
  // The title shows ten times the stored value, so 0.4 reads as 4 and is kept as 0.40. With no
  // file the value is 0.25; 1.5 and "abc" are both replaced by 0.30. The case without a file must
  // come first, because the others write one.
  const Case cases[] = {
      {"", "HS    TENSION: 2.5    ", "0.25"},
      {"0.4", "HS     TENSION: 4     ", "0.40"},
      {"1.5", "HS     TENSION: 3     ", "0.30"},
      {"abc", "HS     TENSION: 3     ", "0.30"},
  };
  for (const Case& c : cases) {
    if (*c.stored != '\0') {
      currentTension = c.stored;
      ASSERT_TRUE(saveTension());
    }
    loadktScreen(71);
    Frames titles;
    // Key, footer and backlight frames are left out, as only the order of the two titles matters:
    // the file's own, then the one with the value.
    for (const std::string& frame : takeFrames()) {
      if (frame.starts_with("HS")) titles.push_back(frame);
    }
    EXPECT_EQ(titles, (Frames{"HS      ~TENSION      ", c.title})) << c.stored;
    EXPECT_EQ(currentTension, c.padded) << c.stored;
  }
}

TEST_F(PanelOnSim, KeyUpdatesSendOnlyWhatChanged) {
  connect();
  storeScreen(40, {"SCREENMODE::TEXT1", "KEY1TEXT::One", "INVERT1::1", "ENABLE2::0",
                   "FOOTER::From file"});
  loadktScreen(40);
  // Drops the frames of the load, leaving those of the calls below.
  takeFrames();
  frontPanel.setButtonText("One", 1);         // unchanged: nothing
  frontPanel.setButtonText("Later", 2);       // disabled: stored only
  frontPanel.enableDisableButton("1", 2);     // draws the stored label
  frontPanel.enableDisableButton("0", 1);     // blank, not inverted
  frontPanel.enableDisableButton("1", 1);     // label inverted again
  frontPanel.invertButtonText("1", 1);        // unchanged: nothing
  frontPanel.quickDisableButton(1);           // nothing sent
  frontPanel.changeFooterText("Out of Safety Area");
  frontPanel.setBackLight("red");
  // Five frames for nine calls: two calls change nothing, one alters a disabled key, and
  // quickDisableButton is silent.
  EXPECT_EQ(takeFrames(), (Frames{"HK2Later" + blanks(13) + "0", "HK1" + blanks(18) + "0",
                                  "HK1One" + blanks(15) + "1", "FSOUT OF SAFETY AREA  ",
                                  "BL1"}));
  // quickDisableButton still changed the stored flag, though it sent nothing.
  EXPECT_EQ(frontPanel.buttonEnable(1), "0");
  // changeFooterText only sends; the stored footer remains the one from the file.
  EXPECT_EQ(frontPanel.footerText, "From file");
  // Key numbers run from 1 to 8. Reading the flag of key 0 gives an empty string, while setting
  // the text of key 9 throws.
  EXPECT_EQ(frontPanel.buttonEnable(0), "");
  EXPECT_THROW(frontPanel.setButtonText("x", 9), std::out_of_range);
}

TEST_F(PanelOnSim, KeyOverridesByHeadModelAndMethod) {
  // In the three flag strings character n - 1 stands for key n, so "11011111" has only key 3 off.
  struct Case {
    int screen;
    const char* model;
    const char* method;
    const char* fileEnables;
    const char* enables;
    const char* inverts;
  };
  // Overrides work both ways: on screen 12, models 21 and 16 switch key 3 off although the file
  // has it on, and model 5 switches it on although the file has it off. Screen 17 goes by the
  // method, where One Point and Two Points clear both enable and invert of keys 1 and 5. Screens
  // 71 and 20 keep the file's flags.
  const Case cases[] = {
      {12, "21", "", "11111111", "11011111", "11111111"},
      {12, "16", "", "11111111", "11011111", "11111111"},
      {12, "5", "", "11011111", "11111111", "11111111"},
      {19, "22", "", "10111011", "11111111", "11111111"},
      {19, "16", "", "11111111", "10111011", "11111111"},
      {17, "5", "One Point", "11111111", "01110111", "01110111"},
      {17, "5", "Two Points", "11111111", "01110111", "01110111"},
      {17, "5", "Block", "11111111", "11111111", "11111111"},
      {9, "22", "", "10111111", "11111111", "11111111"},
      {9, "16", "", "11111111", "00111111", "11111111"},
      {57, "5", "", "11111111", "10110111", "11111111"},
      {57, "22", "", "11111111", "11111111", "11111111"},
      {34, "16", "", "11111111", "00011111", "11111111"},
      {34, "22", "", "00111111", "01111111", "11111111"},
      {34, "17", "", "11111111", "10111111", "11111111"},
      {71, "22", "", "10101010", "10101010", "11111111"},
      {20, "22", "One Point", "10101010", "10101010", "11111111"},
  };
  for (const Case& c : cases) {
    sewModelCode = c.model;
    SewParameters.placementMethod = c.method;
    std::vector<std::string> lines = {"SCREENMODE::TEXT1"};
    for (int n = 1; n <= 8; ++n) {
      lines.push_back("ENABLE" + std::to_string(n) + "::" + c.fileEnables[n - 1]);
      // All keys start inverted, so an override that clears the flag shows up as a 0.
      lines.push_back("INVERT" + std::to_string(n) + "::1");
    }
    storeScreen(c.screen, lines);
    // loadME is called directly, with no connection made, as only the resulting fields are
    // checked.
    frontPanel.loadME(c.screen, kpScreens);
    std::string enables;
    std::string inverts;
    for (int n = 1; n <= 8; ++n) {
      enables += frontPanel.buttonEnable(n);
      inverts += frontPanel.buttonInvert(n);
    }
    EXPECT_EQ(enables, c.enables) << "screen " << c.screen << " model " << c.model;
    EXPECT_EQ(inverts, c.inverts) << "screen " << c.screen << " model " << c.model;
    // The table keeps the file's flags.
    EXPECT_EQ((*kpScreens[static_cast<std::size_t>(c.screen)])[screenfield::enable(1)],
              std::string(1, c.fileEnables[0]));
  }
}

}  // namespace
}  // namespace farnolia
