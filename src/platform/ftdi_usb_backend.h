#pragma once

// Real boards: FTDI USB-serial devices (vendor 0x0403 with the chip families' standard product
// ids) reached through libftdi1. Devices are listed and opened by their serial number or
// description; the received bytes are kept in a queue per device so that the waiting-byte
// counts are exact. There are no COM ports: FT_GetComPortNumber answers -1 and the device's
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
