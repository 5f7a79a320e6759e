/*
 * Checks the reversible scrambling of numbers and texts. A seed between 0 and 1 sets the shared
 * scrambleState; each number moves that state on one step and is written with an offset taken from
 * it, so reading must start from the same seed and take the numbers in the same order. A text
 * becomes one such number per character, followed by a field with its seed. The step and the
 * offset size come from scramblerKey, which a settings file can change, so the tests that load one
 * drop it again afterwards.
 */
#include "documents/number_scrambler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "platform/program_folder.h"
#include "scrambler_settings_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Seeds drawn from a list, so that scrambled output is repeatable.
void drawSeeds(std::vector<double> draws) {
  // The lambda's own captures are constant, so the position is kept behind a pointer, which copies
  // of the source share as well. The list starts over at its end: 0.25 and 0.75 give 0.25, 0.75,
  // 0.25 and so on. It must not be empty, as the remainder would divide by zero.
  auto next = std::make_shared<std::size_t>(0);
  setScrambleRandomSource([draws, next] { return draws[(*next)++ % draws.size()]; });
}

std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  std::stringstream stream(text);
  // An empty text gives no fields, and a colon at the very end adds no empty one.
  for (std::string field; std::getline(stream, field, ':');) fields.push_back(field);
  return fields;
}

// The fraction is counted up from the next lower whole number, so -0.25 gives 0.75. Whole numbers
// such as 12 have no fraction, and the fallback takes the place of 0.
TEST(NumberScrambler, SetScrambleSeedTakesTheFractionAndAvoidsZero) {
  struct Case { double value; double state; };
  const Case cases[] = {{12.34567, 0.34567}, {0.1, 0.1}, {7.1, 0.1}, {-0.25, 0.75},
                        {12, kDefaultScramblerKey.fallbackState},
                        {50000, kDefaultScramblerKey.fallbackState}};
  for (const Case& c : cases) {
    setScrambleSeed(c.value);
    EXPECT_NEAR(scrambleState, c.state, 1e-9) << c.value;
  }
}

TEST(NumberScrambler, DrawnSeedsHaveFiveDecimalsAndStayAboveZeroAndBelowOne) {
  struct Case { double draw; double seed; };
  const Case cases[] = {{0.123454, 0.12345}, {0.999996, 0.99999}, {0.0, kDefaultScramblerKey.fallbackState},
                        {0.000004, kDefaultScramblerKey.fallbackState}, {0.5, 0.5}};
  for (const Case& c : cases) {
    drawSeeds({c.draw});
    EXPECT_DOUBLE_EQ(newScrambleSeed(), c.seed) << c.draw;
    EXPECT_DOUBLE_EQ(scrambleState, c.seed);
  }
}

TEST(NumberScrambler, NumbersComeBackThroughTheirWrittenFormWithTheSeedOfTheCountLine) {
  const double numbers[] = {0, -1, 612.04, -612.04, 1E-05, -1E-05, 1E+15, 123456.789, 3};
  drawSeeds({0.1});
  const double seed = newScrambleSeed();
  // The seed travels as the fraction of the count: 7 + 0.1 is written as 7.1, and setScrambleSeed
  // later takes the 0.1 back out.
  const std::string countLine = formatGeneral(7 + seed);
  EXPECT_EQ(countLine, "7.1");
  std::vector<std::string> written;
  for (double n : numbers) written.push_back(formatGeneral(scrambleNumber(n)));

  setScrambleSeed(leadingNumber(countLine));
  for (std::size_t i = 0; i < written.size(); ++i) {
    const double back = unscrambleNumber(leadingNumber(written[i]));
    // Large numbers lose digits in their written form, so the margin grows with them: 1E+15 may be
    // off by 10, far less than the gap between neighbouring floats there. The check on floats
    // below shows that nothing is lost at that precision.
    const double tolerance = std::max(1e-9, std::fabs(numbers[i]) * 1e-14);
    EXPECT_NEAR(back, numbers[i], tolerance) << written[i];
    EXPECT_EQ(static_cast<float>(back), static_cast<float>(numbers[i])) << written[i];
  }
}

