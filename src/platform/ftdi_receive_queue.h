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
#include <optional>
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

  // What one read of the chip returned (nothing too): the read began at readBegan, and its
  // bytes are stamped with returnedAt, when the reader handed them over. Each byte also gets
  // the earliest it may have come on the stamps' scale: the stamp of the read before. Bytes
  // that came together can be handed over by two reads with the reader's thread kept from its
  // core between them, their stamps far apart; the second read's bytes may have come with the
  // first's.
  void handOver(std::span<const std::uint8_t> bytes, std::int64_t readBegan,
                std::int64_t returnedAt);
  // The device is gone (unplugged): it stays gone, and every later read and waiting fails with
  // FT_IO_ERROR.
  void markGone();
  bool gone() const;

  // As FT_Read: waits up to timeoutMs on the program's clock for buffer to fill; cameAt and
  // cameAfter, when given, get each byte's stamp and the earliest it may have come.
  // FT_IO_ERROR once the device is gone.
  FT_STATUS read(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                 std::span<std::int64_t> cameAfter, std::uint32_t timeoutMs,
                 std::uint32_t* bytesReturned);
  // As FT_GetQueueStatus.
  FT_STATUS waiting(std::uint32_t* rxBytes);
  // As ftHeardUntil: when the last read handed over began (the clock before the first). Every
  // byte that came before it is handed over, or is the next read's, which the library serves
  // at once. While the reader's thread is kept from its core, bytes that came since wait
  // unseen.
  FT_STATUS heardUntil(std::int64_t* heard);

 private:
  struct Received {
    std::uint8_t value;
    std::int64_t cameAt;
    std::int64_t cameAfter;
  };
  struct LastRead {
    std::int64_t began;
    std::int64_t returnedAt;
  };
  // Runs catchUp_ (outside the lock: it adds); false once the device is gone.
  bool caughtUp();
  std::size_t take(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                   std::span<std::int64_t> cameAfter, std::size_t taken);

  CatchUp catchUp_;
  mutable std::mutex mutex_;
  std::deque<Received> received_;
  std::optional<LastRead> lastRead_;
  bool gone_ = false;
};

}  // namespace farnolia
