/*
 * Runs the preferences code on real files under the program folder and on the global settings
 * those files fill. The fixture removes the Preferences folder and calls initPreferences before
 * each of its tests, so a test starts from a first start and then replaces the file, the globals
 * or the window controls. Reading, writing, palette switching and the window mapping share those
 * globals, which makes the order of calls inside a test matter. Colour arithmetic and step sizes
 * need no file and run without the fixture.
 */
#include "shell/preferences.h"

#include "platform/program_folder.h"
#include "support/preferences_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Red sits in the lowest byte: rgb(1, 2, 3) is 1 + 512 + 196608 = 197121. Channels are not held to
// 0..255 here, so a larger value would spill into the next one.
constexpr std::int32_t rgb(int red, int green, int blue) {
  return red + 256 * green + 65536 * blue;
}

fs::path preferencesPath(const std::string& name = "Preferences") {
  return programFolder() / "supt" / "Preferences" / name;
}

// Binary mode keeps \r\n, \n and a lone \r exactly as given, which the line break cases rely on.
// The unnamed stream closes at the end of the statement, so the content is on disk before a reader
// opens the file.
void writePreferenceFile(const std::string& content) {
  fs::create_directories(preferencesPath().parent_path());
  std::ofstream(preferencesPath(), std::ios::binary) << content;
}

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the folder gone, initPreferences has to write the default file, so nothing saved by an
    // earlier test is read.
    fs::remove_all(programFolder() / "supt" / "Preferences");
    initPreferences();
  }
  void TearDown() override { forgetPreferences(); }
};

TEST_F(PreferencesTest, FirstStartWritesTheDefaultFileByteForByte) {
  EXPECT_EQ(readWholeFileForTest(preferencesPath()),
            readWholeFileForTest(fs::path(FARNOLIA_FIXTURES_DIR) / "shell/first_start_preferences"));

  EXPECT_EQ(ltvoNODECOLOR, rgb(222, 0, 0));
  EXPECT_EQ(printLineLight, rgb(240, 240, 240));  // 64 + 200 is past 255 in every channel
  // A derived shade: 0.7 of the default mirror colour 40, 200, 40.
  EXPECT_EQ(mirrorShade, rgb(28, 140, 28));
  EXPECT_EQ(gridShade80, rgb(184, 184, 204));
  EXPECT_EQ(lineCopy, rgb(100, 100, 100));

  // The next start reads the file instead of writing it again.
  writePreferenceFile("ltvoNODECOLOR 1 2 3\r\nENDOFFILE\r\n");
  initPreferences();
  EXPECT_EQ(ltvoNODECOLOR, rgb(1, 2, 3));
}

// The setting is a function so that the global is read after the file has been applied, not when
// the table is built. A double holds flags, packed colours and 2147483647 exactly, so one type
// serves all rows.
struct ReadRow {
  const char* content;
  std::function<double()> setting;
  double expected;
};