TEST(NumberScrambler, EveryNumberTakesTheNextOffset) {
  setScrambleSeed(0.5);
  const double first = scrambleNumber(10);
  const double second = scrambleNumber(10);
  EXPECT_NE(first, second);
  EXPECT_GE(first, 10);
  EXPECT_LE(first, 10 + kDefaultScramblerKey.offsetScale);
}

// States lie on a grid of 0.00001, which leaves 99999 values above 0 and below 1. In 100000 steps
// one of them therefore comes up twice.
TEST(NumberScrambler, TheSequenceVisitsEveryFiveDecimalState) {
  setScrambleSeed(0.5);
  std::vector<bool> seen(100000, false);
  std::size_t distinct = 0;
  for (int i = 0; i < 100000; ++i) {
    nextScrambleValue();
    // Rounding to a whole number of steps removes the binary error of the fraction, so the state
    // can serve as an index.
    const long state = std::lround(scrambleState * 100000);
    ASSERT_TRUE(state > 0 && state < 100000) << scrambleState;
    if (!seen[static_cast<std::size_t>(state)]) ++distinct;
    seen[static_cast<std::size_t>(state)] = true;
  }
  EXPECT_EQ(distinct, 99999u) << "every fraction except 0, which the fallback replaces";
}

TEST(NumberScrambler, TextsComeBackWithEveryCharacter) {
  drawSeeds({0.25, 0.75});
  const std::string texts[] = {"", "a:b", "Password 12 \xC3\xA9\xE2\x82\xAC"};  // é and €
  for (const std::string& text : texts) {
    const std::string scrambled = scrambleText(text);
    SCOPED_TRACE(scrambled);
    // Fields go by character and not by byte: the last text has 17 bytes but 14 characters, as its
    // final two take two and three bytes. The seed adds one more field.
    const std::size_t characters = text == "a:b" ? 3 : text.empty() ? 0 : 14;
    EXPECT_EQ(fieldsOf(scrambled).size(), characters + 1);
    EXPECT_EQ(unscrambleText(scrambled), text);
    EXPECT_EQ(unscrambleText("  " + scrambled + "  "), text);
  }
  // This is the fourth draw from a list of two, so the seed is 0.75 and its field 0.75 x 1000.
  EXPECT_EQ(scrambleText(""), "750") << "the empty text is the seed times the scale alone";
}

TEST(NumberScrambler, TwoScramblesOfOneTextDrawTwoSeeds) {
  drawSeeds({0.25, 0.75});
  const std::string first = scrambleText("abc");
  const std::string second = scrambleText("abc");
  EXPECT_NE(first, second);
  EXPECT_EQ(fieldsOf(first).back(), "250");
  EXPECT_EQ(fieldsOf(second).back(), "750");
}

TEST(NumberScrambler, BlanksAroundFieldsDoNotMatter) {
  drawSeeds({0.3});
  std::string spaced;
  for (const std::string& field : fieldsOf(scrambleText("xyz"))) spaced += " " + field + " :";
  // Drops the last colon, which would otherwise leave a blank field where the seed is expected.
  spaced.pop_back();
  EXPECT_EQ(unscrambleText(spaced), "xyz");
}

TEST(NumberScrambler, TextsWithoutAUsableSeedOrWithBadFieldsAreRefused) {
  drawSeeds({0.3});
  const std::vector<std::string> fields = fieldsOf(scrambleText("ab"));
  const std::string seed = fields.back();
  // The seed field of 300 is usable, so it is the number of fields that gets this text refused.
  const std::string tooMany = [] {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "1:";
    return text + "300";
  }();
  const std::string refused[] = {
      "",                          // no seed field
      "abc",                       // seed field no number
      fields[0] + ":" + fields[1] + ":0",     // zero seed
      fields[0] + ":" + fields[1] + ":-300",  // negative seed
      fields[0] + ":" + fields[1] + ":1500",  // seed above 1
      fields[0] + ":x:" + seed,               // field no number
      "5000:" + seed,                         // no character code
      tooMany,
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(unscrambleText(text).has_value()) << text.substr(0, 40);
  }
}

