#include "machinelink/wire_protocol.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "frontpanel/front_panel_link.h"
#include "machinelink/display_commands.h"
#include "machinelink/display_framing.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/question_ledger.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_format.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "sewing/run_stop.h"
#include "shell/startup.h"

namespace farnolia {

std::string replyTypeCode;
std::string replyFieldA;
std::string replyFieldB;
std::uint8_t replyStatusByte = 0;
std::int16_t replyState = 0;
PositionTexts encoderPosition;
PositionTexts motorPosition;
std::string keystate;
std::int16_t expectDisplayRecord = 0;
std::int16_t displayReplyDone = 0;
std::string currentProcedure;
std::int16_t timeoutFlags[5] = {0, 0, 0, 0, 0};

std::string motorModelText, motorVersionText, motorDateText, motorTimeText, motorSerialText,
    bootloaderValue;
std::string displayModelText, displayVersionText, displaySerialText;
std::string displayLoaderModelText, displayLoaderVersionText, displayLoaderDateText,
    displayLoaderTimeText;
std::string motorFirmwareDate, displayFirmwareDate;
bool firmwareCheckActive = false;
bool checkingMotor = false;

namespace {

constexpr const char* kMessageTitle = "Farnolia";
constexpr const char* kDisplayError = "DISPLAY ERROR - Make sure the Display is connected";

constexpr std::int64_t kMotorCtsWaitMs = 10000;
constexpr std::int64_t kDisplayCtsWaitMs = 1000;
constexpr std::int64_t kFramePauseMs = 50;
// A byte on the wire (start and stop bits with its eight), and the ticks a frame's end may come
// past its pause and crossing on an idle computer (the clock's granularity, the transmit queue
// looked at between pumps).
constexpr std::int64_t kBitsPerByteOnTheWire = 10;
constexpr std::int64_t kFrameEndSlackMs = 4;
constexpr std::int64_t kMotorCtsReleaseMs = 50;
constexpr std::int64_t kDisplayCtsReleaseMs = 20;
constexpr std::int64_t kMotorReadRoundMs = 800;
// A head's answer relayed by the motor board begins within this.
constexpr std::int64_t kHeadReplyWaitMs = 3000;
// With the head running a reply is waited for with the carriage possibly standing under it: a
// record that has not come whole within this long was cut short on the cable.
constexpr std::int64_t kMotorReadRoundWhileSewingMs = 250;
constexpr std::int64_t kDisplayReadMs = 500;
// The transmit queue of a 256000-baud link empties within milliseconds; a queue that stays
// full this long belongs to a board that stopped reading.
constexpr std::int64_t kTransmitDrainMs = 1000;
// A timer tick that never comes (no event loop) must not hold a wait: the clock ends it too.
constexpr std::int64_t kTimerBackstopMs = 250;
// The rest of a record that has begun: 17 bytes take well under a millisecond at 256000 baud,
// and the adapter's latency timer hands on what has come within 16 ms. A record still not whole
// after this long was cut short on the cable; its bytes are dropped and counted as a fault of
// the link (a run that waits for the rest meanwhile has the carriage standing under the head).
constexpr std::int64_t kRestOfRecordMs = 40;
// The board answers a frame as it ends; the wire and the adapter's latency timer (16 ms at
// most) hand the answer on within this. A reply later than that is late on the cable.
constexpr std::int64_t kPromptReplyMs = 25;
// One reading asks its question this many times at most: a lost answer costs one more, and a
// board that answers none of them is not asked on. An answer seen lost on the cable (cut short,
// damaged) was the board's, and is asked again beyond these, up to the most.
constexpr std::size_t kAsksPerReading = 3;
constexpr std::size_t kMostAsksPerReading = 6;
// No machine wait with the head running lasts longer (450 ms with its question's frame and
// pause): the head would stitch in one hole over a carriage that may stand meanwhile.
constexpr std::int64_t kLongestWaitWithTheHeadOnMs = 400;
// Records taken by one ReadPos; more stay for the next read.
constexpr int kMaxRecordsPerRead = 256;
// How long one ReadPos goes on waiting for more records once it has read one: the keys and
// every other caller wait meanwhile, and a line that brings bytes without end (noise) would hold
// them for as long as it takes to bring kMaxRecordsPerRead records' worth. Records already
// waiting are read at once whatever this is.
constexpr std::int64_t kReadingOnMs = kRestOfRecordMs;
constexpr std::size_t kReadAllLimit = 256;

struct LinkTimers {
  std::array<Timer, 5> timeout;  // Timer1 .. Timer4 (index 0 unused)
  Timer keyPoll;
  LinkTimers() {
    timeout[1].onTick(setTimeoutFlag1);
    timeout[2].onTick(setTimeoutFlag2);
    timeout[3].onTick(setTimeoutFlag3);
    timeout[4].onTick(setTimeoutFlag4);
    keyPoll.setInterval(kKeyPollMs);
    keyPoll.onTick(FT_Keypress);
  }
};

// Which of the refusals counted may be of a frame of moves. The board takes frames in order and
// answers (or refuses) each as it ends, and its records reach the program in order: a refusal,
// or a record cut short, read after the answer to a position question written after the last
// frame of moves belongs to a later frame. Which question an answer answers is the ledger's.
// The same answer, with no refusal read since the frame of moves was written, says the board
// took that frame.
class MoveRefusalWatch {
 public:
  // The frame of moves `frame` (motorFramesWritten) written, with `refusals` counted by then.
  void movesWritten(std::uint64_t frame, std::uint32_t refusals) {
    questionAfterMoves_ = 0;
    movesSeen_ = true;
    ofMoves_.reset();
    movesFrame_ = frame;
    refusalsAtMoves_ = refusals;
  }
  void positionQuestionWritten(QuestionId id) {
    if (movesSeen_ && questionAfterMoves_ == 0) questionAfterMoves_ = id;
  }
  // The answer to position question `answered` read, with `refusals` counted up to it.
  void positionAnswerRead(QuestionId answered, std::uint32_t refusals) {
    if (questionAfterMoves_ == 0 || answered < questionAfterMoves_) return;
    if (!ofMoves_) ofMoves_ = refusals;
    if (refusals == refusalsAtMoves_) movesTaken_ = movesFrame_;
  }
  std::uint32_t ofMoves(std::uint32_t refusals) const { return ofMoves_.value_or(refusals); }
  std::uint64_t movesTaken() const { return movesTaken_; }

