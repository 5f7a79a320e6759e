/*
 * Lets the FT_* calls run against simulated boards. SimFtdiBackend finds a plugged-in board of the
 * SimMachine by serial number or description and wraps it in a SimFtdiDevice, which turns driver
 * calls into link calls on that board. With timedByReader set, received bytes take a longer way:
 * SimChipReader takes them from the board and hands them to an FtdiReceiveQueue, and calls meant
 * for the chip first wait for the open read. No thread runs here; the reader catches up with the
 * clock inside readUp, the callback given to the queue.
 */
#include "sim/sim_boards.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "platform/clock.h"
#include "platform/ftdi_reader.h"
#include "platform/ftdi_receive_queue.h"
#include "sim/sim_chip_reader.h"

namespace farnolia {

namespace {

// The reader thread's waits for a core on a busy computer (SimLinkTiming::readerStallOneIn).
SimChipReader::Stall readerStalls(const SimLinkTiming& timing) {
  // Zero or less in either setting gives an empty Stall, which also keeps a zero divisor out of
  // the modulos below.
  if (timing.readerStallOneIn <= 0 || timing.readerStallMs <= 0) return {};
  // Shared, so that copies of the returned callable go on drawing from one sequence. The same
  // latencySeed repeats the same stalls.
  auto draws = std::make_shared<std::mt19937_64>(timing.latencySeed ^ 0x5eedULL);
  return [draws, oneIn = timing.readerStallOneIn, longest = timing.readerStallMs] {
    // With oneIn 4, about one call in four gets past this line; with longest 20 it then returns 1
    // to 20. Both returns must be int64_t for the lambda's type to be deduced.
    if ((*draws)() % static_cast<std::uint64_t>(oneIn) != 0) return std::int64_t{0};
    return 1 + static_cast<std::int64_t>((*draws)() % static_cast<std::uint64_t>(longest));
  };
}

// One open simulated device. Once its board is unplugged every call fails with FT_IO_ERROR,
// as a removed USB device does, until the handle is closed.
class SimFtdiDevice final : public FtdiDevice {
 public:
  SimFtdiDevice(std::shared_ptr<SimBoard> board, std::string busAddress)
      : board_(std::move(board)),
        generation_(board_->plugGeneration()),
        busAddress_(std::move(busAddress)) {}
  // After close(), connected() is false, so the link is not closed twice; nor does a handle from
  // an earlier plugging close the link of a later one.
  ~SimFtdiDevice() override {
    if (connected()) board_->linkClose();
  }

  // As the USB backend's, the close waits for the reader's read to return.
  FT_STATUS close() override {
    if (connected()) waitForTheReader();
    // Asked again because time passes in the wait above. Closing a dead or already closed handle
    // still returns FT_OK.
    if (connected()) board_->linkClose();
    closed_ = true;
    return FT_OK;
  }
  FT_STATUS read(std::span<std::uint8_t> buffer, std::uint32_t* bytesReturned) override {
    return readWithArrival(buffer, {}, {}, bytesReturned);
  }
  FT_STATUS readWithArrival(std::span<std::uint8_t> buffer, std::span<std::int64_t> cameAt,
                            std::span<std::int64_t> cameAfter,
                            std::uint32_t* bytesReturned) override {
    if (!connected()) return FT_IO_ERROR;
    if (FtdiReceiveQueue* received = readerQueue()) {
      return received->read(buffer, cameAt, cameAfter, readTimeoutMs_, bytesReturned);
    }
    // Each byte is timed as it became readable: exactly.
    const FT_STATUS status = board_->linkRead(buffer, bytesReturned, readTimeoutMs_, cameAt);
    // Copies no more times than there are bytes read or room in either span: 10 bytes with room
    // for 8 and 4 times copy 4.
    const std::size_t timed = std::min<std::size_t>(*bytesReturned, cameAfter.size());
    std::copy_n(cameAt.begin(), std::min(timed, cameAt.size()), cameAfter.begin());
    return status;
  }
  FT_STATUS heardUntil(std::int64_t* heard) override {
    if (!connected()) return FT_IO_ERROR;
    if (FtdiReceiveQueue* received = readerQueue()) return received->heardUntil(heard);
    return FtdiDevice::heardUntil(heard);
  }
  FT_STATUS keepArrivalTimes() override {
    if (!connected()) return FT_IO_ERROR;
    // Also makes the queue and its reader if the timing asks for them, so arrival times are kept
    // from this call on. With no queue there is no reader to have failed.
    const FtdiReceiveQueue* received = readerQueue();
    return received && received->gone() ? FT_IO_ERROR : FT_OK;
  }
  FT_STATUS write(std::span<const std::uint8_t> bytes, std::uint32_t* bytesWritten) override {
    return onChip([&] { return board_->linkWrite(bytes, bytesWritten); });
  }
  FT_STATUS setBaudRate(std::uint32_t baudRate) override {
    // 182 is refused, 183 and 3000000 are accepted. The rate is only checked, not passed to the
    // board.
    return onChip([&] {
      return baudRate < 183 || baudRate > 3000000 ? FT_INVALID_BAUD_RATE : FT_OK;
    });
  }
  FT_STATUS setDataCharacteristics(std::uint8_t, std::uint8_t, std::uint8_t) override {
    // Any setting is accepted, but the call still costs the wait for the reader's open read.
    return onChip([] { return FT_OK; });
  }
  FT_STATUS setFlowControl(std::uint16_t flow, std::uint8_t, std::uint8_t) override {
    return onChip([&] {
      board_->linkSetFlowControl(flow);
      return FT_OK;
    });
  }
  FT_STATUS setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
    if (!connected()) return FT_IO_ERROR;
    // Handed on by later reads. The write time-out's value is not kept; only the wait of setting
    // it is played.
    readTimeoutMs_ = readTimeoutMs;
    // Only a write time-out goes to the chip.
    return writeTimeoutMs == 0 ? FT_OK : onChip([] { return FT_OK; });
  }
  FT_STATUS setDtr(bool on) override { return onChip([&] { return board_->linkSetDtr(on); }); }
  FT_STATUS setRts(bool on) override { return onChip([&] { return board_->linkSetRts(on); }); }
  FT_STATUS getModemStatus(std::uint32_t* modemStatus) override {
    return onChip([&] { return board_->linkModemStatus(modemStatus); });
  }
  FT_STATUS getQueueStatus(std::uint32_t* rxBytes) override {
    if (!connected()) return FT_IO_ERROR;
    if (FtdiReceiveQueue* received = readerQueue()) return received->waiting(rxBytes);
    return board_->linkQueueStatus(rxBytes);
  }
  FT_STATUS getStatus(std::uint32_t* rxBytes, std::uint32_t* txBytes,
                      std::uint32_t* eventStatus) override {
    if (!connected()) return FT_IO_ERROR;
    *txBytes = board_->linkTransmitQueue();
    *eventStatus = 0;
    return getQueueStatus(rxBytes);
  }
  FT_STATUS getComPortNumber(std::int32_t* comPortNumber) override {
    if (!connected()) return FT_IO_ERROR;
    *comPortNumber = -1;
    return FT_OK;
  }
  std::string busAddress() const override { return busAddress_; }