TEST_F(PreferencesTest, ReaderAppliesEachKnownLine) {
  const double before = ltvoGRIDCOLOR;
  // Keywords must match in case, while the value true may be in either case. Missing colour words
  // count as 0, channels are held to 0..255 (300 gives 255, -5 gives 0), 7abc gives 7 and extra
  // words are ignored. A whole number too large for the setting stops at 2147483647, and text that
  // is no number gives 0.
  const ReadRow rows[] = {
      {"ltvoBOOST true\r\n", [] { return ltvoBOOST; }, 1},
      {"ltvoBOOST TRUE\r\n", [] { return ltvoBOOST; }, 1},
      {"ltvoFORCECONT yes\r\n", [] { return ltvoFORCECONT; }, 0},
      {"prexLINECOLOR 10 20\r\n", [] { return prexLINECOLOR; }, rgb(10, 20, 0)},
      {"prexLINECOLOR\r\n", [] { return prexLINECOLOR; }, 0},
      {"  ltvoNODECOLOR   300  -5 7abc extra words\r\n", [] { return ltvoNODECOLOR; },
       rgb(255, 0, 7)},
      {"ltvoHANDLESCALE 0.45\r\n", [] { return ltvoHANDLESCALE; }, 0.45f},
      {"ltvoLINEWIDTH 3.5\n", [] { return ltvoLINEWIDTH; }, 4},
      {"wrapFLAG x\r\n", [] { return wrapFLAG; }, 0},
      {"wrapFLAG 99999999999999\r\n", [] { return wrapFLAG; }, 2147483647},
      {"MOTIONCONTROLBYPASS 1\r", [] { return MOTIONCONTROLBYPASS; }, 1},
      {"ltvogridcolor 1 2 3\r\nLTVOGRIDCOLOR 1 2 3\r\n", [] { return ltvoGRIDCOLOR; }, before},
      {"ENDOFFILE\r\nltvoLINEWIDTH 3\r\n", [] { return ltvoLINEWIDTH; }, 1},
      {"ltvoLINEWIDTH 2", [] { return ltvoLINEWIDTH; }, 2},  // no end line, no line break
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.content);
    // Without a file, initPreferences goes back to the defaults. If the previous row's file
    // stayed, it would be read here and its values could pass for this row's result.
    fs::remove(preferencesPath());
    initPreferences();
    writePreferenceFile(row.content);
    EXPECT_TRUE(readPreferences("Preferences"));
    EXPECT_EQ(row.setting(), row.expected);
  }
}

TEST_F(PreferencesTest, PatternFileOptionIsResetThenTakenAsWritten) {
  writePreferenceFile("PATTERNFILEOPTIONS thumbs\r\nENDOFFILE\r\n");
  readPreferences("Preferences");
  EXPECT_EQ(PATTERNFILEOPTIONS, "thumbs");

  // This file has no PATTERNFILEOPTIONS line, so THUMBS can come only from the reader's reset;
  // without it the earlier thumbs would remain.
  writePreferenceFile("wrapFLAG 1\r\n");
  readPreferences("Preferences");
  EXPECT_EQ(PATTERNFILEOPTIONS, "THUMBS");
}

TEST_F(PreferencesTest, WritingKeepsTheSettingsInMemoryAndReadsBackTheSame) {
  ltvoMIRRORCOLOR = rgb(1, 2, 3);
  prexTRIMCOLOR = rgb(255, 0, 128);
  ltvoHANDLESCALE = 0.45f;
  ltvoBOOST = true;
  ltvoFORCECONT = false;
  ltvoLINEWIDTH = 3;
  wrapFLAG = 1;
  PATTERNFILEOPTIONS = "NAMES";
  MOTIONCONTROLBYPASS = 1;

  // The copy does not exist yet: it must still hold the user's settings, not the defaults.
  ASSERT_FALSE(fs::exists(preferencesPath("tempPreferences")));
  ASSERT_TRUE(writePreferences("tempPreferences"));
  EXPECT_EQ(ltvoMIRRORCOLOR, rgb(1, 2, 3));

  // Every setting compared below, except the file option, is moved off its saved value, so a match
  // after reading must come from the copy. The option needs no change because the reader resets it
  // to THUMBS first.
  setDefaultPreferences(true, true, true);
  ltvoHANDLESCALE = 0.4f;
  ltvoBOOST = false;
  ltvoFORCECONT = true;
  ltvoLINEWIDTH = 1;
  wrapFLAG = 0;
  MOTIONCONTROLBYPASS = 0;

  ASSERT_TRUE(readPreferences("tempPreferences"));
  EXPECT_EQ(ltvoMIRRORCOLOR, rgb(1, 2, 3));
  EXPECT_EQ(prexTRIMCOLOR, rgb(255, 0, 128));
  EXPECT_EQ(ltvoHANDLESCALE, 0.45f);
  EXPECT_TRUE(ltvoBOOST);
  EXPECT_FALSE(ltvoFORCECONT);
  EXPECT_EQ(ltvoLINEWIDTH, 3);
  EXPECT_EQ(wrapFLAG, 1);
  EXPECT_EQ(PATTERNFILEOPTIONS, "NAMES");
  EXPECT_EQ(MOTIONCONTROLBYPASS, 1);
  // The shade has to follow the colour just read: 0.7, 1.4 and 2.1 become 1, 1 and 2.
  EXPECT_EQ(mirrorShade, scaleColor(rgb(1, 2, 3), 0.7));
}