 private:
  bool movesSeen_ = false;
  QuestionId questionAfterMoves_ = 0;
  std::optional<std::uint32_t> ofMoves_;
  std::uint64_t movesFrame_ = 0;
  std::uint32_t refusalsAtMoves_ = 0;
  std::uint64_t movesTaken_ = 0;
};

// The motor board's questions by their codes, each with the record it is answered with.
constexpr std::pair<std::string_view, char> kQuestions[] = {
    {"RM", 'M'}, {"RP", 'E'}, {"QY", 'F'}, {"PC", 'P'}, {"BF7", 'T'},
    {"BF8", 'G'}, {"VR", 'V'}, {"TD", 'D'}, {"EER", 'N'}};

// The record each question of the motor board is answered with, by its code at the end of the
// frame (a question rides alone, or behind a command: the stop's SEW OFF); 0 for none. Frames
// of moves carry none.
char answerTypeOfFrame(std::string_view text) {
  if (text.starts_with("MA") || text.starts_with("MR")) return 0;
  for (const auto& [code, answer] : kQuestions) {
    if (text.ends_with(code)) return answer;
  }
  return 0;
}

// Whether records of this type answer the board's questions (and come only as their answers).
bool answersQuestions(char type) {
  return std::any_of(std::begin(kQuestions), std::end(kQuestions),
                     [type](const auto& question) { return question.second == type; });
}

// Whether a frame only asks the board something (a question's code alone).
bool frameOnlyAsks(std::string_view text) {
  return std::any_of(std::begin(kQuestions), std::end(kQuestions),
                     [text](const auto& question) { return question.first == text; });
}

// Whether a frame stops the carriage and does nothing else (a question may ride behind it).
bool frameOnlyStops(std::string_view text) {
  constexpr std::string_view kStop = "ST";
  return text.starts_with(kStop) &&
         (text.size() == kStop.size() || frameOnlyAsks(text.substr(kStop.size())));
}

struct LinkState {
  std::unique_ptr<LinkTimers> timers;
  int ioDepth = 0;
  bool runningDeferred = false;
  bool keyPollPending = false;
  // A key action that pumps events must not take the next key from inside itself.
  bool keyTickRunning = false;
  // While someone waits for a motor reply to arrive, the key poll leaves it to them.
  int motorReplyWaits = 0;
  std::deque<std::function<void()>> deferred;
  std::array<std::uint32_t, 256> motorReplies{};
  std::array<std::uint32_t, 256> displayReplies{};
  std::uint32_t motorRecordsCutShort = 0;
  std::uint64_t motorFramesWritten = 0;
  std::int64_t motorFrameWrittenAt = -1;
  // When the board took the last motor frame, on the clock of the writes (see
  // lastMotorFrameTakenAt).
  std::int64_t motorFrameTakenAt = -1;
  // When the last frame that told the board to do something went out (more than a question),
  // and whether that frame only stopped the carriage.
  std::int64_t motorCommandWrittenAt = -1;
  bool lastCommandOnlyStopped = false;
  // While the answer to a question is read, a record cut short is that answer, lost (of this
  // type; 0 while a reply of no kind in particular is read).
  bool readingAnswer = false;
  char answerTypeRead = 0;
  MoveRefusalWatch moveRefusals;
  QuestionLedger questions;
  // Records that answered a question, so far.
  std::uint64_t answersMatched = 0;
  // Damaged records read before the record at hand, not yet counted as lost.
  std::uint32_t lostUncounted = 0;
  // The bytes still to come of the record last dropped as cut short: its rest may only be held
  // back on the cable, and when it comes it is that record's, not another one lost.
  std::uint32_t motorRestToCome = 0;
  char motorRestType = 0;
  // The question whose answer that record was (0: none known).
  QuestionId motorRestQuestion = 0;
  // That record's bytes so far, its first part and what came of its rest.
  std::string motorCutBytes;
  // The motor positions the last few dozen position questions were answered with, oldest first.
  std::deque<PositionAnswer> positionsAnswered;
};

LinkState& link() {
  static LinkState* state = new LinkState;  // outlives every timer tick at exit
  return *state;
}

// Until when the rest of the answer last cut short on the cable can still come (-1: none is to
// come, or whose it is is not known). The cable may only hold it back, and every answer behind
// it with it.
std::int64_t restOfTheCutAnswerCanComeUntil() {
  const QuestionId cut = link().motorRestQuestion;
  if (link().motorRestToCome == 0 || cut == 0) return -1;
  return link().questions.askedAt(cut) + QuestionLedger::kLatestAnswerMs;
}

// The ledger as a reading looks at it now: the answers held in doubt whose time is over are
// their questions' own.
const QuestionLedger& questionsNow() {
  link().questions.settleDoubts(tickCount());
  return link().questions;
}

// The answers to position questions kept for motorPositionsAnswered: those of a wait of the
// carriage's and of the stop after it, whose readings may read several behind one another.
constexpr std::size_t kPositionsAnsweredKept = 32;

// A question taken for lost proved answered late: each kept answer of the questions the ledger
// moved back answered the one before it.
void movePositionAnswersBack(const std::vector<QuestionId>& movedBack) {
  for (PositionAnswer& answer : link().positionsAnswered) {
    const auto at = std::find(movedBack.begin() + 1, movedBack.end(), answer.question);
    if (at != movedBack.end()) answer.question = *(at - 1);
  }
}

// A record come whole whose fields cannot be read (damaged on the cable): the question it
// answers is closed as lost, and asked again by the reading that waits for it, as for a record
// cut short. Nothing of it is acted on. Its type letter came whole, so it was no refusal.
void motorAnswerUnreadable(char type, std::int64_t cameAt) {
  const QuestionId closed = link().questions.answerUnreadable(type, cameAt);
  if (closed != 0 && type == 'M' && !link().questions.answersMovedBack().empty()) {
    movePositionAnswersBack(link().questions.answersMovedBack());
  }
}

void notePositionAnswered(QuestionId question, const PositionTexts& motor, bool cutShort = false) {
  std::deque<PositionAnswer>& answers = link().positionsAnswered;
  answers.push_back(PositionAnswer{question, motor, tickCount(), cutShort});
  if (answers.size() > kPositionsAnsweredKept) answers.pop_front();
}

// The display board's bytes read and not yet framed, with the handle they were read on.
struct DisplayBytes {
  DisplayFraming framing;
  FT_HANDLE handle{};
};

DisplayFraming& displayFraming() {
  static DisplayBytes bytes;
  // Bytes of a board opened before are no part of what this one sends.
  if (bytes.handle != displayHandle) {
    bytes.framing.clear();
    bytes.handle = displayHandle;
  }
  return bytes.framing;
}

bool displayBytesUnread() { return displayConnected() && getQueueStatus(displayIndex) > 0; }

struct KeyRead {
  std::size_t taken = 0;
  bool acted = false;  // a key was acted on
};
KeyRead lookAtTheDisplay(std::optional<std::int64_t> followNoLaterThan = {});

LinkTimers& timers() {
  if (!link().timers) link().timers = std::make_unique<LinkTimers>();
  return *link().timers;
}

void runSafely(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    showMessageBox(std::string("Machine link ") + e.what(), msgbox::kOkOnly, kMessageTitle);
  } catch (...) {
    showMessageBox("Machine link error", msgbox::kOkOnly, kMessageTitle);
  }
}

// Runs the work that was asked for while a frame or read was under way, in order.
void runDeferredWork() {
  LinkState& state = link();
  if (state.runningDeferred || state.ioDepth > 0) return;
  state.runningDeferred = true;
  while (state.ioDepth == 0 && (!state.deferred.empty() || state.keyPollPending)) {
    if (!state.deferred.empty()) {
      std::function<void()> work = std::move(state.deferred.front());
      state.deferred.pop_front();
      runSafely(work);
    } else {
      state.keyPollPending = false;
      runSafely(FT_Keypress);
    }
  }
  state.runningDeferred = false;
}

// Marks one frame or read under way; the deferred work runs when the last one ends.
// A scope that holds the deferred work leaves it for its owner to run (after a key action,
// so that keys are acted on in the order they came).
class IoScope {
 public:
  explicit IoScope(bool runDeferredAfter = true) : runDeferredAfter_(runDeferredAfter) {
    ++link().ioDepth;
  }
  ~IoScope() {
    --link().ioDepth;
    if (runDeferredAfter_) runDeferredWork();
  }
  IoScope(const IoScope&) = delete;
  IoScope& operator=(const IoScope&) = delete;

