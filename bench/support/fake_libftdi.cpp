/*
 * Simulates one FT232R chip behind libftdi's C functions, so that code using that library runs
 * without hardware. The extern "C" functions keep libftdi's buffering in ftdi_context and pass the
 * rest to the one shared FakeFtdiChip, whose state is guarded by its mutex. chatter() schedules
 * line bytes with arrival times; a read pulls them through bulkIn() as packets, strips the status
 * bytes and hands over the remainder. Call reset() before each scenario, and open a context before
 * reading from it.
 */
#include "support/fake_libftdi.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace farnolia::bench {

namespace {

constexpr int kVendor = 0x0403;
constexpr int kProduct = 0x6001;  // FT232R
constexpr unsigned kFullSpeedPacket = 64;
constexpr unsigned kDefaultChunk = 4096;
// Only stored in the context: the reads and writes here don't consult the timeouts.
constexpr int kDefaultTimeoutMs = 5000;
constexpr int kStatusBytes = 2;
// The status bytes of each packet and of ftdi_poll_modem_status: CTS and DSR on; the
// transmitter empty.
constexpr std::uint8_t kModemStatus = 0x30;
constexpr std::uint8_t kLineStatus = 0x60;

// What the device list names the chip's USB device by: only its address is used.
char usbDevice;

// Must stay on steady_clock: bulkIn turns these microseconds back into a steady_clock time point
// to sleep until.
std::int64_t realUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Takes at most 512 bytes per call and appends them to what earlier calls got, so values[i] and
// stampsUs[i] go on describing the same byte.
FT_STATUS FakeLineRead::readWaiting(FT_HANDLE handle) {
  std::array<std::uint8_t, 512> read{};
  std::array<std::int64_t, 512> stamps{};
  std::uint32_t got = 0;
  const FT_STATUS status = ftReadWithArrival(handle, read, stamps, &got);
  values.insert(values.end(), read.begin(), read.begin() + got);
  stampsUs.insert(stampsUs.end(), stamps.begin(), stamps.begin() + got);
  return status;
}

// The largest lag of a stamp behind its byte's arrival: a byte that came at 1000 and is stamped
// 1500 gives 500. The bytes read must be the beginning of the line, in order; a surplus or
// differing byte gives nullopt. Starting from 0 means that early stamps, or no bytes, give 0.
std::optional<std::int64_t> FakeLineRead::latestStampUs(
    const std::vector<FakeLineByte>& line) const {
  if (values.size() > line.size()) return std::nullopt;
  std::int64_t latest = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != line[i].value) return std::nullopt;
    latest = std::max(latest, stampsUs[i] - line[i].cameUs);
  }
  return latest;
}

FakeFtdiChip& fakeFtdiChip() {
  static FakeFtdiChip chip;
  return chip;
}

// Starts a new scenario at time 0 of the chosen clock. An open context loses its hold on the chip,
// so its next read is refused until it is opened again.
void FakeFtdiChip::reset(FakeChipClock clock, std::int64_t realUsPerPacket) {
  const std::lock_guard lock(mutex_);
  clock_ = clock;
  realUsPerPacket_ = realUsPerPacket;
  realStartUs_ = realUs();
  lockStepUs_ = 0;
  lastPacketUs_ = 0;
  latencyUs_ = 16000;
  // The largest time there is stands for a chip that is not pulled out.
  pulledOutUs_ = std::numeric_limits<std::int64_t>::max();
  line_.clear();
  sent_ = 0;
  openContext_ = nullptr;
  written_.clear();
  rts_ = false;
  readStartUs_ = 0;
  lastCallBehindReadUs_ = 0;
  readsWhenClosed_ = 0;
}

// The caller must hold mutex_. In lock step the time stands still between packets and is moved on
// by bulkIn; otherwise it is real time since reset().
std::int64_t FakeFtdiChip::nowLocked() const {
  return clock_ == FakeChipClock::lockStep ? lockStepUs_ : realUs() - realStartUs_;
}

std::int64_t FakeFtdiChip::nowUs() {
  const std::lock_guard lock(mutex_);
  return nowLocked();
}

