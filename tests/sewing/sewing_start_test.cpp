// Speed letters, the needle-off jog with its ramp, and the moves refused outside the
// calibrated area, on the simulated boards.

#include "sewing_fixture.h"

#include <cstdio>
#include <functional>

#include "machinelink/usb_boards.h"
#include "platform/clock.h"
#include "sewing/run_stop.h"

namespace farnolia {
namespace {

TEST(SpeedLetter, RoundsHalfToEvenAndOffsetsFrom64) {
  const std::pair<double, char> cases[] = {{1, 'A'},   {2.5, 'B'}, {3.5, 'D'}, {4, 'D'},
                                           {22, 'V'},  {26, 'Z'},  {0, '@'},   {4.6, 'E'}};
  for (const auto& [speed, letter] : cases) {
    EXPECT_EQ(speedLetter(speed), std::string(1, letter)) << speed;
  }
}

TEST(BobbinLevel, ShownOnlyForANumberFrom1To100) {
  const std::pair<const char*, bool> cases[] = {{"7", true},   {" 100", true}, {"101", false},
                                                {"0", false},  {"", false},    {"9x", false},
                                                {"55 ", true}, {"-3", false}};
  for (const auto& [text, shown] : cases) EXPECT_EQ(bobbinLevelShowable(text), shown) << text;
}

class JogOnSim : public SewingOnSim {};

TEST_F(JogOnSim, JogMoveListsByDistance) {
  connectCalibrated(16);
  struct Case {
    std::int32_t distance;
    std::vector<std::string> moves;  // along -X from (20000, 15000)
  };
  auto at = [](double k) { return static_cast<std::int64_t>(20000 - 100 * k); };
  const Case cases[] = {
      {0, {}},
      {1199, {moveLine(20000 - 1199, 15000, "EE")}},
      {1200,
       {moveLine(at(0), 15000, "DD"), moveLine(at(1), 15000, "GG"), moveLine(at(2), 15000, "JJ"),
        moveLine(at(3), 15000, "MM"), moveLine(at(4), 15000, "PP"), moveLine(at(5), 15000, "SS"),
        moveLine(at(7), 15000, "VV"), moveLine(at(8), 15000, "SS"), moveLine(at(9), 15000, "PP"),
        moveLine(at(10), 15000, "MM"), moveLine(at(11), 15000, "JJ"),
        moveLine(at(12), 15000, "GG")}},
      {1250,
       {moveLine(at(0), 15000, "DD"), moveLine(at(1), 15000, "GG"), moveLine(at(2), 15000, "JJ"),
        moveLine(at(3), 15000, "MM"), moveLine(at(4), 15000, "PP"), moveLine(at(5), 15000, "SS"),
        moveLine(at(7.5), 15000, "VV"), moveLine(at(8.5), 15000, "SS"),
        moveLine(at(9.5), 15000, "PP"), moveLine(at(10.5), 15000, "MM"),
        moveLine(at(11.5), 15000, "JJ"), moveLine(18750, 15000, "GG")}},
  };
  double x = 0, y = 0;
  ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    ASSERT_TRUE(jogToPoint(x, y, 20000, 15000));
    x = 20000 - c.distance;
    y = 15000;
    machine->motor().clearLogs();
    EXPECT_TRUE(jogToPoint(20000, 15000, x, y));
    EXPECT_EQ(motorCommands("MOVE"), c.moves);
    // The jog waits until the carriage stands on the target.
    EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{20000 - c.distance, 15000}));
  }
}

TEST_F(JogOnSim, TargetsOutsideTheCalibratedAreaAreRefused) {
  connectCalibrated(16);
  const CountArea area = calibratedCountArea();
  ASSERT_TRUE(area.valid);
  EXPECT_NEAR(area.maxX, 10000 * 14.0 / 5120 * 8000 / 7, 3);
  const std::pair<double, double> outside[] = {
      {area.maxX + 1, 1000}, {-2, 1000}, {1000, area.maxY + 1}, {1000, -2}};
  for (const auto& [x, y] : outside) {
    frontPanel.setBackLight("green");
    EXPECT_FALSE(jogToPoint(1000, 1000, x, y)) << x << "," << y;
    EXPECT_TRUE(motorCommands("MOVE").empty());
  }
  runFor(100);
  EXPECT_NE(machine->display().screen().footer.find(kOutsideAreaFooter), std::string::npos)
      << machine->display().screen().footer;

  // Not calibrated: every target is refused.
  sewingAreaWidth = 0;
  EXPECT_FALSE(jogToPoint(1000, 1000, 1100, 1000));
  EXPECT_TRUE(motorCommands("MOVE").empty());
}