 private:
  bool runDeferredAfter_;
};

void defer(std::function<void()> work) { link().deferred.push_back(std::move(work)); }

// Arms timer n for ms, pumps events until done() or the timer ticks, then turns it off.
// Answers done() as it stood at the end.
template <typename Done>
bool waitOnTimer(int n, std::int64_t ms, Done done) {
  Timer& timer = timers().timeout[static_cast<std::size_t>(n)];
  timer.setEnabled(false);
  timer.setInterval(ms);
  timeoutFlags[n] = 0;
  timer.setEnabled(true);
  const std::int64_t deadline = tickCount() + ms + kTimerBackstopMs;
  bool finished = done();
  while (!finished && timeoutFlags[n] == 0 && tickCount() < deadline) {
    if (!timer.isEnabled()) timer.setEnabled(true);
    pumpEvents();
    finished = done();
  }
  timer.setEnabled(false);
  return finished;
}

void pauseOnTimer(int n, std::int64_t ms) {
  waitOnTimer(n, ms, [] { return false; });
}

MachineWaits& machineWaits() {
  static MachineWaits installed;
  return installed;
}

// How often an answer wait looks at the keys: as often as the machine's own wait does.
constexpr std::int64_t kKeyLookWhileAnsweringMs = 10;

// Pumps events until done() or the clock passes ms.
template <typename Done>
bool waitOnClock(std::int64_t ms, Done done) {
  const std::int64_t deadline = tickCount() + ms;
  bool finished = done();
  while (!finished && tickCount() < deadline) {
    pumpEvents();
    finished = done();
  }
  return finished;
}

bool ctsUp(FT_HANDLE handle, bool* failed) {
  FT_STATUS status = FT_OK;
  const bool up = ctsIsSet(handle, &status) != 0;
  if (status != FT_OK) *failed = true;
  return up;
}

void drainTransmitQueue(FT_HANDLE handle) {
  waitOnClock(kTransmitDrainMs, [handle] { return txQueueEmpty(handle) != 0; });
}

std::uint32_t waitingOn(FT_HANDLE handle) {
  std::uint32_t waiting = 0;
  if (FT_GetQueueStatus(handle, &waiting) != FT_OK) return 0;
  return waiting;
}

// DTR before a motor frame; after a failure the link is reconnected and the frame tried on the
// motor board as it is then; the third failure in a row gives up with "USB Can not connect".
// Once a reconnect has not found the motor board (the user cancelled it), the remaining tries
// go to the closed board without asking again. Answers the handle to write on, or nothing
// (a stop asked).
std::optional<FT_HANDLE> raiseMotorDtr(FT_HANDLE handle) {
  constexpr int kDtrAttempts = 3;
  bool reconnectGivenUp = false;
  for (int attempt = 1; attempt <= kDtrAttempts; ++attempt) {
    if (FT_SetDtr(handle) == FT_OK) return handle;
    // Identification never reconnects: that device is simply not a board; nor does the
    // reconnect's own last word to a motor board that may be the one lost.
    if (identifyingBoards() || reconnectingBoards()) return std::nullopt;
    if (attempt == kDtrAttempts || reconnectGivenUp) continue;
    const bool wasMotor = handle == motorHandle;
    reconnectUSB(0);
    reconnectGivenUp = !motorConnected();
    if (wasMotor) handle = motorHandle;
  }
  askStop(StopCause::linkFault);
  showMessageBox("USB Can not connect", msgbox::kOkOnly, kMessageTitle);
  return std::nullopt;
}

std::string bytesText(const std::uint8_t* bytes, std::uint32_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

void countReply(std::array<std::uint32_t, 256>& counts, std::uint8_t type) { ++counts[type]; }

// V and D records, from either board.
void storeVersionRecord(const ReplyRecord& record) {
  if (firmwareCheckActive && !checkingMotor) {
    displayModelText = record.fieldA;
    displayVersionText = record.fieldB;
  } else {
    motorModelText = record.fieldA;
    motorVersionText = record.fieldB;
  }
}

void storeDateRecord(const ReplyRecord& record) {
  const std::string yymmdd = record.fieldA.substr(4, 2) + record.fieldA.substr(0, 4);
  if (firmwareCheckActive) {
    (checkingMotor ? motorFirmwareDate : displayFirmwareDate) = yymmdd;
    return;
  }
  motorDateText = dateFromField(record.fieldA, "");
  motorTimeText = timeFromField(record.fieldB);
}

void storeHeadRecord(const ReplyRecord& record) {
  if (headModel() != 22) return;
  switch (record.type) {
    case 'F':
      headStatusByte = record.code;
      BNstate();
      break;
    case 'G':
      bobbinLevelValue = std::to_string(static_cast<int>(record.code) - 48);
      bobbinLevelText = record.fieldA;
      break;
    case 'P':
      pingCountValue = record.code;
      break;
    case 'T':
      currentTension = tensionFromReply(record.fieldA);
      break;
    default:
      break;
  }
}

std::optional<ReplyRecord> decodeReply(const std::string& bytes) {
  return decodeReplyRecord({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The S, V and D records either board sends: the head model, the firmware version and date.
// False for any other record.
bool storeIdentityRecord(const ReplyRecord& record) {
  switch (record.type) {
    case 'S':
      // The head model is asked once, at start-up, and is 0 while it is asked: an S record at
      // any other time is one a noisy line made of other bytes, not the head's.
      if (headModel() == 0) sewModelCode = std::to_string(record.code);
      return true;
    case 'V':
      storeVersionRecord(record);
      return true;
    case 'D':
      storeDateRecord(record);
      return true;
    default:
      return false;
  }
}

// Whether a motor board's record is the board's word: the answer to a question open for it
// (`answered`), one that may be a question's answer come later than the ledger waits, or a
// record of a kind that comes unasked (a refusal, the head model, the encoder positions the
// board reports while the carriage path is recorded).
bool motorRecordTaken(char type, QuestionId answered, std::int64_t cameAt) {
  if (answered != 0 || !answersQuestions(type)) return true;
  return (type == 'E' && recordingFlag != 0) || link().questions.mayBeALateAnswer(type, cameAt);
}

// Takes what a motor board's record says (one taken: motorRecordTaken). The head's state is
// taken only from the answer to a question asked of it (`answered`): the question may have been
// one of several asked again, and the head's word is not taken from a record the ledger could
// give to none of them.
void storeMotorRecord(const ReplyRecord& record, QuestionId answered) {
  switch (record.type) {
    case 'E':
      encoderPosition = {record.fieldA, record.fieldB, record.status};
      break;
    case 'M':
      motorPosition = {record.fieldA, record.fieldB, record.status};
      break;
    case 'N':
      motorSerialText = record.fieldA + record.fieldB;
      break;
    case 'B':
      bootloaderValue = record.fieldA;
      break;
    default:
      if (!storeIdentityRecord(record) && answered != 0) storeHeadRecord(record);
      break;
  }
}

}  // namespace

std::uint32_t motorReplyCount(char type) {
  return link().motorReplies[static_cast<std::uint8_t>(type)];
}

std::uint32_t motorRecordsCutShort() { return link().motorRecordsCutShort; }

const QuestionLedger& motorQuestions() { return questionsNow(); }

QuestionId lastMotorQuestion(char answerType) { return link().questions.newest(answerType); }

std::vector<PositionAnswer> motorPositionsAnswered() {
  // An answer in doubt may be an earlier question's, late: its question's time is not its own.
  const QuestionLedger& questions = questionsNow();
  std::vector<PositionAnswer> answers;
  for (const PositionAnswer& answer : link().positionsAnswered) {
    if (!questions.inDoubt(answer.question)) answers.push_back(answer);
  }
  return answers;
}

std::uint64_t motorFramesWritten() { return link().motorFramesWritten; }

std::int64_t lastMotorFrameWrittenAt() { return link().motorFrameWrittenAt; }

std::int64_t lastMotorFrameTakenAt() { return link().motorFrameTakenAt; }

std::int64_t motorReplyLateMs() { return link().questions.latencyMs(); }

bool motorRepliesLate() {
  // An answer that came on time and waits unread (the window's thread was held up meanwhile) is
  // no overdue one: what waits is read first, each record judged by when its bytes came (a wait
  // for an answer under way reads its own).
  if (link().motorReplyWaits == 0) readMotorAnswers();
  // The rest of an answer cut short that can still come holds back every answer behind it.
  const std::int64_t now = tickCount();
  return motorReplyLateMs() > kFramePauseMs + kPromptReplyMs ||
         link().questions.answerOverdue(now) || now <= restOfTheCutAnswerCanComeUntil();
}

std::uint32_t motorRefusals() { return motorReplyCount('X') + motorRecordsCutShort(); }

namespace {
// The refusals so far with the damaged records of the read at hand (each may have been one), as
// the refusal watch counts them.
std::uint32_t refusalsWithDamagedUncounted() { return motorRefusals() + link().lostUncounted; }
}  // namespace

std::uint32_t motorRefusalsOfMoves() { return link().moveRefusals.ofMoves(motorRefusals()); }

std::uint64_t motorMovesLastTaken() { return link().moveRefusals.movesTaken(); }

std::uint32_t displayReplyCount(char type) {
  return link().displayReplies[static_cast<std::uint8_t>(type)];
}

bool machineIoBusy() { return link().ioDepth > 0; }

void deferAfterIo(std::function<void()> work) {
  if (!machineIoBusy()) {
    runSafely(work);
    return;
  }
  defer(std::move(work));
}

void resetWireProtocol() {
  link().timers.reset();
  link().deferred.clear();
  link().keyPollPending = false;
  // The questions it holds were timed on the clock that is replaced, as were the display's bytes.
  link().moveRefusals = {};
  link().questions.clear();
  link().positionsAnswered.clear();
  // The record cut short answered a question of the ledger just cleared.
  link().motorCutBytes.clear();
  displayFraming().clear();
}

void setTimeoutFlag1() { timeoutFlags[1] = -1; }
void setTimeoutFlag2() { timeoutFlags[2] = -1; }
void setTimeoutFlag3() { timeoutFlags[3] = -1; }
void setTimeoutFlag4() { timeoutFlags[4] = -1; }

namespace {

// The board takes a frame as its RTS drops, the frame's pause after its bytes have crossed. The
// times kept of a frame are of its write, as is the link's latency: where a busy computer (the
// thread kept from a core, the reader's calls held) dropped RTS later than that, the board took
// the frame as much later: a question's answer tells where the carriage was then, and a frame
// of moves set it going then. `asked`: the question the frame asked (0: none).
void noteTheMotorFrameEnded(std::size_t bytes, QuestionId asked) {
  constexpr std::int64_t kBaud = kLinkBaudRate;
  const std::int64_t crossingMs =
      (static_cast<std::int64_t>(bytes) * kBitsPerByteOnTheWire * 1000 + kBaud - 1) / kBaud;
  const std::int64_t heldUpMs =
      std::max<std::int64_t>(0, tickCount() - link().motorFrameWrittenAt - kFramePauseMs -
                                    crossingMs - kFrameEndSlackMs);
  link().motorFrameTakenAt = link().motorFrameWrittenAt + heldUpMs;
  if (asked != 0) link().questions.frameHeldUp(asked, heldUpMs);
}

// While a refusal of the last SEW OFF may still come, the motor board's replies are read
// wherever the program looks at the boards, so that a late one is acted on even while nothing
// else reads them (a pause, the thread cut, the screen drawn after a stop). A refusal cut short
// on the cable counts as much as a whole one.
void readLateSewOffRefusal() {
  if (sewOffRefusalMayCome() && link().motorReplyWaits == 0) readMotorAnswers();
}

// A motor frame just written: the question it carries, if any, goes into the ledger (returned;
// 0: none); a frame of moves is noted for the refusals that may be its.
QuestionId noteQuestionsIn(std::string_view text) {
  if (text.starts_with("MA") || text.starts_with("MR")) {
    link().moveRefusals.movesWritten(link().motorFramesWritten, refusalsWithDamagedUncounted());
  }
  const char answer = answerTypeOfFrame(text);
  // A STOP sent again, nothing told since the one before, tells the board nothing new: the
  // questions asked since that one stay a later reading's own.
  const bool stopsAgain = frameOnlyStops(text) && link().lastCommandOnlyStopped;
  if (!frameOnlyAsks(text) && !stopsAgain) {
    link().motorCommandWrittenAt = link().motorFrameWrittenAt;
    link().lastCommandOnlyStopped = frameOnlyStops(text);
  }
  if (answer == 0) return 0;
  const QuestionId id = link().questions.asked(answer, link().motorFrameWrittenAt);
  if (answer == 'M') link().moveRefusals.positionQuestionWritten(id);
  return id;
}

}  // namespace

void setKeyPollEnabled(bool enabled) {
  // Keys pressed while nothing read them (the remote display off) wait on the display board:
  // pressed for no screen, they are dropped as the keys are read again, none acting later.
  if (enabled && !keyPollEnabled() && displayConnected() && !machineIoBusy()) {
    displayFraming().clear();
    if (getQueueStatus(displayIndex) > 0) readAllBytes(displayHandle);
  }
  timers().keyPoll.setEnabled(enabled);
}

bool keyPollEnabled() { return link().timers && link().timers->keyPoll.isEnabled(); }

void FT_Keypress() {
  if (!displayConnected()) return;
  if (machineIoBusy()) {
    link().keyPollPending = true;
    return;
  }
  if (link().keyTickRunning) return;
  struct TickScope {
    TickScope() { link().keyTickRunning = true; }
    ~TickScope() { link().keyTickRunning = false; }
  } tick;
  expectDisplayRecord = 0;
  readLateSewOffRefusal();
  // The poll leaves no key waiting: each key pressed since the last acts in turn.
  while (lookAtTheDisplay().acted) {
  }
}

void setMachineWaits(MachineWaits waits) { machineWaits() = std::move(waits); }

void machinePause(std::int64_t ms) {
  if (machineWaits().pause) {
    machineWaits().pause(ms);
  } else {
    pauseWithEvents(ms);
  }
}

// ---- Frames --------------------------------------------------------------------------------

std::int16_t ProcessUSB(FT_HANDLE handle, const std::string& text) {
  if (machineIoBusy()) {
    defer([handle, text] { ProcessUSB(handle, text); });
    return 0;
  }
  const std::string frame = motorFrame(text);
  const std::optional<FT_HANDLE> writeOn = raiseMotorDtr(handle);
  if (!writeOn) return 1;
  handle = *writeOn;
  IoScope io;
  if (FT_SetRts(handle) != FT_OK) return 1;
  bool modemFailed = false;
  const bool cts = waitOnTimer(1, kMotorCtsWaitMs, [&] {
    if (modemFailed) return true;
    FT_SetRts(handle);
    return ctsUp(handle, &modemFailed);
  });
  if (modemFailed) return 1;
  if (!cts) {
    // The board never became ready: nothing is written and the sewing run stops.
    FT_ClrRts(handle);
    askStop(StopCause::linkFault);
    return 1;
  }
  std::uint32_t written = 0;
  const FT_STATUS status =
      FT_Write(handle, frame.data(), static_cast<std::uint32_t>(frame.size()), &written);
  ++link().motorFramesWritten;
  link().motorFrameWrittenAt = tickCount();
  const QuestionId asked = noteQuestionsIn(text);
  std::int16_t result = 0;
  if (status != FT_OK || written != frame.size()) {
    ftStatusText("FT-Write", status == FT_OK ? FT_FAILED_TO_WRITE_DEVICE : status);
    askStop(StopCause::linkFault);
    result = 1;
  }
  drainTransmitQueue(handle);
  pauseOnTimer(1, kFramePauseMs);
  FT_ClrRts(handle);
  noteTheMotorFrameEnded(frame.size(), asked);
  bool ignored = false;
  waitOnTimer(1, kMotorCtsReleaseMs, [&] { return !ctsUp(handle, &ignored); });
  return result;
}

std::int16_t sendToDisplay(const std::string& text) {
  if (!displayConnected()) return 0;
  if (machineIoBusy()) {
    defer([text] { sendToDisplay(text); });
    return 0;
  }
  if (FT_SetDtr(displayHandle) == FT_IO_ERROR && !identifyingBoards()) {
    reconnectUSB(0);
    if (!displayConnected()) return 1;
  }
  const FT_HANDLE handle = displayHandle;
  std::int16_t result = 0;
  {
    IoScope io;
    FT_SetRts(handle);
    bool modemFailed = false;
    const bool cts = waitOnTimer(3, kDisplayCtsWaitMs, [&] {
      if (modemFailed) return true;
      return ctsUp(handle, &modemFailed);
    });
    if (modemFailed) return 1;
    std::uint32_t written = 0;
    const FT_STATUS status =
        cts ? FT_Write(handle, text.data(), static_cast<std::uint32_t>(text.size()), &written)
            : FT_OTHER_ERROR;
    if (status != FT_OK || written != text.size()) result = 1;
    if (cts) {
      drainTransmitQueue(handle);
      pauseOnTimer(3, kFramePauseMs);
    }
    FT_ClrRts(handle);
    bool ignored = false;
    waitOnTimer(3, kDisplayCtsReleaseMs, [&] { return !ctsUp(handle, &ignored); });
  }
  if (result != 0) {
    askStop(StopCause::linkFault);
    showMessageBox(kDisplayError, msgbox::kOkOnly, kMessageTitle);
  }
  readLateSewOffRefusal();
  return result;
}

namespace {

constexpr std::int64_t kPictureWaitMs = 10000;
constexpr std::size_t kBlocksDrainedAfter = 4;

bool writeWhole(FT_HANDLE handle, const std::string& bytes) {
  std::uint32_t written = 0;
  return FT_Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) ==
             FT_OK &&
         written == bytes.size();
}

// One of several blocks: the board raises CTS when it can take it and drops DSR once it has
// drawn it.
bool sendHandshakedBlock(FT_HANDLE handle, const std::string& bytes) {
  FT_SetDtr(handle);
  FT_SetRts(handle);
  bool modemFailed = false;
  const bool ready = waitOnTimer(1, kPictureWaitMs, [&] {
    return modemFailed || ctsUp(handle, &modemFailed);
  });
  const bool written = ready && !modemFailed && writeWhole(handle, bytes);
  FT_ClrRts(handle);
  FT_ClrDtr(handle);
  if (!written) return false;
  return waitOnTimer(1, kPictureWaitMs, [handle] { return dsrIsSet(handle) == 0; });
}

}  // namespace

std::int16_t sendDisplayBlocks(const std::vector<std::string>& blocks) {
  if (!displayConnected() || blocks.empty()) return 0;
  if (machineIoBusy()) {
    defer([blocks] { sendDisplayBlocks(blocks); });
    return 0;
  }
  const FT_HANDLE handle = displayHandle;
  IoScope io;
  if (blocks.size() == 1) {
    FT_SetDtr(handle);
    FT_SetRts(handle);
    const bool written = writeWhole(handle, blocks.front());
    // The block is on the wire until the transmit queue is empty: RTS falls after it.
    if (written) drainTransmitQueue(handle);
    FT_ClrRts(handle);
    FT_ClrDtr(handle);
    return written ? 0 : 1;
  }
  for (const std::string& block : blocks) {
    if (!sendHandshakedBlock(handle, block)) return 1;
  }
  if (blocks.size() >= kBlocksDrainedAfter) {
    readAllBytes(handle);
    displayFraming().clear();
  }
  return 0;
}

std::uint32_t writeRaw(FT_HANDLE handle, const std::string& text, std::uint32_t length) {
  length = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(text.size()));
  std::uint32_t written = 0;
  const FT_STATUS status = FT_Write(handle, text.data(), length, &written);
  if (status != FT_OK) ftStatusText("FT-Write", status);
  return written;
}

// ---- Reading -------------------------------------------------------------------------------

std::string readAllBytes(FT_HANDLE handle) {
  std::uint32_t rx = 0;
  std::uint32_t tx = 0;
  std::uint32_t events = 0;
  if (FT_GetStatus(handle, &rx, &tx, &events) != FT_OK || rx == 0) return "";
  std::array<std::uint8_t, kReadAllLimit> buffer{};
  std::uint32_t got = 0;
  FT_Read(handle, buffer.data(), std::min<std::uint32_t>(rx, kReadAllLimit), &got);
  return bytesText(buffer.data(), got);
}

std::string readRecord(FT_HANDLE handle) {
  if (waitingOn(handle) < kReplyRecordLength) return "";
  std::array<std::uint8_t, kReplyRecordLength> buffer{};
  std::uint32_t got = 0;
  FT_Read(handle, buffer.data(), kReplyRecordLength, &got);
  return bytesText(buffer.data(), got);
}

std::int16_t ctsIsSet(FT_HANDLE handle, FT_STATUS* status) {
  std::uint32_t modem = 0;
  const FT_STATUS result = FT_GetModemStatus(handle, &modem);
  if (status) *status = result;
  return result == FT_OK && (modem & FT_MODEM_STATUS_CTS) ? -1 : 0;
}

std::int16_t dsrIsSet(FT_HANDLE handle) {
  std::uint32_t modem = 0;
  return FT_GetModemStatus(handle, &modem) == FT_OK && (modem & FT_MODEM_STATUS_DSR) ? -1 : 0;
}

std::int16_t txQueueEmpty(FT_HANDLE handle) {
  std::uint32_t rx = 0;
  std::uint32_t tx = 0;
  std::uint32_t events = 0;
  if (FT_GetStatus(handle, &rx, &tx, &events) != FT_OK) return -1;
  return tx == 0 ? -1 : 0;
}

void handleMotorRecord(const std::string& bytes) { handleMotorRecord(bytes, tickCount()); }

void handleMotorRecord(const std::string& bytes, std::int64_t cameAt) {
  const std::optional<ReplyRecord> decoded = decodeReply(bytes);
  if (!decoded) return;
  const ReplyRecord& record = *decoded;
  if (!motorRecordFieldsReadable(record)) {
    motorAnswerUnreadable(static_cast<char>(record.type), cameAt);
    return;
  }
  replyState = 1;
  replyTypeCode = std::to_string(record.type);
  replyFieldA = record.fieldA;
  replyFieldB = record.fieldB;
  replyStatusByte = record.status;
  if (record.type == QuestionLedger::kRefusal) {
    replyState = 2;
    motorRefusalRead();
  }
  const QuestionId answered = link().questions.answerRead(static_cast<char>(record.type), cameAt);
  // A record of a type the board answers questions with, come behind the answer to the last
  // question of its kind, is one a chattering line made of its noise (read right behind the
  // answer, say): neither the carriage's position, nor the board's model or serial, nor the
  // head's state (a stop for a head fault among it), nor a reply anyone waits for.
  if (!motorRecordTaken(static_cast<char>(record.type), answered, cameAt)) return;
  countReply(link().motorReplies, record.type);
  storeMotorRecord(record, answered);
  if (answered != 0) ++link().answersMatched;
  if (answered != 0 && record.type == 'M') {
    link().moveRefusals.positionAnswerRead(answered, refusalsWithDamagedUncounted());
    if (!link().questions.answersMovedBack().empty()) {
      movePositionAnswersBack(link().questions.answersMovedBack());
    }
    notePositionAnswered(answered, motorPosition);
  }
  if (recordModeOn != 0 && recordingFlag != 0) {
    handleMachineEvent(1, encoderPosition.X, encoderPosition.Y);
  }
}

void handleDisplayRecord(const std::string& bytes) {
  const std::optional<ReplyRecord> decoded = decodeReply(bytes);
  if (!decoded) return;
  const ReplyRecord& record = *decoded;
  if (!storeIdentityRecord(record)) {
    switch (record.type) {
      case 'v':
        displayLoaderModelText = record.fieldA;
        displayLoaderVersionText = record.fieldB;
        break;
      case 'd':
        displayLoaderDateText = dateFromField(record.fieldA, "20");
        displayLoaderTimeText = timeFromField(record.fieldB);
        break;
      case 'N':
        displaySerialText = record.fieldA + record.fieldB;
        break;
      default:
        break;
    }
  }
  countReply(link().displayReplies, record.type);
}

namespace {

// The type letters of the records the motor board sends. A record of any other type came with
// its type letter damaged on the cable: what it was (a refusal, say) is lost.
bool motorRecordTypeKnown(char type) {
  static constexpr std::string_view kTypes = "EMLSQVDNXBFGPT";
  return kTypes.find(type) != std::string_view::npos;
}

// A position record's status byte holds the limit switches' bits only: any other bit set says
// its bytes were shifted on the cable (one doubled, or one made up), and its counts are not the
// carriage's. It is taken for lost, not acted on.
bool positionRecordDamaged(const std::string& record) {
  constexpr std::uint8_t kLimitSwitchBits = 1 | 4 | 16 | 64;
  const bool position = record.size() == kReplyRecordLength &&
                        (record.front() == 'M' || record.front() == 'E');
  if (!position) return false;
  const auto status = static_cast<std::uint8_t>(record[kReplyRecordLength - 1]);
  return (status & ~kLimitSwitchBits) != 0;
}

// A record lost on the cable (cut short, or its type letter damaged) may have been a refusal:
// it is counted as one, unless it is taken for the answer being read (no record came whole in
// the same read), and a SEW OFF it may have refused is sent again.
QuestionId motorRecordLost(bool wholeRecordRead, char type) {
  if (!link().readingAnswer || wholeRecordRead) ++link().motorRecordsCutShort;
  // The question it answered is closed, its answer lost: the next record is not taken for it.
  // A record whose type is lost is the answer being read, unless another came whole.
  if (!motorRecordTypeKnown(type)) type = wholeRecordRead ? char{0} : link().answerTypeRead;
  const QuestionId closed = link().questions.answerLost(type, tickCount());
  if (!link().questions.answersMovedBack().empty()) {
    movePositionAnswersBack(link().questions.answersMovedBack());
  }
  motorRefusalRead();
  return closed;
}

// `count` bytes (at most a record's), and when the first of them came.
std::string readMotorBytes(std::uint32_t count, std::int64_t& cameAt) {
  std::array<std::uint8_t, kReplyRecordLength> buffer{};
  std::array<std::int64_t, kReplyRecordLength> times{};
  std::uint32_t got = 0;
  count = std::min<std::uint32_t>(count, kReplyRecordLength);
  cameAt = tickCount();
  if (ftReadWithArrival(motorHandle, std::span(buffer).first(count), std::span(times).first(count),
                        &got) != FT_OK) {
    return "";
  }
  if (got > 0) cameAt = std::min(times[0], cameAt);
  return bytesText(buffer.data(), got);
}

// Bytes of the rest of the record last dropped as cut short, come late. Once it is whole, a
// position record among them is the answer to the question its first part closed as lost: the
// board's answer held back on the cable, not lost, and kept as that question's (the reading that
// waited for it has given it up; the ledger keeps the question closed). A record whose bytes do
// not make a sound position answer is left lost.
void restOfTheCutRecordCame(std::string_view bytes) {
  std::string& cut = link().motorCutBytes;
  cut += bytes;
  if (cut.size() < kReplyRecordLength) return;
  const std::string whole = std::exchange(cut, {});
  const QuestionId question = link().motorRestQuestion;
  if (question == 0 || whole.front() != 'M' || positionRecordDamaged(whole)) return;
  if (const std::optional<ReplyRecord> record = decodeReply(whole);
      record && motorRecordFieldsReadable(*record)) {
    notePositionAnswered(question, {record->fieldA, record->fieldB, record->status}, true);
  }
}

// Bytes just as many as the rest of the record last dropped as cut short, or fewer that begin
// with no record's type letter: that rest, come late (the loss was counted with its first part).
// (Its first byte may look like a type letter: a field's text.)
bool restOfTheCutRecord(std::string_view bytes) {
  std::uint32_t& toCome = link().motorRestToCome;
  const bool rest = toCome > 0 && !bytes.empty() &&
                    (bytes.size() == toCome ||
                     (!motorRecordTypeKnown(bytes.front()) && bytes.size() <= toCome));
  toCome = rest ? toCome - static_cast<std::uint32_t>(bytes.size()) : 0;
  if (rest) {
    link().questions.restOfALostAnswerCame(link().motorRestType, tickCount());
    restOfTheCutRecordCame(bytes);
  }
  return rest;
}

// Bytes dropped as a record cut short: counted as a record lost, unless they are the rest of
// the one dropped before them.
void motorBytesDropped(bool wholeRecordRead, std::string_view bytes) {
  if (restOfTheCutRecord(bytes)) return;
  const QuestionId closed =
      motorRecordLost(wholeRecordRead, bytes.empty() ? char{0} : bytes.front());
  link().motorCutBytes.clear();
  if (!bytes.empty() && motorRecordTypeKnown(bytes.front())) {
    link().motorRestToCome = kReplyRecordLength - static_cast<std::uint32_t>(bytes.size());
    link().motorRestType = bytes.front();
    link().motorRestQuestion = closed;
    link().motorCutBytes = bytes;
  }
}

// Whether the bytes waiting begin with the rest of the record cut short before (`toCome` bytes
// of it): the board's records end where the bytes waiting end, so the count tells when it
// can end only one way; else the first byte does (a type letter begins a record), read into
// `first`.
bool waitingBeginsWithTheRest(std::uint32_t toCome, std::string& first, std::int64_t& cameAt) {
  const std::uint32_t waiting = getQueueStatus(motorIndex);
  if (waiting >= toCome && (waiting - toCome) % kReplyRecordLength == 0) return true;
  if (waiting % kReplyRecordLength == 0) return false;
  first = readMotorBytes(1, cameAt);
  return !first.empty() && !motorRecordTypeKnown(first.front());
}

// One whole record's bytes, and when its first byte came; nullopt when the bytes were the rest
// of the record cut short before (read and dropped: what follows is looked at anew).
std::optional<std::string> readMotorRecord(std::int64_t& cameAt) {
  const std::uint32_t toCome = link().motorRestToCome;
  if (toCome == 0) return readMotorBytes(kReplyRecordLength, cameAt);
  link().motorRestToCome = 0;
  std::string first;
  const bool rest = waitingBeginsWithTheRest(toCome, first, cameAt);
  // The bytes after a first one already read: when they came is the first one's.
  std::int64_t laterCameAt = 0;
  std::int64_t& bytesCameAt = first.empty() ? cameAt : laterCameAt;
  const auto alreadyRead = static_cast<std::uint32_t>(first.size());
  if (!rest) return first + readMotorBytes(kReplyRecordLength - alreadyRead, bytesCameAt);
  const std::string restRead = first + readMotorBytes(toCome - alreadyRead, bytesCameAt);
  link().questions.restOfALostAnswerCame(link().motorRestType, cameAt);
  restOfTheCutRecordCame(restRead);
  return std::nullopt;
}

}  // namespace

namespace {

// Reads the motor board's records as ReadPos does, waiting for none past `until`: a record begun
// whose rest has not come by then is dropped as cut short (left in the queue, the bytes after it
// would be read out of step), and its rest, should it come, is known for what it is.
std::int16_t readMotorRecordsUntil(std::int64_t until) {
  currentProcedure.clear();
  if (!motorConnected() || machineIoBusy()) return 0;
  IoScope io;
  std::uint32_t lastWaiting = 0;
  std::uint32_t damaged = 0;
  bool wholeRecordRead = false;
  std::int64_t firstRecordReadAt = -1;
  for (int records = 0; records < kMaxRecordsPerRead;) {
    if (firstRecordReadAt >= 0 && tickCount() - firstRecordReadAt >= kReadingOnMs) break;
    // A record that has begun gets kRestOfRecordMs for the rest of its bytes, counted from when
    // the last of them came.
    std::uint32_t partialSize = 0;
    std::int64_t partialSince = 0;
    const auto recordWaitEnds = [&] {
      if (!motorConnected()) return true;
      const std::uint32_t waiting = getQueueStatus(motorIndex);
      if (waiting >= kReplyRecordLength) return true;
      if (waiting != partialSize) {
        partialSize = waiting;
        partialSince = tickCount();
      }
      return waiting > 0 && tickCount() - partialSince >= kRestOfRecordMs;
    };
    const std::int64_t roundMs = std::min(
        sewState == 1 ? kMotorReadRoundWhileSewingMs : kMotorReadRoundMs, until - tickCount());
    if (roundMs > 0) {
      waitOnTimer(2, roundMs, recordWaitEnds);
    } else {
      recordWaitEnds();
    }
    if (!motorConnected()) break;
    const std::uint32_t waiting = getQueueStatus(motorIndex);
    if (waiting == 0) return 0;
    lastWaiting = waiting;
    if (waiting < kReplyRecordLength) {
      FT_ClrRts(motorHandle);
      // A call on the device waits for the reader's read under way: one held on a busy computer
      // hands the rest of the record over as it returns. Whole records waiting now (the board's
      // records end where the bytes waiting end) are read as any others.
      const std::uint32_t now = getQueueStatus(motorIndex);
      if (now >= kReplyRecordLength && now % kReplyRecordLength == 0) continue;
      // The rest of this record is not coming: its bytes are dropped so that the next record
      // starts on its type letter, and the loss is counted.
      replyState = 3;
      motorBytesDropped(wholeRecordRead, readAllBytes(motorHandle));
      break;
    }
    std::int64_t cameAt = 0;
    const std::optional<std::string> read = readMotorRecord(cameAt);
    FT_ClrRts(motorHandle);
    if (!read) {
      if (getQueueStatus(motorIndex) == 0) break;
      continue;
    }
    const std::string& record = *read;
    if (!record.empty() && motorRecordTypeKnown(record.front()) && !positionRecordDamaged(record)) {
      // The damaged records before it in this read are counted once the read ends.
      link().lostUncounted = damaged;
      handleMotorRecord(record, cameAt);
      link().lostUncounted = 0;
      wholeRecordRead = true;
    } else {
      ++damaged;
    }
    if (firstRecordReadAt < 0) firstRecordReadAt = tickCount();
    ++records;
    if (getQueueStatus(motorIndex) == 0) break;
  }
  for (; damaged > 0; --damaged) motorRecordLost(wholeRecordRead, 0);
  return static_cast<std::int16_t>(std::min<std::uint32_t>(lastWaiting, 0x7FFF));
}

}  // namespace

std::int16_t ReadPos() { return readMotorRecordsUntil(std::numeric_limits<std::int64_t>::max()); }

namespace {

// When the key message being handled came (keyCameAt); -1 while none is.
std::int64_t keyInHandCameAt = -1;

// Reads the next byte the display board sent into the framing, with when it came.
bool readDisplayByte() {
  std::uint8_t byte = 0;
  std::int64_t cameAt = 0;
  std::int64_t cameAfter = 0;
  std::uint32_t got = 0;
  if (ftReadWithArrival(displayHandle, {&byte, 1}, {&cameAt, 1}, {&cameAfter, 1}, &got) != FT_OK ||
      got != 1) {
    return false;
  }
  displayFraming().add(byte, cameAt, cameAfter);
  return true;
}

// Up to when the display board's bytes are handed over to be read: the clock, but behind it
// while the device's reader thread is kept from its core. Until then no byte is known not to
// have come.
std::int64_t displayHeardUntil() {
  const std::int64_t now = tickCount();
  std::int64_t heard = now;
  if (ftHeardUntil(displayHandle, &heard) != FT_OK) return now;
  return std::min(heard, now);
}

struct DisplayRead {
  std::size_t fromBoard = 0;  // bytes read from the board
  std::size_t taken = 0;      // bytes framed into pieces: messages, records and strays
  std::optional<std::string> keyMessage;  // with a key
  std::int64_t keyCameAt = 0;             // when the key message came
  std::optional<std::string> record;      // whole, when one was asked for
};

// Reads the display board's bytes until a key message with a key is taken (or, a record asked
// for, the record), or until the bytes left cannot tell what they are before more come. Strays
// and records no one asked for are dropped on the way, so a key behind them is read in the same
// read. A message without a key, and keys while a record is asked for, are dropped too. With
// nothing held or waiting it waits for the first byte as long as a reply is waited for; bytes
// that need more to tell are waited for only while more can still come with them, and never
// past followNoLaterThan when given (what is read then is only what has come).
DisplayRead readDisplayPieces(bool recordAsked, std::optional<std::int64_t> followNoLaterThan) {
  DisplayRead read;
  DisplayFraming& framing = displayFraming();
  const std::int64_t deadline =
      std::min(tickCount() + kDisplayReadMs,
               followNoLaterThan.value_or(std::numeric_limits<std::int64_t>::max()));
  // Bytes still to come are followed no longer than a message takes: a burst that goes on is
  // left held for the next look, so that no look waits on line noise for as long as it lasts.
  std::optional<std::int64_t> followUntil;
  while (displayConnected()) {
    // Asked before what waits: all that came by `heard` is read once nothing waits.
    const std::int64_t heard = displayHeardUntil();
    const bool allRead = !displayBytesUnread();
    if (std::optional<DisplayPiece> piece = framing.take(heard, allRead)) {
      read.taken += piece->bytes.size();
      if (piece->kind == DisplayPiece::Kind::record && recordAsked) {
        read.record = std::move(piece->bytes);
        return read;
      }
      if (piece->kind == DisplayPiece::Kind::keyMessage && !recordAsked) {
        keystate = std::to_string(static_cast<std::uint8_t>(piece->bytes.front()));
        const auto* message = reinterpret_cast<const std::uint8_t*>(piece->bytes.data());
        if (decodeKeyMessage({message, piece->bytes.size()}) != 0) {
          read.keyMessage = std::move(piece->bytes);
          read.keyCameAt = piece->cameAt;
          return read;
        }
      }
      continue;
    }
    if (!allRead) {
      if (!readDisplayByte()) break;
      ++read.fromBoard;
      continue;
    }
    const bool waitForTheFirst = framing.empty() && (recordAsked || read.taken == 0);
    const std::int64_t now = tickCount();
    if (!framing.empty() && !followUntil) {
      followUntil = std::min(now + kDisplayBytesTogetherMs + 1, deadline);
    }
    std::int64_t until = waitForTheFirst ? deadline : 0;
    if (!framing.empty()) {
      // What is held is told once the line was heard past its end, followed no longer than
      // followUntil; the reader hands over a read every ms or so.
      const std::int64_t toldAt = framing.openUntil() + 1;
      until = toldAt <= heard ? 0 : std::min(std::max(toldAt, now + 1), *followUntil);
    }
    if (until <= now) break;
    waitOnTimer(4, until - now, [] { return !displayConnected() || displayBytesUnread(); });
    if (framing.empty() && !displayBytesUnread()) break;
  }
  return read;
}

// ReadKey: one read of the display board, and the key found acted on.
KeyRead readTheDisplay(std::optional<std::int64_t> followNoLaterThan = {}) {
  if (!displayConnected() || machineIoBusy()) {
    displayReplyDone = -1;
    return {};
  }
  DisplayRead read;
  {
    IoScope io(false);
    const bool recordAsked = expectDisplayRecord != 0;
    read = readDisplayPieces(recordAsked, followNoLaterThan);
    if (recordAsked && read.taken > 0) {
      if (read.record) handleDisplayRecord(*read.record);
      expectDisplayRecord = 0;
    }
    if (read.fromBoard > 0) FT_ClrRts(displayHandle);
  }
  displayReplyDone = -1;
  if (read.keyMessage) {
    const std::int64_t outerKeyCameAt = std::exchange(keyInHandCameAt, read.keyCameAt);
    runSafely(ktInputHandler1);
    keyInHandCameAt = outerKeyCameAt;
  }
  runDeferredWork();
  return {read.taken, read.keyMessage.has_value()};
}

std::int16_t readCount(std::size_t taken) {
  return static_cast<std::int16_t>(std::min<std::size_t>(taken, 0x7FFF));
}

}  // namespace

std::int16_t ReadKey() { return readCount(readTheDisplay().taken); }

std::int64_t keyCameAt() { return keyInHandCameAt >= 0 ? keyInHandCameAt : tickCount(); }

namespace {

// One wait for a reply of the motor board (waitMotorReply, waitMachineReply): answerType 0 for
// a wait that reads no key.
struct ReplyWait {
  const std::function<bool()>& answered;
  char answerType = 0;
  std::int64_t from = 0;
  // A stop asked before the wait is under way already (the wait is the stop's own, or its
  // caller makes it next): only one asked meanwhile ends the wait.
  bool stopAskedBefore = false;
  bool stopped = false;
  std::int64_t lookAt = 0;
  bool machineWait() const { return answerType != 0; }
};

bool stopAskedOfTheMachine() {
  return machineWaits().stopAsked && machineWaits().stopAsked();
}

// One look of the wait: the keys read when due; whether it ends (stopped, the reply begun, or
// the answer read by a read that ran in between).
bool replyWaitEnds(ReplyWait& wait) {
  if (wait.machineWait() && tickCount() >= wait.lookAt && machineWaits().lookAtKeys) {
    // A key pressed meanwhile is read: a stop is seen while the board answers, as in any wait
    // of the machine.
    machineWaits().lookAtKeys();
    wait.lookAt = tickCount() + kKeyLookWhileAnsweringMs;
  }
  // A stop ends it once the answer is later than a sound cable brings it: on a sound cable the
  // answer is read, and the caller makes the stop as before.
  wait.stopped = wait.machineWait() && !wait.stopAskedBefore &&
                 tickCount() - wait.from >= kPromptReplyMs && stopAskedOfTheMachine();
  if (!motorConnected() || getQueueStatus(motorIndex) > 1 || wait.stopped) return true;
  return wait.answered && wait.answered();
}

// Waits until a reply of the motor board begins to arrive (or answered()), then reads it; a
// record read that answers an earlier question of the kind (late) leaves the wait on for this
// one's. A machine wait (answerType set) ends by withinMs, its reads included, however late the
// answers trickle in: its caller counted the latency in it. With the head running no machine
// wait lasts past the head's bound.
bool waitForTheReply(std::int64_t withinMs, const std::function<bool()>& answered,
                     char answerType) {
  if (!motorConnected() || machineIoBusy()) return true;
  // A read deferred behind the question's own frame (the key poll's) may have taken the answer
  // already: then there is nothing left to wait for.
  if (answered && answered()) return true;
  ReplyWait wait{answered, answerType, tickCount()};
  wait.stopAskedBefore = wait.machineWait() && stopAskedOfTheMachine();
  // The read after a wait that reads no key gives a reply that has not begun its own round more.
  std::int64_t until = wait.from + withinMs;
  if (wait.machineWait() && sewState == 1) {
    until = std::min(until, wait.from + kLongestWaitWithTheHeadOnMs);
  }
  while (true) {
    ++link().motorReplyWaits;
    waitOnClock(until - tickCount(), [&wait] { return replyWaitEnds(wait); });
    --link().motorReplyWaits;
    if (answered && answered() && getQueueStatus(motorIndex) == 0) return true;
    // With the head running, or in the machine's wait (which gave it the read's time already),
    // a reply that has not begun is not waited for any longer. Nothing is owed: the question
    // stays open in the ledger, and its answer, should it come late, is matched to it.
    if (motorConnected() && getQueueStatus(motorIndex) == 0 &&
        (wait.stopped || wait.machineWait() || sewState == 1)) {
      return !wait.stopped;
    }
    const std::uint64_t matchedBefore = link().answersMatched;
    link().readingAnswer = true;
    link().answerTypeRead = answerType;
    if (wait.machineWait()) {
      readMotorRecordsUntil(until);
    } else {
      ReadPos();
    }
    link().readingAnswer = false;
    link().answerTypeRead = 0;
    const bool earlierAnswered = link().answersMatched != matchedBefore;
    const bool ownToCome = wait.machineWait() && answered && !answered() && !wait.stopped &&
                           earlierAnswered && tickCount() < until;
    if (!ownToCome) return !wait.stopped;
  }
}

// The questions one reading asked, any of whose answers answers it.
struct ReadingAsked {
  char answerType = 0;
  std::vector<QuestionId> asked;
  // The answer looked for before a question went into the ledger (no board).
  std::uint32_t repliesBefore = 0;
  bool answered() const {
    if (asked.empty()) return motorReplyCount(answerType) != repliesBefore;
    const QuestionLedger& questions = questionsNow();
    return std::any_of(asked.begin(), asked.end(),
                       [&questions](QuestionId id) { return questions.answered(id); });
  }
  // Until when the answer to one of its questions is in doubt (-1: none): it may be an earlier
  // reading's, late, and is not the reading's value until then.
  std::int64_t doubtEndsAt() const {
    const QuestionLedger& questions = questionsNow();
    std::int64_t until = -1;
    for (const QuestionId id : asked) until = std::max(until, questions.doubtEndsAt(id));
    return until;
  }
  // Until when the answer to one of its own questions before its last can still come (-1:
  // none). Questions of earlier readings hold none of its own up: they may never be answered
  // without anything saying so (a frame lost whole), and the reading would stand meanwhile.
  std::int64_t earlierAnswerCanComeUntil() const {
    if (asked.size() < 2) return -1;
    const std::int64_t until = std::max(link().questions.earlierAnswerCanComeUntil(asked.back()),
                                        restOfItsAnswerCanComeUntil());
    const std::int64_t firstAsked = link().questions.askedAt(asked.front());
    return until - QuestionLedger::kLatestAnswerMs >= firstAsked ? until : -1;
  }
  // An answer of its own cut short whose rest is still to come may only be held back on the
  // cable: the answers behind it come behind its rest (-1: none).
  std::int64_t restOfItsAnswerCanComeUntil() const {
    const QuestionId cut = link().motorRestQuestion;
    const bool own = std::find(asked.begin(), asked.end() - 1, cut) != asked.end() - 1;
    return own ? restOfTheCutAnswerCanComeUntil() : -1;
  }
  // Whether it has asked as often as it may: a board that answers none of a few questions is
  // not asked on, but an answer seen lost on the cable was the board's, and is asked again.
  bool askedAllItMay() const {
    const auto seenLost = std::count_if(asked.begin(), asked.end(),
                                        [](QuestionId id) { return link().questions.lost(id); });
    return asked.size() >= std::min(kAsksPerReading + static_cast<std::size_t>(seenLost),
                                    kMostAsksPerReading);
  }
  // Whether a question asked again now could be answered before the reading gives up.
  bool answerCouldComeBefore(std::int64_t giveUp) const {
    return giveUp - tickCount() > link().questions.latencyMs();
  }
  // `ask` writes the question; it is noted when it went out.
  void ask(const std::function<void()>& write) {
    const QuestionId before = lastMotorQuestion(answerType);
    write();
    const QuestionId id = lastMotorQuestion(answerType);
    if (id != before) asked.push_back(id);
  }
};

}  // namespace

void waitMotorReply(std::int64_t withinMs, const std::function<bool()>& answered) {
  waitForTheReply(withinMs, answered, 0);
}

bool waitMachineReply(char answerType, std::int64_t withinMs,
                      const std::function<bool()>& answered) {
  return waitForTheReply(withinMs, answered, answerType);
}

bool askTheMachineUntilAnswered(char answerType, std::int64_t withinMs,
                                const std::function<void()>& ask, AskAgain askAgain) {
  ReadingAsked reading{answerType, {}, motorReplyCount(answerType)};
  const std::function<bool()> answered = [&reading] { return reading.answered(); };
  // A stop asked before the reading is under way already: the reading is the stop's own, or its
  // caller makes the stop next (see waitMachineReply).
  const bool stopAskedBefore = stopAskedOfTheMachine();
  // An earlier reading asked again while its first answer can still come: the answers are held
  // back on the cable, and come in order before any asked now. Those asked since the board was
  // last told to do anything are this reading's too.
  std::vector<QuestionId> heldBack = link().questions.openThatCanCome(answerType, tickCount());
  std::erase_if(heldBack, [](QuestionId id) {
    return link().questions.askedAt(id) <= link().motorCommandWrittenAt;
  });
  if (heldBack.size() >= 2) {
    reading.asked = std::move(heldBack);
  } else {
    reading.ask(ask);
  }
  // Nothing to wait for, or nothing that could come meanwhile: the one question is waited for.
  if (!motorConnected() || machineIoBusy() || reading.asked.empty()) {
    waitMachineReply(answerType, withinMs, answered);
    return answered();
  }
  // Given up when one wait would have been: with the head off, a read's round more (not for a
  // wait no longer than one question's, which must not hold up what follows it).
  // With the head running, no longer than the head's bound in all.
  const std::int64_t giveUp =
      sewState == 1
          ? tickCount() + std::min(withinMs, kLongestWaitWithTheHeadOnMs)
          : tickCount() + withinMs +
                (withinMs > QuestionLedger::kShortestOverdueMs ? kMotorReadRoundMs : 0);
  while (true) {
    // The last question is waited for until it is overdue on the link as measured: before,
    // its answer can still come, and asked again it would only come as late, behind it.
    const std::int64_t overdueAt = askAgain == AskAgain::whenOverdue
                                       ? link().questions.dueBy(reading.asked.back())
                                       : giveUp;
    const bool lastAsk = reading.askedAllItMay();
    // While the answer to an earlier question of the reading can still come, it is waited for: the
    // board answers in order, so the answers to the questions asked behind it come behind it,
    // and one more asked would only cost a question (a reading held back on the cable would ask
    // on and on). Nor is a question asked that the reading gives up before it can be answered.
    const std::int64_t earlierUntil = reading.earlierAnswerCanComeUntil();
    // An answer in doubt is waited on until its doubt ends (a record right behind it, or none
    // by then), not asked again: a question asked now would be answered behind both.
    const std::int64_t doubtEnds = reading.doubtEndsAt();
    std::int64_t waitUntil =
        lastAsk ? giveUp
                : std::min(giveUp, tickCount() <= earlierUntil ? earlierUntil + 1 : overdueAt);
    if (doubtEnds >= 0) waitUntil = std::min(giveUp, doubtEnds + 1);
    const bool notStopped = waitForTheReply(std::max<std::int64_t>(waitUntil - tickCount(), 1),
                                            answered, answerType);
    if (answered() || !notStopped || tickCount() >= giveUp || !motorConnected() ||
        (lastAsk && reading.doubtEndsAt() < 0)) {
      return answered();
    }
    // A stop asked since the reading began ends it, also where the wait ended on a record
    // before it could tell (a damaged answer read at once): asked again, the question would hold
    // the STOP back for as long as a chattering line damages its answers.
    if (!stopAskedBefore && stopAskedOfTheMachine()) return false;
    // Overdue, refused or cut short: asked again (a board that answers none of a few is not
    // asked on; its answers are waited for).
    if (reading.doubtEndsAt() < 0 && tickCount() > reading.earlierAnswerCanComeUntil() &&
        reading.answerCouldComeBefore(giveUp) &&
        (tickCount() >= overdueAt || !link().questions.open(reading.asked.back()))) {
      reading.ask(ask);
    }
  }
}

bool askTheHeadUntilAnswered(const std::string& command, char answerType) {
  return askTheMachineUntilAnswered(answerType, kHeadReplyWaitMs,
                                    [&command] { sendMotorCommand(command); });
}

void waitDisplayReply() {
  displayReplyDone = 0;
  ReadKey();
  waitOnClock(kDisplayReadMs, [] { return displayReplyDone != 0; });
}

void pollMotor() {
  if (motorConnected() && !machineIoBusy() && getQueueStatus(motorIndex) > 16) ReadPos();
}

void awaitMotorAnswer(std::int64_t withinMs) {
  if (!motorConnected()) return;
  waitOnClock(withinMs, [] { return !motorConnected() || getQueueStatus(motorIndex) > 0; });
}

void readMotorAnswers() {
  if (motorConnected() && !machineIoBusy() && getQueueStatus(motorIndex) > 0) ReadPos();
}

namespace {

// One look at the display board: what waits is read up to the first key, which acts (strays and
// records before it cost no look). A byte waiting alone is read too: the rest of its message
// comes with it, or it is stale. Bytes still to come are followed no later than
// followNoLaterThan when given.
KeyRead lookAtTheDisplay(std::optional<std::int64_t> followNoLaterThan) {
  if (!displayConnected() || machineIoBusy()) return {};
  if (!displayBytesUnread() && displayFraming().empty()) return {};
  return readTheDisplay(followNoLaterThan);
}

}  // namespace

std::int16_t pollDisplay() { return readCount(lookAtTheDisplay().taken); }

void readTheKeysWaiting() {
  // A key whose first byte came before now has its second within a message's time. What the
  // line brings after that is left for the key poll: a line that goes on chattering would
  // otherwise hold the caller for as long as it lasts.
  const std::int64_t followUntil = tickCount() + kDisplayBytesTogetherMs + 1;
  while (lookAtTheDisplay(followUntil).taken >= 2 && tickCount() < followUntil) {
  }
}

}  // namespace farnolia
