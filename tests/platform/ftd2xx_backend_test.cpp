#include "platform/ftd2xx.h"
#include "platform/ftdi_backend.h"
#include "platform/clock.h"
#include "platform/ftdi_receive_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// The receive side of a USB chip that keeps no times: bytes reach it at given times (the fake
// clock) and a fetch takes those that have; unplugged, a fetch fails.
struct FakeChip {
  struct Byte {
    std::uint8_t value;
    std::int64_t readyAt;
  };
  std::deque<Byte> bytes;
  bool unplugged = false;
  int fetches = 0;

  int fetch(std::span<std::uint8_t> chunk) {
    ++fetches;
    if (unplugged) return -1;
    std::size_t got = 0;
    while (got < chunk.size() && !bytes.empty() && bytes.front().readyAt <= tickCount()) {
      chunk[got++] = bytes.front().value;
      bytes.pop_front();
    }
    return static_cast<int>(got);
  }
};

struct FakeBoard {
  std::string serial;
  std::string description;
  std::int32_t comPort;
  // A board behind a chip: its bytes are read through a receive queue that fetches every
  // fetchPeriodMs, as the USB backend reads them.
  FakeChip* chip = nullptr;
  std::int64_t fetchPeriodMs = kReceiveFetchPeriodMs;
};

// Every call on an open device is written to the shared log as "<port>:<call>(<arguments>)".
class FakeDevice : public FtdiDevice {
 public:
  FakeDevice(const FakeBoard& board, std::vector<std::string>* log, FT_STATUS* closeStatus)
      : board_(board), log_(log), closeStatus_(closeStatus) {
    if (FakeChip* chip = board.chip) {
      received_ = std::make_unique<FtdiReceiveQueue>(
          [chip](std::span<std::uint8_t> chunk) { return chip->fetch(chunk); },
          board.fetchPeriodMs);
    }
  }
  FT_STATUS keepArrivalTimes() override {
    if (received_) received_->fetchOnItsOwn();
    return note("keepArrivalTimes()");
  }
  FT_STATUS readWithArrival(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                            std::uint32_t* bytesReturned) override {
    if (received_) return received_->read(buffer, cameAt, 0, bytesReturned);
    return FtdiDevice::readWithArrival(buffer, cameAt, bytesReturned);
  }

  FT_STATUS close() override { return note("close()", *closeStatus_); }
  FT_STATUS read(std::span<std::uint8_t> buffer, std::uint32_t* bytesReturned) override {
    buffer[0] = 'K';
    *bytesReturned = 1;
    return note("read(" + std::to_string(buffer.size()) + ")");
  }
  FT_STATUS write(std::span<const std::uint8_t> bytes, std::uint32_t* bytesWritten) override {
    *bytesWritten = static_cast<std::uint32_t>(bytes.size());
    return note("write(" + std::string(bytes.begin(), bytes.end()) + ")");
  }
  FT_STATUS setBaudRate(std::uint32_t baudRate) override {
    return note("setBaudRate(" + std::to_string(baudRate) + ")");
  }
  FT_STATUS setDataCharacteristics(std::uint8_t bits, std::uint8_t stop, std::uint8_t parity) override {
    return note("setDataCharacteristics(" + numbers({bits, stop, parity}) + ")");
  }
  FT_STATUS setFlowControl(std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) override {
    return note("setFlowControl(" + numbers({flow, xon, xoff}) + ")");
  }
  FT_STATUS setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
    return note("setTimeouts(" + numbers({readMs, writeMs}) + ")");
  }
  FT_STATUS setDtr(bool on) override { return note(on ? "setDtr(1)" : "setDtr(0)"); }
  FT_STATUS setRts(bool on) override { return note(on ? "setRts(1)" : "setRts(0)"); }
  FT_STATUS getModemStatus(std::uint32_t* status) override {
    *status = FT_MODEM_STATUS_CTS;
    return note("getModemStatus()");
  }
  FT_STATUS getQueueStatus(std::uint32_t* rxBytes) override {
    if (received_) return received_->waiting(rxBytes);
    *rxBytes = 17;
    return note("getQueueStatus()");
  }
  FT_STATUS getStatus(std::uint32_t* rx, std::uint32_t* tx, std::uint32_t* events) override {
    *rx = 2;
    *tx = 3;
    *events = 0;
    return note("getStatus()");
  }
  FT_STATUS getComPortNumber(std::int32_t* port) override {
    *port = board_.comPort;
    return note("getComPortNumber()");
  }

 private:
  static std::string numbers(std::initializer_list<std::uint32_t> values) {
    std::string text;
    for (std::uint32_t value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
  }
  FT_STATUS note(const std::string& call, FT_STATUS status = FT_OK) {
    log_->push_back(std::to_string(board_.comPort) + ":" + call);
    return status;
  }

  FakeBoard board_;
  std::vector<std::string>* log_;
  FT_STATUS* closeStatus_;
  std::unique_ptr<FtdiReceiveQueue> received_;
};

