#pragma once

// The sewing run: one absolute move per stitch of the stitch table with the head running,
// tie-offs at the start and end of every section, trims with an optional cut and pause, the
// stop from the display board (with the 8-series head's diagnosis), the resume with its speed
// ramp, starting over and the done screen.

#include <cstdint>
#include <string>

namespace farnolia {

// -1 cuts the thread at every trim (the machine window's setting), 0 does not.
extern std::int32_t autoTrimCut;
// 1 while a resume without START tie-off runs.
extern std::int16_t noTieOffFlag;
// -1 until the first START tie-off of the 8-series head has waited for the head.
extern std::int16_t headStartDelayPending;
// The 8-series head's own start, once after the program starts (headStartDelayPending): the
// carriage stands this long after the head may have started running, before the first moves.
inline constexpr std::int64_t kEightSeriesStartMs = 3000;

// What sewStitchLoop answers besides a trim stitch's index.
inline constexpr std::int32_t kLoopStopped = -1;
inline constexpr std::int32_t kLoopFinished = 12345678;

// The footer of a stop because the motor board refused a frame of moves.
inline constexpr const char* kFrameRefusedFooter = "MOTOR LINK ERROR";
// The footer of a stop after which the carriage was not where the moves should have left it.
inline constexpr const char* kOffThePathFooter = "CARRIAGE OFF PATH";
// The footer over the sewing screen of a stop asked while the run's cut goes on.
inline constexpr const char* kStoppingAfterTheCutFooter = "STOPPING AFTER CUT";
// The footer while the cut from a key goes on (some 7 s), and the one that answers a key
// pressed meanwhile that would have the machine move, sew or cut: it acts neither then nor once
// the cut is done (a Resume would start the run seconds after it was pressed, past taking back),
// and shows no label meanwhile; the operator presses it again after the cut. A key that only
// leads to another screen (Main Menu) acts once the cut is done.
inline constexpr const char* kCuttingFooter = "CUTTING, ONE MOMENT";
inline constexpr const char* kPressAfterTheCutFooter = "PRESS AFTER THE CUT";
// The footer while the motors are switched off from a key, before the screen that says so.
inline constexpr const char* kMotorsGoingOffFooter = "Motors going off";
// The footers over the run's screens while the machine works before the operator can go on:
// from a key that starts the run to its first stitch (the boards read, the motors engaged, the
// carriage brought to its stitch, the head started), the head stopping and the automatic cut at
// a section's end, and a stop from the key until the stopped screen's keys stand. A key stops
// the first two; keys pressed during a stop were pressed to stop.
inline constexpr const char* kStartingFooter = "STARTING, KEY STOPS";
inline constexpr const char* kAutoCutFooter = "CUTTING, KEY STOPS";
// The footer while the automatic cut's cutter works: a key stops the run once the cut is done
// (the footer then says STOPPING AFTER CUT).
inline constexpr const char* kStopsAfterTheCutFooter = "KEY STOPS AFTER CUT";
inline constexpr const char* kStoppingFooter = "STOPPING, ONE MOMENT";
// The footer that answers a key pressed while the stop goes on: the key was taken as a stop
// (the Stop labels still stand), and the stopped screen's keys come once the stop is done.
inline constexpr const char* kStopTakenFooter = "STOP TAKEN, WAIT";
// Once the carriage stands, the 8-series head is checked after a stop (needle up, its status)
// for seconds: the footer says so, the stopped screen's labels stand, and a key pressed then
// past the stop's burst of presses is kept to act once the check is done, the footer saying
// so (a press of the burst is the stop again: STOP TAKEN, PAUSE).
inline constexpr const char* kCheckingTheHeadFooter = "CHECKING THE HEAD";
inline constexpr const char* kKeysAfterTheCheckFooter = "KEYS AFTER THE CHECK";
// Whether the last stop of the loop found the carriage off the stitches it was sent along.
extern bool carriageOffThePath;

// Screens of the run.
inline constexpr std::int16_t kSewingScreen = 28;
inline constexpr std::int16_t kStoppedScreen = 19;
inline constexpr std::int16_t kDoneScreen = 9;
inline constexpr std::int16_t kTrimPauseScreen = 53;
inline constexpr std::int16_t kSectionStartScreen = 52;
inline constexpr std::int16_t kAtStartScreen = 57;

// The first stitch of the section stitch i belongs to.
std::int32_t sectionStartOf(std::int32_t i);

// Stop handling of the loop begun at stitch loopFirst, at stitch i: the carriage is stopped
// where it is with the board's STOP (the moves still queued, here and on the board, are
// dropped) and the head is switched off at once; resumeStitch becomes the stitch the carriage
// stands on (at its end or part way), among those of i's section up to the last one whose move
// reached the board (never below 1), checked against the encoders (a carriage found elsewhere,
// or one the writer saw off its moves, wherever it then stands, gets the "CARRIAGE OFF PATH"
// footer, and a resume moves nothing until the operator chooses
// where the run goes on: Resume Point, Nearest Stitch). Screen 19, and for the 8-series head
// its diagnosis. Answers -1.
std::int32_t stopSewingLoopAt(std::int32_t i, std::int32_t loopFirst = 1);
// A resume point chosen otherwise (a new stitch table, the stitch nearest the carriage, a new
// needle position) replaces the one a stop could not read: the resume does not look again. Nor
// does a stop look for the carriage along moves a resume made from part way along a stitch.
void forgetUnreadStop();
// The resume point chosen where the carriage stands, at (x, y) in motor counts (a trace's end,
// the stitch nearest to it, the needle stop), once it stands there: the run goes on from stitch
// `stitch`, and what a stop noted (where it left the carriage, a place it could not read, a
// pass of an END tie-off) gives way to it. Where (x, y) lies on that stitch, the resume sews on
// from there: a carriage moved since (a push, a key cut short on its way) goes back there.
void resumeFromTheCarriage(std::int32_t stitch, double x, double y);
// Before a trip that sets the resume point only once it arrives (Nearest Stitch), the carriage
// standing at (x, y): the resume point gets the place it stands for, so that a trip cut short
// leaves it as it was: where a stop or a key left the carriage on its stitch, else (x, y) where
// that lies on the stitch, else the stitch's start. The resume brings the carriage back there
// from wherever the trip left it, instead of sewing on from there over stitches never sewn.
void keepTheResumePointsPlace(double x, double y);
// A new run of the pattern goes to its first stitch: what the run before left (its stop, its
// finished end) is forgotten, and until the head starts (or the operator picks the resume
// point elsewhere) a resume sews from stitch 1, the pattern's last stitch whole too (nothing
// of the new run is sewn yet).
void beginRunAtTheStart();

// The end of a section (its trim stitch, or the pattern's last) whose stitches and END tie-off
// are sewn, where that stitch ends (in motor counts), and whether the thread was cut there since;
// stitch 0: none. A run stopped there resumes with what is left of the end (the cut, when not
// made) and the way on, sewing nothing more along it; anything that sews along the pattern again
// forgets it, and it holds for a stitch table made again only where that stitch still ends there.
struct FinishedEnd {
  std::int32_t stitch = 0;
  bool cut = false;
  std::int32_t x = 0, y = 0;
};
// The run stands between a section's end and the next section, to go on from that section's
// first stitch `stitch`: the section before is ended at its trim (its tie-off sewn, its thread
// cut), and the next is not begun (a stop on the way there, or the run kept over the remote
// display at the trim pause). With the trim pause on, a resume takes the carriage to that
// section's start and waits there at SECTION START, as Next Section does; without it, the
// resume sews on from there. A resume point chosen otherwise gives it up (forgetUnreadStop).
void standBeforeTheNextSection(std::int32_t stitch);
// Whether the run stands so, before the section that begins at resumeStitch.
bool standsBeforeTheNextSection();

FinishedEnd finishedSectionEnd();
// Brings back the finished end of a run kept over the remote display.
void setFinishedSectionEnd(FinishedEnd end);
void forgetFinishedSectionEnd();

// The tie-off passes at stitch n ("START" switches the head on first). False when a stop was
// asked (the passes not yet written are dropped), when a pass would leave the calibrated area
// (nothing is switched on or written, and the run is asked to stop with the footer
// OUTSIDE SEWING AREA), or for "END" when the board refused the passes or the carriage did not
// carry them out.
bool tieOff(std::int32_t n, const std::string& kind);
std::int32_t sewStitchLoop(std::int32_t start);
void sewThePattern();
void resumeSewing();
void resumeWithoutTieOff();
void needleStopAndResume();
void restartFromFirstStitch();
void restartProgram();
void continueAfterTrim();
void continueSewing();
void requestSewStop();
// A key read as a stop while the stop goes on (its STOP out, the stopped screen still to come
// or standing over the sewing screen's Stop keys): the footer answers it, turning with each key
// between kStoppingFooter and kStopTakenFooter, or kCheckingTheHeadFooter and kStopBurstFooter
// while the head is checked. A footer that tells why the run stopped stays.
void answerAKeyWhileTheStopGoesOn();
// A stop key of the sewing screen read while the machine's own time runs out (the head's pause
// after SEW OFF, a stitch, a pause of the head's check): the stop is made once that time is
// over, and the footer says at once that it comes, over CUTTING, KEY STOPS too (the head's pause
// before the automatic cut: no cut follows). While the cutter works, it says the stop comes
// after the cut.
void showTheStopComing();
// Cut Thread from a key of the display board: the footer says it cuts for as long as it does
// (some 7 s), and a key pressed meanwhile acts once the cut is done.
void cutThreadFromAKey();
// Screen 9; key 8 disabled for Multi-Point with Border Only. After the run, once the run's last
// work has settled; else (the carriage back at the finished work) at once.
void showSewingDone(bool afterTheRun = true);
void stopSewing();
void stopAndResetPlacement();
// The stopped screen shown at once as a stop of the run begins, over the screen shown: the
// operator sees the stop taken, and its keys (Resume, Cut Thread ...) come once the stop's work
// is done. Until they do, the footer says that the machine stops; a stop for the window's close
// says that the display goes off, and the keys never come.
void showStoppedScreenAtOnce();
// As a STOP asked of the run (a key, a fault, a close, while the run works the machine under
// the sewing screen) goes out, before the readings that confirm it: the footer says that the
// machine stops (one line, quickly drawn). The stopped screen, which invites the next action,
// follows once the carriage is known to stand.
void sayTheRunStopsAsTheStopGoesOut();

// The message the 8-series head's status gives after a stop ("" when the operator stopped).
std::string headStopMessage();
// The message after a stop for a status read once the head was switched off (which reads as
// not running): a stall only when the head reported one before.
std::string headStopMessageAfterHeadOff(bool stalledBefore);

// The run's key actions on the front panel.
void installSewingLoop();

}  // namespace farnolia
