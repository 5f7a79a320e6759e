/*
 * Checks how sewing settings turn into text and back: through the preferences file, through the
 * margin boxes and typed settings, and through the placement codes with their pictures. Loading
 * and storing act on the one global SewParameters, so tests that depend on it first reset it to
 * defaults and then set what they need. File tests run in a temporary program folder. Bad input is
 * part of the contract: some values are clamped, some are refused, and what was stored or read
 * earlier stays.
 */
#include "machinewindow/sew_preferences.h"

#include <gtest/gtest.h>

#include <string>

#include "machinewindow/placement_methods.h"
#include "machinewindow/sew_parameters.h"
#include "platform/program_folder.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Points the program folder at a temporary one, new for each test, so preferences are read and
// written there. Only supt is created up front; the Preferences folder is left out so that a test
// can see the loader make it.
class SewPreferences : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFolder(home_.path());
    std::filesystem::create_directories(home_ / "supt");
  }
  void write(const std::string& text) const { home_.write("supt/Preferences/ktPreferences", text); }
  TempFolder home_;
};

TEST_F(SewPreferences, GoldenFileWrittenAndReadBack) {
  const float margins[] = {0, 0.125f, -0.375f, 1.5f};
  const char* marginTexts[] = {"0", "0.125", "-0.375", "1.5"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(marginTexts[i]);
    SewParameters = SewSettings{};
    SewParameters.setStitchesPerInch(12);
    SewParameters.PreserveAngle = 100;
    SewParameters.tieOffs = 2;
    SewParameters.TrimPause = 1;
    SewParameters.fillMethod = "Start Point";
    SewParameters.setPatternMargin(margins[i]);
    // The two margins come from opposite ends of the table, for example 0 with 1.5, so exchanging
    // their keys would show up. All four values are exact in binary, which allows plain equality
    // after the round trip.
    SewParameters.ditchMargin = margins[3 - i];
    int shown = 0;
    // Saving must call this hook exactly once. It captures a local by reference, so it is removed
    // again before that local goes out of scope.
    setShowSewParametersHook([&] { ++shown; });
    ASSERT_TRUE(saveSewPreferences(kSewPreferencesName));
    setShowSewParametersHook({});
    EXPECT_EQ(shown, 1);
    // The whole file is compared, including CRLF line ends, key order and the PLACEMETHOD line
    // that has a key but no value.
    EXPECT_EQ(readWholeFileForTest(home_ / "supt/Preferences/ktPreferences"),
              "Kestrava PREFERENCES\r\n=====================================\r\n"
              "STITCHESPERINCH 12\r\nPRESERVEANGLE 100\r\nTIEOFFS 2\r\nTRIMPAUSE 1\r\n"
              "PLACEMETHOD \r\nFILLMETHOD Start Point\r\nPATTERNMARGIN " +
                  std::string(marginTexts[i]) + "\r\nDITCHMARGIN " + marginTexts[3 - i] +
                  "\r\nENDOFFILE\r\n");
    SewParameters = SewSettings{};
    // Set to something else first, so the check for an empty method proves that a key without a
    // value overwrites the old setting instead of being skipped.
    SewParameters.placementMethod = "Block";
    ASSERT_TRUE(loadSewPreferences(kSewPreferencesName));
    EXPECT_EQ(SewParameters.stitchesPerInch(), 12);
    EXPECT_EQ(SewParameters.PreserveAngle, 100);
    EXPECT_EQ(SewParameters.placementMethod, "");
    EXPECT_EQ(SewParameters.fillMethod, "Start Point");
    EXPECT_EQ(SewParameters.patternMargin, margins[i]);
    EXPECT_EQ(SewParameters.ditchMargin, margins[3 - i]);
  }
}

