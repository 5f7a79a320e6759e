/*
 * Checks firmware hex files and decides, for the motor board and then the display board, whether a
 * file in the update folder should be offered. A two-name list gives the hex files, their
 * modification times give the file dates, and the boards' replies give model, version and firmware
 * date. One check compares by name, the other by date; both leave their answers in the shared
 * update flags and show progress through the view. File names must be read before a check runs,
 * since a board with no file name is reported as having no update file. The parsing functions in
 * the middle touch neither disk nor boards.
 */
#include "machinelink/firmware_update.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/number_text.h"
#include "common/safe_write.h"
#include "common/text_file.h"
#include "documents/tagged_text.h"
#include "machinelink/display_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"

namespace farnolia {

// Bare names within the update folder, not paths: fileDate joins them to that folder. They change
// only for list fields that are not empty.
std::string motorHexFile, displayHexFile;
// The same modification time in two forms: YYMMDD for reckoning days, and the longer text for
// showing.
std::string motorFileDate, displayFileDate;
std::string motorFileDateText, displayFileDateText;
bool motorUpdateNeeded = false;
bool displayUpdateNeeded = false;
bool downloadAbort = false;

namespace {

constexpr std::size_t kGuardLength = 5;
// Stands for a board that gave no date. It must stay a valid YYMMDD date, as firmwareAgeDays
// dereferences its parsed form without a test.
constexpr const char* kNoBoardDate = "000101";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The gap at 3 is meant to be passed over: types 3 and 5 get through readHexRecord and reach the
// walk's default case, which accepts them without effect.
enum HexRecordType { kData = 0, kEnd = 1, kSegmentBase = 2, kLinearBase = 4, kLastType = 5 };

// One hex record's bytes (count, address, type, data, checksum), or why the line is not one.
std::string readHexRecord(std::string_view line, std::vector<int>& bytes) {
  constexpr std::size_t kShortest = 11;  // ":" count(2) address(4) type(2) checksum(2)
  // A colon followed by pairs of digits always has an odd length, so an even one means half a byte
  // is missing. This also keeps line[i + 1] in range below.
  if (line.size() < kShortest || line[0] != ':' || line.size() % 2 == 0) {
    return "is not a hex record";
  }
  unsigned sum = 0;
  bytes.clear();
  for (std::size_t i = 1; i < line.size(); i += 2) {
    const int high = hexValue(line[i]);
    const int low = hexValue(line[i + 1]);
    if (high < 0 || low < 0) return "holds a character that is not a hex digit";
    bytes.push_back(16 * high + low);
    sum += static_cast<unsigned>(16 * high + low);
  }
  // The 5 are the count byte, two address bytes, the type and the checksum. A record with count 16
  // must so have 21 bytes, which is 43 characters with the colon.
  if (static_cast<std::size_t>(bytes[0]) + 5 != bytes.size()) return "has a wrong byte count";
  if (bytes[3] > kLastType) return "has an unknown record type";
  // The checksum byte is part of the sum, so a good record adds up to a multiple of 256:
  // ":00000001FF" gives 1 + 255 = 256.
  if (sum % 256 != 0) return "has a wrong checksum";
  return {};
}

// Follows the records of a hex file: the address base they set, where their data ends, and
// whether the end record was read.
class HexRecordWalk {
 public:
  explicit HexRecordWalk(std::uint32_t memoryBytes) : memoryBytes_(memoryBytes) {}