// Schedules bytes counting up from 0 and wrapping after 255, the first one due now. A period of
// 1000 for 3000 gives three bytes, at 0, 1000 and 2000 from now. periodUs must be above 0 or the
// loop doesn't end.
void FakeFtdiChip::chatter(std::int64_t periodUs, std::int64_t forUs) {
  const std::lock_guard lock(mutex_);
  const std::int64_t from = nowLocked();
  for (std::int64_t i = 0; i * periodUs < forUs; ++i) {
    line_.push_back({static_cast<std::uint8_t>(i), from + i * periodUs});
  }
  // Overlapping chatter is merged by arrival time, which fillPacketsLocked relies on as it stops
  // at the first byte not yet due. Sorting starts at sent_ so that bytes already handed over keep
  // their places.
  std::stable_sort(
      line_.begin() + static_cast<std::ptrdiff_t>(sent_), line_.end(),
      [](const FakeLineByte& a, const FakeLineByte& b) { return a.cameUs < b.cameUs; });
}

// atUs is on the chip's own clock, the one nowUs() reads, not a delay from now.
void FakeFtdiChip::pullOutAt(std::int64_t atUs) {
  const std::lock_guard lock(mutex_);
  pulledOutUs_ = atUs;
}

std::vector<FakeLineByte> FakeFtdiChip::line() {
  const std::lock_guard lock(mutex_);
  return line_;
}

std::vector<std::uint8_t> FakeFtdiChip::written() {
  const std::lock_guard lock(mutex_);
  return written_;
}

bool FakeFtdiChip::rts() {
  const std::lock_guard lock(mutex_);
  return rts_;
}

bool FakeFtdiChip::isOpen() {
  const std::lock_guard lock(mutex_);
  return openContext_ != nullptr;
}

std::int64_t FakeFtdiChip::latencyUs() {
  const std::lock_guard lock(mutex_);
  return latencyUs_;
}

std::int64_t FakeFtdiChip::lastCallBehindReadUs() {
  const std::lock_guard lock(mutex_);
  return lastCallBehindReadUs_;
}

int FakeFtdiChip::readsWhenClosed() {
  const std::lock_guard lock(mutex_);
  return readsWhenClosed_;
}

// Builds one USB transfer of the bytes due by atUs. With 64-byte packets, 100 due bytes make a
// full packet of 2 + 62 and a short one of 2 + 38, 104 in all. When nothing is due, the result is
// a single packet of two status bytes.
int FakeFtdiChip::fillPacketsLocked(unsigned char* data, int length, int maxPacket,
                                    std::int64_t atUs) {
  int got = 0;
  // A packet is begun only if both status bytes fit, which lineBytesOf counts on when it subtracts
  // them.
  while (got + kStatusBytes <= length) {
    const int packetStart = got;
    data[got++] = kModemStatus;
    data[got++] = kLineStatus;
    while (got - packetStart < maxPacket && got < length && sent_ < line_.size() &&
           line_[sent_].cameUs <= atUs) {
      data[got++] = line_[sent_++].value;
    }
    if (got - packetStart < maxPacket) break;  // a short packet ends the transfer
  }
  return got;
}

// Waits for the chip's next packet and returns the transfer's size, or a negative libusb error
// once the chip is pulled out.
int FakeFtdiChip::bulkIn(unsigned char* data, int length, int maxPacket) {
  std::int64_t packetUs = 0;
  std::chrono::steady_clock::time_point sent;
  {
    const std::lock_guard lock(mutex_);
    // A packet leaves one latency period after the last, or at once if that time has passed. With
    // the last at 32000 and a latency of 16000, a read at 40000 gets its packet at 48000, one at
    // 60000 gets it at 60000.
    packetUs = std::max(lastPacketUs_ + latencyUs_, nowLocked());
    if (clock_ == FakeChipClock::lockStep) {
      // The simulated clock jumps straight to the packet's time, while the real wait is just
      // realUsPerPacket_.
      lockStepUs_ = packetUs;
      sent = std::chrono::steady_clock::now() + std::chrono::microseconds(realUsPerPacket_);
    } else {
      sent = std::chrono::steady_clock::time_point(
          std::chrono::microseconds(realStartUs_ + packetUs));
    }
  }
  // Sleeps without the lock, so that other threads can write or change settings while a read
  // waits.
  std::this_thread::sleep_until(sent);
  const std::lock_guard lock(mutex_);
  // Judged by the packet's time, so a chip pulled out during the wait fails this very read.
  if (packetUs >= pulledOutUs_) return LIBUSB_ERROR_NO_DEVICE;
  lastPacketUs_ = packetUs;
  return fillPacketsLocked(data, length, maxPacket, packetUs);
}

