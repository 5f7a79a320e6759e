#include "machinelink/motor_commands.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "common/number_text.h"
#include "machinelink/head_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "shell/startup.h"

namespace farnolia {

MotorCommandQueue commandBuffer;
std::int16_t sendNowFlag = 0;
std::int16_t bufferFlushed = 0;
std::int16_t sewState = 0;

namespace {

// A command other than a move replaces the moves that wait. Callers end every run of moves
// with SEND, so moves dropped here point at a missing SEND; STOP drops them on purpose.
void warnOfDroppedMoves(const std::string& text) {
  if (sendNowFlag == 0 || commandBuffer.text().size() <= 1 || text == "ST") return;
  std::cerr << "farnolia: motor command " << text << " dropped queued moves: "
            << commandBuffer.text() << "\n";
}

// A question to ride behind the next command written as a frame of its own (askBehind).
std::optional<std::string> questionBehind;

void writeFrame(const std::optional<std::string>& frame) {
  if (!frame) return;
  if (questionBehind && sendNowFlag != 0) {
    ProcessUSB(motorHandle, *frame + *std::exchange(questionBehind, std::nullopt));
    return;
  }
  ProcessUSB(motorHandle, *frame);
}

// When the command that sets the head running first went out in the start under way (-1: not
// yet).
std::int64_t& headRunCommandSentAt() {
  static std::int64_t at = -1;
  return at;
}

// When the last SEW OFF was written (-1: none since the head was last started), and how many
// times a late refusal has sent it again.
std::int64_t& sewOffSentAt() {
  static std::int64_t at = -1;
  return at;
}
int& lateSewOffRetries() {
  static int retries = 0;
  return retries;
}
// A refusal read this long after a SEW OFF may still be that frame's.
constexpr std::int64_t kLateRefusalMs = 2000;
constexpr int kLateSewOffRetries = 3;
// A refusal reaches the program this soon after its frame: the wire and the adapter's latency
// timer (16 ms at most).
constexpr std::int64_t kRefusalWithinMs = 25;
// The head's own time to stop after SEW OFF (all but the PK heads), before the next command.
constexpr std::int64_t kHeadStopsMs = 500;

// SEW OFF went out: the head counts as off, and a refusal read from now on may be that frame's.
void noteSewOffWritten() {
  sewOffSentAt() = tickCount();
  lateSewOffRetries() = 0;
  sewState = 0;
}

}  // namespace

int headModel() { return static_cast<int>(leadingNumber(sewModelCode)); }

void sendMotorCommand(std::string name, const std::string& a1, const std::string& a2,
                      const std::string& a3, const std::string& a4) {
  if (!motorConnected()) return;
  name = upperText(name);
  sendNowFlag = -1;
  const std::optional<MotorWireText> wire = motorWireText(name, {a1, a2, a3, a4});
  if (!wire) return;
  if (wire->send || wire->queued) sendNowFlag = 0;
  if (headModel() == 22) {
    queueMotorTextBN(wire->text);
  } else {
    queueMotorText(wire->text);
  }
}

void askMotorBoard(const std::string& name) {
  if (!motorConnected()) return;
  const std::optional<MotorWireText> wire = motorWireText(upperText(name), {});
  if (!wire || wire->queued || wire->send) return;
  writeFrame(wire->text);
}

bool askBehind(const std::string& question, const std::function<void()>& write) {
  return writeBehind(question, write);
}

bool writeBehind(const std::string& command, const std::function<void()>& write) {
  const std::optional<MotorWireText> wire = motorWireText(upperText(command), {});
  // A command that cannot ride in a frame never holds back what `write` writes (a STOP, a SEW
  // OFF): that goes alone.
  if (!wire || wire->queued || wire->send) {
    write();
    return false;
  }
  questionBehind = wire->text;
  write();
  return !std::exchange(questionBehind, std::nullopt).has_value();
}

std::int16_t queueMotorText(const std::string& text) {
  if (!motorConnected()) return 0;
  warnOfDroppedMoves(text);
  writeFrame(commandBuffer.queue(text, sendNowFlag != 0, false).frame);
  return static_cast<std::int16_t>(commandBuffer.text().size());
}

std::int16_t queueMotorTextBN(const std::string& text) {
  if (!motorConnected()) return 0;
  warnOfDroppedMoves(text);
  const MotorCommandQueue::Result result = commandBuffer.queue(text, sendNowFlag != 0, true);
  if (result.appended) bufferFlushed = 0;
  if (result.frame) {
    bufferFlushed = -1;
    writeFrame(result.frame);
  }
  return static_cast<std::int16_t>(commandBuffer.text().size());
}

bool sewOffRefusalMayCome() {
  if (sewState != 0 || sewOffSentAt() < 0) return false;
  const std::int64_t since = tickCount() - sewOffSentAt();
  return since >= 0 && since <= kLateRefusalMs;
}

void forgetTheLastSewOff() {
  sewOffSentAt() = -1;
  lateSewOffRetries() = 0;
}

void motorRefusalRead() {
  if (!sewOffRefusalMayCome()) return;
  if (lateSewOffRetries()++ >= kLateSewOffRetries) return;
  // Written as a frame of its own once the read under way has ended; moves waiting in the
  // command buffer stay there.
  askMotorBoard("SEW OFF");
}

namespace {

// Sends the command in a frame of its own (`copies` such frames back to back) and reads the
// refusal, if the board sends one, that comes within the adapter's latency.
void sendAndAwaitRefusal(const std::string& name, int copies = 1) {
  for (int copy = 0; copy < copies; ++copy) {
    sendMotorCommand(name);
    sendMotorCommand("SEND");
  }
  // The board answers a frame it refuses as it takes it; the adapter hands the answer on
  // within its latency timer.
  awaitMotorAnswer(kRefusalWithinMs);
  readMotorAnswers();
}

int copiesOf(HeadStartFrames frames) { return frames == HeadStartFrames::twice ? 2 : 1; }

// The command that sets the head running; the time it first went out in this start is kept.
void sendHeadRunCommand(const std::string& name, HeadStartFrames frames) {
  if (headRunCommandSentAt() < 0) headRunCommandSentAt() = tickCount();
  sendAndAwaitRefusal(name, copiesOf(frames));
}

// Waits ms through the machine's wait, looking at stopAsked() all along; false as soon as it
// says so.
bool pauseUnlessStopped(std::int64_t ms, const std::function<bool()>& stopAsked) {
  constexpr std::int64_t kLookEveryMs = 10;
  const std::int64_t until = tickCount() + ms;
  while (tickCount() < until) {
    if (stopAsked()) return false;
    machinePause(std::min(kLookEveryMs, until - tickCount()));
  }
  return !stopAsked();
}

// The commands that start the head of the model, with the head's own pauses between them. A
// stop asked meanwhile ends the start where it is (false): the head's later commands (PK GO,
// ACTIVATE), which would start it running, are never sent after the key. The commands without
// which the head stays off (SEW ON, PK ENTER) go as `frames` says: the copies are written back
// to back, with no key read between them.
bool sendHeadStart(const std::function<bool()>& stopAsked, HeadStartFrames frames) {
  const int model = headModel();
  const int copies = copiesOf(frames);
  if (model == 17) {
    sendAndAwaitRefusal("PK ENTER", copies);
    sendMotorCommand("POT TEST", "240");
  }
  if (stopAsked()) return false;
  sendAndAwaitRefusal("SEW ON", copies);
  if (model == 16 || model == 18) {
    if (stopAsked()) return false;
    sendAndAwaitRefusal("PK ENTER", copies);
    if (!pauseUnlessStopped(200, stopAsked)) return false;
    sendAndAwaitRefusal("PK FORCE UP");
    if (!pauseUnlessStopped(200, stopAsked)) return false;
    // Its copy is the run's own PK GO once the head has started (settleTheHead): another
    // frame here would hold the carriage back under the running head.
    sendHeadRunCommand("PK GO", HeadStartFrames::once);
  } else if (model == 22) {
    if (!pauseUnlessStopped(100, stopAsked)) return false;
    sendAndAwaitRefusal("FOOT DOWN");
    if (stopAsked()) return false;
    sendHeadRunCommand("ACTIVATE", frames);
  } else {
    return pauseUnlessStopped(500, stopAsked);
  }
  return true;
}

}  // namespace

bool sewOn() {
  return sewOn([] { return false; });
}

bool sewOn(const std::function<bool()>& stopAsked) {
  return sewOn(stopAsked, HeadStartFrames::once);
}

void noteHeadStartBegins() { headRunCommandSentAt() = -1; }

std::int64_t headRunCommandFirstSentAt() { return headRunCommandSentAt(); }

std::uint64_t& headStartCount() {
  static std::uint64_t starts = 0;
  return starts;
}

std::uint64_t headStarts() { return headStartCount(); }

bool sewOn(const std::function<bool()>& stopAsked, HeadStartFrames frames) {
  sewOffSentAt() = -1;
  bool accepted = true;
  if (sewState == 0) {
    ++headStartCount();
    // Every command that starts the head is sent again while the board refuses it: a head left
    // off would have the carriage trace the pattern without a stitch. A refusal that comes late
    // (delayed on the cable) is read while a later command of the start waits for its own, and
    // the board does not say which frame it refused: any refusal read before the start is over
    // has the whole start sent again. A start given up for a stop is not sent again: the head
    // counts as on, so that the stop's SEW OFF goes out.
    constexpr int kAttempts = 3;
    accepted = false;
    for (int attempt = 0; attempt < kAttempts && !accepted; ++attempt) {
      readMotorAnswers();
      const std::uint32_t refused = motorRefusals();
      if (!sendHeadStart(stopAsked, frames)) {
        accepted = true;
        break;
      }
      readMotorAnswers();
      accepted = motorRefusals() == refused || !motorConnected();
    }
  }
  sewState = 1;
  return accepted;
}

bool sendUntilAccepted(const std::string& name) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    readMotorAnswers();
    const std::uint32_t refused = motorRefusals();
    sendAndAwaitRefusal(name);
    if (motorRefusals() == refused) return true;
  }
  return !motorConnected();
}

