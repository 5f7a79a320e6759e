// What the ready screen shows is what is sewn: every placement method and fill finished on its
// point screen with and without its points, on the simulated boards, driven from the display
// board's keys; and no run starts with stitches the sewable area cut.

#include "placement_on_sim.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_keys.h"
#include "machinewindow/machine_busy.h"
#include "sewing/placement.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "support/sewn_piece.h"

namespace farnolia {
namespace {

struct Mark {
  int key;
  double x, y;  // inches from the calibrated origin
};

struct Finish {
  const char* what;
  int methodKey;       // on the method screen
  int fillKey;         // on the method's fill screen (8: keep the fill stored)
  std::vector<Mark> marks;
  int doneKey;         // 8 Done; 7 closes a Multi-Point outline first
  double centreX, centreY;  // of the placed pattern; unused when refused
  const char* refusal;      // the footer when the point screen stays; nullptr: ready
};

class PlacementAsSewn : public PlacementOnSim {
 protected:
  void SetUp() override {
    PlacementOnSim::SetUp();
    installPanelKeys();
    setSafetyStateView({[this](bool shown) { warningShown = shown; }, {}});
  }
  void TearDown() override {
    setSafetyStateView({});
    machineOutputExtents = {};
    placementPoint = 0;
    cornerOffset = {};
    PlacementOnSim::TearDown();
  }

  // An open zigzag from (11, 8) to (19, 8): its box is 8 x 2 in about (15, 9), well inside
  // the 27.3 x 19.1 in area; its start and end lie level, so that Two Points' default points
  // do not turn it. A lone pattern's output area: the 8 in square about its centre.
  static void loadZigzag() {
    clearFlatLines();
    const double xs[] = {11, 13, 15, 17, 19};
    const double ys[] = {8, 10, 8, 10, 8};
    for (int k = 0; k < 4; ++k) addFlatLine(xs[k], ys[k], xs[k + 1], ys[k + 1], 7);
    machineOutputExtents = {4, 4, 8, 8};
  }

  // One stitch, 0.08 in along X about (15, 9).
  static void loadLoneStitch() {
    clearFlatLines();
    addFlatLine(15, 9, 15.08, 9, 7);
    machineOutputExtents = {4, 4, 8, 8};
  }

  void ready() {
    useShippedMachineList();
    thePlotObject.speedSelect = "Med";
    SewParameters.tieOffs = 0;
    SewParameters.TrimPause = 0;
    autoTrimCut = 0;
  }

  // Head 22 with the zigzag, on the link's own timing.
  void zigzagOnTheLink() {
    connectCalibrated(22);
    loadZigzag();
    ready();
    machine->setLinkTiming(SimLinkTiming::realistic(22));
  }

  // From the main screen: the method chosen with the Center fill stored, then the fill key,
  // the marks and the finishing key.
  void finish(const Finish& f) {
    disableMotors();  // as the done screen's Main Menu key leaves them: pushed by hand
    loadktScreen(kMainScreen);
    SewParameters.placementMethod = "One Point";
    SewParameters.fillMethod = "Center";
    press(1);  // the placement menu
    press(1);  // the method screen
    press(f.methodKey);
    ASSERT_EQ(currentScreen, fillScreenOf(SewParameters.placementMethod));
    press(f.fillKey);
    ASSERT_EQ(currentScreen, pointScreenOf(SewParameters.placementMethod));
    for (const Mark& m : f.marks) {
      carriageTo(m.x, m.y);
      press(m.key);
    }
    press(f.doneKey);
  }

  const SimScreen& screen() { return machine->display().screen(); }

  // The stitches the board sewed, as table rows (one of no length is not sewn).
  CountRows sewn() {
    CountRows rows;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (const std::optional<SewnPiece> piece = sewnPiece(line)) {
        rows.push_back({piece->x1, piece->y1, piece->x2, piece->y2});
      }
    }
    return rows;
  }
  static CountRows withLength(CountRows rows) {
    std::erase_if(rows, [](const auto& r) { return r[0] == r[2] && r[1] == r[3]; });
    return rows;
  }

  // Sews from the at-start screen to the done screen.
  void sewToTheEnd() {
    machine->motor().clearLogs();
    press(8);
    for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
    runFor(5000);
  }

