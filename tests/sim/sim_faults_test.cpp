/*
 * Drives the simulated USB adapter and motor board through the FT_* calls and checks what a link
 * would see: devices listed and opened, injected faults, unplugging, bytes outside a frame, and
 * bounded logs. Each install() puts a new machine behind the calls, so handles and fault settings
 * belong to the machine installed last and a handle is opened after installing. Frames go out
 * through sendMotor, which appends the checksum and waits for CTS; answers come back through
 * readBytes or readWaiting. Time is the fake clock's, so elapsed milliseconds can be compared
 * exactly.
 */
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

using SimFaultsTest = SimFixture;

TEST_F(SimFaultsTest, DevicesAreListedAndOpenedBySerialOrDescription) {
  struct Case {
    SimMachineOptions options;
    std::vector<std::string> serials;
  };
  SimMachineOptions displayFirst;
  displayFirst.displayListedFirst = true;
  SimMachineOptions displayOnly;
  displayOnly.withMotor = false;
  SimMachineOptions foreign;
  foreign.withForeignDevice = true;
  SimMachineOptions none;
  none.withMotor = none.withDisplay = false;
  const std::vector<Case> cases = {
      {{}, {"KM240117", "KD240203"}},
      {displayFirst, {"KD240203", "KM240117"}},
      {displayOnly, {"KD240203"}},
      {foreign, {"FT4XK93A", "KM240117", "KD240203"}},
      {none, {}},
  };
  for (const Case& c : cases) {
    install(c.options);
    // Starts at a count no case expects, so a call that left it unwritten would fail the
    // comparison.
    std::uint32_t count = 99;
    ASSERT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
    ASSERT_EQ(count, c.serials.size());
    for (std::uint32_t i = 0; i < count; ++i) {
      char serial[50];
      ASSERT_EQ(FT_ListDevices(i, serial, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
      EXPECT_EQ(std::string(serial), c.serials[i]);
      FT_HANDLE handle{};
      EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
      std::int32_t port = 0;
      EXPECT_EQ(FT_GetComPortNumber(handle, &port), FT_OK);
      // -1 is the driver's answer for a device without a COM port.
      EXPECT_EQ(port, -1);
      // Bus addresses count from 1 while list indexes count from 0: the device at index 0 is
      // sim:1.
      EXPECT_EQ(ftdiBusAddress(handle), "sim:" + std::to_string(i + 1));
      // The first handle is still open, so a second open of the same serial is refused. Neither is
      // closed here; the next case starts on a new machine.
      FT_HANDLE again{};
      EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_OPENED);
    }
    char text[50];
    // An index equal to the count is one past the last device; on the machine without boards this
    // asks for index 0.
    EXPECT_EQ(FT_ListDevices(count, text, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_DEVICE_NOT_FOUND);
  }
  // The last case left a machine without boards, so the default one is put back before opening by
  // description.
  install({});
  FT_HANDLE byDescription{};
  EXPECT_EQ(FT_OpenEx("KESTRAVA DISPLAY", FT_OPEN_BY_DESCRIPTION, &byDescription), FT_OK);
  FT_HANDLE unknown{};
  EXPECT_EQ(FT_OpenEx("NOSUCH", FT_OPEN_BY_SERIAL_NUMBER, &unknown), FT_DEVICE_NOT_FOUND);
}

TEST_F(SimFaultsTest, ForeignDeviceAnswersNoIdentity) {
  SimMachineOptions options;
  options.withForeignDevice = true;
  install(options);
  const FT_HANDLE foreign = open("FT4XK93A");
  ASSERT_TRUE(sendMotor(foreign, "ATI3"));
  // Asks for 17 bytes, the length of the motor board's identity, while ERROR with its line end has
  // only 7.
  EXPECT_EQ(readBytes(foreign, 17), "ERROR\r\n");  // short answer after the read time-out
}

// Each fault, switched on for the motor board, and what the link then sees on the wire.
TEST_F(SimFaultsTest, EachInjectedFaultIsObservable) {
  struct Case {
    const char* name;
    std::function<void(SimFaults&)> inject;
    std::function<void(FT_HANDLE)> check;
  };
  // Some of the lambdas below capture this by reference, so it has to outlive the table.
  const std::string identity = SimMotorBoard::kIdentity;
  const std::vector<Case> cases = {
      {"DTR failure once", [](SimFaults& f) { f.dtrFailures = 1; },
       [](FT_HANDLE h) {
         EXPECT_EQ(FT_SetDtr(h), FT_IO_ERROR);
         EXPECT_EQ(FT_SetDtr(h), FT_OK);
       }},
      {"DTR always failing", [](SimFaults& f) { f.dtrFailures = -1; },
       [](FT_HANDLE h) {
         // A negative count does not run down: the third try fails like the first.
         for (int i = 0; i < 3; ++i) EXPECT_EQ(FT_SetDtr(h), FT_IO_ERROR);
       }},
      {"RTS failure", [](SimFaults& f) { f.rtsFailures = 1; },
       [](FT_HANDLE h) { EXPECT_EQ(FT_SetRts(h), FT_IO_ERROR); }},
      {"write failure", [](SimFaults& f) { f.writeFailures = 1; },
       [&](FT_HANDLE h) {
         // DTR, RTS and CTS all work here and only FT_Write fails, so the board logs no frame and
         // has nothing to answer.
         EXPECT_FALSE(sendMotor(h, "ATI3"));
         EXPECT_EQ(waiting(h), 0u);
         EXPECT_TRUE(machine->motor().frameLog().empty());
       }},
      {"queue failure", [](SimFaults& f) { f.queueFailures = 1; },
       [](FT_HANDLE h) {
         std::uint32_t count = 7;
         EXPECT_EQ(FT_GetQueueStatus(h, &count), FT_IO_ERROR);
         std::uint32_t rx = 0, tx = 0, events = 0;
         EXPECT_EQ(FT_GetStatus(h, &rx, &tx, &events), FT_OK);
       }},
      {"modem failure", [](SimFaults& f) { f.modemFailures = 1; },
       [](FT_HANDLE h) {
         std::uint32_t modem = 0;
         EXPECT_EQ(FT_GetModemStatus(h, &modem), FT_IO_ERROR);
       }},
      {"CTS never", [](SimFaults& f) { f.ctsNever = true; },
       [&](FT_HANDLE h) {
         // sendFrame polls for CTS through 10 s of fake time, then lowers RTS and returns false
         // without writing.
         EXPECT_FALSE(sendMotor(h, "ATI3"));
         EXPECT_TRUE(machine->motor().frameLog().empty());
       }},
      {"silence", [](SimFaults& f) { f.silent = true; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         const std::int64_t before = tickCount();
         EXPECT_EQ(readBytes(h, 17), "");
         EXPECT_EQ(tickCount() - before, 1000);  // the read time-out ran out
         // The command log shows that the board took the frame and only its answer is missing.
         EXPECT_EQ(machine->motor().commandLog().back(), "ATTEN");
       }},
      {"dropped bytes", [](SimFaults& f) { f.dropSentBytes = 2; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         // The first 2 of the 17 bytes are lost. readWaiting asks only for what has arrived, so
         // the short answer costs no time-out.
         EXPECT_EQ(readWaiting(h), identity.substr(2));
       }},
      {"damaged byte sent", [](SimFaults& f) { f.corruptSentByte = 0; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         // The index counts from 0, and the damage is an XOR with 0x55: 'K' is 0x4B and arrives as
         // 0x1E.
         EXPECT_EQ(readWaiting(h), static_cast<char>('K' ^ 0x55) + identity.substr(1));
       }},
      {"doubled byte sent", [](SimFaults& f) { f.doubleSentByte = 3; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         // Byte 3 ends the first part and begins the second, so it appears twice and 18 bytes
         // arrive.
         EXPECT_EQ(readWaiting(h), identity.substr(0, 4) + identity.substr(3));
       }},
      {"damaged byte received", [](SimFaults& f) { f.corruptReceivedByte = 1; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         // Byte 1 of the frame is the T of ATI3, changed after the checksum was computed; the
         // board answers with an X record instead of its identity.
         EXPECT_EQ(readWaiting(h), replyRecord('X', 0, "", ""));
       }},
      {"delayed bytes", [](SimFaults& f) { f.sendDelayMs = 300; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         EXPECT_EQ(waiting(h), 0u);
         // Checks both sides of the limit: nothing after 299 ms, the whole answer after 300.
         sleepMs(299);
         EXPECT_EQ(waiting(h), 0u);
         sleepMs(1);
         EXPECT_EQ(waiting(h), 17u);
       }},
      {"delayed bytes within the read", [](SimFaults& f) { f.sendDelayMs = 300; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "ATI3"));
         const std::int64_t before = tickCount();
         EXPECT_EQ(readBytes(h, 17), identity);
         // The read returns as soon as the last byte is in, at 300 ms, and does not use up its
         // 1000 ms time-out.
         EXPECT_EQ(tickCount() - before, 300);
       }},
      {"record split in two",
       [](SimFaults& f) {
         f.splitAnswerAt = 10;
         f.splitDelayMs = 900;
       },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "RP"));
         // The record has 17 bytes: 10 arrive at once and the other 7 after 900 ms.
         EXPECT_EQ(waiting(h), 10u);
         sleepMs(900);
         EXPECT_EQ(readWaiting(h), replyRecord('E', 0, "0", "0"));
       }},
      {"partial record", [](SimFaults& f) { f.partialAnswerBytes = 10; },
       [&](FT_HANDLE h) {
         ASSERT_TRUE(sendMotor(h, "RP"));
         EXPECT_EQ(waiting(h), 10u);
         ASSERT_TRUE(sendMotor(h, "RP"));
         // The 10 bytes of the cut record were not read and still wait, followed by 17 new ones.
         EXPECT_EQ(waiting(h), 27u);  // the next record comes whole
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install({});
    const FT_HANDLE motor = openMotor();
    // The fault is set after the handle is open, so opening runs without it and a failure meant to
    // happen once is still unspent when the check begins. The new machine keeps faults of earlier
    // cases out.
    c.inject(machine->motor().faults());
    c.check(motor);
  }
}

