// What the 8-series head reports and keeps without a board: its status byte decoded into
// faults, and the thread tension file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "sewing/motor_control.h"
#include "support/temp_folder.h"
#include "sewing/run_stop.h"

namespace farnolia {
namespace {

TEST(HeadState, StatusByteGivesPropertiesAndFaults) {
  struct Case {
    int statusByte;
    std::int16_t sewing;
    bool fault;
    Bernina820 expected;
  };
  // Thread (4) and bobbin (8) bits set mean both are in order.
  const Case cases[] = {
      {12, 0, false, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {12, 1, true, {0, 0, 1, 1, 0, 0, 0, 0, 0}},      // meant to run but stopped
      {12 + 64, 1, false, {0, 0, 1, 1, 0, 0, 1, 0, 0}},
      {0, 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0}},        // thread and bobbin out
      {8, 0, true, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {12 + 128, 0, true, {0, 0, 1, 1, 0, 0, 0, 0, 1}},
      {255, 1, true, {1, 1, 1, 1, 1, 1, 1, 0, 1}},      // a stall is never reported
      {1 + 2 + 12 + 16 + 32, 0, false, {1, 1, 1, 1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    clearStopForFreshStart();
    sewState = c.sewing;
    headStatusByte = static_cast<std::int16_t>(c.statusByte);
    BNstate();
    const Bernina820& got = headState;
    const Bernina820& want = c.expected;
    const std::string what = "status " + std::to_string(c.statusByte);
    EXPECT_EQ(got.NeedlePos, want.NeedlePos) << what;
    EXPECT_EQ(got.FootPos, want.FootPos) << what;
    EXPECT_EQ(got.ThreadBreak, want.ThreadBreak) << what;
    EXPECT_EQ(got.Bobbin, want.Bobbin) << what;
    EXPECT_EQ(got.BnBusy, want.BnBusy) << what;
    EXPECT_EQ(got.Safety, want.Safety) << what;
    EXPECT_EQ(got.Runstate, want.Runstate) << what;
    EXPECT_EQ(got.MotorStall, 0) << what;
    EXPECT_EQ(got.Failed, want.Failed) << what;
    EXPECT_EQ(faultFlag, c.fault ? 1 : 0) << what;
  }
  // The decoder never clears a stop request: only the sewing run does.
  askStop(StopCause::key);
  sewState = 0;
  headStatusByte = 12;
  BNstate();
  EXPECT_EQ(faultFlag, 1);
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(HeadState, MissingTensionFileIsCreatedWithTheDefault) {
  std::string shown;
  setTensionLabelHandler([&](const std::string& caption) { shown = caption; });
  ASSERT_FALSE(std::filesystem::exists(tensionFilePath()));
  ASSERT_TRUE(loadTension());
  EXPECT_EQ(currentTension, kDefaultTension);
  EXPECT_EQ(shown, "25");
  EXPECT_EQ(fileText(tensionFilePath()), "<Tension>0.25</Tension>\r\n");
  setTensionLabelHandler(nullptr);
}

TEST(HeadState, SavingTensionChangesOnlyItsValue) {
  struct Case {
    std::optional<std::string> before;  // none: no tension file
    std::string after;
  };
  const Case cases[] = {
      {"<Head>x</Head>\r\n<Tension>0.25</Tension>\r\nkeep\r\n",
       "<Head>x</Head>\r\n<Tension>0.62</Tension>\r\nkeep\r\n"},
      // Without the element it is added as a whole CR LF line after the last one.
      {"<Head>x</Head>\r\n", "<Head>x</Head>\r\n<Tension>0.62</Tension>\r\n"},
      {"<Head>x</Head>", "<Head>x</Head>\r\n<Tension>0.62</Tension>\r\n"},
      {"", "<Tension>0.62</Tension>\r\n"},
      {std::nullopt, "<Tension>0.62</Tension>\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(tensionFilePath().parent_path());
    std::filesystem::remove(tensionFilePath());
    if (c.before) std::ofstream(tensionFilePath(), std::ios::binary) << *c.before;
    currentTension = "0.62";
    ASSERT_TRUE(saveTension());
    EXPECT_EQ(fileText(tensionFilePath()), c.after);
    // Saving again is stable: no line is added on each save.
    ASSERT_TRUE(saveTension());
    EXPECT_EQ(fileText(tensionFilePath()), c.after);
    ASSERT_TRUE(loadTension());
    EXPECT_EQ(currentTension, "0.62");
  }
}

TEST(HeadState, SetTensionRefusesValuesOutOfRangeAndKeepsCurrentTension) {
  std::string shown;
  setTensionLabelHandler([&](const std::string& caption) { shown = caption; });
  currentTension = "0.30";
  EXPECT_TRUE(setTension("0.98"));
  EXPECT_EQ(shown, "98");
  EXPECT_FALSE(setTension("1.5"));
  EXPECT_FALSE(setTension("0.05"));
  EXPECT_EQ(shown, "98");
  EXPECT_EQ(currentTension, "0.30");
  setTensionLabelHandler(nullptr);
}

}  // namespace
}  // namespace farnolia
