#include "machinelink/usb_boards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "common/number_text.h"
#include "documents/tagged_text.h"
#include "frontpanel/front_panel_link.h"
#include "machinelink/display_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "sewing/motor_control.h"
#include "sewing/run_stop.h"
#include "shell/startup.h"
#include "shell/usb_driver_check.h"

namespace farnolia {

std::int16_t connectionMask = 0;
std::vector<FT_HANDLE> deviceHandles(2);
std::vector<std::string> deviceSerials(2);
FT_HANDLE motorHandle{};
FT_HANDLE displayHandle{};
std::int16_t motorIndex = 0;
std::int16_t displayIndex = 0;
std::int16_t motorComPort = 0;
std::int16_t displayComPort = 0;
std::string ftErrorText;
std::string captionStatus;
std::int16_t motorFineScale = 0;

namespace {

constexpr const char* kMessageTitle = "Farnolia";
constexpr const char* kMotorIdentity = "KESTRAVA         ";
constexpr const char* kDisplayIdentity = "ZE2832V DISPLAY  ";
constexpr int kCallTries = 6;
constexpr std::uint32_t kPortTimeoutMs = 1000;
constexpr std::int64_t kIdentityWaitMs = 1000;
constexpr std::size_t kAnswerLength = 64;
constexpr int kReconnectCalls = 101;
// However long each attempt takes, one round of reconnect attempts ends within this time and
// asks the user.
constexpr std::int64_t kReconnectRoundMs = 30000;
constexpr std::size_t kCaptionGap = 31;

struct BoardsState {
  bool identifying = false;
  bool reconnecting = false;
  bool reconnectDeferred = false;
  std::function<void(const std::string&)> captionHandler;
  // Bytes waiting as each device's last good queue query found them.
  std::map<std::int16_t, std::uint32_t> lastQueueCounts;
};

BoardsState& boards() {
  static BoardsState state;
  return state;
}

// The step's run-time errors are skipped: the sequence goes on with the next step.
template <typename Step>
void skippingErrors(Step step) {
  try {
    step();
  } catch (...) {
  }
}

void showCaption() {
  if (boards().captionHandler) boards().captionHandler(captionStatus);
}

void showConnectionCaption() {
  captionStatus = " -" + std::string(kCaptionGap, ' ') + usbStatusText();
  showCaption();
}

template <typename Call>
FT_STATUS tryCall(Call call) {
  FT_STATUS status = FT_OTHER_ERROR;
  for (int attempt = 0; attempt < kCallTries && status != FT_OK; ++attempt) status = call();
  return status;
}

FT_HANDLE handleAt(std::size_t index) {
  return index < deviceHandles.size() ? deviceHandles[index] : FT_HANDLE{};
}

void closeHandle(FT_HANDLE handle) {
  if (handle != FT_HANDLE{}) FT_Close(handle);
}

void forgetBoards() {
  connectionMask = 0;
  motorHandle = FT_HANDLE{};
  displayHandle = FT_HANDLE{};
}

void configure(FT_HANDLE handle) {
  tryCall([&] { return FT_SetBaudRate(handle, kLinkBaudRate); });
  tryCall([&] { return FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); });
  tryCall([&] { return FT_ClrRts(handle); });
  tryCall([&] { return FT_SetFlowControl(handle, FT_FLOW_NONE, 17, 19); });
  tryCall([&] { return FT_SetTimeouts(handle, kPortTimeoutMs, kPortTimeoutMs); });
}

// The answer to ATI3, filled up with blanks; empty when the read failed.
std::string askIdentity(FT_HANDLE handle) {
  commandBuffer.clear();
  ProcessUSB(handle, "ATI3");
  commandBuffer.clear();
  const std::int64_t deadline = tickCount() + kIdentityWaitMs;
  std::uint32_t waiting = 0;
  while (tickCount() < deadline && FT_GetQueueStatus(handle, &waiting) == FT_OK &&
         waiting < kReplyRecordLength) {
    pumpEvents();
  }
  std::array<std::uint8_t, kReplyRecordLength> bytes{};
  std::uint32_t got = 0;
  if (FT_Read(handle, bytes.data(), kReplyRecordLength, &got) != FT_OK) return "";
  std::string answer(kAnswerLength, ' ');
  for (std::uint32_t i = 0; i < got; ++i) answer[i] = static_cast<char>(bytes[i]);
  return answer;
}

// Opens, configures and identifies listed device `index`; a device that is not one of the
// boards (or a second board of a kind already found) is closed again.
void identifyDevice(std::size_t index) {
  int opened = 1;
  for (int attempt = 0; attempt < kCallTries && opened != 0; ++attempt) {
    opened = openBySerial(deviceSerials[index], static_cast<std::uint32_t>(index));
  }
  if (opened != 0) return;
  const FT_HANDLE handle = deviceHandles[index];
  std::int32_t port = -1;
  FT_GetComPortNumber(handle, &port);
  getQueueStatus(static_cast<std::int16_t>(index));
  configure(handle);
  const std::string answer = askIdentity(handle);
  const auto portNumber = static_cast<std::int16_t>(port);
  if (!motorConnected() && answer.find(kMotorIdentity) != std::string::npos) {
    motorHandle = handle;
    motorComPort = portNumber;
    motorIndex = static_cast<std::int16_t>(index);
    connectionMask = static_cast<std::int16_t>(connectionMask + 1);
  } else if (!displayConnected() && answer.find(kDisplayIdentity) != std::string::npos) {
    displayHandle = handle;
    displayComPort = portNumber;
    displayIndex = static_cast<std::int16_t>(index);
    connectionMask = static_cast<std::int16_t>(connectionMask + 2);
    // Keys are framed by when their bytes came (a failure shows at the next call on it).
    ftKeepArrivalTimes(handle);
  } else {
    FT_Close(handle);
    deviceHandles[index] = FT_HANDLE{};
  }
}

void sendHeadBitmap() {
  bitmapPath = sewModelBitmapPath(readInstallerManifest(), sewModelCode);
  sendDisplayBitmap(1, 1);
}

// The start-up conversation with the motor board: head model, test move for the motor
// scale, versions, screens and the display picture.
void fullStart() {
  skippingErrors([] {
    if (leadingNumber(sewModelCode) == -999) {
      requestSewModel();
      sleepMs(500);
      showMachineName();
    }
  });
  skippingErrors([] {
    enableMotors();
    sendMotorCommand("SEND");
  });
  double x = 0;
  double y = 0;
  skippingErrors([&] { getEncoderPosition(x, y); });
  skippingErrors([] {
    sendMotorCommand("SET ORIGIN");
    sendMotorCommand("SEND");
    sendMotorCommand("MOVE REL", "200", "200", "D", "D");
    sendMotorCommand("SEND");
    sleepMs(500);
  });
  skippingErrors([&] {
    getEncoderPosition(x, y);
    // Only a report of the test move tells the scale; without one it stays as it was.
    if (getEncoderPosition(x, y)) motorFineScale = std::nearbyint(x) < 90 ? 1 : 0;
  });
  skippingErrors(disableMotors);
  skippingErrors(queryMotorVersion);
  skippingErrors(loadPanelScreens);
  skippingErrors(sendHeadBitmap);
  skippingErrors(showMachineName);
}

struct IdentifyingScope {
  IdentifyingScope() { boards().identifying = true; }
  ~IdentifyingScope() { boards().identifying = false; }
};

void closeAllDevices() {
  for (FT_HANDLE& handle : deviceHandles) {
    closeHandle(handle);
    handle = FT_HANDLE{};
  }
  // Nothing waits on a closed device.
  boards().lastQueueCounts.clear();
  forgetBoards();
}

// Before the boards are closed for a reconnect (which may wait for the operator and take many
// seconds), the carriage and the sewing head are stopped on the motor board that was open:
// nothing would stop them until the boards are back. Written as they are, each as a frame of
// its own; a motor board that is itself lost takes nothing and says nothing.
void stopMotorBoardBeforeClosing(FT_HANDLE motor) {
  if (motor == FT_HANDLE{}) return;
  commandBuffer.clear();
  const int model = headModel();
  std::vector<const char*> commands = {"STOP", "SEW OFF"};
  if (model == 22 || model == 16 || model == 18) commands.push_back("NEEDLE UP");
  for (const char* command : commands) {
    const std::optional<MotorWireText> wire = motorWireText(command, {});
    if (wire) ProcessUSB(motor, wire->text);
  }
}

void reconnectBoards(int quietFlag, FT_HANDLE motorToStop);

bool reconnectRound() {
  const std::int64_t deadline = tickCount() + kReconnectRoundMs;
  for (int call = 0; call < kReconnectCalls && tickCount() < deadline; ++call) {
    if (FT_OpenDevice(1) == 0) return true;
  }
  return false;
}

}  // namespace

