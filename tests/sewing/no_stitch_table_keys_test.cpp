// The keys of the stopped and resume-point screens (and Nearest Stitch of Motors Off) once the
// stitch table could not be made: each says again why there is none, the screen stays, and
// nothing moves or engages. Two placements lead there with two corners marked at one place,
// the carriage not moved between the keys.

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "placement_on_sim.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "support/panel_screens.h"

namespace farnolia {
namespace {


class NoStitchTableOnSim : public PlacementOnSim {
 public:
  void startPlacing(const char* method, const char* fill) {
    loadThreeSections();
    useShippedMachineList();
    thePlotObject.speedSelect = "Med";
    SewParameters.placementMethod = method;
    SewParameters.fillMethod = fill;
    SewParameters.ditchMargin = 0;
    press(1);
    press(8);
  }
  // A Block whose points 2 and 3 were marked where the carriage stood for both: the corners
  // kept apart put point 1 just left of the area's edge, which the pattern (in the middle)
  // does not reach but the ditch border (the block's outline) does. Sew Border is refused.
  void blockBorderOutOfTheArea() {
    startPlacing("Block", "Center");
    ASSERT_EQ(currentScreen, 40);
    carriageTo(10, 5);
    press(5);
    press(6);
    press(8);
    ASSERT_EQ(currentScreen, kReadyScreen);
    press(5);  // the ditch border, carriage to its start
  }
  // A Tilted Block whose base corners (points 3 and 4) were marked at one place (there, as a
  // run met it): the block is left a rounding's width, into which Fit shrinks the pattern to a
  // point. Sew Pattern is refused.
  void tiltedBlockOfNoWidth() {
    startPlacing("Tilted Block", "Fit");
    ASSERT_EQ(currentScreen, 41);
    carriageTo(1.17, 5.86);
    press(6);
    press(2);
    press(8);
    ASSERT_EQ(currentScreen, kReadyScreen);
    press(6);  // the pattern, carriage to its start
  }

 protected:
  std::string footer() const {
    std::string text = machine->display().screen().footer;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
};

TEST_F(NoStitchTableOnSim, EveryKeyThatNeedsTheTableSaysWhyThereIsNone) {
  struct Case {
    const char* name;
    std::function<void(NoStitchTableOnSim&)> place;
    const char* why;
  };
  const Case cases[] = {
      {"border out of the area", &NoStitchTableOnSim::blockBorderOutOfTheArea,
       "OUT OF SAFETY AREA"},
      {"block of no width", &NoStitchTableOnSim::tiltedBlockOfNoWidth, "NO STITCHES"},
  };
  // The keys in the order a quilter meets them from the stopped screen; the screen each is
  // pressed on, and the screen it leads to when it does not need the table.
  const std::tuple<int, std::int16_t, std::int16_t> keys[] = {
      {7, kStoppedScreen, kNoScreen},        {8, kStoppedScreen, kNoScreen},
      {1, kStoppedScreen, kResumePointScreen}, {8, kResumePointScreen, kNoScreen},
      {5, kResumePointScreen, kNoScreen},    {6, kResumePointScreen, kNoScreen},
      {1, kResumePointScreen, kNoScreen},    {2, kResumePointScreen, kNoScreen},
      {4, kResumePointScreen, kStoppedScreen}, {5, kStoppedScreen, kMotorsOffScreen},
      {8, kMotorsOffScreen, kNoScreen},
  };
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place(*this);
    ASSERT_EQ(currentScreen, kReadyScreen);
    ASSERT_EQ(lastStitch, 0);
    ASSERT_NE(footer().find(c.why), std::string::npos) << footer();
    // From the done screen (the table refused by Sew Again or Sew Border there) by More, Back.
    loadktScreen(kDoneScreen);
    press(5);
    ASSERT_EQ(currentScreen, kDoneOptionsScreen);
    press(4);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    for (const auto& [key, on, next] : keys) {
      SCOPED_TRACE("key " + std::to_string(key) + " on screen " + std::to_string(on));
      ASSERT_EQ(currentScreen, on);
      if (next != kNoScreen) {
        press(key);
        continue;
      }
      frontPanel.changeFooterText("");
      runFor(200);
      machine->motor().clearLogs();
      press(key);
      EXPECT_EQ(currentScreen, on);
      EXPECT_NE(footer().find(c.why), std::string::npos) << footer();
      EXPECT_EQ(machine->display().screen().backlight, 1);  // red
      EXPECT_TRUE(motorCommands("ENGAGE").empty());
      EXPECT_TRUE(motorCommands("MOVE").empty());
    }
    press(4);  // Motors Off: back to the stopped screen
    press(4);  // the placement menu
    ASSERT_EQ(currentScreen, kPlacementMenuScreen);
    loadktScreen(kMainScreen);
  }
}

}  // namespace
}  // namespace farnolia
