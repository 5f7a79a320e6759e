/*
 * Sends the sewing head's commands through the motor board, keeps the thread tension in the
 * preference file, and turns the head's status byte into flags that can stop sewing. loadTension
 * fills currentTension and saveTension writes it back; setTension sends and shows a value without
 * storing it, which lets cutThread change the tension for a moment and return to currentTension.
 * BNstate reads headStatusByte, so that has to be up to date before the call.
 */
#include "machinelink/head_commands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/number_text.h"
#include "common/safe_write.h"
#include "documents/tagged_text.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "sewing/run_stop.h"

namespace farnolia {

Bernina820 headState;
std::string currentTension;
std::int16_t headStatusByte = 0;
std::string bobbinLevelValue;
std::string bobbinLevelText;
std::int16_t pingCountValue = 0;

namespace {

// The handler lives in a function static, so it exists from the first call on, whatever order the
// program's globals are set up in.
std::function<void(const std::string&)>& tensionLabel() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

void showTension(const std::string& tension) {
  if (!tensionLabel()) return;
  // The label shows hundredths: "0.40" becomes 40. Rounding matters because 0.29 * 100 comes out
  // just under 29 in binary, and cutting off would show 28.
  tensionLabel()(formatInteger(std::llround(leadingNumber(tension) * 100)));
}

std::int16_t bitOf(std::int16_t value, int bit) {
  return static_cast<std::int16_t>((value >> bit) & 1);
}

}  // namespace

void setTensionLabelHandler(std::function<void(const std::string&)> handler) {
  tensionLabel() = std::move(handler);
}

void pkEnter() { sendMotorCommand("PK ENTER"); }
void pkExit() { sendMotorCommand("PK EXIT"); }
void pkReset() { sendMotorCommand("PK RESET"); }
void pkGo() { sendMotorCommand("PK GO"); }
void pkStop() { sendMotorCommand("PK STOP"); }
void pkManual() { sendMotorCommand("PK MANUAL"); }
void needleUp() { sendMotorCommand("NEEDLE UP"); }
void pkForceUp() { sendMotorCommand("PK FORCE UP"); }
void footUp() { sendMotorCommand("FOOT UP"); }
void footDown() { sendMotorCommand("FOOT DOWN"); }
void activateHead() { sendMotorCommand("ACTIVATE"); }

void singleStitch() {
  sendMotorCommand("SINGLE STITCH");
  machinePause(500);
}

void queryHead() {
  if (headModel() != 22) return;
  askTheHeadUntilAnswered("QUERY", 'F');
}

void getTension() {
  askTheHeadUntilAnswered("GET TENSION", 'T');
}

void bobbinLevel() {
  askTheHeadUntilAnswered("BOBBIN LEVEL", 'G');
}

void pingCount() {
  askTheHeadUntilAnswered("PING COUNT", 'P');
}

void cutThread(const std::function<void()>& whilePausing) {
  // Waits in slices of at most 100 ms and calls whilePausing before each one. The end time is
  // fixed at the start, so time spent in the callback counts towards the pause.
  const auto pause = [&whilePausing](std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) {
      if (whilePausing) whilePausing();
      machinePause(std::min<std::int64_t>(until - tickCount(), 100));
    }
  };
  sendMotorCommand("CUT THREAD");
  pause(6000);
  setTension("0.40");
  pause(500);
  // A currentTension that cannot be sent gives way to kDefaultTension, so the head is not left at
  // 0.40.
  setTension(tensionToGoBackTo(currentTension));
  pause(500);
}

bool setTension(const std::string& value) {
  const std::optional<std::string> text = tensionCommandText(value);
  if (!text) return false;
  sendMotorCommand("SET TENSION", *text);
  showTension(*text);
  return true;
}

std::string tensionToGoBackTo(const std::string& operators) {
  return tensionCommandText(operators) ? operators : std::string(kDefaultTension);
}

std::filesystem::path tensionFilePath() {
  return programFolder() / "supt" / "Preferences" / "Machine Preferences";
}

namespace {

constexpr const char* kTensionTag = "Tension";

// The text with a Tension element added as a whole CR LF line after its last line.
std::string withTensionLine(std::string text, const std::string& tension) {
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text + xmlClass().add(tension, kTensionTag) + "\r\n";
}

}  // namespace

bool loadTension() {
  const std::filesystem::path path = tensionFilePath();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    std::filesystem::create_directories(path.parent_path(), error);
    // A new file is written with the default and then read back below, so currentTension comes
    // from the file either way. A failed write or read leaves currentTension as it was.
    if (!writeFileSafely(path, withTensionLine({}, kDefaultTension))) return false;
  }
  if (!readFileToString(path)) return false;
  currentTension = xmlClass().Extract(fileString, kTensionTag);
  showTension(currentTension);
  return true;
}

bool saveTension(std::string* error) {
  const std::filesystem::path path = tensionFilePath();
  std::string text;
  std::error_code absent;
  if (std::filesystem::exists(path, absent)) {
    std::ifstream file(path, std::ios::binary);
    if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Stopping here matters: going on with an empty text would replace the existing file with a
    // lone Tension line.
    if (!file || file.bad()) {
      if (error) *error = "Cannot read " + path.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  std::filesystem::create_directories(path.parent_path(), absent);
  const xmlClass xml;
  return writeFileSafely(path,
                         xml.has(text, kTensionTag) ? xml.replace(text, currentTension, kTensionTag)
                                                    : withTensionLine(text, currentTension),
                         error);
}

void BNstate() {
  currentProcedure = "BNstate ";
  Bernina820& state = headState;
  state.NeedlePos = bitOf(headStatusByte, 0);
  state.FootPos = bitOf(headStatusByte, 1);
  state.ThreadBreak = bitOf(headStatusByte, 2);
  state.Bobbin = bitOf(headStatusByte, 3);
  state.BnBusy = bitOf(headStatusByte, 4);
  state.Safety = bitOf(headStatusByte, 5);
  state.Runstate = bitOf(headStatusByte, 6);
  state.MotorStall = 0;
  state.Failed = bitOf(headStatusByte, 7);
  // A 1 in ThreadBreak and Bobbin is the good state here. Status 76 (bits 2, 3 and 6) asks for no
  // stop; 68 lacks bit 3 and asks for headFault; 12 lacks bit 6 and asks for headNotRunning, but
  // only while sewState is 1. A byte such as 140, with bit 7 set and bit 6 clear, can ask for
  // both.
  const bool threadAndBobbin = state.ThreadBreak == 1 && state.Bobbin == 1;
  if (!threadAndBobbin || state.Failed == 1) askStop(StopCause::headFault);
  if (threadAndBobbin && state.Runstate == 0 && sewState == 1) {
    askStop(StopCause::headNotRunning);
  }
}

}  // namespace farnolia
