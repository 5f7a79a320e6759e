// Placement on the display board: the fill check, the point keys, finishing, and a whole run
// from calibration through a Block placement to the done screen on the simulated boards.

#include "placement_on_sim.h"

#include <filesystem>

#include "pattern/flat_lines.h"
#include "placement_fixture.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "sewing/placement.h"
#include "shell/branding.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_trace.h"

namespace farnolia {
namespace {

TEST(FillCheck, ReplacesFillsTheMethodDoesNotAccept) {
  struct Case {
    const char* method;
    const char* fill;
    const char* result;
  };
  const Case cases[] = {
      {"One Point", "Block Corner", "Block Corner"}, {"One Point", "Fit", "Start Point"},
      {"Two Points", "Scale", "Scale"},               {"Two Points", "Fit", "Start Point"},
      {"Tilted Block", "Start Point", "Center"},      {"Block", "Stretch", "Stretch"},
      {"Four Points", "Border Only", "Center"},       {"Multi-Point", "Border Only", "Border Only"},
      {"Multi-Point", "Fit", "Center"},               {"", "Fit", "Fit"},
      {"block", "Start Point", "Start Point"},  // not one of the six: no check
  };
  for (const Case& c : cases) {
    SewParameters.placementMethod = c.method;
    SewParameters.fillMethod = c.fill;
    checkFillMethod();
    EXPECT_EQ(SewParameters.fillMethod, c.result) << c.method << " / " << c.fill;
  }
  SewParameters = SewSettings{};
}

TEST_F(PlacementOnSim, PointKeysMarkTheCarriageAsPointsOneToFour) {
  connectCalibrated(16);
  loadThreeSections();
  SewParameters.placementMethod = "Block";
  SewParameters.fillMethod = "Center";
  press(1);  // main screen: start the placement
  ASSERT_EQ(currentScreen, kPlacementMenuScreen);
  press(8);
  ASSERT_EQ(currentScreen, 40);
  const struct {
    int key;
    int point;
    double x, y;
  } marks[] = {{1, 1, 2, 3}, {5, 2, 10, 3}, {6, 3, 10, 9}, {2, 4, 2, 9}};
  for (const auto& m : marks) {
    carriageTo(m.x, m.y);
    press(m.key);
    EXPECT_EQ(placementPoint, m.point);
    EXPECT_NEAR(thePlotObject.markedPoints[m.point].x, m.x, 0.011) << m.key;
    EXPECT_NEAR(thePlotObject.markedPoints[m.point].y, m.y, 0.011) << m.key;
  }

  // A silent board: the point is not marked where the carriage was before.
  machine->motor().faults().silent = true;
  carriageTo(5, 5);
  press(1);
  EXPECT_NEAR(thePlotObject.markedPoints[1].x, 2, 0.011);
  machine->motor().faults().silent = false;

  press(8);
  EXPECT_EQ(currentScreen, kReadyScreen);
}

TEST_F(PlacementOnSim, PlacePatternWithoutAPatternStaysOnTheMenuAndSaysWhy) {
  connectCalibrated(16);
  clearFlatLines();
  loadktScreen(kMainScreen);
  press(1);
  EXPECT_EQ(currentScreen, kMainScreen);
  EXPECT_NE(machine->display().screen().footer.find(kNoPatternFooter), std::string::npos)
      << machine->display().screen().footer;
}

// A fresh program folder has no placement method: the fill keys and Place Pattern keep the menu
// and say what to do first; once a method is chosen, Place Pattern opens its point screen.
TEST_F(PlacementOnSim, FillAndPlaceKeysWithoutAMethodSayToChooseOneFirst) {
  connectCalibrated(16);
  loadThreeSections();
  SewParameters.placementMethod.clear();
  SewParameters.fillMethod.clear();
  press(1);
  ASSERT_EQ(currentScreen, kPlacementMenuScreen);
  for (int key : {2, 6, 8}) {
    SCOPED_TRACE(key);
    loadktScreen(kPlacementMenuScreen);
    ASSERT_EQ(machine->display().screen().footer.find(kChooseMethodFooter), std::string::npos);
    press(key);
    EXPECT_EQ(currentScreen, kPlacementMenuScreen);
    EXPECT_NE(machine->display().screen().footer.find(kChooseMethodFooter), std::string::npos)
        << machine->display().screen().footer;
  }
  SewParameters.placementMethod = "Block";
  press(8);
  EXPECT_EQ(currentScreen, pointScreenOf("Block"));
  SewParameters = SewSettings{};
}

TEST_F(PlacementOnSim, MultiPointBorderOnlyFinishesAtTheStartOnlyWithABorder) {
  connectCalibrated(16);
  loadThreeSections();
  SewParameters.placementMethod = "Multi-Point";
  SewParameters.fillMethod = "Border Only";
  SewParameters.ditchMargin = 0.5f;
  useShippedMachineList();
  thePlotObject.speedSelect = "Med";
  press(1);
  press(8);
  ASSERT_EQ(currentScreen, kMultiPointScreen);
  // Fewer than two points make no border: the point screen stays and nothing moves.
  struct Finish {
    int points;  // marked before the key
    int key;     // 8 finishes, 7 closes the outline first
  };
  const Finish tooFew[] = {{0, 8}, {0, 7}, {1, 8}, {1, 7}};
  for (const Finish& f : tooFew) {
    SCOPED_TRACE(std::to_string(f.points) + " points, key " + std::to_string(f.key));
    press(2);  // forget the points
    for (int k = 0; k < f.points; ++k) {
      carriageTo(3, 3);
      press(5);
    }
    machine->motor().clearLogs();
    press(f.key);
    EXPECT_EQ(currentScreen, kMultiPointScreen);
    EXPECT_NE(machine->display().screen().footer.find(kNoBorderFooter), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_TRUE(motorCommands("MOVE").empty());
  }
  const auto markFourPoints = [this] {
    switchMotorsOff();  // engaged by a way to the start: the carriage is pushed again
    runFor(100);
    press(2);
    for (const auto& [x, y] : {std::pair{3.0, 3.0}, {12.0, 3.0}, {12.0, 10.0}, {3.0, 10.0}}) {
      carriageTo(x, y);
      press(5);
    }
  };
  // A key stops the way to the start, as it is set up or on the way: the point screen stays,
  // and once the carriage stands its footer no longer says that the machine stops. The board's
  // replies turn late with the key (a damaged cable), so that the stop outlasts the burst of
  // presses the key began (whose end would put the footer back too). Too few points then still
  // say that they make no border.
  for (const bool onTheWay : {false, true}) {
    SCOPED_TRACE(onTheWay ? "a key on the way" : "a key as the way is set up");
    markFourPoints();
    const std::int64_t doneAt = tickCount();
    bool pressed = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const bool now = onTheWay ? machine->motor().moving() : tickCount() >= doneAt + 100;
      if (pressed || !now) return;
      pressed = true;
      machine->display().pressKey(3);
      machine->motor().faults().sendDelayMs = 600;
    });
    look.setEnabled(true);
    press(7);
    runFor(5000);
    machine->motor().faults().sendDelayMs = 0;
    look.setEnabled(false);
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_EQ(currentScreen, kMultiPointScreen);
    EXPECT_EQ(machine->display().screen().footer.find(kStoppingFooter), std::string::npos)
        << machine->display().screen().footer;
    press(2);
    press(8);
    EXPECT_NE(machine->display().screen().footer.find(kNoBorderFooter), std::string::npos)
        << machine->display().screen().footer;
  }
  markFourPoints();
  press(7);  // close the outline and go to the start of its border
  EXPECT_EQ(currentScreen, kAtStartScreen);
  EXPECT_GT(lastStitch, 0);
  runFor(30000);
  const std::array<std::int64_t, 2> at = machine->motor().motorCounters();
  EXPECT_EQ(at[0], sewStitchTable(1, 1));
  EXPECT_EQ(at[1], sewStitchTable(1, 2));
}

// Four Points with Stretch: a pattern margin of half the marked box or more is refused on the
// point screen, and finishing waits until the margin leaves room.
TEST_F(PlacementOnSim, FourPointsStretchRefusesAMarginThatLeavesNoRoom) {
  connectCalibrated(16);
  loadThreeSections();
  SewParameters.placementMethod = "Four Points";
  SewParameters.fillMethod = "Stretch";
  press(1);
  press(8);
  ASSERT_EQ(currentScreen, 42);
  // A 4 x 3 in box.
  for (const auto& [key, x, y] : {std::tuple{1, 2.0, 2.0}, {5, 6.0, 2.0}, {6, 6.0, 5.0},
                                  {2, 2.0, 5.0}}) {
    carriageTo(x, y);
    press(key);
  }
  struct Case {
    float margin;
    bool refused;
  };
  const Case cases[] = {{2.5f, true}, {1.5f, true}, {1.25f, false}, {-1, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    loadktScreen(42);
    SewParameters.setPatternMargin(c.margin);
    copySewParametersToPlot();
    press(2);  // mark point 4 again where it is: the placement is made anew
    const SimScreen& shown = machine->display().screen();
    EXPECT_EQ(shown.footer.find(kMarginTooLargeFooter) != std::string::npos, c.refused)
        << shown.footer;
    EXPECT_EQ(shown.backlight, c.refused ? 1 : 3);
    const plotArray& b = *thePlotObject.findArray("b");
    EXPECT_EQ(b.count == 0, c.refused);
    EXPECT_EQ(thePlotObject.findArray("stitches")->count == 0, c.refused);
    // Nothing is mirrored: what is placed stays the right way round inside the box's centre.
    if (!c.refused) {
      EXPECT_LT(b.entry(1).x1(), b.entry(1).x2());
    }
    press(8);
    EXPECT_EQ(currentScreen, c.refused ? 42 : kReadyScreen);
  }
}

// Calibrate, place a Block, go to the start, sew three sections with trims, stop by key, resume
// and finish on the done screen: every stitch sewn exactly once, no limit switch touched.
TEST_F(PlacementOnSim, WholeRunFromPlacementToTheDoneScreen) {
  connectCalibrated(22);
  placeBlock();
  ASSERT_EQ(currentScreen, kReadyScreen);
  press(6);  // the pattern, carriage to its start
  runFor(10000);
  ASSERT_EQ(currentScreen, kAtStartScreen);
  ASSERT_GT(lastStitch, 30);
  EXPECT_NE(machine->display().screen().footer.find("BOBBIN LEVEL = 7"), std::string::npos)
      << machine->display().screen().footer;
  machine->motor().clearLogs();

  Timer stopKey;
  stopKey.setInterval(20);
  stopKey.onTick([&] {
    if (machine->motor().sewnLog().size() < 20) return;
    stopKey.setEnabled(false);
    machine->display().pressKey(2);
  });
  stopKey.setEnabled(true);
  restartFromFirstStitch();  // key 8 of screen 57
  ASSERT_EQ(currentScreen, kStoppedScreen);
  const std::int32_t k = resumeStitch;
  EXPECT_GE(k, 20);
  press(7);
  for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
  EXPECT_EQ(currentScreen, kDoneScreen);

  runFor(60000);
  std::vector<std::string> expected;
  int trims = 0;
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    trims += sewStitchTable(i, 5) < 0;
    expected.push_back("sew " + std::to_string(sewStitchTable(i, 1)) + "," +
                       std::to_string(sewStitchTable(i, 2)) + " -> " +
                       std::to_string(sewStitchTable(i, 3)) + "," +
                       std::to_string(sewStitchTable(i, 4)));
  }
  // The stop stood the carriage part way along a stitch: its two pieces meet there.
  int joined = 0;
  const std::vector<std::string> sewn =
      sewnWithStopsJoined(machine->motor().sewnLog(), expected, &joined);
  EXPECT_LE(joined, 1);
  EXPECT_EQ(trims, 2);
  EXPECT_EQ(sewn, expected);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

TEST_F(PlacementOnSim, HeadThatDoesNotAnswerThePingIsAskedForUntilItDoes) {
  connectCalibrated(22);
  placeBlock();
  ASSERT_EQ(currentScreen, kReadyScreen);
  const char* prompt =
      "Sewing Machine not responding.  Are the cables connected properly and the Sewing "
      "Machine turned on?";
  struct Case {
    int answer;
    bool reset;
  };
  for (const Case& c : {Case{msgbox::kOk, false}, Case{msgbox::kCancel, true}}) {
    // The head's ping count wraps to 0 on the next ping: "not answered".
    machine->motor().head().pings = 255;
    dialogs().expectMessage(brandingTitle, c.answer, prompt);
    machine->motor().clearLogs();
    EXPECT_TRUE(sewingStartPosition());
    dialogs().verifyAndReset();
    const std::vector<std::string> pings = motorCommands("PING");
    EXPECT_EQ(pings.size(), c.reset ? 1u : 2u);
    EXPECT_EQ(motorCommands("PK RESET").size(), c.reset ? 1u : 0u);
  }
}

// Head 7, which the shipped machine settings file has no entry for: Trace Pattern and Sew
// Pattern of the ready screen are refused with a footer naming the head, the window names the
// file and the head, and nothing goes to the carriage.
TEST_F(PlacementOnSim, AHeadTheMachineSettingsLackIsNamedWithTheFile) {
  connectCalibrated(7);
  placeBlock();
  for (int key : {2, 6}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(currentScreen, kReadyScreen);
    machine->motor().clearLogs();
    dialogs().expectWarning("Cannot Sew");
    press(key);
    runFor(2000);
    ASSERT_FALSE(dialogs().asked().empty());
    const std::string prompt = dialogs().asked().back().prompt;
    dialogs().verifyAndReset();
    EXPECT_NE(prompt.find("supt/auxfiles/Machines.xml"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("head model 7:"), std::string::npos) << prompt;
    EXPECT_EQ(currentScreen, kReadyScreen);
    EXPECT_NE(machine->display().screen().footer.find("NO SPEEDS, HEAD 7"), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_TRUE(motorCommands("MOVE").empty());
  }
}

// The window saying why stands over the run's or the trace's screen, whose labels all read
// Stop: a key pressed at the machine meanwhile, once or twice, was pressed to stop. Nothing
// runs, so it stops nothing, and it goes no further once the ready screen is back: no trace or
// run is asked of the keys the ready screen puts where Stop stood.
TEST_F(PlacementOnSim, AKeyPressedWhileTheWindowSaysWhyActsNotAsTheScreenBackSays) {
  connectCalibrated(7);
  placeBlock();
  struct Case {
    int refused;
    std::vector<int> meanwhile;
  };
  for (const Case& c : {Case{6, {2}}, Case{6, {6, 6}}, Case{2, {6}}, Case{2, {2, 6}}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.refused << ", then " << c.meanwhile.size()
                                    << " keys, the first " << c.meanwhile.front());
    ASSERT_EQ(currentScreen, kReadyScreen);
    machine->motor().clearLogs();
    dialogs().expectWarning("Cannot Sew").whileShown([this, &c] {
      for (int key : c.meanwhile) {
        EXPECT_TRUE(machine->display().pressKey(key));
        runFor(300);
      }
    });
    press(c.refused);
    runFor(2000);
    EXPECT_EQ(dialogs().asked().size(), 1u);
    dialogs().verifyAndReset();
    EXPECT_EQ(currentScreen, kReadyScreen);
    EXPECT_NE(machine->display().screen().footer.find("NO SPEEDS, HEAD 7"), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_TRUE(motorCommands("MOVE").empty());
  }
}

}  // namespace
}  // namespace farnolia
