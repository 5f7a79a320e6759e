/*
 * Simulates the motor board: it checks and decodes command frames, queues carriage moves, and
 * works out where the carriage, its counters and its switches stand at a given time. A frame
 * passes the checksum and the planned faults before its commands run; these change the head or the
 * carriage, or send an answer record. Nothing here steps a move along: a started move stores its
 * two ends and its end time, places between are interpolated, and advanceTo finishes what is due.
 * Readers therefore call advance() first, since finishing a move also writes the sewn and limit
 * logs. Position counts from the left and back switches, while the counters are what the host sees
 * and may be reset at will.
 */
#include "sim/motor_board.h"

#include "platform/clock.h"
#include "sim/motor_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace farnolia {

namespace {

using A = SimArgument;

// The argument kind tells runCommands where a command ends: none stops after the code, rest takes
// everything to the end of the frame, and move hands the remainder to runMoves. The names are what
// the command log shows.
constexpr SimCommandCode kMotorCodes[] = {
    {"ATI3", A::none, "ATTEN"},
    {"VR", A::none, "MOTOR VERSION"},
    {"TD", A::none, "MOTOR DATE"},
    {"EEW", A::rest, "WRITE MOTOR SERIAL NUMBER"},
    {"EER", A::none, "READ MOTOR SERIAL NUMBER"},
    {"ST", A::none, "STOP"},
    {"MA", A::move, "MOVE ABS"},
    {"MR", A::move, "MOVE REL"},
    {"SL", A::rest, "STITCH LENGTH"},
    {"SM", A::none, "SEW MODEL"},
    {"SEW1", A::none, "SEW ON"},
    {"SEW0", A::none, "SEW OFF"},
    {"SP", A::rest, "SEW SPEED"},
    {"SO", A::none, "SET ORIGIN"},
    {"RP", A::none, "REPORT ENCODER POSITION"},
    {"RM", A::none, "REPORT MOTOR POSITION"},
    {"MO", A::rest, "SET MOTOR"},
    {"W1", A::none, "WAIT1"},
    {"W2", A::none, "WAIT2"},
    {"W3", A::none, "WAIT3"},
    {"W4", A::none, "WAIT4"},
    {"W0", A::none, "WAIT ANY"},
    {"WN", A::none, "WAIT NEEDLE"},
    {"MD", A::none, "MOTOR DISABLE"},
    {"EG", A::none, "ENGAGE"},
    {"DE", A::none, "DISENGAGE"},
    {"LS", A::none, "LIMIT SWITCH"},
    {"MZ", A::rest, "MOVE ENGAGE MOTOR"},
    {"PM", A::rest, "PULSE MODE"},
    {"SS1", A::none, "SURE STITCH ON"},
    {"SS0", A::none, "SURE STITCH OFF"},
    {"PD", A::rest, "SURE STITCH SPEED"},
    {"TL1", A::none, "RECORD ON"},
    {"TL0", A::none, "RECORD OFF"},
    {"BE", A::none, "STARTSTOP"},
    {"NU", A::none, "NEEDLE UP"},
    {"ND", A::none, "NEEDLE DOWN"},
    {"SN", A::none, "SEW NO"},
    {"HS~{*42}", A::none, "PK ENTER"},
    {"HE", A::none, "PK EXIT"},
    {"H!", A::none, "PK RESET"},
    {"HG", A::none, "PK GO"},
    {"HP", A::none, "PK STOP"},
    {"HO", A::none, "PK OFF"},
    {"FU", A::none, "PK FORCE UP"},
    {"FD", A::none, "PK FORCE DOWN"},
    {"R1", A::none, "PK REGULATE"},
    {"R0", A::none, "PK MANUAL"},
    {"QY", A::none, "QUERY"},
    {"BO1", A::none, "BL ENABLE"},
    {"BD0", A::none, "BL DISABLE"},
    {"BV", A::none, "BL VALUE"},
    {"PT", A::rest, "POT TEST"},
    {"CT", A::none, "CUT THREAD"},
    {"PC", A::none, "PING COUNT"},
    {"BF1", A::none, "FOOT UP"},
    {"BF0", A::none, "FOOT DOWN"},
    {"BF4", A::none, "SINGLE STITCH"},
    {"BF5", A::rest, "SET BN SPEED"},
    {"BF6", A::rest, "SET TENSION"},
    {"BF7", A::none, "GET TENSION"},
    {"BF8", A::none, "BOBBIN LEVEL"},
    {"BF9", A::none, "ACTIVATE"},
    {"AF0", A::none, "ARTISTIC NEEDLE MODE"},
    {"AF1", A::none, "ARTISTIC CRUISE MODE"},
    {"AF2", A::none, "ARTISTIC START"},
    {"AF3", A::none, "ARTISTIC STOP"},
    {"AF4", A::none, "ARTISTIC JOG"},
    {"AF5", A::none, "ARTISTIC STATUS"},
};

// About 365.7 counts to the inch, against 571.4 motor counts (1142.9 on the fine scale), so
// encoder and motor readings differ for the same place.
constexpr double kEncoderCountsPerInch = 5120.0 / 14.0;
constexpr int kDefaultSpeed = 10;
// A move is thus at least 16 characters long: two for the code and seven for each axis.
constexpr std::size_t kMoveFieldWidth = 7;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// A whole decimal number with an optional minus sign, blanks around it allowed.
bool parseWhole(std::string_view field, std::int64_t* value) {
  const std::string text = trimmed(field);
  // Twelve characters at most keep the number well inside 64 bits, so strtoll cannot overflow. On
  // failure the caller's value is left untouched.
  if (text.empty() || text.size() > 12) return false;
  std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
  if (digitsFrom == text.size()) return false;
  for (std::size_t i = digitsFrom; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// "1 move", "3 moves".
std::string counted(std::size_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

bool startsWithMove(std::string_view text) {
  return text.starts_with("MA") || text.starts_with("MR");
}

std::string pair(const std::array<std::int64_t, 2>& values) {
  return std::to_string(values[0]) + "," + std::to_string(values[1]);
}

std::string limitNames(std::uint8_t bits) {
  std::string names;
  auto add = [&](std::uint8_t bit, const char* name) {
    if (!(bits & bit)) return;
    if (!names.empty()) names += "+";
    names += name;
  };
  add(kLimitLeft, "left");
  add(kLimitRight, "right");
  add(kLimitBack, "back");
  add(kLimitFront, "front");
  return names;
}

}  // namespace

std::span<const SimCommandCode> simMotorCommandCodes() { return kMotorCodes; }

// The base class reads the strings of config before they are moved into config_; from there on
// only config_ may be used.
SimMotorBoard::SimMotorBoard(SimMotorConfig config)
    : SimBoard(config.serialNumber, config.description), config_(std::move(config)) {
  // Must come before the start position is set, as the clamp below needs travel_.
  setTravelInches(config_.travelInches);
  for (int axis = 0; axis < 2; ++axis) {
    position_[axis] = std::clamp<std::int64_t>(
        std::llround(config_.startInches[axis] * countsPerInch()), 0, travel_[axis]);
  }
  // The encoders count from here, so they read 0 at the start wherever the carriage stands.
  origin_ = position_;
  firmware() = {"KMB-2", "5.08", "031524"};
  bootloader().config().guard = "\xA5\x3C\xC3\x5A\x96";
  bootloader().config().afterLoad = {"KMB-2", "5.09", "121226"};
  motorSerial_ = config_.serialNumber;
  // Cut or padded to 14 characters, because the answer to EER sends it as two halves of 7.
  motorSerial_.resize(14, ' ');
  idleSince_ = boardNow();
}

double SimMotorBoard::countsPerInch() const {
  return config_.fineScale ? 8000.0 / 7.0 : 4000.0 / 7.0;
}

// Measured from origin_, which SO moves and MO does not. On the normal scale 4000 counts from the
// origin are 7 inches, which read as 2560, or -2560 on an axis whose sign is -1.
std::int64_t SimMotorBoard::encoderOf(std::int64_t position, int axis) const {
  const double inches = static_cast<double>(position - origin_[axis]) / countsPerInch();
  return std::llround(config_.axisSign[axis] * inches * kEncoderCountsPerInch);
}

// ---- Frames -------------------------------------------------------------------------------

void SimMotorBoard::handleFrame(const std::string& frame) {
  std::string text;
  if (!checksumAccepted(frame, &text)) return;
  int& refuseMoves = faults().refuseMovesFrame;
  // Counts down over the frames that begin with a move: with 2 the first passes and the second is
  // refused, and at 0 the fault is over. Other frames do not count.
  if (refuseMoves > 0 && startsWithMove(text) && --refuseMoves == 0) {
    refuse("frame of moves damaged on the cable");
    return;
  }
  std::string& refuseFrame = faults().refuseFrame;
  if (!refuseFrame.empty() && text == refuseFrame) {
    // Cleared so that the fault strikes once and the same frame sent again is accepted.
    refuseFrame.clear();
    refuse("frame '" + visibleBytes(text) + "' damaged on the cable");
    return;
  }
  // Taken before the commands run, because headRunning() is worked out from the present state and
  // would not show the change afterwards.
  const bool headWasRunning = headRunning();
  if (!runCommands(text)) refuse("unknown or malformed command in '" + visibleBytes(text) + "'");
  // The head stopped while the carriage moves on: the seam ends here, part way along the move
  // (the rest of it is carried out with the head off).
  if (headWasRunning && !headRunning() && active_) {
    const std::array<std::int64_t, 2> here = liveCounters(boardNow());
    // Nothing is logged if the carriage has not left the start of the move. The rest of the move
    // stays out of the sewn log as long as the head is off when finishMove comes to it.
    if (here != active_->fromCounters) logSewn(active_->fromCounters, here, "sew", boardNow());
  }
  // Also reached when runCommands refused the text, but not by frames turned away earlier.
  if (timeline_) timeline_->frameActedOn(tickCount(), text, headRunning());
}

// The last three characters hold the sum of the bytes before them, modulo 256, in decimal,
// left-aligned and padded with blanks. "SEW1" adds up to 288, so its field is "32 ". The shortest
// frame accepted has one character before the field. Bytes are summed as unsigned so that those
// above 127 do not subtract.
bool SimMotorBoard::checksumAccepted(const std::string& frame, std::string* text) {
  if (frame.size() < 4) {
    refuse("frame too short: '" + visibleBytes(frame) + "'");
    return false;
  }
  *text = frame.substr(0, frame.size() - 3);
  unsigned sum = 0;
  for (char c : *text) sum += static_cast<unsigned char>(c);
  std::string expected = std::to_string(sum % 256);
  expected.resize(3, ' ');
  const std::string field = frame.substr(frame.size() - 3);
  if (field == expected) return true;
  refuse("checksum field '" + visibleBytes(field) + "' should be '" + expected + "'");
  return false;
}

// A refused frame is answered with an X record and changes nothing.
void SimMotorBoard::refuse(const std::string& why) {
  logEvent("refused: " + why);
  answer('X', 0, "", "");
}

// Commands run as they are read: "SOSEW1" sets the origin and then switches sewing on. When an
// unknown code makes this return false, the commands ahead of it have already taken effect.
bool SimMotorBoard::runCommands(const std::string& text) {
  if (startsWithMove(text)) return runMoves(text);
  std::size_t at = 0;
  while (at < text.size()) {
    const SimCommandCode* code = longestCodeAt(kMotorCodes, std::string_view(text).substr(at));
    if (!code) return false;
    // Moves may follow other commands, but nothing else may follow moves: runMoves wants the whole
    // remainder to be moves.
    if (code->argument == SimArgument::move) return runMoves(text.substr(at));
    const std::size_t argumentFrom = at + std::string_view(code->code).size();
    std::string argument;
    if (code->argument == SimArgument::rest) {
      argument = text.substr(argumentFrom);
      at = text.size();
    } else {
      at = argumentFrom;
    }
    runCommand(*code, argument);
  }
  return true;
}

// A run of moves: "MA"/"MR", X and Y in 7 characters each, and zero or two speed letters (the
// sew speed, then the machine speed that paces the carriage). The whole run is checked before
// anything moves.
bool SimMotorBoard::runMoves(const std::string& text) {
  std::vector<Move> moves;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = std::string_view(text).substr(at);
    if (!startsWithMove(rest) || rest.size() < 2 + 2 * kMoveFieldWidth) return false;
    Move move;
    move.absolute = rest[1] == 'A';
    if (!parseWhole(rest.substr(2, kMoveFieldWidth), &move.x) ||
        !parseWhole(rest.substr(2 + kMoveFieldWidth, kMoveFieldWidth), &move.y)) {
      return false;
    }
    const std::string_view after = rest.substr(2 + 2 * kMoveFieldWidth);
    std::size_t letters = 0;
    // Speed letters are recognised by what comes after them: the end of the text or another move.
    // A following move without letters in between is not mistaken for them, because its code is
    // followed by a number and not by a second code.
    if (after.size() == 2 || (after.size() > 2 && startsWithMove(after.substr(2)))) {
      letters = 2;
    } else if (!after.empty() && !startsWithMove(after)) {
      return false;
    }
    move.speed = kDefaultSpeed;
    if (letters == 2) {
      // Letters count from '@', so 'A' is 1 and 'J' is 10, the same as the default. Both must lie
      // above '@', which keeps the speed at 1 or more; only the second one sets the pace here.
      if (after[0] <= '@' || after[1] <= '@') return false;
      move.speed = static_cast<unsigned char>(after[1]) - '@';
    }
    logCommand(std::string(move.absolute ? "MOVE ABS " : "MOVE REL ") + std::to_string(move.x) +
               " " + std::to_string(move.y) +
               (letters
                    ? " " + std::string(after.substr(0, 1)) + " " + std::string(after.substr(1, 1))
                    : std::string()));
    moves.push_back(move);
    at += 2 + 2 * kMoveFieldWidth + letters;
  }
  queueMoves(moves);
  // True also when queueMoves turned the run away: it has sent its own X record, and false would
  // make handleFrame send a second one.
  return true;
}

void SimMotorBoard::queueMoves(const std::vector<Move>& moves) {
  if (!engaged_) {
    logEvent("moves ignored: motors not engaged");
    answer('X', 0, "", "");
    return;
  }
  // A frame is taken whole or not at all: every move the host wrote either runs or is answered
  // by its frame's refusal.
  const std::size_t room = config_.moveQueueCapacity - movesInUse();
  // The move under way takes up a place too: with a capacity of 10 and 8 in use, a frame of 3 is
  // refused. This check also keeps the number in use within the capacity, on which the unsigned
  // subtraction above depends.
  if (moves.size() > room) {
    refuse("move queue full: a frame of " + counted(moves.size(), "move") + ", room for " +
           std::to_string(room));
    return;
  }
  const std::int64_t now = boardNow();
  // A move starts at idleSince_. Left at the end of the previous move, it would start the new one
  // in the past, perhaps already finished. While moves are still running it must stay as it is, so
  // that they follow one another without a gap.
  if (!active_ && moves_.empty()) idleSince_ = now;  // an idle carriage starts at once
  moves_.insert(moves_.end(), moves.begin(), moves.end());
  advanceTo(now);
}

void SimMotorBoard::answer(char type, std::uint8_t code, const std::string& fieldA,
                           const std::string& fieldB) {
  // The record carries the switches at the carriage's place at this moment, also in the middle of
  // a move. The answer to LS consists of nothing else.
  const std::uint8_t status = limitBitsAt(livePosition(boardNow()));
  const std::optional<std::int64_t> readable =
      send(replyRecord(type, code, fieldA, fieldB, status));
  if (timeline_ && readable) timeline_->answerSent(boardNow(), *readable, type, status);
}

void SimMotorBoard::answerPosition(char type, const std::array<std::int64_t, 2>& values) {
  answer(type, 0, std::to_string(values[0]), std::to_string(values[1]));
}

void SimMotorBoard::runCommand(const SimCommandCode& command, const std::string& argument) {
  const std::string code = command.code;
  logCommand(argument.empty() ? std::string(command.name)
                              : std::string(command.name) + " " + trimmed(argument));
  const std::int64_t now = boardNow();
  if (code == "ATI3") {
    // The identity goes out as plain text, not as a record.
    send(kIdentity);
  } else if (code == "VR") {
    answer('V', 0, firmware().model, firmware().version);
  } else if (code == "TD") {
    answer('D', 0, firmware().date, "101500");
  } else if (code == "EEW") {
    motorSerial_ = argument;
    motorSerial_.resize(14, ' ');
  } else if (code == "EER") {
    answer('N', 0, motorSerial_.substr(0, 7), motorSerial_.substr(7, 7));
  } else if (code == "ST") {
    stopCarriage("stop");
  } else if (code == "SM") {
    answer('S', static_cast<std::uint8_t>(config_.headModel), "", "");
  } else if (code == "SO") {
    // The origin and the counters are set together, so encoder and motor readings both start again
    // from 0 here, even during a move.
    origin_ = livePosition(now);
    setCountersTo({0, 0});
  } else if (code == "MO") {
    std::int64_t x = 0;
    std::int64_t y = 0;
    // X is the first 7 characters and Y the remainder. A malformed argument is only logged; no X
    // record is sent, unlike for a bad move.
    if (argument.size() < 2 * kMoveFieldWidth ||
        !parseWhole(std::string_view(argument).substr(0, kMoveFieldWidth), &x) ||
        !parseWhole(std::string_view(argument).substr(kMoveFieldWidth), &y)) {
      logEvent("SET MOTOR ignored: malformed '" + visibleBytes(argument) + "'");
      return;
    }
    setCountersTo({x, y});
  } else if (code == "RP") {
    answerPosition('E', encoderCounts());
  } else if (code == "RM") {
    answerPosition('M', motorCounters());
  } else if (code == "EG") {
    // Nothing is answered when the emergency stop blocks this. The host learns of it from the X
    // record its next moves get.
    if (emergencyStop_) logEvent("ENGAGE ignored: emergency stop pressed");
    else engaged_ = true;
  } else if (code == "MD" || code == "DE") {
    disengage(code == "MD" ? "motors disabled" : "motors disengaged");
  } else if (code == "LS") {
    answer('L', 0, "", "");
  } else if (code == "TL1" || code == "TL0") {
    recording_ = code == "TL1";
  } else if (code == "SS1" || code == "SS0") {
    sureStitch_ = code == "SS1";
  } else if (code == "BV") {
    answer('B', 0, "1.30", "");
  } else if (!runHeadCommand(code, argument)) {
    // The waits, pulse mode, sure-stitch speed, engage-motor moves and the bootloader
    // switches change nothing the simulation shows; they are in the command log.
  }
}

// The motor counters read the given values where the carriage is now, also in the middle of a
// move.
void SimMotorBoard::setCountersTo(const std::array<std::int64_t, 2>& values) {
  // The same shift is taken from both ends of a running move, so its length and timing stay the
  // same. A move from 0 to 1000 that has reached 400 and is set to 0 becomes one from -400 to 600.
  // Absolute moves still in the queue are measured against the new counters when they start.
  const auto live = liveCounters(boardNow());
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t shift = live[axis] - values[axis];
    counters_[axis] -= shift;
    if (active_) {
      active_->fromCounters[axis] -= shift;
      active_->toCounters[axis] -= shift;
    }
  }
}

// The commands the board relays to the sewing head. False: not a head command.
bool SimMotorBoard::runHeadCommand(const std::string& code, const std::string& argument) {
  const bool model22 = config_.headModel == 22;
  const auto here = liveCounters(boardNow());
  if (code == "SEW1") {
    head_.relayOn = true;
  } else if (code == "SEW0") {
    // Clears the start conditions as well, so on models 16, 18 and 22 SEW1 alone does not set the
    // head running again.
    head_.relayOn = false;
    head_.activated = false;
    head_.pkGo = false;
  } else if (code == "SL") {
    std::int64_t length = 0;
    if (parseWhole(argument, &length)) head_.stitchLength = static_cast<int>(length);
  } else if (code == "SP") {
    std::int64_t speed = 0;
    if (parseWhole(argument, &speed)) head_.sewSpeed = static_cast<int>(speed);
  } else if (code == "BE") {
    // A toggle, and only on model 5, where it can keep the head running without the relay.
    if (config_.headModel == 5) head_.startStopOn = !head_.startStopOn;
  } else if (code == "NU" || code == "ND") {
    head_.needleUp = code == "NU";
  } else if (code == "HS~{*42}") {
    head_.pkEntered = true;
  } else if (code == "HE") {
    head_.pkEntered = false;
    head_.pkGo = false;
  } else if (code == "HG") {
    // Has no effect unless the head was entered before.
    head_.pkGo = head_.pkEntered;
  } else if (code == "HP" || code == "HO" || code == "H!") {
    head_.pkGo = false;
  } else if (code == "QY") {
    if (model22) {
      answer('F', headStatus(), "", "");
    } else {
      answer('Q', 0, "", "");
    }
  } else if (code == "CT") {
    appendLog(sewnLog_, "cut at " + pair(here));
  } else if (code == "BF4") {
    appendLog(sewnLog_, "stitch at " + pair(here));
  } else if (code == "BF0" || code == "BF1") {
    head_.footDown = code == "BF0";
  } else if (code == "BF9") {
    head_.activated = true;
  } else if (code == "BF6") {
    head_.tension = trimmed(argument);
  } else if (code == "BF7") {
    // The command is known but other models give no answer. True keeps it from being taken for a
    // command that is not the head's.
    if (!model22) return true;
    char field[16];
    // Sent as ten times the stored value with two decimals: "3.5" becomes "35.00", and text that
    // is no number becomes "0.00".
    std::snprintf(field, sizeof field, "%.2f", std::strtod(head_.tension.c_str(), nullptr) * 10);
    answer('T', 0, field, "");
  } else if (code == "BF8") {
    if (!model22) return true;
    // An empty bobbin overrides the level. The code is the digit as a character, and the word
    // beside it is EMPTY at 0, LOW from 1 to 3 and FULL from 4 up.
    const int level = head_.bobbinEmpty ? 0 : std::clamp(head_.bobbinLevel, 0, 9);
    answer('G', static_cast<std::uint8_t>('0' + level),
           level == 0 ? "EMPTY" : (level < 4 ? "LOW" : "FULL"), "");
  } else if (code == "PC") {
    if (!model22) return true;
    // Negative leaves every ping unanswered; a positive value counts down, so 2 swallows two pings
    // and the third is answered. Only answered pings are counted, and the record carries the low 8
    // bits of the count.
    if (head_.pingsUnanswered < 0) return true;
    if (head_.pingsUnanswered > 0) {
      --head_.pingsUnanswered;
      return true;
    }
    ++head_.pings;
    answer('P', static_cast<std::uint8_t>(head_.pings & 0xFF), "", "");
  } else {
    // Not a refusal: runCommand has already logged the command and lets it pass without effect.
    return false;
  }
  return true;
}

// The thread and bobbin bits are set when all is well, the failure bit when it is not. Needle up,
// foot down, thread and bobbin in order and the head running give 1 + 2 + 4 + 8 + 64 = 79.
std::uint8_t SimMotorBoard::headStatus() const {
  std::uint8_t status = 0;
  if (head_.needleUp) status |= 1;
  if (head_.footDown) status |= 2;
  if (!head_.threadBroken) status |= 4;
  if (!head_.bobbinEmpty) status |= 8;
  if (headRunning()) status |= 64;
  if (head_.failed) status |= 128;
  return status;
}

// Worked out from the head's state at each call and stored nowhere, so a broken thread on model 22
// stops the head without any command. Callers that need to know of a change must compare before
// and after.
bool SimMotorBoard::headRunning() const {
  switch (config_.headModel) {
    case 16:
    case 18:
      return head_.relayOn && head_.pkGo;
    case 17:
      return head_.relayOn && head_.pkEntered;
    case 22:
      return head_.relayOn && head_.activated && head_.footDown && !head_.threadBroken &&
             !head_.bobbinEmpty && !head_.failed;
    case 5:
      return head_.relayOn || head_.startStopOn;
    default:
      return head_.relayOn;
  }
}

// ---- Carriage -----------------------------------------------------------------------------

std::size_t SimMotorBoard::movesInUse() const { return moves_.size() + (active_ ? 1 : 0); }

// Ready means room for a full frame: with a capacity of 10 and 4 moves to a frame, up to 6 may be
// in use.
bool SimMotorBoard::readyForFrame() {
  return movesInUse() + config_.movesPerFrame <= config_.moveQueueCapacity;
}

// Catches up however late it is called. Two moves of 100 ms queued at 0 and looked at only at 250
// run from 0 to 100 and from 100 to 200, because finishMove sets idleSince_ to the end of the move
// and not to the present. A move that ends exactly now counts as finished.
void SimMotorBoard::advanceTo(std::int64_t now) {
  while (true) {
    if (active_) {
      if (active_->endTime > now) return;
      finishMove();
      continue;
    }
    if (moves_.empty()) return;
    const Move next = moves_.front();
    moves_.pop_front();
    startMove(next, idleSince_);
  }
}

// Both axes are shortened by the same share, so the carriage stops on its line where the first
// switch is met. From (100, 100) with a delta of (-200, 100), X would end at -100; half the move
// is left, giving (0, 150) and the left bit.
std::array<std::int64_t, 2> SimMotorBoard::clampedTarget(const std::array<std::int64_t, 2>& from,
                                                         const std::array<std::int64_t, 2>& delta,
                                                         double* fraction,
                                                         std::uint8_t* limitHit) const {
  static constexpr std::uint8_t kLowBit[2] = {kLimitLeft, kLimitBack};
  static constexpr std::uint8_t kHighBit[2] = {kLimitRight, kLimitFront};
  std::array<double, 2> axisFraction = {1.0, 1.0};
  std::array<std::uint8_t, 2> axisBit = {0, 0};
  // The share of the move up to a switch: none when the carriage is past it already (a switch
  // moved behind it), also on a move that runs along it.
  const auto shareTo = [](std::int64_t way, std::int64_t along) {
    return along == 0 ? 0.0 : std::max(0.0, static_cast<double>(way) / static_cast<double>(along));
  };
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t target = from[axis] + delta[axis];
    if (target < 0) {
      axisFraction[axis] = shareTo(-from[axis], delta[axis]);
      axisBit[axis] = kLowBit[axis];
    } else if (target > travel_[axis]) {
      axisFraction[axis] = shareTo(travel_[axis] - from[axis], delta[axis]);
      axisBit[axis] = kHighBit[axis];
    }
  }
  *fraction = std::max(0.0, std::min(axisFraction[0], axisFraction[1]));
  *limitHit = 0;
  std::array<std::int64_t, 2> to{};
  for (int axis = 0; axis < 2; ++axis) {
    // Only the axis that stopped the move reports its switch, or both when they are reached
    // together. An axis that would have met its switch later gets no bit.
    if (axisBit[axis] && axisFraction[axis] <= *fraction) {
      *limitHit |= axisBit[axis];
      // At the switch; a carriage past it already (pushed there) goes no further.
      to[axis] = axisBit[axis] == kLowBit[axis] ? std::min<std::int64_t>(0, from[axis])
                                                : std::max(travel_[axis], from[axis]);
    } else {
      // The clamp keeps rounding from carrying the axis past a switch.
      to[axis] = std::clamp<std::int64_t>(
          from[axis] + std::llround(static_cast<double>(delta[axis]) * *fraction), 0,
          travel_[axis]);
    }
  }
  return to;
}