  // Why the record cannot stand at this point of the file, or empty when it can.
  std::string take(const std::vector<int>& bytes) {
    if (ended_) return "comes after the end record";
    const int count = bytes[0];
    // Reads two bytes, high byte first. The record's address begins at index 1 and its data at
    // index 4.
    const auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]);
    };
    switch (bytes[3]) {
      case kData:
        // The sum is made in 64 bits because a linear base can be 0xFFFF0000, where adding the
        // address and count could wrap round in 32 bits and pass. The end is exclusive: with
        // 0x40000 bytes of memory, 16 bytes at 0x3FFF0 just fit.
        if (std::uint64_t{base_} + word(1) + static_cast<std::uint32_t>(count) > memoryBytes_) {
          return "writes past the end of the board's memory (" +
                 std::to_string(memoryBytes_ / 1024) + " KiB)";
        }
        // An empty data record is legal but puts nothing in memory, so it does not count as
        // firmware.
        if (count > 0) holdsData_ = true;
        return {};
      case kEnd:
        if (count != 0) return "is an end record that holds data";
        ended_ = true;
        return {};
      case kSegmentBase:
      case kLinearBase:
        // Must come before word(4): a shorter record has no bytes there to read.
        if (count != 2) return "is an address record of a wrong length";
        // A segment base counts in units of 16 bytes, a linear one in units of 64 KiB: 0x1000 as a
        // segment and 0x0001 as a linear base both give 0x10000. The new base replaces the old one
        // and holds until the next address record.
        base_ = bytes[3] == kSegmentBase ? word(4) << 4 : word(4) << 16;
        return {};
      default:
        return {};
    }
  }
  bool ended() const { return ended_; }
  bool holdsData() const { return holdsData_; }

 private:
  std::uint32_t memoryBytes_;
  std::uint32_t base_ = 0;
  bool ended_ = false;
  bool holdsData_ = false;
};

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Years are taken as 2000 to 2099. A display date may have "Fe" where the month digits belong, so
// "21Fe05" is read as 210205; other letters make it no date.
std::optional<std::chrono::year_month_day> dateOf(std::string_view yymmdd, bool display) {
  if (yymmdd.size() != 6) return std::nullopt;
  std::string text(yymmdd);
  if (display && text.substr(2, 2) == "Fe") text.replace(2, 2, "02");
  // std::stoi below would throw on text without digits, so nothing else may get past here.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{
      std::chrono::year{2000 + std::stoi(text.substr(0, 2))},
      std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(2, 2)))},
      std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(4, 2)))}};
  // Six digits can still name no real day, such as 230230.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string& hexFileOf(FirmwareBoard board) {
  return board == FirmwareBoard::motor ? motorHexFile : displayHexFile;
}

}  // namespace

// ---- Path-free pieces -------------------------------------------------------------------

bool checkHexFile(std::string_view bytes, std::uint32_t memoryBytes, HexFile& file,
                  std::string& error) {
  const auto refuse = [&error](std::string reason) {
    error = std::move(reason);
    return false;
  };
  // Gathered apart from the caller's file, which is assigned only once every test has passed: a
  // refused file leaves it as it was.
  HexFile checked;
  HexRecordWalk walk(memoryBytes);
  std::vector<int> record;
  TextLineSource lines(bytes);
  for (std::string_view line; lines.next(line);) {
    // Blank lines count too, so that the number in an error message is the line's place in the
    // file.
    if (++checked.fileLines > kMaxHexFileLines) {
      return refuse("The hex file has more than " + std::to_string(kMaxHexFileLines) + " lines.");
    }
    if (line.empty()) continue;
    std::string fault = readHexRecord(line, record);
    // The walk indexes the bytes without checking their number, so it gets only records that
    // readHexRecord found well formed.
    if (fault.empty()) fault = walk.take(record);
    if (!fault.empty()) {
      return refuse("Line " + std::to_string(checked.fileLines) + " of the hex file " + fault + ".");
    }
    checked.records.emplace_back(line);
  }
  // Asked before the end record is looked for, or an overlong line would be reported as a file cut
  // short. The line that failed was never counted, hence the + 1.
  if (lines.failed()) {
    return refuse("Line " + std::to_string(checked.fileLines + 1) +
                  " of the hex file is too long to be a hex record.");
  }
  if (checked.records.empty()) return refuse("The hex file holds no records.");
  if (!walk.ended()) return refuse("The hex file has no end record: it may be cut short.");
  if (!walk.holdsData()) {
    return refuse("The hex file holds no data, only its end record: there is no firmware in it.");
  }
  file = std::move(checked);
  return true;
}

// Looks at the start of the name alone, in either case: "tc280x.hex" fits the motor board. The
// contents are checkHexFile's business.
bool hexFileFitsBoard(std::string_view fileName, FirmwareBoard board) {
  return upper(fileName).starts_with(board == FirmwareBoard::motor ? "TC280" : "TC283");
}

