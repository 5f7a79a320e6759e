/*
 * Forwards driver-style calls to one installed backend and keeps the table that turns handle
 * numbers into the devices it opened. FT_OpenEx gets a device from the backend and moves it into
 * the table, which owns it until a successful FT_Close or a change of backend. Calls on a handle
 * look the device up first, mostly through onDevice, so an unknown handle reaches no device. The
 * table and the backend are shared by the whole process without a lock here, so callers must not
 * let opening, closing or swapping overlap other calls.
 */
#include "platform/ftd2xx.h"

#include "platform/ftdi_backend.h"

#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace farnolia {

namespace {

// Members are destroyed in reverse order, so devices still open at exit go before the backend they
// came from.
struct FtdiState {
  std::unique_ptr<FtdiBackend> backend = std::make_unique<NoneFtdiBackend>();
  std::map<std::uint32_t, std::unique_ptr<FtdiDevice>> openDevices;
  // Handle numbers are never reused, so a stale handle cannot reach a newer device.
  std::uint32_t lastHandle = 0;
};

FtdiState& state() {
  static FtdiState theState;
  return theState;
}

// The pointer is borrowed from the table and dangles once the handle is closed or the backend
// replaced. A default handle (0) finds nothing, because numbering starts at 1.
FtdiDevice* deviceOf(FT_HANDLE handle) {
  auto& devices = state().openDevices;
  auto found = devices.find(static_cast<std::uint32_t>(handle));
  return found == devices.end() ? nullptr : found->second.get();
}

// Exactly one of the two key flags must be set; other bits are ignored. 0x21 (list by index,
// serial number) gives serialNumber, while 0x03 or 0x20 gives nullopt.
std::optional<FtdiDeviceKey> keyOf(std::uint32_t flags) {
  const std::uint32_t keyFlags = flags & (FT_OPEN_BY_SERIAL_NUMBER | FT_OPEN_BY_DESCRIPTION);
  if (keyFlags == FT_OPEN_BY_SERIAL_NUMBER) return FtdiDeviceKey::serialNumber;
  if (keyFlags == FT_OPEN_BY_DESCRIPTION) return FtdiDeviceKey::description;
  return std::nullopt;
}

// Null pointers are skipped here, so outputs can be zeroed before they are checked; an empty pack
// does nothing.
template <typename... Outputs>
void clearOutputs(Outputs*... outputs) {
  ((outputs ? void(*outputs = 0) : void()), ...);
}

// Runs call(device) on the handle's device once every output pointer is known to be usable.
template <typename Call, typename... Outputs>
FT_STATUS onDevice(FT_HANDLE handle, Call call, Outputs*... outputs) {
  // Clearing comes before both checks, so the usable outputs read 0 even when the handle is bad or
  // another output is null.
  clearOutputs(outputs...);
  FtdiDevice* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  // With no outputs this fold is false, so calls that only change a setting pass straight on. A
  // bad handle is reported ahead of a null output.
  if (((outputs == nullptr) || ...)) return FT_INVALID_PARAMETER;
  return call(*device);
}

}  // namespace

// Open devices are closed, whatever status they return, and destroyed while their old backend
// still exists. lastHandle is kept, so handles from before the swap stay invalid. A null backend
// installs NoneFtdiBackend, which keeps the pointer usable without checks elsewhere.
void setFtdiBackend(std::unique_ptr<FtdiBackend> backend) {
  auto& current = state();
  for (auto& [number, device] : current.openDevices) device->close();
  current.openDevices.clear();
  current.backend = backend ? std::move(backend) : std::make_unique<NoneFtdiBackend>();
}

FT_STATUS FT_ListDevices(std::uint32_t* deviceCount, std::uint32_t flags) {
  clearOutputs(deviceCount);
  if (!deviceCount || !(flags & FT_LIST_NUMBER_ONLY)) return FT_INVALID_PARAMETER;
  return state().backend->deviceCount(deviceCount);
}

FT_STATUS FT_ListDevices(std::uint32_t index, std::span<char> buffer, std::uint32_t flags) {
  // Terminating the buffer first means each failure below leaves an empty string in it.
  if (!buffer.empty()) buffer[0] = '\0';
  const auto key = keyOf(flags);
  if (buffer.empty() || !key || !(flags & FT_LIST_BY_INDEX)) return FT_INVALID_PARAMETER;
  std::string text;
  const FT_STATUS status = state().backend->deviceText(index, *key, &text);
  if (status != FT_OK) return status;
  // The terminator needs a place too: a 15-character text fits a 16-byte buffer, a 16-character
  // one is refused rather than cut.
  if (text.size() >= buffer.size()) return FT_INVALID_PARAMETER;
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  return FT_OK;
}

FT_STATUS FT_OpenEx(std::string_view serialOrDescription, std::uint32_t flags, FT_HANDLE* handle) {
  if (handle) *handle = FT_HANDLE{};
  const auto key = keyOf(flags);
  if (!handle || !key) return FT_INVALID_PARAMETER;
  // An empty name is answered here, without asking the backend to match it.
  if (serialOrDescription.empty()) return FT_DEVICE_NOT_FOUND;
  auto& current = state();
  std::unique_ptr<FtdiDevice> device;
  const FT_STATUS status = current.backend->open(*key, serialOrDescription, &device);
  if (status != FT_OK) return status;
  // A backend that reports FT_OK but hands over no device is turned into an error, so the table
  // never holds a null entry.
  if (!device) return FT_OTHER_ERROR;
  // The number is taken only after a successful open: the first device gets 1, and failed attempts
  // use none up.
  const std::uint32_t number = ++current.lastHandle;
  current.openDevices.emplace(number, std::move(device));
  *handle = FT_HANDLE{number};
  return FT_OK;
}

