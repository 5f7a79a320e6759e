#pragma once

// A simulated machine behind the FT_* calls on the fake clock, and the few link steps the
// tests need to talk to it byte for byte (the real link logic lives elsewhere).

#include "platform/ftd2xx.h"
#include "sim/sim_boards.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace farnolia {

class SimFixture : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    install({});
  }
  void TearDown() override {
    setFtdiBackend(nullptr);
    FakeClockTest::TearDown();
  }

  void install(SimMachineOptions options) {
    machine = std::make_shared<SimMachine>(options);
    installSimBackend(machine);
  }

  FT_HANDLE open(const std::string& serial) {
    FT_HANDLE handle{};
    EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK) << serial;
    FT_SetTimeouts(handle, 1000, 1000);
    return handle;
  }
  FT_HANDLE openMotor() { return open(machine->motor().serialNumber()); }
  FT_HANDLE openDisplay() { return open(machine->display().serialNumber()); }

  static bool ctsSet(FT_HANDLE handle) {
    std::uint32_t modem = 0;
    return FT_GetModemStatus(handle, &modem) == FT_OK && (modem & FT_MODEM_STATUS_CTS);
  }

  // One frame under the handshake: DTR and RTS up, wait (up to 10 s) for CTS, write, RTS
  // down. False when CTS did not come; then nothing was written.
  static bool sendFrame(FT_HANDLE handle, const std::string& bytes) {
    if (FT_SetDtr(handle) != FT_OK || FT_SetRts(handle) != FT_OK) return false;
    const std::int64_t giveUp = tickCount() + 10000;
    while (!ctsSet(handle)) {
      if (tickCount() >= giveUp) {
        FT_ClrRts(handle);
        return false;
      }
      sleepMs(1);
    }
    std::uint32_t written = 0;
    const FT_STATUS status =
        FT_Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
    FT_ClrRts(handle);
    return status == FT_OK && written == bytes.size();
  }

  // The text followed by its checksum field: the sum of its bytes modulo 256 in decimal,
  // blank-padded to three characters.
  static std::string withChecksum(const std::string& text) {
    unsigned sum = 0;
    for (char c : text) sum += static_cast<unsigned char>(c);
    std::string field = std::to_string(sum % 256);
    field.resize(3, ' ');
    return text + field;
  }

  static bool sendMotor(FT_HANDLE handle, const std::string& text) {
    return sendFrame(handle, withChecksum(text));
  }

  static std::uint32_t waiting(FT_HANDLE handle) {
    std::uint32_t count = 0;
    EXPECT_EQ(FT_GetQueueStatus(handle, &count), FT_OK);
    return count;
  }

  // Reads up to count bytes (waiting the read time-out for missing ones).
  static std::string readBytes(FT_HANDLE handle, std::uint32_t count) {
    std::string bytes(count, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(FT_Read(handle, bytes.data(), count, &got), FT_OK);
    bytes.resize(got);
    return bytes;
  }
  static std::string readWaiting(FT_HANDLE handle) { return readBytes(handle, waiting(handle)); }

  // A move as the link writes it: "MA"/"MR", X and Y left-justified in 7, two speed letters.
  static std::string move(const char* code, long x, long y, const std::string& letters = "DD") {
    std::string xs = std::to_string(x);
    std::string ys = std::to_string(y);
    xs.resize(7, ' ');
    ys.resize(7, ' ');
    return code + xs + ys + letters;
  }

  std::shared_ptr<SimMachine> machine;
};

}  // namespace farnolia