TEST_F(SimFaultsTest, UnpluggingFailsTheOpenHandleUntilReopened) {
  const FT_HANDLE motor = openMotor();
  machine->motor().unplug();
  std::uint32_t count = 0;
  ASSERT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
  // Only the display board is left in the list.
  EXPECT_EQ(count, 1u);
  std::uint32_t value = 0;
  EXPECT_EQ(FT_GetQueueStatus(motor, &value), FT_IO_ERROR);
  EXPECT_EQ(FT_SetDtr(motor), FT_IO_ERROR);
  // This is ATI3 with its checksum: 65 + 84 + 73 + 51 = 273, modulo 256 is 17, padded to three
  // characters.
  EXPECT_EQ(FT_Write(motor, "ATI317 ", 7, &value), FT_IO_ERROR);
  FT_HANDLE reopened{};
  EXPECT_EQ(FT_OpenEx(machine->motor().serialNumber(), FT_OPEN_BY_SERIAL_NUMBER, &reopened),
            FT_DEVICE_NOT_FOUND);
  machine->motor().replug();
  EXPECT_EQ(FT_SetDtr(motor), FT_IO_ERROR);  // the old handle stays dead
  // A dead handle can still be closed, though its other calls fail; talking to the board again
  // takes a new handle.
  EXPECT_EQ(FT_Close(motor), FT_OK);
  reopened = openMotor();
  ASSERT_TRUE(sendMotor(reopened, "ATI3"));
  EXPECT_EQ(readWaiting(reopened), SimMotorBoard::kIdentity);
}

