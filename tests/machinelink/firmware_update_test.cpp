// Firmware of the boards: hex files, update lists, the version checks and the bootloader
// conversation with the simulated boards.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "machinelink/firmware_update.h"
#include "machinelink/frm_fw_loader.h"
#include "machinelink/machine_link.h"
#include "machinelink/motor_commands.h"
#include "shell/frm_about.h"
#include "shell/startup.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"

namespace farnolia {
namespace {

// Checks firmware loading from the hex text up to the loader window. The first tests call the
// parsers and comparisons directly; the rest run downloads against two simulated boards under a
// fake clock. Program state such as motorHexFile, displayHexFile, downloadAbort and connectionMask
// is global, so the fixture sets its base values before each test and the cases put back what they
// change. Questions to the user are scripted beforehand, so an expectation has to be queued before
// the call that asks. These five records are the file most downloads send: three of data, one
// segment base and the end record.
const std::vector<std::string> kFixtureLines = {
    ":080000000C9434000C9446003E", ":0400080011241FBEE2", ":04000C00CFEFD8E07A",
    ":020000021000EC", ":00000001FF"};

std::string fixtureHex() {
  std::string text;
  for (const std::string& line : kFixtureLines) text += line + "\r\n";
  return text;
}

// Runs checkHexFile over accepted and refused texts, then over files at the limits of line count
// and memory size. Except where the checksum is the subject, the malformed records mostly carry a
// valid one, so that the refusal is for the named reason. ":0500080011241FBEE1" adds up to 0
// modulo 256 like a good record, and only its count of 5 disagrees with its 4 data bytes.
TEST(HexFile, RecordsAreCheckedBeforeUse) {
  const std::string end = ":00000001FF\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // part of the refusal; nullptr: accepted
    std::size_t records;
    // Physical lines, blank ones included. A blank line, a record, a blank line and the end record
    // give 4 here but only 2 records.
    std::int32_t fileLines;
  };
  // The memory cases add a base to the record's own 16-bit address. Linear base 1 is 0x10000, so 4
  // bytes at 0xFFFC end exactly at 0x20000 (128 KiB), and at 0xFFFD they end one byte beyond it.
  // Segment base 0x1000 counts times 16 and gives the same 0x10000; 16 bytes at 0xFFF4 then end at
  // 0x20004 and are refused, not wrapped to the segment's start. The overlong line has no colon
  // either, yet must be refused for its length, so the length is tested first.
  const Case cases[] = {
      {"five records", fixtureHex(), nullptr, 5, 5},
      {"empty lines kept in the count", "\n" + kFixtureLines[0] + "\n\n" + end, nullptr, 2, 4},
      {"no line end after the end record", kFixtureLines[0] + "\r\n" + kFixtureLines[4], nullptr,
       2, 2},
      {"wrong checksum", ":0400080011241FBEE3\n" + end, "Line 1 of the hex file has a wrong checksum",
       0, 0},
      {"wrong byte count", ":0500080011241FBEE1\n" + end, "wrong byte count", 0, 0},
      {"not hex", ":04000800112G1FBEE2\n" + end, "not a hex digit", 0, 0},
      {"no colon", "0400080011241FBEE2\n" + end, "not a hex record", 0, 0},
      {"unknown record type", ":00000009F7\n" + end, "unknown record type", 0, 0},
      {"cut record", ":04000800\n", "not a hex record", 0, 0},
      {"no records", "\r\n\r\n", "no records", 0, 0},
      {"a bad line after good ones", fixtureHex() + "garbage\n", "Line 6", 0, 0},
      // A file cut short, or with more after its end, never reaches a board.
      {"no end record", kFixtureLines[0] + "\r\n" + kFixtureLines[1] + "\r\n",
       "no end record", 0, 0},
      {"a record after the end record", fixtureHex() + kFixtureLines[1] + "\r\n",
       "Line 6 of the hex file comes after the end record", 0, 0},
      {"end record with data", ":0100000100FE\n", "end record that holds data", 0, 0},
      // A file without data would send nothing but the end record to the bootloader.
      {"only an end record", end, "holds no data, only its end record", 0, 0},
      {"only an empty data record", ":0000000000\n" + end, "holds no data", 0, 0},
      {"a line longer than any record", std::string(2 << 20, 'A') + "\n" + end,
       "Line 1 of the hex file is too long to be a hex record", 0, 0},
      {"address record of a wrong length", ":0300000400010AEE\n" + end, "wrong length", 0, 0},
      // 128 KiB: data up to the last byte is taken, one byte more is refused.
      {"data up to the memory's end", ":020000040001F9\n:04FFFC001122334457\n" + end, nullptr, 3,
       3},
      {"data past the memory's end", ":020000040001F9\n:04FFFD001122334456\n" + end,
       "Line 2 of the hex file writes past the end of the board's memory (128 KiB)", 0, 0},
      {"linear base past the memory", ":020000040002F8\n" + kFixtureLines[0] + "\n" + end,
       "Line 2", 0, 0},
      {"segment base: data up to the end", ":020000021000EC\n:10FFF0000000000000000000000000000000000001\n" + end,
       nullptr, 3, 3},
      {"segment base: data past the end", ":020000021000EC\n:10FFF40000000000000000000000000000000000FD\n" + end,
       "past the end", 0, 0},
  };
  for (const Case& c : cases) {
    HexFile file;
    // A marker to show that a refused file leaves the caller's records as they were, while an
    // accepted one replaces them.
    file.records = {"kept"};
    std::string error;
    EXPECT_EQ(checkHexFile(c.bytes, boardMemoryBytes, file, error), c.reason == nullptr)
        << c.what << ": " << error;
    if (!c.reason) {
      EXPECT_EQ(file.records.size(), c.records) << c.what;
      EXPECT_EQ(file.fileLines, c.fileLines) << c.what;
    } else {
      EXPECT_EQ(file.records, std::vector<std::string>{"kept"}) << c.what;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
  }
  // With a data record and the end record: 32767 lines, the most a download counts. Blank
  // lines past them are refused at the first one, however many follow.
  const std::string blankLines(kMaxHexFileLines - 2, '\n');
  // One data line, 32765 blank lines and the end record make exactly 32767 lines.
  HexFile file;
  std::string error;
  EXPECT_TRUE(checkHexFile(kFixtureLines[0] + "\n" + blankLines + end, boardMemoryBytes, file,
                           error))
      << error;
  // One line too many and four million too many must give the same message, without a line number.
  for (const std::size_t more : {std::size_t{1}, std::size_t{4} << 20}) {
    EXPECT_FALSE(checkHexFile(kFixtureLines[0] + "\n" + blankLines + std::string(more, '\n') + end,
                              boardMemoryBytes, file, error));
    EXPECT_EQ(error, "The hex file has more than 32767 lines.");
  }
  // The longest legal file that nearly fills the memory, 32765 records of 4 bytes, fits the size
  // bound under which hex files are read at all.
  std::string longest;
  // 32765 data records, one address record and the end record use up the 32767 lines. The data
  // covers 32765 * 4 = 131060 bytes, 12 short of the 131072 in 128 KiB.
  for (std::uint32_t address = 0; address < 32765u * 4; address += 4) {
    // Byte count, 16-bit address, record type 0, then four data bytes. The casts drop the address
    // bits above 16; those come from the address record added below.
    const std::uint8_t bytes[] = {4, static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address), 0, 1, 2, 3, 4};
    std::uint8_t sum = 0;
    char line[32];
    int at = std::snprintf(line, sizeof line, ":");
    for (const std::uint8_t b : bytes) {
      sum = static_cast<std::uint8_t>(sum + b);
      at += std::snprintf(line + at, sizeof line - at, "%02X", b);
    }
    // The checksum is the negated byte sum, which brings the whole record to 0 modulo 256. At
    // address 0 the sum is 4 + 1 + 2 + 3 + 4 = 14, so the record ends in F2.
    std::snprintf(line + at, sizeof line - at, "%02X\r\n", static_cast<std::uint8_t>(-sum));
    longest += line;
    // The record at 0xFFFC fills the first 64 KiB. Without a new linear base the next record, with
    // address 0000 again, would land at the start of memory instead of at 0x10000.
    if (address == 0xFFFC) longest += ":020000040001F9\r\n";
  }
  longest += ":00000001FF\r\n";
  EXPECT_TRUE(checkHexFile(longest, boardMemoryBytes, file, error)) << error;
  // The bound has to admit this file. Each data record takes 21 characters with its line end, and
  // with the other two records the text is 688095 bytes long.
  EXPECT_LE(longest.size(), largestHexFileBytes(boardMemoryBytes));
  // The board is told from the file name alone, whatever its letter case; the file need not exist.
  EXPECT_TRUE(hexFileFitsBoard("TC2804B.hex", FirmwareBoard::motor));
  EXPECT_TRUE(hexFileFitsBoard("tc2831c.hex", FirmwareBoard::display));
  EXPECT_FALSE(hexFileFitsBoard("TC2831C.hex", FirmwareBoard::motor));
  EXPECT_FALSE(hexFileFitsBoard("TC2804B.hex", FirmwareBoard::display));
}

// Covers the text helpers that need no board: the update list, both ways of comparing versions,
// the jump command and the bootloader key.
TEST(FirmwareNames, UpdateListVersionsAndDates) {
  EXPECT_EQ(parseUpdateList("\"TC2804B.hex\"\r\n\"TC2831C.hex\"\r\n"),
            (std::vector<std::string>{"TC2804B.hex", "TC2831C.hex"}));
  // A comma separates names only outside quotes, and serves as well as a line end.
  EXPECT_EQ(parseUpdateList("\"a,b.hex\",TC2831C.hex"),
            (std::vector<std::string>{"a,b.hex", "TC2831C.hex"}));
  // A list with one name still gives two entries, the second empty, so the display's place can be
  // read without a length check.
  EXPECT_EQ(parseUpdateList("TC2804B.hex"), (std::vector<std::string>{"TC2804B.hex", ""}));

  struct ByName {
    const char* model;
    const char* version;
    bool needed;
  };
  // The file name is the model followed by the version letter, and the padding blanks of the
  // board's answer do not count. A difference is enough, whichever side is newer: a board at C is
  // still offered file B.
  for (const ByName& c : {ByName{"TC2804 ", "B      ", false}, ByName{"TC2804 ", "C      ", true},
                          ByName{"TC2805 ", "B      ", true}}) {
    EXPECT_EQ(updateNeededByName("TC2804B.hex", c.model, c.version), c.needed)
        << c.model << c.version;
  }

  struct ByDate {
    const char* board;
    const char* file;
    bool display;
    int days;
  };
  // Dates are year, month, day, two digits each, and the result is the file's day less the
  // board's. From 1 February 2012 to 2 March is 28 days to the 29th and two more, 30. A board date
  // that cannot be read counts as 000101, which makes nearly any file look newer, while a missing
  // file date gives 0 and so no update.
  const ByDate dates[] = {
      {"121201", "121226", false, 25},  // file newer
      {"121226", "121226", false, 0},   // same day
      {"121226", "121201", false, -25},  // file older
      {"12Fe01", "120302", true, 30},   // "Fe" month on the display (2012 is a leap year)
      {"000101", "000102", false, 1},   // board that did not answer
      {"12xx01", "000102", false, 1},   // unreadable board date: 000101
      {"121301", "000102", false, 1},   // month 13
      {"121201", "", false, 0},         // no file date
  };
  for (const ByDate& c : dates) {
    EXPECT_EQ(firmwareAgeDays(c.board, c.file, c.display), c.days) << c.board << " " << c.file;
  }

  EXPECT_EQ(bootloaderJumpText("ABCDE"), "JB$ABCDE255");
  // The key is five characters once the blanks around it are gone, or five decimal numbers from 0
  // to 255 separated by commas.
  EXPECT_EQ(parseGuardSetting(" QHLKZ "), "QHLKZ");
  EXPECT_EQ(parseGuardSetting("165,60,195,90,150"), "\xA5\x3C\xC3\x5A\x96");
  // Four and six characters or numbers are refused, and so are 256, which does not fit a byte, and
  // an entry that is not a number.
  for (const char* bad : {"", "ABCD", "ABCDEF", "1,2,3,4", "1,2,3,4,256", "1,2,x,4,5", "1,2,3,4,5,6"}) {
    EXPECT_FALSE(parseGuardSetting(bad)) << bad;
  }
}

// Records what the loader window would show.
class RecordingView : public FirmwareLoaderView {
 public:
  void setStatus(const std::string& text) override { statuses.push_back(text); }
  void setLineProgress(std::int32_t remaining, std::int32_t total) override {
    progress.push_back({remaining, total});
  }
  // The count goes up before the hook runs, so a hook that looks at pushPictures sees the present
  // request included.
  void showPushButtonPicture() override {
    ++pushPictures;
    if (onPush) onPush();
  }
  // Keeps the wording shown to the user instead of the enum, so tests compare the text itself.
  void setBoardState(FirmwareBoard board, BoardFirmwareState state) override {
    states.push_back(boardStateText(board, state));
  }
  void setExitEnabled(bool enabled) override { exitEnabled = enabled; }
  std::vector<std::string> statuses;
  std::vector<std::pair<std::int32_t, std::int32_t>> progress;
  std::vector<std::string> states;
  int pushPictures = 0;
  bool exitEnabled = false;
  // Runs inside the download, while it waits for the motor board's button. A test uses it to act
  // on the board in the middle of that wait.
  std::function<void()> onPush;
};

// Connects the program to simulated boards and gives it an Updates folder with one valid file for
// each. Tests alter the simulated bootloaders' config to provoke a particular answer and then read
// the outcome from the boards and from the view.
class FirmwareOnSim : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    // The machine is made and installed as the backend before the device is opened, so that
    // opening finds the simulation and not real hardware.
    machine = std::make_shared<SimMachine>(SimMachineOptions{});
    installSimBackend(machine);
    sewModelCode = "22";
    ASSERT_EQ(FT_OpenDevice(0), 0);
    // The program gets the keys the simulated bootloaders expect. With no key set a download is
    // refused before it starts.
    setBootloaderGuard(FirmwareBoard::motor, machine->motor().bootloader().config().guard);
    setBootloaderGuard(FirmwareBoard::display, machine->display().bootloader().config().guard);
    updates = programFolder() / "supt" / "Updates";
    std::filesystem::create_directories(updates);
    writeHex("TC2804B.hex", fixtureHex());
    writeHex("TC2831C.hex", fixtureHex());
    motorHexFile = "TC2804B.hex";
    displayHexFile = "TC2831C.hex";
  }
  // Undoes the setup in reverse: the devices are closed while the simulated backend is still
  // there, then the global backend, protocol state and keys are cleared so that the next test
  // starts without them.
  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    resetWireProtocol();
    setBootloaderGuard(FirmwareBoard::motor, std::nullopt);
    setBootloaderGuard(FirmwareBoard::display, std::nullopt);
    std::filesystem::remove_all(updates);
    FakeClockTest::TearDown();
  }
  // Binary mode keeps line ends as given, which matters for line counts and sizes. The temporary
  // stream closes at the end of the statement, so the file is complete on return. An existing file
  // is overwritten.
  void writeHex(const std::string& name, const std::string& text) {
    std::ofstream(updates / name, std::ios::binary) << text;
  }
  // The two boards are of different classes, so both branches are cast to the common base to give
  // the conditional one type.
  SimBoard& board(FirmwareBoard which) {
    return which == FirmwareBoard::motor ? static_cast<SimBoard&>(machine->motor())
                                         : static_cast<SimBoard&>(machine->display());
  }

  std::shared_ptr<SimMachine> machine;
  std::filesystem::path updates;
  RecordingView view;
};

