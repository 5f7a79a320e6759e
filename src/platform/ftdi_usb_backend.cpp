#include "platform/ftdi_usb_backend.h"

#include "platform/ftdi_read_request.h"
#include "platform/ftdi_reader.h"
#include "platform/ftdi_receive_queue.h"

#include <ftdi.h>
#include <libusb.h>

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace farnolia {

namespace {

constexpr int kFtdiVendor = 0x0403;
// FT232R/FT245R, FT2232, FT4232H, FT232H, FT-X series.
constexpr std::array<int, 5> kFtdiProducts = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
// The chip hands over what it received after at most this many ms (its default is 16), its
// least: the reader stamps each byte within this of its arrival.
constexpr unsigned char kLatencyMs = 1;

struct ContextDeleter {
  void operator()(ftdi_context* context) const { ftdi_free(context); }
};
using Context = std::unique_ptr<ftdi_context, ContextDeleter>;

struct ListedDevice {
  std::string serial;
  std::string description;
  std::string busAddress;
};

std::string busAddressOf(libusb_device* device) {
  char text[16];
  std::snprintf(text, sizeof text, "%03u:%03u", libusb_get_bus_number(device),
                libusb_get_device_address(device));
  return text;
}

// Visits every attached FTDI device in a stable order (by product id, then as the bus lists
// them) until visit returns true. Without a USB subsystem there are simply no devices.
void forEachDevice(ftdi_context* context,
                   const std::function<bool(libusb_device*, const ListedDevice&)>& visit) {
  for (int product : kFtdiProducts) {
    ftdi_device_list* list = nullptr;
    if (ftdi_usb_find_all(context, &list, kFtdiVendor, product) <= 0) {
      ftdi_list_free(&list);
      continue;
    }
    bool done = false;
    for (ftdi_device_list* entry = list; entry && !done; entry = entry->next) {
      std::array<char, 128> description{};
      std::array<char, 128> serial{};
      ListedDevice listed;
      // A device whose strings cannot be read is listed with empty texts: it can be counted
      // but not opened.
      if (ftdi_usb_get_strings(context, entry->dev, nullptr, 0, description.data(),
                               description.size(), serial.data(), serial.size()) == 0) {
        listed.serial = serial.data();
        listed.description = description.data();
      }
      listed.busAddress = busAddressOf(entry->dev);
      done = visit(entry->dev, listed);
    }
    ftdi_list_free(&list);
    if (done) return;
  }
}

std::vector<ListedDevice> listDevices() {
  std::vector<ListedDevice> devices;
  Context context(ftdi_new());
  if (!context) return devices;
  forEachDevice(context.get(), [&](libusb_device*, const ListedDevice& listed) {
    devices.push_back(listed);
    return false;
  });
  return devices;
}

// Every call on the chip runs on the device's reader thread (FtdiReader::call): the library's
// context is not to be used from two threads at once. The program's thread only reads the
// receive queue the reader fills.
class UsbFtdiDevice final : public FtdiDevice {
 public:
  UsbFtdiDevice(Context context, std::string busAddress, UsbFtdiBackend::Stamp stamp)
      : context_(std::move(context)),
        busAddress_(std::move(busAddress)),
        reader_(received_, [this](std::span<std::uint8_t> chunk) { return readChip(chunk); },
                std::move(stamp)) {}
  ~UsbFtdiDevice() override { close(); }

  // The device is released whatever the bus says: a removed device closes too. The reader has
  // ended before: no byte is read after the close.
  FT_STATUS close() override {
    reader_.stop();
    if (open_) ftdi_usb_close(context_.get());
    open_ = false;
    return FT_OK;
  }

  FT_STATUS read(std::span<std::uint8_t> buffer, std::uint32_t* bytesReturned) override {
    return received_.read(buffer, {}, {}, readTimeoutMs_, bytesReturned);
  }

  // The reader stamped each byte as the chip handed it over.
  FT_STATUS readWithArrival(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                            std::span<std::int64_t> cameAfter,
                            std::uint32_t* bytesReturned) override {
    return received_.read(buffer, cameAt, cameAfter, readTimeoutMs_, bytesReturned);
  }
  FT_STATUS heardUntil(std::int64_t* heard) override {
    return received_.heardUntil(heard);
  }

  // Every device's bytes are stamped by its reader from the open on.
  FT_STATUS keepArrivalTimes() override { return received_.gone() ? FT_IO_ERROR : FT_OK; }

  FT_STATUS write(std::span<const std::uint8_t> bytes, std::uint32_t* bytesWritten) override {
    if (bytes.empty()) return FT_OK;
    return onChip([&] {
      const int written =
          ftdi_write_data(context_.get(), bytes.data(), static_cast<int>(bytes.size()));
      if (written < 0) return FT_IO_ERROR;
      *bytesWritten = static_cast<std::uint32_t>(written);
      return FT_OK;
    });
  }

  FT_STATUS setBaudRate(std::uint32_t baudRate) override {
    return onChip([&] {
      const int result = ftdi_set_baudrate(context_.get(), static_cast<int>(baudRate));
      if (result == -1) return FT_INVALID_BAUD_RATE;
      return result < 0 ? FT_IO_ERROR : FT_OK;
    });
  }

  FT_STATUS setDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                   std::uint8_t parity) override {
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 1 && stopBits != 2) || parity > 4) {
      return FT_INVALID_PARAMETER;
    }
    return onChip([&] {
      const int result = ftdi_set_line_property(
          context_.get(), wordLength == 7 ? BITS_7 : BITS_8,
          stopBits == 2 ? STOP_BIT_2 : STOP_BIT_1, static_cast<ftdi_parity_type>(parity));
      return result < 0 ? FT_IO_ERROR : FT_OK;
    });
  }

  FT_STATUS setFlowControl(std::uint16_t flowControl, std::uint8_t xonChar,
                           std::uint8_t xoffChar) override {
    if (flowControl != FT_FLOW_NONE && flowControl != FT_FLOW_XON_XOFF) {
      return FT_INVALID_PARAMETER;
    }
    return onChip([&] {
      const int result = flowControl == FT_FLOW_NONE
                             ? ftdi_setflowctrl(context_.get(), SIO_DISABLE_FLOW_CTRL)
                             : ftdi_setflowctrl_xonxoff(context_.get(), xonChar, xoffChar);
      return result < 0 ? FT_IO_ERROR : FT_OK;
    });
  }

  FT_STATUS setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
    readTimeoutMs_ = readTimeoutMs;
    if (writeTimeoutMs == 0) return FT_OK;
    return onChip([&] {
      context_->usb_write_timeout = static_cast<int>(writeTimeoutMs);
      return FT_OK;
    });
  }

  FT_STATUS setDtr(bool on) override {
    return onChip([&] { return ftdi_setdtr(context_.get(), on ? 1 : 0) < 0 ? FT_IO_ERROR : FT_OK; });
  }
  FT_STATUS setRts(bool on) override {
    return onChip([&] { return ftdi_setrts(context_.get(), on ? 1 : 0) < 0 ? FT_IO_ERROR : FT_OK; });
  }

  // The chip's modem byte uses the same bits as FT_MODEM_STATUS_CTS and _DSR.
  FT_STATUS getModemStatus(std::uint32_t* modemStatus) override {
    return onChip([&] {
      unsigned short status = 0;
      if (ftdi_poll_modem_status(context_.get(), &status) < 0) return FT_IO_ERROR;
      *modemStatus = status & 0xF0;
      return FT_OK;
    });
  }

  FT_STATUS getQueueStatus(std::uint32_t* rxBytes) override {
    return received_.waiting(rxBytes);
  }

  FT_STATUS getStatus(std::uint32_t* rxBytes, std::uint32_t* txBytes,
                      std::uint32_t* eventStatus) override {
    const FT_STATUS status = received_.waiting(rxBytes);
    if (status != FT_OK) return status;
    *txBytes = 0;  // writes return once the chip has taken the bytes
    *eventStatus = 0;
    return FT_OK;
  }

  FT_STATUS getComPortNumber(std::int32_t* comPortNumber) override {
    *comPortNumber = -1;
    return FT_OK;
  }

  std::string busAddress() const override { return busAddress_; }

 private:
  template <typename Work>
  FT_STATUS onChip(Work work) {
    return reader_.call(std::function<FT_STATUS()>(std::move(work)));
  }

  // On the reader's thread: what the chip holds, moved into chunk, one packet's worth at most
  // (ftdiReadRequest). With nothing come the chip answers after its latency timer; negative when
  // the device is gone.
  int readChip(std::span<std::uint8_t> chunk) {
    const std::size_t asked = ftdiReadRequest(context_->readbuffer_remaining, chunk.size());
    return ftdi_read_data(context_.get(), chunk.data(), static_cast<int>(asked));
  }

  Context context_;
  std::string busAddress_;
  bool open_ = true;
  std::uint32_t readTimeoutMs_ = 0;
  FtdiReceiveQueue received_;
  FtdiReader reader_;  // last: its thread starts once everything it uses is made
};

}  // namespace

