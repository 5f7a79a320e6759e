#pragma once

// What every simulated board shares: its place in the device list, the modem lines of the
// frame handshake, the bytes it has sent and not yet given to the reader, the time bytes take
// on the link, the faults a test can inject, and its logs. A frame is what the board receives
// between the rise and the fall of RTS; the board acts on it when RTS falls (with link timing
// on, once its last byte has also crossed the wire). Time is the program's clock (tickCount),
// so with the fake clock everything is deterministic.

#include "platform/ftd2xx.h"
#include "platform/ftdi_read_request.h"
#include "sim/sim_bootloader.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// A chattering line: from fromMs for forMs, the board's line brings a noise byte every everyUs
// towards the host, between the bytes the board sends as the cable carries them (one that comes
// between two bytes of a record damages the record). The values are a noisy line's: mostly a
// glitch read as a start bit followed by the idle line's ones, the rest any byte, drawn from
// seed (the same seed, the same bytes).
struct SimLineChatter {
  std::int64_t fromMs = 0;
  std::int64_t forMs = 0;  // 0: a quiet line
  std::int64_t everyUs = 1000;
  std::uint64_t seed = 1;
  bool operator==(const SimLineChatter&) const = default;
};

// Faults a test switches on. Counters fail the next n calls; -1 fails every call.
struct SimFaults {
  int dtrFailures = 0;            // FT_SetDtr / FT_ClrDtr answer FT_IO_ERROR
  int rtsFailures = 0;            // FT_SetRts / FT_ClrRts answer FT_IO_ERROR
  int writeFailures = 0;          // FT_Write answers FT_IO_ERROR, nothing arrives
  int queueFailures = 0;          // FT_GetQueueStatus / FT_GetStatus answer FT_IO_ERROR
  int modemFailures = 0;          // FT_GetModemStatus answers FT_IO_ERROR
  bool ctsNever = false;          // clear-to-send never rises
  bool silent = false;            // the board acts on frames but sends nothing
  int dropSentBytes = 0;          // the next n bytes the board sends are lost on the cable
  int corruptSentByte = -1;       // index, within the next answer, of a byte that arrives damaged
  int doubleSentByte = -1;        // index, within the next answer, of a byte that arrives twice
  int corruptReceivedByte = -1;   // index, within the next frame, of a byte the board gets damaged
  int partialAnswerBytes = -1;    // the next answer stops after this many bytes
  int splitAnswerAt = -1;         // the next answer's bytes from this index on come later, ...
  std::int64_t splitDelayMs = 0;  // ... this many ms after the first part
  std::int64_t sendDelayMs = 0;   // what the board sends becomes readable this much later
  std::int64_t lateAnswerMs = 0;  // the next answer becomes readable this much later (once)
  std::string faultAnswerTo;      // the answer faults (damaged, doubled, cut, split, late, lost
                                  // bytes) wait for the answer to the next frame holding this
                                  // text (^: beginning it); other answers come whole meanwhile
  int refuseMovesFrame = 0;       // the motor board refuses the n-th frame of moves from now (1:
                                  // the next), as one damaged on the cable
  std::string refuseFrame;        // the motor board refuses the next frame of exactly this text
                                  // (a command's code, "ST" for STOP), as one damaged on the cable
  std::string loseFrameWith;      // the next frame holding this text is lost on the cable: the
  int loseFrameAfter = 0;         // board never acts on it (after this many such frames passed);
                                  // a leading ^ has the text begin the frame
  std::string loseAnswerTo;       // the board acts on the next frame holding this text, and its
                                  // answer to it is lost on the cable
  SimLineChatter lineChatter;     // noise bytes on the line towards the host
  std::string noiseBehindEachAnswer;  // bytes the line brings right behind every answer, read
                                      // with it (noise that makes a record of a known type)
};