void FakeFtdiChip::readBegins() {
  const std::lock_guard lock(mutex_);
  readStartUs_ = nowLocked();
}

void FakeFtdiChip::readWhenClosed() {
  const std::lock_guard lock(mutex_);
  ++readsWhenClosed_;
}

// Notes how long after the latest read began this call came, then tells whether the chip is still
// there. A read begun at 20000 and a call at 21500 leave 1500.
bool FakeFtdiChip::call() {
  const std::lock_guard lock(mutex_);
  lastCallBehindReadUs_ = nowLocked() - readStartUs_;
  return !goneLocked();
}

bool FakeFtdiChip::listed() {
  const std::lock_guard lock(mutex_);
  return !goneLocked();
}

// One context at a time: a second open fails until the first is closed, even from the same
// context.
bool FakeFtdiChip::openContext(const void* context) {
  const std::lock_guard lock(mutex_);
  if (goneLocked() || openContext_) return false;
  openContext_ = context;
  return true;
}

// Does nothing for a context that isn't the holder, so freeing an unopened one leaves another's
// connection alone.
void FakeFtdiChip::closeContext(const void* context) {
  const std::lock_guard lock(mutex_);
  if (openContext_ == context) openContext_ = nullptr;
}

bool FakeFtdiChip::isOpenContext(const void* context) {
  const std::lock_guard lock(mutex_);
  // The null check matters because openContext_ is itself null while the chip is closed.
  return context && openContext_ == context;
}

void FakeFtdiChip::setLatencyUs(std::int64_t latencyUs) {
  const std::lock_guard lock(mutex_);
  latencyUs_ = latencyUs;
}

void FakeFtdiChip::setRts(bool on) {
  const std::lock_guard lock(mutex_);
  rts_ = on;
}

void FakeFtdiChip::take(const unsigned char* bytes, int size) {
  const std::lock_guard lock(mutex_);
  written_.insert(written_.end(), bytes, bytes + size);
}

void FakeFtdiChip::flushLine() {
  // Passes over the bytes that have arrived by now; those scheduled for later still come. The
  // dropped ones stay in line_.
  const std::lock_guard lock(mutex_);
  while (sent_ < line_.size() && line_[sent_].cameUs <= nowLocked()) ++sent_;
}

}  // namespace farnolia::bench

using farnolia::bench::fakeFtdiChip;

