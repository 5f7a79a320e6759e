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
#include <utility>

#include "sewing/move_writer.h"
#include "sewing/sewing_loop.h"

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
// The footer shown when the placed pattern leaves no stitch to sew.
inline constexpr const char* kNoStitchesFooter = "NO STITCHES";
// The footer shown when no ditch border can be made for the placement.
inline constexpr const char* kNoBorderFooter = "NO BORDER POSSIBLE";
// Place Pattern with no pattern in the machine window.
inline constexpr const char* kNoPatternFooter = "NO PATTERN TO PLACE";
// Place Pattern or a fill key of the placement menu before a placement method is chosen.
inline constexpr const char* kChooseMethodFooter = "CHOOSE METHOD FIRST";
// The footer shown when the needle stop cannot be taken.
inline constexpr const char* kNoNeedleStopFooter = "SAVE POSITION FIRST";
// The footer shown while a key's jog takes the carriage to the start of the run.
inline constexpr const char* kGoingToStartFooter = "Going to start";
// The footer shown while Nearest Stitch takes the carriage to the stitch nearest to it.
inline constexpr const char* kGoingToStitchFooter = "Going to stitch";
// The title over the Motors Off screen while Nearest Stitch has the motors engaged for its jog.
inline constexpr const char* kNearestStitchTitle = "Nearest Stitch";
// The footer over the Motors Off screen back after a key stopped Nearest Stitch's jog: the
// resume point stayed as it was.
inline constexpr const char* kStoppedByAKeyFooter = "STOPPED BY A KEY";
// The footer and the title shown while Return to Work takes the carriage back to the work.
inline constexpr const char* kGoingToWorkFooter = "Going to work";
inline constexpr const char* kReturnToWorkTitle = "Return to Work";
// The footer and the title shown while Move Away takes the carriage away from the work.
inline constexpr const char* kMovingAwayFooter = "Moving away";
inline constexpr const char* kMoveAwayTitle = "Move Away";
// The footer over the carriage that has come to stand at the end of an 8-series head's jog,
// while the head puts its foot down (a second): in place of one that says where it goes.
inline constexpr const char* kFootGoingDownFooter = "Foot going down";
// The footers of a screen standing while a key's jog moves the carriage: they say it moves
// (or, once a stop is asked, that it comes to stand).
inline constexpr const char* kCarriageMovingFooters[] = {kGoingToStartFooter, kGoingToWorkFooter,
                                                         kMovingAwayFooter, kStoppingFooter};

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
// The point moved to the nearest point of whole counts in the calibrated area (as it is
// without one). A carriage pushed by hand past the area's edge goes there first: every move a
// jog writes ends inside the area.
std::pair<double, double> withinArea(double x, double y);
// Whether (x, y) may be a target; shows the outside-area footer (red) when not.
bool targetAllowed(double x, double y);

// How a wait for the carriage ended. Every end but arrived stops the carriage where it is
// (haltCarriage): what the board still holds would carry it on under a screen that says it
// failed. Where it then stands is for the caller to read: a verdict tells why the wait ended,
// not where the carriage got to.
enum class CarriageWait {
  arrived,
  stopAsked,      // a stop was asked
  refused,        // the board refused a frame written since the wait's count of refusals (or a
                  // record came cut short, which may have been a refusal)
  onLimitSwitch,  // it stands elsewhere on a limit switch (the board dropped its moves there)
  gaveUp,         // not there, and not seen moving for 30 s (a board that gives no position is
                  // waited for)
  stood,          // the head runs, and the carriage was seen standing short of (x, y) (a frame
                  // lost on the cable): the head is switched off too (sewOff)
  unseen,         // the head runs, and no answer showed the carriage moving for as long as the
                  // head may run over a standing one (answers lost or late on the cable): the
                  // head is switched off too (sewOff)
  offTheMoves,    // a reading showed the carriage not carrying out the moves waited for (see
                  // eachReading)
};
// Waits (polling the motor position, at most 30 s after a reading last found the carriage
// moving) until the carriage stands at (x, y) in motor counts: the board is still working through the moves it took. A stop asked
// meanwhile (carriageStopAsked) ends the wait at once; a refusal that may be of a frame
// of moves written since refusedBefore (refusalsSoFar before the frames waited for were
// written; see movesRefusedSince) ends the wait at once, as the board will not carry out that
// frame. With the head running, a carriage that
// stands elsewhere than (x, y) for kStandingHeadMs is not waited for: it would be stitched in
// place. passesThroughFirst: the moves pass through (x, y) before their end (an even number of
// tie-off passes ends where the stitch before them ended), so that one reading there does not
// tell that they are done: the carriage must be seen standing there. eachReading, when given,
// is told every position read, with when the board took it (-1 when that is not known: a reply
// read after one was left out may be the earlier question's, until one comes that can be no
// earlier question's); false from it ends the wait.
using CarriageReading = std::function<bool(double x, double y, std::int64_t takenAt)>;
CarriageWait waitForCarriage(double x, double y, std::uint32_t refusedBefore,
                             bool passesThroughFirst = false,
                             const CarriageReading& eachReading = {});
