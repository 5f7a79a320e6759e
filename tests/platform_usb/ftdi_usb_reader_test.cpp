// The USB backend's device reader over the fake libftdi1 (bench/support/fake_libftdi.h), whose
// chip sends a packet each latency period and whose read goes on, as the library's does, while
// the packets bring bytes. A chattering line must hold no call on the device and no byte's stamp
// behind a read for more than two latency periods. The chip's clock moves in lock-step with the
// packets the reader takes, and the reader stamps the bytes with it: the waits and the stamps
// are chip time, whatever the machine's load.

#include "platform/ftd2xx.h"
#include "platform/ftdi_backend.h"
#include "platform/ftdi_usb_backend.h"
#include "support/fake_libftdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace farnolia {
namespace {

using bench::FakeChipClock;
using bench::FakeFtdiChip;
using bench::FakeLineRead;
using bench::fakeFtdiChip;

constexpr std::int64_t kLatencyUs = 1000;  // the backend sets the chip's latency timer to 1 ms
constexpr std::int64_t kLongestWaitUs = 2 * kLatencyUs;
// The real time each packet costs, so that calls come between packets: 3 s of chatter take
// about one.
constexpr std::int64_t kRealUsPerPacket = 100;
constexpr std::int64_t kChatterUs = 3'000'000;
// A line that chatters for longer than any test runs.
constexpr std::int64_t kEndlessUs = 60'000'000;
// Only against a hang: what the tests assert is chip time.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Reads until `count` bytes have come (or the device fails).
void readUntil(FT_HANDLE handle, FakeLineRead& received, std::size_t count) {
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  while (received.values.size() < count && std::chrono::steady_clock::now() < guard) {
    if (received.readWaiting(handle) != FT_OK) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// How late the latest byte read was stamped after it came: the bytes must be the line's.
std::int64_t latestStampUs(const FakeLineRead& received) {
  const auto latest = received.latestStampUs(fakeFtdiChip().line());
  EXPECT_TRUE(latest) << "the bytes read are not the line's, in order";
  return latest.value_or(0);
}

class UsbReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setFtdiBackend(std::make_unique<UsbFtdiBackend>([] { return fakeFtdiChip().nowUs(); }));
  }
  void TearDown() override { setFtdiBackend(nullptr); }

  static FT_HANDLE openChip() {
    fakeFtdiChip().reset(FakeChipClock::lockStep, kRealUsPerPacket);
    FT_HANDLE handle{};
    EXPECT_EQ(FT_OpenEx(FakeFtdiChip::kSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    EXPECT_EQ(fakeFtdiChip().latencyUs(), kLatencyUs);
    return handle;
  }

  // Keeps how long the call just made can have waited behind a read.
  void noteCall() {
    longestCallUs_ = std::max(longestCallUs_, fakeFtdiChip().lastCallBehindReadUs());
  }

  // A write of one byte, RTS off and on, the modem lines: what the machine link does around
  // each read.
  void callsOnTheDevice(FT_HANDLE handle, std::uint8_t value) {
    std::uint32_t written = 0;
    EXPECT_EQ(FT_Write(handle, &value, 1, &written), FT_OK);
    EXPECT_EQ(written, 1u);
    noteCall();
    EXPECT_EQ(FT_ClrRts(handle), FT_OK);
    EXPECT_FALSE(fakeFtdiChip().rts());
    noteCall();
    EXPECT_EQ(FT_SetRts(handle), FT_OK);
    EXPECT_TRUE(fakeFtdiChip().rts());
    noteCall();
    std::uint32_t modem = 0;
    EXPECT_EQ(FT_GetModemStatus(handle, &modem), FT_OK);
    EXPECT_EQ(modem, FT_MODEM_STATUS_CTS | FT_MODEM_STATUS_DSR);
    noteCall();
  }

  std::int64_t longestCallUs_ = 0;
};

TEST_F(UsbReaderTest, AChatteringLineHoldsNoCallAndNoByteBehindARead) {
  for (const std::int64_t periodUs : {300, 500, 900}) {
    SCOPED_TRACE(::testing::Message() << "a byte every " << periodUs << " us");
    longestCallUs_ = 0;
    const FT_HANDLE handle = openChip();
    fakeFtdiChip().chatter(periodUs, kChatterUs);
    const std::int64_t chatterEnds = fakeFtdiChip().nowUs() + kChatterUs;
    FakeLineRead received;
    std::vector<std::uint8_t> written;
    int callRounds = 0;
    while (fakeFtdiChip().nowUs() < chatterEnds) {
      written.push_back(static_cast<std::uint8_t>(written.size()));
      callsOnTheDevice(handle, written.back());
      ++callRounds;
      ASSERT_EQ(received.readWaiting(handle), FT_OK);
    }
    const auto line = fakeFtdiChip().line();
    readUntil(handle, received, line.size());

    EXPECT_LE(longestCallUs_, kLongestWaitUs) << "over " << callRounds << " rounds of calls";
    EXPECT_EQ(fakeFtdiChip().written(), written);
    EXPECT_EQ(received.values.size(), line.size());
    EXPECT_LE(latestStampUs(received), kLongestWaitUs);
    EXPECT_EQ(FT_Close(handle), FT_OK);
  }
}

TEST_F(UsbReaderTest, AWriteAModemLineCallAndACloseDuringChatter) {
  const FT_HANDLE handle = openChip();
  fakeFtdiChip().chatter(500, kEndlessUs);
  FakeLineRead received;
  readUntil(handle, received, 50);

  callsOnTheDevice(handle, 'Q');
  EXPECT_LE(longestCallUs_, kLongestWaitUs);
  EXPECT_EQ(FT_Close(handle), FT_OK);
  EXPECT_LE(fakeFtdiChip().lastCallBehindReadUs(), kLongestWaitUs) << "the close waited";
  EXPECT_FALSE(fakeFtdiChip().isOpen());
  EXPECT_EQ(fakeFtdiChip().readsWhenClosed(), 0);
  EXPECT_EQ(FT_ClrRts(handle), FT_INVALID_HANDLE);
}

TEST_F(UsbReaderTest, AChipPulledOutDuringChatter) {
  const FT_HANDLE handle = openChip();
  fakeFtdiChip().chatter(300, kEndlessUs);
  FakeLineRead received;
  readUntil(handle, received, 50);
  EXPECT_LE(latestStampUs(received), kLongestWaitUs);

  // Calls go on as the chip goes: each answers at once, the first after it FT_IO_ERROR.
  fakeFtdiChip().pullOutAt(fakeFtdiChip().nowUs() + 50 * kLatencyUs);
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  FT_STATUS status = FT_OK;
  while (status == FT_OK && std::chrono::steady_clock::now() < guard) {
    status = FT_ClrRts(handle);
    if (status == FT_OK) noteCall();
  }
  EXPECT_EQ(status, FT_IO_ERROR);
  EXPECT_LE(longestCallUs_, kLongestWaitUs);

  // The reader finds the chip gone at its next read: from then on reads fail too.
  while (received.readWaiting(handle) == FT_OK && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::uint32_t count = 0;
  std::uint32_t modem = 0;
  EXPECT_EQ(received.readWaiting(handle), FT_IO_ERROR);
  EXPECT_EQ(FT_GetQueueStatus(handle, &count), FT_IO_ERROR);
  EXPECT_EQ(ftKeepArrivalTimes(handle), FT_IO_ERROR);
  EXPECT_EQ(FT_Write(handle, "x", 1, &count), FT_IO_ERROR);
  EXPECT_EQ(FT_SetRts(handle), FT_IO_ERROR);
  EXPECT_EQ(FT_GetModemStatus(handle, &modem), FT_IO_ERROR);

  EXPECT_EQ(FT_Close(handle), FT_OK);
  EXPECT_FALSE(fakeFtdiChip().isOpen());
  EXPECT_EQ(fakeFtdiChip().readsWhenClosed(), 0);
  EXPECT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace farnolia