// A limit switch inside the area (a frame knocked out of place) stops a jog on the way: the
// jog answers false at once with the way off the switch, instead of waiting for the target.
// A status byte damaged on the cable reads as every switch set while the carriage runs on: the
// jog stops it, and once it stands with no switch set it goes on from there to the target. A
// switch that clears again once the board dropped the jog's moves at it leaves the carriage
// standing short of them, with nothing set: the jog goes on from there within a second, instead
// of waiting with the panel saying it goes on; so it does where a reading got no answer before
// (the board silent for a while): the readings after it tell when they were taken once one is
// beyond doubt its own question's. Readings that raise the doubt at every leg end
// the jog after its third: the panel says it did not arrive, and says why only once the
// carriage stands.
TEST_F(JogOnSim, AJogThatSeesALimitSwitchStopsTheCarriageBeforeItSaysWhy) {
  struct Case {
    const char* what;
    bool switchInTheWay;  // else one answer's status byte arrives damaged
    bool linkTiming;
    // The switch goes back where it belongs as the carriage meets it, so far on that every
    // move of the jog is on the board by then.
    bool clearsOnceHit;
    bool damagedAtEveryLeg;  // a status byte damaged whenever the carriage runs
    // The board silent from half way (every move on the board) until a reading of the wait
    // has given up: its answer left out, the switch met meanwhile.
    bool readingLeftOut;
    const char* footer;  // nullptr: the jog arrives
  };
  const Case cases[] = {
      {"switch in the way", true, false, false, false, false, "MOVE TOWARDS LEFT"},
      {"switch in the way, cleared once hit", true, false, true, false, false, nullptr},
      {"switch in the way, cleared once hit, link timing", true, true, true, false, false,
       nullptr},
      {"switch in the way, cleared once hit after a reading left out", true, false, true, false,
       true, nullptr},
      {"switch in the way, cleared once hit after a reading left out, link timing", true, true,
       true, false, true, nullptr},
      {"status byte damaged", false, false, false, false, false, nullptr},
      {"status byte damaged, link timing", false, true, false, false, false, nullptr},
      {"status byte damaged at every leg", false, false, false, true, false, kNotArrivedFooter},
  };
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.linkTiming) machine->setLinkTiming(SimLinkTiming::realistic(16));
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(1000, 1000));
    SimMotorBoard& motor = machine->motor();
    const std::array<double, 2> at = motor.positionInches();
    if (c.switchInTheWay) motor.setTravelInches({at[0] + (c.clearsOnceHit ? 5.0 : 1.0), at[1] + 5.0});
    bool damaged = c.switchInTheWay;
    bool toldWhileMoving = false;
    std::int64_t hitAt = -1;
    std::int64_t silentFrom = -1;
    bool jogging = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      if (c.clearsOnceHit && jogging && hitAt < 0 && !motor.limitLog().empty()) {
        motor.setTravelInches(SimMotorConfig{}.travelInches);
        hitAt = tickCount();
      }
      if (c.readingLeftOut && silentFrom < 0 && motor.motorCounters()[0] > 6000) {
        motor.faults().silent = true;
        silentFrom = tickCount();
      }
      // A reading gives up after 3 s and a read's round.
      if (motor.faults().silent && tickCount() - silentFrom > 4000) motor.faults().silent = false;
      if (!damaged && motor.motorCounters()[0] > 6000) {
        // Half way, every move on the board: the status byte of the next record.
        motor.faults().corruptSentByte = 16;
        damaged = true;
      }
      if (c.damagedAtEveryLeg && jogging && motor.moving()) motor.faults().corruptSentByte = 16;
      const std::string& footer = machine->display().screen().footer;
      if (motor.moving() && footer.find_first_not_of(' ') != std::string::npos) {
        toldWhileMoving = true;
      }
    });
    look.setEnabled(true);
    // The case before left its footer.
    frontPanel.changeFooterText("");
    runFor(300);
    motor.clearLogs();
    const std::int64_t before = tickCount();
    jogging = true;
    EXPECT_EQ(jogToPoint(1000, 1000, 12000, 9000), c.footer == nullptr);
    EXPECT_LT(tickCount() - before, 10000);
    jogging = false;
    if (c.clearsOnceHit) {
      EXPECT_GE(hitAt, 0);
    }
    if (c.readingLeftOut) {
      EXPECT_LT(silentFrom, hitAt);
      EXPECT_FALSE(motor.faults().silent);
    }
    EXPECT_FALSE(motor.moving());
    runFor(300);
    look.setEnabled(false);
    EXPECT_FALSE(toldWhileMoving);
    EXPECT_EQ(motor.limitLog().size(), c.switchInTheWay ? 1u : 0u);
    const std::string& footer = machine->display().screen().footer;
    if (c.footer == nullptr) {
      EXPECT_EQ(motor.motorCounters(), (std::array<std::int64_t, 2>{12000, 9000}));
      EXPECT_EQ(footer.find(kNotArrivedFooter), std::string::npos) << footer;
    } else {
      EXPECT_NE(motor.motorCounters(), (std::array<std::int64_t, 2>{12000, 9000}));
      EXPECT_NE(footer.find(c.footer), std::string::npos) << footer;
    }
    motor.setTravelInches(SimMotorConfig{}.travelInches);
    motor.faults() = {};
    machine->setLinkTiming({});
  }
}

