/*
 * Tests a set of small helpers: message box questions, the save reminder, progress display, number
 * entry, point geometry, text forms of fractions and waiting on the clock. Dialogs are answered
 * from a queue filled before the call, and what was asked can be inspected afterwards. Several
 * helpers keep state in globals, such as the progress step, the number entry request and the
 * quilt, so tests set or clear it themselves.
 */
#include "pattern/helpers.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pattern/frm_progress_splash.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "support/quilt_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

struct AskUserCase {
  const char* word1;
  const char* word2;
  const char* word3;
  int expectedStyle;
  int answer;
  const char* expectedWord;
};

TEST(AskUser, ButtonWordsChooseTheStyleAndTheAnswerComesBackAsAWord) {
  // Words are matched without regard to case or outer spaces, and the second button may come in
  // either the second or third place. The order still counts: "No", "Yes" matches no known set and
  // falls back to a plain OK box without an icon.
  const AskUserCase cases[] = {
      {" Yes", "", "NO ", msgbox::kYesNo | msgbox::kQuestion, msgbox::kNo, "no"},
      {"Yes", "No", "Cancel", msgbox::kYesNoCancel | msgbox::kQuestion, msgbox::kCancel, "cancel"},
      {"", "OK", "", msgbox::kOkOnly | msgbox::kInformation, msgbox::kOk, "ok"},
      {"OK", "Cancel", "", msgbox::kOkCancel | msgbox::kExclamation, msgbox::kCancel, "cancel"},
      {" ok", "", "CANCEL", msgbox::kOkCancel | msgbox::kExclamation, msgbox::kOk, "ok"},
      {"No", "Yes", "", msgbox::kOkOnly, msgbox::kOk, "ok"},
      {"Yes", "", "No", msgbox::kYesNo | msgbox::kQuestion, msgbox::kYes, "yes"},
  };
  for (const AskUserCase& c : cases) {
    SCOPED_TRACE(std::string(c.word1) + "|" + c.word2 + "|" + c.word3);
    dialogs().expectMessage("Title", c.answer, "Prompt");
    EXPECT_EQ(askUser("Title", "Prompt", c.word1, c.word2, c.word3), c.expectedWord);
    ASSERT_FALSE(dialogs().asked().empty());
    EXPECT_EQ(dialogs().asked().back().style, c.expectedStyle);
  }
}

TEST(AskUser, AnAnswerNoneOfTheFourWordsGivesEmptyText) {
  // Retry has no word of its own, so the result is empty text and not a guess at one of the
  // others.
  dialogs().expectMessage("T", msgbox::kRetry);
  EXPECT_EQ(askUser("T", "P", "", "", ""), "");
}

class SaveQuiltReminder : public ::testing::Test {
 protected:
  // The quilt is global; without this the placed block would still be there for later tests.
  void TearDown() override { forgetQuilt(); }
};

