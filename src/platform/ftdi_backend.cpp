/*
 * Answers for devices that keep no arrival times of their own by stamping what a read returned
 * with the clock, and supplies a backend that counts zero devices and finds none to open.
 */
#include "platform/ftdi_backend.h"

#include <algorithm>

#include "platform/clock.h"

namespace farnolia {

FT_STATUS FtdiDevice::readWithArrival(std::span<std::uint8_t> buffer,
                                      std::span<std::int64_t> cameAt,
                                      std::span<std::int64_t> cameAfter,
                                      std::uint32_t* bytesReturned) {
  const FT_STATUS status = read(buffer, bytesReturned);
  // Taken after read returns, so a wait inside read is included in the stamp.
  const std::int64_t now = tickCount();
  // With 5 bytes read and an empty cameAt, min(5, 0) fills nothing.
  std::fill_n(cameAt.begin(), std::min<std::size_t>(*bytesReturned, cameAt.size()), now);
  std::fill_n(cameAfter.begin(), std::min<std::size_t>(*bytesReturned, cameAfter.size()), now);
  return status;
}

FT_STATUS FtdiDevice::heardUntil(std::int64_t* heard) {
  *heard = tickCount();
  return FT_OK;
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
