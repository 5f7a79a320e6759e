#pragma once

// Whether machine control is on, the one-time check that the boards' USB access is installed,
// and the display bitmap of the sewing model named by the installer manifest.

#include <cstdint>
#include <string>

namespace farnolia {

// False when the program runs without boards (--machine none): machine control is then off
// whatever the preferences say, so no driver check and no board connection are attempted.
extern bool machineBoardsPresent;

// False when the boards need no USB access of their own (--machine sim): no driver window.
extern bool usbAccessNeeded;

// True when the boards are the simulated ones (--machine sim): the connection texts say so.
extern bool boardsSimulated;

// True when machine control is on; reads the bypass from the main preferences file on every
// call (the other settings in force stay as they are).
bool motionControlEnabled();

// Set by installUsbDriver when the installer ran and ended successfully.
extern bool driverInstallRan;

// What checkUsbDriver answers.
enum class DriverCheckResult {
  Continue,    // no driver step needed: start-up goes on
  EndProgram,  // the driver window was shown: the program must end now
};

// Returns Continue when supt/ftdi/DriverLoaded.txt exists or machine control is off. Otherwise
// shows frmDriverLoad modally, writes the marker when the installer ran, and returns EndProgram.
DriverCheckResult checkUsbDriver();

// Runs the installer named by the FILENAME tag of supt/ftdi/driverFileName.txt and waits for it.
// Sets driverInstallRan only when it ran and exited with 0. Returns false with the reason in
// `message` otherwise.
bool installUsbDriver(std::string* message = nullptr);

// Runs the program (a full path, no arguments, no shell; through pkexec when not root), pumping
// window events until it ends or the time-out passes. True when it ended in time; exitCode
// receives its exit code. False with the reason in `message` when it could not start or timed out.
bool runAndWait(const std::string& program, std::string& message, std::int64_t timeoutMs,
                int* exitCode = nullptr);

// The plain text of supt/auxfiles/InstallerManifest.xml (stored scrambled); empty when the file
// is missing or does not unscramble.
std::string readInstallerManifest();

// The SEWMODEL entry of the installer manifest's plain text for the sewing model code, or its
// DEFAULT entry when the model has none, as a path inside the program folder (its parts separated by
// backslashes or slashes); empty when the manifest has neither.
std::string sewModelBitmapPath(const std::string& manifestText, const std::string& modelCode);

}  // namespace farnolia
