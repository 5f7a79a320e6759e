#pragma once

// Frames out and replies in. Motor frames carry a checksum field, display frames go out as
// they are; both are written under the DTR/RTS/CTS handshake. Replies of the motor board are
// 17-byte records read into the globals below; the display board sends two-byte key messages,
// handed to the front panel, and 17-byte information records when asked.
//
// Machine I/O is serialised: one frame or read runs at a time. The key poll and any frame
// asked for from an event handler while another frame or read waits run right after it.
// Every wait runs on the program's monotonic clock and ends.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machinelink/question_ledger.h"
#include "platform/ftd2xx.h"

namespace farnolia {

// ---- Reply state ---------------------------------------------------------------------------

extern std::string replyTypeCode;
extern std::string replyFieldA;
extern std::string replyFieldB;
extern std::uint8_t replyStatusByte;
// 1 a record was read, 2 the last record was an X record, 3 a partial record came.
extern std::int16_t replyState;
struct PositionTexts {
  std::string X;
  std::string Y;
  // The record's own status byte: the limit switches as the board found them with these counts
  // (replyStatusByte is the last record's of any type, one a noisy line made up included).
  std::uint8_t status = 0;
};
extern PositionTexts encoderPosition;
extern PositionTexts motorPosition;
extern std::string keystate;
extern std::int16_t expectDisplayRecord;
extern std::int16_t displayReplyDone;
extern std::string currentProcedure;
// Flags 1..4 (index 0 unused), set to -1 by Timer1 .. Timer4.
extern std::int16_t timeoutFlags[5];

// What the boards report about themselves.
extern std::string motorModelText, motorVersionText, motorDateText, motorTimeText,
    motorSerialText, bootloaderValue;
extern std::string displayModelText, displayVersionText, displaySerialText;
extern std::string displayLoaderModelText, displayLoaderVersionText, displayLoaderDateText,
    displayLoaderTimeText;
extern std::string motorFirmwareDate, displayFirmwareDate;
// While the firmware check runs, V and D records go to it (checkingMotor: the motor board's).
extern bool firmwareCheckActive;
extern bool checkingMotor;

// How many records of a type each board has sent; a caller notes the count before a request
// and knows a reply is fresh when it has grown. A motor board's record of a type that answers
// questions counts only as the answer to one (a chattering line can make one of its noise).
std::uint32_t motorReplyCount(char type);
// How many records of the motor board were lost on the cable (cut short: their rest lost, or so
// late that it could not be told from the next record; or come with a type letter the board
// never sends) while no question was being answered, or beside a record that came whole: each
// may be a refusal. (A record lost while a question's answer is read, with nothing else come
// whole, is taken for that answer: the question finds no fresh answer.)
std::uint32_t motorRecordsCutShort();
// Refusal records and records cut short: each may be the board's refusal of a frame. A caller
// notes the count before it writes and knows a frame may not have been carried out when it
// has grown.
std::uint32_t motorRefusals();
// The refusals (motorRefusals) that may be of a frame of moves: the board takes frames in order
// and refuses one as it ends, so one read after the answer to a position question written after
// the last frame of moves is a later frame's (a question, say, whose answer is then missing).
// The count as it stood when the first such answer was read; all of them until one is read.
// A caller that noted motorRefusals before it wrote moves knows one of them may have been
// refused when this has grown past it.
std::uint32_t motorRefusalsOfMoves();
// The last frame of moves the board is known to have taken (its count in motorFramesWritten; 0
// for none): the answer to a position question written after it came with no refusal read
// since it was written. The board takes moves only with its motors engaged, and answers nothing
// to an ENGAGE: a frame of moves taken after one is what says it arrived.
std::uint64_t motorMovesLastTaken();
// Motor frames written so far.
std::uint64_t motorFramesWritten();
// When the last motor frame was written (tickCount; -1 before the first).
std::int64_t lastMotorFrameWrittenAt();
// When the board took the last motor frame, on the same clock: as written, or later by as long
// as a busy computer held the frame's end up past its pause (the board takes a frame as it
// ends). A frame of moves sets the carriage going then.
std::int64_t lastMotorFrameTakenAt();
// The questions written to the motor board and the records that answered them: which question
// a record answers, whether one has been answered, and the link's latency as measured. The
// answers held in doubt whose time is over are settled as their questions' own first.
const QuestionLedger& motorQuestions();
// The newest question written whose answer is a record of answerType (0: none yet); a caller
// that wrote a question takes its id from here.
QuestionId lastMotorQuestion(char answerType);
// A position question of the motor board, the counters its answer gave (as sent), and when the
// answer was read (tickCount). `cutShort`: the answer came cut short on the cable, its question
// closed as lost, and was made whole when its rest came late (its first part is what closed that
// question, so it is the question's beyond doubt, whatever else was read around it).
struct PositionAnswer {
  QuestionId question = 0;
  PositionTexts motor;
  std::int64_t readAt = -1;
  bool cutShort = false;
};
// The answers to position questions read lately (the last few dozen), oldest first: the board
// answers in order, so they are where the carriage passed in that order, whoever waited for
// them (an answer that came late may be read by the wait of a later question, and only the
// newest stays in motorPosition). An answer made whole from a record cut short is among them,
// and stays nowhere else; one held in doubt is not, until its doubt ends.
std::vector<PositionAnswer> motorPositionsAnswered();
// How late the board's answers come: the latency measured from the last question and answer
// matched beyond doubt (the answer's first byte less its question's writing). The board answers
// a frame, and refuses one, as it ends: a refusal comes as late.
std::int64_t motorReplyLateMs();
// Whether that was later than the wire and the adapter's latency timer ever make a reply, or an
// answer that can still come is overdue (it will come later than measured, if at all), or the
// rest of an answer cut short can still come (the answers behind it are held back with it).
bool motorRepliesLate();
std::uint32_t displayReplyCount(char type);

// ---- Frames --------------------------------------------------------------------------------

std::int16_t ProcessUSB(FT_HANDLE handle, const std::string& text);
std::int16_t sendToDisplay(const std::string& text);
// Writes picture blocks raw to the display board: one block at once under DTR and RTS; two to
// four blocks each after the board raised CTS, then waits for it to drop DSR (10 s each wait,
// a wait that ends without an answer stops the transfer). After four blocks whatever the board
// sent meanwhile is dropped. Answers 0 when every block was written.
std::int16_t sendDisplayBlocks(const std::vector<std::string>& blocks);
std::uint32_t writeRaw(FT_HANDLE handle, const std::string& text, std::uint32_t length);

// ---- Reading -------------------------------------------------------------------------------

std::string readAllBytes(FT_HANDLE handle);
std::string readRecord(FT_HANDLE handle);
std::int16_t ctsIsSet(FT_HANDLE handle, FT_STATUS* status);
std::int16_t dsrIsSet(FT_HANDLE handle);
std::int16_t txQueueEmpty(FT_HANDLE handle);

std::int16_t ReadPos();
std::int16_t ReadKey();
// Waits (3 s, or withinMs) until a reply of the motor board begins to arrive, then reads it;
// with the head running (sewState 1), a reply not begun by then is not waited for further.
// answered: whether the reply asked for has been read already (by a read that ran in between),
// which ends the wait at once. No key is read meanwhile (the boards' own questions).
void waitMotorReply(std::int64_t withinMs = 3000, const std::function<bool()>& answered = {});
// The machine's answer wait, for a question while the machine works: waitMotorReply, with the
// keys read meanwhile through the machine's wait (MachineWaits), and ended by a stop asked
// meanwhile (a key, a fault, a close) so that a reply lost or late on the cable never holds the
// STOP back: false then, the answer not read. (A stop asked before the wait began leaves it
// whole: the wait is then the stop's own, or its caller makes the stop next.) A record that
// answers an earlier question of the kind (late) is matched to that one by the ledger and the
// wait goes on for this one's. With the head running it lasts 450 ms at most.
bool waitMachineReply(char answerType, std::int64_t withinMs,
                      const std::function<bool()>& answered);
// The machine's answer wait for a question asked again while its answer does not come: `ask`
// writes the question; once it is overdue on the link as measured (110 ms after it went out at
// least), or its answer was refused or cut short, `ask` writes it again (three questions at
// most), until withinMs has passed since the first. An answer to any of them answers the
// reading (the newest read is its value); one held in doubt (QuestionLedger::inDoubt: maybe an
// earlier question's, late) is waited on until its doubt ends, nothing asked meanwhile, and is
// no answer should the reading give up first. Ended by a stop asked meanwhile as waitMachineReply
// is, and not asked again once one is (a stop asked before the reading began leaves it whole).
// True when an answer came. whenLost: asked again only once its answer is known lost (cut
// short or refused), for a question whose answer's time must be beyond doubt (one late after
// a question asked again could be taken for the later one's). When earlier readings asked
// again while their first answer can still come (answers held back on the cable), their
// questions asked since the board was last told to do anything are this reading's, and none
// is asked: their answers come before any asked now, and tell of the board as it is since.
enum class AskAgain { whenOverdue, whenLost };
bool askTheMachineUntilAnswered(char answerType, std::int64_t withinMs,
                                const std::function<void()>& ask,
                                AskAgain askAgain = AskAgain::whenOverdue);
// A head's question (its state, tension, bobbin, pings) relayed by the motor board, and the wait
// for its answer of answerType: the machine's answer wait, the question asked again once its
// answer is overdue (askTheMachineUntilAnswered). True when an answer came.
bool askTheHeadUntilAnswered(const std::string& command, char answerType);
void waitDisplayReply();
void pollMotor();
// Pumps events until the motor board has sent something or withinMs has passed (nothing is
// read).
void awaitMotorAnswer(std::int64_t withinMs);
// Reads whatever the motor board has sent, a record that has only begun included (its rest is
// waited for briefly, and counted as cut short when it does not come).
void readMotorAnswers();
// The display board's keys are read this often.
inline constexpr std::int64_t kKeyPollMs = 250;
std::int16_t pollDisplay();
// Reads the keys waiting on the display board now, a key whose message has begun followed to
// its end, each taken or kept as the scopes in force decide. Returns once the line has brought
// no more, or a message's time on (kDisplayBytesTogetherMs) whatever it goes on bringing: that
// is left for the key poll.
void readTheKeysWaiting();
// When the message of the key in keystate came from the display board (tickCount), while the
// key read is handled; now for a key not read from the board now.
std::int64_t keyCameAt();

// Acts on one motor reply record as ReadPos does (fields, positions, head state, the question
// it answers), its first byte come at cameAt (now when not told).
void handleMotorRecord(const std::string& record);
void handleMotorRecord(const std::string& record, std::int64_t cameAt);
// Acts on one display information record as ReadKey does.
void handleDisplayRecord(const std::string& record);

// ---- The machine's waits -------------------------------------------------------------------

// The link's pauses while the machine works (the head's time to stop after SEW OFF, a stitch,
// the steps of the cut, the head's start) and its waits for the motor board's answer go through
// the waits installed here from above, by the side that knows what a key pressed meanwhile does
// (the machine's one wait, machinewindow/machine_busy.h). Until they are installed a pause
// keeps the windows live and reads no key.
struct MachineWaits {
  // Waits the whole ms, the keys read meanwhile.
  std::function<void(std::int64_t ms)> pause;
  // Reads a key waiting on the display board, if any (looked at through an answer wait).
  std::function<void()> lookAtKeys;
  // Whether what works on the machine is asked to stop (nothing read): the machine's answer
  // waits end on a stop asked meanwhile.
  std::function<bool()> stopAsked;
};
void setMachineWaits(MachineWaits waits);
// The installed pause (pauseWithEvents until one is installed).
void machinePause(std::int64_t ms);

// ---- Timers --------------------------------------------------------------------------------

void setTimeoutFlag1();
void setTimeoutFlag2();
void setTimeoutFlag3();
void setTimeoutFlag4();

// The 250 ms key poll of the remote display.
void setKeyPollEnabled(bool enabled);
bool keyPollEnabled();
// One tick of the key poll (what the timer runs).
void FT_Keypress();

// True while a frame or a read is under way.
bool machineIoBusy();
// Runs the work once no frame or read is under way (at once when none is).
void deferAfterIo(std::function<void()> work);

// Drops the link's timers and any work deferred behind a frame (tests switching clocks).
void resetWireProtocol();

}  // namespace farnolia
