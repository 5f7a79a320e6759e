/*
 * Checks how the FT_ functions answer when the backend behind them has no devices at all. The
 * fixture installs a NoneFtdiBackend before each test, and the tests then reach it only through
 * the free functions. Listing and opening are tested directly. The calls that take a handle sit in
 * one table, which a single test runs against several handles that no successful open produced.
 */
#include "platform/ftd2xx.h"
#include "platform/ftdi_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// Non-zero because the calls are expected to write 0: an output that started at 0 would pass even
// if the call never touched it.
constexpr std::uint32_t notSet = 0xDEADBEEF;

class FtdiNoneBackendTest : public testing::Test {
 protected:
  void SetUp() override { setFtdiBackend(std::make_unique<NoneFtdiBackend>()); }
};

TEST_F(FtdiNoneBackendTest, ListsNoDevices) {
  std::uint32_t count = notSet;
  EXPECT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 0u);

  std::array<char, 50> serial;
  // Filled with spaces so that the terminator checked below must have come from the call.
  serial.fill(' ');
  EXPECT_EQ(FT_ListDevices(0, serial, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
            FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(serial[0], '\0');
}

TEST_F(FtdiNoneBackendTest, OpensNothing) {
  for (std::uint32_t flag : {FT_OPEN_BY_SERIAL_NUMBER, FT_OPEN_BY_DESCRIPTION}) {
    // Starts as a non-empty handle, so the comparison with FT_HANDLE{} shows that a failed open
    // clears it.
    FT_HANDLE handle{42};
    EXPECT_EQ(FT_OpenEx("A1B2C3", flag, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, FT_HANDLE{});
  }
}

struct HandleCall {
  const char* name;
  // Makes the call and returns its status followed by the values of its output arguments.
  std::function<std::vector<std::uint32_t>(FT_HANDLE)> call;
};

// Each lambda relies on braced lists being evaluated left to right: the FT_ call runs first, and
// only then is the output variable copied into the vector. With ordinary function arguments that
// order would not be guaranteed, and notSet could be copied instead.
const HandleCall handleCalls[] = {
    {"Close", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_Close(h)}; }},
    {"Read",
     [](FT_HANDLE h) {
       std::array<std::uint8_t, 17> buffer{};
       std::uint32_t got = notSet;
       return std::vector<std::uint32_t>{FT_Read(h, buffer.data(), 17, &got), got};
     }},
    {"Write",
     [](FT_HANDLE h) {
       std::uint32_t put = notSet;
       return std::vector<std::uint32_t>{FT_Write(h, "ATI3", 4, &put), put};
     }},
    {"SetBaudRate", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_SetBaudRate(h, 256000)}; }},
    {"SetDataCharacteristics",
     [](FT_HANDLE h) {
       return std::vector<std::uint32_t>{
           FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE)};
     }},
    {"SetFlowControl",
     [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_SetFlowControl(h, FT_FLOW_NONE, 17, 19)}; }},
    {"SetTimeouts", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_SetTimeouts(h, 1000, 1000)}; }},
    {"SetDtr", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_SetDtr(h)}; }},
    {"ClrDtr", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_ClrDtr(h)}; }},
    {"SetRts", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_SetRts(h)}; }},
    {"ClrRts", [](FT_HANDLE h) { return std::vector<std::uint32_t>{FT_ClrRts(h)}; }},
    {"GetModemStatus",
     [](FT_HANDLE h) {
       std::uint32_t status = notSet;
       return std::vector<std::uint32_t>{FT_GetModemStatus(h, &status), status};
     }},
    {"GetQueueStatus",
     [](FT_HANDLE h) {
       std::uint32_t waiting = notSet;
       return std::vector<std::uint32_t>{FT_GetQueueStatus(h, &waiting), waiting};
     }},
    {"GetStatus",
     [](FT_HANDLE h) {
       std::uint32_t rx = notSet, tx = notSet, events = notSet;
       return std::vector<std::uint32_t>{FT_GetStatus(h, &rx, &tx, &events), rx, tx, events};
     }},
    {"GetComPortNumber",
     [](FT_HANDLE h) {
       // This output is signed, so it has its own non-zero start. Left untouched, -7 would become
       // 4294967289 in the cast and fail the check for 0. The cast is needed because braces refuse
       // a narrowing conversion.
       std::int32_t port = -7;
       return std::vector<std::uint32_t>{FT_GetComPortNumber(h, &port),
                                         static_cast<std::uint32_t>(port)};
     }},
};

// Handles that were never opened: the empty one, a made-up one, and one that failed to open.
TEST_F(FtdiNoneBackendTest, EveryCallOnAnUnopenedHandleFailsAndClearsItsOutputs) {
  FT_HANDLE failedOpen{};
  FT_OpenEx("A1B2C3", FT_OPEN_BY_SERIAL_NUMBER, &failedOpen);
  for (FT_HANDLE handle : {FT_HANDLE{}, FT_HANDLE{1}, FT_HANDLE{0xFFFFFFFF}, failedOpen}) {
    for (const HandleCall& row : handleCalls) {
      SCOPED_TRACE(row.name);
      const std::vector<std::uint32_t> result = row.call(handle);
      EXPECT_EQ(result[0], FT_INVALID_HANDLE);
      // Starts at 1 because element 0 is the status. Close returns one element, so nothing more is
      // checked; GetStatus returns four, so outputs 1 to 3 are.
      for (std::size_t i = 1; i < result.size(); ++i) EXPECT_EQ(result[i], 0u) << "output " << i;
    }
  }
}

// With no devices, a well-formed request gets FT_DEVICE_NOT_FOUND, so FT_INVALID_PARAMETER here
// shows that the arguments are judged before any device is looked for.
TEST_F(FtdiNoneBackendTest, BadListAndOpenArgumentsAreRefused) {
  std::array<char, 50> buffer{};
  EXPECT_EQ(FT_ListDevices(nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
  std::uint32_t count = notSet;
  EXPECT_EQ(FT_ListDevices(&count, FT_LIST_BY_INDEX), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_ListDevices(0, buffer, FT_OPEN_BY_SERIAL_NUMBER), FT_INVALID_PARAMETER);
  // Serial number and description together are refused, as is neither of them in the last check: a
  // request must pick exactly one.
  EXPECT_EQ(FT_ListDevices(0, buffer,
                           FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER | FT_OPEN_BY_DESCRIPTION),
            FT_INVALID_PARAMETER);
  // An empty span has no room even for the terminator that a failed listing writes.
  EXPECT_EQ(FT_ListDevices(0, std::span<char>{}, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
            FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_OpenEx("A1B2C3", FT_OPEN_BY_SERIAL_NUMBER, nullptr), FT_INVALID_PARAMETER);
  FT_HANDLE handle{};
  EXPECT_EQ(FT_OpenEx("A1B2C3", 0, &handle), FT_INVALID_PARAMETER);
}

}  // namespace
}  // namespace farnolia
