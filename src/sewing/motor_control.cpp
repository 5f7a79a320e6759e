#include "sewing/motor_control.h"

#include <optional>
#include <string>

#include "frontpanel/front_panel.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "platform/beep.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"

namespace farnolia {

bool motorsEnabled = false;
std::uint8_t limitSwitchStatus = 0;

namespace {

// The motor position question a reading last gave up on, with the position records read by
// then (none: the last reading got its answer).
std::optional<PositionAnswerGivenUp> positionAnswerGivenUp;

// The motor frame (its count in motorFramesWritten) of the last ENGAGE.
std::uint64_t engageFrame = 0;

// A field of a position reply (its count, as the link reads it).
bool wholeCount(const std::string& text, double& value) {
  const std::optional<std::int64_t> count = countInField(text);
  if (!count) return false;
  value = static_cast<double>(*count);
  return true;
}

// Asks for one kind of position reply and waits for it; true when a fresh one came, whose
// status byte renews limitSwitchStatus. besideQueuedMoves: the question travels in a frame of
// its own and the moves waiting in the command buffer stay there.
bool askForPositionReply(const char* procedure, const char* command, char replyType,
                         bool besideQueuedMoves, std::int64_t replyWaitMs = 3000) {
  currentProcedure = procedure;
  if (motorConnected() && getQueueStatus(motorIndex) > 0) ReadPos();
  // The keys are read while the board answers: a resume or a jog reads the carriage several
  // times in a row before anything moves, and a stop pressed meanwhile is seen at once and
  // ends the wait (no fresh reply then). An answer lost on the cable costs a question asked
  // again, not the whole wait; an answer late on the cable is matched to its own question by
  // the link, so a question asked again never has an earlier one's answer taken for its own.
  // A question beside the moves (the writer's, while the carriage carries them out) travels in
  // a frame of its own, and is asked again only once its answer is known lost: the writer
  // places the answer by its question's time, which must be beyond doubt.
  const auto ask = [command, besideQueuedMoves] {
    if (besideQueuedMoves) {
      askMotorBoard(command);
      return;
    }
    sendMotorCommand(command);
    sendMotorCommand("SEND");
  };
  const bool fresh = askTheMachineUntilAnswered(
      replyType, replyWaitMs, ask,
      besideQueuedMoves ? AskAgain::whenLost : AskAgain::whenOverdue);
  // The switches are the answer's own: a record read after it in the same read (one a
  // chattering line made of its noise) says nothing of them.
  if (fresh) limitSwitchStatus = (replyType == 'E' ? encoderPosition : motorPosition).status;
  if (replyType == 'M') {
    positionAnswerGivenUp.reset();
    if (!fresh) positionAnswerGivenUp = {lastMotorQuestion('M'), motorReplyCount('M')};
  }
  return fresh;
}

// Asks for one kind of position reply and reads it; see getEncoderPosition.
bool readPosition(const char* procedure, const char* command, char replyType,
                  const PositionTexts& texts, double& x, double& y,
                  std::int64_t replyWaitMs = 3000) {
  const bool fresh = askForPositionReply(procedure, command, replyType, false, replyWaitMs);
  double newX = 0, newY = 0;
  const bool whole = wholeCount(texts.X, newX) && wholeCount(texts.Y, newY);
  if (whole) {
    x = newX;
    y = newY;
  }
  return fresh && whole;
}

}  // namespace

void enableMotors() {
  if (motorsEnabled) return;
  sendMotorCommand("ENGAGE");
  sendMotorCommand("SEND");
  engageFrame = motorFramesWritten();
  motorsEnabled = true;
}

bool engageUnconfirmed() { return motorsEnabled && motorMovesLastTaken() <= engageFrame; }

void disableMotors() {
  if (motorsEnabled) switchMotorsOff();
}

bool positionOf(const PositionTexts& position, double& x, double& y) {
  double newX = 0, newY = 0;
  if (!wholeCount(position.X, newX) || !wholeCount(position.Y, newY)) return false;
  x = newX;
  y = newY;
  return true;
}

bool lastMotorPosition(double& x, double& y) { return positionOf(motorPosition, x, y); }

bool getEncoderPosition(double& x, double& y) {
  return readPosition("getEncoderPosition ", "REPORT ENCODER POSITION", 'E', encoderPosition, x,
                      y);
}

bool getMotorPosition(double& x, double& y) {
  return readPosition("getMotorPosition ", "REPORT MOTOR POSITION", 'M', motorPosition, x, y);
}

bool getMotorPositionWithin(double& x, double& y, std::int64_t withinMs) {
  return readPosition("getMotorPosition ", "REPORT MOTOR POSITION", 'M', motorPosition, x, y,
                      withinMs);
}

void beepTimes(int n) {
  for (int k = 0; k < n; ++k) {
    systemBeep();
    waitReadingKeys(200);
  }
}

bool limitFlagsSet() { return (limitSwitchStatus & 0x55) != 0; }

std::optional<PositionAnswerGivenUp> lastPositionAnswerGivenUp() { return positionAnswerGivenUp; }

bool askLimitSwitches(std::int64_t withinMs) {
  // The motor position's reply carries the switches in its status byte.
  return askForPositionReply("askLimitSwitches ", "REPORT MOTOR POSITION", 'M', true, withinMs);
}

std::int64_t positionTakenAt(std::int64_t askedAt) {
  const std::int64_t taken = motorQuestions().takenAt(motorQuestions().lastAnswered('M'));
  return taken >= 0 ? taken : askedAt;
}

std::optional<TimedReading> readingOf(const PositionAnswer& answer) {
  TimedReading reading;
  reading.at = motorQuestions().takenAt(answer.question);
  if (!positionOf(answer.motor, reading.x, reading.y)) return std::nullopt;
  return reading;
}

std::vector<TimedReading> motorPositionsAnsweredBetween(std::int64_t readAfter, std::int64_t after,
                                                        std::int64_t before) {
  std::vector<TimedReading> readings;
  for (const PositionAnswer& answer : motorPositionsAnswered()) {
    const std::int64_t askedAt = motorQuestions().askedAt(answer.question);
    if (answer.readAt <= readAfter || askedAt <= after || askedAt >= before) continue;
    if (const std::optional<TimedReading> reading = readingOf(answer)) readings.push_back(*reading);
  }
  return readings;
}

void showLimitMessage() {
  static constexpr struct {
    std::uint8_t bit;
    const char* message;
  } kWays[] = {{64, "Move towards top"},
               {16, "Move towards bottom"},
               {4, "Move towards left"},
               {1, "Move towards right"}};
  for (const auto& way : kWays) {
    if ((limitSwitchStatus & way.bit) == 0) continue;
    frontPanel.setBackLight("red");
    frontPanel.changeFooterText(way.message);
    return;
  }
}

}  // namespace farnolia
