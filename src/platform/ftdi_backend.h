#pragma once

// What stands behind the FT_* calls: real boards, simulated boards or nothing. The FT_* layer
// checks arguments and handles, then forwards here; a backend only sees valid handles' devices
// and non-null output pointers.

#include "platform/ftd2xx.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace farnolia {

// The text a device is listed and opened by.
enum class FtdiDeviceKey { serialNumber, description };

// One open device; destroyed after a successful close or when its backend is replaced.
class FtdiDevice {
 public:
  virtual ~FtdiDevice() = default;

  virtual FT_STATUS close() = 0;
  virtual FT_STATUS read(std::span<std::uint8_t> buffer, std::uint32_t* bytesReturned) = 0;
  // read, and for each byte read when it came and the earliest it may have come (cameAt and
  // cameAfter are each empty or as long as buffer). A device that keeps no times answers when
  // this read took the bytes for both.
  virtual FT_STATUS readWithArrival(std::span<std::uint8_t> buffer,
                                    std::span<std::int64_t> cameAt,
                                    std::span<std::int64_t> cameAfter,
                                    std::uint32_t* bytesReturned);
  // ftHeardUntil: the clock, for a device whose bytes are handed over as they are read.
  virtual FT_STATUS heardUntil(std::int64_t* heard);
  // ftKeepArrivalTimes: FT_IO_ERROR once the device is gone.
  virtual FT_STATUS keepArrivalTimes() { return FT_OK; }
  virtual FT_STATUS write(std::span<const std::uint8_t> bytes, std::uint32_t* bytesWritten) = 0;
  virtual FT_STATUS setBaudRate(std::uint32_t baudRate) = 0;
  virtual FT_STATUS setDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity) = 0;
  virtual FT_STATUS setFlowControl(std::uint16_t flowControl, std::uint8_t xonChar,
                                   std::uint8_t xoffChar) = 0;
  virtual FT_STATUS setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) = 0;
  virtual FT_STATUS setDtr(bool on) = 0;
  virtual FT_STATUS setRts(bool on) = 0;
  // FT_MODEM_STATUS_CTS and FT_MODEM_STATUS_DSR.
  virtual FT_STATUS getModemStatus(std::uint32_t* modemStatus) = 0;
  virtual FT_STATUS getQueueStatus(std::uint32_t* rxBytes) = 0;
  virtual FT_STATUS getStatus(std::uint32_t* rxBytes, std::uint32_t* txBytes,
                              std::uint32_t* eventStatus) = 0;
  virtual FT_STATUS getComPortNumber(std::int32_t* comPortNumber) = 0;
  // Where the device sits, for the windows to show instead of a COM port number
  // ("001:005" for USB bus 1, address 5); empty when unknown.
  virtual std::string busAddress() const { return {}; }
};

class FtdiBackend {
 public:
  virtual ~FtdiBackend() = default;

  virtual FT_STATUS deviceCount(std::uint32_t* count) = 0;
  virtual FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) = 0;
  // On success *device holds the opened device.
  virtual FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                         std::unique_ptr<FtdiDevice>* device) = 0;
};

// No devices attached: nothing is listed and nothing opens.
class NoneFtdiBackend final : public FtdiBackend {
 public:
  FT_STATUS deviceCount(std::uint32_t* count) override;
  FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) override;
  FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                 std::unique_ptr<FtdiDevice>* device) override;
};

// Installs the backend behind the FT_* calls (null installs NoneFtdiBackend). Devices open on
// the previous backend are dropped first and their handles become invalid.
void setFtdiBackend(std::unique_ptr<FtdiBackend> backend);

}  // namespace farnolia