// waitForCarriage without the refusal check; true when the carriage arrived.
bool waitForCarriageAt(double x, double y);
// Stops the carriage where it is with the board's STOP, which drops every move the board still
// has, and the head with it when it runs (SEW OFF right behind the STOP); the moves not yet
// written are dropped too. The STOP is held against the carriage's readings (board_watch.h):
// sent again while they find it moving, or refused. `onceOut` runs as soon as the STOP is out,
// before those readings (not when the carriage was halted already and nothing went since).
void haltCarriage(const std::function<void()>& onceOut = {});
// haltCarriage, then waitForCarriageToStand: the carriage stopped where it is and standing.
void stopCarriageWhereItIs();
// stopCarriageWhereItIs for a stop asked of what moves the carriage (a jog, a trace): as soon as
// the STOP has gone to the board, before the readings that confirm it, the footer says the
// machine stops (sayTheMachineStops).
void stopCarriageSayingSo();
// The footer says the machine stops (STOPPING, ONE MOMENT), until the screen that follows is
// drawn; not while the window leaves the machine, whose panel says the display goes off, nor
// over the sewing screen, whose stop draws the stopped screen. Never before a STOP still to go:
// the line would hold it back.
void sayTheMachineStops();
// When haltCarriage last stopped the carriage (as the board took the STOP that stood it; -1
// before any).
std::int64_t carriageHaltedAt();
// Waits (at most 30 s, polling the motor position) until two readings in a row find the
// carriage where it was, after a STOP: a reading that finds it moved has the STOP sent again
// (carriageReadStanding). False when it did not stand still in that time.
bool waitForCarriageToStand();

// How near the encoders must read to a jog's target, on each axis, for the carriage to count
// as arrived: 4 encoder counts, about 0.01 in (12.5 motor counts at the fine scale), a tenth
// of a short stitch and well above the encoders' rounding to motor counts.
inline constexpr double kArrivalToleranceEncoderCounts = 4;
// That tolerance in motor counts of the axis (0 for X, 1 for Y).
double arrivalToleranceCounts(int axis);
// Whether (x, y) lies within the arrival tolerance of (toX, toY), all in motor counts.
bool withinArrivalTolerance(double x, double y, double toX, double toY);
// Where (x, y) falls on the straight move from (x1, y1) to (x2, y2): the share of the move from
// its start of its nearest point (1 for a move of no length), and whether (x, y) lies within
// the arrival tolerance of the move.
struct PlaceOnMove {
  double along = 0;
  bool near = false;
};
PlaceOnMove placeOnMove(double x1, double y1, double x2, double y2, double x, double y);

// Why a jog failed; each has its footer on the panel.
enum class JogFailure {
  none,
  outsideArea,      // the target lies outside the calibrated area: nothing moved
  noCarriageReply,  // the motor board gave no fresh position
  movesRefused,     // the motor board refused the jog's moves (answered a refusal record)
  notArrived,       // the encoders do not read the target when the carriage should be there,
                    // or the jog's start where the motor counters have it
  onLimitSwitch,    // the carriage stopped on a limit switch on the way
  stopped,          // a stop was asked on the way: the carriage stands where it was stopped
};
// Why the last jog failed; none after one that arrived.
extern JogFailure jogFailure;
inline constexpr const char* kMovesRefusedFooter = "MOTORS REFUSED MOVE";
inline constexpr const char* kNotArrivedFooter = "CARRIAGE NOT ARRIVED";
// Red backlight and the failure's footer (for a limit switch the way off it); the screen shown
// stays when a key started the jog.
void showJogFailure(JogFailure failure);

// Where the carriage stands, in motor counts. While the motors are off the carriage may have
// been pushed by hand (and nothing drives it): when its encoders and the motor counters then
// disagree by more than the arrival tolerance, the counters are set from the encoders first.
// False, with the failure shown, when the board gave no fresh position; false too for a stop
// asked while the carriage was read (a move was to follow: the carriage is stopped where it
// stands, the footer saying so, and the counters are left as they were).
bool syncedCarriagePosition(double& x, double& y);