TEST_F(PreferencesTest, AnUnusableFolderIsReported) {
  const auto folder = programFolder() / "supt" / "Preferences";
  fs::remove_all(folder);
  // A plain file now holds the folder's name, so no file can be made or opened beneath it.
  std::ofstream(folder) << "a file where the folder should be";
  EXPECT_FALSE(writePreferences("Preferences"));
  EXPECT_FALSE(readPreferences("Preferences"));
  fs::remove(folder);
}

TEST(ColorArithmetic, ChannelsAreScaledLightenedAndInverted) {
  struct Row {
    std::int32_t actual;
    std::int32_t expected;
  };
  // Halves go to the even neighbour, and results are held to 0..255, even for a factor of 1e300; a
  // factor that is not a number gives black. Lightening holds a single channel at 255, as in 250 +
  // 20, but when all three pass 255 the result is 240 in each instead of white. The word 1e9 is
  // read with its exponent, hence 255 and not 1.
  const Row rows[] = {
      {scaleColor(rgb(200, 100, 5), 0.5), rgb(100, 50, 2)},  // 2.5 goes to the even 2
      {scaleColor(rgb(200, 100, 7), 0.5), rgb(100, 50, 4)},  // 3.5 goes to the even 4
      {scaleColor(rgb(200, 100, 50), 2.0), rgb(255, 200, 100)},
      {scaleColor(rgb(200, 100, 50), -1.5), rgb(0, 0, 0)},
      {scaleColor(rgb(200, 100, 50), std::nan("")), rgb(0, 0, 0)},
      {scaleColor(rgb(200, 100, 50), 1e300), rgb(255, 255, 255)},
      {lightenColor(rgb(10, 100, 250), 20), rgb(30, 120, 255)},
      {lightenColor(rgb(250, 250, 250), 10), rgb(240, 240, 240)},
      {invertColor(rgb(0, 255, 40)), rgb(255, 0, 215)},
      {colorFromWords("10", "20", ""), rgb(10, 20, 0)},
      {colorFromWords("-1", "256", "1e9"), rgb(0, 255, 255)},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].actual, rows[i].expected) << "row " << i;
  }
  EXPECT_EQ(colorLine("ltvoNODECOLOR", rgb(222, 0, 0)), "ltvoNODECOLOR 222 0 0");
}

TEST_F(PreferencesTest, PaletteSwitchesBetweenRecordedSets) {
  setPaletteMode("INVERT");
  EXPECT_EQ(ltvoMIRRORCOLOR, rgb(215, 55, 215));
  // Inverted from the normal shade, 255 - 28 = 227 and 255 - 140 = 115, not scaled again from the
  // inverted mirror colour.
  EXPECT_EQ(mirrorShade, rgb(227, 115, 227));
  EXPECT_EQ(lineCopy, rgb(155, 155, 155));
  EXPECT_EQ(paletteGreen, rgb(255, 0, 255));
  EXPECT_EQ(paletteRed, rgb(0, 255, 255));
  EXPECT_EQ(rubberBandColor, rgb(255, 0, 255));
  setPaletteMode("SET");
  EXPECT_EQ(ltvoMIRRORCOLOR, rgb(40, 200, 40));
  EXPECT_EQ(paletteGreen, rgb(0, 255, 0));
  EXPECT_EQ(paletteRed, rgb(255, 0, 0));

  // A new mirror colour saved through the window is drawn after a grab and release.
  PreferenceControls window;
  preferencesToWindow(window);
  window.colorButtons[6] = rgb(100, 0, 0);
  ASSERT_TRUE(preferencesFromWindow(window));
  // Going to INVERT and back shows that saving also renewed the recorded set; an old record would
  // bring back 40, 200, 40.
  setPaletteMode("INVERT");
  setPaletteMode("SET");
  EXPECT_EQ(ltvoMIRRORCOLOR, rgb(100, 0, 0));
  EXPECT_EQ(mirrorShade, rgb(70, 0, 0));

  // A colour changed without deriving is replaced at the next switch; other texts do nothing.
  ltvoNODECOLOR = rgb(1, 1, 1);
  setPaletteMode("set");
  EXPECT_EQ(ltvoNODECOLOR, rgb(1, 1, 1));
  setPaletteMode("SET");
  EXPECT_EQ(ltvoNODECOLOR, rgb(222, 0, 0));
}

