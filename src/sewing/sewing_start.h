#pragma once

// Bringing the carriage to a stitch: the speed letters of the motor board, the needle-off jog
// with its speed ramp, filling the stitch table and going to its first stitch, finding the
// stitch nearest to a carriage moved by hand, and shifting the table to a new needle position.
//
// Every move made here is checked against the calibrated area in motor counts first: a target
// outside it (or any target while the area is not calibrated) is refused with a footer.

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// Stitch at which the next sewing loop starts, and the stitch a stopped run resumes from.
extern std::int32_t currentStitch;
extern std::int32_t resumeStitch;

struct MotorPoint {
  double X = 0;
  double Y = 0;
};
extern MotorPoint savedMotorPosition;
extern MotorPoint needleStopPosition;
// Whether savedMotorPosition was taken since the stitch table was last filled.
extern bool motorPositionSaved;

// The footer shown when a move would leave the calibrated area.
inline constexpr const char* kOutsideAreaFooter = "OUTSIDE SEWING AREA";
// The footer shown when no ditch border can be made for the placement.
inline constexpr const char* kNoBorderFooter = "NO BORDER POSSIBLE";
// The footer shown when the needle stop cannot be taken.
inline constexpr const char* kNoNeedleStopFooter = "SAVE POSITION FIRST";

// The motor board's letter for speed n: code 64 + n, n rounded half to even.
std::string speedLetter(double speed);

// The calibrated area in motor counts (inclusive bounds, one count of slack for rounding).
struct CountArea {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool valid = false;
  bool contains(double x, double y) const {
    return valid && x >= minX && x <= maxX && y >= minY && y <= maxY;
  }
};
CountArea calibratedCountArea();
// Whether (x, y) may be a target; shows the outside-area footer (red) when not.
bool targetAllowed(double x, double y);

// Waits (at most 30 s on the clock, polling the motor position) until the carriage stands at
// (x, y) in motor counts: the board is still working through the moves it took. False when it
// did not get there in that time (a board that gives no position is waited for the whole time),
// or at once when it stands elsewhere on a limit switch: the board stops there and drops the
// moves it still had.
bool waitForCarriageAt(double x, double y);

// Needle off, then the move(s) from (fromX, fromY) to (toX, toY), waiting for the carriage to
// arrive. False when the target lies outside the calibrated area (nothing moved) or when the
// carriage stopped on a limit switch on the way (the limit message is shown).
bool jogToPoint(double fromX, double fromY, double toX, double toY);

// Motors on, motor counters synced to the encoders; the motor position in (x, y). False with
// the "NO CARRIAGE REPLY" footer when the board gave no fresh position.
bool motorsOnAtEncoderPosition(double& x, double& y);

// Fills the table from the generated stitches and brings the carriage to stitch 1 (answers
// whether it got there).
bool sewingStartPosition();
// The ditch border as the stitch table, and the carriage to its first stitch. False (the
// screen stays, the footer says why) when the marked points give no border or the carriage
// did not get there.
bool borderAndStartPosition();
void restitchAndStartPosition();
void goToStartShowBobbin();
void findClosestPoint();
void saveMotorPosition();
// Shifts every stitch by the carriage's displacement since saveMotorPosition; false (red,
// footer, table unchanged) without a saved position or when a shifted stitch would leave the
// calibrated area.
bool getNeedleStopPos();

// Bobbin level text shown for the 8-series head: a number 1..100.
bool bobbinLevelShowable(const std::string& level);

// Installs a key action that stops the run with a footer instead of letting an error leave
// the key handler.
void runGuarded(const std::string& name, const std::function<void()>& action);
void setSewingKeyAction(const std::string& name, std::function<void()> action);

// The key actions of this file on the front panel.
void installSewingStart();

}  // namespace farnolia
