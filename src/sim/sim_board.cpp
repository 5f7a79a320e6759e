/*
 * Plays the board's end of the serial link. The host's calls first catch the board up with the
 * clock through advance(), which acts on frames that have crossed the wire, moves the derived
 * board on and brings in line noise. Bytes written while RTS is high gather in frame_; its fall
 * hands them to takeFrame, which gives them to the bootloader or to handleFrame. Answers pass
 * through send(), where the cable's faults strike, into sent_, a queue ordered by the time each
 * byte becomes readable, which linkRead empties. The clock counts milliseconds, the wire
 * microseconds.
 */
#include "sim/sim_board.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstdio>

namespace farnolia {

namespace {

// A fault counter strikes: -1 always, n > 0 for the next n calls.
bool strikes(int& counter) {
  if (counter < 0) return true;
  if (counter == 0) return false;
  --counter;
  return true;
}

std::int64_t ceilDiv(std::int64_t value, std::int64_t by) { return (value + by - 1) / by; }

// A 64-bit mix of the seed and the draw's number: the same pair, the same value.
std::uint64_t mixed(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

constexpr std::int64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr std::int64_t kMicrosPerSecond = 1000000;

// A noise byte's value: a glitch taken for a start bit reads the idle line's ones above the
// bits it held low (0xFF shifted up), the rest any byte.
std::uint8_t noiseByte(std::uint64_t seed, std::int64_t index) {
  // Depends on the seed and the byte's index alone, so the noise is the same however often or late
  // the line is looked at. Bit 0 of the draw picks the kind; for a glitch the shift is 1 to 8,
  // giving 0xFE for 1, 0xF8 for 3 and 0x00 for 8.
  const std::uint64_t draw = mixed(seed ^ mixed(static_cast<std::uint64_t>(index)));
  if ((draw & 1) == 0) return static_cast<std::uint8_t>(0xFFu << (1 + (draw >> 1) % 8));
  return static_cast<std::uint8_t>(draw >> 8);
}

std::string fitted(std::string_view field, std::size_t width) {
  std::string text(field.substr(0, std::min(field.size(), width)));
  text.resize(width, ' ');
  return text;
}

}  // namespace

const SimCommandCode* longestCodeAt(std::span<const SimCommandCode> codes, std::string_view text) {
  const SimCommandCode* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& code : codes) {
    const std::string_view letters(code.code);
    // Only a strictly longer match replaces the best: of two equal codes the first in the table
    // wins, and an empty code never matches.
    if (letters.size() > bestLength && text.starts_with(letters)) {
      best = &code;
      bestLength = letters.size();
    }
  }
  return best;
}

std::string visibleBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto value = static_cast<unsigned char>(c);
    // The backslash is escaped too (as \x5C), so a \x in the log always stands for an escaped
    // byte.
    if (value >= 32 && value < 127 && c != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
      text += escaped;
    }
  }
  return text;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string replyRecord(char type, std::uint8_t code, std::string_view fieldA,
                        std::string_view fieldB, std::uint8_t status) {
  std::string record;
  record += type;
  record += static_cast<char>(code);
  record += fitted(fieldA, 7);
  record += fitted(fieldB, 7);
  record += static_cast<char>(status);
  return record;
}

SimLinkTiming SimLinkTiming::realistic(std::uint64_t seed) {
  SimLinkTiming timing;
  timing.on = true;
  timing.latencySeed = seed;
  return timing;
}

SimLinkTiming SimLinkTiming::worstCase() {
  SimLinkTiming timing;
  timing.on = true;
  timing.fixedLatencyMs = kMaxLatencyMs;
  return timing;
}

SimBoard::SimBoard(std::string serialNumber, std::string description)
    : serial_(std::move(serialNumber)), description_(std::move(description)) {}

void SimBoard::unplug() {
  if (!pluggedIn_) return;
  pluggedIn_ = false;
  open_ = false;
  dtr_ = rts_ = receiving_ = false;
  frame_.clear();
  sent_.clear();
  forgetLinkState();
  logEvent("unplugged");
}

void SimBoard::replug() {
  if (pluggedIn_) return;
  pluggedIn_ = true;
  // A new generation for each plugging in tells a handle opened before the unplugging from one
  // opened after it.
  ++plugGeneration_;
  logEvent("plugged in");
}