  bool warningShown = false;
};

// Each finished without its points (a default for every point the method states one for) and
// with them: the ready screen shows the placement, checked, that Sew Pattern sews stitch for
// stitch; the done screen finds it within the area, and Sew Again sews it once more. A method
// short of a point it has no default for, or a placement out of the area, keeps its point
// screen with the reason.
TEST_F(PlacementAsSewn, WhatTheReadyScreenShowsIsWhatIsSewn) {
  connectCalibrated(22);
  loadZigzag();
  ready();
  const Finish finishes[] = {
      {"one point, center, no point", 1, 5, {}, 8, 15, 9, nullptr},
      {"one point, start point chosen after the method", 1, 1, {}, 8, 15, 9, nullptr},
      {"one point, end point marked", 1, 2, {{1, 10, 6}}, 8, 6, 7, nullptr},
      {"one point, block corner, no corner", 1, 6, {}, 8, 0, 0, kMarkCornerFooter},
      {"one point, block corner marked", 1, 6, {{1, 4, 4}}, 8, 8, 8, nullptr},
      {"one point, center marked near the edge", 1, 5, {{1, 2, 2}}, 8, 0, 0, "OUT OF SAFETY AREA"},
      {"two points, center, no points", 2, 5, {}, 8, 15, 10, nullptr},
      {"two points, start point marked", 2, 1, {{1, 5, 4}, {5, 5, 9}}, 8, 4, 8, nullptr},
      {"block, center, no points", 3, 1, {}, 8, 15, 9, nullptr},
      {"block, stretch marked", 3, 2, {{1, 2, 12}, {6, 6, 16}}, 8, 4, 14, nullptr},
      {"tilted block, center, no points", 5, 1, {}, 8, 15, 9, nullptr},
      {"tilted block, fit marked", 5, 5, {{2, 4, 14}, {6, 12, 14}, {1, 4, 10}}, 8, 8, 12, nullptr},
      {"four points, center, no points", 6, 1, {}, 8, 15, 9, nullptr},
      {"four points, fit, no points", 6, 5, {}, 8, 15, 9, nullptr},
      {"multi-point, center, no point", 7, 1, {}, 8, 0, 0, kAddPointFooter},
      {"multi-point, center, outline closed", 7, 1, {{5, 4, 4}, {5, 8, 4}, {5, 8, 8}}, 7,
       20.0 / 3, 16.0 / 3, nullptr},
  };
  for (const Finish& f : finishes) {
    SCOPED_TRACE(f.what);
    ASSERT_NO_FATAL_FAILURE(finish(f));
    if (f.refusal != nullptr) {
      EXPECT_EQ(currentScreen, pointScreenOf(SewParameters.placementMethod));
      EXPECT_EQ(screen().footer.find(f.refusal), 0u) << screen().footer;
      EXPECT_EQ(screen().backlight, 1);
      continue;
    }
    ASSERT_EQ(currentScreen, kReadyScreen) << screen().footer;
    EXPECT_FALSE(warningShown);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
    double centreX = 0, centreY = 0, w = 0, h = 0;
    thePlotObject.GetExtents("b", x1, y1, x2, y2, minX, minY, maxX, maxY, centreX, centreY, w, h);
    EXPECT_NEAR(centreX, f.centreX, 0.01);
    EXPECT_NEAR(centreY, f.centreY, 0.01);
    const auto shown = placedStitchCounts();
    ASSERT_GT(shown.size(), 20u);

    press(6);  // Sew Pattern: the carriage to the start
    ASSERT_EQ(currentScreen, kAtStartScreen) << screen().footer;
    const auto table = stitchTableRows();
    EXPECT_EQ(table, shown);
    sewToTheEnd();
    ASSERT_EQ(currentScreen, kDoneScreen) << screen().footer;
    EXPECT_EQ(sewn(), withLength(table)) << "sewn off the placed pattern";
    EXPECT_EQ(screen().footer.find("OUT OF SAFETY AREA"), std::string::npos) << screen().footer;
    EXPECT_NE(screen().backlight, 1);
    EXPECT_FALSE(warningShown);
    EXPECT_EQ(placedStitchCounts(), shown) << "redrawn elsewhere after the run";

    press(8);  // Sew Again
    ASSERT_EQ(currentScreen, kAtStartScreen) << screen().footer;
    EXPECT_EQ(stitchTableRows(), table);
    sewToTheEnd();
    EXPECT_EQ(currentScreen, kDoneScreen) << screen().footer;
    EXPECT_EQ(sewn(), withLength(table));
  }
}

// Sew Again, Sew Pattern and Sew Border with stitches the sewable area cut (a Block marked
// partly off the area, its keys pressed as if the placement had been finished): no table,
// nothing moves, the screen stays red with the safety footer and the warning, and the key can
// be pressed again; the same keys start a run once the stitches lie inside.
TEST_F(PlacementAsSewn, NoRunStartsWithStitchesTheAreaCut) {
  connectCalibrated(22);
  ready();
  struct Start {
    const char* what;
    std::int16_t screen;
    int key;
    bool cut;
  };
  const Start starts[] = {
      {"sew again, cut", kDoneScreen, 8, true},     {"sew again, inside", kDoneScreen, 8, false},
      {"sew pattern, cut", kReadyScreen, 6, true},  {"sew pattern, inside", kReadyScreen, 6, false},
      {"sew border, cut", kReadyScreen, 5, true},   {"sew border, inside", kReadyScreen, 5, false},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.what);
    disableMotors();
    loadZigzag();
    SewParameters.placementMethod = "Block";
    SewParameters.fillMethod = "Center";
    SewParameters.ditchMargin = 0.5f;
    loadktScreen(kMainScreen);
    press(1);
    press(8);
    // A 10 x 4 in block; cut, it reaches 2 in past the area's left edge.
    const double left = s.cut ? -2 : 10;
    for (const Mark& m : {Mark{1, left, 7}, Mark{6, left + 10, 11}}) {
      carriageTo(m.x, m.y);
      press(m.key);
    }
    loadktScreen(s.screen);
    machine->motor().clearLogs();
    warningShown = false;
    press(s.key);
    EXPECT_EQ(currentScreen, s.cut ? s.screen : kAtStartScreen) << screen().footer;
    if (!s.cut) continue;
    EXPECT_EQ(lastStitch, 0);
    EXPECT_TRUE(motorCommands("MOVE").empty());
    EXPECT_EQ(screen().backlight, 1);
    EXPECT_EQ(screen().footer.find("OUT OF SAFETY AREA"), 0u) << screen().footer;
    EXPECT_TRUE(warningShown);
    EXPECT_EQ(frontPanel.buttonEnable(s.key), "1") << "the key cannot try again";
  }
}