// Scripts the bootloader's replies to single sends and checks the outcome, the number of sends and
// the state the port and board are left in. A send is one transmission of a line, so a repeated
// line counts again.
TEST_F(FirmwareOnSim, Conversations) {
  struct Case {
    const char* what;
    FirmwareBoard board;
    std::string version;                    // "" an old bootloader
    // Keys count sends from 1, repeats included, and not lines of the file. An empty text means
    // silence, and a send without an entry is accepted.
    std::map<int, std::string> answers;     // by send
    std::string endAnswer;
    std::vector<int> questionAnswers;       // msgbox answers to the questions, in order
    DownloadOutcome outcome;
    std::size_t sends;
  };
  using O = DownloadOutcome;
  const FirmwareBoard M = FirmwareBoard::motor;
  const FirmwareBoard D = FirmwareBoard::display;
  const Case cases[] = {
      {"new bootloader, all accepted", M, "1.30", {}, "@", {}, O::loaded, 5},
      {"display board", D, "1.30", {}, "@", {}, O::loaded, 5},
      {"old bootloader", M, "", {}, "@", {}, O::loaded, 5},
      {"1.28 counts as new", M, "1.28", {}, "@", {}, O::loaded, 5},
      {"'-' then '~': sent twice, nothing asked", M, "1.30", {{2, "-"}}, "@", {}, O::loaded, 6},
      {"'-' three times, continue", M, "1.30", {{2, "-"}, {3, "-"}, {4, "-"}}, "@",
       {msgbox::kYes}, O::loaded, 7},
      {"'-' three times, stop", M, "1.30", {{2, "-"}, {3, "-"}, {4, "-"}}, "@", {msgbox::kNo},
       O::stopped, 4},
      {"'%' asks at once", M, "1.30", {{1, "%"}}, "@", {msgbox::kYes}, O::loaded, 5},
      {"'-' and '%' is a checksum error", M, "1.30", {{1, "-%"}}, "@", {msgbox::kYes}, O::loaded,
       5},
      {"silence three times", D, "1.30", {{1, ""}, {2, ""}, {3, ""}}, "@", {msgbox::kYes},
       O::loaded, 7},
      {"old bootloader silent: one send, then asked", M, "", {{1, ""}}, "@", {msgbox::kNo},
       O::stopped, 1},
      {"'#' at the end", M, "1.30", {}, "#", {msgbox::kOk}, O::failed, 5},
      {"nothing at the end", M, "1.30", {}, "", {msgbox::kOk}, O::failed, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimBootloaderConfig& config = board(c.board).bootloader().config();
    config.version = c.version;
    config.lineAnswers = c.answers;
    config.endAnswer = c.endAnswer;
    // A copy, because a finished load changes the board's firmware. It is put back at the end of
    // the loop so that the next case does not start from the loaded version.
    const SimFirmware before = board(c.board).firmware();
    for (int answer : c.questionAnswers) dialogs().expectMessage("Firmware Updater", answer);
    EXPECT_EQ(FT_Download(c.board, view), c.outcome);
    // The loop never clears the lines, so this relies on each download starting a new list on the
    // board.
    EXPECT_EQ(board(c.board).bootloader().lines().size(), c.sends);
    // Flow control and DTR must be back at rest however the download ended, since ordinary
    // commands use the same port afterwards.
    EXPECT_EQ(board(c.board).flowControl(), FT_FLOW_NONE);
    EXPECT_FALSE(board(c.board).dtr());
    EXPECT_TRUE(view.exitEnabled);
    if (c.outcome == O::loaded) {
      EXPECT_EQ(board(c.board).firmware().version, config.afterLoad.version);
      EXPECT_EQ(board(c.board).bootloader().lines().back(), kFixtureLines.back());
    } else {
      EXPECT_EQ(board(c.board).firmware().version, before.version);
    }
    dialogs().verifyAndReset();
    board(c.board).firmware() = before;
  }
}

// Covers the two earlier stages, entering the bootloader and its ready answer. A board that needs
// its button ends the display's download but only prolongs the motor's, which goes on asking.
TEST_F(FirmwareOnSim, BoardsThatDoNotEnterOrAnswer) {
  // Display board without "^": one 3-second wait, then the message.
  machine->display().bootloader().config().needsButton = true;
  dialogs().expectMessage("Farnolia", msgbox::kOk, "Can't update display");
  EXPECT_EQ(FT_Download(FirmwareBoard::display, view), DownloadOutcome::noBootloader);
  EXPECT_TRUE(machine->display().bootloader().lines().empty());
  dialogs().verifyAndReset();

  // Motor board without "^": the push picture every 3 s until the button is pressed.
  machine->motor().bootloader().config().needsButton = true;
  // Presses the button at the second request. The exact count of 2 checked below shows that the
  // wait ended there without a third picture.
  view.onPush = [&] {
    if (view.pushPictures == 2) machine->motor().pressLoadButton();
  };
  EXPECT_EQ(FT_Download(FirmwareBoard::motor, view), DownloadOutcome::loaded);
  EXPECT_EQ(view.pushPictures, 2);

  // No "?": three requests, DTR down, the message.
  machine->motor().bootloader().config().needsButton = false;
  machine->motor().bootloader().config().answersReady = false;
  dialogs().expectMessage("Firmware Updater", msgbox::kOk, "No response from target bootloader.");
  EXPECT_EQ(FT_Download(FirmwareBoard::motor, view), DownloadOutcome::noReady);
  EXPECT_FALSE(machine->motor().dtr());
  // The view has collected the statuses of the earlier downloads in this test too. One match means
  // that only the last download got as far as a third request.
  EXPECT_EQ(std::count(view.statuses.begin(), view.statuses.end(),
                       "Requesting Bootloader Ready.  Try #3"),
            1);
  dialogs().verifyAndReset();
}

// Each case has one reason to refuse, and neither board may have received anything, not even the
// jump command. The order of the checks shows in the cases: a missing motor name is reported even
// when the display is loaded.
TEST_F(FirmwareOnSim, RefusedBeforeAnyByteGoesOut) {
  const FirmwareBoard M = FirmwareBoard::motor;
  const FirmwareBoard D = FirmwareBoard::display;
  struct Case {
    const char* what;
    FirmwareBoard board;
    std::string motorFile;
    std::string displayFile;
    // The cases with their own text use names ending in Z, so the valid files from SetUp stay as
    // they are for the others.
    std::string fileText;  // written under the loaded board's file when not empty
    bool guardSet;
    std::string message;
  };
  // Both names are checked whichever board is loaded, the motor's first.
  const Case cases[] = {
      {"no motor file, motor", M, "", "TC2831C.hex", "", true, "Select MOTOR DRIVER file to download."},
      {"no motor file, display", D, "", "TC2831C.hex", "", true,
       "Select MOTOR DRIVER file to download."},
      {"a one-letter motor name, display", D, "T", "TC2831C.hex", "", true,
       "Select MOTOR DRIVER file to download."},
      {"no display file, motor", M, "TC2804B.hex", "", "", true, "Select DISPLAY file to download."},
      {"no display file, display", D, "TC2804B.hex", "x", "", true,
       "Select DISPLAY file to download."},
      {"missing file, motor", M, "TC2804X.hex", "TC2831C.hex", "", true, "Error opening TC2804X.hex."},
      {"missing file, display", D, "TC2804B.hex", "TC2831X.hex", "", true,
       "Error opening TC2831X.hex."},
      {"display file for the motor", M, "TC2831C.hex", "TC2831C.hex", "", true,
       "TC2831C.hex is not a motor board file."},
      {"motor file for the display", D, "TC2804B.hex", "TC2804B.hex", "", true,
       "TC2804B.hex is not a display board file."},
      {"no key", M, "TC2804B.hex", "TC2831C.hex", "", false,
       "The bootloader key of the motor board is not set (supt/auxfiles/bootloader.xml): the "
       "firmware cannot be loaded."},
      // The file is checked whole before the jump into the bootloader.
      {"bad checksum", M, "TC2804Z.hex", "TC2831C.hex", ":0400080011241FBEE3\n:00000001FF\n", true,
       "Line 1 of the hex file has a wrong checksum."},
      {"cut short", D, "TC2804B.hex", "TC2831Z.hex", kFixtureLines[0] + "\r\n" + kFixtureLines[1],
       true, "The hex file has no end record: it may be cut short."},
      {"data after the end record", M, "TC2804Z.hex", "TC2831C.hex",
       fixtureHex() + kFixtureLines[0] + "\r\n", true,
       "Line 6 of the hex file comes after the end record."},
      {"past the board's memory", D, "TC2804B.hex", "TC2831Z.hex",
       ":020000040002F8\r\n" + kFixtureLines[0] + "\r\n:00000001FF\r\n", true,
       "Line 2 of the hex file writes past the end of the board's memory (128 KiB)."},
      {"only an end record", M, "TC2804Z.hex", "TC2831C.hex", ":00000001FF\r\n", true,
       "The hex file holds no data, only its end record: there is no firmware in it."},
      // Larger than any file that fits the memory: refused by its size, not read (read, its
      // blank lines would be refused by their count).
      {"larger than any firmware", D, "TC2804B.hex", "TC2831Z.hex",
       std::string(largestHexFileBytes(boardMemoryBytes) + 1, '\n'), true,
       "TC2831Z.hex is larger than any firmware for the board's 128 KiB memory (at most " +
           std::to_string(largestHexFileBytes(boardMemoryBytes)) +
           " bytes of hex records); it was not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    motorHexFile = c.motorFile;
    displayHexFile = c.displayFile;
    if (!c.fileText.empty()) writeHex(c.board == M ? c.motorFile : c.displayFile, c.fileText);
    // Set anew in every case, so the key missing in one case is back for the next. Only the
    // motor's key is varied.
    setBootloaderGuard(M, c.guardSet ? std::optional<std::string>(
                                           machine->motor().bootloader().config().guard)
                                     : std::nullopt);
    // Cleared before the call, so the empty logs checked below speak for this case alone.
    machine->motor().clearLogs();
    machine->display().clearLogs();
    dialogs().expectMessage("Firmware Updater", msgbox::kOk, c.message);
    EXPECT_EQ(FT_Download(c.board, view), DownloadOutcome::notStarted);
    // The board that was not chosen is checked as well, as both are connected.
    for (SimBoard* each : {&board(M), &board(D)}) {
      EXPECT_TRUE(each->frameLog().empty());
      EXPECT_TRUE(each->eventLog().empty());
      EXPECT_TRUE(each->bootloader().lines().empty());
    }
    dialogs().verifyAndReset();
  }
}

// A file of five records counts 5 lines remaining at the start and down to 0 after the last;
// the bar keeps that maximum to the end.
TEST_F(FirmwareOnSim, StatusAndCounterOfAFiveLineFile) {
  EXPECT_EQ(FT_Download(FirmwareBoard::display, view), DownloadOutcome::loaded);
  const std::vector<std::string> statuses = {
      "Initializing the com port",
      "Waiting for Bootloader Active Character......",
      "Requesting Bootloader Ready.  Try #1",
      "Opening the file " + (updates / "TC2831C.hex").string() + ".",
      "Updating Display Firmware - lines remaining "};
  EXPECT_EQ(view.statuses, statuses);
  // The first pair comes before anything is sent, the next five follow the five lines, and 0 of 5
  // is reported once more at the end. The two pairs of -1 close the download.
  const std::vector<std::pair<std::int32_t, std::int32_t>> progress = {
      {5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 5}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(view.progress, progress);

  // The list names the same two files that SetUp chose, so the window finds the usual selection.
  std::ofstream(updates / "avrbl.txt") << "\"TC2804B.hex\"\r\n\"TC2831C.hex\"\r\n";
  frmFWloader window;
  // A remaining count below zero must show as a full bar, 4 of 4, and not push the value beyond
  // the maximum.
  window.setLineProgress(-1, 4);
  EXPECT_EQ(window.ProgressBar1->maximum(), 4);
  EXPECT_EQ(window.ProgressBar1->value(), 4);
  window.setLineProgress(0, 4);
  EXPECT_EQ(window.lblLineCount->text().toStdString(), "0");
  EXPECT_EQ(window.ProgressBar1->maximum(), 4);
}

// Sets downloadAbort, the flag that ends a download, from a timer that fires while the download
// waits.
TEST_F(FirmwareOnSim, ClosingTheWindowEndsEveryWait) {
  // Each case closes the window at a different wait; the download ends without a question.
  struct Case {
    const char* what;
    bool needsButton, answersReady;
    std::map<int, std::string> answers;
    // Ticks to let pass once the wait has been reached, so the download is stopped inside it and
    // not on the way there.
    int pumpsBeforeClose;
  };
  const Case cases[] = {
      {"waiting for '^'", true, true, {}, 3},
      {"waiting for '?'", false, false, {}, 3},
      {"waiting for a line's answer", false, true, {{2, ""}}, 3},
  };
  for (const Case& c : cases) {
    SimBootloaderConfig& config = machine->motor().bootloader().config();
    config.needsButton = c.needsButton;
    config.answersReady = c.answersReady;
    config.lineAnswers = c.answers;
    // Close once the download is in the wait this case is about.
    int pumps = 0;
    Timer closer;
    closer.setInterval(1);
    closer.onTick([&] {
      // Tells from the board's side whether the wait has begun. For '^' it is there from the
      // start; for '?' the board must already be in its bootloader; for a line's answer the second
      // send, which stays unanswered, must have arrived.
      const bool inWait = c.needsButton   ? true
                          : !c.answersReady ? machine->motor().bootloader().active()
                                            : machine->motor().bootloader().lines().size() >= 2;
      if (inWait && ++pumps >= c.pumpsBeforeClose) downloadAbort = true;
    });
    closer.setEnabled(true);
    const std::int64_t started = tickCount();
    EXPECT_EQ(FT_Download(FirmwareBoard::motor, view), DownloadOutcome::aborted) << c.what;
    closer.setEnabled(false);
    // Measured on the program's own tick count: the download has to notice the flag well before a
    // long series of timeouts could run out.
    EXPECT_LT(tickCount() - started, 20000) << c.what;
    // Silence on a line would normally lead to a question. After an abort nobody is left to answer
    // it.
    EXPECT_TRUE(dialogs().asked().empty()) << c.what;
    EXPECT_EQ(machine->motor().flowControl(), FT_FLOW_NONE) << c.what;
    dialogs().verifyAndReset();
    config.needsButton = false;
  }
}

// Gives a file the modification day that the date check compares with the board's.
void setFileDay(const std::filesystem::path& file, int year, unsigned month, unsigned day) {
  const std::chrono::sys_days date =
      std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                  std::chrono::day{day}};
  // 43200 seconds put the time at noon UTC, so the local date is the same day in zones less than
  // 12 hours away. The conversion is needed because file times need not count from the same start
  // as the system clock.
  std::filesystem::last_write_time(
      file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{date} + std::chrono::seconds{43200}));
}

// FT_VersonCheck compares names and version letters, checkFirmwareVersions compares days. Both
// leave their result in motorUpdateNeeded and displayUpdateNeeded.
TEST_F(FirmwareOnSim, ChecksByNameAndByDate) {
  // Model, version and date. The boards send month, day and year, so 031524 is 15 March 2024,
  // unlike the year-first texts that firmwareAgeDays takes.
  machine->motor().firmware() = {"TC2804", "B", "031524"};
  machine->display().firmware() = {"TC2831", "A", "051223"};
  FT_VersonCheck(view);
  EXPECT_FALSE(motorUpdateNeeded);
  EXPECT_TRUE(displayUpdateNeeded);  // version letter A, file C
  // The display is reported after the motor board, so its state is the last one.
  EXPECT_EQ(view.states.back(), "A Display Firmware Update is Available");
  EXPECT_EQ(std::count(view.states.begin(), view.states.end(), "Motor Firmware is current"), 1);

  // A missing update file is not offered.
  displayHexFile = "TC2831Q.hex";
  FT_VersonCheck(view);
  EXPECT_FALSE(displayUpdateNeeded);
  EXPECT_EQ(view.states.back(), "No update file");
  displayHexFile = "TC2831C.hex";

  struct Case {
    const char* what;
    int year;
    unsigned month, day;
    bool silentDisplay;
    std::vector<int> questionAnswers;
    bool motorNeeded, displayNeeded;
  };
  // Motor firmware 2024-03-15, display 2023-05-12 (its month sent as "Fe" in one case).
  const Case cases[] = {
      {"files newer than both", 2024, 3, 20, false, {}, true, true},
      {"motor same day, display older board", 2024, 3, 15, false, {}, false, true},
      {"files older than the motor, yes", 2023, 5, 12, false, {msgbox::kYes}, true, false},
      {"files older than the motor, no", 2023, 5, 12, false, {msgbox::kNo}, false, false},
      {"display does not answer", 2023, 5, 12, true, {msgbox::kNo}, false, true},
  };
  // Both files get the same day, so one date can be newer for one board and not for the other.
  // With 12 May 2023 the motor's file is ten months old and needs a yes, while the display's is of
  // the same day and not needed. A silent display counts as having the oldest date, so that same
  // file is then offered.
  for (const Case& c : cases) {
    setFileDay(updates / motorHexFile, c.year, c.month, c.day);
    setFileDay(updates / displayHexFile, c.year, c.month, c.day);
    machine->display().faults().silent = c.silentDisplay;
    for (int answer : c.questionAnswers) {
      dialogs().expectMessage("Firmware Updater", answer,
                              "The file you are about to load is older than the current "
                              "firmware.  Are you sure you want to continue?");
    }
    checkFirmwareVersions(view);
    EXPECT_EQ(motorUpdateNeeded, c.motorNeeded) << c.what;
    EXPECT_EQ(displayUpdateNeeded, c.displayNeeded) << c.what;
    dialogs().verifyAndReset();
  }
  // The display has to answer again, as the About box below shows the date it reported.
  machine->display().faults().silent = false;
  // The About box's firmware lines: the board's date from the check, else the file's.
  setFileDay(updates / motorHexFile, 2024, 3, 15);
  checkFirmwareVersions(view);
  installMachineLink();
  {
    // The inner block destroys the box before its board query is taken away.
    frmAbout about;
    EXPECT_EQ(about.lblDispDate->text().toStdString(), "Firmware Date: 05/12/2023");
  }
  setAboutBoardQuery(nullptr);
  // The file is dated 12 February 2023, which gives 0 days if the month is read. Taken as
  // unreadable, the board would count as very old and the update as needed.
  machine->display().firmware().date = "Fe1223";  // the "Fe" month reads as 02
  setFileDay(updates / displayHexFile, 2023, 2, 12);
  setFileDay(updates / motorHexFile, 2024, 3, 15);
  checkFirmwareVersions(view);
  EXPECT_FALSE(displayUpdateNeeded);
}

// ---- The loader window ---------------------------------------------------------------------

int countOf(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// Runs the window's own check in automatic mode and follows it to the closed window, or to the
// open one when a load failed.
TEST_F(FirmwareOnSim, LoaderWindowAutomatic) {
  struct Case {
    const char* what;
    // Copied to connectionMask: 1 is the motor board alone, 3 is both boards.
    std::int16_t mask;
    bool motorCurrent, displayCurrent;
    std::vector<int> answers;  // motor question (and its two notes), display question
    bool displayFails;
    const char* warning;
    bool closes;
    int motorLoads, displayLoads;
  };
  using namespace msgbox;
  // With one board connected nothing is asked or loaded, though its firmware is out of date.
  // Answers are used up in order: a declined motor update takes one, an accepted one takes three,
  // and the display's question comes after them. A failed display load takes its question and one
  // note, and keeps the window open so that the warning can be read.
  const Case cases[] = {
      {"only the motor board", 1, false, false, {}, false, "Do NOT interrupt while updating!", true,
       0, 0},
      {"all current", 3, true, true, {}, false, "Firmware versions are current", true, 0, 0},
      {"motor declined, display accepted", 3, false, false, {kNo, kYes}, false,
       "Update complete.", true, 0, 1},
      {"both accepted", 3, false, false, {kYes, kOk, kOk, kYes}, false, "Update complete.", true,
       1, 1},
      {"display download fails", 3, true, false, {kYes, kOk}, true,
       "Display: Update failed: the board's firmware may be incomplete.", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A board is made out of date by another model name. The version stays equal to the file's, so
    // the model alone decides.
    machine->motor().firmware() = {c.motorCurrent ? "TC2804" : "TC2803", "B", "031524"};
    machine->display().firmware() = {c.displayCurrent ? "TC2831" : "TC2830", "C", "051223"};
    machine->motor().bootloader().config().afterLoad = {"TC2804", "B", "121226"};
    machine->display().bootloader().config().afterLoad = {"TC2831", "C", "121226"};
    machine->display().bootloader().config().endAnswer = c.displayFails ? "#" : "@";
    std::ofstream(updates / "avrbl.txt") << "\"TC2804B.hex\"\r\n\"TC2831C.hex\"\r\n";
    autoUpdateMode = 1;
    frmFWloader window;
    window.show();
    connectionMask = c.mask;
    // The window's caption is part of the expectation, so the window must exist before the answers
    // are queued.
    for (int answer : c.answers) dialogs().expectMessage(window.caption(), answer);
    window.runCheck();
    connectionMask = 3;
    EXPECT_EQ(window.lblWarning->text().toStdString(), c.warning);
    EXPECT_EQ(window.isVisible(), !c.closes);
    // The command is expected once for each motor load, so its count in the log also shows that no
    // load was repeated.
    EXPECT_EQ(countOf(machine->motor().commandLog(), "BL DISABLE"), c.motorLoads);
    EXPECT_EQ(machine->motor().bootloader().loaded(), c.motorLoads > 0);
    EXPECT_EQ(machine->display().bootloader().loaded(), c.displayLoads > 0);
    dialogs().verifyAndReset();
    window.close();
    autoUpdateMode = 0;
    machine->motor().clearLogs();
    // New bootloaders forget the loaded state and the end answer of this case. Their config is new
    // as well, so the keys are set again: they must match on both sides or the next case could not
    // enter the bootloader.
    machine->motor().bootloader() = SimBootloader{};
    machine->display().bootloader() = SimBootloader{};
    setBootloaderGuard(FirmwareBoard::motor, "\xA5\x3C\xC3\x5A\x96");
    machine->motor().bootloader().config().guard = "\xA5\x3C\xC3\x5A\x96";
    machine->display().bootloader().config().guard = "QHLKZ";
  }
}

// Loads a file the user picked, then one that fits neither board, then closes the window in the
// middle of a load.
TEST_F(FirmwareOnSim, LoaderWindowManualLoadAndClosing) {
  autoUpdateMode = 0;
  std::ofstream(updates / "avrbl.txt") << "\"TC2804B.hex\"\r\n\"TC2831C.hex\"\r\n";
  machine->motor().firmware() = {"TC2804", "B", "031524"};
  machine->display().firmware() = {"TC2831", "C", "051223"};
  frmFWloader window;
  window.show();
  // Manual mode: after the check the window stays open with Exit enabled.
  window.runCheck();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.Command3->isEnabled());
  // A hand-picked motor file, confirmed: loaded, and the board reports its new version.
  machine->motor().bootloader().config().afterLoad = {"KMB-2", "5.77", "121226"};
  dialogs().expectMessage(window.caption(), msgbox::kYes,
                          "The selected file will update the Motor firmware.  Are you sure you "
                          "want to continue?");
  window.loadSelectedFile((updates / "TC2804B.hex").string());
  EXPECT_TRUE(machine->motor().bootloader().loaded());
  queryMotorVersion();
  EXPECT_EQ(motorVersionText.substr(0, 4), "5.77");
  dialogs().verifyAndReset();

  // A file of neither board: nothing asked.
  window.loadSelectedFile("/tmp/readme.hex");
  EXPECT_TRUE(dialogs().asked().empty());

  // Closing the window while a line waits: the download stops, the board still leaves its
  // bootloader mode.
  machine->motor().clearLogs();
  // The third send gets no answer, which holds the download in a wait long enough for the timer to
  // act.
  machine->motor().bootloader().config().lineAnswers = {{3, ""}};
  Timer closer;
  closer.setInterval(1);
  closer.onTick([&] {
    // Lines of the finished load above stay readable, so their number alone would be true too
    // early. active() ties the test to the load now running. The window is closed from within its
    // own loadSelectedFile call and must therefore outlive it, as this local one does.
    if (machine->motor().bootloader().active() && machine->motor().bootloader().lines().size() >= 3)
      window.close();
  });
  closer.setEnabled(true);
  dialogs().expectMessage(window.caption(), msgbox::kYes);
  window.loadSelectedFile((updates / "TC2804B.hex").string());
  closer.setEnabled(false);
  EXPECT_FALSE(window.isVisible());
  // The earlier load had succeeded, so this also expects a new entry into the bootloader to reset
  // the state.
  EXPECT_FALSE(machine->motor().bootloader().loaded());
  const std::vector<std::string>& log = machine->motor().commandLog();
  ASSERT_GE(log.size(), 2u);
  // The log was cleared before this load. These two commands must end it even though the download
  // was broken off.
  EXPECT_EQ(log[log.size() - 2], "BL DISABLE");
  EXPECT_EQ(log.back(), "BL VALUE");
  EXPECT_EQ(machine->motor().flowControl(), FT_FLOW_NONE);
  dialogs().verifyAndReset();
}

// The loader's save procedure writes the chosen names as an update list that reads back; a
// name the list cannot hold, or a folder that cannot be written, leaves the old list whole.
TEST_F(FirmwareOnSim, UpdateListSavedAndReadBack) {
  std::ofstream(updates / "avrbl.txt") << "\"TC2804B.hex\"\r\n\"TC2831C.hex\"\r\n";
  frmFWloader window;
  const std::filesystem::path list = updates / "saved.txt";
  motorHexFile = "TC2805A.hex";
  // The blank in the name checks that the quotes keep it in one piece.
  displayHexFile = "TC2832 B.hex";
  dialogs().expectSaveFile(list.string());
  window.saveUpdateList();
  dialogs().verifyAndReset();
  std::string bytes;
  ASSERT_TRUE(readFileBytes(list.string(), bytes));
  EXPECT_EQ(bytes, "\"TC2805A.hex\"\r\n\"TC2832 B.hex\"\r\n");
  // Emptied first, so the names found afterwards can only have come from the list.
  motorHexFile = displayHexFile = "";
  RecordingView view;
  ASSERT_TRUE(readUpdateFileNames(list.string(), view));
  EXPECT_EQ(motorHexFile, "TC2805A.hex");
  EXPECT_EQ(displayHexFile, "TC2832 B.hex");

  // The message names the file and says why.
  const std::string error = "An error occured while saving file ";
  const std::string noFolder = (updates / "no-folder" / "x.txt").string();
  // A quote inside a name would end the quoted text early when the list is read, so such a name is
  // refused before writing. The second row has a good name but a folder that does not exist, and
  // the check at the end shows that it is not created.
  const struct {
    std::string target, motorFile, reason;
  } rows[] = {
      {list.string(), "TC2805\"A.hex", "a file name holds a quote or a line break"},
      {noFolder, "TC2805A.hex", "Cannot write " + noFolder + ": No such file or directory"},
  };
  for (const auto& row : rows) {
    motorHexFile = row.motorFile;
    dialogs().expectMessage(view.caption(), msgbox::kOk, error + row.target + "\n" + row.reason);
    EXPECT_FALSE(writeUpdateFileNames(row.target, view));
    dialogs().verifyAndReset();
  }
  // Both refusals must leave the first list byte for byte, the one aimed at this very file
  // included.
  ASSERT_TRUE(readFileBytes(list.string(), bytes));
  EXPECT_EQ(bytes, "\"TC2805A.hex\"\r\n\"TC2832 B.hex\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(updates / "no-folder"));

  // Cancelled: nothing written, nothing said.
  dialogs().expectSaveFile("");
  window.saveUpdateList();
  dialogs().verifyAndReset();
}

}  // namespace
}  // namespace farnolia
