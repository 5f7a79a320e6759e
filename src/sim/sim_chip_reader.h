#pragma once

// The program's reader of a simulated board's chip, on the program's clock: what the USB
// backend's reader thread (FtdiReader) does over libftdi1, for a simulated device whose bytes
// are timed as that reader times them.
//
// The reader reads back to back. Each read asks the library for what the reader's request rule
// gives (the USB backend's ftdiReadRequest, or another rule a test puts in its place) and the
// library reads as libftdi1's ftdi_read_data does over a chip that sends a packet every
// millisecond (its latency timer): it first serves what it holds from an earlier packet, then
// goes on while each packet brings bytes and the count asked for has not come, and keeps what
// a packet brought beyond that count for the next read. A packet carries what became readable
// on the line since the one before, a packet's worth at most. Every byte is stamped when the
// read that took it returns, and a call on the device (which the reader's thread runs between
// two reads) made while a read is open waits until that read returns: a line that brings a
// byte every millisecond holds a read that asks for more than the library holds open for as
// long as it goes on.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace farnolia {

class SimChipReader {
 public:
  // How much a read asks for, from what the library holds and the reader's room.
  using Request = std::size_t (*)(std::size_t heldByLibrary, std::size_t room);
  // Appends the chip's packet at a time to bytes: what became readable on the line by then
  // that no packet carried yet, kPacketBytes at most.
  using TakePacket = std::function<void(std::int64_t at, std::vector<std::uint8_t>& bytes)>;
  // Hands over what a read returned (nothing too), stamped with when it returned (at), with
  // when it began.
  using Returned = std::function<void(std::span<const std::uint8_t> bytes, std::int64_t began,
                                      std::int64_t at)>;

  // A full-speed packet less the chip's two modem status bytes.
  static constexpr std::size_t kPacketBytes = 62;
  // The chip's latency timer, as the USB backend sets it.
  static constexpr std::int64_t kPacketMs = 1;

  // How long the reader's thread waits, after a read returned, before it stamps and hands the
  // bytes over and begins the next (a busy computer running other threads); 0 for no wait.
  using Stall = std::function<std::int64_t()>;

  // The reader's first read begins at startAt, asking by request with room bytes of room.
  SimChipReader(std::int64_t startAt, Request request, std::size_t room, Stall stall = {});

  // Runs the reads on to now: every packet due by then taken, every read returned by then
  // handed over, the next one begun.
  void catchUp(std::int64_t now, const TakePacket& takePacket, const Returned& returned);
  // Whether a read is open at now (caught up to now first): begun before now, not yet returned,
  // or returned to a reader's thread not yet come back. A call made now waits for it.
  bool readOpenAt(std::int64_t now) const { return stalledUntil_ >= 0 || readFrom_ < now; }

 private:
  // A read begins at `at`: it asks, and takes what the library holds first.
  void begin(std::int64_t at);
  // The open read returns at `at` with what it got, and the next one begins.
  void finish(std::int64_t at, const Returned& returned);

  Request request_;
  std::size_t room_;
  Stall stall_;
  // When the reader's thread comes back to hand over what the read returned (-1: not stalled).
  // Meanwhile the read's bytes and its beginning stay as it returned them.
  std::int64_t stalledUntil_ = -1;
  std::deque<std::uint8_t> held_;  // what the library took from packets and has not handed over
  std::vector<std::uint8_t> got_;  // what the open read has got so far
  std::size_t asked_ = 1;
  std::int64_t readFrom_ = 0;  // when the open read began
  std::int64_t packetAt_ = 0;  // the last packet's time (the read's beginning before any)
};

}  // namespace farnolia