void SimMotorBoard::startMove(const Move& move, std::int64_t at) {
  ActiveMove run;
  run.fromPosition = position_;
  run.fromCounters = counters_;
  std::array<std::int64_t, 2> delta{};
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t target = move.absolute ? (axis == 0 ? move.x : move.y)
                                              : counters_[axis] + (axis == 0 ? move.x : move.y);
    // Targets are given in counters and the carriage moves in positions, so the sign turns one
    // into the other. With a sign of -1 and the counter at 500, an absolute move to 300 gives a
    // delta of 200; planActiveMove applies the sign again, and the counter ends at 300.
    delta[axis] = config_.axisSign[axis] * (target - counters_[axis]);
  }
  run.delta = delta;
  run.speed = std::max(1, move.speed);
  run.startTime = at;
  active_ = run;
  const std::int64_t distance = planActiveMove();
  if (timeline_) {
    timeline_->moveStarted(at, active_->endTime, distance, move.speed, active_->toCounters);
  }
}

// Fills in the end of the active move from its start, delta and speed and the present switches. It
// changes nothing else, so replanActiveMove can run it again in mid-move.
std::int64_t SimMotorBoard::planActiveMove() {
  ActiveMove& run = *active_;
  double fraction = 1.0;
  run.toPosition = clampedTarget(run.fromPosition, run.delta, &fraction, &run.limitHit);
  std::int64_t distance = 0;
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t moved = run.toPosition[axis] - run.fromPosition[axis];
    run.toCounters[axis] = run.fromCounters[axis] + config_.axisSign[axis] * moved;
    // The longer axis sets the time, not the diagonal.
    distance = std::max(distance, std::abs(moved));
  }
  const double seconds = static_cast<double>(distance) / (kSimCountsPerSecondPerStep * run.speed);
  // Rounded up to whole milliseconds. A move of no distance ends when it starts, and the live
  // readers return its end before they would divide by its length of 0.
  run.endTime = run.startTime + static_cast<std::int64_t>(std::ceil(seconds * 1000.0));
  return distance;
}

