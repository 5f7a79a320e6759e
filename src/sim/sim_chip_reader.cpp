#include "sim/sim_chip_reader.h"

#include <algorithm>
#include <utility>

namespace farnolia {

SimChipReader::SimChipReader(std::int64_t startAt, Request request, std::size_t room,
                             Stall stall)
    : request_(request), room_(room), stall_(std::move(stall)) {
  begin(startAt);
}

void SimChipReader::begin(std::int64_t at) {
  readFrom_ = packetAt_ = at;
  // A read of nothing would return at once, again and again: the library is asked for a byte.
  asked_ = std::max<std::size_t>(1, request_(held_.size(), room_));
  got_.clear();
  while (got_.size() < asked_ && !held_.empty()) {
    got_.push_back(held_.front());
    held_.pop_front();
  }
}

void SimChipReader::finish(std::int64_t at, const Returned& returned) {
  const std::int64_t stall = stall_ ? stall_() : 0;
  if (stall > 0) {
    stalledUntil_ = at + stall;
    return;
  }
  returned(got_, readFrom_, at);
  begin(at);
}

void SimChipReader::catchUp(std::int64_t now, const TakePacket& takePacket,
                            const Returned& returned) {
  std::vector<std::uint8_t> packet;
  while (true) {
    if (stalledUntil_ >= 0) {
      if (stalledUntil_ > now) return;
      const std::int64_t at = std::exchange(stalledUntil_, -1);
      returned(got_, readFrom_, at);
      begin(at);
      continue;
    }
    // Served whole from what the library held: it returns as it begins.
    if (got_.size() == asked_) {
      finish(packetAt_, returned);
      continue;
    }
    if (packetAt_ + kPacketMs > now) return;
    packetAt_ += kPacketMs;
    packet.clear();
    takePacket(packetAt_, packet);
    const std::size_t taken = std::min(packet.size(), asked_ - got_.size());
    got_.insert(got_.end(), packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(taken));
    held_.insert(held_.end(), packet.begin() + static_cast<std::ptrdiff_t>(taken), packet.end());
    // A packet with nothing ends the read with what it has.
    if (packet.empty()) finish(packetAt_, returned);
  }
}

}  // namespace farnolia
