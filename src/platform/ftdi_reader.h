#pragma once

// The reader of one open USB-serial device: a thread of its own that blocks on the chip's
// reads and hands what each read got (nothing too) to the device's receive queue, stamped with
// when the read returned it, with when the read began. The chip hands over what came within
// its latency timer (1 ms), so a byte's time is within a few ms of its arrival whatever the
// program's thread is doing, while the reader's thread has a core. The device's
// library context must not be used from two threads at once: every other call on the device
// runs on this thread too (call), between two reads, while the program's thread waits for it.
// The thread starts with the reader (as the device is opened) and has ended, its last read
// returned, once stop() or the destructor returns (before the device is closed).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "platform/ftd2xx.h"
#include "platform/ftdi_receive_queue.h"

namespace farnolia {

class FtdiReader {
 public:
  // Moves what the chip holds into chunk, waiting for it no longer than the chip's latency
  // timer: how many bytes, 0 for none, negative when the device is gone (unplugged).
  using ReadChip = std::function<int(std::span<std::uint8_t> chunk)>;
  // The time a byte is stamped with (tickCount on the real clock); called on the reader's thread.
  using Stamp = std::function<std::int64_t()>;

  // How many bytes a read may hand over at most.
  static constexpr std::size_t kReadChunk = 4096;

  FtdiReader(FtdiReceiveQueue& received, ReadChip readChip, Stamp stamp);
  ~FtdiReader();
  FtdiReader(const FtdiReader&) = delete;
  FtdiReader& operator=(const FtdiReader&) = delete;

  // Runs work on the reader's thread after its current read and answers its status; once the
  // device is gone or the reader stopped, runs nothing and answers FT_IO_ERROR.
  FT_STATUS call(const std::function<FT_STATUS()>& work);
  // Ends the thread after its current read; no read starts after it.
  void stop();

 private:
  struct Call {
    const std::function<FT_STATUS()>* work;
    FT_STATUS status = FT_IO_ERROR;
    bool done = false;
  };
  void run(const std::stop_token& stopping);
  void runCalls();
  // No more calls run: those waiting answer FT_IO_ERROR.
  void end();

  FtdiReceiveQueue& received_;
  ReadChip readChip_;
  Stamp stamp_;
  std::mutex mutex_;
  std::condition_variable callDone_;
  std::deque<Call*> calls_;
  bool ended_ = false;
  std::jthread thread_;  // last: it starts once everything it uses is made
};

}  // namespace farnolia
