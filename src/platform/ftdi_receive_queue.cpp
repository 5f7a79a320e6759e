#include "platform/ftdi_receive_queue.h"

#include <array>

namespace farnolia {

namespace {

constexpr std::size_t kFetchChunk = 4096;

}  // namespace

FtdiReceiveQueue::FtdiReceiveQueue(FetchFromChip fetchFromChip, std::int64_t fetchPeriodMs)
    : fetchFromChip_(std::move(fetchFromChip)), fetchPeriodMs_(fetchPeriodMs) {}

void FtdiReceiveQueue::fetchOnItsOwn() {
  if (fetchPeriodMs_ <= 0 || gone_ || heldPauseFetch_) return;
  // A failed fetch only marks the device gone: nothing leaves the timer's handler.
  fetchTimer_.onTick([this] { fetch(); });
  fetchTimer_.setInterval(fetchPeriodMs_);
  fetchTimer_.setEnabled(true);
  heldPauseFetch_ = std::make_unique<HeldPauseWatch>([this] { fetch(); });
}

FtdiReceiveQueue::~FtdiReceiveQueue() = default;

bool FtdiReceiveQueue::fetch() {
  if (gone_) return false;
  std::array<std::uint8_t, kFetchChunk> chunk;
  while (true) {
    const int got = fetchFromChip_(chunk);
    if (got < 0) {
      // The held pauses' fetch stays registered (it may be the caller): it does nothing now.
      gone_ = true;
      fetchTimer_.setEnabled(false);
      return false;
    }
    if (got == 0) return true;
    const std::int64_t now = tickCount();
    for (int i = 0; i < got; ++i) received_.push_back({chunk[static_cast<std::size_t>(i)], now});
    if (static_cast<std::size_t>(got) < chunk.size()) return true;
  }
}

std::size_t FtdiReceiveQueue::take(std::span<std::uint8_t> buffer,
                                   std::span<std::int64_t> cameAt, std::size_t taken) {
  while (taken < buffer.size() && !received_.empty()) {
    if (taken < cameAt.size()) cameAt[taken] = received_.front().seenAt;
    buffer[taken++] = received_.front().value;
    received_.pop_front();
  }
  return taken;
}

FT_STATUS FtdiReceiveQueue::read(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                                 std::uint32_t timeoutMs, std::uint32_t* bytesReturned) {
  *bytesReturned = 0;
  const std::int64_t deadline = tickCount() + timeoutMs;
  std::size_t taken = 0;
  while (true) {
    if (!fetch()) return FT_IO_ERROR;
    taken = take(buffer, cameAt, taken);
    *bytesReturned = static_cast<std::uint32_t>(taken);
    if (taken == buffer.size() || tickCount() >= deadline) return FT_OK;
    sleepMs(1);
  }
}

FT_STATUS FtdiReceiveQueue::waiting(std::uint32_t* rxBytes) {
  if (!fetch()) return FT_IO_ERROR;
  *rxBytes = static_cast<std::uint32_t>(received_.size());
  return FT_OK;
}

}  // namespace farnolia
