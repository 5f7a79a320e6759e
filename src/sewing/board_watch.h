#pragma once

// What the motor board must be doing now, held against what it answers. A frame can be lost on
// the cable with nothing refused, so a STOP or a SEW OFF counts as carried out only once the
// board's answers show it, as a motion controller holds its encoders against the moves it asked
// for (its following-error check):
// - after a STOP the carriage must stand: two position readings in a row must find it at the
//   same counters, and one that finds it moved has the STOP sent again;
// - after a SEW OFF the head must be off: the 8-series head answers whether it runs, and SEW OFF
//   goes again while it says so; the other heads answer nothing, so SEW OFF goes again at every
//   stop, before every jog and at every trim, whatever the program believes the head does.
// - after MOTOR DISABLE the motors must let the carriage go: a refusal read has it sent again.
// The run's stop (haltCarriage), the wait for the carriage to stand, the head's switching off
// at stops, trims and jogs, and Motors Off all go through here.

#include <cstdint>
#include <functional>
#include <optional>

namespace farnolia {

// Where the motor board put the carriage, and when it took that position (as lastMotorFrameWrittenAt
// gives the time of a frame: the question's).
struct TimedReading {
  double x = 0, y = 0;
  std::int64_t at = -1;
};

// STOP to the motor board, with the head's SEW OFF right behind it while the head runs (behind
// onceOut's line to the display), then held against the carriage's readings:
// they go on until two in a row find it standing, STOP going again each time one finds it moved
// (and SEW OFF with it after a refusal: the board does not say which frame it refused). The
// readings take the place of a wait for either frame's refusal: the board answers in order. The
// first is asked in the SEW OFF's own frame, so that it tells where the head went off
// (carriageRanOnAfterTheHead); without its answer SEW OFF goes once more at once. A reading
// that does not come promptly leaves the rest to waitForCarriageToStand; while the
// board's replies come late, STOP and SEW OFF go twice instead, back to back. `onceOut` runs as
// soon as STOP is out, before SEW OFF and the readings (the panel says the machine stops: one
// display frame, told before the work whose frames a loaded computer draws out).
// Once the carriage stands, a SEW OFF of the stop is held against the head as switchTheHeadOff
// does. False when the board still refused the STOP. A stop made with the head off, after one
// whose readings never found the carriage standing (the head not started since), keeps where
// that one's SEW OFF put the head off: it halts the same carriage, and the seam ends there.
bool stopTheCarriage(const std::function<void()>& onceOut = {});
// When the STOP that stood the carriage last went out (as the board took it; -1 before any).
std::int64_t carriageStopSentAt();
// When the last stop's first STOP went out (as the board took it; -1 before any): unless it was
// lost on the cable, the carriage stood by then, wherever the STOPs sent again after it found it.
std::int64_t carriageFirstStopSentAt();
// Whether the readings held against the last stop's STOP have found the carriage standing (the
// last two at the same counters, or, the head off, one where it stood before the STOP), none
// since finding it moving; true too when no board is there to read.
bool carriageSeenStandingSinceTheStop();
// A reading of a carriage that must stand (a STOP went out, no move since): true when it reads
// where the reading before found it. One that finds it moved sends the STOP again (a few times
// per stop at most): the last one was lost on the cable.
bool carriageReadStanding(double x, double y);

// The last stop's STOP was lost or refused while its SEW OFF went through: the carriage went on
// along its moves with the head off, and stood only at a STOP sent again (or at the end of its
// moves). The seam ends where the head went off, not where the carriage stands: `headOffAt` is
// when the SEW OFF went. The stop's first question rides in the SEW OFF's frame, so `first` is
// where the board answered the carriage was as the head went off (first.at == headOffAt), also
// when that answer came late, with a later reading's, or cut short on the cable and made whole
// by its rest after the stop's readings (then rather than a place by the carriage's pace), and
// `second` a reading that found it elsewhere after it (going on, or standing where it came to).
// When that answer did not come,
// the two readings that found the carriage moving on after the SEW OFF tell its pace along its
// moves.
struct CarriageRanOn {
  std::int64_t headOffAt = -1;
  TimedReading first, second;
};
std::optional<CarriageRanOn> carriageRanOnAfterTheHead();
// When the last stop's SEW OFF went, where no answer tells where the carriage was then (the
// answer to the question in its frame lost or refused) and no two readings found it going on
// after it: with its STOP lost too, the carriage went on with the head off by as much as the
// moves' pace gives (MoveWriter::placeByItsPace). None for a stop whose SEW OFF is placed, and
// for a stop that found the head off.
std::optional<std::int64_t> headWentOffUnplacedAt();

// An answer late on the cable waited for, the keys read meanwhile: until a record of `type` is
// read beyond the `recordsBefore` counted when it was given up on (the board answers in order,
// so that answer or a later one: the board answers), `until` passes or `stopAsked` says so.
// True when one came.
bool awaitALateRecord(char type, std::uint32_t recordsBefore, std::int64_t until,
                      const std::function<bool()>& stopAsked);

// A sound cable brings an answer at most this late.
inline constexpr std::int64_t kSoundCableLatestMs = 800;
// The motor position answer the head's bound last gave up on (the writer's question beside its
// moves, a reading of a wait for the carriage): when its question went out, and the position
// records read by the time it was given up on (any read after it says the board answers).
// Taken before the stop for it, whose own readings may read it.
struct PositionAnswerAwaited {
  std::int64_t askedAt = 0;
  std::uint32_t recordsBefore = 0;
};
PositionAnswerAwaited thePositionAnswerGivenUp();
// With the carriage stopped and the head off, that answer awaited as long as a sound cable takes
// (with the link's measured latency and the adapter's hand-on on top), the keys read all along:
// true when it, or a later position record, came before that time passed and before
// `stopAsked` said so.
bool awaitThePositionAnswer(const PositionAnswerAwaited& answer,
                            const std::function<bool()>& stopAsked);

// Whether the head answers whether it runs (the 8-series head's state).
bool headTellsWhetherItRuns();

// How a start of the head ended.
enum class HeadStart {
  on,          // started, or its start ended by a stop asked meanwhile (the stop switches it off)
  refused,     // the board still refused a start command after it was sent again
  unanswered,  // the 8-series head did not say whether it runs and was switched off again
};
// The head started, held against what it answers; every path that sets the head running (the
// run, the self test, diagnostics, the keys' own stitches) goes through here. A head that
// answers nothing has each command without which it stays off written twice, back to back; the
// 8-series head is asked at once whether it runs, its start sent again while it says it does
// not (thread and bobbin in order), and it is switched off when two questions in a row go
// unanswered (some 0.3 s). `stopAsked` as for sewOn: once it says so nothing more is sent.
HeadStart switchTheHeadOn(const std::function<bool()>& stopAsked = {});
// The footer of a start that failed: FRAME REFUSED, or NO CARRIAGE REPLY for a head that did
// not answer.
const char* whyTheHeadDidNotStart(HeadStart start);
// The head switched off, held against what it answers: SEW OFF while it runs; at once then a
// head that answers is asked, and SEW OFF goes again while it says it runs (a SEW OFF of a stop
// is asked about too), and one that answers nothing has SEW OFF once more, also when the program
// believes it off already; then `meanwhile`; last the rest of the head's own time to stop.
void switchTheHeadOff(const std::function<void()>& meanwhile = {});

// Everything the watch kept of the boards it watched before forgotten: its last stop (the STOP's
// time, the readings held against it, where the head went off) and the last SEW OFF, whose
// head's time to stop a later stop waits out (and whose refusal the link looks for). Its times
// are of the clock they were taken on: for boards opened on a clock begun afresh (the tests'
// fake clock begins each test at the same time), a SEW OFF kept from before would fall in that
// clock's recent past, and the next stop would wait out a head's stop that no board of this
// clock began. The program's own clock never goes back, so it never needs this.
void forgetTheBoardWatch();

// The motors switched off, held against what the board answers: MOTOR DISABLE, then DISENGAGE,
// each sent again while the board refuses it (either one taken lets the carriage go, so one
// lost on the cable with nothing refused is made up by the other). The motors count as off
// either way (the next jog syncs the counters and engages again). False when the board refused
// both to the last try: the motors may still hold the carriage, and nothing may say they are off.
bool switchMotorsOff();

}  // namespace farnolia