bool SimBoard::cts() {
  advance();
  return pluggedIn_ && dtr_ && rts_ && !faults_.ctsNever && readyForFrame();
}

std::size_t SimBoard::bytesWaiting() {
  advance();
  return readableCount(tickCount());
}

std::size_t SimBoard::readableCount(std::int64_t now) const {
  // Ready times never decrease along the queue, so the readable bytes are a prefix.
  const auto firstLater = std::partition_point(
      sent_.begin(), sent_.end(), [now](const SentByte& byte) { return byte.readyAt <= now; });
  return static_cast<std::size_t>(firstLater - sent_.begin());
}

void SimBoard::pressLoadButton() {
  std::string answer;
  bootloader_.pressLoadButton(answer);
  send(answer);
}

void SimBoard::advance() {
  if (actingAt_) return;  // the board's time stands while it acts on a frame
  // Frames come before the clock's own time: were the board moved on to now first, a frame that
  // arrived earlier would find it in a later state than it had at the arrival.
  takeArrivedFrames();
  advanceTo(tickCount());
  chatterUntil(tickCount() * 1000);
}

void SimBoard::chatterUntil(std::int64_t untilUs, std::optional<std::int64_t> readyAt) {
  const SimLineChatter& chatter = faults_.lineChatter;
  if (!(chatter == chatter_)) {
    // A new chatter, never bringing a byte before where the line has already been heard.
    chatter_ = chatter;
    const std::int64_t everyUs = std::max<std::int64_t>(1, chatter.everyUs);
    const std::int64_t heardUs = chatterHeardUs_ - chatter.fromMs * 1000;
    // Byte k of a chatter falls at fromMs plus k times everyUs. With fromMs 0, a byte every 1000
    // us and the line heard up to 2500 us, this skips bytes 0 to 2 and goes on with byte 3, at
    // 3000 us.
    chatterBytes_ = heardUs <= 0 ? 0 : ceilDiv(heardUs, everyUs);
    if (chatter.forMs > 0) {
      // One wait for the whole chatter keeps its bytes evenly spaced. When the waits are drawn,
      // this takes a draw from the same sequence as the answers, so the waits of later answers
      // shift.
      chatterLatencyMs_ = timing_.on ? nextLatencyMs() : 0;
      logEvent("line chatter for " + std::to_string(chatter.forMs) + " ms, a byte every " +
               std::to_string(everyUs) + " us");
    }
  }
  // Kept up on a quiet line as well, so that a chatter set later brings no bytes for time already
  // past. send() may call with a time ahead of the clock; the maximum keeps a later call from
  // going back.
  chatterHeardUs_ = std::max(chatterHeardUs_, untilUs);
  if (chatter_.forMs <= 0) return;
  const std::int64_t everyUs = std::max<std::int64_t>(1, chatter_.everyUs);
  const std::int64_t fromUs = chatter_.fromMs * 1000;
  const std::int64_t count = chatter_.forMs * 1000 / everyUs;
  while (chatterBytes_ < count) {
    const std::int64_t atUs = fromUs + chatterBytes_ * everyUs;
    if (atUs > untilUs) break;
    const std::int64_t readable = readyAt ? *readyAt : ceilDiv(atUs, 1000) + chatterLatencyMs_;
    queueForHost(noiseByte(chatter_.seed, chatterBytes_), readable);
    ++chatterBytes_;
  }
}

void SimBoard::queueForHost(std::uint8_t value, std::int64_t readyAt) {
  // Keeps ready times from decreasing along the queue, which readableCount's search and the reads
  // from its front rely on: a byte due at 12 behind one due at 15 becomes readable at 15.
  if (!sent_.empty()) readyAt = std::max(readyAt, sent_.back().readyAt);
  sent_.push_back({value, readyAt});
}

void SimBoard::takeArrivedFrames() {
  while (!arriving_.empty() && arriving_.front().arrivesAt <= tickCount()) {
    const ArrivingFrame frame = std::move(arriving_.front());
    arriving_.pop_front();
    // A frame that arrived at 105 and is noticed at 120 is acted on as at 105: the board is moved
    // to that time first, and actingAt_ then holds boardNow() there, so the answer's times count
    // from 105 too.
    advanceTo(frame.arrivesAt);
    actingAt_ = frame.arrivesAt;
    takeFrame(frame.bytes);
    actingAt_.reset();
  }
}