// Going to the start from a key of the done screen (Sew Again, Sew Border) or the ready screen
// (Sew Pattern), on the link's own timing, the carriage pushed away first: while it moves the
// footer says it goes to the start, and the at-start screen follows. Stopped on the way by a
// key, the screen it was asked from stands with the footer of its screen file and the key
// starts it again; Resume from the stopped screen then sews the new run from its first stitch.
TEST_F(PlacementAsSewn, GoingToTheStartSaysSoWhileTheCarriageMoves) {
  zigzagOnTheLink();
  struct Start {
    const char* what;
    std::int16_t screen;
    int key;
    bool stopOnTheWay;
    bool thenResume;  // from the stopped screen of the done options (keys 5, 4)
    bool loneStitch;  // a pattern of one stitch, its first and its last
  };
  const Start starts[] = {
      {"sew again", kDoneScreen, 8, false, false, false},
      {"sew again, stopped on the way", kDoneScreen, 8, true, false, false},
      {"sew again, stopped on the way, then Resume", kDoneScreen, 8, true, true, false},
      {"one stitch: sew again, stopped on the way, then Resume", kDoneScreen, 8, true, true, true},
      {"sew border of the done screen", kDoneScreen, 7, false, false, false},
      {"sew pattern, stopped on the way", kReadyScreen, 6, true, false, false},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.what);
    if (s.loneStitch) loadLoneStitch();
    ASSERT_NO_FATAL_FAILURE(finish({"block, center, no points", 3, 1, {}, 8, 0, 0, nullptr}));
    ASSERT_EQ(currentScreen, kReadyScreen) << screen().footer;
    if (s.screen == kDoneScreen) {
      press(6);
      sewToTheEnd();
      ASSERT_EQ(currentScreen, kDoneScreen) << screen().footer;
    }
    disableMotors();
    carriageTo(24, 16);
    std::vector<std::string> footersWhileMoving;
    bool stopPressed = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      machine->display().advance();
      if (!machine->motor().moving()) return;
      footersWhileMoving.push_back(screen().footer);
      if (s.stopOnTheWay && !stopPressed && footersWhileMoving.size() > 300) {
        stopPressed = machine->display().pressKey(1);
      }
    });
    look.setEnabled(true);
    press(s.key);
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    runFor(1000);
    look.setEnabled(false);
    ASSERT_GT(footersWhileMoving.size(), 300u);
    // The display shows its text in capitals.
    const auto shows = [](const std::string& footer, std::string text) {
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return footer.find(text) == 0;
    };
    std::size_t other = 0;
    for (const std::string& footer : footersWhileMoving) other += !shows(footer, kGoingToStartFooter);
    EXPECT_EQ(other, 0u) << "moving under another footer: " << footersWhileMoving.front();
    if (!s.stopOnTheWay) {
      EXPECT_EQ(currentScreen, kAtStartScreen) << screen().footer;
      continue;
    }
    ASSERT_TRUE(stopPressed);
    EXPECT_EQ(currentScreen, s.screen);
    EXPECT_TRUE(shows(screen().footer, frontPanel.footerText)) << screen().footer;
    EXPECT_EQ(frontPanel.buttonEnable(s.key), "1");
    if (s.thenResume) {
      // The new run was begun: Resume sews the pattern again from its first stitch.
      press(5);
      press(4);
      ASSERT_EQ(currentScreen, kStoppedScreen);
      machine->motor().clearLogs();
      press(7);
      for (int i = 0; i < 600 && currentScreen == kSewingScreen; ++i) runFor(100);
      runFor(5000);
      EXPECT_EQ(currentScreen, kDoneScreen) << screen().footer;
      std::vector<std::string> sewn;
      for (const std::string& line : machine->motor().sewnLog()) {
        if (line.rfind("sew ", 0) == 0) sewn.push_back(line);
      }
      ASSERT_FALSE(sewn.empty());
      const std::string stitchOneFrom = "sew " + std::to_string(sewStitchTable(1, 1)) + "," +
                                        std::to_string(sewStitchTable(1, 2)) + " -> ";
      EXPECT_EQ(sewn.front().rfind(stitchOneFrom, 0), 0u) << sewn.front();
      EXPECT_GE(sewn.size(), static_cast<std::size_t>(lastStitch));
      if (s.loneStitch) {
        EXPECT_EQ(lastStitch, 1);
        loadZigzag();
      }
      continue;
    }
    press(s.key);
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    EXPECT_EQ(currentScreen, kAtStartScreen) << screen().footer;
  }
}

