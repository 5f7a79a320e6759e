// The conversation with a board's bootloader that loads one hex file.

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/number_text.h"
#include "common/text_file.h"
#include "documents/tagged_text.h"
#include "machinelink/firmware_update.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"

namespace farnolia {

namespace {

// All the Ms values are milliseconds measured against tickCount() or passed to sleepMs. The waits
// for a board are limits that end early once the awaited thing happens; kJumpSettleMs is always
// spent in full.
constexpr std::int64_t kCtsWaitMs = 10000;
constexpr std::int64_t kJumpSettleMs = 2000;
constexpr std::int64_t kActiveWaitMs = 3000;
constexpr std::int64_t kReadyWaitMs = 3000;
constexpr int kReadyTries = 3;
// With a newer bootloader a record gets up to kLineSends sends of 5 s each, so a silent board
// costs 15 s before the user is asked. An older one gets a single send and one wait of 30 s.
constexpr std::int64_t kLineWaitMs = 5000;
constexpr std::int64_t kOldLineWaitMs = 30000;
constexpr int kLineSends = 3;
constexpr std::int64_t kEndWaitMs = 3000;
constexpr double kNewBootloader = 1.28;
constexpr std::uint8_t kXon = 17;
constexpr std::uint8_t kXoff = 19;

// The set flags are kept apart from the values because an override may itself be nullopt: motorSet
// with an empty motor means "no key", while motorSet false means "look in the settings file".
struct GuardOverrides {
  bool motorSet = false;
  bool displaySet = false;
  std::optional<std::string> motor;
  std::optional<std::string> display;
};

// Built on first use and kept until the program ends, so a key given through setBootloaderGuard
// holds for later downloads too.
GuardOverrides& guardOverrides() {
  static GuardOverrides overrides;
  return overrides;
}

// True when at least one of the characters occurs; they are alternatives, not a sequence.
bool has(const std::string& text, std::string_view characters) {
  return text.find_first_of(characters) != std::string::npos;
}

// One download: the board's handle, what was received, and the window.
class Download {
 public:
  // The handle is copied here, so the board must be connected before a Download is made. motor_
  // must stay declared before handle_, whose initializer reads it.
  Download(FirmwareBoard board, FirmwareLoaderView& view)
      : board_(board),
        view_(view),
        motor_(board == FirmwareBoard::motor),
        handle_(motor_ ? motorHandle : displayHandle) {}

  DownloadOutcome run(const std::string& guard, const std::string& path, const HexFile& file);

 private:
  void append() { received_ += readAllBytes(handle_); }
  // A failed queue query counts as nothing waiting, so callers simply run into their time limit.
  bool waiting() {
    std::uint32_t count = 0;
    return FT_GetQueueStatus(handle_, &count) == FT_OK && count > 0;
  }
  // Pumps until done() or ms pass; false also when the window closed.
  template <typename Done>
  bool waitFor(std::int64_t ms, Done done) {
    // done() is asked before the abort flag and the deadline, so a condition met during the last
    // pumpEvents() still counts as success.
    const std::int64_t deadline = tickCount() + ms;
    while (!done()) {
      if (downloadAbort || tickCount() >= deadline) return false;
      pumpEvents();
    }
    return true;
  }
  bool jump(const std::string& guard);
  bool awaitActive();
  bool requestReady();
  DownloadOutcome sendLines(const HexFile& file);
  DownloadOutcome finish(std::int32_t total);
  void message(const std::string& text, int style = msgbox::kOkOnly) {
    showMessageBox(text, style, view_.caption());
  }