void SimMotorBoard::replanActiveMove(std::int64_t now) {
  // Read before the new plan overwrites the end of the move, from which these places are
  // interpolated.
  const std::array<std::int64_t, 2> livePos = livePosition(now);
  const std::array<std::int64_t, 2> liveCount = liveCounters(now);
  planActiveMove();
  // A move from 0 to 1000 in 1000 ms has reached 600 when the switch is put at 400. The new plan
  // ends at 400 ms, which is past, so the carriage stays at 600; the limit bit from the plan
  // remains for finishMove to log.
  if (active_->endTime >= now) return;
  // The switch now stands where the carriage has been already: it stops where it is.
  active_->toPosition = livePos;
  active_->toCounters = liveCount;
  active_->endTime = now;
}

void SimMotorBoard::finishMove() {
  // A copy, because the reset on the next line destroys the original.
  const ActiveMove run = *active_;
  active_.reset();
  position_ = run.toPosition;
  counters_ = run.toCounters;
  idleSince_ = run.endTime;
  if (timeline_) timeline_->moveEnded(run.endTime);
  // Whether the head runs is asked now, at the end of the move; handleFrame logs the piece when
  // the head stopped on the way.
  if (headRunning() && run.fromPosition != run.toPosition) {
    logSewn(run.fromCounters, run.toCounters, "sew", run.endTime);
  }
  if (run.limitHit) {
    logLimit(run.limitHit, counters_, run.endTime);
    // Queued moves are dropped, as they would start from a place the host did not expect.
    if (!moves_.empty()) {
      logEvent(std::to_string(moves_.size()) + " queued moves dropped at the limit");
      moves_.clear();
    }
  }
}