// A key pressed 100-500 ms after Sew Pattern, as the ready screen's labels turn to Stop and
// before the carriage has gone anywhere, heads 16 and 22 on the link's timing: it is the jog's
// stop. The footer says the machine stops within 0.3 s of the press, the carriage never leaves
// the place it was pushed to, and the ready screen stays.
TEST_F(PlacementAsSewn, AStopRightAfterSewPatternIsShownWithin300Ms) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  for (const int model : {16, 22}) {
    for (const std::int64_t afterMs : {100, 300, 500}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", stop " + std::to_string(afterMs) +
                   " ms after Sew Pattern");
      connectCalibrated(model);
      loadZigzag();
      ready();
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model + afterMs)));
      ASSERT_NO_FATAL_FAILURE(finish({"block, center, no points", 3, 1, {}, 8, 0, 0, nullptr}));
      ASSERT_EQ(currentScreen, kReadyScreen) << screen().footer;
      disableMotors();
      carriageTo(24, 16);
      runFor(1500);
      const auto pushedTo = machine->motor().motorCounters();
      bool moved = false;
      std::int64_t pressedAt = -1, answeredAt = -1;
      const std::int64_t keyAt = tickCount();
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        machine->display().advance();
        moved = moved || machine->motor().motorCounters() != pushedTo;
        if (pressedAt < 0) {
          if (tickCount() - keyAt >= afterMs && machine->display().pressKey(1)) {
            pressedAt = tickCount();
          }
          return;
        }
        const std::string& footer = screen().footer;
        if (answeredAt < 0 && footer.rfind("STOPPING, ONE MOMENT", 0) == 0) answeredAt = tickCount();
      });
      look.setEnabled(true);
      ASSERT_TRUE(machine->display().pressKey(6));
      for (int i = 0; i < 300 && (pressedAt < 0 || machineBusy()); ++i) runFor(100);
      runFor(1000);
      look.setEnabled(false);
      ASSERT_GE(pressedAt, 0);
      ASSERT_GE(answeredAt, 0) << "the panel never said the machine stops";
      std::printf("[ answer   ] head %d, key %lld ms after Sew Pattern: STOPPING %lld ms after it\n",
                  model, static_cast<long long>(afterMs),
                  static_cast<long long>(answeredAt - pressedAt));
      EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs);
      EXPECT_FALSE(moved) << "the carriage went on after the stop";
      EXPECT_EQ(currentScreen, kReadyScreen) << screen().footer;
      EXPECT_EQ(faultFlag, 0);
      nextCase();
    }
  }
}

