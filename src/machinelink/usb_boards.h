#pragma once

// The two boards behind their USB-serial chips: finding the attached devices, opening them by
// serial number, configuring them, telling the motor board from the display board by their
// answers to "ATI3", the start-up conversation with the motor board, the reconnect after a
// lost link, and the connection part of the main window's caption.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ftd2xx.h"

namespace farnolia {

// Bit 0 (1): the motor board is open and identified; bit 1 (2): the display board.
extern std::int16_t connectionMask;
inline bool motorConnected() { return (connectionMask & 1) != 0; }
inline bool displayConnected() { return (connectionMask & 2) != 0; }

// The handles of the listed devices as opened, by device index, and their serial numbers.
extern std::vector<FT_HANDLE> deviceHandles;
extern std::vector<std::string> deviceSerials;
extern FT_HANDLE motorHandle;
extern FT_HANDLE displayHandle;
extern std::int16_t motorIndex;
extern std::int16_t displayIndex;
extern std::int16_t motorComPort;
// The COM port number, or where the device sits on the USB bus when it has none.
std::string boardPortText(std::int16_t port, FT_HANDLE handle);
extern std::int16_t displayComPort;
// " *** " with the failing call's name and its status text; empty until a call fails.
extern std::string ftErrorText;
// The connection part of the main window's caption.
extern std::string captionStatus;
// 1: the carriage motors have the fine scale (8000/7 counts per inch), 0: the coarse one.
extern std::int16_t motorFineScale;

// The most devices one identification looks at.
inline constexpr std::uint32_t kMaxListedDevices = 8;
// The pace both boards' links are set to.
inline constexpr std::uint32_t kLinkBaudRate = 256000;

std::uint32_t GetFTDeviceCount();
std::string getSerialByIndex(std::uint32_t index);
// 0 on success, 1 on failure.
int openBySerial(const std::string& serial, std::uint32_t index);

// Opens and identifies the boards. Mode 0: full start (head model, test move, versions,
// screens); any other mode: quiet. 0 when both boards were identified, else -1.
std::int16_t FT_OpenDevice(int mode);
// Stops the carriage and the sewing head on the motor board if it was open (STOP, SEW OFF and,
// for the heads that have it, NEEDLE UP), then closes the boards and opens them again until
// both answer or the user gives up. Quiet flag 0 first shows that the link was lost.
void reconnectUSB(int quietFlag);
// Received bytes waiting on device 0 or 1 (motorIndex, displayIndex). A failing query answers
// the count it last stored for that device.
std::uint32_t getQueueStatus(std::int16_t deviceIndex);

void ftStatusText(const std::string& callName, FT_STATUS status);
// The connection text of connectionMask ("3: USB Connected"); with the simulated boards it says
// that they are simulated.
std::string usbStatusText();
void showMachineName();

// Closes the boards a failed opening left open (display board first).
void closeOpenedBoards();
// Closes every listed device (device 0 first) and forgets the boards.
void closeDevices();

// The main window shows the caption status through this handler (windowTitleBase + status).
void setCaptionHandler(std::function<void(const std::string& status)> handler);

// True while FT_OpenDevice is asking the devices who they are.
bool identifyingBoards();
// True while reconnectUSB closes and reopens the boards.
bool reconnectingBoards();

}  // namespace farnolia
