#include "shell/startup.h"

#include <iterator>
#include <utility>

#include "documents/document_startup.h"
#include "documents/undo_snapshots.h"
#include "machinewindow/machine_busy.h"
#include "pattern/arc_flattener.h"
#include "pattern/helpers.h"
#include "pattern/plot_ctl.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/ftd2xx.h"
#include "quilt/quilt_setup.h"
#include "quiltedit/quilt_commands.h"
#include "shell/branding.h"
#include "shell/file_dialog.h"
#include "shell/frm_new_quilt.h"
#include "shell/frm_splash.h"
#include "shell/preferences.h"
#include "shell/update_package.h"
#include "shell/usb_driver_check.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

std::string sewModelCode = "0";
bool berninaStartPending = false;
float sewingAreaWidth = 0;
float sewingAreaHeight = 0;
std::int32_t plotModeEditorMouse = 0;
std::int32_t plotModeOther = 0;
StitchPrepSettings stitchPrepSettings;
std::string serialBuffer;
std::int32_t ftStatus = -1;
std::string programFolderNote;
MachineLinkSteps machineLinkSteps;

namespace {

constexpr const char* kProgramTitle = "Farnolia";
constexpr std::size_t kSerialBufferLength = 50;
constexpr const char* kStoppedForQuitText =
    "The machine was stopped for the quit: the carriage stands and the sewing head is off. "
    "Quit again to leave the program.";
constexpr const char* kNotStoppedForQuitText =
    "The machine did not stop for the quit. Stop it from the display board (or switch it off), "
    "then quit again.";
// How long a quit asked while the machine works waits for it to stand, and how often it looks.
constexpr std::int64_t kQuitStopWaitMs = 10000;
constexpr std::int64_t kQuitStopLookMs = 50;

struct QuitWhileBusy {
  Timer watch;
  std::int64_t giveUpAt = 0;
};

// Made once and kept: its timer may still be armed when the program ends.
QuitWhileBusy& quitWhileBusy() {
  static QuitWhileBusy* state = new QuitWhileBusy;
  return *state;
}

// Once the machine stands (or the wait gives up), one message tells the operator; quits asked
// meanwhile add none. Nothing waits behind the message: the run that was asked to stop is
// already over when it shows.
void tellWhenTheMachineStands() {
  QuitWhileBusy& quit = quitWhileBusy();
  if (quit.watch.isEnabled()) return;
  quit.giveUpAt = tickCount() + kQuitStopWaitMs;
  quit.watch.setInterval(kQuitStopLookMs);
  quit.watch.onTick([] {
    QuitWhileBusy& quit = quitWhileBusy();
    const bool stopped = !machineBusy();
    if (!stopped && tickCount() < quit.giveUpAt) return;
    quit.watch.setEnabled(false);
    showMessageBox(stopped ? kStoppedForQuitText : kNotStoppedForQuitText, msgbox::kOkOnly,
                   kProgramTitle);
  });
  quit.watch.setEnabled(true);
}

void runStep(const std::function<void()>& step) {
  if (step) step();
}

std::int32_t openBoards() {
  if (machineLinkSteps.openDevice) return machineLinkSteps.openDevice();
  // Without the machine link no board can be identified, whatever is attached.
  std::uint32_t attached = 0;
  FT_ListDevices(&attached, FT_LIST_NUMBER_ONLY);
  return -1;
}

// Opens the boards; after a failure the user may try once more or end the program.
StartResult connectBoards() {
  sewModelCode = "-999";
  serialBuffer.assign(kSerialBufferLength, ' ');
  ftStatus = openBoards();
  if (ftStatus != 0) {
    runStep(machineLinkSteps.closeOpenedBoards);
    const int answer = showMessageBox(connectFailureText(), msgbox::kOkCancel, kProgramTitle);
    if (answer == msgbox::kCancel) return StartResult::EndProgram;
    ftStatus = openBoards();
  }
  closeSplash();
  if (ftStatus == 0) runStep(machineLinkSteps.runFirmwareLoader);
  return StartResult::Running;
}

}  // namespace

std::string connectFailureText() {
  static const char* const lines[] = {
      "Unable to Connect to Kestrava", "", "To Connect...", "  1. Power cycle the carriage",
      "  2. Click Cancel", "  3. Re-start Farnolia", "", "Or, click OK to continue to Farnolia."};
  std::string text = lines[0];
  for (std::size_t i = 1; i < std::size(lines); ++i) text += std::string("\r\n") + lines[i];
  return text;
}

void initProgram() {
  initDocumentFiles();
  initPreferences();
  mouseUpGate = 1;
  fileDialog.fileDialogInit();
  defaultQuiltRows = 5;
  maxQuiltRows = 40;
  maxQuiltColumns = 40;
  initQuiltEditor();
  setupQuilt(0);
  thePlotObject.Init();
  initPlotTables();
  theArcFlattener.initFlattener();
  initUndoStacks();
  plotModeEditorMouse = 8;
  plotModeOther = 2;
  stitchPrepSettings.smallestGapKept = 0.005f;
  stitchPrepSettings.gapOption = 0;
  sewingAreaWidth = 0;
  sewingAreaHeight = 0;
  writeQuiltUndo();
}

StartResult startProgram(const StartupSteps& steps) {
  sewModelCode = "0";
  berninaStartPending = true;
  applyUpdatePackage();
  initProgram();
  readBrandingAndVersion();
  if (checkUsbDriver() == DriverCheckResult::EndProgram) return StartResult::EndProgram;
  if (transferRequested && transferOldInstallation()) return StartResult::EndProgram;
  showSplash();
  if (motionControlEnabled() && connectBoards() == StartResult::EndProgram) {
    closeSplash();
    return StartResult::EndProgram;
  }
  showSplash();
  runStep(steps.loadPanelScreens);
  runStep(steps.initMainWindow);
  runStep(steps.createMissingPatternThumbs);
  closeSplash();
  return StartResult::Running;
}

void tellProgramFolderNote() {
  if (programFolderNote.empty()) return;
  const std::string note = std::exchange(programFolderNote, std::string());
  warnUser("Farnolia", note);
}

bool quitProgram() {
  // Nothing may go on moving the carriage once the program is gone: a quit that reaches here
  // while the machine works (the machine window is modal then, so only the window system can
  // ask) stops it and is refused; a message tells the operator once the machine stands (not
  // before: the run that stops is waiting under this call), and the user quits again.
  if (machineBusy()) {
    requestMachineStop();
    tellWhenTheMachineStands();
    return false;
  }
  // The question comes first, so that Cancel leaves the link to the boards as it was.
  if (saveQuiltReminder() == -1) return false;
  if (motionControlEnabled()) runStep(machineLinkSteps.closeDevices);
  return true;
}

}  // namespace farnolia