// Needle off; the counters synced to the encoders first when the motors were off; motors
// engaged; the start confirmed (the motor counters and the encoders, read fresh, agree within
// the arrival tolerance, at a second reading if not at the first), so that the jog starts
// where the carriage stands, whatever (fromX, fromY) said; the move(s) to (toX, toY), every
// one ending inside the calibrated area (from a start outside it, the first goes to the
// nearest point inside); then the arrival confirmed by the encoders. False, with the reason in
// jogFailure and on the panel, when the target lies outside the calibrated area (nothing
// moved), the start could not be confirmed (nothing moved: no reply, or not arrived when the
// readings disagree), the board refused the moves, the carriage stopped on a limit switch,
// or it did not arrive. A jog refused or not arrived leaves the motors marked off, so that
// the next one checks the counters against the encoders and engages again.
// beforeMoving, when given, runs once the start is confirmed and the carriage is to move (not
// for a jog that finds it at the target). A stop asked while the jog is set up (a key read in
// one of its readings) sends nothing more of it: the STOP goes at once and the footer says the
// machine stops (jogFailure stopped). On the 8-series head, a jog that moved the carriage puts
// the foot down once it is there and waits the foot's second (a stop asked ends the wait), the
// footer that said where the carriage went giving way to kFootGoingDownFooter meanwhile; one
// that found the carriage at the target leaves the foot as it was.
bool jogToPoint(double fromX, double fromY, double toX, double toY,
                const std::function<void()>& beforeMoving = {});
// The run's writer stopped writing moves on the way (its fault): a stop asked stops the carriage
// where it is and the screen shown stays (jogFailure stopped); any other fault stops it too and
// shows why, as a jog's failure. Answers false.
bool stopMovesOnTheWay(WriterFault fault);
// stopMovesOnTheWay for moves that end at (toX, toY), in motor counts. A doubt of the readings
// that stopped them (a limit switch no longer set once the carriage stands, a reading off the
// moves) fails nothing when the carriage, stopped, stands there by its counters and its
// encoders: they got there (true, nothing shown). Anything else is shown as stopMovesOnTheWay
// shows it (false).
bool stopMovesOnTheWayTo(WriterFault fault, double toX, double toY);
// jogToPoint from where the carriage stands (syncedCarriagePosition).
bool jogCarriageTo(double toX, double toY);

// Motors on, motor counters synced to the encoders; the motor position in (x, y). False with
// the "NO CARRIAGE REPLY" footer when the board gave no fresh position; false too for a stop
// asked before or meanwhile, which sends nothing more and stops the carriage, the footer saying
// so (jogFailure stopped).
bool motorsOnAtEncoderPosition(double& x, double& y);

// Motors engaged before an engaged move: motors that were off may have let the carriage be
// pushed by hand, so the counters are synced to the encoders first (syncedCarriagePosition),
// and the moves then count from where the carriage stands. False, with the failure shown and
// the motors left as they were, when the board gave no fresh position.
bool engageWhereTheCarriageStands();

// The motor board's refusal records so far, with those it sent before now read first: a
// refusal counted after this belongs to what is written after it.
std::uint32_t refusalsSoFar();
// Whether the board may have refused a frame of moves written since refusedBefore
// (refusalsSoFar) was taken, with what it sent before now read first. A refusal read after the
// answer to a position question asked once the last of them was written is a later frame's,
// and does not count.
bool movesRefusedSince(std::uint32_t refusedBefore);

// Fills the table from the generated stitches and brings the carriage to stitch 1 (answers
// whether it got there). Stitches that the sewable area cut when they were generated are not
// sewn: no table, the safety indication (red, "Out of Safety Area") and the screen stays.
bool sewingStartPosition();
// Whether there is a stitch table to sew or trace. Without one the key that asked is refused
// with why the last table could not be made, as it was said then (the safety indication of the
// cut sides, or the footer), and the screen stays.
bool stitchTableOrWhyNot();
// The ditch border as the stitch table, and the carriage to its first stitch. False (the
// screen stays, the footer says why) when the marked points give no border or the carriage
// did not get there.
bool borderAndStartPosition();
// The pattern's stitches again and the carriage to stitch 1 (answers whether it got there).
bool restitchAndStartPosition();
// A key's jog under the screen it was pressed on: as the key is read, the screen says what the
// carriage does (`title` in place of its own where that would tell of a machine at rest, or
// nullptr, and `footer`), and key `key` is disabled so that a second press does not start the jog
// again (a key pressed while the carriage moves stops it). Answers what `jog` answers. Not
// there, the screen's own title comes back and the key tries again: stopped by a key on the way,
// with the screen's own footer; else the reason stays in the footer.
bool jogUnderTheScreen(int key, const char* title, const char* footer,
                       const std::function<bool()>& jog);
void goToStartShowBobbin();
void findClosestPoint();
// The footer of a Motors Off key whose commands the board refused to the last try.
inline constexpr const char* kMotorsStillOnFooter = "MOTORS REFUSED OFF";
void saveMotorPosition();
// Shifts every stitch by the carriage's displacement since saveMotorPosition (or since the last
// shift: the saved position then becomes the needle's, so that taking the needle stop again
// without moving shifts nothing more); false (red, footer, table unchanged) without a saved
// position or when a shifted stitch would leave the calibrated area.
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