class ScramblerSettings : public ::testing::Test {
 protected:
  // The key is global; without this the later tests would scramble with the values of the last
  // settings file.
  void TearDown() override { forgetScramblerSettings(); }
};

TEST_F(ScramblerSettings, TheShippedFileHoldsTheBuiltInKey) {
  const std::filesystem::path shipped =
      std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share/supt/auxfiles/scrambler.xml";
  const std::filesystem::path target = scramblerSettingsPath();
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(shipped, target);
  // A different key is put in place first, so the comparisons below fail if the file was not
  // really read.
  scramblerKey = ScramblerKey{3, 0.5, 0.5, 1};
  EXPECT_TRUE(loadScramblerSettings());
  EXPECT_EQ(scramblerKey.stepMultiplier, kDefaultScramblerKey.stepMultiplier);
  EXPECT_EQ(scramblerKey.stepIncrement, kDefaultScramblerKey.stepIncrement);
  EXPECT_EQ(scramblerKey.fallbackState, kDefaultScramblerKey.fallbackState);
  EXPECT_EQ(scramblerKey.offsetScale, kDefaultScramblerKey.offsetScale);
  EXPECT_EQ(scramblerKeyProblem(kDefaultScramblerKey), "");
}

TEST_F(ScramblerSettings, ASettingsFileWithOtherValuesChangesTheOffsets) {
  const std::filesystem::path target = scramblerSettingsPath();
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target) << "<StepMultiplier> 41 </StepMultiplier>\r\n"
                           "<StepIncrement> 0.00007 </StepIncrement>\r\n"
                           "<FallbackState> 0.25 </FallbackState>\r\n"
                           "<OffsetScale> 10 </OffsetScale>\r\n";
  ASSERT_TRUE(loadScramblerSettings());
  setScrambleSeed(0.5);
  // Scrambling 0 leaves the offset alone: 20.5 + 0.00007 keeps the fraction 0.50007, which gives
  // 5.0007.
  EXPECT_DOUBLE_EQ(scrambleNumber(0), 0.50007 * 10) << "41 x 0.5 + 0.00007, fraction, times 10";
}

TEST_F(ScramblerSettings, UnusableValuesAreReportedAndTheBuiltInKeyStays) {
  const std::filesystem::path target = scramblerSettingsPath();
  std::filesystem::create_directories(target.parent_path());
  // Each text breaks one rule: a fallback of 0, a multiplier that is not whole, an increment with
  // six decimals and a missing increment. A whole multiplier and five decimals keep the states on
  // the 0.00001 grid.
  const char* files[] = {
      "<StepMultiplier> 41 </StepMultiplier><StepIncrement> 0.1 </StepIncrement>"
      "<FallbackState> 0 </FallbackState><OffsetScale> 10 </OffsetScale>",
      "<StepMultiplier> 4.5 </StepMultiplier><StepIncrement> 0.1 </StepIncrement>"
      "<FallbackState> 0.5 </FallbackState><OffsetScale> 10 </OffsetScale>",
      "<StepMultiplier> 41 </StepMultiplier><StepIncrement> 0.123456 </StepIncrement>"
      "<FallbackState> 0.5 </FallbackState><OffsetScale> 10 </OffsetScale>",
      "<StepMultiplier> 41 </StepMultiplier><FallbackState> 0.5 </FallbackState>",
  };
  for (const char* file : files) {
    std::ofstream(target, std::ios::trunc) << file;
    dialogs().expectMessage("Scrambler Settings", msgbox::kOk);
    EXPECT_FALSE(loadScramblerSettings()) << file;
    EXPECT_EQ(scramblerKey.stepMultiplier, kDefaultScramblerKey.stepMultiplier);
    EXPECT_EQ(scramblerKey.fallbackState, kDefaultScramblerKey.fallbackState);
  }
}

}  // namespace
}  // namespace farnolia