// Sew Again pressed while the done screen's labels are drawn (the run ended on its own, no stop
// pressed), heads 16 and 22 on the link's timing: pressed before its label stood, it does not
// act, but the footer answers it within 0.3 s of the press, and it is no stop. Pressed again
// once the labels stand, it acts: no burst of stops takes it.
TEST_F(PlacementAsSewn, SewAgainPressedAsTheDoneScreensLabelsComeIsAnsweredAndActsWhenPressedAgain) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  for (const int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    connectCalibrated(model);
    loadZigzag();
    ready();
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model) + 5));
    ASSERT_NO_FATAL_FAILURE(finish({"block, center, no points", 3, 1, {}, 8, 0, 0, nullptr}));
    press(6);
    ASSERT_EQ(currentScreen, kAtStartScreen) << screen().footer;
    SimDisplayBoard& display = machine->display();
    const auto labelled = [](const SimKeyLabel& key) {
      return key.enabled && key.lines[0].find_first_not_of(' ') != std::string::npos;
    };
    std::int64_t pressedAt = -1, answeredAt = -1;
    std::string footerAtThePress, answer;
    std::size_t motorCommandsAtThePress = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      if (currentScreen != kDoneScreen) return;
      const auto& keys = display.screen().keys;
      const bool labelsBegun = std::any_of(keys.begin(), keys.end() - 1, labelled);
      if (pressedAt < 0 && labelsBegun && !labelled(keys[7]) && display.pressKey(8)) {
        pressedAt = tickCount();
        footerAtThePress = screen().footer;
        motorCommandsAtThePress = machine->motor().commandLog().size();
      }
      if (pressedAt >= 0 && answeredAt < 0 && screen().footer != footerAtThePress) {
        answeredAt = tickCount();
        answer = screen().footer;
      }
    });
    look.setEnabled(true);
    sewToTheEnd();
    look.setEnabled(false);
    ASSERT_EQ(currentScreen, kDoneScreen) << screen().footer;
    ASSERT_GE(pressedAt, 0) << "no key pressed while the labels came";
    ASSERT_GE(answeredAt, 0) << "the key was never answered";
    EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs) << answer;
    EXPECT_NE(answer.rfind(kStopBurstFooter, 0), 0u) << "taken as a stop";
    EXPECT_EQ(machine->motor().commandLog().size(), motorCommandsAtThePress) << "the key acted";
    ASSERT_TRUE(labelled(screen().keys[7]));
    // Pressed again once its label stands: the carriage goes to the start.
    press(8);
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    EXPECT_EQ(currentScreen, kAtStartScreen) << screen().footer;
    nextCase();
  }
}