std::int64_t SimBoard::boardNow() const { return actingAt_ ? *actingAt_ : tickCount(); }

void SimBoard::forgetLinkState() {
  // An empty burst counts as wholly crossed, so the next bytes carried start a new one at their
  // own time.
  toBoard_ = toHost_ = {};
  frameArrivesUs_ = 0;
  arriving_.clear();
}

std::int64_t SimBoard::crossedBy(const WireBurst& wire, std::int64_t nowUs) const {
  const std::int64_t baud = std::max<std::int64_t>(1, timing_.baud);
  const std::int64_t elapsedUs = std::max<std::int64_t>(0, nowUs - wire.startUs);
  // Rounded down to whole bytes and capped at the burst: 1000 us at 256,000 baud make 25.6 bytes,
  // so 25 have crossed.
  return std::min(wire.bytes, elapsedUs * baud / (kBitsPerByte * kMicrosPerSecond));
}

std::int64_t SimBoard::carry(WireBurst& wire, std::size_t count) {
  const std::int64_t nowUs = boardNow() * 1000;
  if (crossedBy(wire, nowUs) == wire.bytes) wire = {nowUs, 0};  // an idle wire
  wire.bytes += static_cast<std::int64_t>(count);
  const std::int64_t baud = std::max<std::int64_t>(1, timing_.baud);
  // Reckoned from the start of the burst over all its bytes, so that rounding does not add up from
  // write to write. A burst of 25 bytes begun at 100000 us ends at 100977.
  return wire.startUs + ceilDiv(wire.bytes * kBitsPerByte * kMicrosPerSecond, baud);
}

int SimBoard::nextLatencyMs() {
  if (timing_.fixedLatencyMs >= 1 && timing_.fixedLatencyMs <= SimLinkTiming::kMaxLatencyMs)
    return timing_.fixedLatencyMs;
  // A fixed wait outside 1 to 16 ends up here as well. The counter moves on only when a wait is
  // drawn.
  const std::uint64_t draw = mixed(timing_.latencySeed ^ mixed(answersSent_++));
  return 1 + static_cast<int>(draw % SimLinkTiming::kMaxLatencyMs);
}

std::int64_t SimBoard::wireUs(std::int64_t bytes) const {
  const std::int64_t baud = std::max<std::int64_t>(1, timing_.baud);
  return bytes * kBitsPerByte * kMicrosPerSecond / baud;
}

std::int64_t SimBoard::answerCrossedUs(std::size_t count) {
  if (timing_.on) return carry(toHost_, count);
  const std::int64_t baud = std::max<std::int64_t>(1, timing_.baud);
  // With link timing off the answer does not queue behind earlier ones on toHost_; answerReadyAt
  // ignores the result then, and it only places the line's noise among the bytes.
  return boardNow() * 1000 +
         ceilDiv(static_cast<std::int64_t>(count) * kBitsPerByte * kMicrosPerSecond, baud);
}

std::int64_t SimBoard::answerReadyAt(std::int64_t crossedUs) {
  if (!timing_.on) return boardNow();
  // Rounded up so that no byte is readable before it came: 17 bytes sent at 100 ms have crossed at
  // 100665 us, and with a wait of 3 ms they are readable at 104.
  return ceilDiv(crossedUs + std::int64_t{nextLatencyMs()} * 1000, 1000);
}

std::uint32_t SimBoard::linkTransmitQueue() {
  advance();
  return static_cast<std::uint32_t>(toBoard_.bytes - crossedBy(toBoard_, tickCount() * 1000));
}

void SimBoard::clearLogs() {
  frameLog_.clear();
  commandLog_.clear();
  eventLog_.clear();
}

FT_STATUS SimBoard::linkOpen() {
  if (!pluggedIn_) return FT_DEVICE_NOT_FOUND;
  if (open_) return FT_DEVICE_NOT_OPENED;
  open_ = true;
  dtr_ = rts_ = receiving_ = false;
  frame_.clear();
  sent_.clear();
  forgetLinkState();
  resetOnOpen();
  return FT_OK;
}

void SimBoard::linkClose() {
  open_ = false;
  dtr_ = rts_ = receiving_ = false;
  // The half-received frame is dropped without being acted on, as this does not pass through the
  // fall of RTS in linkSetRts. Unread answers stay in sent_ until the next open or an unplugging
  // clears them.
  frame_.clear();
}