 private:
  // The generation ties the handle to one plugging: opened at generation 3, it stays dead at 4
  // although pluggedIn() is true again.
  bool connected() const {
    return !closed_ && board_->pluggedIn() && board_->plugGeneration() == generation_;
  }

  // The receive queue of a board whose bytes are timed as the USB backend's reader times them
  // (made, with the reader's first read, as the program first reaches the device after the
  // board's timing asked for it), or none.
  FtdiReceiveQueue* readerQueue() {
    // Checked at each call, as the timing may change while the device is open. Switching it off
    // drops the queue with whatever it still holds; the reader's settings are read once, when it
    // is made.
    if (!board_->linkTiming().timedByReader) {
      received_.reset();
      reader_.reset();
      return nullptr;
    }
    if (!received_) {
      // The callback uses reader_, so the two are made and dropped together.
      received_ = std::make_unique<FtdiReceiveQueue>([this] { return readUp(); });
      const SimLinkTiming& timing = board_->linkTiming();
      reader_ = std::make_unique<SimChipReader>(tickCount(), timing.readRequest,
                                                FtdiReader::kReadChunk, readerStalls(timing));
    }
    return received_.get();
  }
  // What the reader's thread has read by now, with the times it stamped. False when the
  // reader's read failed.
  bool readUp() {
    std::uint32_t readable = 0;
    // The count is not used; the query is made for its status, so that a failing link counts as a
    // failed read.
    if (!connected() || board_->linkQueueStatus(&readable) != FT_OK) return false;
    reader_->catchUp(
        tickCount(),
        [this](std::int64_t at, std::vector<std::uint8_t>& bytes) {
          // Limits one take to a packet. The call fills the array before assign copies from it,
          // and its result sets the length of bytes.
          std::array<std::uint8_t, SimChipReader::kPacketBytes> packet{};
          bytes.assign(packet.begin(), packet.begin() + board_->linkTakeReadable(at, packet));
        },
        [this](std::span<const std::uint8_t> bytes, std::int64_t began, std::int64_t at) {
          received_->handOver(bytes, began, at);
        });
    return true;
  }
  // A call the USB backend runs on the reader's thread, between two reads: made while a read
  // is open, it waits until the read returns, and the program's thread with it.
  template <typename Work>
  FT_STATUS onChip(Work work) {
    if (!connected()) return FT_IO_ERROR;
    waitForTheReader();
    return work();
  }
  void waitForTheReader() {
    // Null without reader timing, which ends the wait at once. In the loop the count is ignored,
    // but a status other than FT_OK stops the wait.
    FtdiReceiveQueue* received = readerQueue();
    std::uint32_t waiting = 0;
    while (received && received->waiting(&waiting) == FT_OK && reader_->readOpenAt(tickCount())) {
      sleepMs(1);
    }
  }