void SimMotorBoard::stopCarriage(const std::string& why) {
  const std::int64_t now = boardNow();
  const std::size_t dropped = moves_.size() + (active_ ? 1 : 0);
  // Emptied before finishMove, and the active move is cut to the present place, so that the usual
  // bookkeeping, with the sewn piece, covers just the part carried out. The limit bit is cleared
  // because the switch planned for was not reached.
  moves_.clear();
  if (active_) {
    active_->toPosition = livePosition(now);
    active_->toCounters = liveCounters(now);
    active_->endTime = now;
    active_->limitHit = 0;
    finishMove();
  }
  if (dropped > 0)
    logEvent(why + ": carriage stopped, " + std::to_string(dropped) + " moves dropped");
}

namespace {

// Multiplies before dividing, as whole numbers would otherwise lose the share: 300 ms of 2000 on
// the way from 0 to 1000 give 150. The total must not be 0.
std::array<std::int64_t, 2> between(const std::array<std::int64_t, 2>& from,
                                    const std::array<std::int64_t, 2>& to, std::int64_t done,
                                    std::int64_t total) {
  std::array<std::int64_t, 2> at{};
  for (int axis = 0; axis < 2; ++axis)
    at[axis] = from[axis] + (to[axis] - from[axis]) * done / total;
  return at;
}

}  // namespace