// How long bytes take between the host and a board. Off (the default), a frame reaches the
// board as it is written and an answer is readable the moment the board sends it. On, the
// figures of the machine's link: each byte takes 10 bits on the wire at `baud` (39 us at
// 256,000), each way. The host's transmit queue (FT_GetStatus's tx count) empties at that
// pace and a board acts on a frame once its last byte has crossed; an answer crosses the same
// way and then waits in the USB chip until its latency timer fires, 1-16 ms later, before it
// reaches the host's receive queue. Times are kept in microseconds and a byte is readable from
// the first whole millisecond of the clock after it arrives.
struct SimLinkTiming {
  bool on = false;
  std::uint32_t baud = 256000;
  // The latency timer's wait for each answer: fixedLatencyMs when it is 1-16, else drawn per
  // answer from 1-16 ms by a generator seeded with latencySeed (the same seed, the same waits).
  int fixedLatencyMs = 0;
  std::uint64_t latencySeed = 1;
  // How the host's device tells when a byte came: exactly, when it became readable (the
  // default); or, timedByReader, as the USB backend's reader thread does (SimChipReader): it
  // reads the chip back to back through a model of libftdi1's read, asking each time what
  // readRequest gives (the USB backend's own rule unless a test puts another in its place),
  // and stamps each byte as the read that took it returns, whatever the program's thread is
  // doing; the program reads it from the device's receive queue (FtdiReceiveQueue), and a call
  // the reader's thread runs for the program (a write, RTS, DTR, the modem lines, a close) made
  // while a read is open waits until it returns. The reader's read fails as the chip's queue
  // does (queueFailures): the device is then gone, every call on it failing with FT_IO_ERROR
  // until it is opened again, as with one unplugged. Set it before the board sends what is to
  // be timed so.
  bool timedByReader = false;
  std::size_t (*readRequest)(std::size_t heldByLibrary, std::size_t room) = ftdiReadRequest;
  // A busy computer, with timedByReader: one read in readerStallOneIn (0: none) is handed over
  // 1-readerStallMs ms after it returned, drawn from latencySeed, as the reader's thread waits
  // for a core meanwhile; the bytes are stamped then, and the calls it runs for the program
  // wait for it too.
  int readerStallOneIn = 0;
  std::int64_t readerStallMs = 0;

  static constexpr int kMaxLatencyMs = 16;
  // On, with the latency drawn per answer from the seed.
  static SimLinkTiming realistic(std::uint64_t seed = 1);
  // On, with every answer waiting the longest the latency timer allows.
  static SimLinkTiming worstCase();
};

// One code of a board's command set: its wire letters, what follows them, and the name the
// command log shows.
enum class SimArgument { none, rest, move };
struct SimCommandCode {
  const char* code;
  SimArgument argument;
  const char* name;
};

// The code whose letters start the text, the longest one where several do; null for none.
const SimCommandCode* longestCodeAt(std::span<const SimCommandCode> codes, std::string_view text);

// Text of bytes for the logs: printable characters as they are, others as \xNN.
std::string visibleBytes(std::string_view bytes);

// The logs as one text, a line each.
std::string joinedLines(const std::vector<std::string>& lines);

// A 17-byte reply record: type letter, code byte, fields A and B (blank-padded or cut to 7
// characters) and the status byte.
std::string replyRecord(char type, std::uint8_t code, std::string_view fieldA,
                        std::string_view fieldB, std::uint8_t status = 0);

class SimBoard {
 public:
  SimBoard(std::string serialNumber, std::string description);
  virtual ~SimBoard() = default;
  SimBoard(const SimBoard&) = delete;
  SimBoard& operator=(const SimBoard&) = delete;

  const std::string& serialNumber() const { return serial_; }
  const std::string& description() const { return description_; }

  // The cable. Unplugging drops the board from the device list and makes every call on a
  // handle opened before fail with FT_IO_ERROR; after replugging it must be opened again.
  void unplug();
  void replug();
  bool pluggedIn() const { return pluggedIn_; }
  std::uint64_t plugGeneration() const { return plugGeneration_; }
  bool isOpen() const { return open_; }

  SimFaults& faults() { return faults_; }

  // The link's timing for this board (off unless set), from the next byte on.
  void setLinkTiming(const SimLinkTiming& timing) { timing_ = timing; }
  const SimLinkTiming& linkTiming() const { return timing_; }