FT_STATUS SimBoard::linkSetDtr(bool on) {
  advance();
  if (faultStrikes(faults_.dtrFailures, on ? "DTR set failed" : "DTR clear failed"))
    return FT_IO_ERROR;
  dtr_ = on;
  return FT_OK;
}

FT_STATUS SimBoard::linkSetRts(bool on) {
  advance();
  if (faultStrikes(faults_.rtsFailures, on ? "RTS set failed" : "RTS clear failed"))
    return FT_IO_ERROR;
  // Only a change of the line counts: setting RTS again while it is high keeps the bytes gathered
  // so far.
  const bool rising = on && !rts_;
  const bool falling = !on && rts_;
  rts_ = on;
  if (rising) {
    receiving_ = true;
    frame_.clear();
  } else if (falling && receiving_) {
    receiving_ = false;
    std::string frame;
    frame.swap(frame_);
    // With link timing the frame's last bytes may still be on the wire.
    const std::int64_t arrivesAt = timing_.on ? ceilDiv(frameArrivesUs_, 1000) : 0;
    // A frame whose last byte crosses at 100665 us arrives at 101; if the clock still shows 100 it
    // waits in arriving_ for takeArrivedFrames. An empty frame is ignored.
    if (!frame.empty() && arrivesAt > tickCount()) {
      arriving_.push_back({std::move(frame), arrivesAt});
    } else if (!frame.empty()) {
      takeFrame(frame);
    }
  }
  return FT_OK;
}

namespace {

// Whether the frame holds the text of a fault (a leading ^: begins with it).
bool frameHolds(std::string_view frame, std::string_view text) {
  if (text.starts_with('^')) return frame.starts_with(text.substr(1));
  return frame.find(text) != std::string_view::npos;
}

}  // namespace

void SimBoard::takeFrame(const std::string& frame) {
  if (logging_) appendLog(frameLog_, visibleBytes(frame));
  // The count goes down only for frames that hold the text: with loseFrameAfter at 2, two of them
  // pass and the third is lost. A lost frame leaves the answer faults below waiting for a later
  // one.
  if (!faults_.loseFrameWith.empty() && frameHolds(frame, faults_.loseFrameWith) &&
      faults_.loseFrameAfter-- <= 0) {
    faults_.loseFrameWith.clear();
    faults_.loseFrameAfter = 0;
    logEvent("frame lost on the cable");
    return;
  }
  // Holds for everything sent while this frame is acted on; it is taken back at the end so that
  // later messages get through.
  answerLost_ = !faults_.loseAnswerTo.empty() && frameHolds(frame, faults_.loseAnswerTo);
  if (answerLost_) faults_.loseAnswerTo.clear();
  // Cleared before the frame is acted on, since send() holds the answer faults back for as long as
  // this text is set.
  if (!faults_.faultAnswerTo.empty() && frameHolds(frame, faults_.faultAnswerTo)) {
    faults_.faultAnswerTo.clear();
  }
  std::string answer;
  std::vector<std::string> events;
  if (bootloader_.takeFrame(frame, answer, events)) {
    for (std::string& event : events) logEvent(std::move(event));
    send(answer);
  } else {
    handleFrame(frame);
  }
  answerLost_ = false;
}

FT_STATUS SimBoard::linkWrite(std::span<const std::uint8_t> bytes, std::uint32_t* written) {
  advance();
  if (faultStrikes(faults_.writeFailures, "write failed")) return FT_IO_ERROR;
  *written = static_cast<std::uint32_t>(bytes.size());
  // Bytes written outside a frame take up the wire as well, so a frame behind them arrives later.
  if (timing_.on && !bytes.empty()) frameArrivesUs_ = carry(toBoard_, bytes.size());
  if (!receiving_) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (bootloader_.active()) {
      std::string answer;
      bootloader_.receive(text, answer, firmware_);
      send(answer);
    } else {
      receiveOutsideFrame(text);
    }
    return FT_OK;
  }
  if (!cts()) logEvent("bytes written before clear-to-send");
  for (std::uint8_t value : bytes) {
    // The index counts over all the writes of a frame; a frame too short to reach it leaves the
    // fault set for a later one.
    if (faults_.corruptReceivedByte >= 0 &&
        frame_.size() == static_cast<std::size_t>(faults_.corruptReceivedByte)) {
      value ^= 0x55;
      faults_.corruptReceivedByte = -1;
      logEvent("received byte damaged");
    }
    frame_ += static_cast<char>(value);
  }
  return FT_OK;
}

