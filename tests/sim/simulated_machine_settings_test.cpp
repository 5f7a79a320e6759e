// The simulated machine of --machine sim takes the head model its settings in the program folder
// choose: the program, connecting to it, reads that model from the motor board. A setting the
// program cannot use is said (the file and the line) and leaves the head as it was; a setting
// changed while the program runs takes effect at its next start, not at a reconnection.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frontpanel/front_panel_link.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "shell/startup.h"
#include "sim/simulated_machine_settings.h"
#include "support/sim_machine_fixture.h"

namespace farnolia {
namespace {

constexpr const char* kMachinesWithTheHeads =
    "<MACHINES><ID_7><NAME> Head 7 </NAME></ID_7><ID_16><NAME> Head 16 </NAME></ID_16>"
    "<ID_22><NAME> Head 22 </NAME></ID_22></MACHINES>";

class SimulatedMachineSettingsOnStart : public SimMachineFixture {
 protected:
  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    setFrontPanelHandlers({});
    resetWireProtocol();
    SimMachineFixture::TearDown();
  }

  // The settings file holding `text`, or none.
  static void writeSettings(const std::optional<std::string>& text) {
    const std::filesystem::path file = simulatedMachineSettingsPath();
    std::filesystem::remove(file);
    if (!text) return;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << *text;
  }

  // The program starts on the simulated machine: it takes its settings, then the program
  // connects with its full start (which asks the motor board for the head model).
  std::string startTheProgram() {
    startSimMachine({}, kMachinesWithTheHeads);
    const std::string error = applySimulatedMachineSettings(*machine);
    EXPECT_EQ(FT_OpenDevice(0), 0);
    return error;
  }
};

TEST_F(SimulatedMachineSettingsOnStart, TheProgramFindsTheHeadModelTheSettingsChoose) {
  struct Row {
    const char* what;
    std::optional<std::string> file;
    int model;
    const char* saidOfIt;  // nullptr: nothing is said
  };
  const Row rows[] = {
      {"no settings file", std::nullopt, 22, nullptr},
      {"head 7", "HEADMODEL 7\r\n", 7, nullptr},
      {"head 16, no line end", "HEADMODEL 16", 16, nullptr},
      {"head 22, blanks and empty lines", "\r\n  HEADMODEL   22  \r\n\r\n", 22, nullptr},
      {"an empty file", "", 22, nullptr},
      {"not a number", "HEADMODEL sixteen\r\n", 22, "HEADMODEL \"sixteen\" is no head model"},
      {"no value", "HEADMODEL\r\n", 22, "HEADMODEL \"\" is no head model"},
      {"a fraction", "HEADMODEL 16.5\r\n", 22, "HEADMODEL \"16.5\" is no head model"},
      {"zero", "HEADMODEL 0\r\n", 22, "HEADMODEL \"0\" is no head model"},
      {"too large for the board's answer", "HEADMODEL 256\r\n", 22, "\"256\" is no head model"},
      {"a name misspelt", "HEADMODL 16\r\n", 22, "\"HEADMODL 16\" names no setting"},
      {"a good line, then a bad one", "HEADMODEL 7\r\nHEADMODEL x\r\n", 7,
       "HEADMODEL \"x\" is no head model"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    writeSettings(row.file);
    const std::string error = startTheProgram();
    EXPECT_EQ(sewModelCode, std::to_string(row.model));
    EXPECT_EQ(machine->motor().config().headModel, row.model);
    if (row.saidOfIt == nullptr) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(row.saidOfIt), std::string::npos) << error;
      EXPECT_NE(error.find(simulatedMachineSettingsPath().string()), std::string::npos) << error;
      EXPECT_NE(error.find("model " + std::to_string(row.model)), std::string::npos) << error;
    }
    closeDevices();
  }
}

// The setting changed while the program runs: a reconnection finds the head it started with;
// the next start finds the new one.
TEST_F(SimulatedMachineSettingsOnStart, AChangedSettingTakesEffectAtTheNextStart) {
  writeSettings("HEADMODEL 16\r\n");
  ASSERT_EQ(startTheProgram(), "");
  ASSERT_EQ(sewModelCode, "16");
  writeSettings("HEADMODEL 7\r\n");
  closeDevices();
  ASSERT_EQ(FT_OpenDevice(0), 0);
  EXPECT_EQ(sewModelCode, "16");
  closeDevices();
  ASSERT_EQ(startTheProgram(), "");
  EXPECT_EQ(sewModelCode, "7");
}

}  // namespace
}  // namespace farnolia
