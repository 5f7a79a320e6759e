#include "platform/ftdi_backend.h"

namespace farnolia {

FT_STATUS NoneFtdiBackend::deviceCount(std::uint32_t* count) {
  *count = 0;
  return FT_OK;
}

FT_STATUS NoneFtdiBackend::deviceText(std::uint32_t, FtdiDeviceKey, std::string*) {
  return FT_DEVICE_NOT_FOUND;
}

FT_STATUS NoneFtdiBackend::open(FtdiDeviceKey, std::string_view, std::unique_ptr<FtdiDevice>*) {
  return FT_DEVICE_NOT_FOUND;
}

}  // namespace farnolia
