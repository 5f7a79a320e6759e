#pragma once

// The steps of the sewing run that the files beside the loop share (the resume onto an END
// tie-off's passes): not for the rest of the program, which goes through sewing_loop.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace farnolia {

enum class WriterFault;
class KeysKeptPastTheStopScope;

// Columns of a stitch table row.
inline constexpr int kX1 = 1, kY1 = 2, kX2 = 3, kY2 = 4, kSewSpeed = 5, kMachineSpeed = 6;

bool isPkHead();
bool isEightSeries();
// Whether stitch n of the table as it is now still ends at (x, y): a place noted at it holds
// for a table made again only there.
bool stitchStillEndsAt(std::int32_t n, std::int32_t x, std::int32_t y);
// The sewing screen, unless it is shown already.
void showTheRun();
// The run's first stitch is under way: the footer that told of the start goes.
void sewingUnderWay();
// Whether the last stop could not read where the carriage stood (the resume reads it first).
bool stopPlaceUnread();

// Why the run is asked to stop when the stop is not the operator's (shown over the stopped
// screen by the stop that honours it), and whether a limit switch stopped it (the footer then
// shows the way off it).
void noteStopReasonFooter(const char* footer);
void noteStopForLimitSwitch(bool onTheSwitch);
// The head starts for the run's passes: the run has sewn since it went to its start.
void noteTheHeadStarts();
// A fault of the writer between two steps of the run: the run is asked to stop, and the stop
// says why.
void noteStopReason(WriterFault fault);

using CountPoint = std::pair<std::int32_t, std::int32_t>;
struct TieOffPoints {
  CountPoint odd, even;
};
// Where the passes of a tie-off at stitch n go: odd passes to `odd`, even ones to `even`.
TieOffPoints tieOffPoints(std::int32_t n, bool start);
// Whether the last motor position the board reported is `point`.
bool lastSeenAt(const CountPoint& point);
// Whether every pass of the tie-off ends inside the calibrated area (no passes: nothing moves).
bool tieOffInsideArea(const TieOffPoints& points, int passes);

// Whether the 8-series head stopped the run: it said it was not running while it was to sew.
// Taken before the head is switched off, after which it reports not running whatever stopped it.
bool stalledBeforeTheStop();
// A pause of the stop's work: the keys pressed meanwhile are read as stops, and answered at once.
void pauseReadingStopKeys(std::int64_t ms);
// The 8-series head after a stop, once it is off: needle up, then its status, which names the
// fault that stopped the run, shown in the title of the stopped screen with three beeps (nothing
// when the operator stopped it, or for any other head). `meanwhile` is the stop's work done
// between the head's report and its showing.
void showTheHeadsStopFault(bool stalledBefore, const std::function<void()>& meanwhile);
// The keys while the 8-series head is checked after a stop, the carriage standing behind the
// stopped screen: from now on its labels stand, and a key it acts on, pressed past the stop's
// burst of presses, is kept to act once the stop is done (KeysKeptPastTheStopScope), the
// footer saying so; a press of the burst is the stop again, answered STOP TAKEN, PAUSE. Nothing
// for any other head, nor where the stopped screen does not stand with its keys to come.
void keepKeysOverTheCheck(std::optional<KeysKeptPastTheStopScope>& keys);
// The footer of the stopped screen drawn once the carriage stands while the stop goes on: the
// 8-series head is checked then (kCheckingTheHeadFooter; kStopBurstFooter when a key pressed
// before was answered already), any other head only stops (`stopping`, or kStopTakenFooter
// when answered).
const char* footerOnceTheCarriageStands(bool answered, const char* stopping);
// The footer that answers a key pressed while the stop goes on over the footer `shown`, turning
// with each key: STOPPING and STOP TAKEN, WAIT while the machine stops, CHECKING THE HEAD and
// STOP TAKEN, PAUSE while the head is checked; nullptr over any other (one that says why the
// run stopped stays).
const char* footerAnsweringAKeyOver(const std::string& shown);
// The red backlight and a footer saying why the run stopped, over the stopped screen's own.
void showStopReason(const char* footer);
// The footer of what stopped the run's writer (none for a stop that was asked, and for a limit
// switch, whose footer tells the way off it).
const char* writerFaultFooter(WriterFault fault);

// The jog of a resume at stitch i from (x, y), where the carriage was read, to (toX, toY).
bool resumeJog(std::int32_t i, double x, double y, double toX, double toY);
// The head started for the passes at stitch n (0: where the carriage stands, unchecked); false,
// with the run asked to stop and the reason noted, when the board is not clear for it or
// refused the head's start.
bool startTheHead(std::int32_t n);
// The 8-series head's check before a resume moves anything; false after four failed tries. A
// stop asked meanwhile ends it at once (true): the caller makes the stop.
bool eightSeriesHeadReady();
// A stop seen between two steps of the run, to resume at resumeAt. Answers false.
bool stopBetweenSteps(std::int32_t resumeAt, const char* footer = nullptr,
                      bool screenShown = false);
// The END tie-off's passes firstPass.. after stitch i (a section's last) and the wait for
// them, of the loop begun at stitch first; answer, or kLoopStopped after a stop.
std::int32_t finishTheSectionsMoves(std::int32_t i, std::int32_t first, std::int32_t answer,
                                    int firstPass = 1);
// After the run's stop for a late answer that came meanwhile, with no key pressed: the run goes
// on from where the stop placed the carriage, as Resume takes it on. Nothing otherwise.
void carryOnAfterALateAnswer();
// The START tie-off at stitch n (tieOff). Where its writer gave up on a position answer, the run
// stops for the late answer and, once it came within a sound cable's time, goes on from where the
// stop placed the carriage (carryOnAfterALateAnswer), else stands stopped with NO CARRIAGE REPLY:
// false then, and the caller's step is over. True when the passes were sewn, and for any other
// failure, which the caller's own check of the stop takes up.
bool sewTheStartTieOff(std::int32_t n);
// The run goes on from the finished end of the section ending at stitch n: the pattern's end,
// or the cut, the way to the next section and that section.
void sewOnAfterTheSectionsEnd(std::int32_t n);

}  // namespace farnolia