bool SimBoard::faultStrikes(int& counter, const char* what) {
  if (!strikes(counter)) return false;
  logEvent(what);
  return true;
}

void SimBoard::receiveOutsideFrame(std::string_view bytes) {
  logEvent("stray bytes while RTS is low: " + visibleBytes(bytes));
}

FT_STATUS SimBoard::linkRead(std::span<std::uint8_t> buffer, std::uint32_t* returned,
                             std::uint32_t timeoutMs, std::span<std::int64_t> cameAt) {
  advance();
  const std::int64_t deadline = tickCount() + timeoutMs;
  std::size_t taken = 0;
  const auto takeReadable = [&] {
    // The offset into cameAt is capped because the span may be empty, and a subspan that begins
    // past its end is undefined.
    taken += linkTakeReadable(tickCount(), buffer.subspan(taken),
                              cameAt.subspan(std::min(taken, cameAt.size())));
  };
  takeReadable();
  // Like the driver, wait for the rest up to the read time-out.
  while (taken < buffer.size()) {
    const std::int64_t now = tickCount();
    const bool nextInTime = !sent_.empty() && sent_.front().readyAt <= deadline;
    // Sleeps to the next byte or to the deadline, whichever is first. A read at 100 with a
    // time-out of 50 wakes at 112 for a byte due then and goes on waiting; with the next byte due
    // at 170 it wakes at 150, takes what has become readable meanwhile and ends.
    const std::int64_t until = nextInTime ? sent_.front().readyAt : deadline;
    if (until > now) sleepMs(until - now);
    advance();
    takeReadable();
    if (!nextInTime) break;
  }
  *returned = static_cast<std::uint32_t>(taken);
  return FT_OK;
}

std::size_t SimBoard::linkTakeReadable(std::int64_t by, std::span<std::uint8_t> buffer,
                                       std::span<std::int64_t> cameAt) {
  std::size_t taken = 0;
  while (taken < buffer.size() && !sent_.empty() && sent_.front().readyAt <= by) {
    if (taken < cameAt.size()) cameAt[taken] = sent_.front().readyAt;
    buffer[taken++] = sent_.front().value;
    sent_.pop_front();
  }
  return taken;
}

FT_STATUS SimBoard::linkModemStatus(std::uint32_t* status) {
  advance();
  if (faultStrikes(faults_.modemFailures, "modem status failed")) return FT_IO_ERROR;
  *status = (dsr() ? FT_MODEM_STATUS_DSR : 0) | (cts() ? FT_MODEM_STATUS_CTS : 0);
  return FT_OK;
}

FT_STATUS SimBoard::linkQueueStatus(std::uint32_t* rxBytes) {
  advance();
  if (faultStrikes(faults_.queueFailures, "queue status failed")) return FT_IO_ERROR;
  *rxBytes = static_cast<std::uint32_t>(readableCount(tickCount()));
  return FT_OK;
}