// Trace Pattern on the ready screen, head 22 on the link's timing, the carriage pushed away from
// the start: the trace's screen comes within 300 ms of the key, before the motor board is read
// (the stitches are made and the carriage goes to the start first). Its Stop on the way to the
// start stops the carriage there, back on the ready screen. Its Stop while it traces brings the
// ready screen, whose footer says the carriage goes to the start for as long as it does (its keys
// come once it is there), and a key pressed then stops it where it is. Either Stop has the footer
// say the machine stops within 320 ms of the key, while the carriage comes to stand.
TEST_F(PlacementAsSewn, TheProgramTraceAnswersAtOnceAndSaysWhereTheCarriageGoes) {
  zigzagOnTheLink();
  enum class Stop { none, onTheWayToTheStart, whileTracing, whileTracingThenGoingBack };
  struct Case {
    const char* what;
    Stop stop;
    bool endsAtTheStart;
  };
  const Case cases[] = {
      {"traced whole", Stop::none, true},
      {"stopped on the way to the start", Stop::onTheWayToTheStart, false},
      {"stopped while tracing", Stop::whileTracing, true},
      {"stopped while tracing, then a key while going back", Stop::whileTracingThenGoingBack,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(finish({"block, center, no points", 3, 1, {}, 8, 0, 0, nullptr}));
    ASSERT_EQ(currentScreen, kReadyScreen) << screen().footer;
    disableMotors();
    carriageTo(24, 16);
    runFor(1000);
    machine->motor().clearLogs();
    const auto moveTo = [this](std::int32_t stitch) {
      const std::string to = "MOVE ABS " + std::to_string(sewStitchTable(stitch, 3)) + " " +
                             std::to_string(sewStitchTable(stitch, 4)) + " ";
      for (const std::string& line : machine->motor().commandLog()) {
        if (line.rfind(to, 0) == 0) return true;
      }
      return false;
    };
    std::int64_t displayChangedMs = -1, motorCommandMs = -1;
    std::string footerAt300Ms;
    std::vector<std::string> footersGoingBack;
    int stopsPressed = 0;
    // The footer 320 ms after the first stop (the key's read and a line).
    std::int64_t stopAt = -1;
    std::string footerAfterTheStop;
    const std::string readyFooter = screen().footer;
    const std::int64_t keyAt = tickCount();
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      machine->display().advance();
      const std::int64_t ms = tickCount() - keyAt;
      if (displayChangedMs < 0 && screen().footer != readyFooter) displayChangedMs = ms;
      if (motorCommandMs < 0 && !machine->motor().commandLog().empty()) motorCommandMs = ms;
      if (ms <= 300) footerAt300Ms = screen().footer;
      const bool moving = machine->motor().moving();
      if (moving && stopsPressed > 0 && currentScreen == kReadyScreen) {
        footersGoingBack.push_back(screen().footer);
      }
      // Tracing, 3 in and more from the start.
      const auto counters = machine->motor().motorCounters();
      const bool tracing =
          lastStitch > 2 && moveTo(2) &&
          std::hypot(static_cast<double>(counters[0] - sewStitchTable(1, 1)),
                     static_cast<double>(counters[1] - sewStitchTable(1, 2))) > 3 * 8000.0 / 7;
      const bool pressStop =
          (c.stop == Stop::onTheWayToTheStart && stopsPressed == 0 && moving && ms > 1000 &&
           !tracing) ||
          ((c.stop == Stop::whileTracing || c.stop == Stop::whileTracingThenGoingBack) &&
           stopsPressed == 0 && tracing) ||
          (c.stop == Stop::whileTracingThenGoingBack && stopsPressed == 1 &&
           footersGoingBack.size() > 300);
      if (stopAt >= 0 && ms <= stopAt + 320) footerAfterTheStop = screen().footer;
      if (pressStop && machine->display().pressKey(stopsPressed == 0 ? 4 : 1)) {
        if (stopsPressed++ == 0) stopAt = ms;
      }
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(2));
    runFor(1000);
    for (int i = 0; i < 600 && machineBusy(); ++i) runFor(100);
    runFor(1000);
    look.setEnabled(false);
    EXPECT_GE(displayChangedMs, 0);
    EXPECT_LE(displayChangedMs, 300);
    EXPECT_LT(displayChangedMs, motorCommandMs);
    // The trace's own footer, its title and Stop key following.
    EXPECT_EQ(footerAt300Ms.rfind("NEEDLE IS OFF", 0), 0u) << footerAt300Ms;
    EXPECT_EQ(currentScreen, kReadyScreen) << screen().footer;
    EXPECT_EQ(faultFlag, 0);
    EXPECT_FALSE(machine->motor().moving());
    const auto counters = machine->motor().motorCounters();
    const bool atTheStart =
        counters[0] == sewStitchTable(1, 1) && counters[1] == sewStitchTable(1, 2);
    EXPECT_EQ(atTheStart, c.endsAtTheStart);
    if (c.stop == Stop::none) continue;
    EXPECT_EQ(stopsPressed, c.stop == Stop::whileTracingThenGoingBack ? 2 : 1);
    // The stop said so at once, before the ready screen came with the carriage standing.
    EXPECT_EQ(footerAfterTheStop.rfind("STOPPING, ONE MOMENT", 0), 0u) << footerAfterTheStop;
    if (c.stop == Stop::onTheWayToTheStart) {
      EXPECT_FALSE(moveTo(1)) << "traced after the stop";
      continue;
    }
    ASSERT_GT(footersGoingBack.size(), 300u);
    std::size_t other = 0;
    for (const std::string& footer : footersGoingBack) {
      other += footer.rfind("GOING TO START", 0) != 0;
    }
    EXPECT_EQ(other, 0u) << "going back under another footer: " << footersGoingBack.front();
    // The ready screen stands whole with its keys once the carriage stands.
    EXPECT_EQ(screen().footer.rfind("CHOOSE HOW TO START", 0), 0u) << screen().footer;
    EXPECT_TRUE(screen().keys[1].enabled);
  }
}