TEST_F(SimFaultsTest, BytesOutsideAFrameAreStray) {
  const FT_HANDLE motor = openMotor();
  std::uint32_t written = 0;
  // Written directly, without sendFrame, so RTS was never raised. The adapter accepts all 7 bytes,
  // but the board logs them as stray and does not answer.
  ASSERT_EQ(FT_Write(motor, "ATI317 ", 7, &written), FT_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(waiting(motor), 0u);
  EXPECT_EQ(machine->motor().eventLog().back(), "stray bytes while RTS is low: ATI317 ");
}

TEST_F(SimFaultsTest, LogsKeepTheirLatestLinesWithinBounds) {
  const FT_HANDLE motor = openMotor();
  // More lines than the upper bound checked below, so the test passes only if the board has
  // discarded old ones.
  const std::size_t writes = 2 * SimBoard::kLogLines + 5;
  for (std::size_t i = 0; i < writes; ++i) {
    // Each write carries its own number, which lets the last log line prove that the newest
    // entries are the ones kept.
    const std::string bytes = std::to_string(i);
    std::uint32_t written = 0;
    ASSERT_EQ(FT_Write(motor, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written),
              FT_OK);
  }
  const auto& events = machine->motor().eventLog();
  EXPECT_GE(events.size(), SimBoard::kLogLines);
  EXPECT_LE(events.size(), 2 * SimBoard::kLogLines);
  EXPECT_EQ(events.back(), "stray bytes while RTS is low: " + std::to_string(writes - 1));
  machine->motor().setLogging(false);
  machine->motor().clearLogs();
  // The frame still goes through with logging off; only the records of it are missing.
  ASSERT_TRUE(sendMotor(motor, "ATI3"));
  EXPECT_TRUE(machine->motor().frameLog().empty());
  EXPECT_TRUE(machine->motor().commandLog().empty());
}

}  // namespace
}  // namespace farnolia
