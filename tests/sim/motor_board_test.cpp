#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace farnolia {
namespace {

class MotorBoardTest : public SimFixture {
 protected:
  // A frame written with RTS up whether or not CTS came.
  static void writeFrame(FT_HANDLE motor, const std::string& text) {
    ASSERT_EQ(FT_SetDtr(motor), FT_OK);
    ASSERT_EQ(FT_SetRts(motor), FT_OK);
    const std::string frame = withChecksum(text);
    std::uint32_t written = 0;
    ASSERT_EQ(FT_Write(motor, frame.data(), static_cast<std::uint32_t>(frame.size()), &written),
              FT_OK);
    ASSERT_EQ(FT_ClrRts(motor), FT_OK);
  }
};

std::string record(char type, const std::string& a, const std::string& b, std::uint8_t status = 0,
                   std::uint8_t code = 0) {
  return replyRecord(type, code, a, b, status);
}

TEST_F(MotorBoardTest, ChecksumFieldIsCheckedByteForByte) {
  struct Case {
    std::string frame;
    std::string answer;   // what the board sends back
    std::string command;  // last line of the command log, "" when refused
  };
  const std::string refused = record('X', "", "", 0);
  const std::vector<Case> cases = {
      {"ATI317 ", SimMotorBoard::kIdentity, "ATTEN"},
      {"ATI318 ", refused, ""},
      {"ATI317", refused, ""},   // field cut short: text "ATI", field "317"
      {"ATI3 17", refused, ""},  // blanks belong after the digits
      {"ATI3017", refused, ""},  // no leading zeros
      {"EEW0ATZ0  ", "", "WRITE MOTOR SERIAL NUMBER 0ATZ"},  // sum a multiple of 256
      {"EEW0ASZ255", "", "WRITE MOTOR SERIAL NUMBER 0ASZ"},  // sum 255: no blank
      {"EEW0ASZ255 ", refused, ""},
      {"17 ", refused, ""},    // no command text
      {"XX176", refused, ""},  // checksum right, command unknown
  };
  const FT_HANDLE motor = openMotor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    machine->motor().clearLogs();
    ASSERT_TRUE(sendFrame(motor, c.frame));
    EXPECT_EQ(readWaiting(motor), c.answer);
    ASSERT_EQ(machine->motor().frameLog().size(), 1u);
    EXPECT_EQ(machine->motor().frameLog()[0], c.frame);
    const auto& commands = machine->motor().commandLog();
    EXPECT_EQ(commands.empty() ? std::string() : commands.back(), c.command);
  }
}

TEST_F(MotorBoardTest, EveryCodeOfTheCommandSetIsDecoded) {
  const FT_HANDLE motor = openMotor();
  ASSERT_EQ(simMotorCommandCodes().size(), 69u);  // the 70 commands less SEND
  for (const SimCommandCode& code : simMotorCommandCodes()) {
    SCOPED_TRACE(code.code);
    std::string text = code.code;
    std::string expected = code.name;
    if (code.argument == SimArgument::rest) {
      text += "12";
      expected += " 12";
    } else if (code.argument == SimArgument::move) {
      text = move(code.code, 5, 6, "AB");
      expected += " 5 6 A B";
    }
    machine->motor().clearLogs();
    ASSERT_TRUE(sendMotor(motor, text));
    ASSERT_FALSE(machine->motor().commandLog().empty());
    EXPECT_EQ(machine->motor().commandLog().back(), expected);
    EXPECT_TRUE(machine->motor().eventLog().empty() ||
                machine->motor().eventLog().back().find("refused") == std::string::npos);
    readWaiting(motor);
  }
}