bool identifyingBoards() { return boards().identifying; }

void setCaptionHandler(std::function<void(const std::string&)> handler) {
  boards().captionHandler = std::move(handler);
}

std::uint32_t GetFTDeviceCount() {
  std::uint32_t count = 0;
  const FT_STATUS status = FT_ListDevices(&count, FT_LIST_NUMBER_ONLY);
  if (status != FT_OK) {
    ftStatusText("GetFTDeviceCount", status);
    return 0;
  }
  return count;
}

std::string getSerialByIndex(std::uint32_t index) {
  std::array<char, 50> buffer{};
  const FT_STATUS status =
      FT_ListDevices(index, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
  if (status != FT_OK) return "";
  return std::string(buffer.data());
}

int openBySerial(const std::string& serial, std::uint32_t index) {
  if (serial.empty() || index >= deviceHandles.size()) return 1;
  FT_HANDLE handle{};
  const FT_STATUS status = FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
  deviceHandles[index] = handle;
  return status == FT_OK ? 0 : 1;
}

std::int16_t FT_OpenDevice(int mode) {
  // Identification never starts itself again (a failing frame inside it does not reconnect).
  if (boards().identifying) return -1;
  std::int16_t result = -1;
  {
    IdentifyingScope scope;
    closeAllDevices();
    motorsEnabled = false;
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    const std::uint32_t count = std::min(GetFTDeviceCount(), kMaxListedDevices);
    if (count == 0) {
      showConnectionCaption();
      return -1;
    }
    deviceHandles.assign(std::max<std::size_t>(count, 2), FT_HANDLE{});
    deviceSerials.assign(std::max<std::size_t>(count, 2), "");
    for (std::uint32_t index = 0; index < count; ++index) {
      for (int attempt = 0; attempt < kCallTries && deviceSerials[index].empty(); ++attempt) {
        deviceSerials[index] = getSerialByIndex(index);
      }
    }
    for (std::uint32_t index = 0; index < count; ++index) {
      if (!deviceSerials[index].empty()) skippingErrors([index] { identifyDevice(index); });
    }
    commandBuffer.setLimit(52);
    if (connectionMask == 3) result = 0;
  }
  if (result == 0) {
    if (mode == 0) {
      fullStart();
    } else {
      skippingErrors(showMachineName);
    }
    return 0;
  }
  if (connectionMask == 2) skippingErrors(sendHeadBitmap);
  showConnectionCaption();
  return -1;
}

void reconnectUSB(int quietFlag) {
  if (boards().reconnecting || boards().identifying) return;
  const FT_HANDLE motor = motorConnected() ? motorHandle : FT_HANDLE{};
  if (machineIoBusy()) {
    // Reopening the boards waits for the frame or read under way to finish.
    if (boards().reconnectDeferred) return;
    boards().reconnectDeferred = true;
    connectionMask = 0;
    askStop(StopCause::linkFault);
    const bool keyPollWasOn = keyPollEnabled();
    setKeyPollEnabled(false);
    // The deferred run restores the poll as it was before this failure.
    deferAfterIo([quietFlag, keyPollWasOn, motor] {
      boards().reconnectDeferred = false;
      setKeyPollEnabled(keyPollWasOn);
      if (!boards().reconnecting && !boards().identifying) reconnectBoards(quietFlag, motor);
    });
    return;
  }
  reconnectBoards(quietFlag, motor);
}

namespace {

void reconnectBoards(int quietFlag, FT_HANDLE motorToStop) {
  boards().reconnecting = true;
  const bool keyPollWasOn = keyPollEnabled();
  try {
    askStop(StopCause::linkFault);
    setKeyPollEnabled(false);
    stopMotorBoardBeforeClosing(motorToStop);
    closeAllDevices();
    if (quietFlag == 0) {
      showMessageBox("USB Disconnected - Check the Connection and then click OK",
                     msgbox::kOkOnly, kMessageTitle);
    }
    sleepMs(1000);
    while (!reconnectRound()) {
      const int answer = showMessageBox("Unable to reconnect USB - Check Cables and Power",
                                        msgbox::kRetryCancel, kMessageTitle);
      if (answer != msgbox::kRetry) break;
    }
    sleepMs(500);
  } catch (...) {
    showMessageBox("Reconnect Error", msgbox::kOkOnly, kMessageTitle);
  }
  motorsEnabled = false;
  setKeyPollEnabled(keyPollWasOn);
  boards().reconnecting = false;
}

}  // namespace

bool reconnectingBoards() { return boards().reconnecting; }

std::uint32_t getQueueStatus(std::int16_t deviceIndex) {
  std::uint32_t waiting = 0;
  const FT_STATUS status =
      FT_GetQueueStatus(handleAt(static_cast<std::size_t>(deviceIndex)), &waiting);
  if (status == FT_OK) {
    boards().lastQueueCounts[deviceIndex] = waiting;
    return waiting;
  }
  ftStatusText("FT_GetQueueStatus", status);
  // The count this device's last good query stored, taken before a reopening queries afresh.
  const std::uint32_t stored = boards().lastQueueCounts[deviceIndex];
  // A device lost while the boards are in use is reopened; identification just moves on.
  if (!boards().identifying && connectionMask != 0) reconnectUSB(0);
  return stored;
}

void ftStatusText(const std::string& callName, FT_STATUS status) {
  const std::string name = ftStatusName(status);
  ftErrorText = name.empty() ? " *** " : " *** " + callName + name;
}

std::string usbStatusText() {
  if (boardsSimulated && connectionMask == 3) return "3: Simulated boards connected";
  return usbStatusTextFor(connectionMask) + (boardsSimulated ? " (simulated boards)" : "");
}

void showMachineName() {
  if (!readFileToString(programFolder() / "supt" / "auxfiles" / "Machines.xml")) return;
  const std::string name = extractTag(extractTag(fileString, "ID_" + sewModelCode), "NAME");
  captionStatus = " - " + name + std::string(kCaptionGap, ' ') + usbStatusText();
  showCaption();
}

void closeOpenedBoards() {
  closeHandle(displayHandle);
  closeHandle(motorHandle);
  for (FT_HANDLE& handle : deviceHandles) {
    if (handle == displayHandle || handle == motorHandle) handle = FT_HANDLE{};
  }
  forgetBoards();
}

void closeDevices() { closeAllDevices(); }

std::string boardPortText(std::int16_t port, FT_HANDLE handle) {
  return port < 0 ? ftdiBusAddress(handle) : std::to_string(port);
}

}  // namespace farnolia
