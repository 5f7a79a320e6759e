// The link against the simulated boards on the fake clock: connection, frames on the wire,
// replies, keys, the heads, and each fault the boards can show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontpanel/front_panel_link.h"
#include "machinelink/bmp_maker.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "shell/startup.h"
#include "shell/usb_driver_check.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/sim_machine_fixture.h"
#include "sewing/run_stop.h"

namespace farnolia {
namespace {

constexpr const char* kDisconnected = "USB Disconnected - Check the Connection and then click OK";
constexpr const char* kNoReconnect = "Unable to reconnect USB - Check Cables and Power";
constexpr const char* kDisplayError = "DISPLAY ERROR - Make sure the Display is connected";

class LinkOnSim : public SimMachineFixture {
 protected:
  void start(SimMachineOptions options = {}) {
    startSimMachine(options, "<MACHINES><ID_22><NAME> Test head 22 </NAME></ID_22>"
                             "<ID_16><NAME> Test head 16 </NAME></ID_16></MACHINES>");
    setCaptionHandler([this](const std::string& status) { caption = status; });
  }

  // Both boards open without the start-up conversation; the logs start empty.
  void connect(SimMachineOptions options = {}) {
    start(options);
    ASSERT_EQ(FT_OpenDevice(1), 0);
    sewModelCode = std::to_string(options.motor.headModel);
    machine->motor().clearLogs();
    machine->display().clearLogs();
  }

  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    setCaptionHandler(nullptr);
    setFrontPanelHandlers({});
    resetWireProtocol();
    SimMachineFixture::TearDown();
  }

