// A second key pressed on a point screen while the point key's reading of the carriage is under
// way (a quilter pressing "record point" twice, or Done right after it; on a busy computer the
// two reach the program together). The carriage stands throughout: the point is taken where it
// stands, since the board answered, and the second key then acts as its label on the screen
// says. No footer says the board did not answer, and nothing is taken as a stop. Where the board
// really leaves the reading unanswered, the point is refused and the second key does not act.

#include "placement_on_sim.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "sewing/placement.h"

namespace farnolia {
namespace {

class PlacementSecondKey : public PlacementOnSim {
 protected:
  // The link as the machine has it; the reader threads held now and then when `readerStallMs`.
  void onTheLinksTiming(std::uint64_t seed, std::int64_t readerStallMs) {
    SimLinkTiming timing = SimLinkTiming::realistic(seed);
    if (readerStallMs > 0) {
      timing.timedByReader = true;
      timing.readerStallOneIn = 3;
      timing.readerStallMs = readerStallMs;
    }
    machine->setLinkTiming(timing);
  }

  // On the point screen of `method` (with `fill`), the carriage pushed to (4, 5) in.
  void onThePointScreen(int model, const char* method, const char* fill) {
    ASSERT_NO_FATAL_FAILURE(connectCalibrated(model));
    loadThreeSections();
    useShippedMachineList();
    thePlotObject.speedSelect = "Med";
    SewParameters.placementMethod = method;
    SewParameters.fillMethod = fill;
    press(1);
    press(8);
    ASSERT_EQ(currentScreen, pointScreenOf(method));
    carriageTo(4, 5);
  }

  // Presses `first`, then `second` as the first key's question for the carriage goes out to
  // the board, whose answer comes `answerLateMs` late. False if no question went out.
  bool pressTheSecondKeyDuringTheReading(int first, int second, std::int64_t answerLateMs) {
    SimMotorBoard& motor = machine->motor();
    motor.clearLogs();
    if (answerLateMs > 0) {
      motor.faults().faultAnswerTo = "^RP";
      motor.faults().lateAnswerMs = answerLateMs;
    }
    bool pressed = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const std::vector<std::string>& commands = motor.commandLog();
      const bool asked = std::find(commands.begin(), commands.end(), "REPORT ENCODER POSITION") !=
                         commands.end();
      if (pressed || !asked) return;
      pressed = true;
      machine->display().pressKey(second);
    });
    look.setEnabled(true);
    EXPECT_TRUE(machine->display().pressKey(first));
    runFor(5000);
    look.setEnabled(false);
    motor.faults().faultAnswerTo.clear();
    motor.faults().lateAnswerMs = 0;
    return pressed;
  }

  // Watches the panel for a footer saying that the board did not answer, or that a press was
  // taken as a stop: the first one shown is kept in `seen`.
  void watchTheFooter(Timer& watch, std::string& seen) {
    watch.setInterval(1);
    watch.onTick([this, &seen] {
      const std::string footer = machine->display().screen().footer;
      for (const char* wrong : {kNoPositionFooter, kStopBurstFooter}) {
        if (seen.empty() && footer.find(wrong) != std::string::npos) seen = footer;
      }
    });
    watch.setEnabled(true);
  }
};

