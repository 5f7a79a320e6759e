#include "platform/ftd2xx.h"
#include "platform/ftdi_backend.h"
#include "platform/clock.h"
#include "platform/ftdi_reader.h"
#include "platform/ftdi_receive_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace farnolia {
namespace {

// The receive side of a USB chip, read by a device's reader thread: the test gives it bytes and
// the time its reader is to stamp them with; a read waits for bytes at most a latency timer's
// 1 ms, as the chip's does, and fails once the chip is pulled out. It notes a read that came
// while another call ran on the device, or after the device was closed.
class FakeChip {
 public:
  void give(std::string_view bytes, std::int64_t stampAt) {
    const std::lock_guard lock(mutex_);
    stamp_ = stampAt;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    cameIn_.notify_all();
  }
  void pullOut() {
    const std::lock_guard lock(mutex_);
    pulledOut_ = true;
    cameIn_.notify_all();
  }
  std::int64_t stamp() const {
    const std::lock_guard lock(mutex_);
    return stamp_;
  }

  int read(std::span<std::uint8_t> chunk) {
    std::unique_lock lock(mutex_);
    ++reads_;
    if (closed_ || inCall_) misuse_ = true;
    cameIn_.wait_for(lock, std::chrono::milliseconds(1),
                     [this] { return pulledOut_ || !pending_.empty(); });
    if (pulledOut_) return -1;
    std::size_t got = 0;
    while (got < chunk.size() && !pending_.empty()) {
      chunk[got++] = pending_.front();
      pending_.pop_front();
    }
    return static_cast<int>(got);
  }
  // Around a call on the device, which runs on the reader's thread.
  void callBegins() {
    const std::lock_guard lock(mutex_);
    inCall_ = true;
  }
  void callEnds() {
    const std::lock_guard lock(mutex_);
    inCall_ = false;
  }
  void closed() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  int reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
  }
  bool misused() const {
    const std::lock_guard lock(mutex_);
    return misuse_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cameIn_;
  std::deque<std::uint8_t> pending_;
  std::int64_t stamp_ = 0;
  bool pulledOut_ = false;
  bool inCall_ = false;
  bool closed_ = false;
  bool misuse_ = false;
  int reads_ = 0;
};

// Waits (on the real clock) until done() holds, as the reader's thread works meanwhile; false
// when it never does.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct FakeBoard {
  std::string serial;
  std::string description;
  std::int32_t comPort;
  // A board behind a chip, read as the USB backend reads it: by a reader thread of its own
  // from the open to the close, every write made on that thread.
  FakeChip* chip = nullptr;
};

// Every call on an open device is written to the shared log as "<port>:<call>(<arguments>)".
class FakeDevice : public FtdiDevice {
 public:
  FakeDevice(const FakeBoard& board, std::vector<std::string>* log, FT_STATUS* closeStatus)
      : board_(board), log_(log), closeStatus_(closeStatus) {
    if (FakeChip* chip = board.chip) {
      reader_ = std::make_unique<FtdiReader>(
          received_, [chip](std::span<std::uint8_t> chunk) { return chip->read(chunk); },
          [chip] { return chip->stamp(); });
    }
  }
  FT_STATUS keepArrivalTimes() override { return note("keepArrivalTimes()"); }
  FT_STATUS readWithArrival(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                            std::span<std::int64_t> cameAfter,
                            std::uint32_t* bytesReturned) override {
    if (reader_) return received_.read(buffer, cameAt, cameAfter, 0, bytesReturned);
    return FtdiDevice::readWithArrival(buffer, cameAt, cameAfter, bytesReturned);
  }
  FT_STATUS heardUntil(std::int64_t* heard) override {
    if (reader_) return received_.heardUntil(heard);
    return FtdiDevice::heardUntil(heard);
  }