TEST_F(MotorBoardTest, AnswersTheQueriesWithRecords) {
  const FT_HANDLE motor = openMotor();
  struct Case {
    std::string command;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"VR", record('V', "KMB-2", "5.08")},
      {"TD", record('D', "031524", "101500")},
      {"EEW12345         ", ""},
      {"EER", record('N', "12345  ", "       ")},
      {"SM", record('S', "", "", 0, 22)},
      {"SO", ""},
      {"RP", record('E', "0", "0")},
      {"RM", record('M', "0", "0")},
      {"MO100    -200   ", ""},
      {"RM", record('M', "100", "-200")},
      {"BV", record('B', "1.30", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(sendMotor(motor, c.command));
    EXPECT_EQ(readWaiting(motor), c.answer);
  }
}

TEST_F(MotorBoardTest, MovesAdvanceEncodersByScaleAndAxisSign) {
  struct Case {
    bool fine;
    std::array<int, 2> sign;
    std::string encoder;  // E record fields after 200 counts in X and Y
  };
  const std::vector<Case> cases = {
      {true, {1, 1}, record('E', "64", "64")},
      {false, {1, 1}, record('E', "128", "128")},
      {true, {-1, 1}, record('E', "64", "64")},  // counters and encoder share the sign
      {false, {1, -1}, record('E', "128", "128")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fine " << c.fine << " sign " << c.sign[0] << c.sign[1]);
    SimMachineOptions options;
    options.motor.fineScale = c.fine;
    options.motor.axisSign = c.sign;
    install(options);
    const FT_HANDLE motor = openMotor();
    const auto startInches = machine->motor().positionInches();
    ASSERT_TRUE(sendMotor(motor, "EG"));
    ASSERT_TRUE(sendMotor(motor, "SO"));
    ASSERT_TRUE(sendMotor(motor, move("MR", 200, 200)));
    EXPECT_TRUE(machine->motor().moving());
    sleepMs(500);
    EXPECT_FALSE(machine->motor().moving());
    ASSERT_TRUE(sendMotor(motor, "RP"));
    EXPECT_EQ(readWaiting(motor), c.encoder);
    ASSERT_TRUE(sendMotor(motor, "RM"));
    EXPECT_EQ(readWaiting(motor), record('M', "200", "200"));
    const auto inches = machine->motor().positionInches();
    const double step = 200.0 / (c.fine ? 8000.0 / 7.0 : 4000.0 / 7.0);
    EXPECT_NEAR(inches[0] - startInches[0], c.sign[0] * step, 1e-9);
    EXPECT_NEAR(inches[1] - startInches[1], c.sign[1] * step, 1e-9);
  }
}

// Before ENGAGE, and while the emergency stop is pressed (ENGAGE then has no effect), a frame of
// moves is answered with a refusal record and nothing moves.
TEST_F(MotorBoardTest, MovesAreRefusedWhileTheMotorsAreDisengaged) {
  const FT_HANDLE motor = openMotor();
  const auto before = machine->motor().motorCounters();
  for (const bool emergencyStop : {false, true}) {
    SCOPED_TRACE(emergencyStop);
    machine->motor().setEmergencyStop(emergencyStop);
    if (emergencyStop) {
      ASSERT_TRUE(sendMotor(motor, "EG"));
    }
    ASSERT_TRUE(sendMotor(motor, move("MA", 1000, 2000)));
    EXPECT_EQ(readWaiting(motor), record('X', "", ""));
    sleepMs(2000);
    EXPECT_FALSE(machine->motor().engaged());
    EXPECT_EQ(machine->motor().motorCounters(), before);
    EXPECT_EQ(machine->motor().eventLog().back(), "moves ignored: motors not engaged");
  }
}

TEST_F(MotorBoardTest, MovesArePacedByTheMachineSpeedLetter) {
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SO"));
  // 1000 counts at speed E (5): 1000 counts a second; at T (20): 4000 a second.
  ASSERT_TRUE(sendMotor(motor, move("MA", 1000, 0, "AE") + move("MA", 2000, 0, "AT")));
  EXPECT_EQ(machine->motor().queuedMoves(), 2u);
  sleepMs(500);
  EXPECT_EQ(machine->motor().motorCounters()[0], 500);
  sleepMs(500);
  EXPECT_EQ(machine->motor().motorCounters()[0], 1000);
  sleepMs(250);
  EXPECT_EQ(machine->motor().motorCounters()[0], 2000);
  EXPECT_EQ(machine->motor().queuedMoves(), 0u);
}

TEST_F(MotorBoardTest, AMovePastASideStopsThereAndLogsTheLimit) {
  struct Case {
    long dx, dy;
    std::string limit;
    std::uint8_t bits;
  };
  const double perInch = 8000.0 / 7.0;
  const long toLeft = -static_cast<long>(12 * perInch) - 100;  // start is 12 in from each side
  const std::vector<Case> cases = {
      {toLeft, 0, "left limit at -13714,0", kLimitLeft},
      {0, toLeft, "back limit at 0,-13714", kLimitBack},
      {200000, 0, "right limit at 123429,0", kLimitRight},
      {0, 40000, "front limit at 0,27429", kLimitFront},
      {toLeft, toLeft, "left+back limit at -13714,-13714", kLimitLeft | kLimitBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    install({});
    const FT_HANDLE motor = openMotor();
    ASSERT_TRUE(sendMotor(motor, "EG"));
    ASSERT_TRUE(sendMotor(motor, "SO"));
    ASSERT_TRUE(sendMotor(motor, move("MR", c.dx, c.dy, "AZ") + move("MR", 10, 10, "AZ")));
    sleepMs(60000);
    EXPECT_EQ(joinedLines(machine->motor().limitLog()), c.limit + "\n");
    EXPECT_EQ(machine->motor().queuedMoves(), 0u);
    EXPECT_EQ(machine->motor().limitBits(), c.bits);
    EXPECT_EQ(machine->motor().eventLog().back(), "1 queued moves dropped at the limit");
    ASSERT_TRUE(sendMotor(motor, "LS"));
    EXPECT_EQ(readWaiting(motor), record('L', "", "", c.bits));
  }
}

// A switch in the carriage's way stops the move under way at it and drops the moves behind,
// also one moved there while the move goes on; one moved back out of the way before the carriage
// gets there stops nothing: the move runs to its end and the moves behind it after it.
TEST_F(MotorBoardTest, AMoveStopsAtASwitchOnlyWhereTheSwitchIsAsTheCarriageGetsThere) {
  struct Case {
    const char* what;
    double rightAtStart;    // inches from the left; the carriage starts at 12
    std::int64_t movedAfterMs;
    double rightAfter;
    std::int64_t xAfter;
    std::size_t limitsLogged;
  };
  const std::vector<Case> cases = {
      {"the switch stays in the way", 13.0, 0, 13.0, 1143, 1},
      {"the switch is moved out of the way halfway", 13.0, 500, 120.0, 2010, 0},
      {"the switch is moved into the way halfway", 120.0, 500, 13.0, 1143, 1},
      {"the switch is moved to where the carriage has been", 120.0, 500, 12.5, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install({});
    const FT_HANDLE motor = openMotor();
    ASSERT_TRUE(sendMotor(motor, "EG"));
    ASSERT_TRUE(sendMotor(motor, "SO"));
    // A move of 2000 counts (1.75 in) at 2000 counts a second, and a short one after it.
    machine->motor().setTravelInches({c.rightAtStart, 36.0});
    ASSERT_TRUE(sendMotor(motor, move("MR", 2000, 0, "JJ") + move("MR", 10, 0, "JJ")));
    if (c.movedAfterMs > 0) {
      sleepMs(c.movedAfterMs);
      machine->motor().setTravelInches({c.rightAfter, 36.0});
    }
    sleepMs(3000);
    EXPECT_EQ(machine->motor().motorCounters()[0], c.xAfter);
    EXPECT_EQ(machine->motor().limitLog().size(), c.limitsLogged);
    EXPECT_EQ(machine->motor().queuedMoves(), 0u);
  }
}

TEST_F(MotorBoardTest, ClearToSendStaysLowWhileTheMoveQueueLacksRoom) {
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SO"));
  const std::string second = move("MR", 200, 0, "AA");  // a move of one second
  // The queue holds 32 and raises CTS only with room for 3.
  int framesTaken = 0;
  for (int frame = 0; frame < 20; ++frame) {
    ASSERT_EQ(FT_SetDtr(motor), FT_OK);
    ASSERT_EQ(FT_SetRts(motor), FT_OK);
    if (!ctsSet(motor)) break;
    ASSERT_EQ(FT_ClrRts(motor), FT_OK);
    EXPECT_FALSE(ctsSet(motor));  // CTS follows RTS down
    ASSERT_NO_FATAL_FAILURE(writeFrame(motor, second + second));
    ++framesTaken;
  }
  EXPECT_EQ(framesTaken, 15);  // 30 moves in; 2 more would leave no room for a frame of 3
  EXPECT_EQ(machine->motor().queuedMoves(), 30u);
  FT_SetRts(motor);
  EXPECT_FALSE(ctsSet(motor));
  FT_ClrRts(motor);

  // Frames written without waiting for CTS: one whose moves fit is taken; one whose moves do
  // not all fit is refused whole, answered with X, and none of its moves is queued.
  struct Case {
    int moves;
    bool taken;
    std::size_t queuedAfter;
  };
  const std::vector<Case> cases = {{3, false, 30}, {2, true, 32}, {1, false, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves << " moves");
    std::string text;
    for (int k = 0; k < c.moves; ++k) text += second;
    const std::size_t room = 32 - machine->motor().queuedMoves();
    ASSERT_NO_FATAL_FAILURE(writeFrame(motor, text));
    EXPECT_EQ(machine->motor().queuedMoves(), c.queuedAfter);
    EXPECT_EQ(readWaiting(motor), c.taken ? "" : record('X', "", ""));
    if (!c.taken) {
      EXPECT_EQ(machine->motor().eventLog().back(),
                "refused: move queue full: a frame of " + std::to_string(c.moves) +
                    (c.moves == 1 ? " move" : " moves") + ", room for " + std::to_string(room));
    }
  }
  // Every move taken runs, and nothing of the refused frames.
  sleepMs(40000);
  EXPECT_EQ(machine->motor().motorCounters()[0], 32 * 200);
  FT_SetRts(motor);
  EXPECT_TRUE(ctsSet(motor));
  FT_ClrRts(motor);
}

TEST_F(MotorBoardTest, StopEmptiesTheQueueWhereTheCarriageIs) {
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SO"));
  ASSERT_TRUE(sendMotor(motor, move("MA", 1000, 0, "EE") + move("MA", 2000, 0, "EE")));
  sleepMs(300);
  ASSERT_TRUE(sendMotor(motor, "ST"));
  const auto counters = machine->motor().motorCounters();
  EXPECT_GT(counters[0], 250);
  EXPECT_LT(counters[0], 400);
  EXPECT_EQ(machine->motor().queuedMoves(), 0u);
  sleepMs(2000);
  EXPECT_EQ(machine->motor().motorCounters(), counters);
}

TEST_F(MotorBoardTest, AHandPushMovesTheEncodersOnlyWhileDisengaged) {
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "SO"));
  ASSERT_TRUE(sendMotor(motor, "TL1"));
  EXPECT_TRUE(machine->motor().pushCarriage(1.0, -0.5));
  EXPECT_EQ(readWaiting(motor), record('E', "366", "-183"));  // sent unasked while recording
  EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{0, 0}));
  EXPECT_TRUE(machine->motor().pushCarriage(-20.0, 0));
  EXPECT_EQ(joinedLines(machine->motor().limitLog()), "left limit at 0,0\n");
  ASSERT_TRUE(sendMotor(motor, "EG"));
  EXPECT_FALSE(machine->motor().pushCarriage(1.0, 0));
}

