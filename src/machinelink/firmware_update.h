#pragma once

// Firmware of the two boards: the update list and hex files in supt/Updates, the checks of the
// boards' versions and dates against them, and the download of a hex file through a board's
// bootloader. The loader window shows what happens through a FirmwareLoaderView.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

enum class FirmwareBoard { display = 0, motor = 1 };

// ---- Path-free pieces -------------------------------------------------------------------

// Flash memory of each board in bytes: a hex file may not write past it.
constexpr std::uint32_t boardMemoryBytes = 128 * 1024;
// Lines a download can count (its counter is 16-bit).
constexpr std::int32_t kMaxHexFileLines = 32767;

// The largest hex file that can fill `memoryBytes`: two hex digits for each byte of memory, and
// on each of the kMaxHexFileLines lines the longest record frame (":", count, address, type and
// checksum: 11 characters) with a CR LF line end; a quarter more for slack. A larger file is
// refused before it is read.
constexpr std::uint64_t largestHexFileBytes(std::uint32_t memoryBytes) {
  constexpr std::uint64_t kFrameAndLineEnd = 11 + 2;
  const std::uint64_t tightest = 2 * std::uint64_t{memoryBytes} + kFrameAndLineEnd * kMaxHexFileLines;
  return tightest + tightest / 4;
}

// A hex file as the download sends it.
struct HexFile {
  std::vector<std::string> records;  // the non-empty lines, as stored, each sent as one line
  std::int32_t fileLines = 0;        // all lines of the file, empty ones included
};

// Checks a whole hex file before any of it goes to a board: every non-empty line a record
// (":", a byte count, address, record type 00..05, data and a checksum that brings the bytes'
// sum to 0) whose data lies within `memoryBytes`, with the extended address records of the
// right length, at least one data record, one end record without data, and nothing after it.
// The lines are taken one at a time and the check stops at the first fault or at the line past
// kMaxHexFileLines, so a hostile file costs no more than its own bytes. A file that fails is
// refused with the reason (and the line number) in `error` and `file` unchanged.
bool checkHexFile(std::string_view bytes, std::uint32_t memoryBytes, HexFile& file,
                  std::string& error);

// Whether a hex file name is one of this board's (TC280 motor, TC283 display, any case).
bool hexFileFitsBoard(std::string_view fileName, FirmwareBoard board);

// The two fields of an update list (motor file, display file): fields end at a comma or a line
// end, and a field in double quotes may hold commas. Missing fields are empty.
std::vector<std::string> parseUpdateList(std::string_view text);

// Days from a board's firmware date to its update file's date (both YYMMDD), positive when the
// file is newer. A board date that is not a date counts as 000101; a display date's month
// "Fe" is February. A file date that is not a date gives 0 (nothing to compare).
int firmwareAgeDays(std::string_view boardDate, std::string_view fileDate, bool display);

// Whether a board needs the update file by name: its model text must contain the file name's
// first six characters and its version text the seventh.
bool updateNeededByName(std::string_view hexFile, std::string_view modelText,
                        std::string_view versionText);

// The bootloader jump: "JB$", the five guard characters and the checksum field.
std::string bootloaderJumpText(std::string_view guard);

// A guard setting as written in supt/auxfiles/bootloader.xml: five characters, or five
// numbers 0..255 separated by commas. Empty or malformed: nothing.
std::optional<std::string> parseGuardSetting(std::string_view setting);

// ---- What the loader window shows -------------------------------------------------------

enum class BoardFirmwareState { checking, updateOffered, current, noUpdateFile };

class FirmwareLoaderView {
 public:
  virtual ~FirmwareLoaderView() = default;
  virtual std::string caption() const { return "Firmware Updater"; }
  virtual void setStatus(const std::string& /*text*/) {}
  // Lines still to send of total; a negative total hides the counter and the bar.
  virtual void setLineProgress(std::int32_t /*remaining*/, std::int32_t /*total*/) {}
  // The update label of the board being loaded, or none.
  virtual void showUpdateLabel(std::optional<FirmwareBoard> /*board*/) {}
  virtual void setExitEnabled(bool /*enabled*/) {}
  // The motor board waits for its firmware-load button: the push-button picture, modally.
  virtual void showPushButtonPicture() {}
  virtual void setBoardState(FirmwareBoard /*board*/, BoardFirmwareState /*state*/) {}
  virtual void setBoardModel(FirmwareBoard /*board*/, const std::string& /*text*/) {}
  virtual void setBoardDate(FirmwareBoard /*board*/, const std::string& /*text*/) {}
  virtual void setFileDate(FirmwareBoard /*board*/, const std::string& /*text*/) {}
  virtual void setFileName(FirmwareBoard /*board*/, const std::string& /*text*/) {}
};

// Status line texts of a board.
std::string boardStateText(FirmwareBoard board, BoardFirmwareState state);

// ---- Update files and checks ------------------------------------------------------------

extern std::string motorHexFile, displayHexFile;
extern std::string motorFileDate, displayFileDate;
extern std::string motorFileDateText, displayFileDateText;
extern bool motorUpdateNeeded, displayUpdateNeeded;
// Set by the loader window when it closes; every wait of a download ends on it.
extern bool downloadAbort;

std::string updateFolderPath();
std::string updateListPath();
// Reads the update list into motorHexFile and displayHexFile (a name not read keeps its value).
// A missing list means no update is offered; it is reported only when reportMissing.
bool readUpdateFileNames(const std::string& path, FirmwareLoaderView& view,
                         bool reportMissing = true);
// Writes motorHexFile and displayHexFile as an update list, each on its own line in double
// quotes, replacing the file only once the whole list is written. A name the list cannot
// hold (a double quote or a line break in it) or a failed write leaves the file as it was and
// tells the user.
bool writeUpdateFileNames(const std::string& path, FirmwareLoaderView& view);
// The modification dates of the two hex files; answers 1 when either is missing.
int readUpdateFileDates(FirmwareLoaderView& view);

// The check by name (which updates to offer) and by date (the state after an update).
void FT_VersonCheck(FirmwareLoaderView& view);
void checkFirmwareVersions(FirmwareLoaderView& view);

// ---- The download -----------------------------------------------------------------------

enum class DownloadOutcome {
  loaded,         // the bootloader took every line and confirmed with "@"
  notStarted,     // no file chosen, no key set, or the file missing or malformed
  noBootloader,   // the board never entered its bootloader
  noReady,        // the bootloader did not answer "?"
  stopped,        // the user stopped it after a line error
  failed,         // the bootloader ended with "#" or not at all
  aborted,        // the loader window closed
};

// Text for the outcome, shown by the loader window.
std::string downloadOutcomeText(DownloadOutcome outcome);

// The guard characters of a board's bootloader jump: a setting in
// supt/auxfiles/bootloader.xml, which ships empty. Tests and the simulated machine set their own.
std::optional<std::string> bootloaderGuard(FirmwareBoard board);
void setBootloaderGuard(FirmwareBoard board, std::optional<std::string> guard);

// Sends the board's hex file (motorHexFile or displayHexFile in supt/Updates) through its
// bootloader. The file is read and checked before anything goes to the board.
DownloadOutcome FT_Download(FirmwareBoard board, FirmwareLoaderView& view);

}  // namespace farnolia