UsbFtdiBackend::UsbFtdiBackend(Stamp stamp) : stamp_(std::move(stamp)) {}

FT_STATUS UsbFtdiBackend::deviceCount(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(listDevices().size());
  return FT_OK;
}

FT_STATUS UsbFtdiBackend::deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) {
  const auto devices = listDevices();
  if (index >= devices.size()) return FT_DEVICE_NOT_FOUND;
  *text = key == FtdiDeviceKey::serialNumber ? devices[index].serial : devices[index].description;
  return FT_OK;
}

FT_STATUS UsbFtdiBackend::open(FtdiDeviceKey key, std::string_view text,
                               std::unique_ptr<FtdiDevice>* device) {
  Context lister(ftdi_new());
  if (!lister) return FT_DEVICE_NOT_FOUND;
  FT_STATUS status = FT_DEVICE_NOT_FOUND;
  forEachDevice(lister.get(), [&](libusb_device* usbDevice, const ListedDevice& listed) {
    const std::string& name =
        key == FtdiDeviceKey::serialNumber ? listed.serial : listed.description;
    if (name.empty() || name != text) return false;
    Context context(ftdi_new());
    if (!context || ftdi_usb_open_dev(context.get(), usbDevice) < 0) {
      status = FT_DEVICE_NOT_OPENED;
      return true;
    }
    // A chip that keeps its 16 ms would hand bytes over late and in lumps: their times would
    // join bytes that came apart.
    if (ftdi_set_latency_timer(context.get(), kLatencyMs) < 0) {
      ftdi_usb_close(context.get());
      status = FT_DEVICE_NOT_OPENED;
      return true;
    }
    // One packet a transfer: the reader's reads then end with each packet whatever the line's
    // pace (the library's default gathers up to 4 KB of full packets into one).
    ftdi_read_data_set_chunksize(context.get(), context->max_packet_size);
    ftdi_tcioflush(context.get());
    *device = std::make_unique<UsbFtdiDevice>(std::move(context), listed.busAddress, stamp_);
    status = FT_OK;
    return true;
  });
  return status;
}

}  // namespace farnolia