// Splits the list at commas and line breaks, with quotes optional, and returns exactly two fields.
// The text "a.hex",b.hex gives a.hex and b.hex.
std::vector<std::string> parseUpdateList(std::string_view text) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  bool inField = false;
  for (char c : text) {
    // Within quotes, commas, blanks and line breaks belong to the name; only the next quote ends
    // it, as there is no escape for one.
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = inField = true;
    } else if (c == ',' || c == '\n' || c == '\r') {
      // A comma ends a field even when nothing stood before it, so ",b.hex" leaves the first name
      // empty. A line break ends only a field that has begun: CR LF ends one field, not two, and
      // blank lines add none.
      if (inField || c == ',') fields.push_back(field);
      field.clear();
      inField = false;
    } else if (c != ' ' || inField) {
      field += c;
      inField = true;
    }
  }
  if (inField) fields.push_back(field);
  // Pads with empty names or drops the surplus, so that callers may index 0 and 1 without a test.
  fields.resize(2);
  return fields;
}

// Days by which the file is newer than the board's firmware, negative when it is older: board
// 210101 and file 210131 give 30. An unreadable file date gives 0, which reads as current; an
// unreadable board date counts as 2000-01-01, so that nearly any file is newer.
int firmwareAgeDays(std::string_view boardDate, std::string_view fileDate, bool display) {
  const auto file = dateOf(fileDate, false);
  if (!file) return 0;
  const auto board = dateOf(boardDate, display).value_or(*dateOf(kNoBoardDate, false));
  return static_cast<int>(
      (std::chrono::sys_days{*file} - std::chrono::sys_days{board}).count());
}

// The name's first six characters must occur in the model text and its seventh in the version
// text, or an update is needed. "TC280xB.hex" looks for "TC280x" and then for "B", minding case. A
// name too short to hold both counts as needing one.
bool updateNeededByName(std::string_view hexFile, std::string_view modelText,
                        std::string_view versionText) {
  if (hexFile.size() < 7) return true;
  const std::string_view model = hexFile.substr(0, 6);
  const char letter = hexFile[6];
  return modelText.find(model) == std::string_view::npos ||
         versionText.find(letter) == std::string_view::npos;
}

// The checksum is taken over the "JB$" as well as the guard, so the two must be joined first.
std::string bootloaderJumpText(std::string_view guard) {
  const std::string start = "JB$" + std::string(guard);
  return start + checksumField(start);
}

// Accepts the guard as five plain characters or as five byte values with commas between:
// "65,66,67,68,69" gives "ABCDE". Because blanks at the ends are trimmed and a comma selects the
// number form, a guard with a comma, or a blank at either end, has to be written as numbers.
std::optional<std::string> parseGuardSetting(std::string_view setting) {
  while (!setting.empty() && std::isspace(static_cast<unsigned char>(setting.front()))) {
    setting.remove_prefix(1);
  }
  while (!setting.empty() && std::isspace(static_cast<unsigned char>(setting.back()))) {
    setting.remove_suffix(1);
  }
  if (setting.find(',') == std::string_view::npos) {
    if (setting.size() != kGuardLength) return std::nullopt;
    return std::string(setting);
  }
  std::string guard;
  std::size_t start = 0;
  while (start <= setting.size()) {
    // With no comma left, find gives npos and min turns it into the end of the text; start then
    // moves past the size and the loop ends.
    const std::size_t end = std::min(setting.find(',', start), setting.size());
    const std::string part(setting.substr(start, end - start));
    const auto value = wholeNumber(part);
    if (!value || *value < 0 || *value > 255 || *value != std::floor(*value)) return std::nullopt;
    guard += static_cast<char>(*value);
    start = end + 1;
  }
  if (guard.size() != kGuardLength) return std::nullopt;
  return guard;
}

std::string boardStateText(FirmwareBoard board, BoardFirmwareState state) {
  const bool motor = board == FirmwareBoard::motor;
  switch (state) {
    case BoardFirmwareState::checking:
      return motor ? "Checking Motor Firmware" : "Checking Display Firmware";
    case BoardFirmwareState::updateOffered:
      return motor ? "A Motor Firmware Update is Available"
                   : "A Display Firmware Update is Available";
    case BoardFirmwareState::current:
      return motor ? "Motor Firmware is current" : "Display Firmware is current";
    case BoardFirmwareState::noUpdateFile:
      return "No update file";
  }
  return {};
}

// ---- Update files and checks ------------------------------------------------------------

std::string updateFolderPath() { return (programFolder() / "supt" / "Updates").string() + "/"; }

std::string updateListPath() { return updateFolderPath() + "avrbl.txt"; }

