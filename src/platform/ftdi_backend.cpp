#include "platform/ftdi_backend.h"

#include <algorithm>

#include "platform/clock.h"

namespace farnolia {

FT_STATUS FtdiDevice::readWithArrival(std::span<std::uint8_t> buffer,
                                      std::span<std::int64_t> cameAt,
                                      std::uint32_t* bytesReturned) {
  const FT_STATUS status = read(buffer, bytesReturned);
  std::fill_n(cameAt.begin(), std::min<std::size_t>(*bytesReturned, cameAt.size()), tickCount());
  return status;
}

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
