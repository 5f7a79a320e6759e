#pragma once

// A fake of libftdi1 and of the two libusb calls the USB backend makes, with one FTDI chip
// behind it, for the programs that run the real backend (platform/ftdi_usb_backend) with no
// board: linked into a program (the farnolia_fake_libftdi object library), its ftdi_* and
// libusb_* functions stand in for the shared library's. Each does what the library documents
// for it, on a real ftdi_context whose read buffer it keeps as the library does:
// - The chip sends one packet each latency period (its latency timer, 16 ms until set): two
//   status bytes, then the bytes that came on its line since the packet before, at most
//   max_packet_size - 2 of them; a full packet is followed at once by the next. A bulk transfer
//   of the context's chunk size takes packets until a short one, or until the chunk is full.
// - ftdi_read_data hands over what its buffer holds first, then goes on with transfers while
//   each brings line bytes and the count asked for has not come; what a transfer brought beyond
//   that count stays in its buffer for the next read. So a line that brings a byte every
//   millisecond holds a large read open for as long as it chatters.
//
// The chip's clock runs one of two ways:
// - lockStep: the chip's time moves only as the host takes packets (each one latency period
//   after the one before) and stands still in between; each packet also costs some real time,
//   so that calls come in between. Whatever the machine's load, a read holds the chip for the
//   same chip time, and the tests measure in it.
// - realTime: the chip's time is the real clock; a packet goes at the end of the latency period
//   after the one before, or at once when the host asks later than that.
// Times are µs of the chip's clock, from the reset.

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ftd2xx.h"

namespace farnolia::bench {

enum class FakeChipClock { lockStep, realTime };

// A byte that came on the chip's line, and when.
struct FakeLineByte {
  std::uint8_t value;
  std::int64_t cameUs;
};

// What the host read of the chip's line, each byte with its stamp (chip time).
struct FakeLineRead {
  std::vector<std::uint8_t> values;
  std::vector<std::int64_t> stampsUs;

  // Takes what waits on the device (ftReadWithArrival).
  FT_STATUS readWaiting(FT_HANDLE handle);
  // The latest a byte read was stamped after it came on the line; none when the bytes read are
  // not the line's own, in order, from its first.
  std::optional<std::int64_t> latestStampUs(const std::vector<FakeLineByte>& line) const;
};

class FakeFtdiChip {
 public:
  // What the chip is listed and opened by.
  static constexpr const char* kSerial = "FAKE0001";
  static constexpr const char* kDescription = "Fake FT232R";

  // Plugged in again, nothing open, the line quiet, the clock at 0 running as `clock`;
  // realUsPerPacket: the real time each packet costs in lockStep.
  void reset(FakeChipClock clock, std::int64_t realUsPerPacket = 0);

  std::int64_t nowUs();
  // A byte comes on the line every periodUs for forUs from now; their values count up from 0.
  void chatter(std::int64_t periodUs, std::int64_t forUs);
  // From atUs on the chip is gone from the bus: transfers and calls on it fail, it is not listed.
  void pullOutAt(std::int64_t atUs);

  std::vector<FakeLineByte> line();
  // What the host wrote to the chip.
  std::vector<std::uint8_t> written();
  bool rts();
  bool isOpen();
  std::int64_t latencyUs();
  // The chip time from the start of the device's last read to the last call made on the device
  // (a write, a setting, a modem-line call, the close): the longest that call can have waited
  // behind a read, since calls run between reads and one asked for during a read runs once it
  // returns.
  std::int64_t lastCallBehindReadUs();
  // Reads asked of a context that was closed or never opened.
  int readsWhenClosed();

  // The fake library's side (fake_libftdi.cpp).
  // One bulk transfer into data: what the chip sent, status bytes included; negative (a libusb
  // error) once the chip is gone.
  int bulkIn(unsigned char* data, int length, int maxPacket);
  void readBegins();
  void readWhenClosed();
  // A call on the open device; false once the chip is gone.
  bool call();
  bool listed();
  bool openContext(const void* context);
  void closeContext(const void* context);
  bool isOpenContext(const void* context);
  void setLatencyUs(std::int64_t latencyUs);
  void setRts(bool on);
  void take(const unsigned char* bytes, int size);
  // Drops what came on the line and was not sent yet.
  void flushLine();

 private:
  std::int64_t nowLocked() const;
  bool goneLocked() const { return nowLocked() >= pulledOutUs_; }
  int fillPacketsLocked(unsigned char* data, int length, int maxPacket, std::int64_t atUs);

  std::mutex mutex_;
  FakeChipClock clock_ = FakeChipClock::lockStep;
  std::int64_t realUsPerPacket_ = 0;
  std::int64_t realStartUs_ = 0;
  std::int64_t lockStepUs_ = 0;
  std::int64_t lastPacketUs_ = 0;
  std::int64_t latencyUs_ = 16000;
  std::int64_t pulledOutUs_ = std::numeric_limits<std::int64_t>::max();
  std::vector<FakeLineByte> line_;
  std::size_t sent_ = 0;  // line bytes sent in packets
  const void* openContext_ = nullptr;
  std::vector<std::uint8_t> written_;
  bool rts_ = false;
  std::int64_t readStartUs_ = 0;
  std::int64_t lastCallBehindReadUs_ = 0;
  int readsWhenClosed_ = 0;
};

// The one chip behind the fake library.
FakeFtdiChip& fakeFtdiChip();

}  // namespace farnolia::bench
