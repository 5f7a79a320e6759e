#pragma once

// The motion-control self test: its opening and closing steps per head model, the limit
// switch reading, the motor run test and the sewn test rectangle. Positions and distances are
// motor-board counts. The carriage moves here are the self test's own small set of absolute
// moves; they never leave a calibrated sewing area, and they reach the board through the run's
// move writer, which checks the board's answers. The tests wait for the carriage to carry out
// every move before the head or the motors go off. While the carriage moves a key of the display
// board (or the window's Stop) stops it: the carriage where it is, the head off at once, then
// the motors off once it stands. A fault of the board or the link stops it the same way and is
// said on the display board and in the window. An answer of the board that comes late, yet
// within a sound cable's worst, is no fault: the carriage and the head stop while it is
// awaited, as in a sewing run, and once it came the test goes on from where the carriage stands.

#include <cstdint>
#include <string>

namespace farnolia {

enum class WriterFault;

// The run test's and the rectangle's long distance, and the rectangle's short side.
inline constexpr double kSelfTestLongCounts = 2300;
inline constexpr double kSelfTestShortCounts = 230;

// One straight line as absolute moves: a single "E" move under 1,200 counts, else a speed ramp
// at both ends in 100-count steps; then "Send" (the writer writes what waits). Equal points send
// nothing. The moves go on from the run's writer's last one; with the writer closed, it starts
// a new run of moves with the carriage standing at (x1, y1). False once the writer stopped
// writing (a stop asked, a fault: writer's fault()).
bool sewTestLine(double x1, double y1, double x2, double y2);

// Whether (x, y) lies in the calibrated sewing area, in motor counts from the origin set at
// calibration. Without a calibrated area every point counts as inside (the operator was asked).
bool selfTestPointAllowed(double x, double y);

// Checkboxes of one limit-switch pass: the status before this pass's request.
struct LimitSwitchBoxes {
  bool left = false, right = false, back = false, front = false;
  bool operator==(const LimitSwitchBoxes&) const = default;
};
// One pass: the boxes from the current status, then a position request that renews it.
LimitSwitchBoxes readLimitSwitches();

struct MotorTestResult {
  bool ran = false;
  bool refused = false;  // the move would have left the calibrated area
  bool stopped = false;  // a stop or a fault stopped the carriage short: nothing was measured
  double commandedX = 0, commandedY = 0, encoderX = 0, encoderY = 0;
};
// SET ORIGIN, a +2300/+2300 move, the encoder read 500 ms after the carriage has carried it
// out; then the motors off. The area is uncalibrated afterwards (the origin moved). Refused when the move would leave the calibrated area.
// From the self-test window the operator is first asked to centre the carriage and is told of
// a refusal by a message; from the display board (askOperator false), where no one may be at
// the computer, neither question nor message: the caller shows the refusal on the board.
MotorTestResult runMotorTest(bool askOperator = true);
// The 2300 x 230 rectangle sewn from where the carriage stands, the head running until the
// carriage has carried out every move; then the head off, 500 ms, the motors off and, for the
// 8-series head, the cut (none after a stop), whose steps run their course: a stop asked in it is
// answered on the display board at once and made as it ends. False when refused before anything
// moved.
bool sewTestRectangle();

// Once a test's motors are off (its moves ended as `fault` says, the writer's word for it):
// every stop asked meanwhile is taken up by this one, and a fault is said on the display board
// (red, its footer) and, from the window (inTheWindow), in a message.
void tellWhyItStopped(WriterFault fault, bool inTheWindow);

// Steps when the window opens and closes, and Exit's own steps.
void selfTestOpening();
void selfTestClosing();
void selfTestExitSteps();
// "Magenta", "Red", "Blue" or "None".
void setSelfTestBacklight(const std::string& option);
// Turns the inverted drawing of display key label n (1..8) over.
void toggleSelfTestKeyLabel(int key);
// Deletes supt/ftdi/DriverLoaded.txt so that the next start checks the USB access again.
void resetUsbDriverLoad();

// The self test from the machine window: "PK ENTER" for head 22, then the window, modally.
void showSelfTest();

}  // namespace farnolia
