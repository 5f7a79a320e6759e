#pragma once

// Motor-board commands by name. Moves (MOVE ABS, MOVE REL) wait in the command buffer so that
// several travel in one frame; SEND writes them; any other command is written at once as a
// frame of its own and drops the moves still waiting. The 8-series head (model 22) has its own
// buffering rule. Also the sewing head's start and stop by model, the head-model request and
// the board's version query.

#include <cstdint>
#include <functional>
#include <string>

#include "machinelink/wire_format.h"

namespace farnolia {

// Moves waiting for the motor board, and the most characters a frame may collect (52; the
// trace loops use 35).
extern MotorCommandQueue commandBuffer;
// 0 for SEND and the moves, -1 for every other command (the command being handled).
extern std::int16_t sendNowFlag;
// Model 22: -1 when the last buffered command caused a frame, 0 when it was only queued.
extern std::int16_t bufferFlushed;
// 1 while the sewing head runs (after sewOn), 0 after sewOff.
extern std::int16_t sewState;

// The head model as a number (sewModelCode read as a number).
int headModel();

void sendMotorCommand(std::string name, const std::string& a1 = "", const std::string& a2 = "",
                      const std::string& a3 = "", const std::string& a4 = "");
// Writes a command without arguments (a query) as a frame of its own and leaves the moves
// waiting in the command buffer where they are.
void askMotorBoard(const std::string& name);
// Runs `write` with the question (a command without arguments, as for askMotorBoard) carried
// right behind the first command `write` writes as a frame of its own (not moves): the board
// acts on a frame's commands in order, so the answer tells what held as that command took
// effect (where the carriage was as a SEW OFF or a STOP came). `write` runs whatever the
// question: false when it wrote no such frame, or the question cannot ride in one (nothing is
// asked then).
bool askBehind(const std::string& question, const std::function<void()>& write);
// askBehind for a command that asks nothing (SEW OFF behind a STOP): the two travel in one
// frame, so the board takes, refuses or loses them together.
bool writeBehind(const std::string& command, const std::function<void()>& write);
// The two buffering rules; both answer the length of the buffer afterwards.
std::int16_t queueMotorText(const std::string& text);
std::int16_t queueMotorTextBN(const std::string& text);

// Sends the command (and SEND) again while the board answers it with a refusal record (or a
// record cut short), at most three times. False when the last try was refused too.
bool sendUntilAccepted(const std::string& name);

// Starts the head; false when the board still refused one of its start commands after
// sending it again.
bool sewOn();
// sewOn for a run, which a stop key may end while the head starts: stopAsked() is looked at
// between the start's commands and through its pauses, and once it says so nothing more of the
// start is sent (the head is left for the stop's sewOff to switch off; true unless a refusal
// came before).
bool sewOn(const std::function<bool()>& stopAsked);
// How often a start writes each command without which the head stays off (SEW ON; PK ENTER for
// the PK heads): once, or twice back to back, so that one frame lost on the cable leaves the
// other for a head that cannot tell it was not started. PK GO goes once: the run sends it again
// as the head settles, and a copy here would hold the carriage back under the running head.
enum class HeadStartFrames { once, twice };
bool sewOn(const std::function<bool()>& stopAsked, HeadStartFrames frames);
// How many times sewOn has started the head (counted as off before it).
std::uint64_t headStarts();
// A head's start begins: what follows (sewOn, sent again as often as it is refused) is one
// start, for headRunCommandFirstSentAt.
void noteHeadStartBegins();
// When the command that sets the head running (ACTIVATE; PK GO for heads 16 and 18) first went
// out since noteHeadStartBegins(), -1 when it has not. A start sent again after a refusal keeps
// the first time: the board does not say which frame it refused, and the head may run from it.
std::int64_t headRunCommandFirstSentAt();
void sewOff();
// sewOff's SEW OFF alone (sent again while refused, and twice while the board's replies come
// late), with no pause for the head to stop; the head counts as off. awaitRefusal false: each is
// written without waiting for the board's refusal, which the caller reads with what follows (a
// stop's readings of the carriage: the board answers in order).
void writeSewOff(bool awaitRefusal);
// One SEW OFF, carried in the frame of the first command `write` writes (writeBehind; a frame of
// its own should `write` write none), nothing waited for; the head counts as off.
void writeSewOffBehind(const std::function<void()>& write);
// sewOff with `meanwhile` run as soon as SEW OFF has gone out (at once when the head is off):
// the head's pause after SEW OFF counts from there, so that what `meanwhile` takes (the
// stopped screen, say) is taken off the pause instead of waiting for it.
void sewOff(const std::function<void()>& meanwhile);
// The head's own time to stop after SEW OFF, which sewOff waits (none for heads 16 and 18).
std::int64_t headStopPauseMs();
// Told by the reply reader of every refusal record, and of every record lost on the cable (it
// may have been a refusal): one read within 2 s of a SEW OFF, while the head is meant to be
// off, may be that frame's (its record delayed or damaged on the cable), so SEW OFF is written
// again (at most three times per SEW OFF).
void motorRefusalRead();
// Whether a refusal of the last SEW OFF may still come (within 2 s of it, the head meant to be
// off): the key poll then reads the motor board's replies too, so that a late one is acted on
// even while nothing else reads them (a pause, the thread cut).
bool sewOffRefusalMayCome();
// The last SEW OFF forgotten (no refusal of it is looked for any more): for boards opened on a
// clock begun afresh, on which its time means nothing.
void forgetTheLastSewOff();
void requestSewModel();
void queryMotorVersion();

}  // namespace farnolia