  // The board's bootloader and the firmware it reports; a load through the bootloader replaces
  // the firmware.
  SimBootloader& bootloader() { return bootloader_; }
  SimFirmware& firmware() { return firmware_; }
  // The firmware-load button: a board waiting for it enters its bootloader.
  void pressLoadButton();
  // The flow control the host set last (FT_FLOW_NONE or FT_FLOW_XON_XOFF).
  std::uint16_t flowControl() const { return flowControl_; }
  void linkSetFlowControl(std::uint16_t flow) { flowControl_ = flow; }

  // Lines as the board sees them.
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  bool cts();
  // Bytes sent by the board and readable now.
  std::size_t bytesWaiting();
  // When the bytes of the last answer sent became (or become) readable to the host: its first
  // and its last byte that crossed the cable, -1 while none has.
  struct SentTimes {
    std::int64_t first = -1;
    std::int64_t last = -1;
  };
  const SentTimes& lastSent() const { return lastSent_; }
  // How many of the board's answers (a key's message among them) the line's noise came inside.
  std::uint64_t answersStruckByNoise() const { return answersStruckByNoise_; }

  // Catches the board up with the clock (moves in progress, delayed bytes).
  void advance();

  // Logs: every frame received (as visibleBytes), every command decoded, and events (refused
  // frames, faults that struck, stray bytes).
  const std::vector<std::string>& frameLog() const { return frameLog_; }
  const std::vector<std::string>& commandLog() const { return commandLog_; }
  const std::vector<std::string>& eventLog() const { return eventLog_; }
  // Off: nothing is logged (long runs such as benchmarks, the program itself). A log keeps
  // its last kLogLines lines at least; older ones are dropped in batches.
  void setLogging(bool on) { logging_ = on; }
  static constexpr std::size_t kLogLines = 100000;
  virtual void clearLogs();

  // The link side, called by the sim backend's devices.
  FT_STATUS linkOpen();
  void linkClose();
  FT_STATUS linkSetDtr(bool on);
  FT_STATUS linkSetRts(bool on);
  FT_STATUS linkWrite(std::span<const std::uint8_t> bytes, std::uint32_t* written);
  // cameAt, when given (as long as buffer), gets when each byte read became readable.
  FT_STATUS linkRead(std::span<std::uint8_t> buffer, std::uint32_t* returned,
                     std::uint32_t timeoutMs, std::span<std::int64_t> cameAt = {});
  // Takes the bytes readable by `by` (not caught up with the clock first), as many as buffer
  // holds; cameAt as for linkRead.
  std::size_t linkTakeReadable(std::int64_t by, std::span<std::uint8_t> buffer,
                               std::span<std::int64_t> cameAt = {});
  FT_STATUS linkModemStatus(std::uint32_t* status);
  FT_STATUS linkQueueStatus(std::uint32_t* rxBytes);
  // Bytes written by the host that have not yet crossed the wire (FT_GetStatus's tx count).
  std::uint32_t linkTransmitQueue();

 protected:
  // Acts on one whole frame (the bytes between RTS rise and fall).
  virtual void handleFrame(const std::string& frame) = 0;
  // Whether the board would take a frame now (raises CTS together with DTR and RTS).
  virtual bool readyForFrame() { return true; }
  // The board's DSR line as the host sees it.
  virtual bool dsr() const { return true; }
  // Bytes written while RTS is low. The boards' command firmware ignores them; a bootloader
  // mode reads its stream here.
  virtual void receiveOutsideFrame(std::string_view bytes);
  // Moves the board's own state on to the given time.
  virtual void advanceTo(std::int64_t /*now*/) {}
  // The board is (re)opened: forget any half-received frame and unread output.
  virtual void resetOnOpen() {}