TEST_F(MotorBoardTest, HeadLogsFollowTheModel) {
  struct Case {
    int model;
    std::vector<std::string> start;  // what the link sends to start the head
    bool sews;
    std::string stop = "SEW0";
  };
  const std::vector<Case> cases = {
      {21, {"SEW1"}, true},
      {5, {"BE"}, true, "BE"},
      {17, {"HS~{*42}", "PT240", "SEW1"}, true},
      {16, {"SEW1", "HS~{*42}", "FU", "HG"}, true},
      {16, {"SEW1"}, false},  // a PK head waits for GO
      {18, {"SEW1", "HS~{*42}", "FU", "HG"}, true},
      {22, {"SEW1", "BF0", "BF9"}, true},
      {22, {"SEW1", "BF9"}, false},  // foot still up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model);
    SimMachineOptions options;
    options.motor.headModel = c.model;
    install(options);
    const FT_HANDLE motor = openMotor();
    for (const char* text : {"EG", "SO"}) ASSERT_TRUE(sendMotor(motor, text));
    for (const std::string& text : c.start) ASSERT_TRUE(sendMotor(motor, text));
    ASSERT_TRUE(sendMotor(motor, move("MA", 100, 0, "TT") + move("MA", 100, 50, "TT")));
    sleepMs(100);
    ASSERT_TRUE(sendMotor(motor, "BF4"));
    ASSERT_TRUE(sendMotor(motor, c.stop));
    ASSERT_TRUE(sendMotor(motor, move("MA", 0, 0, "TT")));
    sleepMs(1000);
    const std::string expected =
        c.sews ? "sew 0,0 -> 100,0\nsew 100,0 -> 100,50\nstitch at 100,50\n" : "stitch at 100,50\n";
    EXPECT_EQ(joinedLines(machine->motor().sewnLog()), expected);
  }
}