std::optional<std::int64_t> SimBoard::send(std::string_view bytes) {
  if (faults_.silent || bytes.empty()) return std::nullopt;
  if (answerLost_) {
    logEvent("answer lost on the cable");
    return std::nullopt;
  }
  std::string answer(bytes);
  bool whole = true;
  // While the faults wait for another frame's answer, this one comes whole and on time.
  SimFaults none;
  // With the local set in use, the resets below touch only that copy, so the one-shot faults in
  // faults_ stay set for the awaited answer.
  SimFaults& faults = faults_.faultAnswerTo.empty() ? faults_ : none;
  if (faults.partialAnswerBytes >= 0) {
    // The cut comes before the other faults, so their indexes count within what is left of the
    // answer. A cut at or past the end leaves it whole.
    whole = static_cast<std::size_t>(faults.partialAnswerBytes) >= answer.size();
    answer.resize(std::min(answer.size(), static_cast<std::size_t>(faults.partialAnswerBytes)));
    faults.partialAnswerBytes = -1;
    logEvent("answer cut after " + std::to_string(answer.size()) + " bytes");
  }
  if (faults.corruptSentByte >= 0 &&
      static_cast<std::size_t>(faults.corruptSentByte) < answer.size()) {
    answer[faults.corruptSentByte] = static_cast<char>(answer[faults.corruptSentByte] ^ 0x55);
    whole = false;
    logEvent("sent byte " + std::to_string(faults.corruptSentByte) + " damaged");
    faults.corruptSentByte = -1;
  }
  if (faults.doubleSentByte >= 0 &&
      static_cast<std::size_t>(faults.doubleSentByte) < answer.size()) {
    const auto at = static_cast<std::size_t>(faults.doubleSentByte);
    // Makes the answer a byte longer before its times are worked out, so the extra byte takes its
    // own time on the wire.
    answer.insert(at, 1, answer[at]);
    whole = false;
    logEvent("sent byte " + std::to_string(faults.doubleSentByte) + " doubled");
    faults.doubleSentByte = -1;
  }
  // The line's noise that came before the answer, then the answer's bytes as they cross, any
  // noise that came between two of them going in between.
  chatterUntil(boardNow() * 1000);
  const std::int64_t crossedUs = answerCrossedUs(answer.size());
  std::int64_t readyAt = answerReadyAt(crossedUs) +
                        std::max<std::int64_t>(0, faults.sendDelayMs + faults.lateAnswerMs);
  faults.lateAnswerMs = 0;
  // Done before the split so that its delay counts from when the first part is really readable:
  // due at 20 behind a byte at 25, with a delay of 10, the parts come at 25 and 35.
  if (!sent_.empty()) readyAt = std::max(readyAt, sent_.back().readyAt);
  const std::size_t splitAt =
      faults.splitAnswerAt >= 0 ? static_cast<std::size_t>(faults.splitAnswerAt) : answer.size();
  const std::int64_t splitDelayMs = std::max<std::int64_t>(0, faults.splitDelayMs);
  if (splitAt < answer.size()) {
    logEvent("answer split after " + std::to_string(splitAt) + " bytes");
    faults.splitAnswerAt = -1;
  }
  std::size_t dropped = 0;
  std::size_t noiseWithin = 0;
  std::int64_t lastReadable = readyAt;
  lastSent_ = {};
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const bool later = i >= splitAt;
    const std::int64_t due = later ? readyAt + splitDelayMs : readyAt;
    // Counted back from the last byte: of 17 bytes that have crossed at 100665 us, the first
    // crossed 16 byte times (625 us) earlier, at 100040.
    const std::int64_t crossesUs =
        crossedUs - wireUs(static_cast<std::int64_t>(answer.size() - 1 - i)) +
        (later ? splitDelayMs * 1000 : 0);
    const std::size_t queued = sent_.size();
    chatterUntil(crossesUs, due);
    // Noise ahead of the first byte leaves the record in one piece, so only what comes in before a
    // later byte counts.
    if (i > 0) noiseWithin += sent_.size() - queued;
    // A lost byte still took its time on the wire. A count larger than this answer carries over to
    // the next ones.
    if (faults.dropSentBytes > 0) {
      --faults.dropSentBytes;
      ++dropped;
      continue;
    }
    queueForHost(static_cast<std::uint8_t>(answer[i]), due);
    lastReadable = sent_.back().readyAt;
    if (lastSent_.first < 0) lastSent_.first = lastReadable;
    lastSent_.last = lastReadable;
  }
  for (const char noise : faults_.noiseBehindEachAnswer) {
    queueForHost(static_cast<std::uint8_t>(noise), lastReadable);
  }
  if (noiseWithin > 0) {
    logEvent(std::to_string(noiseWithin) + " noise bytes within the answer");
    ++answersStruckByNoise_;
    whole = false;
  }
  if (dropped > 0) logEvent(std::to_string(dropped) + " sent bytes lost");
  // What did arrive stays in sent_ for the host to read; only the caller learns that the answer
  // was not whole.
  if (!whole || dropped > 0) return std::nullopt;
  return lastReadable;
}

void SimBoard::logCommand(std::string line) { appendLog(commandLog_, std::move(line)); }

void SimBoard::logEvent(std::string line) { appendLog(eventLog_, std::move(line)); }

void SimBoard::appendLog(std::vector<std::string>& log, std::string line) {
  if (!logging_) return;
  // At 200,000 lines the older half goes at once, which spares moving the whole log for each new
  // line.
  if (log.size() >= 2 * kLogLines) log.erase(log.begin(), log.end() - kLogLines);
  log.push_back(std::move(line));
}

}  // namespace farnolia