  FT_STATUS close() override {
    if (reader_) {
      reader_->stop();
      board_.chip->closed();
    }
    return note("close()", *closeStatus_);
  }
  FT_STATUS read(std::span<std::uint8_t> buffer, std::uint32_t* bytesReturned) override {
    buffer[0] = 'K';
    *bytesReturned = 1;
    return note("read(" + std::to_string(buffer.size()) + ")");
  }
  FT_STATUS write(std::span<const std::uint8_t> bytes, std::uint32_t* bytesWritten) override {
    const auto write = [&] {
      *bytesWritten = static_cast<std::uint32_t>(bytes.size());
      return note("write(" + std::string(bytes.begin(), bytes.end()) + ")");
    };
    if (!reader_) return write();
    return reader_->call([&] {
      board_.chip->callBegins();
      writerThread_ = std::this_thread::get_id();
      const FT_STATUS status = write();
      board_.chip->callEnds();
      return status;
    });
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
    if (reader_) return received_.waiting(rxBytes);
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

  // The thread the last write ran on (with a chip).
  static inline std::thread::id writerThread_;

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
  FtdiReceiveQueue received_;
  std::unique_ptr<FtdiReader> reader_;  // after the queue it fills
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
  // Read by devices' reader threads until TearDown drops the devices.
  FakeChip chip;
  FakeChip another;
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

// A device read as the USB backend reads it, by a reader thread of its own from the open on:
// each byte keeps the time the reader stamped as the chip handed it over, however late the
// program reads; the device's writes run on that thread, never during a read of the chip; and
// once the handle is closed the thread has ended: no read comes after.
TEST_F(FtdiBackendTest, AReaderThreadStampsTheChipsBytesFromTheOpenToTheClose) {
  setFtdiBackend(std::make_unique<FakeBackend>(
      std::vector<FakeBoard>{{"FT0003", "Board C", 5, &chip}}, &log, &closeStatus));
  const FT_HANDLE board = open("FT0003");
  const auto waitingReaches = [board](std::uint32_t count) {
    return eventually([board, count] {
      std::uint32_t waiting = 0;
      return FT_GetQueueStatus(board, &waiting) == FT_OK && waiting == count;
    });
  };
  chip.give("\x01\x01", 13);
  ASSERT_TRUE(waitingReaches(2));
  chip.give("\x02", 115);
  ASSERT_TRUE(waitingReaches(3));
  std::uint32_t written = 0;
  EXPECT_EQ(FT_Write(board, "AB", 2, &written), FT_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_NE(FakeDevice::writerThread_, std::this_thread::get_id());
  chip.give("\x04", 250);  // the time the program reads at: not the time of what came before
  ASSERT_TRUE(waitingReaches(4));
  std::array<std::uint8_t, 8> buffer{};
  std::array<std::int64_t, 8> cameAt{};
  std::uint32_t got = 0;
  ASSERT_EQ(ftReadWithArrival(board, buffer, cameAt, &got), FT_OK);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(std::vector<std::int64_t>(cameAt.begin(), cameAt.begin() + 4),
            (std::vector<std::int64_t>{13, 13, 115, 250}));
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4),
            (std::vector<std::uint8_t>{1, 1, 2, 4}));
  // The reader goes on reading the quiet line: heard up to where its reads begin.
  EXPECT_TRUE(eventually([board] {
    std::int64_t heard = 0;
    return ftHeardUntil(board, &heard) == FT_OK && heard == 250;
  }));
  EXPECT_EQ(FT_Close(board), FT_OK);
  const int readsAtClose = chip.reads();
  chip.give("\x08", 300);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(chip.reads(), readsAtClose);
  EXPECT_FALSE(chip.misused());
  setFtdiBackend(nullptr);
}

// A chip pulled out while its reader waits on it: the reader ends, the program's next calls
// fail with FT_IO_ERROR (its way to find a board lost), a write included, and the handle still
// closes. The same with the backend replaced while the reader waits.
TEST_F(FtdiBackendTest, AChipPulledOutWhileItsReaderWaitsFailsTheNextCallsAndTheHandleCloses) {
  setFtdiBackend(std::make_unique<FakeBackend>(
      std::vector<FakeBoard>{{"FT0003", "Board C", 5, &chip}}, &log, &closeStatus));
  const FT_HANDLE board = open("FT0003");
  chip.give("K", 5);
  ASSERT_TRUE(eventually([this] { return chip.reads() > 2; }));
  chip.pullOut();
  ASSERT_TRUE(eventually([board] {
    std::uint32_t waiting = 9;
    return FT_GetQueueStatus(board, &waiting) == FT_IO_ERROR && waiting == 0;
  }));
  std::array<std::uint8_t, 4> buffer{};
  std::array<std::int64_t, 4> cameAt{};
  std::uint32_t got = 9;
  EXPECT_EQ(ftReadWithArrival(board, buffer, cameAt, &got), FT_IO_ERROR);
  EXPECT_EQ(got, 0u);
  std::uint32_t written = 9;
  EXPECT_EQ(FT_Write(board, "AB", 2, &written), FT_IO_ERROR);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(FT_Close(board), FT_OK);
  EXPECT_FALSE(chip.misused());

  setFtdiBackend(std::make_unique<FakeBackend>(
      std::vector<FakeBoard>{{"FT0004", "Board D", 6, &another}}, &log, &closeStatus));
  open("FT0004");
  ASSERT_TRUE(eventually([this] { return another.reads() > 2; }));
  setFtdiBackend(nullptr);
  const int readsAtClose = another.reads();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(another.reads(), readsAtClose);
  EXPECT_FALSE(another.misused());
}

// What the reader hands over, read back with each byte's times: a byte stamped as its read
// returned may have come as early as the read before returned. Read after a read of nothing,
// that is when the line was heard quiet; read right after other bytes, with the reader's thread
// kept from its core between (a busy computer), it may have come with them, however far apart
// their stamps. The line is heard up to where the last read handed over began.
TEST(FtdiReceiveQueueTest, EachByteMayHaveComeFromTheReadBeforeAndTheLineIsHeardToTheLastRead) {
  struct Read {
    const char* bytes;
    std::int64_t began;
    std::int64_t returnedAt;
  };
  const Read reads[] = {{"A", 10, 11}, {"", 11, 12},   {"", 12, 13},
                        {"B", 13, 14}, {"CD", 14, 15}, {"E", 165, 166}};
  FtdiReceiveQueue queue;
  std::int64_t heard = 0;
  for (const Read& read : reads) {
    const std::string_view bytes(read.bytes);
    queue.handOver({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                   read.began, read.returnedAt);
    ASSERT_EQ(queue.heardUntil(&heard), FT_OK);
    EXPECT_EQ(heard, read.began);
  }
  std::array<std::uint8_t, 8> buffer{};
  std::array<std::int64_t, 8> cameAt{};
  std::array<std::int64_t, 8> cameAfter{};
  std::uint32_t got = 0;
  ASSERT_EQ(queue.read(buffer, cameAt, cameAfter, 0, &got), FT_OK);
  ASSERT_EQ(got, 5u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "ABCDE");
  EXPECT_EQ(std::vector<std::int64_t>(cameAt.begin(), cameAt.begin() + 5),
            (std::vector<std::int64_t>{11, 14, 15, 15, 166}));
  EXPECT_EQ(std::vector<std::int64_t>(cameAfter.begin(), cameAfter.begin() + 5),
            (std::vector<std::int64_t>{10, 13, 14, 14, 15}));
}

}  // namespace
}  // namespace farnolia
