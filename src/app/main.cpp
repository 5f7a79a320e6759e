#include "documents/frm_add_copyright.h"
#include "documents/thumbnails.h"
#include "frontpanel/frm_kt_wiz_maker.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/firmware_update.h"
#include "machinelink/machine_link.h"
#include "machinewindow/frm_kestrava.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/window/frm_lintavo.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/ftdi_backend.h"
#include "platform/ftdi_usb_backend.h"
#include "platform/program_folder.h"
#include "platform/safe_application.h"
#include "platform/twips_layout.h"
#include "quilt/frm_farnolia.h"
#include "shell/frm_number_entry.h"
#include "shell/startup.h"
#include "sewing/calibration.h"
#include "sewing/placement.h"
#include "frontpanel/manual_stitching.h"
#include "frontpanel/panel_diagnostics.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "sewing/panel_road.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "shell/mail_box.h"
#include "shell/usb_driver_check.h"
#include "sim/frm_virtual_panel.h"
#include "sim/sim_boards.h"
#include "sim/simulated_machine_settings.h"

#include <QApplication>
#include <QFrame>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace farnolia;

constexpr int exitBadUsage = 2;
constexpr int exitNoProgramFolder = 1;

// The simulated boards of --machine sim; their front panel is shown beside the main window.
std::shared_ptr<SimMachine> simulatedMachine;

// The machine link is installed before any window opens.
bool installMachineBackend(MachineChoice machine) {
  switch (machine) {
    case MachineChoice::none:
      setFtdiBackend(std::make_unique<NoneFtdiBackend>());
      machineBoardsPresent = false;
      return true;
    case MachineChoice::usb:
      setFtdiBackend(std::make_unique<UsbFtdiBackend>());
      return true;
    case MachineChoice::sim: {
      // The link takes the time real boards' links take (the wire's baud rate, the USB chip's
      // latency timer), so the program runs on the simulated boards at the pace it would have
      // on a machine.
      SimMachineOptions options;
      options.linkTiming = SimLinkTiming::realistic();
      simulatedMachine = std::make_shared<SimMachine>(options);
      simulatedMachine->motor().setLogging(false);  // the logs are for tests
      simulatedMachine->display().setLogging(false);
      installSimBackend(simulatedMachine);
      // The simulated boards' bootloaders have their own keys.
      setBootloaderGuard(FirmwareBoard::motor, simulatedMachine->motor().bootloader().config().guard);
      setBootloaderGuard(FirmwareBoard::display,
                         simulatedMachine->display().bootloader().config().guard);
      usbAccessNeeded = false;
      boardsSimulated = true;
      return true;
    }
  }
  return false;
}

QRect availableScreen(const QWidget& window) { return window.screen()->availableGeometry(); }

// The frame a top-level window will have: its real one once shown, else the one assumed.
QRect frameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return frame.size() != window.size() ? frame : QRect(window.pos(), window.size().grownBy(kAssumedWindowFrame));
}

// The main window's controls, which the panel must leave visible: all but the quilt view.
std::vector<QRect> mainWindowControls(const frmFarnolia& window) {
  std::vector<QRect> controls = {QRect(window.menuBar->mapToGlobal(QPoint(0, 0)), window.menuBar->size())};
  for (const QWidget* part : window.clientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (part->isVisible() && part != window.fraQuiltPic) {
      controls.emplace_back(part->mapToGlobal(QPoint(0, 0)), part->size());
    }
  }
  return controls;
}

// When the main window and the panel fit side by side, the main window moves left as far as
// needed for them to stand so.
void makeRoomBesideMainWindow(const frmVirtualPanel& panel, frmFarnolia& mainWindow) {
  const QRect screen = availableScreen(mainWindow);
  const QSize panelFrame = frameOf(panel).size();
  const QRect main = frameOf(mainWindow);
  const int room = screen.right() - panelFrame.width() - kVirtualPanelGap - main.right();
  if (room < 0 && main.width() + kVirtualPanelGap + panelFrame.width() <= screen.width()) {
    moveFrameTo(mainWindow, {std::max(screen.left(), main.left() + room), main.top()});
  }
}

// Beside the main window, side by side where they fit; otherwise the panel covers none of the
// main window's controls.
void placeBesideMainWindow(frmVirtualPanel& panel, frmFarnolia& mainWindow) {
  makeRoomBesideMainWindow(panel, mainWindow);
  const QRect place = placeVirtualPanel(availableScreen(mainWindow), frameOf(panel).size(),
                                        frameOf(mainWindow), mainWindowControls(mainWindow));
  moveFrameTo(panel, place.topLeft());
}

// The panel, made before the main window is shown: the main window makes room for it while
// the window manager still places it by its frame.
std::unique_ptr<frmVirtualPanel> makeVirtualPanel(frmFarnolia& mainWindow) {
  if (!simulatedMachine) return nullptr;
  auto panel = std::make_unique<frmVirtualPanel>(simulatedMachine);
  panel->adjustSize();
  makeRoomBesideMainWindow(*panel, mainWindow);
  return panel;
}

