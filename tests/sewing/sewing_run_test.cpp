/*
 * Checks how a head model's speed settings get from Machines.xml into thePlotObject, and how the
 * stitch table is prepared with them. The tests write a small XML file, or copy the installed one,
 * under programFolder(), then call loadMachineSpeedProfile or prepareStitchArray and look at the
 * globals left behind. The file and those globals outlive a single case, so every test puts its
 * own file in place first, and the refusal tests seed values beforehand to tell a kept or cleared
 * setting from a stale one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pattern/flat_lines.h"
#include "platform/program_folder.h"
#include "sewing/sewing_run.h"
#include "sewing/speed_profile_loader.h"
#include "stitchpath/plot_object.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

const fs::path kMachinesFile = fs::path("supt") / "auxfiles" / "Machines.xml";

// Replaces the whole file. Binary mode keeps the "\r\n" of the test texts as written, and the
// temporary stream closes at the end of the statement, so the text is on disk before a loader
// opens it.
void writeMachines(const std::string& text) {
  const fs::path path = programFolder() / kMachinesFile;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string group(const std::string& name, const std::string& keys) {
  return "<" + name + ">" + keys + "</" + name + ">";
}

const std::string kFullGroup =
    "<SMX>15</SMX><SMN>5</SMN><RIN>8</RIN><ROU>2</ROU><AMX>30</AMX><AMN>6</AMN>"
    "<QSI>2.5</QSI><QSO>3.5</QSO>";

// Compared with exact equality, doubles included; this works because the expected values, such as
// 0.25 and 0.5, have exact binary forms.
struct Settings {
  double maxSpeed, minSpeed, rampIn, rampOut, angleMax, angleMin;
  std::int32_t offsetIn, offsetOut;
  bool operator==(const Settings&) const = default;
};

// The values are matched to the fields of Settings by position, so the two orders must change
// together: a swapped pair of doubles would still compile.
Settings currentSettings() {
  const plotObject& p = thePlotObject;
  return {p.maxSpeed,  p.minSpeed,  p.rampLengthIn,          p.rampLengthOut,
          p.angleMax,  p.angleMin,  p.machVsSewOffsetRampIn, p.machVsSewOffsetRampOut};
}

TEST(SpeedProfileFileTest, ReadsTheGroupOfTheSpeedMode) {
  writeMachines("<MACHINES>\r\n<ID_7>\r\n<NAME>Seven</NAME>\r\n" +
                group("High", "<SMX>20</SMX><SMN>6</SMN><RIN>4</RIN><ROU>4</ROU><AMX>30</AMX>"
                              "<AMN>12</AMN><QSI>1</QSI><QSO>1</QSO>") +
                group("Med", kFullGroup) +
                group("Low", "<SMX> 8\r\n</SMX><SMN>2</SMN><RIN>1</RIN><ROU>1</ROU>"
                             "<AMX>1</AMX><AMN>1</AMN><QSI></QSI>") +
                "</ID_7>\r\n<ID_22>" + group("Med", kFullGroup) + "</ID_22></MACHINES>\r\n");
  struct Case {
    const char* mode;
    Settings expected;
  };
  // Med traced: RIN 8 quarters give 2 in, ROU 2 gives 0.5, AMX 30 times 5 gives 150 degrees, QSI
  // 2.5 rounds to 2 and QSO 3.5 to 4. Fast takes the High group and Slow the Low one. Slow runs
  // after Fast left both offsets at 1, so its zeros show that an empty or absent offset is written
  // as 0, not skipped.
  const Case cases[] = {
      {"Med", {15, 5, 2, 0.5, 150, 30, 2, 4}},       // quarter inches, 5 degrees, halves to even
      {"Fast", {20, 6, 1, 1, 150, 60, 1, 1}},
      {"Slow", {8, 2, 0.25, 0.25, 5, 5, 0, 0}},       // a line break in a value; no QSO
      {"", {20, 6, 1, 1, 150, 60, 1, 1}},             // the first of each key in the block
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loadMachineSpeedProfile(c.mode, "7").ok()) << c.mode;
    EXPECT_EQ(currentSettings(), c.expected) << c.mode;
  }
}

TEST(SpeedProfileFileTest, AnUnreadableProfileChangesNoSetting) {
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    const char* model;
    // Speeds that are empty or out of range have an outcome of their own; the cases that don't
    // name it expect the file or group to be unreadable.
    StitchOutcome outcome = StitchOutcome::profileUnreadable;
  };
  const Case cases[] = {
      {"no file", "", "7"},
      {"no such head model", "<ID_7>" + group("Med", kFullGroup) + "</ID_7>", "77"},
      {"no such group", "<ID_7>" + group("High", kFullGroup) + "</ID_7>", "7"},
      {"ramp missing", "<ID_7><Med><SMX>15</SMX><SMN>5</SMN><ROU>2</ROU><AMX>30</AMX>"
                       "<AMN>6</AMN></Med></ID_7>", "7"},
      {"angle not a number", "<ID_7><Med><SMX>15</SMX><SMN>5</SMN><RIN>4</RIN><ROU>2</ROU>"
                             "<AMX>3O</AMX><AMN>6</AMN></Med></ID_7>", "7"},
      {"speed above Z", "<ID_7><Med><SMX>27</SMX><SMN>5</SMN><RIN>4</RIN><ROU>2</ROU>"
                        "<AMX>30</AMX><AMN>6</AMN></Med></ID_7>", "7", StitchOutcome::speedsInvalid},
      {"no slowest speed", "<ID_7><Med><SMX>15</SMX><SMN></SMN><RIN>4</RIN><ROU>2</ROU>"
                           "<AMX>30</AMX><AMN>6</AMN></Med></ID_7>", "7", StitchOutcome::speedsInvalid},
      {"decimal comma", "<ID_7><Med><SMX>15</SMX><SMN>5</SMN><RIN>4,5</RIN><ROU>2</ROU>"
                        "<AMX>30</AMX><AMN>6</AMN></Med></ID_7>", "7"},
  };
  for (const Case& c : cases) {
    // Removing a file that isn't there is no error, so this also clears what an earlier test or
    // case left.
    fs::remove(programFolder() / kMachinesFile);
    if (!c.file.empty()) writeMachines(c.file);
    // Neither 11 nor 3 can come from the files above, so a profile applied in part before the
    // refusal would show up in the comparison.
    thePlotObject.maxSpeed = 11;
    thePlotObject.rampLengthIn = 3;
    const Settings before = currentSettings();
    const StitchResult result = loadMachineSpeedProfile("Med", c.model);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_FALSE(result.message.empty()) << c.name;
    EXPECT_EQ(currentSettings(), before) << c.name;
  }
}

class PrepareStitchArrayTest : public ::testing::Test {
 protected:
  // Two joined lines and a separate third are stitched here, before any profile is loaded. EXPECT
  // is used because ASSERT returns from its function with a value, which a constructor can't do.
  PrepareStitchArrayTest() {
    thePlotObject.Init();
    thePlotObject.loadArea(0, 0, 100, 100);
    thePlotObject.setStitchesPerInch(8);
    thePlotObject.PreserveAngle = 140;
    thePlotObject.speedSelect = "Med";
    motorCountsPerInch = {8000.0f / 7, -8000.0f / 7};
    flatLines(1) = {1, 1, 3, 1, 0, 0};
    flatLines(2) = {3, 1, 3, 2, 0, 0};
    flatLines(3) = {5, 5, 6, 5, 0, 0};
    EXPECT_TRUE(thePlotObject.loadArray(flatLines, 3, -100000).ok());
    EXPECT_TRUE(thePlotObject.stitcheTate("a").ok());
  }
};

TEST_F(PrepareStitchArrayTest, ShippedProfilesSewEveryHeadModelAtEverySpeed) {
  const fs::path shipped = installedProgramTemplate() / "supt" / "auxfiles" / "Machines.xml";
  ASSERT_TRUE(fs::exists(shipped));
  fs::create_directories((programFolder() / kMachinesFile).parent_path());
  // Without overwrite_existing the copy would throw when an earlier test has left its own file
  // there.
  fs::copy_file(shipped, programFolder() / kMachinesFile, fs::copy_options::overwrite_existing);

  const std::int32_t n = thePlotObject.findArray("stitches")->count;
  for (const char* model : {"5", "16", "17", "18", "22"}) {
    for (const char* mode : {"Fast", "Med", "Slow"}) {
      thePlotObject.speedSelect = mode;
      ASSERT_TRUE(prepareStitchArray(model).ok()) << model << " " << mode;
      // The same stitches are prepared 15 times over; the count must stay n, neither growing from
      // run to run nor losing rows.
      ASSERT_EQ(lastStitch, n);
      EXPECT_LE(thePlotObject.minSpeed, thePlotObject.maxSpeed);
      EXPECT_LE(thePlotObject.maxSpeed, 26);  // speeds are sent as letters A to Z
      for (std::int32_t row = 1; row <= n; ++row) {
        // Columns 5 and 6 are checked by magnitude: a negative entry passes, a zero does not.
        EXPECT_GE(std::abs(sewStitchTable(row, 5)), 1) << model << " " << mode << " " << row;
        EXPECT_GE(std::abs(sewStitchTable(row, 6)), 1) << model << " " << mode << " " << row;
      }
    }
  }
  // The first line starts at 1,1 in: 8000 / 7 = 1142.86 counts, rounded to 1143, and negative in Y
  // because that axis has a negative scale.
  EXPECT_EQ(sewStitchTable(1, 1), 1143);
  EXPECT_EQ(sewStitchTable(1, 2), -1143);
}

TEST_F(PrepareStitchArrayTest, RefusedWithoutSpeedsAndNothingToSew) {
  writeMachines("<ID_22>" + group("Med", "<RIN>4</RIN><ROU>4</ROU><AMX>30</AMX><AMN>6</AMN>") +
                "</ID_22>");
  // A leftover count, so that the 0 below proves the refusal cleared it and no earlier table still
  // counts as ready to sew.
  lastStitch = 99;
  const StitchResult result = prepareStitchArray("22");
  EXPECT_EQ(result.outcome, StitchOutcome::speedsInvalid);
  EXPECT_EQ(lastStitch, 0);
}

}  // namespace
}  // namespace farnolia