// Only reads: past the end of the active move it answers with that end, and queued moves count for
// nothing until advanceTo starts them.
std::array<std::int64_t, 2> SimMotorBoard::livePosition(std::int64_t now) const {
  if (!active_) return position_;
  if (now >= active_->endTime) return active_->toPosition;
  return between(active_->fromPosition, active_->toPosition, now - active_->startTime,
                 active_->endTime - active_->startTime);
}

std::array<std::int64_t, 2> SimMotorBoard::liveCounters(std::int64_t now) const {
  if (!active_) return counters_;
  if (now >= active_->endTime) return active_->toCounters;
  return between(active_->fromCounters, active_->toCounters, now - active_->startTime,
                 active_->endTime - active_->startTime);
}

// Also set for a carriage beyond a switch, where it can be after the travel was shortened. The
// bits tell where the carriage stands, not whether a move was cut short.
std::uint8_t SimMotorBoard::limitBitsAt(const std::array<std::int64_t, 2>& position) const {
  std::uint8_t bits = 0;
  if (position[0] <= 0) bits |= kLimitLeft;
  if (position[0] >= travel_[0]) bits |= kLimitRight;
  if (position[1] <= 0) bits |= kLimitBack;
  if (position[1] >= travel_[1]) bits |= kLimitFront;
  return bits;
}