class FakeBackend : public FtdiBackend {
 public:
  FakeBackend(std::vector<FakeBoard> boards, std::vector<std::string>* log, FT_STATUS* closeStatus)
      : boards_(std::move(boards)), log_(log), closeStatus_(closeStatus) {}

  FT_STATUS deviceCount(std::uint32_t* count) override {
    *count = static_cast<std::uint32_t>(boards_.size());
    return FT_OK;
  }
  FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) override {
    if (index >= boards_.size()) return FT_DEVICE_NOT_FOUND;
    *text = key == FtdiDeviceKey::serialNumber ? boards_[index].serial : boards_[index].description;
    return FT_OK;
  }
  FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                 std::unique_ptr<FtdiDevice>* device) override {
    for (const FakeBoard& board : boards_) {
      if (text == (key == FtdiDeviceKey::serialNumber ? board.serial : board.description)) {
        *device = std::make_unique<FakeDevice>(board, log_, closeStatus_);
        return FT_OK;
      }
    }
    return FT_DEVICE_NOT_FOUND;
  }

 private:
  std::vector<FakeBoard> boards_;
  std::vector<std::string>* log_;
  FT_STATUS* closeStatus_;
};

class FtdiBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    setFtdiBackend(std::make_unique<FakeBackend>(
        std::vector<FakeBoard>{{"FT0001", "Board A", 3}, {"FT0002", "Board B", 4}}, &log,
        &closeStatus));
  }
  void TearDown() override { setFtdiBackend(nullptr); }

  FT_HANDLE open(const char* serial) {
    FT_HANDLE handle{};
    EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    return handle;
  }

  std::vector<std::string> log;
  FT_STATUS closeStatus = FT_OK;
};