  // Must stay declared before generation_: members are initialised in this order, and the
  // constructor reads the generation through board_.
  std::shared_ptr<SimBoard> board_;
  std::uint64_t generation_;
  std::string busAddress_;
  std::uint32_t readTimeoutMs_ = 0;
  bool closed_ = false;
  std::unique_ptr<FtdiReceiveQueue> received_;
  std::unique_ptr<SimChipReader> reader_;
};

}  // namespace

SimForeignDevice::SimForeignDevice(std::string serialNumber, std::string description)
    : SimBoard(std::move(serialNumber), std::move(description)) {}

void SimForeignDevice::handleFrame(const std::string& frame) {
  // Only the length is looked at, so any frame, even a valid one for another board, gets the same
  // answer.
  logCommand("frame of " + std::to_string(frame.size()) + " bytes");
  send("ERROR\r\n");
}

SimMachine::SimMachine(SimMachineOptions options) {
  // Both boards are made even when the options leave them out of the list, so motor() and
  // display() can always be called.
  motor_ = std::make_shared<SimMotorBoard>(options.motor);
  display_ = std::make_shared<SimDisplayBoard>();
  if (options.withForeignDevice) addForeignDevice();
  std::vector<std::shared_ptr<SimBoard>> boards;
  if (options.withMotor) boards.push_back(motor_);
  if (options.withDisplay) boards.push_back(display_);
  // Turns round only these two; a foreign device is already in attached_ and stays first, giving
  // foreign, display, motor.
  if (options.displayListedFirst) std::reverse(boards.begin(), boards.end());
  attached_.insert(attached_.end(), boards.begin(), boards.end());
  setLinkTiming(options.linkTiming);
}

void SimMachine::setLinkTiming(const SimLinkTiming& timing) {
  linkTiming_ = timing;
  // Set directly and not through the list, so a board left out gets its timing too, and list order
  // does not change its seed: 100 gives the motor 100 and the display 101.
  motor_->setLinkTiming(linkTimingOfDevice(0));
  display_->setLinkTiming(linkTimingOfDevice(1));
  std::uint64_t device = 2;
  for (auto& board : attached_) {
    if (board != motor_ && board != display_) board->setLinkTiming(linkTimingOfDevice(device++));
  }
}

SimLinkTiming SimMachine::linkTimingOfDevice(std::uint64_t device) const {
  SimLinkTiming timing = linkTiming_;
  timing.latencySeed += device;  // each device's USB chip keeps its own latency timer
  return timing;
}

SimForeignDevice& SimMachine::addForeignDevice() {
  auto foreign = std::make_shared<SimForeignDevice>();
  // The list's size keeps later additions apart: with two boards attached the offset is 4, then 5.
  // The next setLinkTiming deals offsets anew from 2, in list order.
  foreign->setLinkTiming(linkTimingOfDevice(attached_.size() + 2));  // a seed of its own
  attached_.insert(attached_.begin(), foreign);
  return *foreign;
}

void SimMachine::advance() {
  // A motor or display board left out by the options is not in the list and is not advanced.
  for (auto& board : attached_) board->advance();
}

SimFtdiBackend::SimFtdiBackend(std::shared_ptr<SimMachine> machine)
    : machine_(std::move(machine)) {}

// Indexes count plugged-in boards only, so they shift when a board before them is unplugged.
std::vector<std::shared_ptr<SimBoard>> SimFtdiBackend::listed() const {
  std::vector<std::shared_ptr<SimBoard>> boards;
  for (const auto& board : machine_->attached()) {
    if (board->pluggedIn()) boards.push_back(board);
  }
  return boards;
}

FT_STATUS SimFtdiBackend::deviceCount(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(listed().size());
  return FT_OK;
}

FT_STATUS SimFtdiBackend::deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) {
  // Built afresh at each call, so an index holds only while no board is plugged, unplugged or
  // added.
  const auto boards = listed();
  if (index >= boards.size()) return FT_DEVICE_NOT_FOUND;
  *text = key == FtdiDeviceKey::serialNumber ? boards[index]->serialNumber()
                                             : boards[index]->description();
  return FT_OK;
}

FT_STATUS SimFtdiBackend::open(FtdiDeviceKey key, std::string_view text,
                               std::unique_ptr<FtdiDevice>* device) {
  // Walks all boards, not listed(), so that the bus address keeps its place: the second board is
  // "sim:2" even with the first unplugged.
  const auto& all = machine_->attached();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& board = all[i];
    if (!board->pluggedIn()) continue;
    const std::string& name =
        key == FtdiDeviceKey::serialNumber ? board->serialNumber() : board->description();
    if (name != text) continue;
    // The first match decides: if its link refuses to open, a later board of the same name is not
    // tried and *device is left alone.
    const FT_STATUS status = board->linkOpen();
    if (status != FT_OK) return status;
    *device = std::make_unique<SimFtdiDevice>(board, "sim:" + std::to_string(i + 1));
    return FT_OK;
  }
  return FT_DEVICE_NOT_FOUND;
}

void installSimBackend(std::shared_ptr<SimMachine> machine) {
  // The backend shares ownership, so the machine lives on if the caller drops its own pointer.
  setFtdiBackend(std::make_unique<SimFtdiBackend>(std::move(machine)));
}

}  // namespace farnolia