void sewOff() { sewOff({}); }

void writeSewOff(bool awaitRefusal) {
  // The head must stop: a frame the board refused (damaged on the cable) is sent again, or
  // the head would go on sewing wherever the carriage is moved next. A refusal that comes
  // late (delayed on the cable) is answered by another SEW OFF when it is read; while the
  // board's replies come late, the head would run that long over the standing carriage, and
  // SEW OFF goes a second time at once.
  const auto send = [awaitRefusal] {
    if (awaitRefusal) {
      sendUntilAccepted("SEW OFF");
    } else {
      sendMotorCommand("SEW OFF");
      sendMotorCommand("SEND");
    }
  };
  send();
  if (motorRepliesLate()) send();
  noteSewOffWritten();
}

void writeSewOffBehind(const std::function<void()>& write) {
  if (!writeBehind("SEW OFF", write)) {
    sendMotorCommand("SEW OFF");
    sendMotorCommand("SEND");
  }
  noteSewOffWritten();
}

void sewOff(const std::function<void()>& meanwhile) {
  const bool running = sewState == 1;
  if (running) writeSewOff(true);
  sewState = 0;
  const std::int64_t sentAt = tickCount();
  if (meanwhile) meanwhile();
  // The head's time to stop runs out whatever is pressed; a key pressed meanwhile is read.
  if (running) machinePause(headStopPauseMs() - (tickCount() - sentAt));
}

std::int64_t headStopPauseMs() {
  const int model = headModel();
  return model == 16 || model == 18 ? 0 : kHeadStopsMs;
}

void requestSewModel() {
  sewModelCode = "0";
  sendMotorCommand("SET ORIGIN");
  sendMotorCommand("SEND");
  sendMotorCommand("SEW MODEL");
  sendMotorCommand("SEND");
  waitMotorReply();
}

void queryMotorVersion() {
  for (const char* command : {"MOTOR VERSION", "MOTOR DATE", "READ MOTOR SERIAL NUMBER"}) {
    sendMotorCommand(command);
    sendMotorCommand("SEND");
    waitMotorReply();
  }
}

}  // namespace farnolia