  std::string caption;
};

std::string endOf(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

// ---- Connection ----------------------------------------------------------------------------

TEST_F(LinkOnSim, ConnectionMatrix) {
  struct Case {
    const char* what;
    bool withMotor, withDisplay, displayFirst, foreign;
    std::int16_t result, mask;
    const char* status;
  };
  const Case cases[] = {
      {"both, motor listed first", true, true, false, false, 0, 3, "3: USB Connected"},
      {"both, display listed first", true, true, true, false, 0, 3, "3: USB Connected"},
      {"display only", false, true, false, false, -1, 2, "2: Motor USB not connected"},
      {"motor only", true, false, false, false, -1, 1, "1: Display USB not connected"},
      {"no boards", false, false, false, false, -1, 0, "0: USB not connected"},
      {"a foreign device listed first", true, true, false, true, 0, 3, "3: USB Connected"},
  };
  for (const Case& c : cases) {
    SimMachineOptions options;
    options.withMotor = c.withMotor;
    options.withDisplay = c.withDisplay;
    options.displayListedFirst = c.displayFirst;
    options.withForeignDevice = c.foreign;
    start(options);
    sewModelCode = "22";
    caption.clear();
    EXPECT_EQ(FT_OpenDevice(1), c.result) << c.what;
    EXPECT_EQ(connectionMask, c.mask) << c.what;
    EXPECT_EQ(endOf(caption, std::string(c.status).size()), c.status) << c.what;
    if (c.result == 0) {
      EXPECT_NE(caption.find("Test head 22"), std::string::npos) << c.what;
    }
    if (c.withMotor) {
      EXPECT_TRUE(machine->motor().isOpen()) << c.what;
    }
    if (c.withMotor && c.withDisplay) {
      EXPECT_EQ(motorIndex, c.displayFirst ? 1 : c.foreign ? 1 : 0) << c.what;
      EXPECT_EQ(displayIndex, c.displayFirst ? 0 : c.foreign ? 2 : 1) << c.what;
    }
    // A device that is not one of the boards is closed again.
    for (const auto& device : machine->attached()) {
      const bool board = device.get() == &machine->motor() || device.get() == &machine->display();
      if (!board) {
        EXPECT_FALSE(device->isOpen()) << c.what;
      }
    }
    closeDevices();
  }
}

// The head model is taken from the board's answer while the program asks for it (start-up
// leaves it 0 then); an S record that comes at any other time (a noisy line's bytes read as
// one) leaves the head as it is.
TEST_F(LinkOnSim, OnlyTheAnswerToTheHeadModelsQuestionSetsTheHead) {
  connect();
  const std::string record = replyRecord('S', 97, "", "");
  sewModelCode = "22";
  handleMotorRecord(record);
  EXPECT_EQ(sewModelCode, "22");
  sewModelCode = "0";
  handleMotorRecord(record);
  EXPECT_EQ(sewModelCode, "97");
}

// Head 22's records answer the questions asked of the head: a status record no QUERY was open
// for (a noisy line's bytes read as one, here saying the thread broke) changes nothing and
// stops nothing; the answer to a QUERY is taken.
TEST_F(LinkOnSim, AHeadRecordNoQuestionWasOpenForLeavesTheHeadAsItIs) {
  SimMachineOptions options;
  options.motor.headModel = 22;
  connect(options);
  clearStopForFreshStart();
  headStatusByte = 0xFF;
  handleMotorRecord(replyRecord('F', 0, "", ""));
  EXPECT_EQ(headStatusByte, 0xFF);
  EXPECT_EQ(faultFlag, 0);
  sendMotorCommand("QUERY");
  runFor(20);
  ReadPos();
  EXPECT_NE(headStatusByte, 0xFF);
}

// A motor line that brings a noise byte every 0.3-0.9 ms makes a record's worth of bytes every
// 5-15 ms without end: one read of the records takes what is there and leaves the rest for the
// next, holding the keys and every other caller for no more than a record's rest, with the
// device's bytes timed as the USB backend's reader times them or not.
TEST_F(LinkOnSim, AChatteringMotorLineHoldsNoReadOfItsRecords) {
  for (const bool timedByReader : {false, true}) {
    for (const std::int64_t everyUs : {300, 500, 647, 900}) {
      SCOPED_TRACE(std::to_string(everyUs) + " us" + (timedByReader ? ", timed by the reader" : ""));
      SimMachineOptions options;
      options.linkTiming.timedByReader = timedByReader;
      connect(options);
      machine->motor().faults().lineChatter = {tickCount(), 3000, everyUs, 5};
      for (int read = 0; read < 20; ++read) {
        runFor(20);
        const std::int64_t began = tickCount();
        ReadPos();
        EXPECT_LE(tickCount() - began, 60);
      }
      closeDevices();
    }
  }
}

// With --machine sim the caption says that the boards are simulated, not that USB is connected.
TEST_F(LinkOnSim, SimulatedBoardsSaySoInTheCaption) {
  boardsSimulated = true;
  for (const bool withDisplay : {true, false}) {
    SimMachineOptions options;
    options.withDisplay = withDisplay;
    start(options);
    sewModelCode = "22";
    FT_OpenDevice(1);
    const std::string status = withDisplay ? "3: Simulated boards connected"
                                           : "1: Display USB not connected (simulated boards)";
    EXPECT_EQ(endOf(caption, status.size()), status);
    closeDevices();
  }
  boardsSimulated = false;
}

TEST_F(LinkOnSim, FullStartTellsTheMotorScaleAndLeavesMotorsOff) {
  for (const bool fine : {true, false}) {
    SimMachineOptions options;
    options.motor.fineScale = fine;
    start(options);
    motorFineScale = fine ? 0 : 1;
    ASSERT_EQ(FT_OpenDevice(0), 0);
    EXPECT_EQ(motorFineScale, fine ? 1 : 0);
    EXPECT_EQ(sewModelCode, "22");
    EXPECT_FALSE(motorsEnabled);
    EXPECT_FALSE(machine->motor().engaged());
    EXPECT_NE(caption.find(" - Test head 22 "), std::string::npos);
    EXPECT_EQ(endOf(caption, 16), "3: USB Connected");
    EXPECT_FALSE(motorVersionText.empty());
    closeDevices();
  }
}

TEST_F(LinkOnSim, QuietReconnectRestoresTheKeyPollAndMarksMotorsOff) {
  for (const bool pollOn : {true, false}) {
    connect();
    enableMotors();
    setKeyPollEnabled(pollOn);
    clearStopForFreshStart();
    const std::int64_t before = tickCount();
    reconnectUSB(1);
    EXPECT_EQ(connectionMask, 3);
    EXPECT_EQ(keyPollEnabled(), pollOn);
    EXPECT_EQ(faultFlag, 1);
    EXPECT_FALSE(motorsEnabled);
    EXPECT_GE(tickCount() - before, 1500);
    // Quiet: no test move and no version queries, only the identification.
    for (const std::string& line : machine->motor().commandLog()) {
      EXPECT_EQ(line.find("MOVE"), std::string::npos) << line;
      EXPECT_EQ(line.find("VERSION"), std::string::npos) << line;
    }
    EXPECT_TRUE(dialogs().asked().empty());
    closeDevices();
  }
}

// ---- Frames on the wire --------------------------------------------------------------------

TEST_F(LinkOnSim, WireTextsReachTheMotorBoard) {
  struct Case {
    std::vector<std::vector<std::string>> commands;  // name and arguments
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {{{"ATTEN"}}, {"ATI317 "}},
      {{{"PULSE MODE", "c"}}, {"PMc0  "}},    // checksum 0
      {{{"PULSE MODE", "b"}}, {"PMb255"}},    // checksum 255
      {{{"STITCH LENGTH", "6"}}, {"SL-1253"}},
      {{{"MOVE ABS", "1000", "2000", "D", "D"}, {"SEND"}}, {"MA1000   2000   DD89 "}},
      {{{"FLY AWAY"}, {"SEND"}}, {}},
      {{{"MOVE ABS", "1000", "2000", "D", "D"}, {"SET ORIGIN"}}, {"SO162"}},
  };
  connect();
  for (const Case& c : cases) {
    machine->motor().clearLogs();
    for (const auto& command : c.commands) {
      std::vector<std::string> args = command;
      args.resize(5);
      sendMotorCommand(args[0], args[1], args[2], args[3], args[4]);
    }
    EXPECT_EQ(machine->motor().frameLog(), c.frames) << c.commands.front().front();
  }
}

// A STOP written with something behind it goes whether or not that can ride in its frame: a
// command the board takes as moves, or one it does not know, never holds the STOP back.
TEST_F(LinkOnSim, AStopGoesWhateverIsToRideBehindIt) {
  struct Case {
    const char* behind;
    bool rides;
  };
  const Case cases[] = {{"SEW OFF", true}, {"MOVE ABS", false}, {"FLY AWAY", false}};
  connect();
  machine->motor().clearLogs();
  sendMotorCommand("STOP");
  sendMotorCommand("SEND");
  ASSERT_EQ(machine->motor().frameLog().size(), 1u);
  const std::string stopAlone = machine->motor().frameLog()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behind);
    machine->motor().clearLogs();
    const bool rode = writeBehind(c.behind, [] {
      sendMotorCommand("STOP");
      sendMotorCommand("SEND");
    });
    EXPECT_EQ(rode, c.rides);
    ASSERT_EQ(machine->motor().frameLog().size(), 1u);
    const std::string& frame = machine->motor().frameLog()[0];
    EXPECT_EQ(frame.rfind(stopAlone.substr(0, 2), 0), 0u) << frame;  // the STOP's code first
    EXPECT_EQ(frame.size() > stopAlone.size(), c.rides) << frame;
  }
}

TEST_F(LinkOnSim, EightSeriesHeadWritesThreeMovesInOneFrame) {
  connect();
  for (int i = 1; i <= 3; ++i) {
    sendMotorCommand("MOVE REL", std::to_string(i * 10), "0", "D", "D");
    EXPECT_EQ(bufferFlushed, i == 3 ? -1 : 0);
  }
  sendMotorCommand("SEND");
  ASSERT_EQ(machine->motor().frameLog().size(), 1u);
  EXPECT_EQ(machine->motor().frameLog()[0].size(), 3 * 18 + 3u);
}

