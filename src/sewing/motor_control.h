#pragma once

// The carriage motors as the sewing run sees them: engaged or not, the encoder and motor
// positions with the limit switches of the last position reply, and the stop request that the
// machine link and the head status raise (sewing/run_stop.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "machinelink/question_ledger.h"
#include "sewing/board_watch.h"
#include "sewing/run_stop.h"

namespace farnolia {

struct PositionAnswer;
struct PositionTexts;

// Whether the motors were last engaged by enableMotors; every (re)connect marks them off.
extern bool motorsEnabled;
// The status byte of the last fresh position reply: 1 left, 4 right, 16 back, 64 front switch.
extern std::uint8_t limitSwitchStatus;

// ENGAGE and SEND when the motors are marked off.
void enableMotors();
// Whether the motors are marked on while no frame of moves is known taken since the last ENGAGE
// (motorMovesLastTaken): the board answers nothing to an ENGAGE, and one lost on the cable
// leaves the motors off, to refuse the next moves.
bool engageUnconfirmed();
// switchMotorsOff (board_watch.h) when the motors are marked on.
void disableMotors();
// Ask the motor board for its encoder (motor) position and wait for the reply (up to 3 s; a
// question whose answer has not begun within a sound cable's time is asked again).
// x and y receive the position last reported. The answer tells whether a fresh, whole reply
// came: false on a time-out or a field that is not a whole number.
bool getEncoderPosition(double& x, double& y);
bool getMotorPosition(double& x, double& y);
// getMotorPosition for a wait with the head running: a reply that has not begun within
// withinMs is taken as lost (the caller asks again), so that the head does not run over a
// standing carriage for the 3 s of a lost reply.
bool getMotorPositionWithin(double& x, double& y, std::int64_t withinMs);

// n system beeps 200 ms apart.
void beepTimes(int n);
// Whether a limit switch is set in limitSwitchStatus.
bool limitFlagsSet();
// The counts of a position reply's fields; false when a field is not a whole number.
bool positionOf(const PositionTexts& position, double& x, double& y);
// The motor position of the last position reply (askLimitSwitches renews it); false when a
// field is not a whole number.
bool lastMotorPosition(double& x, double& y);
// Asks the motor board for its motor position, whose reply carries the limit switches,
// without disturbing the moves that wait to be written, and waits for the answer (up to
// withinMs for it to begin). True when a fresh answer came; it renews limitSwitchStatus and
// motorPosition.
bool askLimitSwitches(std::int64_t withinMs = 500);
// The motor position question the last reading of it gave up on (its answer not come within
// the reading's bound), and the position records read by then: one read since, however late,
// says the board answers. None when the last reading got its answer.
struct PositionAnswerGivenUp {
  QuestionId question = 0;
  std::uint32_t recordsRead = 0;
};
std::optional<PositionAnswerGivenUp> lastPositionAnswerGivenUp();
// When the board took the position of the last motor position answer read: as the question it
// answered arrived (a reply that came late tells where the carriage was then, and one read
// after a question was asked again may be the first question's), else askedAt.
std::int64_t positionTakenAt(std::int64_t askedAt);
// Where a position answer found the carriage, at its question's time; none when a field is not
// a whole number.
std::optional<TimedReading> readingOf(const PositionAnswer& answer);
// The carriage's motor positions in the answers read after `readAfter` to the questions asked
// from after `after` to before `before`, oldest first, each at its question's time: those of a
// wait the answers came too late for included, read since by a later question's wait (of the
// last few dozen answers read).
std::vector<TimedReading> motorPositionsAnsweredBetween(std::int64_t readAfter, std::int64_t after,
                                                        std::int64_t before);
// Red backlight and a footer telling the operator which way to move off the limit switch.
void showLimitMessage();
// The footer shown when the motor board gave no fresh position.
inline constexpr const char* kNoPositionFooter = "NO CARRIAGE REPLY";

}  // namespace farnolia