// Erasing the entry destroys the device, so closing the same handle again after a success returns
// FT_INVALID_HANDLE.
FT_STATUS FT_Close(FT_HANDLE handle) {
  FtdiDevice* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  const FT_STATUS status = device->close();
  // A device that failed to close keeps its handle, so the caller may try again.
  if (status == FT_OK) state().openDevices.erase(static_cast<std::uint32_t>(handle));
  return status;
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead,
                  std::uint32_t* bytesReturned) {
  return onDevice(
      handle,
      [&](FtdiDevice& device) {
        // A null buffer is accepted only with a length of 0, which reaches the device as an empty
        // span.
        if (!buffer && bytesToRead > 0) return FT_INVALID_PARAMETER;
        return device.read({static_cast<std::uint8_t*>(buffer), bytesToRead}, bytesReturned);
      },
      bytesReturned);
}

FT_STATUS ftReadWithArrival(FT_HANDLE handle, std::span<std::uint8_t> buffer,
                            std::span<std::int64_t> cameAt, std::uint32_t* bytesReturned) {
  return onDevice(
      handle,
      [&](FtdiDevice& device) {
        if (cameAt.size() < buffer.size()) return FT_INVALID_PARAMETER;
        // The empty span stands in for cameAfter, which this overload does not offer.
        return device.readWithArrival(buffer, cameAt, {}, bytesReturned);
      },
      bytesReturned);
}

FT_STATUS ftReadWithArrival(FT_HANDLE handle, std::span<std::uint8_t> buffer,
                            std::span<std::int64_t> cameAt, std::span<std::int64_t> cameAfter,
                            std::uint32_t* bytesReturned) {
  return onDevice(
      handle,
      [&](FtdiDevice& device) {
        // Both stamp spans may be longer than buffer but not shorter, since each byte read needs a
        // place in them.
        if (cameAt.size() < buffer.size() || cameAfter.size() < buffer.size()) {
          return FT_INVALID_PARAMETER;
        }
        return device.readWithArrival(buffer, cameAt, cameAfter, bytesReturned);
      },
      bytesReturned);
}

// The pointer is checked here and not given to onDevice as an output, so null is reported ahead of
// a bad handle, and a bad handle leaves *heardUntil unchanged.
FT_STATUS ftHeardUntil(FT_HANDLE handle, std::int64_t* heardUntil) {
  if (!heardUntil) return FT_INVALID_PARAMETER;
  return onDevice(handle, [&](FtdiDevice& device) { return device.heardUntil(heardUntil); });
}

FT_STATUS ftKeepArrivalTimes(FT_HANDLE handle) {
  return onDevice(handle, [](FtdiDevice& device) { return device.keepArrivalTimes(); });
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                   std::uint32_t* bytesWritten) {
  return onDevice(
      handle,
      [&](FtdiDevice& device) {
        if (!buffer && bytesToWrite > 0) return FT_INVALID_PARAMETER;
        return device.write({static_cast<const std::uint8_t*>(buffer), bytesToWrite},
                            bytesWritten);
      },
      bytesWritten);
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) {
  return onDevice(handle, [&](FtdiDevice& device) { return device.setBaudRate(baudRate); });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                    std::uint8_t stopBits, std::uint8_t parity) {
  return onDevice(handle, [&](FtdiDevice& device) {
    return device.setDataCharacteristics(wordLength, stopBits, parity);
  });
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xonChar,
                            std::uint8_t xoffChar) {
  return onDevice(handle, [&](FtdiDevice& device) {
    return device.setFlowControl(flowControl, xonChar, xoffChar);
  });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs,
                         std::uint32_t writeTimeoutMs) {
  return onDevice(handle, [&](FtdiDevice& device) {
    return device.setTimeouts(readTimeoutMs, writeTimeoutMs);
  });
}

// The four line-control calls share two device methods, setDtr and setRts, with true for set and
// false for clear.
FT_STATUS FT_SetDtr(FT_HANDLE handle) {
  return onDevice(handle, [](FtdiDevice& device) { return device.setDtr(true); });
}

FT_STATUS FT_ClrDtr(FT_HANDLE handle) {
  return onDevice(handle, [](FtdiDevice& device) { return device.setDtr(false); });
}

FT_STATUS FT_SetRts(FT_HANDLE handle) {
  return onDevice(handle, [](FtdiDevice& device) { return device.setRts(true); });
}

FT_STATUS FT_ClrRts(FT_HANDLE handle) {
  return onDevice(handle, [](FtdiDevice& device) { return device.setRts(false); });
}

FT_STATUS FT_GetModemStatus(FT_HANDLE handle, std::uint32_t* modemStatus) {
  return onDevice(
      handle, [&](FtdiDevice& device) { return device.getModemStatus(modemStatus); },
      modemStatus);
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) {
  return onDevice(
      handle, [&](FtdiDevice& device) { return device.getQueueStatus(rxBytes); }, rxBytes);
}

// All three outputs are required: one null pointer gives FT_INVALID_PARAMETER, with the other two
// already set to 0.
FT_STATUS FT_GetStatus(FT_HANDLE handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                       std::uint32_t* eventStatus) {
  return onDevice(
      handle,
      [&](FtdiDevice& device) { return device.getStatus(rxBytes, txBytes, eventStatus); },
      rxBytes, txBytes, eventStatus);
}

FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, std::int32_t* comPortNumber) {
  return onDevice(
      handle, [&](FtdiDevice& device) { return device.getComPortNumber(comPortNumber); },
      comPortNumber);
}

// Looks the device up directly because onDevice can only return a status, not a text.
std::string ftdiBusAddress(FT_HANDLE handle) {
  FtdiDevice* device = deviceOf(handle);
  return device ? device->busAddress() : std::string();
}

}  // namespace farnolia