// The keys that jog the carriage from a screen that stays up meanwhile, head 22 on the link's
// timing: Start Over and Sew Pattern on the ready screen, Sew Again and Sew Border on the done
// screen, Move Away on the bobbin screen and Return to Work on the moved-away screen. The display
// changes within kKeyReadAndLineMs of the key, and for as long as the carriage moves the footer
// says where it goes, under a title that does not tell of a machine at rest (the key's own
// where the screen's would). Left alone, the screen that follows the key comes once the carriage
// stands where it went. The key pressed again on the way stops the carriage there, and the screen
// it was pressed on comes back whole, its own title, footer and key, with the place Return to
// Work goes back to as it was. Once the carriage is found there, the footer says the foot goes
// down while it does.
TEST_F(PlacementAsSewn, AKeyThatJogsTheCarriageSaysSoAtOnceAndASecondPressStopsIt) {
  constexpr std::int64_t kKeyReadAndLineMs = 320;
  constexpr std::size_t kArrivalSeenMs = 500, kFootDownMs = 1000;
  constexpr std::int16_t kMovedAway = 3, kBobbin = 32;
  zigzagOnTheLink();
  struct Case {
    const char* what;
    std::int16_t screen;
    int key;
    const char* footer;  // while the carriage moves
    const char* title;   // while the carriage moves; nullptr: the screen's own
    std::int16_t after;  // the screen that follows
  };
  const Case cases[] = {
      {"Start Over", kReadyScreen, 3, kGoingToStartFooter, nullptr,
       findKeyBinding(kReadyScreen, 3)->nextScreen},
      {"Sew Pattern", kReadyScreen, 6, kGoingToStartFooter, nullptr, kAtStartScreen},
      {"Sew Again", kDoneScreen, 8, kGoingToStartFooter, nullptr, kAtStartScreen},
      {"Sew Border", kDoneScreen, 7, kGoingToStartFooter, nullptr, kAtStartScreen},
      {"Move Away", kBobbin, 8, kMovingAwayFooter, kMoveAwayTitle, kMovedAway},
      {"Return to Work", kMovedAway, 8, kGoingToWorkFooter, kReturnToWorkTitle, kDoneScreen},
  };
  // The display shows its text in capitals, the title centred.
  const auto onTheDisplay = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  const auto trimmed = [](const std::string& text) {
    const std::size_t first = text.find_first_not_of(" ~");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  for (const Case& c : cases) {
    for (bool pressedAgain : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pressedAgain ? ", pressed again on the way" : ""));
      ASSERT_NO_FATAL_FAILURE(finish({"block, center, no points", 3, 1, {}, 8, 0, 0, nullptr}));
      ASSERT_EQ(currentScreen, kReadyScreen) << screen().footer;
      if (c.screen != kReadyScreen) {
        press(6);
        sewToTheEnd();
        ASSERT_EQ(currentScreen, kDoneScreen) << screen().footer;
      } else {
        // Far from the start, as pushed by hand.
        disableMotors();
        carriageTo(24, 16);
      }
      if (c.screen == kBobbin || c.screen == kMovedAway) {
        press(3);
        ASSERT_EQ(currentScreen, kBobbin) << screen().footer;
      }
      if (c.screen == kMovedAway) {
        press(8);
        for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
        ASSERT_EQ(currentScreen, kMovedAway) << screen().footer;
      }
      runFor(1500);
      ASSERT_EQ(currentScreen, c.screen);
      // The screen's own, as its file gives them (the footer shown may tell the safety state).
      const std::string ownTitle = trimmed(screen().title);
      const std::string ownFooter = onTheDisplay(frontPanel.footerText);
      const MotorPoint workBefore = savedMotorPosition;
      const bool workSavedBefore = motorPositionSaved;
      const auto from = machine->motor().motorCounters();
      std::int64_t displayChangedMs = -1;
      // A look a millisecond: footersStanding from when the carriage stood at the end of the way.
      std::vector<std::string> footersMoving, titlesMoving, footersStanding;
      bool againPressed = false;
      const std::string shownAtTheKey = screen().title + screen().footer;
      const std::int64_t keyAt = tickCount();
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        machine->display().advance();
        const std::int64_t ms = tickCount() - keyAt;
        if (displayChangedMs < 0 && screen().title + screen().footer != shownAtTheKey) {
          displayChangedMs = ms;
        }
        if (!machine->motor().moving()) {
          if (!footersMoving.empty()) footersStanding.push_back(trimmed(screen().footer));
          return;
        }
        footersStanding.clear();
        footersMoving.push_back(trimmed(screen().footer));
        titlesMoving.push_back(trimmed(screen().title));
        if (pressedAgain && !againPressed && footersMoving.size() > 300) {
          againPressed = machine->display().pressKey(c.key);
        }
      });
      look.setEnabled(true);
      ASSERT_TRUE(machine->display().pressKey(c.key));
      runFor(1000);
      for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
      runFor(1000);
      look.setEnabled(false);
      EXPECT_GE(displayChangedMs, 0);
      EXPECT_LE(displayChangedMs, kKeyReadAndLineMs);
      ASSERT_GT(footersMoving.size(), 300u);
      const std::string movingTitle = c.title != nullptr ? onTheDisplay(c.title) : ownTitle;
      std::size_t otherFooter = 0, otherTitle = 0;
      for (const std::string& footer : footersMoving) {
        otherFooter += footer != onTheDisplay(c.footer);
      }
      for (const std::string& title : titlesMoving) otherTitle += title != movingTitle;
      EXPECT_EQ(otherFooter, 0u) << "moving under another footer: " << footersMoving.front();
      EXPECT_EQ(otherTitle, 0u) << "moving under another title: " << titlesMoving.front();
      EXPECT_FALSE(machine->motor().moving());
      EXPECT_EQ(faultFlag, 0);
      const auto at = machine->motor().motorCounters();
      if (!pressedAgain) {
        EXPECT_EQ(currentScreen, c.after) << screen().footer;
        // There, the footer says where the carriage went only as long as it takes to find it
        // arrived; then that the foot goes down, for the foot's second.
        const auto shownFor = [&](std::size_t first, const char* footer) {
          std::size_t looks = 0;
          while (first + looks < footersStanding.size() &&
                 footersStanding[first + looks] == onTheDisplay(footer)) {
            ++looks;
          }
          return looks;
        };
        const std::size_t untilArrivalSeen = shownFor(0, c.footer);
        EXPECT_LE(untilArrivalSeen, kArrivalSeenMs);
        EXPECT_GE(shownFor(untilArrivalSeen, kFootGoingDownFooter), kFootDownMs)
            << "after the arrival: "
            << (untilArrivalSeen < footersStanding.size() ? footersStanding[untilArrivalSeen] : "");
        if (c.screen == kMovedAway) {
          EXPECT_EQ(at[0], std::llround(workBefore.X));
          EXPECT_EQ(at[1], std::llround(workBefore.Y));
        } else if (c.screen == kBobbin) {
          ASSERT_TRUE(motorPositionSaved);
          EXPECT_EQ(savedMotorPosition.X, static_cast<double>(from[0]));
          EXPECT_EQ(savedMotorPosition.Y, static_cast<double>(from[1]));
        } else {
          EXPECT_EQ(at[0], sewStitchTable(1, 1));
          EXPECT_EQ(at[1], sewStitchTable(1, 2));
        }
        continue;
      }
      ASSERT_TRUE(againPressed);
      EXPECT_EQ(currentScreen, c.screen);
      EXPECT_EQ(trimmed(screen().title), ownTitle);
      EXPECT_EQ(trimmed(screen().footer), ownFooter);
      EXPECT_TRUE(screen().keys[static_cast<std::size_t>(c.key - 1)].enabled);
      EXPECT_NE(at, from) << "stopped before it moved";
      if (c.screen == kBobbin || c.screen == kMovedAway) {
        EXPECT_EQ(motorPositionSaved, workSavedBefore);
        EXPECT_EQ(savedMotorPosition.X, workBefore.X);
        EXPECT_EQ(savedMotorPosition.Y, workBefore.Y);
      }
    }
  }
}

}  // namespace
}  // namespace farnolia
