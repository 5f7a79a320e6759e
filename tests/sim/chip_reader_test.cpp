// The simulated chip read as the USB backend's reader reads it (timedByReader) while the
// display's line chatters: the reads are libftdi1's, so a read that asks for more than the
// library holds stays open while every millisecond's packet brings a byte, and the calls the
// reader's thread runs wait for it.

#include "sim_fixture.h"

#include "sim/sim_chip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// The reader's request before it asked for what the library holds: all its room.
std::size_t wholeRoom(std::size_t, std::size_t room) { return room; }

class ChipReaderTest : public SimFixture {};

// A noise byte every 300, 500 or 900 us for 3 s on the display's line, the program calling on
// the device every 10 ms and reading what came. Read as the USB backend asks (ftdiReadRequest),
// no call on the chip waits and every byte is stamped within a packet's time of becoming
// readable. Asked for the reader's whole room (4,096 bytes), the read is held until the room is
// full or the chatter stops, whichever comes first (1,229, 2,048 and 3,000 ms), and with it each
// call on the chip and each byte's stamp; a look at the receive queue (FT_GetStatus) never
// waits. No byte is lost either way.
TEST_F(ChipReaderTest, AChatteringLineHoldsOnlyAReadThatAsksForMoreThanTheLibraryHolds) {
  constexpr std::int64_t kChatterMs = 3000;
  constexpr std::int64_t kChatterFromMs = 100;
  constexpr std::int64_t kCallEveryMs = 10;
  struct Case {
    std::int64_t everyUs;
    bool wholeRoom;
    std::int64_t heldMs;  // how long the read is held: the longest wait and stamp lag
  };
  const Case cases[] = {{300, false, 0},   {500, false, 0},   {900, false, 0},
                        {300, true, 1229}, {500, true, 2048}, {900, true, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.everyUs) + " us a byte" + (c.wholeRoom ? ", whole room" : ""));
    SimMachineOptions options;
    options.linkTiming.timedByReader = true;
    if (c.wholeRoom) options.linkTiming.readRequest = wholeRoom;
    install(options);
    const FT_HANDLE display = openDisplay();
    ASSERT_EQ(ftKeepArrivalTimes(display), FT_OK);
    const std::int64_t began = tickCount();
    machine->display().faults().lineChatter = {began + kChatterFromMs, kChatterMs, c.everyUs, 3};
    // When the k-th noise byte became readable: from the first whole ms after it came.
    const auto readableAt = [&](std::int64_t k) {
      return began + kChatterFromMs + (k * c.everyUs + 999) / 1000;
    };
    std::int64_t longestChipWait = 0, longestQueueWait = 0, longestLag = 0, read = 0;
    for (int call = 0; tickCount() < began + kChatterFromMs + kChatterMs + 100; ++call) {
      const std::int64_t from = tickCount();
      std::uint32_t rx = 0, tx = 0, events = 0, modem = 0, written = 0;
      switch (call % 5) {
        case 0: ASSERT_EQ(FT_ClrRts(display), FT_OK); break;
        case 1: ASSERT_EQ(FT_Write(display, "?", 1, &written), FT_OK); break;
        case 2: ASSERT_EQ(FT_GetModemStatus(display, &modem), FT_OK); break;
        case 3: ASSERT_EQ(FT_SetDtr(display), FT_OK); break;
        default: ASSERT_EQ(FT_GetStatus(display, &rx, &tx, &events), FT_OK); break;
      }
      std::int64_t& longestWait = call % 5 == 4 ? longestQueueWait : longestChipWait;
      longestWait = std::max(longestWait, tickCount() - from);
      std::vector<std::uint8_t> bytes(waiting(display));
      std::vector<std::int64_t> cameAt(bytes.size());
      std::uint32_t got = 0;
      ASSERT_EQ(ftReadWithArrival(display, bytes, cameAt, &got), FT_OK);
      for (std::uint32_t i = 0; i < got; ++i, ++read) {
        longestLag = std::max(longestLag, cameAt[i] - readableAt(read));
      }
      sleepMs(kCallEveryMs);
    }
    std::printf("[ reader   ] %lld us a byte%s: longest call wait %lld ms, byte stamped %lld ms "
                "late at most\n",
                static_cast<long long>(c.everyUs), c.wholeRoom ? ", whole room" : "",
                static_cast<long long>(longestChipWait), static_cast<long long>(longestLag));
    EXPECT_EQ(read, kChatterMs * 1000 / c.everyUs);
    EXPECT_EQ(longestQueueWait, 0);
    if (c.wholeRoom) {
      // The call that came first after the read began waits nearly all of it.
      EXPECT_GE(longestChipWait, c.heldMs - kCallEveryMs - 2);
      EXPECT_LE(longestChipWait, c.heldMs + 2);
      EXPECT_GE(longestLag, c.heldMs - 2);
      EXPECT_LE(longestLag, c.heldMs + 2);
    } else {
      EXPECT_LE(longestChipWait, SimChipReader::kPacketMs);
      EXPECT_LE(longestLag, SimChipReader::kPacketMs);
    }
    FT_Close(display);
  }
}

}  // namespace
}  // namespace farnolia