void showVirtualPanel(frmVirtualPanel& panel, frmFarnolia& mainWindow) {
  placeBesideMainWindow(panel, mainWindow);
  panel.show();
  // The machine window leaves the panel room at the screen's right edge, and the panel steps
  // beside it after each of its layouts; it goes back beside the main window afterwards.
  frmVirtualPanel* shown = &panel;
  machineWindowNeighbour.width = frameOf(*shown).width() + kVirtualPanelGap;
  machineWindowNeighbour.laidOut = [shown](const QRect& frame, const std::vector<QRect>& keepVisible) {
    const QRect place = placeVirtualPanel(availableScreen(*shown), frameOf(*shown).size(), frame, keepVisible);
    moveFrameTo(*shown, place.topLeft());
  };
  handOverWindows.showMachine = [shown, &mainWindow, showMachine = handOverWindows.showMachine] {
    showMachine();
    placeBesideMainWindow(*shown, mainWindow);
  };
}

// The program folder held for this copy, then made or topped up from the template; on failure
// (another copy runs on it, or it cannot be prepared) what went wrong, said on the terminal and,
// once windows can be shown, in a message box. A folder this copy cannot hold is said the same
// way, the message box coming once the main window shows.
std::string prepareProgramFolder(const CommandLineOptions& options, ProgramFolderHold& hold) {
  setProgramFolder(resolveProgramFolder(options.home));
  std::string note;
  const std::string told = prepareProgramFolder(programFolder(), installedProgramTemplate(), hold, &note);
  if (!note.empty()) std::cerr << "farnolia: " << note << "\n";
  programFolderNote = note;  // told in the main window too, once it shows
  if (!told.empty()) std::cerr << told << "\n";
  return told;
}

// The simulated machine as the program folder's settings for it say, before the program
// connects to it; what is wrong with them is said on the terminal and in the main window.
void takeSimulatedMachineSettings(SimMachine& machine) {
  const std::string error = applySimulatedMachineSettings(machine);
  if (error.empty()) return;
  std::cerr << "farnolia: " << error << "\n";
  programFolderNote += (programFolderNote.empty() ? "" : "\n\n") + error;
}

// Start-up runs first; the main window is made when start-up sets it up.
int runProgram(QApplication& app) {
  installNumberEntryWindow();
  installCopyrightDialog();
  installOptimizeTools();
  installMachineLink();
  installPanelRoad();
  installPanelDiagnostics();
  installPanelNavigation();
  installManualStitching();  // after installFrontPanel: adds the machine events
  installPatternEditor();
  installMachineWindow();
  std::unique_ptr<frmFarnolia> window;
  StartupSteps steps;
  steps.initMainWindow = [&window] {
    window = std::make_unique<frmFarnolia>();
    window->initMainWindow();
  };
  steps.createMissingPatternThumbs = createAllPatternThumbs;
  steps.loadPanelScreens = loadPanelScreens;
  if (startProgram(steps) == StartResult::EndProgram) return 0;
  mainWindowQuitRequest = quitProgram;
  const auto panel = makeVirtualPanel(*window);
  window->show();
  if (panel) showVirtualPanel(*panel, *window);
  tellProgramFolderNote();
  const int status = app.exec();
  machineWindowNeighbour = {};
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Our options are read before Qt starts, so --help and usage errors need no display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const CommandLineOptions options = parseCommandLine(args, &error);
  if (!error.empty()) {
    std::cerr << "farnolia: " << error << "\n" << commandLineUsage();
    return exitBadUsage;
  }
  if (options.help) {
    std::cout << commandLineUsage();
    return 0;
  }
  // Qt would abort with no display to show windows on; say what is missing instead.
  if (!graphicalSessionAvailable([](const char* name) { return std::getenv(name); })) {
    std::cerr << kNoGraphicalSessionMessage << "\n";
    return exitBadUsage;
  }
  if (!installMachineBackend(options.machine)) return exitBadUsage;
  // Held for the whole run: the lock goes with this copy.
  ProgramFolderHold folderHold;
  const std::string folderError = prepareProgramFolder(options, folderHold);

  int qtArgc = 1;
  beginQtStart();
  SafeApplication app(qtArgc, argv);
  endQtStart();
  useLayoutFont();
  if (!folderError.empty()) {
    showMessageBox(folderError, msgbox::kCritical, "Farnolia");
    return exitNoProgramFolder;
  }
  if (simulatedMachine) takeSimulatedMachineSettings(*simulatedMachine);
  if (options.screenMaker) {
    installFrontPanel();
    showScreenMaker();
    return 0;
  }
  return runProgram(app);
}
