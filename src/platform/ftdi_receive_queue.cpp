/*
 * Buffers received bytes with their times between the thread that reads the chip and the program's
 * thread. handOver appends under the mutex; read, waiting and heardUntil first let caughtUp bring
 * in late bytes and check for a gone device, then take the mutex themselves.
 */
#include "platform/ftdi_receive_queue.h"

#include <algorithm>

#include "platform/clock.h"

namespace farnolia {

FtdiReceiveQueue::FtdiReceiveQueue(CatchUp catchUp) : catchUp_(std::move(catchUp)) {}

void FtdiReceiveQueue::handOver(std::span<const std::uint8_t> bytes, std::int64_t readBegan,
                                std::int64_t returnedAt) {
  const std::lock_guard lock(mutex_);
  const std::int64_t readBefore = lastRead_ ? lastRead_->returnedAt : readBegan;
  // If the read before returned at 100 and this one returns at 105, its bytes get cameAt 105 and
  // cameAfter 100. The min keeps cameAfter from passing cameAt.
  const std::int64_t cameAfter = std::min(readBefore, returnedAt);
  for (std::uint8_t value : bytes) received_.push_back({value, returnedAt, cameAfter});
  lastRead_ = LastRead{readBegan, returnedAt};
}

void FtdiReceiveQueue::markGone() {
  const std::lock_guard lock(mutex_);
  gone_ = true;
}

bool FtdiReceiveQueue::gone() const {
  const std::lock_guard lock(mutex_);
  return gone_;
}

bool FtdiReceiveQueue::caughtUp() {
  // The mutex is not recursive and catchUp_ adds bytes through it, so no caller may hold it here.
  if (catchUp_ && !gone() && !catchUp_()) markGone();
  return !gone();
}

// taken carries on from the previous call, so one read can fill its buffer over several passes.
std::size_t FtdiReceiveQueue::take(std::span<std::uint8_t> buffer,
                                   std::span<std::int64_t> cameAt,
                                   std::span<std::int64_t> cameAfter, std::size_t taken) {
  const std::lock_guard lock(mutex_);
  while (taken < buffer.size() && !received_.empty()) {
    if (taken < cameAt.size()) cameAt[taken] = received_.front().cameAt;
    if (taken < cameAfter.size()) cameAfter[taken] = received_.front().cameAfter;
    buffer[taken++] = received_.front().value;
    received_.pop_front();
  }
  return taken;
}

FT_STATUS FtdiReceiveQueue::read(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                                 std::span<std::int64_t> cameAfter, std::uint32_t timeoutMs,
                                 std::uint32_t* bytesReturned) {
  *bytesReturned = 0;
  const std::int64_t deadline = tickCount() + timeoutMs;
  std::size_t taken = 0;
  while (true) {
    if (!caughtUp()) return FT_IO_ERROR;
    taken = take(buffer, cameAt, cameAfter, taken);
    *bytesReturned = static_cast<std::uint32_t>(taken);
    // A timeout of 0 still makes one full pass, and an empty buffer returns without waiting.
    if (taken == buffer.size() || tickCount() >= deadline) return FT_OK;
    sleepMs(1);
  }
}

FT_STATUS FtdiReceiveQueue::waiting(std::uint32_t* rxBytes) {
  if (!caughtUp()) return FT_IO_ERROR;
  const std::lock_guard lock(mutex_);
  *rxBytes = static_cast<std::uint32_t>(received_.size());
  return FT_OK;
}

// Answers when the last read began, not when it returned, since bytes that came during that read
// may still be on their way.
FT_STATUS FtdiReceiveQueue::heardUntil(std::int64_t* heard) {
  if (!caughtUp()) return FT_IO_ERROR;
  const std::lock_guard lock(mutex_);
  *heard = lastRead_ ? lastRead_->began : tickCount();
  return FT_OK;
}

}  // namespace farnolia
