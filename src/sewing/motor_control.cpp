#include "sewing/motor_control.h"

#include "common/number_text.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"

namespace farnolia {

std::int16_t faultFlag = 0;
bool motorsEnabled = false;

void enableMotors() {
  if (motorsEnabled) return;
  sendMotorCommand("ENGAGE");
  sendMotorCommand("SEND");
  motorsEnabled = true;
}

void disableMotors() {
  if (!motorsEnabled) return;
  sendMotorCommand("MOTOR DISABLE");
  sendMotorCommand("DISENGAGE");
  sendMotorCommand("SEND");
  motorsEnabled = false;
}

bool getEncoderPosition(double& x, double& y) {
  currentProcedure = "getEncoderPosition ";
  if (motorConnected() && getQueueStatus(motorIndex) > 0) ReadPos();
  const std::uint32_t before = motorReplyCount('E');
  sendMotorCommand("REPORT ENCODER POSITION");
  sendMotorCommand("SEND");
  waitMotorReply();
  x = leadingNumber(encoderPosition.X);
  y = leadingNumber(encoderPosition.Y);
  return motorReplyCount('E') != before;
}

}  // namespace farnolia
