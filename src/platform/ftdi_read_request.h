#pragma once

// How much a device's reader asks the chip's library for in one read. libftdi1's read goes on
// while each packet the chip sends (one a latency period) brings bytes, and returns only at the
// first packet with none or once the count asked for has come: a line that brings a byte every
// millisecond (a loose or noisy cable, a board in a reset loop) would hold a large read open for
// seconds, with every call on the device and every byte's stamp waiting behind it. Asked for no
// more than the library already holds (handed over at once), or else for one byte, a read
// returns after one packet at most.

#include <algorithm>
#include <cstddef>

namespace farnolia {

// heldByLibrary: the bytes the library has taken from the chip and not yet handed over; room:
// what the reader's chunk holds.
constexpr std::size_t ftdiReadRequest(std::size_t heldByLibrary, std::size_t room) {
  return std::min(std::max<std::size_t>(heldByLibrary, 1), room);
}

}  // namespace farnolia
