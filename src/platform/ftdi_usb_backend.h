#pragma once

// Real boards: FTDI USB-serial devices (vendor 0x0403 with the chip families' standard product
// ids) reached through libftdi1. Devices are listed and opened by their serial number or
// description. Each open device has a reader thread of its own (FtdiReader) that reads the chip
// from the open to the close and stamps each byte as it comes, so that the bytes' times are
// true whatever the program's thread does and the waiting-byte counts are exact; every other
// call on the chip runs on that thread too. There are no COM ports: FT_GetComPortNumber answers -1 and the device's
// USB bus:address stands in for it (ftdiBusAddress).

#include "platform/clock.h"
#include "platform/ftdi_backend.h"

#include <cstdint>
#include <functional>

namespace farnolia {

class UsbFtdiBackend final : public FtdiBackend {
 public:
  // The time each device's reader stamps a byte with when the chip hands it over (tickCount);
  // a test over a fake chip stamps with the chip's own clock.
  using Stamp = std::function<std::int64_t()>;
  explicit UsbFtdiBackend(Stamp stamp = tickCount);

  FT_STATUS deviceCount(std::uint32_t* count) override;
  FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) override;
  FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                 std::unique_ptr<FtdiDevice>* device) override;

 private:
  Stamp stamp_;
};

}  // namespace farnolia