  FirmwareBoard board_;
  FirmwareLoaderView& view_;
  bool motor_;
  FT_HANDLE handle_;
  // Replies may arrive in pieces, so bytes pile up here until a step clears them. Each step
  // searches the whole text for its answer characters, which is why old bytes must be cleared
  // before a new question.
  std::string received_;
  // Stays 0 when the ready answer holds no "V", which selects the older bootloader's way of
  // sending.
  double version_ = 0;
};

bool Download::jump(const std::string& guard) {
  // The result is dropped on purpose: bytes left from earlier traffic must not be taken for the
  // bootloader's answers.
  readAllBytes(handle_);
  FT_SetDtr(handle_);
  FT_SetRts(handle_);
  FT_STATUS status = FT_OK;
  // A port error ends the wait as well as CTS does, so status is tested again to tell the two
  // apart.
  if (!waitFor(kCtsWaitMs, [&] { return ctsIsSet(handle_, &status) != 0 || status != FT_OK; }) ||
      status != FT_OK) {
    FT_ClrRts(handle_);
    return false;
  }
  const std::string text = bootloaderJumpText(guard);
  writeRaw(handle_, text, static_cast<std::uint32_t>(text.size()));
  sleepMs(kJumpSettleMs);
  FT_ClrRts(handle_);
  // Software flow control comes on only after the jump text went out and the settle time passed;
  // run() switches it off again.
  FT_SetFlowControl(handle_, FT_FLOW_XON_XOFF, kXon, kXoff);
  // Bytes that came during the settle time are kept, since the "^" awaitActive() looks for may
  // already be among them.
  received_ = readAllBytes(handle_);
  return true;
}

// "^": the motor board may need its load button pressed (the picture every 3 s), the display
// board gets one wait.
bool Download::awaitActive() {
  view_.setStatus("Waiting for Bootloader Active Character......");
  std::int64_t since = tickCount();
  while (received_.find('^') == std::string::npos) {
    // For the motor board this only restarts the 3 s interval; its loop ends with "^" or
    // downloadAbort. For the display board the first expiry is final.
    if (tickCount() - since >= kActiveWaitMs) {
      if (!motor_) {
        showMessageBox("Can't update display", msgbox::kOkOnly, "Farnolia");
        return false;
      }
      view_.showPushButtonPicture();
      since = tickCount();
    }
    if (downloadAbort) return false;
    pumpEvents();
    if (waiting()) append();
  }
  return true;
}

bool Download::requestReady() {
  // A "?" must come from the requests below, not from the bytes of the jump.
  received_.clear();
  for (int tries = 0; received_.find('?') == std::string::npos && tries < kReadyTries; ++tries) {
    if (downloadAbort) break;
    view_.setStatus("Requesting Bootloader Ready.  Try #" + std::to_string(tries + 1));
    append();
    writeRaw(handle_, "@&$", 3);
    // This returns at the first byte, and a single read follows. If the "?" comes later than that,
    // the next try's append() picks it up.
    waitFor(kReadyWaitMs, [this] { return waiting(); });
    if (downloadAbort) break;
    if (waiting()) append();
    pumpEvents();
  }
  FT_ClrDtr(handle_);
  if (downloadAbort) return false;
  if (received_.find('?') == std::string::npos) {
    message("No response from target bootloader.");
    return false;
  }
  const std::size_t v = received_.find('V');
  // An answer holding "V1.28" gives 1.28, which counts as newer.
  version_ = v == std::string::npos ? 0 : leadingNumber(std::string_view(received_).substr(v + 1));
  return true;
}

// The counter starts at the number of records to send and goes down by one for each record
// sent, to 0 after the last; a record's number is counted from 1 over the records.
DownloadOutcome Download::sendLines(const HexFile& file) {
  // Both sides are narrowed to float so that a version read as 1.28 equals the constant despite
  // tiny differences in the double.
  const bool newer = static_cast<float>(version_) >= static_cast<float>(kNewBootloader);
  const auto total = static_cast<std::int32_t>(file.records.size());
  view_.setStatus(motor_ ? "Updating Motor Firmware - lines remaining "
                         : "Updating Display Firmware - lines remaining ");
  std::int32_t remaining = total;
  view_.setLineProgress(remaining, total);
  for (const std::string& line : file.records) {
    if (downloadAbort) return DownloadOutcome::aborted;
    // The test itself reads the port, so each turn of waitFor() collects new bytes before looking
    // for an answer.
    const auto answered = [this] { append(); return has(received_, "%~#@-"); };
    bool answer = false;
    for (int sends = 1; sends <= kLineSends; ++sends) {
      // Each send is judged by its own answer.
      received_.clear();
      writeRaw(handle_, line, static_cast<std::uint32_t>(line.size()));
      answer = waitFor(newer ? kLineWaitMs : kOldLineWaitMs, answered);
      // Only a lone "-" or silence leads to another send, and only with a newer bootloader. A "%"
      // is not retried; it goes to the user below.
      if (has(received_, "%~#@") || !newer) break;
    }
    // With 100 records and 98 remaining, two are done and this is number 3.
    const std::int32_t number = total - remaining + 1;
    std::string question;
    // A "-" counts only without an acknowledging character beside it, so "-~" passes as accepted.
    if (has(received_, "-") && !has(received_, "~#@")) {
      question = "Checksum error at line " + std::to_string(number) + ". Continue with download?";
    } else if (has(received_, "%")) {
      question =
          "Error writing to flash at line " + std::to_string(number) + ". Continue with download?";
    } else if (!answer || !has(received_, "~#@")) {
      // waitFor() also fails on an abort, which must not be shown as a missing response.
      if (downloadAbort) return DownloadOutcome::aborted;
      question = "Did not receive a response after sending line " + std::to_string(number) +
                 ". Continue with download?";
    }
    // Yes goes on with the next record; the failed one is not sent again.
    if (!question.empty()) {
      if (showMessageBox(question, msgbox::kYesNo, view_.caption()) != msgbox::kYes) {
        return DownloadOutcome::stopped;
      }
      received_.clear();
    }
    --remaining;
    view_.setLineProgress(remaining, total);
    pumpEvents();
  }
  return finish(total);
}

DownloadOutcome Download::finish(std::int32_t total) {
  view_.setLineProgress(0, total);
  const std::int64_t deadline = tickCount() + kEndWaitMs;
  // received_ still holds the last record's answer, so a "#" or "@" that came with it ends this
  // loop at once. If both are present, "@" wins.
  while (!has(received_, "#@") && tickCount() < deadline) {
    sleepMs(10);
    append();
  }
  view_.setLineProgress(-1, -1);
  view_.showUpdateLabel(std::nullopt);
  if (has(received_, "@")) return DownloadOutcome::loaded;
  message(has(received_, "#") ? "Error encountered while downloading file."
                              : "Error encountered while downloading file.  No response from "
                                "bootloader at end of file.");
  return DownloadOutcome::failed;
}

// Runs the steps in their fixed order: jump, wait for "^", request "?", send the records. Each
// step needs the one before it, and a failure skips the rest. There is no early return, so the
// port and the window are restored on every path. downloadAbort decides whether a failed step is
// reported as aborted or by its own outcome.
DownloadOutcome Download::run(const std::string& guard, const std::string& path,
                              const HexFile& file) {
  view_.setExitEnabled(false);
  view_.setStatus("Initializing the com port");
  view_.showUpdateLabel(board_);
  DownloadOutcome outcome = DownloadOutcome::loaded;
  if (!jump(guard) || !awaitActive()) {
    outcome = downloadAbort ? DownloadOutcome::aborted : DownloadOutcome::noBootloader;
  } else if (!requestReady()) {
    outcome = downloadAbort ? DownloadOutcome::aborted : DownloadOutcome::noReady;
  } else {
    // The file was read and checked before the jump; the status still tells which one goes.
    view_.setStatus("Opening the file " + path + ".");
    outcome = sendLines(file);
  }
  // A failed jump() or awaitActive() leaves DTR raised, so it is dropped here as well as in
  // requestReady().
  FT_ClrDtr(handle_);
  FT_SetFlowControl(handle_, FT_FLOW_NONE, kXon, kXoff);
  view_.setLineProgress(-1, -1);
  view_.setExitEnabled(true);
  return outcome;
}

std::optional<std::string> guardFromSettings(FirmwareBoard board) {
  if (!readFileToString(programFolder() / "supt" / "auxfiles" / "bootloader.xml")) {
    return std::nullopt;
  }
  // extractTag works on fileString, so the file has to be read just before; it is read anew on
  // each call.
  return parseGuardSetting(
      extractTag(fileString, board == FirmwareBoard::motor ? "MOTOR" : "DISPLAY"));
}

}  // namespace

std::string downloadOutcomeText(DownloadOutcome outcome) {
  switch (outcome) {
    case DownloadOutcome::loaded:
      return "Update complete.";
    case DownloadOutcome::notStarted:
      return "Update not started.";
    case DownloadOutcome::noBootloader:
      return "Update failed: the board did not enter its bootloader.";
    case DownloadOutcome::noReady:
      return "Update failed: the bootloader did not answer.";
    case DownloadOutcome::stopped:
      return "Update stopped: the board's firmware may be incomplete.";
    case DownloadOutcome::failed:
      return "Update failed: the board's firmware may be incomplete.";
    case DownloadOutcome::aborted:
      return "Update interrupted: the board's firmware may be incomplete.";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::optional<std::string> bootloaderGuard(FirmwareBoard board) {
  const GuardOverrides& overrides = guardOverrides();
  if (board == FirmwareBoard::motor && overrides.motorSet) return overrides.motor;
  if (board == FirmwareBoard::display && overrides.displaySet) return overrides.display;
  return guardFromSettings(board);
}

// Passing nullopt does not bring the settings file back: the board then counts as having no key
// and FT_Download refuses to start.
void setBootloaderGuard(FirmwareBoard board, std::optional<std::string> guard) {
  GuardOverrides& overrides = guardOverrides();
  if (board == FirmwareBoard::motor) {
    overrides.motorSet = true;
    overrides.motor = std::move(guard);
  } else {
    overrides.displaySet = true;
    overrides.display = std::move(guard);
  }
}

// Everything that can be checked without the bootloader is checked first, so notStarted means no
// jump text was sent. Only then does Download take over.
DownloadOutcome FT_Download(FirmwareBoard board, FirmwareLoaderView& view) {
  currentProcedure = "FT_Download ";
  // An abort from an earlier download would otherwise end this one at its first wait.
  downloadAbort = false;
  const bool motor = board == FirmwareBoard::motor;
  // Both names are checked whichever board is loaded.
  for (const auto& [name, prompt] :
       {std::pair{&motorHexFile, "Select MOTOR DRIVER file to download."},
        std::pair{&displayHexFile, "Select DISPLAY file to download."}}) {
    if (name->size() < 2) {
      showMessageBox(prompt, msgbox::kOkOnly, view.caption());
      return DownloadOutcome::notStarted;
    }
  }
  if (!(motor ? motorConnected() : displayConnected())) return DownloadOutcome::notStarted;
  const std::optional<std::string> guard = bootloaderGuard(board);
  if (!guard) {
    showMessageBox(std::string("The bootloader key of the ") + (motor ? "motor" : "display") +
                       " board is not set (supt/auxfiles/bootloader.xml): the firmware cannot "
                       "be loaded.",
                   msgbox::kExclamation, view.caption());
    return DownloadOutcome::notStarted;
  }
  const std::string& name = motor ? motorHexFile : displayHexFile;
  const std::string fileName = std::filesystem::path(name).filename().string();
  // Folders in the chosen name are dropped and the rest is joined as plain text, so
  // updateFolderPath() has to end with a separator.
  const std::string path = updateFolderPath() + fileName;
  const std::uint64_t largest = largestHexFileBytes(boardMemoryBytes);
  std::string bytes;
  HexFile file;
  std::string error;
  if (!hexFileFitsBoard(fileName, board)) {
    error = name + " is not a " + (motor ? "motor" : "display") + " board file.";
  } else if (std::error_code failure; std::filesystem::file_size(path, failure) > largest && !failure) {
    // On failure file_size returns the largest possible number, which would pass for an oversized
    // file. Testing the error code sends a missing file on to the opening error instead.
    error = name + " is larger than any firmware for the board's " +
            std::to_string(boardMemoryBytes / 1024) + " KiB memory (at most " +
            std::to_string(largest) + " bytes of hex records); it was not read.";
  } else if (!readFileBytes(path, bytes, largest)) {
    error = "Error opening " + name + ".";
  } else {
    checkHexFile(bytes, boardMemoryBytes, file, error);
  }
  // An empty error is the sign that all checks passed and file holds the records.
  if (!error.empty()) {
    showMessageBox(error, msgbox::kExclamation, view.caption());
    return DownloadOutcome::notStarted;
  }
  return Download(board, view).run(*guard, path, file);
}

}  // namespace farnolia