// Returns false only when the list cannot be read. A list lacking a name is reported but still
// returns true, and the empty field leaves the earlier name in place. reportMissing silences only
// the message about an unreadable list.
bool readUpdateFileNames(const std::string& path, FirmwareLoaderView& view,
                         bool reportMissing) {
  std::string bytes;
  if (!readFileBytes(path, bytes)) {
    if (reportMissing) {
      showMessageBox("An error occured while loading file " + path + "." + " File Not found.",
                     msgbox::kExclamation, view.caption());
    }
    return false;
  }
  const std::vector<std::string> fields = parseUpdateList(bytes);
  if (fields[0].empty() || fields[1].empty()) {
    showMessageBox("An error occured while loading file " + path + "." +
                       " Could not read from file.",
                   msgbox::kExclamation, view.caption());
  }
  if (!fields[0].empty()) motorHexFile = fields[0];
  if (!fields[1].empty()) displayHexFile = fields[1];
  view.setFileName(FirmwareBoard::motor, motorHexFile);
  view.setFileName(FirmwareBoard::display, displayHexFile);
  return true;
}

bool writeUpdateFileNames(const std::string& path, FirmwareLoaderView& view) {
  // parseUpdateList ends a quoted name at the next quote, so a name holding one would not come
  // back as it was written.
  const auto listable = [](const std::string& name) {
    return name.find_first_of("\"\r\n") == std::string::npos;
  };
  // Shown when a name is refused, in which case the write is never tried.
  std::string error = "a file name holds a quote or a line break";
  if (!listable(motorHexFile) || !listable(displayHexFile) ||
      !writeFileSafely(path, "\"" + motorHexFile + "\"\r\n\"" + displayHexFile + "\"\r\n", &error)) {
    showMessageBox("An error occured while saving file " + path + "\n" + error, msgbox::kExclamation,
                   view.caption());
    return false;
  }
  return true;
}

namespace {

// The file's modification date as YYMMDD and as "MM/DD/YYYY HH:MM:SS"; nothing when missing.
bool fileDate(const std::string& name, std::string& yymmdd, std::string& text) {
  if (name.empty()) return false;
  std::error_code failure;
  const std::filesystem::path path = std::filesystem::path(updateFolderPath()) / name;
  const auto written = std::filesystem::last_write_time(path, failure);
  // The error from the time query must be tested first, as the next call reuses the same variable.
  // A folder by that name counts as missing.
  if (failure || !std::filesystem::is_regular_file(path, failure)) return false;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::file_clock::to_sys(written));
  std::tm local{};
  // Local time decides the day, so a file written near midnight can get another date in another
  // time zone.
  localtime_r(&seconds, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%y%m%d", &local);
  yymmdd = buffer;
  std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &local);
  text = buffer;
  return true;
}

}  // namespace

// Returns 1 when either file is missing and 0 when both are there; it is a flag, not a count.
int readUpdateFileDates(FirmwareLoaderView& view) {
  int missing = 0;
  struct Board {
    FirmwareBoard board;
    const std::string& name;
    std::string& yymmdd;
    std::string& text;
  };
  // The entries hold references to the globals, so fileDate writes straight into them even though
  // b is const.
  for (const Board& b : {Board{FirmwareBoard::motor, motorHexFile, motorFileDate, motorFileDateText},
                         Board{FirmwareBoard::display, displayHexFile, displayFileDate,
                               displayFileDateText}}) {
    if (fileDate(b.name, b.yymmdd, b.text)) {
      view.setFileDate(b.board, "File Date: " + b.text.substr(0, 10));
    } else {
      b.text = "01/01/2009";
      missing = 1;
    }
  }
  return missing;
}

