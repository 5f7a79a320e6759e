// The link as the main window and the start-up reach it: Tools > Reconnect and the caption,
// and the start-up steps the link installs.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "machinelink/machine_link.h"
#include "machinelink/usb_boards.h"
#include "platform/program_folder.h"
#include "quilt/frm_farnolia.h"
#include "quilt/quilt_setup.h"
#include "quiltedit/quilt_commands.h"
#include "shell/preferences.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"

namespace farnolia {
namespace {

// Checks the machine link from the program's side: through the main window's reconnect action, and
// through the start-up steps called directly. Both tests install a simulated machine as the board
// backend, then read the outcome from shared globals such as connectionMask, sewModelCode and the
// caption text. Because those globals outlive a test, the fixture closes the devices while their
// backend is still installed, and only then removes it and empties the steps.
class MainWindowLink : public FakeClockTest {
 protected:
  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    machineLinkSteps = {};
    FakeClockTest::TearDown();
  }
};

TEST_F(MainWindowLink, ReconnectMenuShowsTheHeadAndConnectionInTheCaption) {
  const std::filesystem::path machines = programFolder() / "supt" / "auxfiles" / "Machines.xml";
  std::filesystem::create_directories(machines.parent_path());
  // The tag carries the model code set below, 22, which is how the caption gets its head name. The
  // temporary stream closes at the end of this statement, so the file is complete before anything
  // reads it.
  std::ofstream(machines, std::ios::binary) << "<ID_22><NAME> Test head 22 </NAME></ID_22>";
  installSimBackend(std::make_shared<SimMachine>());
  sewModelCode = "22";
  setDefaultPreferences(true, true, true);
  initQuiltEditor();
  setupQuilt(0);
  frmFarnolia window;
  window.setMainCaption();
  window.menuEntry(QStringLiteral("mnuReconnect"))->trigger();
  EXPECT_EQ(connectionMask, 3);
  EXPECT_EQ(window.windowTitle().toStdString(),
            windowTitleBase + " - Test head 22" + std::string(31, ' ') + "3: USB Connected");
}

TEST_F(MainWindowLink, StartUpStepsOpenAndCloseTheBoards) {
  installMachineLink();
  // Fatal on failure, because the steps are called below and an unset one cannot be.
  ASSERT_TRUE(machineLinkSteps.openDevice && machineLinkSteps.closeOpenedBoards &&
              machineLinkSteps.closeDevices);
  // No boards: the opening fails and says so in the caption status.
  EXPECT_EQ(machineLinkSteps.openDevice(), -1);
  EXPECT_EQ(captionStatus, " -" + std::string(31, ' ') + "0: USB not connected");

  // Kept in a variable so the boards can still be inspected after closing.
  auto machine = std::make_shared<SimMachine>();
  installSimBackend(machine);
  // A code other than the simulated head's, so the 22 expected below can only come from opening
  // the boards.
  sewModelCode = "-999";
  EXPECT_EQ(machineLinkSteps.openDevice(), 0);
  EXPECT_EQ(sewModelCode, "22");
  machineLinkSteps.closeDevices();
  EXPECT_EQ(connectionMask, 0);
  EXPECT_FALSE(machine->motor().isOpen());
  EXPECT_FALSE(machine->display().isOpen());
}

}  // namespace
}  // namespace farnolia
