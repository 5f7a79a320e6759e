// The link's timing on the simulated boards: the host's transmit queue empties at the wire's
// pace, a frame is acted on once its last byte has crossed, and an answer is readable only
// when the USB chip's latency timer has fired.

#include "sim_fixture.h"

#include "sim/sim_chip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class LinkTimingTest : public SimFixture {
 protected:
  void installTiming(const SimLinkTiming& timing) {
    SimMachineOptions options;
    options.linkTiming = timing;
    install(options);
  }

  static std::uint32_t transmitQueue(FT_HANDLE handle) {
    std::uint32_t rx = 0, tx = 0, events = 0;
    EXPECT_EQ(FT_GetStatus(handle, &rx, &tx, &events), FT_OK);
    return tx;
  }

  static void write(FT_HANDLE handle, const std::string& bytes) {
    std::uint32_t written = 0;
    ASSERT_EQ(FT_Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written),
              FT_OK);
  }

  // Sends a frame as the program does (CTS, write, the transmit queue drained, RTS down) and
  // answers the milliseconds from RTS falling until the whole 17-byte answer is readable.
  static std::int64_t answerDelay(FT_HANDLE motor, const std::string& text) {
    EXPECT_EQ(FT_SetDtr(motor), FT_OK);
    EXPECT_EQ(FT_SetRts(motor), FT_OK);
    EXPECT_TRUE(ctsSet(motor));
    write(motor, withChecksum(text));
    while (transmitQueue(motor) > 0) sleepMs(1);
    EXPECT_EQ(FT_ClrRts(motor), FT_OK);
    const std::int64_t sent = tickCount();
    while (waiting(motor) < 17 && tickCount() < sent + 100) sleepMs(1);
    const std::int64_t delay = tickCount() - sent;
    EXPECT_EQ(readBytes(motor, 17).size(), 17u);
    return delay;
  }
};

// 17 bytes cross the wire in 665 us; the latency timer adds its wait, and the answer is
// readable from the next whole millisecond.
TEST_F(LinkTimingTest, AnAnswerIsReadableWhenTheLatencyTimerFires) {
  struct Case {
    const char* name;
    SimLinkTiming timing;
    std::int64_t delayMs;
  };
  SimLinkTiming fixed4 = SimLinkTiming::realistic();
  fixed4.fixedLatencyMs = 4;
  SimLinkTiming fixed1 = SimLinkTiming::realistic();
  fixed1.fixedLatencyMs = 1;
  const std::vector<Case> cases = {
      {"off", SimLinkTiming{}, 0},
      {"latency 1 ms", fixed1, 2},
      {"latency 4 ms", fixed4, 5},
      {"worst case", SimLinkTiming::worstCase(), 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installTiming(c.timing);
    const FT_HANDLE motor = openMotor();
    for (const char* query : {"RP", "VR", "LS"}) {
      SCOPED_TRACE(query);
      EXPECT_EQ(answerDelay(motor, query), c.delayMs);
    }
  }
}

// Drawn per answer from the seed: every wait of 1-16 ms comes up, and the same seed gives the
// same waits.
TEST_F(LinkTimingTest, TheLatencyIsDrawnPerAnswerFromTheSeed) {
  const auto delays = [this](std::uint64_t seed) {
    installTiming(SimLinkTiming::realistic(seed));
    const FT_HANDLE motor = openMotor();
    std::vector<std::int64_t> got;
    for (int i = 0; i < 200; ++i) got.push_back(answerDelay(motor, "LS"));
    return got;
  };
  const std::vector<std::int64_t> first = delays(7);
  EXPECT_EQ(*std::min_element(first.begin(), first.end()), 2);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 17);
  EXPECT_EQ(delays(7), first);
  EXPECT_NE(delays(8), first);
}

