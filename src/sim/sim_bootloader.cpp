/*
 * Plays a board's bootloader as text in and text out, appending replies to the caller's answer
 * string. takeFrame checks the jump and either starts the bootloader or arms it for
 * pressLoadButton. receive then cuts the incoming bytes into queries and hex lines, keeping an
 * unfinished line in pending_ for the next call, and takeLine answers each line and ends the
 * session at the end-of-file record.
 */
#include "sim/sim_bootloader.h"

namespace farnolia {

namespace {

constexpr std::string_view kJump = "JB$";
// Three characters of kJump, five of guard, three of checksum.
constexpr std::size_t kJumpLength = 11;

// Sum of the bytes modulo 256, padded on the right: a sum of 300 gives "44 ".
std::string checksumText(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<std::uint8_t>(c);
  std::string field = std::to_string(sum % 256);
  field.resize(3, ' ');
  return field;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool SimBootloader::takeFrame(std::string_view frame, std::string& answer,
                              std::vector<std::string>& events) {
  if (!frame.starts_with(kJump)) return false;
  // The length is tested before the substr calls, which keeps their offsets in range.
  const bool guardRight = config_.guard.size() == 5 && frame.size() == kJumpLength &&
                          frame.substr(3, 5) == config_.guard &&
                          frame.substr(8) == checksumText(frame.substr(0, 8));
  if (!guardRight) {
    events.push_back("bootloader jump refused");
    return true;
  }
  events.push_back("bootloader jump");
  pending_.clear();
  // Restarts the line count, so lineAnswers applies from 1 again for each load.
  lines_.clear();
  loaded_ = false;
  if (config_.needsButton) {
    waitingForButton_ = true;
    return true;
  }
  active_ = true;
  answer += '^';
  return true;
}

void SimBootloader::pressLoadButton(std::string& answer) {
  if (!waitingForButton_) return;
  waitingForButton_ = false;
  active_ = true;
  answer += '^';
}

void SimBootloader::receive(std::string_view bytes, std::string& answer, SimFirmware& firmware) {
  pending_.append(bytes);
  for (;;) {
    if (pending_.starts_with("@&$")) {
      pending_.erase(0, 3);
      if (config_.answersReady) answer += config_.version.empty() ? "?" : "?V" + config_.version;
      continue;
    }
    // A hex line is sent without its line end: it is whole when its byte count is in.
    if (pending_.empty() || pending_[0] != ':') {
      // Any other leading character discards everything pending, not just itself.
      pending_.clear();
      return;
    }
    if (pending_.size() < 3) return;
    const int high = hexDigit(pending_[1]);
    const int low = hexDigit(pending_[2]);
    if (high < 0 || low < 0) {
      pending_.clear();
      return;
    }
    // The colon, then two digits for each data byte and for five more: count, two of address, type
    // and checksum. A count of "10" is 16 bytes, so 1 + 2 * 21 = 43 characters.
    const std::size_t length = 1 + 2 * (static_cast<std::size_t>(16 * high + low) + 5);
    if (pending_.size() < length) return;
    const std::string line = pending_.substr(0, length);
    pending_.erase(0, length);
    takeLine(line, answer, firmware);
  }
}

void SimBootloader::takeLine(const std::string& line, std::string& answer,
                             SimFirmware& firmware) {
  lines_.push_back(line);
  const auto scripted = config_.lineAnswers.find(static_cast<int>(lines_.size()));
  answer += scripted != config_.lineAnswers.end() ? scripted->second : std::string("~");
  // The type follows the colon, two count digits and four address digits, hence offset 7.
  if (line.size() >= 9 && line.substr(7, 2) == "01") {  // end-of-file record
    answer += config_.endAnswer;
    active_ = false;
    loaded_ = config_.endAnswer.find('@') != std::string::npos;
    // Without '@' in endAnswer the bootloader still ends, but the firmware stays as it was.
    if (loaded_) firmware = config_.afterLoad;
  }
}

}  // namespace farnolia
