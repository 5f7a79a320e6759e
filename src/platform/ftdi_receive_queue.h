#pragma once

// What a USB-serial device received, each byte with when it came, handed over from the one
// that reads the chip (the device's reader thread, ftdi_reader.h) to the program's thread. The
// reader stamps the bytes as it gets them, so their times are true whatever the program's
// thread is doing (a redraw, a held pause) and however seldom it reads. Everything here is
// guarded by one mutex; the program's thread reads and asks what waits, the reader adds.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>

#include "platform/ftd2xx.h"

namespace farnolia {

class FtdiReceiveQueue {
 public:
  // Brings in, before each look, what came by now where no thread of its own reads the chip
  // (a simulated chip, which adds the bytes with their times); false once the device is gone.
  using CatchUp = std::function<bool()>;

  explicit FtdiReceiveQueue(CatchUp catchUp = {});
  FtdiReceiveQueue(const FtdiReceiveQueue&) = delete;
  FtdiReceiveQueue& operator=(const FtdiReceiveQueue&) = delete;

  // Bytes that came at cameAt.
  void add(std::span<const std::uint8_t> bytes, std::int64_t cameAt);
  // The device is gone (unplugged): it stays gone, and every later read and waiting fails with
  // FT_IO_ERROR.
  void markGone();
  bool gone() const;

  // As FT_Read: waits up to timeoutMs on the program's clock for buffer to fill; cameAt, when
  // given, gets each byte's time. FT_IO_ERROR once the device is gone.
  FT_STATUS read(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                 std::uint32_t timeoutMs, std::uint32_t* bytesReturned);
  // As FT_GetQueueStatus.
  FT_STATUS waiting(std::uint32_t* rxBytes);

 private:
  struct Received {
    std::uint8_t value;
    std::int64_t cameAt;
  };
  // Runs catchUp_ (outside the lock: it adds); false once the device is gone.
  bool caughtUp();
  std::size_t take(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                   std::size_t taken);

  CatchUp catchUp_;
  mutable std::mutex mutex_;
  std::deque<Received> received_;
  bool gone_ = false;
};

}  // namespace farnolia