void SimMotorBoard::logLimit(std::uint8_t bits, const std::array<std::int64_t, 2>& counters,
                             std::int64_t at) {
  appendLog(limitLog_, limitNames(bits) + " limit at " + pair(counters));
  if (timeline_) timeline_->limitHit(at, counters);
}

void SimMotorBoard::logSewn(const std::array<std::int64_t, 2>& from,
                            const std::array<std::int64_t, 2>& to, const char* how,
                            std::int64_t at) {
  appendLog(sewnLog_, std::string(how) + " " + pair(from) + " -> " + pair(to));
  if (timeline_) timeline_->pieceSewn(at, from, to);
}

std::array<std::int64_t, 2> SimMotorBoard::motorCounters() {
  advance();
  return liveCounters(boardNow());
}

// Derived from the position and not from the counters, so a push by hand shows here but not in
// motorCounters().
std::array<std::int64_t, 2> SimMotorBoard::encoderCounts() {
  advance();
  const auto position = livePosition(boardNow());
  return {encoderOf(position[0], 0), encoderOf(position[1], 1)};
}

std::array<double, 2> SimMotorBoard::positionInches() {
  advance();
  const auto position = livePosition(boardNow());
  return {static_cast<double>(position[0]) / countsPerInch(),
          static_cast<double>(position[1]) / countsPerInch()};
}