TEST(StepSizes, SliderPositionsFollowTheSmallerQuiltSide) {
  // The smaller side is 40, and position 3 scoots by a fortieth of it, 1. Position 5 below takes a
  // tenth of 30, which is 3.
  setStepSize(3, 40.0f, 72.0f);
  EXPECT_EQ(rotateStep, 15.0f);
  EXPECT_FLOAT_EQ(scootStep, 1.0f);
  EXPECT_EQ(stretchStep, 0.1f);
  EXPECT_EQ(rotateStepCaption(), "Rotate 15");

  setStepSize(5, 80.0f, 30.0f);
  EXPECT_EQ(rotateStep, 90.0f);
  EXPECT_FLOAT_EQ(scootStep, 3.0f);
  EXPECT_EQ(stretchStep, 0.5f);

  // Positions outside 1 to 5 leave the steps from the previous call as they are.
  setStepSize(0, 10.0f, 10.0f);
  setStepSize(6, 10.0f, 10.0f);
  EXPECT_EQ(rotateStep, 90.0f);
  EXPECT_FLOAT_EQ(scootStep, 3.0f);
}

TEST_F(PreferencesTest, WindowControlsMapToSettings) {
  ltvoHANDLESCALE = 0.45f;
  PreferenceControls window;
  fillPreferenceCombos(window);
  EXPECT_EQ(window.cmbHandleSize, "Medium");
  ltvoHANDLESCALE = 0.3f;
  fillPreferenceCombos(window);
  EXPECT_EQ(window.cmbHandleSize, "Small");
  EXPECT_EQ(window.cmbLineWidthItems.size(), 4u);

  PATTERNFILEOPTIONS = "thumbs";
  window.radFileOptions = 2;
  preferencesToWindow(window);
  EXPECT_EQ(window.radFileOptions, 2);  // no button matches the lower-case option
  // The check box shows the opposite of ltvoBOOST, in both directions: false ticks it here, and
  // clearing it below saves true.
  ltvoBOOST = false;
  preferenceChecksToWindow(window);
  EXPECT_TRUE(window.chkBoost);

  // No width 7 is accepted, so the setting ends at 1. Blanks around Large are dropped before it is
  // matched to 0.5.
  window.cmbLineWidth = "7";
  window.cmbHandleSize = " Large ";
  window.radFileOptions = 1;
  window.chkBoost = false;
  window.chkMotionControl = true;
  ASSERT_TRUE(preferencesFromWindow(window));
  EXPECT_EQ(ltvoLINEWIDTH, 1);
  EXPECT_EQ(ltvoHANDLESCALE, 0.5f);
  EXPECT_TRUE(ltvoBOOST);

  const std::string saved = readWholeFileForTest(preferencesPath());
  // The leading and trailing line breaks make each search match a whole line, not the end of a
  // longer keyword or the start of a longer value.
  EXPECT_NE(saved.find("\r\nPATTERNFILEOPTIONS NAMES\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nMOTIONCONTROLBYPASS 1\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nltvoHANDLESCALE 0.5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace farnolia
