#include "platform/ftdi_reader.h"

#include <array>

namespace farnolia {

FtdiReader::FtdiReader(FtdiReceiveQueue& received, ReadChip readChip, Stamp stamp)
    : received_(received),
      readChip_(std::move(readChip)),
      stamp_(std::move(stamp)),
      thread_([this](const std::stop_token& stopping) { run(stopping); }) {}

FtdiReader::~FtdiReader() { stop(); }

void FtdiReader::stop() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

FT_STATUS FtdiReader::call(const std::function<FT_STATUS()>& work) {
  Call pending{&work};
  std::unique_lock lock(mutex_);
  if (ended_) return FT_IO_ERROR;
  calls_.push_back(&pending);
  callDone_.wait(lock, [&pending] { return pending.done; });
  return pending.status;
}

void FtdiReader::runCalls() {
  std::unique_lock lock(mutex_);
  while (!calls_.empty()) {
    Call* next = calls_.front();
    calls_.pop_front();
    // The work runs unlocked: the program's thread only waits for it meanwhile.
    lock.unlock();
    const FT_STATUS status = (*next->work)();
    lock.lock();
    next->status = status;
    next->done = true;
  }
  callDone_.notify_all();
}

void FtdiReader::end() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
  for (Call* waiting : calls_) waiting->done = true;  // status stays FT_IO_ERROR
  calls_.clear();
  callDone_.notify_all();
}

void FtdiReader::run(const std::stop_token& stopping) {
  std::array<std::uint8_t, kReadChunk> chunk;
  while (!stopping.stop_requested()) {
    runCalls();
    const std::int64_t began = stamp_();
    const int got = readChip_(chunk);
    if (got < 0) {
      received_.markGone();
      break;
    }
    // A read of nothing is handed over too: the line was heard quiet up to it.
    received_.handOver(std::span(chunk).first(static_cast<std::size_t>(got)), began, stamp_());
  }
  end();
}

}  // namespace farnolia