TEST_F(MotorBoardTest, Model22HeadAnswersStatusTensionBobbinAndPings) {
  const FT_HANDLE motor = openMotor();
  SimHead& head = machine->motor().head();
  struct Case {
    std::string command;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"QY", record('F', "", "", 0, 12)},
      {"BF6 0.40", ""},
      {"BF7", record('T', "4.00", "")},
      {"BF8", record('G', "FULL", "", 0, '7')},
      {"PC", record('P', "", "", 0, 1)},
      {"PC", record('P', "", "", 0, 2)},
      {"SEW1", ""},
      {"BF0", ""},
      {"BF9", ""},
      {"QY", record('F', "", "", 0, 2 | 4 | 8 | 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string text = c.command;
    if (text == "BF6 0.40") text = "BF60.40";
    ASSERT_TRUE(sendMotor(motor, text));
    EXPECT_EQ(readWaiting(motor), c.answer);
  }
  head.threadBroken = true;
  ASSERT_TRUE(sendMotor(motor, "QY"));
  EXPECT_EQ(readWaiting(motor), record('F', "", "", 0, 2 | 8));
  head.failed = true;
  head.bobbinEmpty = true;
  ASSERT_TRUE(sendMotor(motor, "QY"));
  EXPECT_EQ(readWaiting(motor), record('F', "", "", 0, 2 | 128));
  ASSERT_TRUE(sendMotor(motor, "BF8"));
  EXPECT_EQ(readWaiting(motor), record('G', "EMPTY", "", 0, '0'));

  machine->motor().setHeadModel(16);
  for (const char* text : {"QY", "BF7", "BF8", "PC"}) {
    ASSERT_TRUE(sendMotor(motor, text));
  }
  EXPECT_EQ(readWaiting(motor), record('Q', "", ""));  // only QUERY is answered
}

}  // namespace
}  // namespace farnolia