TEST_F(LinkOnSim, DisplayCommandsDrawTheScreen) {
  connect();
  sendDisplayCommand("CLEAR DISPLAY NORMAL");
  sendDisplayCommand("HEADER TEXT", "main menu");
  sendDisplayCommand("HEADER KEY", "1", "Stitch   Length   ", "0");
  sendDisplayCommand("backlight blue");
  sendDisplayCommand("NO SUCH COMMAND");
  EXPECT_EQ(machine->display().screen().title, "MAIN MENU");
  EXPECT_EQ(machine->display().screen().keys[0].lines[0], "Stitch   ");
  EXPECT_EQ(machine->display().screen().backlight, 2);
  EXPECT_EQ(machine->display().frameLog().size(), 4u);
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(LinkOnSim, ThreeRecordsAtOnceAreReadInOrder) {
  connect();
  const std::uint32_t encoderReports = motorReplyCount('E');
  const std::uint32_t motorReports = motorReplyCount('M');
  sendMotorCommand("REPORT ENCODER POSITION");
  sendMotorCommand("REPORT MOTOR POSITION");
  sendMotorCommand("REPORT ENCODER POSITION");
  runFor(20);
  ASSERT_EQ(getQueueStatus(motorIndex), 51u);
  EXPECT_EQ(ReadPos(), 17);
  EXPECT_EQ(motorReplyCount('E') - encoderReports, 2u);
  EXPECT_EQ(motorReplyCount('M') - motorReports, 1u);
  EXPECT_EQ(replyTypeCode, "69");
  EXPECT_EQ(replyState, 1);
  EXPECT_EQ(getQueueStatus(motorIndex), 0u);
}

TEST_F(LinkOnSim, PartialOrSilentRepliesEndInBoundedTime) {
  struct Case {
    const char* what;
    int partialBytes;
    int droppedBytes;
    bool silent;
    std::int16_t state;
    // The question asked again once its answer did not come whole: the board's next answer is.
    bool answeredWhenAskedAgain;
  };
  const Case cases[] = {
      {"partial record", 10, 0, false, 1, true},
      {"bytes lost on the cable", -1, 5, false, 1, true},
      {"silent board", -1, 0, true, 1, false},
  };
  for (const Case& c : cases) {
    connect();
    replyState = 1;
    SimFaults& faults = machine->motor().faults();
    faults.partialAnswerBytes = c.partialBytes;
    faults.dropSentBytes = c.droppedBytes;
    faults.silent = c.silent;
    const std::uint32_t before = motorReplyCount('E');
    const std::int64_t started = tickCount();
    double x = 0, y = 0;
    EXPECT_EQ(getEncoderPosition(x, y), c.answeredWhenAskedAgain) << c.what;
    EXPECT_LE(tickCount() - started, 3000 + 3 * 800 + 1000) << c.what;
    EXPECT_EQ(replyState, c.state) << c.what;
    EXPECT_EQ(motorReplyCount('E'), before + (c.answeredWhenAskedAgain ? 1u : 0u)) << c.what;
    // The stray bytes are gone: the next reply is read whole.
    faults = SimFaults{};
    EXPECT_TRUE(getEncoderPosition(x, y)) << c.what;
    closeDevices();
  }
}

// A chattering line can make a record of a type the board sends out of its noise, right behind
// an answer and read with it. A position record no question was open for is not where the
// carriage is: each reading gives the board's own counts, and an encoder record come behind
// another answer does not spare the refresh its question.
TEST_F(LinkOnSim, APositionRecordNoQuestionWasOpenForIsNotTheCarriagesPosition) {
  enum class Reading { encoder, motor, refresh };
  struct Case {
    const char* what;
    char noise;
    Reading reading;
  };
  const Case cases[] = {
      {"encoder record behind the encoder answer", 'E', Reading::encoder},
      {"motor record behind the motor answer", 'M', Reading::motor},
      {"encoder record behind a motor answer, then a refresh", 'E', Reading::refresh},
  };
  for (const Case& c : cases) {
    connect();
    ASSERT_TRUE(machine->motor().pushCarriage(1.5, 0.75)) << c.what;
    const auto encoder = machine->motor().encoderCounts();
    const auto counters = machine->motor().motorCounters();
    machine->motor().faults().noiseBehindEachAnswer = replyRecord(c.noise, 0, "-4321", "987");
    double x = 0;
    double y = 0;
    switch (c.reading) {
      case Reading::encoder:
        EXPECT_TRUE(getEncoderPosition(x, y)) << c.what;
        EXPECT_EQ(x, static_cast<double>(encoder[0])) << c.what;
        EXPECT_EQ(y, static_cast<double>(encoder[1])) << c.what;
        break;
      case Reading::motor:
        EXPECT_TRUE(getMotorPosition(x, y)) << c.what;
        EXPECT_EQ(x, static_cast<double>(counters[0])) << c.what;
        EXPECT_EQ(y, static_cast<double>(counters[1])) << c.what;
        break;
      case Reading::refresh:
        sendMotorCommand("REPORT MOTOR POSITION");
        sendMotorCommand("SEND");
        runFor(20);
        refreshPositions();
        EXPECT_TRUE(positionOf(encoderPosition, x, y)) << c.what;
        EXPECT_EQ(x, static_cast<double>(encoder[0])) << c.what;
        EXPECT_EQ(y, static_cast<double>(encoder[1])) << c.what;
        break;
    }
    closeDevices();
  }
}

// The board's model, firmware version and date, and its serial number are its answers to the
// questions asked for them: a record of one of those types the line made of its noise behind
// each answer changes none of them.
TEST_F(LinkOnSim, IdentityRecordsNoQuestionWasOpenForLeaveTheBoardsTexts) {
  connect();
  queryMotorVersion();
  const std::vector<std::string> asAnswered = {motorModelText, motorVersionText, motorDateText,
                                               motorTimeText, motorSerialText};
  ASSERT_EQ(motorSerialText, "KM240117      ");
  for (const char noise : {'V', 'D', 'N'}) {
    SCOPED_TRACE(noise);
    machine->motor().faults().noiseBehindEachAnswer = replyRecord(noise, 0, "0917251", "X1Y2Z3W");
    queryMotorVersion();
    EXPECT_EQ((std::vector<std::string>{motorModelText, motorVersionText, motorDateText,
                                        motorTimeText, motorSerialText}),
              asAnswered);
  }
}

TEST_F(LinkOnSim, RecordedPositionsReachTheTraceOnlyWithRecordModeOn) {
  for (const std::int16_t recordMode : {std::int16_t{-1}, std::int16_t{0}}) {
    connect();
    std::vector<std::string> trace;
    setFrontPanelHandlers({{},
                           [&](int code, const std::string& x, const std::string& y) {
                             trace.push_back(std::to_string(code) + ":" + x + "," + y);
                           },
                           {}});
    recordModeOn = recordMode;
    recordOn();
    for (int i = 0; i < 3; ++i) machine->motor().pushCarriage(0.5, 0.0);
    pollMotor();
    EXPECT_EQ(trace.size(), recordMode != 0 ? 3u : 0u);
    if (trace.size() == 3) {
      EXPECT_EQ(trace[2].substr(0, 2), "1:");
      EXPECT_EQ(trace[2].substr(2), encoderPosition.X + "," + encoderPosition.Y);
      EXPECT_NE(trace[0], trace[2]);
    }
    recordOff();
    closeDevices();
  }
}

TEST_F(LinkOnSim, DisplayInformationRecordsFillTheirTexts) {
  struct Case {
    const char* command;
    const std::string* text;
    std::string expected;
  };
  const Case cases[] = {
      {"DISPLAY VERSION", &motorVersionText, "2.14   "},
      {"DISPLAY DATE", &motorDateText, "05/12/23"},
      {"BL DISPLAY VERSION", &displayLoaderModelText, "ZBL-D  "},
      {"BL DISPLAY DATE", &displayLoaderDateText, "04/15/2022"},
  };
  connect();
  for (const Case& c : cases) {
    expectDisplayRecord = -1;
    sendDisplayCommand(c.command);
    waitDisplayReply();
    EXPECT_EQ(*c.text, c.expected) << c.command;
    EXPECT_EQ(expectDisplayRecord, 0) << c.command;
  }
  expectDisplayRecord = -1;
  sendDisplayCommand("READ DISPLAY SERIAL NUMBER");
  waitDisplayReply();
  EXPECT_EQ(displaySerialText.substr(0, 8), "KD240203");

  // A key pressed as the answer comes is no part of it: the record is read whole after it.
  motorVersionText.clear();
  expectDisplayRecord = -1;
  machine->display().pressKey(2);
  sendDisplayCommand("DISPLAY VERSION");
  waitDisplayReply();
  EXPECT_EQ(motorVersionText, "2.14   ");
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(LinkOnSim, KeyPollHandsSingleKeysToThePanelAfterTheFrameUnderWay) {
  connect();
  std::vector<std::string> keys;
  bool ranDuringIo = false;
  setFrontPanelHandlers({[&] {
                           keys.push_back(keystate);
                           ranDuringIo = ranDuringIo || machineIoBusy();
                         },
                         {}, {}});
  setKeyPollEnabled(true);
  machine->display().pressKey(3);
  // Frames keep the link busy across the poll's tick.
  for (int i = 0; i < 10; ++i) sendMotorCommand("SET ORIGIN");
  runFor(300);
  EXPECT_EQ(keys, std::vector<std::string>{"4"});
  EXPECT_FALSE(ranDuringIo);

  // While a record is expected, a key message is no key.
  setKeyPollEnabled(false);
  keys.clear();
  machine->display().pressKey(5);
  runFor(20);
  expectDisplayRecord = -1;
  waitDisplayReply();
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(expectDisplayRecord, 0);
}

// A fault on the display cable leaves bytes behind: a message's first or last byte lost,
// damaged or doubled, a message held back part way, a record's rest lost. Whatever it left, a
// clean key pressed after it acts as on a sound cable, soon after it or seconds later, in the
// same read or in the next, and no key is made of the stray bytes. The struck key itself acts
// only where its own message still came whole, its bytes within a message's time (the second
// byte is not the keys': a damaged one leaves the key as it was). The key
// poll reads the keys (every 250 ms from the moment it is turned on); the presses come at their
// times from then, a clean key 3 (key byte 4) or 5 (16) after the struck key 1 (1).
TEST_F(LinkOnSim, ACleanKeyActsWhateverBytesACableFaultLeftBehind) {
  using Fault = std::function<void(SimFaults&)>;
  struct Press {
    std::int64_t atMs;
    int key;  // 0: the display board answers DISPLAY VERSION, asked by no one
    Fault fault;
  };
  const Fault none;
  const Fault firstLost = [](SimFaults& f) { f.dropSentBytes = 1; };
  const Fault secondLost = [](SimFaults& f) { f.partialAnswerBytes = 1; };
  const auto damaged = [](int byte) { return [byte](SimFaults& f) { f.corruptSentByte = byte; }; };
  const auto doubled = [](int byte) { return [byte](SimFaults& f) { f.doubleSentByte = byte; }; };
  const auto split = [](std::int64_t delayMs) {
    return [delayMs](SimFaults& f) {
      f.splitAnswerAt = 1;
      f.splitDelayMs = delayMs;
    };
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<std::string> acted;
  };
  const Case cases[] = {
      {"first byte lost, a key 1.5 s later", {{100, 1, firstLost}, {1600, 3, none}}, {"4"}},
      {"first byte lost, a key 10 s later", {{100, 1, firstLost}, {10100, 3, none}}, {"4"}},
      {"first byte lost, a key in the same read", {{100, 1, firstLost}, {120, 3, none}}, {"4"}},
      {"first byte lost, a key within a message's time of the read that found it alone",
       {{245, 1, firstLost}, {260, 3, none}}, {"4"}},
      {"second byte lost, a key 1.5 s later", {{100, 1, secondLost}, {1600, 3, none}}, {"4"}},
      {"second byte lost, a key in the same read", {{100, 1, secondLost}, {120, 3, none}}, {"4"}},
      {"key byte damaged", {{100, 1, damaged(0)}, {1600, 3, none}}, {"4"}},
      {"end byte damaged", {{100, 1, damaged(1)}, {1600, 3, none}}, {"1", "4"}},
      {"end byte damaged, a key in the same read", {{100, 1, damaged(1)}, {120, 3, none}},
       {"1", "4"}},
      {"key byte doubled", {{100, 1, doubled(0)}, {1600, 3, none}}, {"1", "4"}},
      {"end byte doubled", {{100, 1, doubled(1)}, {1600, 3, none}}, {"1", "4"}},
      {"end byte doubled, a key in the same read", {{100, 1, doubled(1)}, {120, 3, none}},
       {"1", "4"}},
      {"message split across two reads within a message's time",
       {{245, 1, split(10)}, {1600, 3, none}}, {"1", "4"}},
      {"message split across two reads, its end 300 ms late",
       {{100, 1, split(300)}, {1600, 3, none}}, {"4"}},
      {"several stray bytes, then a key",
       {{100, 1, firstLost}, {110, 2, damaged(1)}, {120, 4, secondLost}, {1600, 3, none}},
       {"4"}},
      {"several stray bytes and a key in one read",
       {{100, 1, firstLost}, {110, 2, damaged(1)}, {120, 4, secondLost}, {130, 3, none}},
       {"4"}},
      {"a stray byte, then two keys in one read",
       {{100, 1, firstLost}, {110, 3, none}, {120, 5, none}}, {"4", "16"}},
      {"a record no one asked for, then a key", {{100, 0, none}, {1600, 3, none}}, {"4"}},
      {"a record no one asked for, its last byte lost",
       {{100, 0, [](SimFaults& f) { f.partialAnswerBytes = 16; }}, {1600, 3, none}}, {"4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect();
    std::vector<std::string> acted;
    setFrontPanelHandlers({[&] { acted.push_back(keystate); }, {}, {}});
    std::vector<std::unique_ptr<Timer>> presses;
    for (const Press& press : c.presses) {
      auto& timer = presses.emplace_back(std::make_unique<Timer>());
      timer->setSingleShot(true);
      timer->setInterval(press.atMs);
      timer->onTick([this, press] {
        if (press.fault) press.fault(machine->display().faults());
        if (press.key == 0) {
          sendDisplayCommand("DISPLAY VERSION");
        } else {
          machine->display().pressKey(press.key);
        }
      });
      timer->setEnabled(true);
    }
    setKeyPollEnabled(true);
    runFor(c.presses.back().atMs + 1000);
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(getQueueStatus(displayIndex), 0u) << "bytes left waiting";
    setKeyPollEnabled(false);
    closeDevices();
  }
}

// ---- Faults --------------------------------------------------------------------------------

TEST_F(LinkOnSim, MotorFaultsStopTheFrameAndRaiseTheStopRequest) {
  connect();
  // Clear-to-send never comes: nothing is written, after the 10 s bound.
  machine->motor().faults().ctsNever = true;
  clearStopForFreshStart();
  std::int64_t started = tickCount();
  EXPECT_EQ(ProcessUSB(motorHandle, "SO"), 1);
  EXPECT_GE(tickCount() - started, 10000);
  EXPECT_LE(tickCount() - started, 11000);
  EXPECT_TRUE(machine->motor().frameLog().empty());
  EXPECT_EQ(faultFlag, 1);
  machine->motor().faults().ctsNever = false;

  // A failed write is reported, not taken for success.
  machine->motor().faults().writeFailures = 1;
  clearStopForFreshStart();
  EXPECT_EQ(ProcessUSB(motorHandle, "SO"), 1);
  EXPECT_EQ(faultFlag, 1);
  EXPECT_NE(ftErrorText.find("FT-Write"), std::string::npos);

  // No modem status: nothing written, no message.
  machine->motor().clearLogs();
  machine->motor().faults().modemFailures = 1;
  EXPECT_EQ(ProcessUSB(motorHandle, "SO"), 1);
  EXPECT_TRUE(machine->motor().frameLog().empty());
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(LinkOnSim, DisplayFaultsShowTheDisplayError) {
  struct Case {
    const char* what;
    bool ctsNever;
    int writeFailures;
  };
  for (const Case& c : {Case{"no clear-to-send", true, 0}, Case{"write fails", false, 1}}) {
    connect();
    machine->display().faults().ctsNever = c.ctsNever;
    machine->display().faults().writeFailures = c.writeFailures;
    clearStopForFreshStart();
    dialogs().expectMessage("Farnolia", 1, kDisplayError);
    const std::int64_t started = tickCount();
    EXPECT_EQ(sendToDisplay("BL1"), 1) << c.what;
    EXPECT_LE(tickCount() - started, 1500) << c.what;
    EXPECT_EQ(faultFlag, 1) << c.what;
    EXPECT_EQ(machine->display().screen().backlight, 0) << c.what;
    dialogs().verifyAndReset();
    closeDevices();
  }
}

TEST_F(LinkOnSim, LostDtrReconnectsOnceAndSendsTheFrame) {
  connect();
  machine->motor().faults().dtrFailures = 1;
  dialogs().expectMessage("Farnolia", 1, kDisconnected);
  sendMotorCommand("SET ORIGIN");
  EXPECT_EQ(connectionMask, 3);
  ASSERT_FALSE(machine->motor().frameLog().empty());
  EXPECT_EQ(machine->motor().frameLog().back(), "SO162");
}

// Three failed DTR handshakes in a row end in "USB Can not connect", whether each reconnect
// finds the boards (and DTR fails again) or the user cancels one; then the tries left go to
// the closed board without reconnecting again.
TEST_F(LinkOnSim, ThreeFailedDtrHandshakesSayUsbCanNotConnect) {
  struct Case {
    const char* what;
    int dtrFailures;                   // -1: every call fails
    bool reconnectFinds;               // each reconnect finds the boards, DTR failing again
    std::vector<const char*> messages; // in order, OK answered to each but a Cancel to kNoReconnect
  };
  const Case cases[] = {
      {"reconnects find the boards", 1, true,
       {kDisconnected, kDisconnected, "USB Can not connect"}},
      {"the reconnect is cancelled", -1, false,
       {kDisconnected, kNoReconnect, "USB Can not connect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connect();
    machine->motor().faults().dtrFailures = c.dtrFailures;
    if (c.reconnectFinds) {
      setCaptionHandler([this](const std::string&) { machine->motor().faults().dtrFailures = 1; });
    }
    for (const char* message : c.messages) {
      dialogs().expectMessage("Farnolia", message == kNoReconnect ? 2 : 1, message);
    }
    clearStopForFreshStart();
    EXPECT_EQ(ProcessUSB(motorHandle, "SO"), 1);
    EXPECT_EQ(faultFlag, 1);
    for (const std::string& frame : machine->motor().frameLog()) EXPECT_NE(frame, "SO162");
    dialogs().verifyAndReset();
    machine->motor().faults().dtrFailures = 0;
    setCaptionHandler(nullptr);
    closeDevices();
  }
}

// A failing bytes-waiting query answers the count the device's last good query stored, not 0,
// and reconnects.
TEST_F(LinkOnSim, FailingQueueQueryAnswersTheCountLastStored) {
  for (const int keysWaiting : {0, 1, 2}) {
    SCOPED_TRACE(keysWaiting);
    connect();
    for (int k = 0; k < keysWaiting; ++k) machine->display().pressKey(3);
    const std::uint32_t stored = getQueueStatus(displayIndex);
    EXPECT_EQ(stored, 2u * keysWaiting);
    machine->display().faults().queueFailures = 1;
    dialogs().expectMessage("Farnolia", 1, kDisconnected);
    EXPECT_EQ(getQueueStatus(displayIndex), stored);
    EXPECT_NE(ftErrorText.find("FT_GetQueueStatus"), std::string::npos);
    EXPECT_EQ(connectionMask, 3);
    dialogs().verifyAndReset();
    closeDevices();
  }
}

TEST_F(LinkOnSim, FrameAskedForDuringAnotherRunsRightAfterIt) {
  connect();
  Timer midFrame;
  midFrame.setSingleShot(true);
  std::size_t displayFramesDuringTick = 99;
  midFrame.onTick([&] {
    sendDisplayCommand("BACKLIGHT RED");
    displayFramesDuringTick = machine->display().frameLog().size();
  });
  midFrame.setInterval(20);
  midFrame.setEnabled(true);
  EXPECT_EQ(ProcessUSB(motorHandle, "SO"), 0);
  EXPECT_EQ(displayFramesDuringTick, 0u);
  EXPECT_EQ(machine->display().frameLog(), std::vector<std::string>{"BL1"});
  EXPECT_EQ(machine->display().screen().backlight, 1);
}

TEST_F(LinkOnSim, UnpluggedMotorBoardEndsInOneReconnectAndNoStorm) {
  connect();
  machine->motor().unplug();
  dialogs().expectMessage("Farnolia", 1, kDisconnected);
  dialogs().expectMessage("Farnolia", 2, kNoReconnect);  // Cancel
  dialogs().expectMessage("Farnolia", 1, "USB Can not connect");
  const std::int64_t started = tickCount();
  sendMotorCommand("SET ORIGIN");
  EXPECT_LE(tickCount() - started, 60000);
  EXPECT_FALSE(motorConnected());
  EXPECT_EQ(faultFlag, 1);
  dialogs().verifyAndReset();
  // The boards stay closed: later commands and polls touch nothing and ask nothing.
  sendMotorCommand("SET ORIGIN");
  waitMotorReply();
  pollMotor();
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(LinkOnSim, FailingQueueStatusReconnects) {
  for (const bool insideRead : {false, true}) {
    connect();
    setKeyPollEnabled(true);
    machine->motor().faults().queueFailures = 1;
    dialogs().expectMessage("Farnolia", 1, kDisconnected);
    if (insideRead) {
      // The reconnect waits until the read has ended.
      EXPECT_EQ(ReadPos(), 0);
    } else {
      EXPECT_EQ(getQueueStatus(motorIndex), 0u);
    }
    EXPECT_NE(ftErrorText.find("FT_GetQueueStatus"), std::string::npos);
    EXPECT_EQ(connectionMask, 3);
    EXPECT_TRUE(keyPollEnabled());
    dialogs().verifyAndReset();
    closeDevices();
  }
}

// ---- Heads ---------------------------------------------------------------------------------

TEST_F(LinkOnSim, SewingHeadsStartAndStopByModel) {
  struct Case {
    int model;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {5, {"SEW ON", "SEW OFF"}},
      {16, {"SEW ON", "PK ENTER", "PK FORCE UP", "PK GO", "SEW OFF"}},
      {17, {"PK ENTER", "POT TEST 240", "SEW ON", "SEW OFF"}},
      {18, {"SEW ON", "PK ENTER", "PK FORCE UP", "PK GO", "SEW OFF"}},
      {22, {"SEW ON", "FOOT DOWN", "ACTIVATE", "SEW OFF"}},
  };
  for (const Case& c : cases) {
    SimMachineOptions options;
    options.motor.headModel = c.model;
    connect(options);
    sewState = 0;
    sewOn();
    sewOn();  // already on: nothing more is sent
    sewOff();
    EXPECT_EQ(machine->motor().commandLog(), c.commands) << "model " << c.model;
    closeDevices();
  }
}

// The head-off frame damaged on its way (the board refuses it): it is sent again, so the head
// does not go on sewing wherever the carriage goes next.
TEST_F(LinkOnSim, ARefusedHeadOffIsSentAgain) {
  for (int model : {5, 16, 22}) {
    SCOPED_TRACE(model);
    SimMachineOptions options;
    options.motor.headModel = model;
    connect(options);
    sewState = 0;
    sewOn();
    ASSERT_TRUE(machine->motor().head().relayOn);
    machine->motor().faults().corruptReceivedByte = 4;
    sewOff();
    EXPECT_FALSE(machine->motor().head().relayOn);
    EXPECT_EQ(sewState, 0);
    closeDevices();
  }
}

// How late the motor board's reply to a question came: on the fake link and at the link's
// worst latency it is there as the question's frame ends; bytes 100 ms late on the cable, or a
// board that does not answer, make it late. While replies come late, SEW OFF goes twice, so
// that one damaged on the cable does not leave the head running until its late refusal.
TEST_F(LinkOnSim, RepliesLateOnTheCableHaveSewOffSentTwice) {
  struct Case {
    const char* what;
    SimLinkTiming timing;
    std::int64_t delayMs;
    bool silent;
    bool late;
  };
  const Case cases[] = {
      {"fake link", {}, 0, false, false},
      {"the link's worst latency", SimLinkTiming::worstCase(), 0, false, false},
      {"bytes 100 ms late", SimLinkTiming::worstCase(), 100, false, true},
      {"a silent board", {}, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimMachineOptions options;
    options.linkTiming = c.timing;
    options.motor.headModel = 16;
    connect(options);
    SimFaults& faults = machine->motor().faults();
    faults.sendDelayMs = c.delayMs;
    faults.silent = c.silent;
    EXPECT_EQ(askLimitSwitches(), !c.silent);
    EXPECT_EQ(motorRepliesLate(), c.late) << motorReplyLateMs() << " ms";
    faults = {};
    sewState = 0;
    sewOn();
    machine->motor().clearLogs();
    sewOff();
    EXPECT_FALSE(machine->motor().head().relayOn);
    std::size_t sewOffs = 0;
    for (const std::string& line : machine->motor().commandLog()) sewOffs += line == "SEW OFF";
    EXPECT_EQ(sewOffs, c.late ? 2u : 1u);
    closeDevices();
  }
}

// The window's thread held up (a long redraw) after a position question went out: its answer
// came on time and waits unread. The replies are not late for it, and a stop then sends STOP
// once, the stop's first question riding in the SEW OFF's frame (a late link sends STOP and SEW
// OFF twice, back to back, and no question with them).
TEST_F(LinkOnSim, AnAnswerComeOnTimeAndUnreadIsNoLateOne) {
  for (const std::int64_t heldMs : {150, 300, 700}) {
    SCOPED_TRACE("held " + std::to_string(heldMs) + " ms");
    SimMachineOptions options;
    options.linkTiming = SimLinkTiming::worstCase();
    options.motor.headModel = 16;
    connect(options);
    ASSERT_TRUE(askLimitSwitches());
    sewState = 0;
    sewOn();
    runFor(600);
    askMotorBoard("REPORT MOTOR POSITION");
    runFor(heldMs);
    EXPECT_FALSE(motorRepliesLate()) << motorReplyLateMs() << " ms";
    askMotorBoard("REPORT MOTOR POSITION");
    runFor(heldMs);
    machine->motor().clearLogs();
    stopTheCarriage();
    std::size_t stops = 0;
    for (const std::string& line : machine->motor().commandLog()) stops += line == "STOP";
    EXPECT_EQ(stops, 1u);
    bool questionWithTheSewOff = false;
    for (const std::string& frame : machine->motor().frameLog()) {
      questionWithTheSewOff = questionWithTheSewOff || (frame.rfind("SEW0", 0) == 0 &&
                                                        frame.find("RM") != std::string::npos);
    }
    EXPECT_TRUE(questionWithTheSewOff);
    closeDevices();
  }
}

// A stop asked while the machine's answer wait runs ends it once the answer is later than a
// sound cable brings it, the answer not read; one asked before the wait leaves it whole. An
// answer that comes after the stop, late on the cable, is its own question's, never taken for
// the answer to the next question; and where it was lost, the next question's own answer is
// not held back waiting for it.
TEST_F(LinkOnSim, AStopEndsTheAnswerWaitAndALateAnswerIsNotTakenForTheNext) {
  struct Case {
    const char* what;
    int droppedBytes;
    std::int64_t lateMs;
    std::int64_t nextWithinMs;  // the next question answered within this
  };
  const Case cases[] = {
      {"answer lost", 17, 0, 300},
      {"answer 400 ms late", 0, 400, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimMachineOptions options;
    options.linkTiming = SimLinkTiming::worstCase();
    connect(options);
    bool stop = false;
    setMachineWaits({{}, {}, [&stop] { return stop; }});
    const auto askWhereTheCarriageIs = [] {
      askMotorBoard("REPORT MOTOR POSITION");
      const QuestionId asked = lastMotorQuestion('M');
      return waitMachineReply('M', 3000, [asked] { return motorQuestions().answered(asked); });
    };
    // A stop asked before the wait: the answer is read.
    stop = true;
    EXPECT_TRUE(askWhereTheCarriageIs());
    stop = false;
    SimFaults& faults = machine->motor().faults();
    faults.dropSentBytes = c.droppedBytes;
    faults.sendDelayMs = c.lateMs;
    Timer stopKey;
    stopKey.setSingleShot(true);
    stopKey.setInterval(80);
    stopKey.onTick([&stop] { stop = true; });
    stopKey.setEnabled(true);
    const std::int64_t askedAt = tickCount();
    EXPECT_FALSE(askWhereTheCarriageIs());
    EXPECT_LE(tickCount() - askedAt, 130);
    stop = false;
    // The carriage's counters set anew: the next answer tells them.
    sendMotorCommand("Set Motor", "1234", "5678");
    sendMotorCommand("Send");
    const std::int64_t nextAskedAt = tickCount();
    EXPECT_TRUE(askWhereTheCarriageIs());
    EXPECT_LE(tickCount() - nextAskedAt, c.nextWithinMs);
    double x = 0, y = 0;
    EXPECT_TRUE(lastMotorPosition(x, y));
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, 5678);
    faults = {};
    setMachineWaits({});
    closeDevices();
  }
}

// A reading whose answers a noisy line damages (a digit of the counts made a letter: known
// unreadable at once, and asked again) with a stop asked after it began: the stop ends it at
// the next answer read, however early in the answer's wait it came, and asks no question more.
TEST_F(LinkOnSim, AStopEndsAReadingWhoseAnswersComeDamaged) {
  SimMachineOptions options;
  options.linkTiming = SimLinkTiming::worstCase();
  connect(options);
  bool stop = false;
  setMachineWaits({{}, {}, [&stop] { return stop; }});
  SimFaults& faults = machine->motor().faults();
  Timer damageEach;
  damageEach.setInterval(1);
  damageEach.onTick([&faults] {
    if (faults.corruptSentByte < 0) faults.corruptSentByte = 5;
  });
  damageEach.setEnabled(true);
  for (const std::int64_t stopAfterMs : {1, 5, 20, 60}) {
    SCOPED_TRACE(stopAfterMs);
    stop = false;
    machine->motor().clearLogs();
    Timer stopKey;
    stopKey.setSingleShot(true);
    stopKey.setInterval(stopAfterMs);
    stopKey.onTick([&stop] { stop = true; });
    stopKey.setEnabled(true);
    const std::int64_t askedAt = tickCount();
    double x = 0, y = 0;
    EXPECT_FALSE(getMotorPosition(x, y));
    EXPECT_LE(tickCount() - askedAt, stopAfterMs + 100);
    EXPECT_LE(machine->motor().commandLog().size(), 2u);
  }
  damageEach.setEnabled(false);
  faults = {};
  setMachineWaits({});
  closeDevices();
}

TEST_F(LinkOnSim, EightSeriesHeadReportsAreStored) {
  connect();
  getTension();
  EXPECT_EQ(currentTension, "0.28");
  bobbinLevel();
  EXPECT_EQ(bobbinLevelValue, "7");
  clearStopForFreshStart();
  sewState = 0;
  queryHead();
  EXPECT_EQ(headState.ThreadBreak, 1);
  EXPECT_EQ(faultFlag, 0);
  machine->motor().head().threadBroken = true;
  queryHead();
  EXPECT_EQ(headState.ThreadBreak, 0);
  EXPECT_EQ(faultFlag, 1);
}

// ---- The display board's picture -----------------------------------------------------------

TEST_F(LinkOnSim, PictureReachesTheDisplayBoard) {
  struct Case {
    int width, height, blocks;
  };
  const auto grey = [](int x, int r) { return static_cast<std::uint8_t>(x * 3 + r * 5); };
  for (const Case c : {Case{60, 60, 1}, Case{100, 50, 2}, Case{129, 128, 4}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    connect();
    const std::filesystem::path file = programFolder() / "picture.bmp";
    std::ofstream(file, std::ios::binary) << makeBmp(c.width, c.height, 8, grey);
    bitmapPath = file.string();
    // A key message waiting on the board is dropped after a four-block picture.
    machine->display().pressKey(2);
    sendDisplayBitmap(1, 1);
    const SimScreen& screen = machine->display().screen();
    EXPECT_EQ(screen.graphicBlocks, c.blocks);
    EXPECT_TRUE(screen.pictureShown);
    EXPECT_EQ(machine->display().bytesWaiting(), c.blocks == 4 ? 0u : 2u);
    for (int row = 0; row < c.height; ++row) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(screen.picture[static_cast<std::size_t>(row) * SimScreen::kPictureColumns + x],
                  255 - grey(x, c.height - 1 - row))
            << "row " << row << " column " << x;
      }
    }
    // Nothing refused, nothing written outside a frame: only the key press.
    EXPECT_EQ(machine->display().eventLog().size(), 1u)
        << joinedLines(machine->display().eventLog());
    closeDevices();
  }
}

TEST_F(LinkOnSim, BadOrUnsendablePicturesSendNothing) {
  struct Case {
    const char* what;
    std::string fileBytes;  // empty: no file
    bool displayOpen;
    bool ctsNever;
    std::size_t messages;
  };
  const std::string picture = makeBmp(129, 128, 8);
  const Case cases[] = {
      {"missing file", "", true, false, 1},
      {"16-bit picture", picture.substr(0, 28) + '\x10' + picture.substr(29), true, false, 1},
      {"cut short", picture.substr(0, 4000), true, false, 1},
      {"display board closed", picture, false, false, 0},
      {"display never ready", picture, true, true, 0},
  };
  for (const Case& c : cases) {
    connect();
    const std::filesystem::path file = programFolder() / "bad.bmp";
    std::filesystem::remove(file);
    if (!c.fileBytes.empty()) std::ofstream(file, std::ios::binary) << c.fileBytes;
    bitmapPath = file.string();
    if (!c.displayOpen) connectionMask = 1;
    machine->display().faults().ctsNever = c.ctsNever;
    if (c.messages > 0) dialogs().expectMessage("Farnolia", 1);
    const std::int64_t started = tickCount();
    sendDisplayBitmap(1, 1);
    EXPECT_LE(tickCount() - started, 10500) << c.what;
    EXPECT_FALSE(machine->display().screen().pictureShown) << c.what;
    EXPECT_EQ(dialogs().asked().size(), c.messages) << c.what;
    dialogs().verifyAndReset();
    connectionMask = 3;
    closeDevices();
  }
}

}  // namespace
}  // namespace farnolia
