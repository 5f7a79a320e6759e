#include "documents/frm_add_copyright.h"
#include "documents/thumbnails.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/window/frm_lintavo.h"
#include "platform/command_line.h"
#include "platform/ftdi_backend.h"
#include "platform/program_folder.h"
#include "platform/safe_application.h"
#include "quilt/frm_farnolia.h"
#include "shell/frm_number_entry.h"
#include "shell/startup.h"
#include "shell/usb_driver_check.h"

#include <QApplication>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace farnolia;

constexpr int exitBadUsage = 2;
constexpr int exitNoProgramFolder = 1;

// The machine link is installed before any window opens; only "none" exists so far.
bool installMachineBackend(MachineChoice machine) {
  switch (machine) {
    case MachineChoice::none:
      setFtdiBackend(std::make_unique<NoneFtdiBackend>());
      machineBoardsPresent = false;
      return true;
    case MachineChoice::usb:
      std::cerr << "farnolia: --machine usb is not available yet; start with --machine none\n";
      return false;
    case MachineChoice::sim:
      std::cerr << "farnolia: --machine sim is not available yet; start with --machine none\n";
      return false;
  }
  return false;
}

bool prepareProgramFolder(const CommandLineOptions& options) {
  setProgramFolder(resolveProgramFolder(options.home));
  std::string error;
  if (!seedProgramFolder(programFolder(), installedProgramTemplate(), &error)) {
    std::cerr << "farnolia: cannot prepare the program folder " << programFolder() << ": "
              << error << "\n";
    return false;
  }
  return true;
}

// Start-up runs first; the main window is made when start-up sets it up.
int runProgram(QApplication& app) {
  installNumberEntryWindow();
  installCopyrightDialog();
  installOptimizeTools();
  installPatternEditor();
  std::unique_ptr<frmFarnolia> window;
  StartupSteps steps;
  steps.initMainWindow = [&window] {
    window = std::make_unique<frmFarnolia>();
    window->initMainWindow();
  };
  steps.createMissingPatternThumbs = createAllPatternThumbs;
  if (startProgram(steps) == StartResult::EndProgram) return 0;
  mainWindowQuitRequest = quitProgram;
  window->show();
  return app.exec();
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
  if (!installMachineBackend(options.machine)) return exitBadUsage;
  if (!prepareProgramFolder(options)) return exitNoProgramFolder;

  int qtArgc = 1;
  SafeApplication app(qtArgc, argv);
  return runProgram(app);
}