TEST_F(FtdiBackendTest, ListsAndOpensDevicesBySerialNumberOrDescription) {
  std::uint32_t count = 0;
  ASSERT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 2u);

  struct Row {
    std::uint32_t flag;
    const char* text;
  };
  for (const Row& row : {Row{FT_OPEN_BY_SERIAL_NUMBER, "FT0002"}, Row{FT_OPEN_BY_DESCRIPTION, "Board B"}}) {
    std::array<char, 50> buffer;
    buffer.fill(' ');
    ASSERT_EQ(FT_ListDevices(1, buffer, FT_LIST_BY_INDEX | row.flag), FT_OK);
    EXPECT_STREQ(buffer.data(), row.text);

    FT_HANDLE handle{};
    ASSERT_EQ(FT_OpenEx(buffer.data(), row.flag, &handle), FT_OK);
    std::int32_t port = 0;
    EXPECT_EQ(FT_GetComPortNumber(handle, &port), FT_OK);
    EXPECT_EQ(port, 4);
    EXPECT_EQ(FT_Close(handle), FT_OK);
  }

  std::array<char, 50> buffer{};
  EXPECT_EQ(FT_ListDevices(2, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
            FT_DEVICE_NOT_FOUND);
  FT_HANDLE handle{};
  EXPECT_EQ(FT_OpenEx("Board B", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(FT_OpenEx("", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
}

TEST_F(FtdiBackendTest, ListedTextThatDoesNotFitLeavesTheBufferEmpty) {
  std::array<char, 7> exact;  // "Board A" needs 8 with its NUL
  exact.fill('x');
  EXPECT_EQ(FT_ListDevices(0, exact, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
            FT_INVALID_PARAMETER);
  EXPECT_EQ(exact[0], '\0');

  std::array<char, 8> fits;
  EXPECT_EQ(FT_ListDevices(0, fits, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION), FT_OK);
  EXPECT_STREQ(fits.data(), "Board A");
}

TEST_F(FtdiBackendTest, EachCallReachesTheDeviceOfItsHandle) {
  const FT_HANDLE boardA = open("FT0001");
  const FT_HANDLE boardB = open("FT0002");
  ASSERT_NE(boardA, boardB);

  std::array<std::uint8_t, 64> buffer{};
  std::uint32_t n = 0, tx = 0, events = 0;
  struct Row {
    std::function<FT_STATUS()> call;
    const char* logged;
  };
  const Row rows[] = {
      {[&] { return FT_SetBaudRate(boardB, 256000); }, "4:setBaudRate(256000)"},
      {[&] { return FT_SetDataCharacteristics(boardA, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); },
       "3:setDataCharacteristics(8,1,0)"},
      {[&] { return FT_SetFlowControl(boardA, FT_FLOW_XON_XOFF, 17, 19); }, "3:setFlowControl(1024,17,19)"},
      {[&] { return FT_SetTimeouts(boardB, 1000, 500); }, "4:setTimeouts(1000,500)"},
      {[&] { return FT_SetDtr(boardA); }, "3:setDtr(1)"},
      {[&] { return FT_ClrDtr(boardA); }, "3:setDtr(0)"},
      {[&] { return FT_SetRts(boardB); }, "4:setRts(1)"},
      {[&] { return FT_ClrRts(boardB); }, "4:setRts(0)"},
      {[&] { return FT_Write(boardA, "ATI3", 4, &n); }, "3:write(ATI3)"},
      {[&] { return FT_Read(boardB, buffer.data(), 17, &n); }, "4:read(17)"},
      {[&] { return FT_GetModemStatus(boardA, &n); }, "3:getModemStatus()"},
      {[&] { return FT_GetQueueStatus(boardB, &n); }, "4:getQueueStatus()"},
      {[&] { return FT_GetStatus(boardA, &n, &tx, &events); }, "3:getStatus()"},
      {[&] { return ftKeepArrivalTimes(boardB); }, "4:keepArrivalTimes()"},
  };
  for (const Row& row : rows) {
    log.clear();
    EXPECT_EQ(row.call(), FT_OK);
    EXPECT_EQ(log, std::vector<std::string>{row.logged});
  }
}

TEST_F(FtdiBackendTest, OutputsComeBackFromTheDevice) {
  const FT_HANDLE board = open("FT0001");
  std::array<std::uint8_t, 4> buffer{};
  std::uint32_t got = 0, rx = 0, tx = 0, events = 9, modem = 0, waiting = 0;
  EXPECT_EQ(FT_Read(board, buffer.data(), 4, &got), FT_OK);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buffer[0], 'K');
  EXPECT_EQ(FT_GetStatus(board, &rx, &tx, &events), FT_OK);
  EXPECT_EQ(std::vector<std::uint32_t>({rx, tx, events}), std::vector<std::uint32_t>({2, 3, 0}));
  EXPECT_EQ(FT_GetModemStatus(board, &modem), FT_OK);
  EXPECT_EQ(modem, FT_MODEM_STATUS_CTS);
  EXPECT_EQ(FT_GetQueueStatus(board, &waiting), FT_OK);
  EXPECT_EQ(waiting, 17u);
  // A device that keeps no times of its own: the bytes came by the read that took them.
  std::array<std::int64_t, 4> cameAt{};
  const std::int64_t before = tickCount();
  EXPECT_EQ(ftReadWithArrival(board, buffer, cameAt, &got), FT_OK);
  EXPECT_EQ(got, 1u);
  EXPECT_GE(cameAt[0], before);
  EXPECT_LE(cameAt[0], tickCount());
}

TEST_F(FtdiBackendTest, MissingOutputOrBufferIsRefusedBeforeTheDevice) {
  const FT_HANDLE board = open("FT0001");
  std::uint32_t n = 0;
  EXPECT_EQ(FT_Read(board, nullptr, 17, &n), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_Write(board, nullptr, 4, &n), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_GetQueueStatus(board, nullptr), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_GetStatus(board, &n, nullptr, &n), FT_INVALID_PARAMETER);
  std::array<std::uint8_t, 17> bytes{};
  std::array<std::int64_t, 4> tooFewTimes{};
  EXPECT_EQ(ftReadWithArrival(board, bytes, tooFewTimes, &n), FT_INVALID_PARAMETER);
  EXPECT_TRUE(log.empty());
}

TEST_F(FtdiBackendTest, ClosedHandleStaysInvalidAndIsNotReused) {
  const FT_HANDLE first = open("FT0001");
  ASSERT_EQ(FT_Close(first), FT_OK);
  EXPECT_EQ(FT_Close(first), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_SetDtr(first), FT_INVALID_HANDLE);

  const FT_HANDLE second = open("FT0001");
  EXPECT_NE(second, first);
  EXPECT_EQ(FT_SetDtr(first), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_SetDtr(second), FT_OK);
}

TEST_F(FtdiBackendTest, FailedCloseKeepsTheHandleForAnotherTry) {
  const FT_HANDLE board = open("FT0001");
  closeStatus = FT_IO_ERROR;
  EXPECT_EQ(FT_Close(board), FT_IO_ERROR);
  EXPECT_EQ(FT_SetDtr(board), FT_OK);
  closeStatus = FT_OK;
  EXPECT_EQ(FT_Close(board), FT_OK);
  EXPECT_EQ(FT_SetDtr(board), FT_INVALID_HANDLE);
}

TEST_F(FtdiBackendTest, ReplacingTheBackendClosesOpenDevices) {
  const FT_HANDLE boardA = open("FT0001");
  const FT_HANDLE boardB = open("FT0002");
  log.clear();
  setFtdiBackend(std::make_unique<NoneFtdiBackend>());
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"3:close()", "4:close()"}));
  EXPECT_EQ(FT_SetDtr(boardA), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_Close(boardB), FT_INVALID_HANDLE);
}

// A device whose chip keeps no times, read as the USB backend reads it: each byte is timed by
// the fetch that found it, and the fetches run on the clock on their own, so a byte's time is
// within a fetch period of when it reached the chip however late the program reads. Fetched
// only when read, as before, every byte of a read had the read's time.
TEST_F(FtdiBackendTest, AChipsBytesAreTimedByTheFetchThatFoundThemAndTheFetchesRunOnTheirOwn) {
  struct Row {
    const char* name;
    std::int64_t fetchPeriodMs;
    std::int64_t readAt;  // ms after the device opened, as the times below
    std::vector<std::int64_t> readyAt;
    std::vector<std::int64_t> timed;
  };
  const Row rows[] = {
      {"fetched every 2 ms, read at 250 ms", kReceiveFetchPeriodMs, 250,
       {13, 13, 14, 115, 115}, {14, 14, 14, 116, 116}},
      {"fetched every 2 ms, read at once", kReceiveFetchPeriodMs, 115, {113, 115}, {114, 115}},
      {"fetched only when read, read at 250 ms", 0, 250, {13, 13, 14, 115, 115},
       {250, 250, 250, 250, 250}},
  };
  useFakeClock(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeChip chip;
    setFtdiBackend(std::make_unique<FakeBackend>(
        std::vector<FakeBoard>{{"FT0003", "Board C", 5, &chip, row.fetchPeriodMs}}, &log,
        &closeStatus));
    const FT_HANDLE board = open("FT0003");
    ASSERT_EQ(ftKeepArrivalTimes(board), FT_OK);
    const std::int64_t openedAt = tickCount();
    for (std::int64_t at : row.readyAt) chip.bytes.push_back({'K', openedAt + at});
    advanceFakeClock(row.readAt);
    std::array<std::uint8_t, 8> buffer{};
    std::array<std::int64_t, 8> cameAt{};
    std::uint32_t got = 0;
    ASSERT_EQ(ftReadWithArrival(board, buffer, cameAt, &got), FT_OK);
    std::vector<std::int64_t> timed;
    for (std::uint32_t i = 0; i < got; ++i) timed.push_back(cameAt[i] - openedAt);
    EXPECT_EQ(timed, row.timed);
    setFtdiBackend(nullptr);  // before the chip goes
  }
  useFakeClock(false);
}

// A chip gone (unplugged) while the queue fetches on its own: the fetch on the clock stops and
// nothing leaves the timer; the program's next calls fail with FT_IO_ERROR (its way to find a
// board lost) and the handle still closes.
TEST_F(FtdiBackendTest, AChipGoneWhileFetchingOnItsOwnFailsTheNextCallsAndTheHandleCloses) {
  useFakeClock(true);
  FakeChip chip;
  setFtdiBackend(std::make_unique<FakeBackend>(
      std::vector<FakeBoard>{{"FT0003", "Board C", 5, &chip}}, &log, &closeStatus));
  const FT_HANDLE board = open("FT0003");
  ASSERT_EQ(ftKeepArrivalTimes(board), FT_OK);
  chip.bytes.push_back({'K', tickCount() + 5});
  advanceFakeClock(10);
  chip.unplugged = true;
  advanceFakeClock(10);
  const int fetchesWhenGone = chip.fetches;
  advanceFakeClock(100);
  EXPECT_EQ(chip.fetches, fetchesWhenGone);
  std::uint32_t waiting = 9;
  EXPECT_EQ(FT_GetQueueStatus(board, &waiting), FT_IO_ERROR);
  EXPECT_EQ(waiting, 0u);
  std::array<std::uint8_t, 4> buffer{};
  std::array<std::int64_t, 4> cameAt{};
  std::uint32_t got = 9;
  EXPECT_EQ(ftReadWithArrival(board, buffer, cameAt, &got), FT_IO_ERROR);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(FT_Close(board), FT_OK);
  setFtdiBackend(nullptr);
  useFakeClock(false);
}

}  // namespace
}  // namespace farnolia