namespace {

void queryBoardVersions(FirmwareBoard board) {
  if (board == FirmwareBoard::motor) {
    queryMotorVersion();
    return;
  }
  // The commands go one at a time, each after the wait for the one before it has returned.
  for (const char* command : {"DISPLAY VERSION", "DISPLAY DATE", "READ DISPLAY SERIAL NUMBER",
                              "BL DISPLAY VERSION", "BL DISPLAY DATE"}) {
    expectDisplayRecord = -1;
    sendDisplayCommand(command);
    waitDisplayReply();
  }
}

// Clears the flag however the check is left, by an exception too. Scopes must not be nested: the
// inner one would clear the flag while the outer check still runs.
struct FirmwareCheckScope {
  FirmwareCheckScope() { firmwareCheckActive = true; }
  ~FirmwareCheckScope() { firmwareCheckActive = false; }
};

// Asks the board, shows what it said; answers its firmware date (000101 when it said none).
std::string askBoard(FirmwareBoard board, FirmwareLoaderView& view) {
  const bool motor = board == FirmwareBoard::motor;
  checkingMotor = motor;
  std::string& date = motor ? motorFirmwareDate : displayFirmwareDate;
  // Set before the query, so that a date left from an earlier check is not taken for this board's
  // answer.
  date = kNoBoardDate;
  view.setBoardState(board, BoardFirmwareState::checking);
  queryBoardVersions(board);
  view.setBoardModel(board, (motor ? "Motor Model: " + motorModelText + motorVersionText
                                   : "Display Model: " + displayModelText + displayVersionText));
  // Rearranges YYMMDD for showing: "210315" becomes 03/15/2021. The text is not parsed here, so a
  // display month of "Fe" is shown as it came.
  if (date != kNoBoardDate && date.size() == 6) {
    view.setBoardDate(board, "Firmware Date: " + date.substr(2, 2) + "/" + date.substr(4, 2) +
                                 "/20" + date.substr(0, 2));
  }
  return date;
}

void setNeeded(FirmwareBoard board, bool needed, FirmwareLoaderView& view) {
  (board == FirmwareBoard::motor ? motorUpdateNeeded : displayUpdateNeeded) = needed;
  view.setBoardState(board, needed ? BoardFirmwareState::updateOffered
                                   : BoardFirmwareState::current);
}

}  // namespace

// Decides by name: a board is offered its file when the board's model and version texts do not
// match the file name. Dates are read only to be shown.
void FT_VersonCheck(FirmwareLoaderView& view) {
  currentProcedure = "FT_VersonCheck ";
  FirmwareCheckScope active;
  for (FirmwareBoard board : {FirmwareBoard::motor, FirmwareBoard::display}) {
    askBoard(board, view);
    const bool motor = board == FirmwareBoard::motor;
    // A missing update file is not offered: there is nothing to load.
    const std::string& file = hexFileOf(board);
    std::string yymmdd;
    std::string text;
    // Serves only as a test that the file is there; the two local strings are not used further.
    if (!fileDate(file, yymmdd, text)) {
      (motor ? motorUpdateNeeded : displayUpdateNeeded) = false;
      view.setBoardState(board, BoardFirmwareState::noUpdateFile);
      continue;
    }
    readUpdateFileDates(view);
    setNeeded(board,
              updateNeededByName(file, motor ? motorModelText : displayModelText,
                                 motor ? motorVersionText : displayVersionText),
              view);
  }
  view.setExitEnabled(true);
}

// Decides by date: a newer file is offered, one of the same day counts as current, and for an
// older one the user is asked.
void checkFirmwareVersions(FirmwareLoaderView& view) {
  FirmwareCheckScope active;
  bool datesRead = false;
  for (FirmwareBoard board : {FirmwareBoard::motor, FirmwareBoard::display}) {
    const bool motor = board == FirmwareBoard::motor;
    const std::string boardDate = askBoard(board, view);
    if (!datesRead) readUpdateFileDates(view);
    datesRead = true;
    std::string yymmdd;
    std::string text;
    if (!fileDate(hexFileOf(board), yymmdd, text)) {
      (motor ? motorUpdateNeeded : displayUpdateNeeded) = false;
      view.setBoardState(board, BoardFirmwareState::noUpdateFile);
      continue;
    }
    // Only the display's dates may have the "Fe" month, hence !motor. The file date is the global
    // that readUpdateFileDates filled above, not the local one.
    const int days = firmwareAgeDays(boardDate, motor ? motorFileDate : displayFileDate, !motor);
    if (days >= 0) {
      setNeeded(board, days > 0, view);
      continue;
    }
    // Reached only with a negative age, when loading would put older firmware on the board; the
    // flag then follows the user's answer.
    const int answer = showMessageBox(
        "The file you are about to load is older than the current firmware.  Are you sure you "
        "want to continue?",
        msgbox::kYesNo, view.caption());
    (motor ? motorUpdateNeeded : displayUpdateNeeded) = answer == msgbox::kYes;
  }
  // Reached after both boards, also when a file was missing, since those cases go on with the loop
  // and do not return.
  view.setExitEnabled(true);
}

}  // namespace farnolia