extern "C" {

struct ftdi_context* ftdi_new(void) {
  // Zeroed memory also means an empty read buffer, so the first read goes to the chip.
  auto* context = static_cast<ftdi_context*>(std::calloc(1, sizeof(ftdi_context)));
  if (!context) return nullptr;
  context->usb_read_timeout = farnolia::bench::kDefaultTimeoutMs;
  context->usb_write_timeout = farnolia::bench::kDefaultTimeoutMs;
  // Must come from malloc, as the chunk size function reallocates it and ftdi_free frees it.
  context->readbuffer = static_cast<unsigned char*>(std::malloc(farnolia::bench::kDefaultChunk));
  context->readbuffer_chunksize = farnolia::bench::kDefaultChunk;
  context->writebuffer_chunksize = farnolia::bench::kDefaultChunk;
  // max_packet_size stays 0 until the device is opened: it is the device's.
  return context;
}

void ftdi_free(struct ftdi_context* ftdi) {
  if (!ftdi) return;
  // Released before the memory goes, since a later ftdi_new could get the same address and would
  // pass for the open context.
  fakeFtdiChip().closeContext(ftdi);
  std::free(ftdi->readbuffer);
  std::free(ftdi);
}

// Returns the number of devices found, 0 or 1, or -3 when memory runs out. The caller releases the
// entry with ftdi_list_free.
int ftdi_usb_find_all(struct ftdi_context*, struct ftdi_device_list** devlist, int vendor,
                      int product) {
  *devlist = nullptr;
  if (vendor != farnolia::bench::kVendor || product != farnolia::bench::kProduct ||
      !fakeFtdiChip().listed()) {
    return 0;
  }
  auto* entry = static_cast<ftdi_device_list*>(std::calloc(1, sizeof(ftdi_device_list)));
  if (!entry) return -3;
  // An address to pass around, never to be read through: there is no libusb device behind it.
  entry->dev = reinterpret_cast<libusb_device*>(&farnolia::bench::usbDevice);
  *devlist = entry;
  return 1;
}

void ftdi_list_free(struct ftdi_device_list** devlist) {
  while (*devlist) {
    // Read before the entry is freed; the list pointer ends up null.
    ftdi_device_list* next = (*devlist)->next;
    std::free(*devlist);
    *devlist = next;
  }
}

int ftdi_usb_get_strings(struct ftdi_context*, struct libusb_device*, char* manufacturer,
                         int mnf_len, char* description, int desc_len, char* serial,
                         int serial_len) {
  if (!fakeFtdiChip().listed()) return -4;
  if (manufacturer) std::snprintf(manufacturer, static_cast<std::size_t>(mnf_len), "%s", "FTDI");
  if (description) {
    std::snprintf(description, static_cast<std::size_t>(desc_len), "%s",
                  farnolia::bench::FakeFtdiChip::kDescription);
  }
  if (serial) {
    std::snprintf(serial, static_cast<std::size_t>(serial_len), "%s",
                  farnolia::bench::FakeFtdiChip::kSerial);
  }
  return 0;
}

// Replaces libusb's own function, which would read through the device pointer.
uint8_t libusb_get_bus_number(libusb_device*) { return 1; }
uint8_t libusb_get_device_address(libusb_device*) { return 7; }

int ftdi_usb_open_dev(struct ftdi_context* ftdi, struct libusb_device*) {
  if (!fakeFtdiChip().openContext(ftdi)) return -4;
  ftdi->type = TYPE_R;
  // Reads need this: lineBytesOf steps by the packet size and would not advance with 0.
  ftdi->max_packet_size = farnolia::bench::kFullSpeedPacket;
  return 0;
}

int ftdi_usb_close(struct ftdi_context* ftdi) {
  // Asked before closing, but the context is released even if the chip is gone.
  const bool there = fakeFtdiChip().call();
  fakeFtdiChip().closeContext(ftdi);
  return there ? 0 : -1;
}

int ftdi_set_latency_timer(struct ftdi_context* ftdi, unsigned char latency) {
  if (latency < 1) return -1;
  if (!fakeFtdiChip().isOpenContext(ftdi)) return -3;
  // Milliseconds to microseconds: 16 becomes 16000. bulkIn uses it from the next packet on.
  fakeFtdiChip().setLatencyUs(std::int64_t{latency} * 1000);
  return 0;
}

// As the library documents it: the chunk size changes and what its buffer held is dropped.
int ftdi_read_data_set_chunksize(struct ftdi_context* ftdi, unsigned int chunksize) {
  // If this fails, the old buffer is still valid and stays with the context.
  auto* buffer = static_cast<unsigned char*>(std::realloc(ftdi->readbuffer, chunksize));
  if (!buffer) return -1;
  ftdi->readbuffer = buffer;
  ftdi->readbuffer_chunksize = chunksize;
  ftdi->readbuffer_offset = 0;
  ftdi->readbuffer_remaining = 0;
  return 0;
}

// Clears the chip's buffers and the library's read buffer.
int ftdi_tcioflush(struct ftdi_context* ftdi) {
  if (!fakeFtdiChip().isOpenContext(ftdi)) return -3;
  // Both places must be emptied, or the next read would begin with old bytes from the one left.
  fakeFtdiChip().flushLine();
  ftdi->readbuffer_offset = 0;
  ftdi->readbuffer_remaining = 0;
  return 0;
}

// Moves up to `count` bytes the library's buffer holds into buf.
static int handOverBuffered(struct ftdi_context* ftdi, unsigned char* buf, int count) {
  const int handed = std::min(count, static_cast<int>(ftdi->readbuffer_remaining));
  std::memcpy(buf, ftdi->readbuffer + ftdi->readbuffer_offset, static_cast<std::size_t>(handed));
  ftdi->readbuffer_offset += static_cast<unsigned>(handed);
  ftdi->readbuffer_remaining -= static_cast<unsigned>(handed);
  return handed;
}

// Drops the status bytes that begin each packet of a transfer, in place: the line bytes left.
static int lineBytesOf(struct ftdi_context* ftdi, int transferred) {
  const int packet = static_cast<int>(ftdi->max_packet_size);
  int kept = 0;
  for (int start = 0; start < transferred; start += packet) {
    const int bytes = std::min(packet, transferred - start) - farnolia::bench::kStatusBytes;
    // memmove because source and target overlap: the data only moves down by the status bytes
    // dropped so far. A transfer of 104 bytes keeps 62 and then 38, so 100.
    std::memmove(ftdi->readbuffer + kept, ftdi->readbuffer + start + farnolia::bench::kStatusBytes,
                 static_cast<std::size_t>(bytes));
    kept += bytes;
  }
  return kept;
}

// Serves buffered bytes first, then transfers until size is reached or one brings no line bytes.
// It may therefore return fewer than asked, or 0 after waiting for a single empty packet. What
// doesn't fit in buf stays buffered for the next read.
int ftdi_read_data(struct ftdi_context* ftdi, unsigned char* buf, int size) {
  auto& chip = fakeFtdiChip();
  if (!chip.isOpenContext(ftdi)) {
    chip.readWhenClosed();
    return -666;
  }
  chip.readBegins();
  int handed = handOverBuffered(ftdi, buf, size);
  while (handed < size) {
    const int transferred = chip.bulkIn(ftdi->readbuffer,
                                        static_cast<int>(ftdi->readbuffer_chunksize),
                                        static_cast<int>(ftdi->max_packet_size));
    // The error is all the read answers: what it had handed over is lost with it.
    if (transferred < 0) return transferred;
    ftdi->readbuffer_offset = 0;
    ftdi->readbuffer_remaining = static_cast<unsigned>(lineBytesOf(ftdi, transferred));
    // A transfer of status bytes alone means the line is quiet, which ends the read instead of
    // waiting for size.
    if (ftdi->readbuffer_remaining == 0) break;
    handed += handOverBuffered(ftdi, buf + handed, size - handed);
  }
  return handed;
}

int ftdi_write_data(struct ftdi_context*, const unsigned char* buf, int size) {
  // Asking call() first also records when the write came relative to the latest read.
  if (!fakeFtdiChip().call()) return LIBUSB_ERROR_NO_DEVICE;
  fakeFtdiChip().take(buf, size);
  return size;
}

int ftdi_set_baudrate(struct ftdi_context* ftdi, int baudrate) {
  if (baudrate <= 0) return -1;
  if (!fakeFtdiChip().call()) return -2;
  ftdi->baudrate = baudrate;
  return 0;
}

int ftdi_set_line_property(struct ftdi_context*, enum ftdi_bits_type, enum ftdi_stopbits_type,
                           enum ftdi_parity_type) {
  return fakeFtdiChip().call() ? 0 : -1;
}

int ftdi_setflowctrl(struct ftdi_context*, int) { return fakeFtdiChip().call() ? 0 : -1; }

int ftdi_setflowctrl_xonxoff(struct ftdi_context*, unsigned char, unsigned char) {
  return fakeFtdiChip().call() ? 0 : -1;
}

int ftdi_setdtr(struct ftdi_context*, int) { return fakeFtdiChip().call() ? 0 : -1; }

int ftdi_setrts(struct ftdi_context*, int state) {
  // A chip that is gone keeps its last RTS state.
  if (!fakeFtdiChip().call()) return -1;
  fakeFtdiChip().setRts(state != 0);
  return 0;
}

// The modem status byte low, the line status byte high.
int ftdi_poll_modem_status(struct ftdi_context*, unsigned short* status) {
  // On failure the caller's status is left as it was; otherwise it becomes 0x6030.
  if (!fakeFtdiChip().call()) return -1;
  *status = static_cast<unsigned short>(farnolia::bench::kLineStatus << 8 |
                                        farnolia::bench::kModemStatus);
  return 0;
}

}  // extern "C"