TEST_F(SaveQuiltReminder, EmptyQuiltReturnsZeroWithoutAsking) {
  EXPECT_EQ(saveQuiltReminder(), 0);
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(SaveQuiltReminder, AnswersDecideWhetherTheCallerGoesOn) {
  theQuilt.Columns = 2;
  theQuilt.Rows = 2;
  // One placed pattern gives the quilt something to lose, so the reminder now asks.
  blockGrid(1, 1).Pattern = "placed.tpf";
  struct Row {
    int answer;
    bool saveDialogCancelled;
    std::int32_t expected;
  };
  // "Yes" with a save that writes nothing (here: its dialog cancelled) must not let the caller
  // discard the quilt.
  const Row rows[] = {{msgbox::kYes, true, -1}, {msgbox::kNo, false, 0}, {msgbox::kCancel, false, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    dialogs().expectMessage("Save Quilt Reminder", row.answer);
    // An empty file name plays a cancelled save dialog.
    if (row.saveDialogCancelled) dialogs().expectSaveFile("");
    EXPECT_EQ(saveQuiltReminder(), row.expected);
  }
}

// Takes the place of a real progress bar and keeps every value shown, so that the number of
// updates can be checked as well as the last value.
struct RecordingBar {
  std::vector<int> shown;
  void setValue(int v) { shown.push_back(v); }
};

TEST(StepProgressBar, StepsFivePercentAtATimeAndFallsBackToZeroAt95) {
  // The next step is kept in a global between calls, so a run must begin with it at 0.
  progressStep = 0;
  RecordingBar bar;
  std::size_t shownBefore95 = 0;
  for (int value = 0; value < 100; ++value) {
    if (value == 95) shownBefore95 = bar.shown.size();
    stepProgressBar(bar, value, 100);
  }
  // Before value 95 the bar is updated at 0, 5, 10 and so on up to 90, which makes 19 updates. The
  // other calls show nothing.
  ASSERT_EQ(shownBefore95, 19u);
  for (int step = 0; step < 19; ++step) EXPECT_EQ(bar.shown[step], 5 * step) << step;
  ASSERT_GE(bar.shown.size(), 20u);
  EXPECT_EQ(bar.shown[19], 0) << "the call with value 95 resets the bar";
}

TEST(StepProgressBar, AJumpInTheRatioAdvancesOneStepOnly) {
  progressStep = 0;
  RecordingBar bar;
  // The first call shows 0 and moves the step to 0.05. The second shows 5 and moves it to 0.1,
  // although the ratio has already reached 0.5.
  stepProgressBar(bar, 10, 100);
  stepProgressBar(bar, 50, 100);
  EXPECT_EQ(bar.shown, (std::vector<int>{0, 5}));
  EXPECT_FLOAT_EQ(progressStep, 0.1f);
  stepProgressBar(bar, 3, 0);  // no maximum: reset instead of dividing
  EXPECT_EQ(bar.shown.back(), 0);
  EXPECT_EQ(progressStep, 0.0f);
}

TEST(AskNumber, ReturnsTheAcceptedNumberOrTheDefault) {
  // The window is a replaceable function that talks to askNumber through the shared request. An
  // old answer must be gone before it opens, or cancelling would return the previous number
  // instead of the default.
  showNumberEntryWindow = [] {
    EXPECT_FALSE(numberEntryRequest.enteredValue.has_value());
    EXPECT_EQ(numberEntryRequest.minimum, 1);
    EXPECT_EQ(numberEntryRequest.maximum, 50);
    EXPECT_EQ(numberEntryRequest.integerOnly, 1);
    numberEntryRequest.enteredValue = 12.0;
  };
  EXPECT_EQ(askNumber(5, 1, 50, 1), 12.0);

  showNumberEntryWindow = [] {};  // cancelled
  EXPECT_EQ(askNumber(5, 1, 50, 1), 5.0);

  showNumberEntryWindow = nullptr;  // no window: nothing entered
  EXPECT_EQ(askNumber(7.5, 0, 10, 0), 7.5);
}

TEST(PointGeometry, GetAngleCoversEveryQuadrantAndTheAxes) {
  struct Case { double x2, y2; float degrees; };
  // Angles run from 0 up to 360, counterclockwise with y pointing up, so (0, -1) gives 270 and not
  // -90. Two equal points give 0.
  const Case cases[] = {
      {0, 0, 0}, {0, 1, 90}, {0, -1, 270}, {-1, 0, 180}, {1, 0, 0},
      {1, -1, 315}, {-1, 1, 135}, {-1, -1, 225}, {1, 1, 45},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(getAngle(0, 0, c.x2, c.y2), c.degrees) << c.x2 << "," << c.y2;
  }
  // The slope 1/2 has an angle of about 26.565 degrees. The second call moves both points by 10
  // and must give the same.
  EXPECT_NEAR(getAngle(0, 0, 2, 1), 26.565, 0.001);
  EXPECT_NEAR(getAngle(10, 10, 12, 11), 26.565, 0.001);
}

TEST(PointGeometry, DistanceAndRotation) {
  EXPECT_EQ(getDistance(0, 0, 3, 4), 5.0f);
  double x = 1, y = 0;
  rotateByDegrees(x, y, 90);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, 1, 1e-9);
  // The same helper also turns float coordinates in place.
  float fx = 0, fy = 2;
  rotateByDegrees(fx, fy, 180);
  EXPECT_NEAR(fx, 0, 1e-5);
  EXPECT_NEAR(fy, -2, 1e-6);
}

// The sign tells a hit from a miss and the size is a distance. A point too far from the line gives
// minus its distance from the line, so (14, 3) gives -3. A point near the line but past an end
// gives minus its distance to that end: (14, 0.5) is 4 along and 0.5 across, hence the root of
// 16.25.
TEST(PointGeometry, DistanceFromLineIsNonNegativeOnlyForHits) {
  struct Case { double x, y; double expected; const char* what; };
  // Segment (0, 0)-(10, 0), tolerance 1.
  const Case cases[] = {
      {0, 0, 0, "exactly at the first end"},
      {10, 0.5, 0.5, "within tolerance of the second end"},
      {5, 0.5, 0.5, "beside the middle, within tolerance"},
      {5, 3, -3, "beside the middle, too far"},
      {15, 0, -5, "on the line past the second end"},
      {-4, 0, -4, "on the line before the first end"},
      {14, 0.5, -std::sqrt(16.25), "near the line past the end"},
      {14, 3, -3, "beside the line past the end, too far"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(distanceFromLine(c.x, c.y, 0, 0, 10, 0, 1), c.expected, 1e-5) << c.what;
  }
  // A sloping segment: the point on its line beyond an end is a miss too.
  EXPECT_NEAR(distanceFromLine(20, 20, 0, 0, 10, 10, 1), -std::sqrt(200.0), 1e-4);
  // The point is 1 above the diagonal, which is the root of 0.5, about 0.71, measured squarely to
  // it, and so within the tolerance of 1.
  EXPECT_NEAR(distanceFromLine(5, 6, 0, 0, 10, 10, 1), std::sqrt(0.5), 1e-4);
}

TEST(SmallHelpers, IsOddRoundsHalfToEven) {
  EXPECT_EQ(isOdd(3), 1);
  EXPECT_EQ(isOdd(2.5), 0);
  // 3.5 rounds to 4 and 2.5 to 2, so both count as even.
  EXPECT_EQ(isOdd(3.5), 0);
  EXPECT_EQ(isOdd(-3), 1);
  // This value does not fit in 32 bits, yet a double holds it exactly, so its last digit still
  // decides.
  EXPECT_EQ(isOdd(1e12 + 1), 1);
}

TEST(SmallHelpers, FormatEighths) {
  struct Case { double value; const char* text; };
  // A leading space takes the place of the minus sign, except for plain 0. The value is not
  // rounded to the nearest eighth: 1.12499 is close enough to 1 1/8, but 2.3 loses its fraction
  // and 0.3 leaves just the space.
  const Case cases[] = {
      {-1.375, "-1 3/8"}, {1.375, " 1 3/8"}, {0.5, " 1/2"},  {-0.25, "-1/4"},
      {2, " 2"},          {2.3, " 2"},       {0.3, " "},     {0, "0"},
      {1.12499, " 1 1/8"}, {0.875, " 7/8"},  {12.125, " 12 1/8"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatEighths(c.value), c.text) << c.value;
}

TEST(SmallHelpers, ParseFraction) {
  struct Case { const char* text; double value; };
  // Text that cannot be read and a zero divisor both give 0, so the result alone does not show
  // whether the input was valid. The minus sign covers the whole number and the fraction: "-1 1/2"
  // is -1.5, not -0.5.
  const Case cases[] = {
      {"1 1/2", 1.5}, {"3/8", 0.375}, {"2", 2},  {"0", 0}, {"", 0},
      {"1 3/8", 1.375}, {"abc", 0}, {"1/0", 0}, {"-1 1/2", -1.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseFraction(c.text), c.value) << c.text;
  // Round trip of what formatEighths writes, once trimmed.
  EXPECT_DOUBLE_EQ(parseFraction("12 1/8"), 12.125);
}

TEST(SmallHelpers, FractionTextIsWhatParseFractionReadsWhole) {
  struct Case { const char* text; bool fraction; };
  // Stricter than parseFraction, which gives 0 for "abc" and "0" alike. Outer and repeated spaces
  // and fractions above 1 are accepted; signs, units, a decimal beside a fraction and zero
  // divisors are not.
  const Case cases[] = {
      {"2", true},     {" 1 3/8", true}, {"3/8 ", true},  {"0.5", true},   {".5", true},
      {"0", true},     {"1  1/2", true}, {"10/8", true},  {"", false},     {"  ", false},
      {"1/0", false},  {"1/", false},    {"/8", false},   {"abc", false},  {"1 2", false},
      {"-1", false},   {"2in", false},   {"1.5 1/2", false}, {"1 1/2/3", false},
      {"1/2.5", false}, {".", false},    {"1 0/00", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isFractionText(c.text), c.fraction) << "[" << c.text << "]";
}

TEST(SmallHelpers, ClampStepAppliesTheMaximumLast) {
  EXPECT_EQ(clampStep(9.5f, 0, 10, 1), 10.0f);
  EXPECT_EQ(clampStep(0.5f, 0, 10, -1), 0.0f);
  EXPECT_EQ(clampStep(4, 0, 10, 1), 5.0f);
  // 4 + 1 = 5 is raised to the minimum 8 and then cut to the maximum 6, so the maximum wins when
  // the limits cross.
  EXPECT_EQ(clampStep(4, 8, 6, 1), 6.0f);
}

TEST(SmallHelpers, BlankOutChar) {
  // Each match becomes a space and the ends are trimmed afterwards, so quotes at the ends vanish
  // while those in the middle leave a gap.
  EXPECT_EQ(blankOutChar("  \"12.5\"  ", "\""), "12.5");
  EXPECT_EQ(blankOutChar("a\"b\"c", "\""), "a b c");
  EXPECT_EQ(blankOutChar(" \"x\" ", "\"\""), "\"x\"");  // two characters match nothing
  EXPECT_EQ(blankOutChar("Quilt", "q"), "Quilt");        // case-sensitive
  // The accented letter takes two bytes in UTF-8 but counts as one character, so it is matched,
  // unlike the pair of quotes above.
  EXPECT_EQ(blankOutChar("\xC3\xA9t\xC3\xA9", "\xC3\xA9"), "t");
}

TEST(ProgressSplash, ShowsTheMessageOverABarOfTwentyUntilClosed) {
  showProgressSplash("Creating New Pattern Thumbnails..");
  frmProgressSplash* splash = progressSplash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->lblMessage->text(), "Creating New Pattern Thumbnails..");
  EXPECT_EQ(splash->prgBar->minimum(), 0);
  EXPECT_EQ(splash->prgBar->maximum(), 20);
  EXPECT_EQ(splash->prgBar->value(), 0);
  closeProgressSplash();
  // Closing also clears the pointer, so a later call to progressSplash gives null instead of a
  // closed window.
  EXPECT_EQ(progressSplash(), nullptr);
}

class WaitUntilTick : public FakeClockTest {};

TEST_F(WaitUntilTick, PumpsOnceForAPastTargetAndRunsTimersWhileWaiting) {
  // Even when the target has passed, one round of events runs, and that moves the clock on
  // slightly.
  const std::int64_t start = tickCount();
  waitUntilTick(start - 100);
  EXPECT_GT(tickCount(), start) << "events were pumped once";
  EXPECT_LE(tickCount(), start + 2);

  int fired = 0;
  Timer timer;
  timer.setSingleShot(true);
  timer.setInterval(20);
  timer.onTick([&] { ++fired; });
  timer.setEnabled(true);
  // The wait of 50 is longer than the timer's 20, so the timer has to fire inside it; being
  // single-shot, it fires once.
  const std::int64_t target = tickCount() + 50;
  waitUntilTick(target);
  EXPECT_GE(tickCount(), target);
  EXPECT_EQ(fired, 1);
}

TEST_F(WaitUntilTick, ReadsTheTargetAgainOnEveryPass) {
  const std::int64_t start = tickCount();
  std::int64_t target = start + 1000;
  Timer timer;
  timer.setSingleShot(true);
  timer.setInterval(10);
  // The handler changes the same variable that was passed to waitUntilTick. The wait ends soon
  // after tick 10 because the function looks at the caller's variable on each pass; with a copy it
  // would run for the full 1000.
  timer.onTick([&] { target = tickCount(); });  // a handler shortens the wait
  timer.setEnabled(true);
  waitUntilTick(target);
  EXPECT_LT(tickCount(), start + 100);
}

}  // namespace
}  // namespace farnolia
