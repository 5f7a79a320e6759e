#pragma once

// What a USB-serial device received, for a device whose chip tells nothing of when a byte
// came: the host learns of a byte only when it fetches it from the chip, so a byte's time is
// when a fetch found it. Once its bytes' times are wanted (fetchOnItsOwn) the queue fetches on
// the program's clock every kReceiveFetchPeriodMs (and in the held pauses, which run no
// timers), not only when the program reads: then a byte's time is within a fetch period (and
// the chip's latency timer, set below it) of when it came, whenever the program looks. With the
// fake clock, the fetches run as the clock is moved.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>

#include "platform/clock.h"
#include "platform/ftd2xx.h"

namespace farnolia {

// How often the received bytes are fetched from the chip: two bytes that came more than a
// message's time apart (40 ms) are told apart by their times to within this.
inline constexpr std::int64_t kReceiveFetchPeriodMs = 2;

class FtdiReceiveQueue {
 public:
  // Moves what the chip holds, up to chunk.size() bytes, into chunk: how many, or a negative
  // number when the device is gone (unplugged).
  using FetchFromChip = std::function<int(std::span<std::uint8_t> chunk)>;

  // fetchPeriodMs 0: fetched only when the program reads or asks what waits.
  explicit FtdiReceiveQueue(FetchFromChip fetchFromChip,
                            std::int64_t fetchPeriodMs = kReceiveFetchPeriodMs);

  // From now on fetches every fetch period on its own (with a period).
  void fetchOnItsOwn();
  ~FtdiReceiveQueue();
  FtdiReceiveQueue(const FtdiReceiveQueue&) = delete;
  FtdiReceiveQueue& operator=(const FtdiReceiveQueue&) = delete;

  // Fetches now. False once the device is gone: it stays gone, and the fetches on the clock
  // stop (the program learns of it by its next call, which fails with FT_IO_ERROR).
  bool fetch();
  bool gone() const { return gone_; }

  // As FT_Read: waits up to timeoutMs for buffer to fill, fetching meanwhile; cameAt, when
  // given, gets each byte's time. FT_IO_ERROR once the device is gone.
  FT_STATUS read(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                 std::uint32_t timeoutMs, std::uint32_t* bytesReturned);
  // As FT_GetQueueStatus, after a fetch.
  FT_STATUS waiting(std::uint32_t* rxBytes);

 private:
  struct Received {
    std::uint8_t value;
    std::int64_t seenAt;
  };
  std::size_t take(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                   std::size_t taken);

  FetchFromChip fetchFromChip_;
  std::int64_t fetchPeriodMs_;
  std::deque<Received> received_;
  bool gone_ = false;
  Timer fetchTimer_;
  std::unique_ptr<HeldPauseWatch> heldPauseFetch_;
};

}  // namespace farnolia