// The jog moves only from a start where the motor counters and the encoders agree. Counters
// the board was told to set after a hand push but refused (the frame damaged on the cable)
// are found before any move is written: the jog fails as one that did not arrive, and the
// next jog sets them again and goes. A reply damaged or cut on the cable while the start is
// read is read again: the jog goes from where the carriage stands.
TEST_F(JogOnSim, AJogMovesOnlyFromAStartTheEncodersConfirm) {
  connectCalibrated(16);
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(5000, 4000));
  disableMotors();
  push(2.0, 1.0);
  enableMotors();
  double encoderX = 0, encoderY = 0;
  ASSERT_TRUE(carriageByEncoders(encoderX, encoderY));
  machine->motor().faults().corruptReceivedByte = 4;
  sendMotorCommand("Set Motor", std::to_string(static_cast<long long>(encoderX)),
                   std::to_string(static_cast<long long>(encoderY)));
  sendMotorCommand("Send");
  runFor(100);
  ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{5000, 4000}));
  machine->motor().clearLogs();
  EXPECT_FALSE(jogToPoint(encoderX, encoderY, 8000, 6000));
  EXPECT_TRUE(motorCommands("MOVE").empty());
  EXPECT_EQ(jogFailure, JogFailure::notArrived);
  EXPECT_FALSE(motorsEnabled);
  runFor(100);
  EXPECT_NE(machine->display().screen().footer.find(kNotArrivedFooter), std::string::npos)
      << machine->display().screen().footer;
  EXPECT_TRUE(jogToPoint(encoderX, encoderY, 8000, 6000));
  EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{8000, 6000}));

  struct Case {
    const char* what;
    void (*fault)(SimFaults&);
  };
  const Case cases[] = {
      {"damaged reply", [](SimFaults& f) { f.corruptSentByte = 5; }},
      {"dropped bytes", [](SimFaults& f) { f.dropSentBytes = 9; }},
      {"cut reply", [](SimFaults& f) { f.partialAnswerBytes = 10; }},
      {"late reply", [](SimFaults& f) { f.sendDelayMs = 400; }},
  };
  std::int64_t toX = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine->motor().clearLogs();
    c.fault(machine->motor().faults());
    toX = toX == 8000 ? 3000 : 8000;
    EXPECT_TRUE(jogToPoint(12000, 9000, static_cast<double>(toX), 6000));
    machine->motor().faults() = {};
    const std::vector<std::string> moves = motorCommands("MOVE");
    ASSERT_FALSE(moves.empty());
    // The ramp begins where the carriage stood, not where the caller thought it was.
    EXPECT_EQ(moves.front(), moveLine(toX == 8000 ? 3000 : 8000, 6000, "DD"));
    EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{toX, 6000}));
  }
}

