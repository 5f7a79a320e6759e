#include "machinelink/display_commands.h"

#include "common/text_file.h"
#include "machinelink/display_bitmap.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_format.h"
#include "machinelink/wire_protocol.h"
#include "platform/dialogs.h"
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
  // An encoder record already waiting is where the carriage is: read, not asked for again (a
  // question then waits for its own answer, and with the board silent after the record, it
  // would wait out every question's time).
  const std::uint32_t before = motorReplyCount('E');
  readMotorAnswers();
  if (motorReplyCount('E') != before) return;
  double x = 0;
  double y = 0;
  getEncoderPosition(x, y);
}

namespace {

// A picture of 4096 x 4096 pixels at 24 bits with its headers stays well below this.
constexpr std::uint64_t kLargestPictureFile = 64u << 20;

bool readDisplayPicture(const std::string& path, DisplayPicture& picture, std::string& error) {
  std::string bytes;
  if (!readFileBytes(path, bytes, kLargestPictureFile, &error)) return false;
  return decodeDisplayBitmap(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, picture, error);
}

}  // namespace

void sendDisplayBitmap(int firstRow, int firstColumn) {
  if (!displayConnected() || bitmapPath.empty()) return;
  DisplayPicture picture;
  std::string error;
  if (!readDisplayPicture(bitmapPath, picture, error)) {
    showMessageBox(bitmapPath + "\n" + error, msgbox::kOkOnly, "Farnolia");
    return;
  }
  sendDisplayBlocks(displayBitmapBlocks(picture, firstRow, firstColumn));
}

}  // namespace farnolia
