// The USB backend's device reader over the fake libftdi1's chip (support/fake_libftdi.h) in real
// time, its line chattering for 3 s: how long a call on the device waits (a write, RTS off and
// on, the modem lines: what the machine link does around each read), and how long after a byte
// came on the line the reader stamps it. The library's read goes on while each 1 ms packet
// brings bytes; the reader must hold neither a call nor a byte behind it.
//
// Fails where a call or a byte waited over two latency periods (2 ms) and a margin of 198 ms for
// the scheduling of the two threads (the caller's and the reader's, each woken from a sleep or
// a condition variable): the short form runs with the tests, under the sanitizers on a loaded
// 2-core machine, and even an optimised build on a machine loaded twice over has held a woken
// thread 80 ms. A read held open by the chatter holds them for the whole of it (1 s in the short
// form, 3 s in the full one). The tests (tests/platform_usb) hold the reader to the two latency
// periods themselves, in the chip's own time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ftd2xx.h"
#include "platform/ftdi_backend.h"
#include "platform/ftdi_usb_backend.h"
#include "support/bench_short.h"
#include "support/fake_libftdi.h"

namespace {

using namespace farnolia;
using bench::fakeFtdiChip;

constexpr double kBoundMs = 2 * 1.0 + 198;
const std::int64_t kChatterUs = bench::fullOrShort<std::int64_t>(3'000'000, 1'000'000);

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The calls of one round, each one's wait (ms) added to waits.
void roundOfCalls(FT_HANDLE handle, std::uint8_t value, std::vector<double>& waits,
                  FT_STATUS* status) {
  const auto timed = [&](auto call) {
    const auto start = std::chrono::steady_clock::now();
    const FT_STATUS answer = call();
    waits.push_back(msSince(start));
    if (answer != FT_OK) *status = answer;
  };
  std::uint32_t written = 0;
  std::uint32_t modem = 0;
  timed([&] { return FT_Write(handle, &value, 1, &written); });
  timed([&] { return FT_ClrRts(handle); });
  timed([&] { return FT_SetRts(handle); });
  timed([&] { return FT_GetModemStatus(handle, &modem); });
}

// The wait that `share` of the waits do not pass.
double quantile(std::vector<double> waits, double share) {
  if (waits.empty()) return 0;
  const auto at = waits.begin() +
                  static_cast<std::ptrdiff_t>(share * static_cast<double>(waits.size() - 1));
  std::nth_element(waits.begin(), at, waits.end());
  return *at;
}

void BM_ReaderUnderChatter(benchmark::State& state) {
  const std::int64_t periodUs = state.range(0);
  fakeFtdiChip().reset(bench::FakeChipClock::realTime);
  setFtdiBackend(std::make_unique<UsbFtdiBackend>([] { return fakeFtdiChip().nowUs(); }));
  FT_HANDLE handle{};
  if (FT_OpenEx(bench::FakeFtdiChip::kSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle) != FT_OK) {
    state.SkipWithError("the fake chip did not open");
    setFtdiBackend(nullptr);
    return;
  }
  std::vector<double> waits;
  FT_STATUS status = FT_OK;
  bench::FakeLineRead received;
  for (auto _ : state) {
    fakeFtdiChip().chatter(periodUs, kChatterUs);
    const std::int64_t chatterEnds = fakeFtdiChip().nowUs() + kChatterUs;
    while (fakeFtdiChip().nowUs() < chatterEnds && status == FT_OK) {
      roundOfCalls(handle, static_cast<std::uint8_t>(waits.size()), waits, &status);
      if (received.readWaiting(handle) != FT_OK) status = FT_IO_ERROR;
    }
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.values.size() < fakeFtdiChip().line().size() &&
           std::chrono::steady_clock::now() < guard && received.readWaiting(handle) == FT_OK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const auto line = fakeFtdiChip().line();
  const auto latestStampUs = received.latestStampUs(line);
  const double longestCallMs = quantile(waits, 1);
  state.counters["longest_call_wait_ms"] = longestCallMs;
  state.counters["call_wait_p99_ms"] = quantile(waits, 0.99);
  state.counters["longest_byte_to_stamp_ms"] =
      static_cast<double>(latestStampUs.value_or(-1)) / 1000;
  state.counters["calls"] = static_cast<double>(waits.size());
  state.counters["bytes"] = static_cast<double>(received.values.size());
  FT_Close(handle);
  setFtdiBackend(nullptr);

  // Kept until the report is printed, whichever way the library holds the text.
  static std::string failure;
  failure.clear();
  if (status != FT_OK) {
    failure = "a call on the device failed";
  } else if (!latestStampUs || received.values.size() != line.size()) {
    failure = "the bytes read are not all of the line's, in order";
  } else if (longestCallMs > kBoundMs || static_cast<double>(*latestStampUs) / 1000 > kBoundMs) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "over %.0f ms: a call waited %.1f ms behind a read, a byte was stamped %.1f ms "
                  "after it came",
                  kBoundMs, longestCallMs, static_cast<double>(*latestStampUs) / 1000);
    failure = text;
  }
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_ReaderUnderChatter)
    ->ArgName("us_a_byte")
    ->Arg(300)
    ->Arg(500)
    ->Arg(900)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