// A start whose reading of the encoders went unanswered after a push with the motors off (a
// noisy line) sets no counters: the next jog (Move Away from the bobbin screen) reads the
// carriage again and goes from where it stands, not CARRIAGE NOT ARRIVED over counters still
// where the carriage was before the push.
TEST_F(JogOnSim, AJogAfterAStartThatCouldNotReadThePushedCarriageGoesFromWhereItStands) {
  connectCalibrated(16);
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(5000, 4000));
  disableMotors();
  push(2.0, 1.0);
  machine->motor().faults().silent = true;
  double x = 0, y = 0;
  EXPECT_FALSE(motorsOnAtEncoderPosition(x, y));
  machine->motor().faults() = {};
  runFor(500);
  ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{5000, 4000}));
  machine->motor().clearLogs();
  EXPECT_TRUE(jogCarriageTo(8000, 6000));
  EXPECT_EQ(jogFailure, JogFailure::none);
  EXPECT_FALSE(motorCommands("MOVE").empty());
  EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{8000, 6000}));
  expectCountersOnTheCarriage();
}

// A carriage pushed by hand with the motors off by less than the arrival tolerance keeps its
// counters only where they still read where it stands within an encoder count or two: else the
// encoders' rounding at the jog's end adds to the push, and a jog that arrived would be taken
// for one that did not.
TEST_F(JogOnSim, AJogAfterASmallPushArrivesWhereTheEncodersSayItDid) {
  struct Case {
    const char* what;
    std::array<double, 2> from;
    std::array<std::int64_t, 2> pushedTo;  // encoders
    std::array<double, 2> to;
  };
  const Case cases[] = {
      {"four encoder counts across the jog", {6400, 7954}, {2047, 2549}, {2971, 10240}},
      {"four encoder counts along it", {6400, 7954}, {2052, 2545}, {9971, 7954}},
      {"three encoder counts back", {5000, 4000}, {1600, 1277}, {5000, 1500}},
  };
  connectCalibrated(16);
  constexpr double kInchesPerEncoderCount = 14.0 / 5120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(c.from[0], c.from[1]));
    disableMotors();
    const auto at = machine->motor().encoderCounts();
    push(static_cast<double>(c.pushedTo[0] - at[0]) * kInchesPerEncoderCount,
         static_cast<double>(c.pushedTo[1] - at[1]) * kInchesPerEncoderCount);
    ASSERT_EQ(machine->motor().encoderCounts(), c.pushedTo);
    EXPECT_TRUE(jogCarriageTo(c.to[0], c.to[1]));
    EXPECT_EQ(jogFailure, JogFailure::none);
    const auto encoders = machine->motor().encoderCounts();
    EXPECT_TRUE(withinArrivalTolerance(static_cast<double>(encoders[0]) * 3.125,
                                       static_cast<double>(encoders[1]) * 3.125, c.to[0], c.to[1]))
        << "encoders " << encoders[0] << "," << encoders[1];
  }
}

// A carriage pushed by hand past the calibrated area's edge goes back with every move ending
// inside the area: first to the nearest point inside, then along the ramp.
TEST_F(JogOnSim, FromPastTheAreasEdgeEveryMoveEndsInsideIt) {
  connectCalibrated(16);
  const CountArea area = calibratedCountArea();
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(1000, 1000));
  disableMotors();
  push(-1.5, -1.0);
  machine->motor().clearLogs();
  EXPECT_TRUE(jogCarriageTo(5000, 3000));
  const std::vector<std::string> moves = motorCommands("MOVE");
  ASSERT_EQ(moves.size(), 12u);
  EXPECT_EQ(moves.front(), moveLine(-1, -1, "DD"));
  for (const std::string& move : moves) {
    long long moveX = 0, moveY = 0;
    ASSERT_EQ(std::sscanf(move.c_str(), "MOVE ABS %lld %lld", &moveX, &moveY), 2) << move;
    EXPECT_TRUE(area.contains(static_cast<double>(moveX), static_cast<double>(moveY))) << move;
  }
  EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{5000, 3000}));
}

