#pragma once

// The USB-serial calls through which the program reaches the motor board and the display
// board. Every call returns a status, FT_OK on success. The calls forward to the installed
// FtdiBackend (ftdi_backend.h); until one is installed there are no devices.
//
// Output counts and handles are cleared before a call does anything else, so a caller that
// ignores a failure reads 0 rather than stale data.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace farnolia {

using FT_STATUS = std::uint32_t;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
inline constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
inline constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
inline constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
inline constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
inline constexpr FT_STATUS FT_INVALID_ARGS = 16;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

// An open device. The default value is no device; a closed handle never becomes valid again.
enum class FT_HANDLE : std::uint32_t {};

// Flags of FT_ListDevices and FT_OpenEx.
inline constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 0x01;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 0x02;
inline constexpr std::uint32_t FT_LIST_NUMBER_ONLY = 0x10;
inline constexpr std::uint32_t FT_LIST_BY_INDEX = 0x20;

// FT_SetDataCharacteristics.
inline constexpr std::uint8_t FT_BITS_8 = 8;
inline constexpr std::uint8_t FT_STOP_BITS_1 = 1;
inline constexpr std::uint8_t FT_PARITY_NONE = 0;

// FT_SetFlowControl.
inline constexpr std::uint16_t FT_FLOW_NONE = 0;
inline constexpr std::uint16_t FT_FLOW_XON_XOFF = 0x400;

// Bits of the FT_GetModemStatus result.
inline constexpr std::uint32_t FT_MODEM_STATUS_CTS = 0x10;
inline constexpr std::uint32_t FT_MODEM_STATUS_DSR = 0x20;

// flags = FT_LIST_NUMBER_ONLY: the number of attached devices.
FT_STATUS FT_ListDevices(std::uint32_t* deviceCount, std::uint32_t flags);
// flags = FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER (or FT_OPEN_BY_DESCRIPTION): that text
// of the device at index, NUL-terminated. A text that does not fit, NUL included, fails with
// FT_INVALID_PARAMETER and leaves the buffer empty.
FT_STATUS FT_ListDevices(std::uint32_t index, std::span<char> buffer, std::uint32_t flags);

// flags = FT_OPEN_BY_SERIAL_NUMBER or FT_OPEN_BY_DESCRIPTION.
FT_STATUS FT_OpenEx(std::string_view serialOrDescription, std::uint32_t flags, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);

// Returns what arrived within the read time-out, up to bytesToRead bytes.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead,
                  std::uint32_t* bytesReturned);
// Not a driver call: reads as FT_Read does (up to buffer.size() bytes) and tells for each byte
// read when it came (tickCount), as closely as the device knows: when the adapter handed it to
// the host (a device's reader thread stamps it then, whatever the program's thread is doing).
// cameAt must be as long as buffer.
FT_STATUS ftReadWithArrival(FT_HANDLE handle, std::span<std::uint8_t> buffer,
                            std::span<std::int64_t> cameAt, std::uint32_t* bytesReturned);
// Not a driver call: as ftReadWithArrival, and for each byte also the earliest it may have
// come as far as the stamps tell (cameAfter, at most its cameAt): a reader's thread kept from
// its core stamps bytes that came together apart. cameAfter must be as long as buffer.
FT_STATUS ftReadWithArrival(FT_HANDLE handle, std::span<std::uint8_t> buffer,
                            std::span<std::int64_t> cameAt, std::span<std::int64_t> cameAfter,
                            std::uint32_t* bytesReturned);
// Not a driver call: the time (tickCount) up to which the device's bytes are handed over: a
// byte that came before it is read, or waits to be. Bytes that come while a device's reader
// thread is kept from its core are stamped later, and this stays behind the clock meanwhile.
FT_STATUS ftHeardUntil(FT_HANDLE handle, std::int64_t* heardUntil);
// Not a driver call: the program will ask when this device's bytes came (ftReadWithArrival).
// Every device keeps them from its open on: this only tells whether the device is still there.
FT_STATUS ftKeepArrivalTimes(FT_HANDLE handle);
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                   std::uint32_t* bytesWritten);

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                    std::uint8_t stopBits, std::uint8_t parity);
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xonChar,
                            std::uint8_t xoffChar);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs,
                         std::uint32_t writeTimeoutMs);

FT_STATUS FT_SetDtr(FT_HANDLE handle);
FT_STATUS FT_ClrDtr(FT_HANDLE handle);
FT_STATUS FT_SetRts(FT_HANDLE handle);
FT_STATUS FT_ClrRts(FT_HANDLE handle);

FT_STATUS FT_GetModemStatus(FT_HANDLE handle, std::uint32_t* modemStatus);
// Received bytes waiting to be read.
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes);
FT_STATUS FT_GetStatus(FT_HANDLE handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                       std::uint32_t* eventStatus);
FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, std::int32_t* comPortNumber);

// Not a driver call: the USB bus and address of an open device ("001:005"), which the windows
// show where a COM port number would stand (there are none here). Empty for an invalid handle.
std::string ftdiBusAddress(FT_HANDLE handle);

}  // namespace farnolia
