#include "machinelink/display_commands.h"

#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "sewing/motor_control.h"

namespace farnolia {

std::int16_t recordingFlag = 0;
std::int16_t sureStitchFlag = 0;
std::int16_t startStopLatch = 0;
std::string bitmapPath;

void sendDisplayCommand(const std::string& name, const std::string& text1,
                        const std::string& text2, const std::string& text3,
                        const std::string& text4, const std::string&) {
  if (!displayConnected()) return;
  const std::optional<std::string> text = displayWireText(name, {text1, text2, text3, text4});
  if (text && !text->empty()) sendToDisplay(*text);
}

void recordOn() {
  recordingFlag = -1;
  sendMotorCommand("RECORD ON");
  sendMotorCommand("SEND");
}

void recordOff() {
  recordingFlag = 0;
  sendMotorCommand("RECORD OFF");
  sendMotorCommand("SEND");
}

void sureStitchOn(const std::string& speed) {
  sureStitchFlag = -1;
  sendMotorCommand("SURE STITCH ON");
  sendMotorCommand("SURE STITCH SPEED", speed);
  if (headModel() == 5) {
    if (startStopLatch == 0) sendMotorCommand("STARTSTOP");
    startStopLatch = -1;
  }
  sendMotorCommand("SEND");
}

void sureStitchOff() {
  sureStitchFlag = 0;
  sendMotorCommand("SURE STITCH OFF");
  if (headModel() == 5) {
    if (startStopLatch != 0) {
      sendMotorCommand("NEEDLE UP");
      sendMotorCommand("STARTSTOP");
    }
    startStopLatch = 0;
  }
  sendMotorCommand("SEND");
}

void refreshPositions() {
  double x = 0;
  double y = 0;
  getEncoderPosition(x, y);
}

void sendDisplayBitmap(int, int) {}

}  // namespace farnolia