// At 256,000 baud a byte takes 39.0625 us: 25.6 bytes leave the transmit queue each
// millisecond, and writes made together wait for one another on the wire.
TEST_F(LinkTimingTest, TheTransmitQueueEmptiesAtTheWiresPace) {
  struct Case {
    const char* name;
    SimLinkTiming timing;
    std::vector<std::size_t> writes;
    std::vector<std::uint32_t> queueEachMs;  // from the write on, until it reads 0
  };
  const std::vector<Case> cases = {
      {"off", SimLinkTiming{}, {100}, {0}},
      {"one write", SimLinkTiming::realistic(), {100}, {100, 75, 49, 24, 0}},
      {"two writes", SimLinkTiming::realistic(), {100, 100}, {200, 175, 149, 124, 98, 72, 47, 21, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installTiming(c.timing);
    const FT_HANDLE motor = openMotor();
    // Bytes outside a frame: the board ignores them, the wire carries them all the same.
    for (std::size_t count : c.writes) write(motor, std::string(count, ' '));
    std::vector<std::uint32_t> queue;
    for (int ms = 0; ms < 20; ++ms) {
      queue.push_back(transmitQueue(motor));
      if (queue.back() == 0) break;
      sleepMs(1);
    }
    EXPECT_EQ(queue, c.queueEachMs);
  }
}

// A frame whose RTS fell while its bytes were still on the wire is acted on when the last one
// arrives, at that time: its move starts then, however late the board is next looked at.
TEST_F(LinkTimingTest, AFrameIsActedOnWhenItsLastByteHasCrossed) {
  installTiming(SimLinkTiming::realistic());
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  ASSERT_TRUE(sendMotor(motor, "SO"));
  sleepMs(10);
  const std::string serial(200, '7');
  // 206 bytes: 8,047 us on the wire.
  ASSERT_EQ(FT_SetDtr(motor), FT_OK);
  ASSERT_EQ(FT_SetRts(motor), FT_OK);
  write(motor, withChecksum("EEW" + serial));
  ASSERT_EQ(FT_ClrRts(motor), FT_OK);
  machine->motor().clearLogs();
  std::vector<std::size_t> commands;
  for (int ms = 0; ms <= 9; ++ms) {
    machine->advance();
    commands.push_back(machine->motor().commandLog().size());
    sleepMs(1);
  }
  EXPECT_EQ(commands, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

  // 21 bytes (821 us), then nothing touches the board for 100 ms: the move of 2,000 counts a
  // second started 1 ms after the write.
  ASSERT_EQ(FT_SetRts(motor), FT_OK);
  write(motor, withChecksum(move("MR", 1000, 0, "JJ")));
  ASSERT_EQ(FT_ClrRts(motor), FT_OK);
  sleepMs(100);
  EXPECT_EQ(machine->motor().motorCounters()[0], 198);
}

// When the display's bytes came, as the host's device tells it: exactly (when each became
// readable), or, asked to, as the USB backend's reader thread stamps them: as the chip handed
// them over, at most the reader's lag later, however late the program reads. Keys pressed 13
// and 115 ms after the device opened, read at 250 ms.
TEST_F(LinkTimingTest, TheDisplaysBytesAreTimedExactlyOrAsTheReaderStampedThem) {
  struct Case {
    const char* name;
    bool timedByReader;
  };
  const Case cases[] = {{"exactly", false}, {"by the reader", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimLinkTiming timing = SimLinkTiming::realistic();
    timing.fixedLatencyMs = 4;
    timing.timedByReader = c.timedByReader;
    installTiming(timing);
    const FT_HANDLE display = openDisplay();
    ASSERT_EQ(ftKeepArrivalTimes(display), FT_OK);
    const std::int64_t began = tickCount();
    std::vector<std::int64_t> readable;
    for (std::int64_t at : {13, 115}) {
      advanceFakeClock(began + at - tickCount());
      machine->display().pressKey(1);
      readable.push_back(machine->display().lastSent().first - began);
      readable.push_back(machine->display().lastSent().last - began);
    }
    advanceFakeClock(began + 250 - tickCount());
    std::array<std::uint8_t, 4> bytes{};
    std::array<std::int64_t, 4> cameAt{};
    std::uint32_t got = 0;
    ASSERT_EQ(ftReadWithArrival(display, bytes, cameAt, &got), FT_OK);
    ASSERT_EQ(got, 4u);
    std::vector<std::int64_t> timed;
    for (std::int64_t at : cameAt) timed.push_back(at - began);
    if (!c.timedByReader) {
      EXPECT_EQ(timed, readable);
      continue;
    }
    for (std::size_t i = 0; i < timed.size(); ++i) {
      EXPECT_GE(timed[i], readable[i]);
      EXPECT_LE(timed[i], readable[i] + SimChipReader::kPacketMs);
      if (i > 0) {
        EXPECT_GE(timed[i], timed[i - 1]);
      }
    }
  }
}

// A chattering display line, 50 ms of a noise byte every 300 or 30 us, with link timing off
// and on: each noise byte is readable from the first whole millisecond after it came (on, once
// the chip's latency timer has also run), and a key pressed 20 ms in comes inside the noise as
// the line carried it: its two bytes cross 40 and 80 us after the press, so at 30 us a noise
// byte comes between them. The noise stream alone is read first, then the same with the key.
TEST_F(LinkTimingTest, LineChatterBringsNoiseAtItsPaceBetweenTheBoardsBytes) {
  struct Case {
    bool timingOn;
    std::int64_t everyUs;
    std::size_t keyAt;       // noise bytes before the key's first byte
    std::size_t keyBetween;  // noise bytes between its two bytes
  };
  const Case cases[] = {
      {false, 300, 67, 0}, {true, 300, 67, 0}, {false, 30, 669, 1}, {true, 30, 669, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.everyUs) + " us, timing " + (c.timingOn ? "on" : "off"));
    std::vector<std::uint8_t> noise;
    for (const bool withKey : {false, true}) {
      SimLinkTiming timing = SimLinkTiming::realistic();
      timing.on = c.timingOn;
      timing.fixedLatencyMs = 4;
      installTiming(timing);
      const FT_HANDLE display = openDisplay();
      ASSERT_EQ(ftKeepArrivalTimes(display), FT_OK);
      const std::int64_t began = tickCount();
      machine->display().faults().lineChatter = {began, 50, c.everyUs, 7};
      advanceFakeClock(20);
      if (withKey) machine->display().pressKey(3);
      advanceFakeClock(60);
      std::vector<std::uint8_t> bytes(waiting(display));
      std::vector<std::int64_t> cameAt(bytes.size());
      std::uint32_t got = 0;
      ASSERT_EQ(ftReadWithArrival(display, bytes, cameAt, &got), FT_OK);
      const std::size_t noiseBytes = static_cast<std::size_t>(50000 / c.everyUs);
      if (!withKey) {
        ASSERT_EQ(got, noiseBytes);
        const std::int64_t latency = c.timingOn ? timing.fixedLatencyMs : 0;
        for (std::size_t k = 0; k < got; ++k) {
          const std::int64_t came = (static_cast<std::int64_t>(k) * c.everyUs + 999) / 1000;
          ASSERT_EQ(cameAt[k] - began, came + latency) << k;
        }
        EXPECT_GT(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 30u);
        noise = bytes;
        continue;
      }
      std::vector<std::uint8_t> expected = noise;
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.keyAt + c.keyBetween), 0);
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.keyAt), 0x04);
      EXPECT_EQ(bytes, expected);
    }
  }
}

}  // namespace
}  // namespace farnolia