TEST_F(PlacementSecondKey, TheBoardsAnswerIsTakenAndTheSecondKeyActsAsLabelled) {
  enum class Then { pointAgain, anotherPoint, done, secondMultiPoint };
  struct Case {
    const char* what;
    int model;
    const char* method;
    const char* fill;
    int first;
    int second;
    Then then;
  };
  const Case cases[] = {
      {"Two Points, Start Point then Done", 16, "Two Points", "Start Point", 1, 8, Then::done},
      {"Two Points, Start Point twice", 7, "Two Points", "Start Point", 1, 1, Then::pointAgain},
      {"Block, Top Left twice", 22, "Block", "Center", 1, 1, Then::pointAgain},
      {"Block, Bottom Left then Top Right", 7, "Block", "Center", 2, 5, Then::anotherPoint},
      {"Block, Top Left then Done", 22, "Block", "Center", 1, 8, Then::done},
      {"Multi-Point, Add Point twice", 22, "Multi-Point", "Center", 5, 5,
       Then::secondMultiPoint},
      {"Multi-Point, Add Point then Done", 16, "Multi-Point", "Center", 5, 8, Then::done},
  };
  struct Link {
    const char* what;
    std::int64_t answerLateMs;
    std::int64_t readerStallMs;
  };
  const Link links[] = {
      {"an idle computer", 0, 0},
      {"the answer 150 ms late", 150, 0},
      {"the answer 700 ms late", 700, 0},
      {"the reader threads held up to 150 ms", 0, 150},
  };
  std::uint64_t seed = 20;
  for (const Case& c : cases) {
    for (const Link& link : links) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(c.model) +
                               ", " + link.what;
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(onThePointScreen(c.model, c.method, c.fill));
      const std::int16_t pointScreen = currentScreen;
      onTheLinksTiming(++seed, link.readerStallMs);
      runFor(500);
      std::string wrongFooter;
      Timer watch;
      watchTheFooter(watch, wrongFooter);
      ASSERT_TRUE(pressTheSecondKeyDuringTheReading(c.first, c.second, link.answerLateMs))
          << "the first key asked nothing";
      watch.setEnabled(false);
      EXPECT_EQ(wrongFooter, "");
      // The first key's point lies where the carriage stands (two corners of a Block marked
      // at one place are kept a twentieth of an inch apart).
      const double within = c.then == Then::anotherPoint ? 0.051 : 0.011;
      const std::int16_t firstPoint = std::string(c.method) == "Multi-Point"
                                          ? 1
                                          : pointNumberOfKey(static_cast<std::int16_t>(c.first));
      EXPECT_NEAR(thePlotObject.markedPoints[firstPoint].x, 4, within);
      EXPECT_NEAR(thePlotObject.markedPoints[firstPoint].y, 5, within);
      switch (c.then) {
        case Then::pointAgain:
          EXPECT_EQ(currentScreen, pointScreen);
          EXPECT_EQ(placementPointsMarked(), 2) << "the second press was not taken";
          break;
        case Then::anotherPoint: {
          EXPECT_EQ(currentScreen, pointScreen);
          const std::int16_t secondPoint = pointNumberOfKey(static_cast<std::int16_t>(c.second));
          EXPECT_NEAR(thePlotObject.markedPoints[secondPoint].x, 4, within);
          EXPECT_NEAR(thePlotObject.markedPoints[secondPoint].y, 5, within);
          EXPECT_EQ(placementPointsMarked(), 2);
          break;
        }
        case Then::secondMultiPoint:
          EXPECT_EQ(currentScreen, pointScreen);
          EXPECT_EQ(thePlotObject.markedPointCount, 2) << "the second press was not taken";
          break;
        case Then::done:
          EXPECT_EQ(currentScreen, kReadyScreen) << machine->display().screen().footer;
          break;
      }
      nextCase();
    }
  }
}

// The board never answers the point's reading: the point is refused with the reason, and the
// key pressed meanwhile to go on (Done, or the point again) does not act over it.
TEST_F(PlacementSecondKey, APointTheBoardLeftUnansweredIsRefusedAndTheSecondKeyDoesNotAct) {
  struct Case {
    const char* what;
    int model;
    const char* method;
    int first;
    int second;
  };
  const Case cases[] = {
      {"Block, Top Left then Done", 16, "Block", 1, 8},
      {"Multi-Point, Add Point twice", 22, "Multi-Point", 5, 5},
  };
  std::uint64_t seed = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(c.model));
    ASSERT_NO_FATAL_FAILURE(onThePointScreen(c.model, c.method, "Center"));
    const std::int16_t pointScreen = currentScreen;
    onTheLinksTiming(++seed, 0);
    machine->motor().faults().silent = true;
    ASSERT_TRUE(pressTheSecondKeyDuringTheReading(c.first, c.second, 0))
        << "the first key asked nothing";
    machine->motor().faults().silent = false;
    runFor(2000);
    EXPECT_EQ(currentScreen, pointScreen);
    EXPECT_NE(machine->display().screen().footer.find(kNoPositionFooter), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_EQ(placementPointsMarked(), 0);
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
