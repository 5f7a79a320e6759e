#pragma once

// Real boards: FTDI USB-serial devices (vendor 0x0403 with the chip families' standard product
// ids) reached through libftdi1. Devices are listed and opened by their serial number or
// description. Each open device has a reader thread of its own (FtdiReader) that reads the chip
// from the open to the close and stamps each byte as it comes, so that the bytes' times are
// true whatever the program's thread does and the waiting-byte counts are exact; every other
// call on the chip runs on that thread too. There are no COM ports: FT_GetComPortNumber answers -1 and the device's
// USB bus:address stands in for it (ftdiBusAddress).

#include "platform/ftdi_backend.h"

namespace farnolia {

class UsbFtdiBackend final : public FtdiBackend {
 public:
  FT_STATUS deviceCount(std::uint32_t* count) override;
  FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) override;
  FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                 std::unique_ptr<FtdiDevice>* device) override;
};

}  // namespace farnolia