// Without the motor board every position reading fails at once: the waits for the carriage
// still run the events and read the stop key. The wait for a point ends on it (the carriage is
// stopped where it is); the wait for the carriage to stand gives up after its 30 s.
TEST_F(JogOnSim, WaitsForTheCarriageRunTheEventsWithoutAMotorBoard) {
  connectCalibrated(16);
  setKeyPollEnabled(true);
  loadktScreen(kSewingScreen);
  int ticks = 0;
  Timer timer;
  timer.setInterval(100);
  timer.onTick([&ticks] { ++ticks; });
  timer.setEnabled(true);
  connectionMask = static_cast<std::int16_t>(connectionMask & ~1);
  struct Wait {
    const char* what;
    std::function<bool()> wait;
    bool endsOnTheStopKey;
  };
  const Wait waits[] = {
      {"at a point", [] { return waitForCarriageAt(1000, 1000); }, true},
      {"standing", [] { return waitForCarriageToStand(); }, false},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.what);
    clearStopForFreshStart();
    ticks = 0;
    ASSERT_TRUE(machine->display().pressKey(3));
    const std::int64_t before = tickCount();
    EXPECT_FALSE(w.wait());
    if (w.endsOnTheStopKey) {
      EXPECT_LT(tickCount() - before, 2000);
    } else {
      EXPECT_GE(tickCount() - before, 30000);
      EXPECT_GE(ticks, 290);
    }
    EXPECT_EQ(faultFlag, 1) << "the stop key was not read";
  }
  connectionMask = static_cast<std::int16_t>(connectionMask | 1);
  clearStopForFreshStart();
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(JogOnSim, NeedleStopShiftsTheTableOnlyWhenSavedAndInside) {
  connectCalibrated(16);
  fillTable({{2000, 2000, 2100, 2000, 8, 8}, {2100, 2000, 2200, 2000, 8, 8}});
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(2200, 2000));

  // No saved position in this run: refused, table unchanged.
  EXPECT_FALSE(getNeedleStopPos());
  EXPECT_EQ(sewStitchTable(1, 1), 2000);

  saveMotorPosition();
  ASSERT_TRUE(motorPositionSaved);
  ASSERT_TRUE(jogToPoint(2200, 2000, 2250, 1970));
  ASSERT_TRUE(getNeedleStopPos());
  const std::int32_t shifted[2][4] = {{2050, 1970, 2150, 1970}, {2150, 1970, 2250, 1970}};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(sewStitchTable(row + 1, column + 1), shifted[row][column]);
    }
  }

  // A shift that would carry a stitch past X = 0 is refused as a whole.
  saveMotorPosition();
  ASSERT_TRUE(jogToPoint(2250, 1970, 100, 1970));
  EXPECT_FALSE(getNeedleStopPos());
  EXPECT_EQ(sewStitchTable(1, 1), 2050);
}

TEST_F(JogOnSim, ClosestStitchEndAfterAHandPush) {
  connectCalibrated(16);
  // Ends 2 and 3 lie at the same distance from (3000, 3150): the lower index wins.
  fillTable({{2000, 3000, 2500, 3000, 8, 8},
             {2500, 3000, 3000, 3000, 8, 8},
             {3000, 3000, 3000, 3300, 8, 8},
             {3000, 3300, 4000, 3300, 8, 8}});
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(3000, 3150));
  disableMotors();
  push(0, 0);
  resumeStitch = 0;
  findClosestPoint();
  EXPECT_EQ(resumeStitch, 2);
  runFor(10000);
  EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{3000, 3000}));
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(JogOnSim, RefusedKeysKeepTheirScreenAndFooter) {
  connectCalibrated(16);
  setKeyPollEnabled(true);
  fillTable({{2000, 2000, 2100, 2000, 8, 8}});
  motorPositionSaved = false;
  struct Case {
    int screen;
    int key;
    const char* footer;
  };
  const Case cases[] = {
      {65, 7, kNoNeedleStopFooter},  // needle stop without a saved position (table: screen 1)
      {17, 5, kNoBorderFooter},      // go to start with no outline for a border (table: 57)
  };
  for (const Case& c : cases) {
    loadktScreen(static_cast<std::int16_t>(c.screen));
    press(c.key);
    EXPECT_EQ(currentScreen, c.screen) << c.screen << "/" << c.key;
    EXPECT_NE(machine->display().screen().footer.find(c.footer), std::string::npos)
        << c.footer << " in [" << machine->display().screen().footer << "]";
  }
}

TEST_F(JogOnSim, AnErrorInsideAKeyActionStopsTheRunInsteadOfLeavingTheHandler) {
  connectCalibrated(16);
  setKeyPollEnabled(true);
  fillTable({{2000, 2000, 2100, 2000, 8, 8}});
  lastStitch = kSewStitchRows + 1;  // a table that claims a row past its end
  loadktScreen(13);
  press(8);  // findClosestPoint walks the table
  EXPECT_EQ(faultFlag, 1);
  EXPECT_EQ(currentScreen, 13);  // the refusal keeps the screen, with the reason in its footer
  EXPECT_NE(machine->display().screen().footer.find("SEWING ERROR"), std::string::npos);
}

}  // namespace
}  // namespace farnolia
