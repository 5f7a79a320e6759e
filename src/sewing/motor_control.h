#pragma once

// The carriage motors as the sewing run sees them: engaged or not, the encoder position, and
// the stop request that the machine link and the head status raise.

#include <cstdint>

namespace farnolia {

// 1 asks the sewing run to stop at its next stitch; the sewing run clears it when it stops.
extern std::int16_t faultFlag;
// Whether the motors were last engaged by enableMotors; every (re)connect marks them off.
extern bool motorsEnabled;

// ENGAGE and SEND when the motors are marked off.
void enableMotors();
// MOTOR DISABLE, DISENGAGE and SEND when the motors are marked on.
void disableMotors();
// Asks the motor board for its encoder position and waits for the reply (up to 3 s). x and y
// receive the position last reported; the answer tells whether a fresh report came.
bool getEncoderPosition(double& x, double& y);

}  // namespace farnolia