  // The board's own time: the clock, or while it acts on a frame that arrived earlier than the
  // clock shows, the time of its arrival.
  std::int64_t boardNow() const;
  // Sends bytes to the host, through the faults of the cable: when their last byte becomes
  // readable to the host, or nothing when they do not arrive whole (the board silent, a byte
  // lost or damaged, the answer cut short).
  std::optional<std::int64_t> send(std::string_view bytes);
  void logCommand(std::string line);
  void logEvent(std::string line);
  // Appends to one of the board's logs while logging is on.
  void appendLog(std::vector<std::string>& log, std::string line);

 private:
  struct SentByte {
    std::uint8_t value;
    std::int64_t readyAt;
  };
  // Bytes crossing the wire one way, one after another from startUs on: a burst begins when
  // bytes come to an idle wire and grows while more come before its last byte has crossed.
  struct WireBurst {
    std::int64_t startUs = 0;
    std::int64_t bytes = 0;
  };
  // A frame whose RTS fell before its last byte had crossed the wire.
  struct ArrivingFrame {
    std::string bytes;
    std::int64_t arrivesAt;
  };
  std::size_t readableCount(std::int64_t now) const;
  // Acts on a whole frame: the bootloader's when it is active, else the board's.
  void takeFrame(const std::string& frame);
  // Acts on the frames that have arrived by the clock, each at its time of arrival.
  void takeArrivedFrames();
  // Puts count bytes on the wire at the board's time; answers when the last one has crossed
  // (microseconds).
  std::int64_t carry(WireBurst& wire, std::size_t count);
  // The bytes of the burst that have crossed by nowUs.
  std::int64_t crossedBy(const WireBurst& wire, std::int64_t nowUs) const;
  // When the last of count bytes sent now has crossed the wire (us; with link timing off, at
  // the link's pace from the board's time on, as the line carries them).
  std::int64_t answerCrossedUs(std::size_t count);
  // When the host may read an answer whose last byte crossed at crossedUs (ms).
  std::int64_t answerReadyAt(std::int64_t crossedUs);
  // The wire time of a number of bytes at the link's baud (us, rounded down).
  std::int64_t wireUs(std::int64_t bytes) const;
  // The line's noise bytes that came by untilUs, into what the host reads; readyAt, when given,
  // is when those bytes become readable (as part of an answer they came inside of).
  void chatterUntil(std::int64_t untilUs, std::optional<std::int64_t> readyAt = std::nullopt);
  // Puts a byte into what the host reads, never readable before a byte ahead of it.
  void queueForHost(std::uint8_t value, std::int64_t readyAt);
  // The latency timer's wait for the next answer.
  int nextLatencyMs();
  void forgetLinkState();
  // Whether a fault counter fails this call; a failure is logged.
  bool faultStrikes(int& counter, const char* what);

  std::string serial_;
  std::string description_;
  bool pluggedIn_ = true;
  std::uint64_t plugGeneration_ = 1;
  bool open_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool receiving_ = false;
  bool answerLost_ = false;  // while a frame whose answer is lost is acted on
  std::string frame_;
  std::deque<SentByte> sent_;
  SimFaults faults_;
  SimLinkTiming timing_;
  WireBurst toBoard_;
  WireBurst toHost_;
  std::int64_t frameArrivesUs_ = 0;       // when the last byte written so far has crossed
  std::deque<ArrivingFrame> arriving_;
  std::optional<std::int64_t> actingAt_;  // while a frame that arrived earlier is acted on
  std::uint64_t answersSent_ = 0;         // draws of the latency timer so far
  SimLineChatter chatter_;                // the chatter whose bytes are being brought
  std::int64_t chatterBytes_ = 0;         // its noise bytes brought so far
  int chatterLatencyMs_ = 0;              // its bytes' wait in the USB chip (link timing on)
  std::int64_t chatterHeardUs_ = 0;       // the line's noise is brought up to here
  SentTimes lastSent_;
  std::uint64_t answersStruckByNoise_ = 0;
  SimBootloader bootloader_;
  SimFirmware firmware_;
  std::uint16_t flowControl_ = FT_FLOW_NONE;
  bool logging_ = true;
  std::vector<std::string> frameLog_;
  std::vector<std::string> commandLog_;
  std::vector<std::string> eventLog_;
};

}  // namespace farnolia