TEST_F(SewPreferences, ReaderTable) {
  struct Case {
    const char* name;
    const char* file;
    bool ok;
    int perInch, tieOffs, trimPause;
    const char* method;
  };
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 9.5 gives 10. Too-large
  // values are clamped, so 40 stitches become 15, 9 tie-offs become 5 and a trim pause of 7
  // becomes 1. Too few stitches fall back instead: 3 gives 8. The value 99999 does not fit in 16
  // bits and ends the load, so the tie-offs stay at the 3 read before it and the later 1 is not
  // applied.
  const Case cases[] = {
      {"half to even", "TIEOFFS 2.5\r\nSTITCHESPERINCH 9.5\r\nENDOFFILE\r\n", true, 10, 2, 0, ""},
      {"half up to even", "TIEOFFS 3.5\r\nENDOFFILE\r\n", true, 8, 4, 0, ""},
      {"below 6 is 8", "STITCHESPERINCH 3\r\nENDOFFILE\r\n", true, 8, 0, 0, ""},
      {"held in range", "STITCHESPERINCH 40\r\nTIEOFFS 9\r\nTRIMPAUSE 7\r\nENDOFFILE\r\n", true,
       15, 5, 1, ""},
      {"negative tie-offs", "TIEOFFS -3\r\nENDOFFILE\r\n", true, 8, 0, 0, ""},
      {"exact-case keys", "placemethod Block\r\nPLACEMETHOD One Point\r\nENDOFFILE\r\n", true, 8,
       0, 0, "One Point"},
      {"later duplicate wins", "PLACEMETHOD Block\nPLACEMETHOD Tilted Block\nENDOFFILE\n", true,
       8, 0, 0, "Tilted Block"},
      {"nothing after ENDOFFILE", "ENDOFFILE\r\nTIEOFFS 4\r\n", true, 8, 0, 0, ""},
      {"no ENDOFFILE keeps what was read", "TIEOFFS 4\r\nPLACEMETHOD Block\r\n", false, 8, 4, 0,
       "Block"},
      {"out of 16 bits", "TIEOFFS 3\r\nPRESERVEANGLE 99999\r\nTIEOFFS 1\r\nENDOFFILE\r\n",
       false, 8, 3, 0, ""},
      {"not a number reads 0", "TIEOFFS x\r\nENDOFFILE\r\n", true, 8, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values a row's file does not mention are expected at their defaults: 8 stitches per inch, no
    // tie-offs, no trim pause and an empty method.
    SewParameters = SewSettings{};
    write(c.file);
    std::string error;
    EXPECT_EQ(loadSewPreferences(kSewPreferencesName, &error), c.ok);
    // A failed load must name the file in its error, even though the settings read up to that
    // point are kept.
    if (!c.ok) {
      EXPECT_NE(error.find("ktPreferences"), std::string::npos) << error;
    }
    EXPECT_EQ(SewParameters.stitchesPerInch(), c.perInch);
    EXPECT_EQ(SewParameters.tieOffs, c.tieOffs);
    EXPECT_EQ(SewParameters.TrimPause, c.trimPause);
    EXPECT_EQ(SewParameters.placementMethod, c.method);
  }
}

TEST_F(SewPreferences, NoFileChangesNothingAndMarginResetsAxes) {
  SewParameters = SewSettings{};
  SewParameters.tieOffs = 2;
  SewParameters.patternMarginHeight = 0.5f;
  // A missing file counts as success: the settings stay as they are and the Preferences folder is
  // created.
  EXPECT_TRUE(loadSewPreferences(kSewPreferencesName));
  EXPECT_EQ(SewParameters.tieOffs, 2);
  EXPECT_EQ(SewParameters.patternMarginHeight, 0.5f);
  EXPECT_TRUE(std::filesystem::is_directory(home_ / "supt/Preferences"));
  write("PATTERNMARGIN -0.25\r\nENDOFFILE\r\n");
  EXPECT_TRUE(loadSewPreferences(kSewPreferencesName));
  EXPECT_EQ(SewParameters.patternMargin, -0.25f);
  // Loading PATTERNMARGIN replaces the separate height margin as well, so the 0.5 set above goes
  // back to 0.
  EXPECT_EQ(SewParameters.patternMarginHeight, 0);
}

TEST(MarginControls, ShowThenStoreKeepsTheMargin) {
  struct Case {
    float margin;
    const char* text;
  };
  // The text holds only the size; the sign travels in the separate flag, true for zero and above.
  // So -2.5 shows as " 2 1/2" and returns as -2.5 with false. Multiples of an eighth show as whole
  // numbers and fractions, while 0.1 stays decimal.
  const Case cases[] = {{0, "0"},           {0.125f, " 1/8"},  {-0.25f, " 1/4"}, {1, " 1"},
                        {1.375f, " 1 3/8"}, {-2.5f, " 2 1/2"}, {0.1f, "0.1"},    {-0.3f, "0.3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(marginShownText(c.margin), c.text);
    EXPECT_EQ(marginFromControls(marginShownText(c.margin), c.margin >= 0), c.margin);
  }
  // Spaces around the text are ignored, and an empty text reads as 0.
  EXPECT_EQ(marginFromControls("  1/2 ", false), -0.5f);
  EXPECT_EQ(marginFromControls("", true), 0);
}

TEST(MarginControls, TextsNotInTheirFormAreRefusedAndTheStoredValuesStay) {
  struct Case {
    const char* tieOffs;
    const char* patternMargin;
    const char* ditchMargin;
    std::vector<const char*> refusedFields;  // in the order of the messages
    std::int16_t tieOffsAfter;
    float patternAfter, ditchAfter;
  };
  // The fields are judged one by one, so a bad one does not hold back the others: in the second
  // row the ditch margin becomes 0.5 while the other two keep 2 and -0.75. Unlike the file reader,
  // which clamps, this refuses 6 tie-offs outright. A typed minus sign is refused too, since the
  // direction is passed as a flag.
  const Case cases[] = {
      {"   4", " 5/8", "1 3/8", {}, 4, 0.625f, 1.375f},
      {"abc", "1/0", " 1/2", {"Tie-off Stitch Count", "Pattern Margin"}, 2, -0.75f, 0.5f},
      {"6", "3/4", "1/", {"Tie-off Stitch Count", "Stitch in the Ditch Margin"}, 2, 0.75f, 0.25f},
      {"2.5", "-1", "abc",
       {"Tie-off Stitch Count", "Pattern Margin", "Stitch in the Ditch Margin"}, 2, -0.75f, 0.25f},
      {"", "", "", {"Tie-off Stitch Count"}, 2, 0, 0},  // an empty margin box is 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tieOffs) + " | " + c.patternMargin + " | " + c.ditchMargin);
    SewParameters = SewSettings{};
    SewParameters.tieOffs = 2;
    SewParameters.setPatternMargin(-0.75f);
    SewParameters.ditchMargin = 0.25f;
    const std::vector<std::string> refused =
        storeSettingTexts({c.tieOffs, c.patternMargin, true, c.ditchMargin, true});
    // Must stop here on a mismatch, because the loop below indexes both lists with the same k.
    ASSERT_EQ(refused.size(), c.refusedFields.size());
    for (std::size_t k = 0; k < refused.size(); ++k) {
      EXPECT_EQ(refused[k].rfind(c.refusedFields[k], 0), 0u) << refused[k];
      // The field's own name decides which explanation its message must contain: the margin form
      // for names with "Margin" in them, otherwise the tie-off form.
      const bool margin = std::string(c.refusedFields[k]).find("Margin") != std::string::npos;
      EXPECT_NE(refused[k].find(margin ? kMarginForm : kTieOffsForm), std::string::npos)
          << refused[k];
    }
    EXPECT_EQ(SewParameters.tieOffs, c.tieOffsAfter);
    EXPECT_EQ(SewParameters.patternMargin, c.patternAfter);
    EXPECT_EQ(SewParameters.ditchMargin, c.ditchAfter);
  }
  SewParameters = SewSettings{};
  SewParameters.setPatternMargin(-0.75f);
  // The kept value is quoted the way the controls show it, so -0.75 appears as 3/4 with the
  // direction Out.
  EXPECT_EQ(storeSettingTexts({"1", "1/0", true, "0", true}).front(),
            "Pattern Margin: \"1/0\" cannot be used. Write inches as a number, a fraction or "
            "both, such as 2, 0.5, 3/8 or 1 3/8. The setting stays at 3/4 (Out).");
  // Leaves the global at its defaults for whichever test runs next.
  SewParameters = SewSettings{};
}

TEST(PlacementMethods, MethodAndFillGiveCodeAndPicture) {
  struct Case {
    const char* method;
    const char* fill;
    int code;
    const char* picture;
  };
  // The tens digit stands for the fill and the units digit for the method: Fit is 7 and Block is
  // 2, giving 72. Block with Start Point still gets a code, 22, but has no picture. Empty or
  // wrongly cased names fall back to 20, the code of One Point with Start Point.
  const Case cases[] = {
      {"One Point", "Center", 10, "POINTCENTER"},       {"One Point", "Start Point", 20, "POINTSTART"},
      {"One Point", "End Point", 30, "POINTEND"},        {"One Point", "Block Corner", 40, "POINTBLOCK"},
      {"Two Points", "Center", 11, "POINTsCENTER"},      {"Two Points", "Start Point", 21, "POINTsSTART"},
      {"Two Points", "End Point", 31, "POINTsEND"},      {"Two Points", "Scale", 51, "POINTsSTRETCH"},
      {"Two Points", "Stretch", 61, "POINTsSKEW"},       {"Block", "Center", 12, "RECTCENTER"},
      {"Block", "Block Corner", 42, "RECTBLOCK"},        {"Block", "Stretch", 62, "RECTSKEW"},
      {"Block", "Fit", 72, "RECTFIT"},                   {"Tilted Block", "Center", 13, "TRECTCENTER"},
      {"Tilted Block", "Block Corner", 43, "TRECTBLOCK"}, {"Tilted Block", "Stretch", 63, "TRECTSKEW"},
      {"Tilted Block", "Fit", 73, "TRECTFIT"},           {"Four Points", "Center", 14, "QUADCENTER"},
      {"Four Points", "Stretch", 64, "QUADSKEW"},        {"Four Points", "Fit", 74, "QUADFIT"},
      {"Multi-Point", "Center", 15, "MULTICENTER"},      {"Multi-Point", "Border Only", 95, "MULTINONE"},
      {"", "", 20, "POINTSTART"},                        {"Block", "Start Point", 22, ""},
      {"block", "center", 20, "POINTSTART"},
  };
  const std::filesystem::path shipped = installedProgramTemplate() / "supt" / "ktPlacementPics";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + "/" + c.fill);
    EXPECT_EQ(placementCodeOf(c.method, c.fill), c.code);
    EXPECT_EQ(placementPictureName(c.code), c.picture);
    // Codes without a picture give an empty name, so there is no file to look for; any other name
    // must match a bitmap in the installed template.
    if (*c.picture) {
      EXPECT_TRUE(std::filesystem::is_regular_file(shipped / (std::string(c.picture) + ".bmp")));
    }
  }
  // The order matters here as well as the contents. An unknown method gives an empty list, so a
  // caller must not take its first entry unchecked.
  EXPECT_EQ(fillMethodsFor("Two Points"),
            (std::vector<std::string>{"Start Point", "End Point", "Center", "Scale", "Stretch"}));
  EXPECT_EQ(fillMethodsFor("Multi-Point").front(), "Center");
  EXPECT_TRUE(fillMethodsFor("Nothing").empty());
}

}  // namespace
}  // namespace farnolia
