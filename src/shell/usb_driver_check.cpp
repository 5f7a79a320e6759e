#include "shell/usb_driver_check.h"

#include "common/paths.h"
#include "documents/number_scrambler.h"
#include "documents/tagged_text.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"
#include "shell/frm_driver_load.h"
#include "shell/preferences.h"

#include <QProcess>

#include <unistd.h>

#include <array>
#include <ctime>

namespace farnolia {

bool driverInstallRan = false;

namespace {

constexpr std::int64_t installerTimeoutMs = 2'000'000'000;
constexpr int pollIntervalMs = 100;

std::string driverFolder() { return addBackslash(programFolder().string()) + "supt/ftdi/"; }

// Today's date in the user's short date form.
std::string shortDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 64> text{};
  const auto length = std::strftime(text.data(), text.size(), "%x", &local);
  return std::string(text.data(), length);
}

// A name that stands for a file of the folder itself: no folder part, not "." or "..".
bool isBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/") == std::string::npos && name != "." &&
         name != "..";
}

QString qtText(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool machineBoardsPresent = true;
bool usbAccessNeeded = true;
bool boardsSimulated = false;

bool motionControlEnabled() {
  // The bypass is taken as the preferences file holds it; every other setting stays as it is in
  // force, which the file need not hold (a save that failed leaves them in force).
  PreferenceSettings inForce = preferencesInForce();
  readPreferences("Preferences");
  inForce.MOTIONCONTROLBYPASS = MOTIONCONTROLBYPASS;
  putPreferencesInForce(inForce);
  return machineBoardsPresent && MOTIONCONTROLBYPASS != 1;
}

DriverCheckResult checkUsbDriver() {
  driverInstallRan = false;
  const std::string marker = driverFolder() + "DriverLoaded.txt";
  if (!usbAccessNeeded || fileExists(marker) || !motionControlEnabled()) {
    return DriverCheckResult::Continue;
  }

  frmDriverLoad window;
  showModal(window);

  if (driverInstallRan) {
    try {
      writeTextFile(marker, "Drivers Loaded " + shortDateToday());
    } catch (const FileError& failure) {
      showMessageBox(std::string("The driver marker could not be written:\n") + failure.what(),
                     msgbox::kExclamation, "Driver Load");
    }
  }
  return DriverCheckResult::EndProgram;
}

namespace {

// Runs the installer that driverFileName.txt names; empty when it ran and exited with 0, else
// the reason.
std::string runDriverInstaller() {
  const std::string folder = driverFolder();
  std::string installer;
  try {
    installer = extractTag(readTextFile(folder + "driverFileName.txt"), "FILENAME");
  } catch (const FileError& failure) {
    return failure.what();
  }
  if (!isBareFileName(installer)) {
    return "driverFileName.txt does not name an installer file of the folder supt/ftdi.";
  }
  if (!fileExists(folder + installer)) return "The installer " + folder + installer + " is missing.";
  std::string reason;
  int exitCode = -1;
  if (!runAndWait(folder + installer, reason, installerTimeoutMs, &exitCode)) return reason;
  if (exitCode != 0) {
    return "The installer ended with the error code " + std::to_string(exitCode) + ".";
  }
  return {};
}

}  // namespace

bool installUsbDriver(std::string* message) {
  const std::string reason = runDriverInstaller();
  if (reason.empty()) driverInstallRan = true;
  if (message) *message = reason;
  return reason.empty();
}

bool runAndWait(const std::string& program, std::string& message, std::int64_t timeoutMs,
                int* exitCode) {
  QProcess process;
  if (geteuid() == 0) {
    process.setProgram(qtText(program));
  } else {
    // Installing the access rule needs root; pkexec asks the user for it.
    process.setProgram(QStringLiteral("pkexec"));
    process.setArguments({qtText(program)});
  }
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  if (!process.waitForStarted()) {
    message = process.errorString().toStdString();
    return false;
  }
  const std::int64_t start = tickCount();
  while (process.state() != QProcess::NotRunning) {
    pumpEvents();
    if (process.waitForFinished(pollIntervalMs)) break;
    if (tickCount() - start > timeoutMs) {
      message = "The process has timed out.";
      if (exitCode) *exitCode = 0;
      return false;
    }
  }
  if (process.exitStatus() != QProcess::NormalExit) {
    message = "The process ended abnormally.";
    if (exitCode) *exitCode = -1;
    return true;
  }
  if (exitCode) *exitCode = process.exitCode();
  return true;
}

std::string readInstallerManifest() {
  if (!readFileToString(programFolder() / "supt" / "auxfiles" / "InstallerManifest.xml")) {
    return {};
  }
  return unscrambleText(fileString).value_or("");
}

std::string sewModelBitmapPath(const std::string& manifestText, const std::string& modelCode) {
  const std::string section = extractTag(manifestText, "SEWMODEL");
  std::string entry = modelCode.empty() ? std::string() : extractTag(section, modelCode);
  if (entry.empty()) entry = extractTag(section, "DEFAULT");
  // No entry at all (no manifest): no picture, rather than the program folder itself.
  if (entry.empty()) return {};
  return joinPath(programFolder(), entry).string();
}

}  // namespace farnolia
