/*
 * Checks the simulated display board from both ends of its link. Frames go in through the handle
 * from openDisplay; the tests then read the board's screen state and logs, or the bytes it queued
 * for the program. Key presses run the other way, from the board to whoever holds the handle open.
 * Within a test the board keeps its state from frame to frame, so the order of the frames counts.
 */
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace farnolia {
namespace {

using DisplayBoardTest = SimFixture;

TEST_F(DisplayBoardTest, CommandsDrawTheScreen) {
  const FT_HANDLE display = openDisplay();
  // An HK frame carries the key number, two label lines of 9 characters and a final flag, where 1
  // inverts the key: HK6 shows TRACE over a blank line, inverted.
  const std::vector<std::string> frames = {
      "DM00",
      "DM23",
      "HS     MAIN MENU      ",
      "HK1SEW      PATTERN  0",
      "HK6  TRACE           1",
      "FSREADY               ",
      "BL2",
      "CU",
      "CU",
      "CD",
  };
  for (const std::string& frame : frames) ASSERT_TRUE(sendFrame(display, frame)) << frame;
  EXPECT_EQ(machine->display().screenText(),
            "backlight: blue\n"
            "title: [     MAIN MENU      ]\n"
            "key 1: [SEW      |PATTERN  ]\n"
            "key 2: -\n"
            "key 3: -\n"
            "key 4: -\n"
            "key 5: -\n"
            "key 6: [  TRACE  |         ] inverted\n"
            "key 7: -\n"
            "key 8: -\n"
            "footer: [READY               ]\n");
  EXPECT_TRUE(machine->display().screen().headerBox);
  // Two CU and one CD: 0 + 1 + 1 - 1 = 1.
  EXPECT_EQ(machine->display().screen().contrast, 1);
  // Clearing keeps the backlight and forgets the labels.
  ASSERT_TRUE(sendFrame(display, "DM03"));
  EXPECT_FALSE(machine->display().screen().keys[0].enabled);
  EXPECT_TRUE(machine->display().screen().reversed);
  EXPECT_EQ(machine->display().screen().backlight, 2);
}

TEST_F(DisplayBoardTest, EveryCodeOfTheCommandSetIsDecoded) {
  const FT_HANDLE display = openDisplay();
  // Pins the table's size, since the loop over a shortened table would still pass.
  ASSERT_EQ(simDisplayCommandCodes().size(), 55u);
  for (const SimCommandCode& code : simDisplayCommandCodes()) {
    SCOPED_TRACE(code.code);
    std::string frame = code.code;
    std::string expected = code.name;
    if (code.argument == SimArgument::rest) {
      frame += "1AB";
      expected += std::string(code.code) == "DG" ? " (3 bytes)" : " 1AB";
    }
    machine->display().clearLogs();
    ASSERT_TRUE(sendFrame(display, frame));
    ASSERT_EQ(machine->display().commandLog().size(), 1u);
    EXPECT_EQ(machine->display().commandLog()[0], expected);
    readWaiting(display);
  }
}

TEST_F(DisplayBoardTest, AnswersIdentityAndInformationRecords) {
  const FT_HANDLE display = openDisplay();
  struct Case {
    std::string frame;
    std::string answer;
  };
  // The order matters: EEW55555 stores the text that EER returns, padded to 7 characters, and ZZ
  // stands last so that its event is the newest.
  const std::vector<Case> cases = {
      {"ATI317 ", SimDisplayBoard::kIdentity},  // sent as a motor frame while identifying
      {"ATI3", SimDisplayBoard::kIdentity},
      {"VR", replyRecord('V', 0, "ZE2832V", "2.14")},
      {"TD", replyRecord('D', 0, "051223", "143000")},
      {"MDM", replyRecord('v', 0, "ZBL-D", "1.30")},
      {"MDD", replyRecord('d', 0, "041522", "090000")},
      {"EEW55555", ""},
      {"EER", replyRecord('N', 0, "55555  ", "       ")},
      {"ZZ", ""},  // unknown: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    ASSERT_TRUE(sendFrame(display, c.frame));
    EXPECT_EQ(readWaiting(display), c.answer);
  }
  EXPECT_EQ(machine->display().eventLog().back(), "unknown display command 'ZZ' ignored");
}

TEST_F(DisplayBoardTest, KeysSendTheirBitAndAZeroByte) {
  const FT_HANDLE display = openDisplay();
  std::string expected;
  for (int key = 1; key <= 8; ++key) {
    EXPECT_TRUE(machine->display().pressKey(key));
    // Key 3 sets bit 2 and so sends 4; key 8 sends 128.
    expected += static_cast<char>(1 << (key - 1));
    expected += '\0';
  }
  EXPECT_FALSE(machine->display().pressKey(0));
  EXPECT_FALSE(machine->display().pressKey(9));
  // Eight keys at two bytes each; the refused keys 0 and 9 queued nothing.
  EXPECT_EQ(waiting(display), 16u);
  EXPECT_EQ(readWaiting(display), expected);
  FT_Close(display);
  EXPECT_FALSE(machine->display().pressKey(3));  // nobody listens
}

}  // namespace
}  // namespace farnolia
