#pragma once

// The program's start-up sequence and its shutdown: the update package, every global set up
// (initProgram), branding and version, the driver check, the splash, the boards when machine
// control is on, the screens, the main window and the pattern thumbnails; and on quit the save
// question, then the release of the boards.

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// The sewing head's model as text: "0" at start, "-999" (not known yet) once machine control
// opens the boards.
extern std::string sewModelCode;
// The first tie-off on the 8-series head after start waits once; start-up raises it.
extern bool berninaStartPending;
// Calibrated size of the sewing area in inches; 0 while not calibrated.
extern float sewingAreaWidth;
extern float sewingAreaHeight;
// The two drawing modes of the pattern editor: its mouse handlers' and the rest.
extern std::int32_t plotModeEditorMouse;
extern std::int32_t plotModeOther;
// The print road's stitch preparation: the smallest gap it keeps (inches) and its gap option;
// the stitch length (inches) and the corner limit (degrees) that the print wizard and the
// machine window set before they stitch.
struct StitchPrepSettings {
  float smallestGapKept = 0;
  std::int32_t gapOption = 0;
  float stitchLength = 0;
  std::int16_t cornerLimit = 0;
};
extern StitchPrepSettings stitchPrepSettings;
// The boards' receive text, 50 blanks at start.
extern std::string serialBuffer;
// Result of the last opening of the boards: 0 when both were identified, -1 otherwise.
extern std::int32_t ftStatus;

// What start-up and shutdown ask of the machine link. Until the machine link installs them, no
// board is ever identified and there is nothing to close.
struct MachineLinkSteps {
  // Opens and identifies both boards (full start); 0 when both are identified, else -1.
  std::function<std::int32_t()> openDevice;
  // Closes the boards a failed opening left open (display board first).
  std::function<void()> closeOpenedBoards;
  // Closes FTDI devices 0 and 1 (device 0 first).
  std::function<void()> closeDevices;
  // The firmware updater in its automatic mode, after a successful opening.
  std::function<void()> runFirmwareLoader;
};
extern MachineLinkSteps machineLinkSteps;

// Start-up steps whose owners are other working areas; a step not installed is skipped.
struct StartupSteps {
  std::function<void()> loadPanelScreens;
  std::function<void()> createMissingPatternThumbs;
  // The main window's set-up: lists, caption, placement; its Reconnect entry follows
  // motionControlEnabled.
  std::function<void()> initMainWindow;
};

// The eight lines shown when the boards cannot be opened, joined by CR LF.
std::string connectFailureText();

// Every global of the program, in start-up order, ending with the first quilt snapshot of the
// default quilt.
void initProgram();

enum class StartResult { Running, EndProgram };

// The whole start-up sequence. EndProgram: the program must end now (driver window shown,
// old installation transferred, or Cancel to the connection message).
StartResult startProgram(const StartupSteps& steps);

// What the user is told of the program folder once the main window shows: set where this copy
// could not hold its folder (the lock file cannot be made there), so that another copy started
// on it would not be stopped. Empty when there is nothing to tell.
extern std::string programFolderNote;
// Tells programFolderNote in a message box, once: it is forgotten as it is told.
void tellProgramFolderNote();

// The main window's unload: asks the save question first; Cancel (false) keeps the program
// running with the boards untouched. Otherwise the boards are closed when machine control is
// on, and true tells the caller to end the program. While the machine works the quit only
// stops it and is refused; one message tells the operator once the machine stands (or that it
// did not stop within 10 s).
bool quitProgram();

}  // namespace farnolia
