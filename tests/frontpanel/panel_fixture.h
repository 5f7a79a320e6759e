#pragma once

// The front panel over the simulated boards on the fake clock: both boards opened by the link,
// the display board's logs empty, and every piece of panel state reset afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontpanel/front_panel.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/screen_files.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/sew_parameters.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/scripted_dialogs.h"
#include "support/sim_machine_fixture.h"

namespace farnolia {

class PanelOnSim : public SimMachineFixture {
 protected:
  void connect(int headModel = 22) {
    SimMachineOptions options;
    options.motor.headModel = headModel;
    connectSimMachine(options);
    machine->display().clearLogs();
  }

  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    setFrontPanelHandlers({});
    resetWireProtocol();
    clearKeyActions();
    setPlacementHooks({});
    kpScreens = {};
    frontPanel = clsFrontPanel{};
    currentScreen = kIdleScreen;
    SewParameters = SewSettings{};
    SimMachineFixture::TearDown();
  }

  // The shipped screen files in the table and the panel's key actions installed.
  static void installShippedPanel() {
    ASSERT_EQ(loadScreenFolder(installedProgramTemplate() / "supt" / "Resources").loaded, 54);
    installFrontPanel();
  }

  // Stores the screen file's lines as screen `handle` of the table.
  static void storeScreen(int handle, std::vector<std::string> lines) {
    std::string text = "HANDLE::" + std::to_string(handle) + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    text += "ENDOFFILE\r\n";
    const ScreenFileResult file = parseScreenFile(text, "test.txt");
    ASSERT_TRUE(file.record) << file.error.reason;
    kpScreens[static_cast<std::size_t>(handle)] = file.record;
  }

  std::vector<std::string> takeFrames() {
    std::vector<std::string> frames = machine->display().frameLog();
    machine->display().clearLogs();
    return frames;
  }
};

}  // namespace farnolia