std::uint8_t SimMotorBoard::limitBits() {
  advance();
  return limitBitsAt(livePosition(boardNow()));
}

std::size_t SimMotorBoard::queuedMoves() {
  advance();
  return movesInUse();
}

bool SimMotorBoard::moving() {
  advance();
  return active_.has_value();
}

void SimMotorBoard::disengage(const std::string& why) {
  // With the motors off there is nothing to stop, since queueMoves takes moves only while they are
  // engaged.
  if (engaged_) stopCarriage(why);
  engaged_ = false;
}

void SimMotorBoard::setEmergencyStop(bool pressed) {
  // Moves already due are finished before the stop, so they are not counted as dropped. Releasing
  // the button does not engage the motors again; that takes an EG.
  advance();
  emergencyStop_ = pressed;
  if (pressed) disengage("emergency stop");
}

bool SimMotorBoard::pushCarriage(double dxInches, double dyInches) {
  advance();
  if (engaged_) {
    logEvent("hand push refused: motors engaged");
    return false;
  }
  const std::array<std::int64_t, 2> delta = {std::llround(dxInches * countsPerInch()),
                                             std::llround(dyInches * countsPerInch())};
  double fraction = 1.0;
  std::uint8_t limitHit = 0;
  const auto fromEncoder = encoderCounts();
  // Only the position changes. The counters stay, because the motors did not turn, and later moves
  // are measured from the unchanged counters.
  position_ = clampedTarget(position_, delta, &fraction, &limitHit);
  const auto toEncoder = encoderCounts();
  // Logged in encoder counts, as the motor counters did not move; the label in the log marks the
  // difference.
  if (headRunning() && fromEncoder != toEncoder)
    logSewn(fromEncoder, toEncoder, "hand sew (encoder)", boardNow());
  if (limitHit) logLimit(limitHit, counters_, boardNow());
  // While recording, each accepted push sends the host an encoder record it did not ask for, even
  // when the carriage could not move.
  if (recording_) answerPosition('E', toEncoder);
  return true;
}

const std::vector<std::string>& SimMotorBoard::sewnLog() {
  // Without this, pieces of moves that have ended since the last look would be absent from the
  // log.
  advance();
  return sewnLog_;
}

void SimMotorBoard::setTravelInches(const std::array<double, 2>& inches) {
  const std::int64_t now = boardNow();
  // Moves that ended before now are finished under the old travel, so the new switches act from
  // this moment on.
  advanceTo(now);
  config_.travelInches = inches;
  for (int axis = 0; axis < 2; ++axis)
    travel_[axis] = std::llround(config_.travelInches[axis] * countsPerInch());
  // The move under way stops at a switch moved into its way, and goes on past one moved out of
  // it, along the same line at the same pace.
  if (active_) replanActiveMove(now);
}

const std::vector<std::string>& SimMotorBoard::limitLog() {
  advance();
  return limitLog_;
}

void SimMotorBoard::clearLogs() {
  SimBoard::clearLogs();
  sewnLog_.clear();
  limitLog_.clear();
}

}  // namespace farnolia
