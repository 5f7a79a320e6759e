#include "sewing/board_watch.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/motor_control.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"

namespace farnolia {

namespace {

// A reading of the carriage in a stop that has not begun within this is left to the wait after
// the stop: an answer lost on the cable must not hold the stop up.
constexpr std::int64_t kStandReadingWithinMs = 60;
// The readings a stop takes at most: two find a carriage that stood at the first STOP, and each
// STOP sent again takes two more.
constexpr int kStandReadings = 8;
// The STOPs sent again per stop at most, and the SEW OFFs per switching off.
constexpr int kStopsAgain = 4;
constexpr int kSewOffsAgain = 3;
// The 8-series head's answer to whether it runs is waited for this long once SEW OFF is out:
// the head's own time to stop runs meanwhile, and a lost answer must not hold the stop up.
constexpr std::int64_t kHeadStateWithinMs = 150;
// The 8-series head running, its questions go unanswered no longer than this in all: it may
// stand stitching in one hole meanwhile.
constexpr std::int64_t kHeadUnansweredForMs = 400;
// The 8-series head's start: how many questions in a row may go unanswered, and how many times
// the start goes again while the head says it is off.
constexpr int kHeadQuestions = 2;
constexpr int kStartsAgain = 2;

std::int64_t stopSentAt = -1;
// When the stop's first STOP went out (as the board took it): STOPs sent again after it move
// stopSentAt on.
std::int64_t firstStopSentAt = -1;
// The last reading since the last STOP went out, and the STOPs sent again since the stop began.
std::optional<TimedReading> lastReading;
int stopsAgain = 0;
// A reading since the last STOP found the carriage standing, and none since found it moving
// (or nothing answers: no board).
bool standingSinceTheStop = false;
// When the last stop's SEW OFF went (-1: the head was off), and the carriage found going on
// after it.
std::int64_t stopsHeadOffAt = -1;
// Where the board answered the carriage was as that SEW OFF came (the question rides in its
// frame), and the carriage found going on after it.
std::optional<TimedReading> headWentOff;
std::optional<CarriageRanOn> ranOn;
// That SEW OFF's question went unanswered: where the carriage was as the head went off is told
// by no answer.
bool headOffUnanswered = false;
// The question that rode in that SEW OFF's frame (0: none).
QuestionId sewOffsQuestion = 0;
// When the last SEW OFF went out, and whether anything has shown it reached the head since.
std::int64_t lastSewOffAt = -1;
bool sewOffUnconfirmed = false;
// The SEW OFFs sent here since the head last started (headStarts() then).
struct SewOffsSent {
  std::uint64_t sinceStart = UINT64_MAX;
  int count = 0;
};
SewOffsSent sewOffsSent;

// The head's starts counted when the last stop's SEW OFF went (headStarts()).
std::uint64_t headStartsAtTheStopsSewOff = UINT64_MAX;

// Where the head went off at a stop that never saw the carriage stand (its STOP lost or refused,
// its readings lost or refused in turn): a stop made after it, the head off by then and not
// started since, halts the same carriage, and the seam still ends where that SEW OFF put it, not
// where this stop finds the carriage standing after it went on with the head off. The carriage
// may have gone on over a knot's passes, and only that SEW OFF's time and answer tell on which
// of them the head went off.
struct HeadOffAtAStop {
  std::int64_t sewOffAt = -1;
  std::int64_t firstStopAt = -1;
  std::optional<TimedReading> wentOff;
  std::optional<CarriageRanOn> ranOn;
  bool unanswered = false;
  QuestionId question = 0;
};

std::optional<HeadOffAtAStop> headOffOfAStopNotYetStood(bool headRuns) {
  if (headRuns || stopsHeadOffAt < 0 || standingSinceTheStop ||
      headStarts() != headStartsAtTheStopsSewOff) {
    return std::nullopt;
  }
  return HeadOffAtAStop{stopsHeadOffAt, firstStopSentAt,   headWentOff,
                        ranOn,          headOffUnanswered, sewOffsQuestion};
}

// The stop just made sent no SEW OFF of its own: the earlier one's tells where the seam ended,
// and its first STOP is the stop's first.
void takeOverTheHeadOff(const HeadOffAtAStop& earlier) {
  if (stopsHeadOffAt >= 0) return;
  stopsHeadOffAt = earlier.sewOffAt;
  firstStopSentAt = earlier.firstStopAt;
  headWentOff = earlier.wentOff;
  ranOn = earlier.ranOn;
  headOffUnanswered = earlier.unanswered;
  sewOffsQuestion = earlier.question;
}

// What the stop before found (its readings, where the head went off), forgotten for a new one.
void forgetTheStopsReadings() {
  lastReading.reset();
  stopsAgain = 0;
  standingSinceTheStop = false;
  stopsHeadOffAt = -1;
  firstStopSentAt = -1;
  headWentOff.reset();
  ranOn.reset();
  headOffUnanswered = false;
  sewOffsQuestion = 0;
}

// A SEW OFF went out; `headStopsFromHere`: the head's time to stop counts from it (not for one
// sent once more to a head that answers nothing, which began to stop at the one before).
void noteSewOff(bool headStopsFromHere = true) {
  if (headStopsFromHere) lastSewOffAt = tickCount();
  if (sewOffsSent.sinceStart != headStarts()) sewOffsSent = {headStarts(), 0};
  ++sewOffsSent.count;
}
// Two went out since the head last started: with one frame lost on the cable, one got there.
bool sewOffSentTwice() {
  return sewOffsSent.sinceStart == headStarts() && sewOffsSent.count >= 2;
}

// A STOP went out in the last frame written: the board took it then.
void noteTheStopTaken() {
  stopSentAt = lastMotorFrameWrittenAt();
  if (firstStopSentAt < 0) firstStopSentAt = stopSentAt;
}

// STOP in a frame of its own (or with what rides behind it: writeBehind); stopSentAt is when the
// board took it.
void writeStop() {
  sendMotorCommand("STOP");
  sendMotorCommand("SEND");
  noteTheStopTaken();
}

// STOP once more behind one that nothing has confirmed or refused yet, without waiting for a
// refusal: the stop's time stays the first one's (the board most likely took that one, and the
// second stands the carriage within a frame should the first have been lost on the cable).
void writeStopOnceMore() {
  const std::int64_t firstTaken = stopSentAt;
  writeStop();
  stopSentAt = firstTaken;
}

// STOP, sent again while the board refuses it, each try waiting for the refusal.
bool sendStopUntilAccepted() {
  if (sendUntilAccepted("STOP")) {
    noteTheStopTaken();
    return true;
  }
  stopSentAt = tickCount();
  return false;
}

// The stop's SEW OFF went out in the last frame written: the head went off at the first such
// frame of the stop (the others are copies of it).
void noteTheStopsSewOff() {
  if (stopsHeadOffAt < 0) stopsHeadOffAt = lastMotorFrameWrittenAt();
  headStartsAtTheStopsSewOff = headStarts();
  noteSewOff();
  sewOffUnconfirmed = true;
}

// SEW OFF for a stop, right behind its STOP; nothing waited for.
void writeTheStopsSewOff() {
  writeSewOff(false);
  noteTheStopsSewOff();
}

// The stop's SEW OFF in the frame of the STOP `writeTheStop` writes: a frame lost or refused on
// the cable takes both, so the head never goes off over a carriage that runs on (the seam left
// unsewn), and the head goes off as the carriage stands, not a frame or two later.
void writeTheStopWithItsSewOff(const std::function<void()>& writeTheStop) {
  writeSewOffBehind(writeTheStop);
  noteTheStopsSewOff();
}

// SEW OFF again, waiting for its refusal.
void sewOffAgain(bool headStopsFromHere = true) {
  sendUntilAccepted("SEW OFF");
  noteSewOff(headStopsFromHere);
}

// SEW OFF again for a refusal read that may have been the last one's: that one counts as none
// sent (two sent, one of them refused, are not one that got there). A head that answers
// nothing has it twice, back to back, unless two went already: with one of them lost on the
// cable the other gets there now, not after the stop's readings, the head stitching in one
// hole meanwhile.
void sewOffAgainAfterARefusal() {
  if (sewOffsSent.sinceStart == headStarts() && sewOffsSent.count > 0) --sewOffsSent.count;
  sewOffAgain();
  if (!headTellsWhetherItRuns() && !sewOffSentTwice()) sewOffAgain(false);
}

constexpr const char* kWhereIsTheCarriage = "REPORT MOTOR POSITION";

// The time of the position the carriage was last read at: when the question the newest answer
// answered went out (the board takes the position as the question arrives).
std::int64_t lastAnswerTakenAt() {
  return motorQuestions().askedAt(motorQuestions().lastAnswered('M'));
}

// The question of the carriage's motor position, written by `ask` within another frame.
QuestionId askWhereTheCarriageIs(const std::function<void()>& ask) {
  const QuestionId before = lastMotorQuestion('M');
  ask();
  const QuestionId asked = lastMotorQuestion('M');
  return asked == before ? QuestionId{0} : asked;
}
// Its answer, for no longer than kStandReadingWithinMs, read as it comes (the machine's answer
// wait gives an answer that has begun a read's round more, and the question that rides in the
// SEW OFF's frame is lost with it: the head would run on meanwhile).
std::optional<TimedReading> answerOf(QuestionId asked) {
  const auto answered = [asked] { return motorQuestions().answered(asked); };
  const std::int64_t until = tickCount() + kStandReadingWithinMs;
  // An answer seen lost on the cable (cut short, damaged) is asked again at once. One in doubt
  // (maybe an earlier question's, late) is waited on until its doubt ends.
  while (!answered() && !motorQuestions().lost(asked) && tickCount() < until) {
    const std::int64_t doubtEnds = motorQuestions().doubtEndsAt(asked);
    awaitMotorAnswer((doubtEnds >= 0 ? std::min(until, doubtEnds + 1) : until) - tickCount());
    readMotorAnswers();
  }
  TimedReading reading;
  reading.at = motorQuestions().askedAt(asked);
  if (!answered() || !lastMotorPosition(reading.x, reading.y)) return std::nullopt;
  return reading;
}

// The answer read to a question of the carriage's position, where it is still kept (answers
// read behind it leave only the newest in motorPosition).
std::optional<PositionAnswer> answerKeptFor(QuestionId asked) {
  if (asked == 0) return std::nullopt;
  for (const PositionAnswer& answer : motorPositionsAnswered()) {
    if (answer.question == asked) return answer;
  }
  return std::nullopt;
}

// The answer to the stop's SEW OFF question as where the head went off. Not held yet, it is
// taken once it has come, late or not. A refusal read meanwhile leaves a whole answer in doubt (a
// record lost around it may have had the ledger match it a question off), but not one made whole
// from a record cut short: its first part closed that very question. Held, it is read again as
// the link pairs it now: an answer taken for another question's, as the answers turned late, is
// given back to it once the record behind it comes.
void placeWhereTheHeadWentOff(bool refusalRead) {
  const std::optional<PositionAnswer> kept = answerKeptFor(sewOffsQuestion);
  if (!kept) return;
  if (headWentOff) {
    if (const std::optional<TimedReading> now = readingOf(*kept)) headWentOff = now;
    return;
  }
  if (refusalRead && !kept->cutShort) return;
  headWentOff = readingOf(*kept);
  headOffUnanswered = !headWentOff;
}

// The carriage's motor position, asked in a frame of its own (the moves waiting to be written
// stay) and waited for through the machine's answer wait: a key pressed meanwhile is read (and
// answered as one pressed while the stop goes on). Its time is that of the question the answer
// read last answered (asked again, an earlier question's answer may be the one read).
std::optional<TimedReading> readTheCarriage() {
  const bool answered = askTheMachineUntilAnswered(
      'M', kStandReadingWithinMs, [] { askMotorBoard(kWhereIsTheCarriage); });
  TimedReading reading;
  reading.at = lastAnswerTakenAt();
  if (!answered || !lastMotorPosition(reading.x, reading.y)) return std::nullopt;
  return reading;
}

// A reading held against the STOP: true when the carriage stands (as at the reading before).
// Found moved, the STOP went again (with SEW OFF when `refused`: the board refused a frame and
// does not say which); the first two readings that found it moving after the stop's SEW OFF
// are kept for where the seam ended when `timed` (their times those of their questions).
bool holdAgainstTheStop(const TimedReading& reading, bool refused, bool timed) {
  const std::optional<TimedReading> before = lastReading;
  lastReading = reading;
  const bool standing = before && reading.x == before->x && reading.y == before->y;
  if (standing) standingSinceTheStop = true;
  if (!before || standing) return standing;
  standingSinceTheStop = false;
  if (stopsAgain >= kStopsAgain) return false;
  ++stopsAgain;
  if (timed && stopsHeadOffAt >= 0 && !ranOn) {
    if (headWentOff) {
      ranOn = CarriageRanOn{stopsHeadOffAt, *headWentOff, reading};
    } else if (before->at > stopsHeadOffAt) {
      ranOn = CarriageRanOn{stopsHeadOffAt, *before, reading};
    }
  }
  sendStopUntilAccepted();
  if (refused) sewOffAgainAfterARefusal();
  // Where it stands is told by the readings after this STOP.
  lastReading.reset();
  return false;
}

// What the 8-series head answers about itself.
enum class HeadSays { off, runs, nothing };
// The head asked (QUERY) and its answer waited for: an answer to any of the questions in `asked`
// (those asked since the head last answered) is its word, the newest read. While the board's
// replies come late the answer comes that late too, and is waited for so much longer, within
// `until` (the head's bound, with the head running).
HeadSays askTheHead(std::vector<QuestionId>& asked, std::int64_t until) {
  const QuestionId before = lastMotorQuestion('F');
  askMotorBoard("QUERY");
  if (lastMotorQuestion('F') != before) asked.push_back(lastMotorQuestion('F'));
  const auto answered = [&asked] {
    return std::any_of(asked.begin(), asked.end(),
                       [](QuestionId id) { return motorQuestions().answered(id); });
  };
  const std::int64_t withinMs = std::min<std::int64_t>(
      kHeadStateWithinMs + (motorRepliesLate() ? motorReplyLateMs() : 0), until - tickCount());
  if (withinMs > 0) waitMachineReply('F', withinMs, answered);
  if (!answered()) return HeadSays::nothing;
  asked.clear();
  return headState.Runstate == 1 ? HeadSays::runs : HeadSays::off;
}

// How long the 8-series head's questions after its start may go unanswered in all: the head's
// bound, the head possibly stitching in one hole meanwhile; during the head's own start (the
// carriage standing by design, the head not yet sewing) up to that start's end, less a
// question's wait, so that the first moves still come as it ends.
std::int64_t headUnansweredUntil() {
  const std::int64_t bound = tickCount() + kHeadUnansweredForMs;
  const std::int64_t startedAt = headRunCommandFirstSentAt();
  if (headStartDelayPending == 0 || startedAt < 0) return bound;
  return std::max(bound, startedAt + kEightSeriesStartMs - kHeadStateWithinMs);
}

// The 8-series head asked until it says it is off, SEW OFF going again while it says it runs.
void confirmTheHeadOff() {
  std::vector<QuestionId> asked;
  for (int again = 0; again < kSewOffsAgain; ++again) {
    const HeadSays says = askTheHead(asked, std::numeric_limits<std::int64_t>::max());
    if (says == HeadSays::off) return;
    sewOffAgain();
    // Without an answer nothing more can be told: SEW OFF went once more.
    if (says == HeadSays::nothing) return;
  }
}

// Whether a stop other than the head's word that it does not run is asked.
bool anotherStopAsked(const std::function<bool()>& stopAsked) {
  const bool headSaidOff = stopAskedFor(StopCause::headNotRunning);
  forgetHeadNotRunning();
  const bool other = stopAsked();
  if (headSaidOff) askStop(StopCause::headNotRunning);
  return other;
}

// Whether the head answers late, within a sound cable's worst of the first question it left
// unanswered (asked at `firstAskedAt`, with `repliesBefore` of its records read then), the head
// off meanwhile. A stop asked (other than the head's word that it does not run) ends the wait.
bool headAnswersLate(std::int64_t firstAskedAt, std::uint32_t repliesBefore,
                     const std::function<bool()>& stopAsked) {
  if (firstAskedAt < 0 || !motorConnected()) return false;
  const auto otherStop = [&stopAsked] { return anotherStopAsked(stopAsked); };
  return awaitALateRecord('F', repliesBefore, firstAskedAt + QuestionLedger::kLatestAnswerMs,
                          otherStop) &&
         !otherStop();
}

// The 8-series head asked at once after its start whether it runs. A start frame lost on the
// cable (SEW ON, FOOT DOWN, ACTIVATE) leaves it off while thread and bobbin are in order: the
// start goes again (a couple of times) and the head is asked again. An answer that does not
// come is asked for again; with none twice in a row the head is switched off, or it would stand
// stitching in one hole for as long as an answer is waited for. The answers may only be late on
// the cable, though: with the head off they are waited for as long as a sound cable takes, and
// one that comes then has the head started again, as after a start frame lost. Started again
// so, it is not switched off once more for want of a prompt answer: its answers come as late.
HeadStart confirmTheHeadOn(const std::function<bool()>& stopAsked) {
  int unanswered = 0;
  int startsAgain = 0;
  bool waitedOn = false;
  std::vector<QuestionId> asked;
  std::int64_t until = headUnansweredUntil();
  std::uint32_t repliesBefore = 0;
  while (true) {
    if (asked.empty()) repliesBefore = motorReplyCount('F');
    const HeadSays says = askTheHead(asked, until);
    if (says == HeadSays::runs) return HeadStart::on;
    // A stop (a key, the head's fault) switches the head off itself.
    if (anotherStopAsked(stopAsked)) return HeadStart::on;
    if (says == HeadSays::nothing) {
      if (++unanswered < kHeadQuestions && tickCount() < until) continue;
      // Started again after its answers were found late: the question now out is answered as
      // late, past the head's bound. The head runs on, and that answer, read as any of the
      // head's words, stops the run should it say the head does not run.
      if (waitedOn) return HeadStart::on;
      const std::int64_t firstAsked = asked.empty() ? -1 : motorQuestions().askedAt(asked.front());
      switchTheHeadOff();
      waitedOn = true;
      if (!headAnswersLate(firstAsked, repliesBefore, stopAsked)) return HeadStart::unanswered;
      unanswered = 0;
      asked.clear();
      forgetHeadNotRunning();
      sewState = 0;
      if (!sewOn(stopAsked)) return HeadStart::refused;
      if (stopAsked()) return HeadStart::on;
      until = headUnansweredUntil();
      continue;
    }
    unanswered = 0;
    until = headUnansweredUntil();
    // Off with nothing at fault: still off after the start sent again, the head's word stands
    // and stops the run.
    if (startsAgain++ >= kStartsAgain) return HeadStart::on;
    forgetHeadNotRunning();
    sewState = 0;
    if (!sewOn(stopAsked)) return HeadStart::refused;
    if (stopAsked()) return HeadStart::on;
  }
}

// The SEW OFFs so far held against the head: the 8-series head asked when one is unconfirmed;
// any other head has SEW OFF once more, unless two went since it last ran.
void holdTheHeadOff() {
  if (!headTellsWhetherItRuns()) {
    if (!sewOffSentTwice()) sewOffAgain(false);
  } else if (std::exchange(sewOffUnconfirmed, false)) {
    confirmTheHeadOff();
  }
}

// The STOP, the SEW OFF with it and the readings held against them (stopTheCarriage).
bool standTheCarriage(const std::function<void()>& onceOut) {
  const bool headRuns = sewState == 1;
  if (!motorConnected()) {
    standingSinceTheStop = true;
    const bool accepted = sendStopUntilAccepted();
    if (onceOut) onceOut();
    if (headRuns) writeTheStopsSewOff();
    return accepted;
  }
  if (motorRepliesLate()) {
    // A refusal would come as late as the replies, after the carriage had carried the seam on
    // with the head off: STOP goes twice, back to back, SEW OFF in each STOP's frame (a frame
    // of its own behind them would keep the head running over the standing carriage while a
    // busy computer draws the frames out), and the readings are left to the wait after the
    // stop. The operator is told once the head is off: a frame to the display would keep it
    // running meanwhile too.
    if (headRuns) {
      writeTheStopWithItsSewOff(writeStop);
      writeTheStopWithItsSewOff(writeStopOnceMore);
    } else {
      writeStop();
      writeStopOnceMore();
    }
    if (onceOut) onceOut();
    return true;
  }
  readMotorAnswers();
  std::uint32_t refusals = motorRefusals();
  // Where the carriage was last read before the STOP: found there again right after it, it
  // stands (it stood already, at the end of its moves), and one reading tells so.
  TimedReading before;
  const bool readBefore = lastMotorPosition(before.x, before.y);
  writeStop();
  // What the STOP is told with goes right behind it: a frame to the board takes its pause with
  // the window's events pumped, which a busy computer draws out, and the operator is told first.
  if (onceOut) onceOut();
  // The first question rides in the SEW OFF's frame: its answer is where the carriage was as the
  // head went off, where the seam ends whether the STOP got there or not.
  QuestionId withTheSewOff = 0;
  if (headRuns) {
    withTheSewOff = askWhereTheCarriageIs(
        [] { askBehind(kWhereIsTheCarriage, writeTheStopsSewOff); });
    // While the replies come late SEW OFF goes twice: the head went off at the first, the
    // frame its question rode in, not at the copy behind it.
    if (withTheSewOff != 0) stopsHeadOffAt = motorQuestions().askedAt(withTheSewOff);
    sewOffsQuestion = withTheSewOff;
  }
  // A refusal read since the last STOP: of the STOP, the SEW OFF or a question.
  bool refused = false;
  // The last question's answer did not come.
  bool answerLost = false;
  // The last reading found the carriage where the one before it did, the head running: see below.
  bool standingOnce = false;
  // The next question rides in a frame with a STOP once more.
  bool withAStop = false;
  for (int k = 0; k < kStandReadings; ++k) {
    const bool sewOffsAnswer = k == 0 && withTheSewOff != 0;
    const std::optional<TimedReading> reading =
        sewOffsAnswer                   ? answerOf(withTheSewOff)
        : std::exchange(withAStop, false) ? answerOf(askWhereTheCarriageIs([] {
                                              askBehind(kWhereIsTheCarriage, writeStopOnceMore);
                                            }))
                                          : readTheCarriage();
    refused = refused || motorRefusals() != refusals;
    refusals = motorRefusals();
    const bool missed = !reading && !refused;
    // An answer not come within a reading's time: the replies may have turned late, and no
    // reading would tell within the stop's half second whether the STOP got there. With the head
    // off it goes once more with the next question (the carriage stood at the first one, or it
    // stands at this one). With the head sewing, the readings that find the carriage going on
    // after the SEW OFF tell where the head went off: the STOP waits for a second answer missed.
    if (missed && !answerLost && stopsHeadOffAt < 0 && stopsAgain < kStopsAgain) {
      ++stopsAgain;
      withAStop = true;
    }
    if (reading) answerLost = false;
    // Its answer read late, with a reading after it (the answers held back on the cable come
    // together), still places the head's going off. Once placed, it is read again only when the
    // stop's readings are over, as the seam's end is looked for.
    if (!headWentOff) placeWhereTheHeadWentOff(refused);
    headOffUnanswered = withTheSewOff != 0 && !headWentOff;
    // No answer to the SEW OFF's question: its frame may have been lost, the head running on.
    if (sewOffsAnswer && missed) sewOffAgain();
    if (k == 0 && reading && !refused && readBefore && reading->x == before.x &&
        reading->y == before.y) {
      lastReading = reading;
      // With the head sewing, a knot's passes bring the carriage back through where it was read
      // before the STOP while it runs on (the STOP lost): one reading more there tells.
      if (headRuns) {
        standingOnce = true;
        continue;
      }
      standingSinceTheStop = true;
      break;
    }
    if (!reading) {
      // The question refused or its answer lost: a STOP or SEW OFF refused is sent again now.
      // One answer lost on the cable is asked again (the STOP may have been lost with it); a
      // second in a row leaves the rest to the wait after the stop.
      if (!refused) {
        if (!std::exchange(answerLost, true)) continue;
        if (stopsHeadOffAt >= 0 && stopsAgain < kStopsAgain) {
          ++stopsAgain;
          writeStopOnceMore();
        }
        break;
      }
      if (stopsAgain++ >= kStopsAgain) return false;
      sendStopUntilAccepted();
      if (stopsHeadOffAt >= 0) sewOffAgainAfterARefusal();
      lastReading.reset();
      refused = false;
      continue;
    }
    const bool stoodBefore = lastReading.has_value();
    if (holdAgainstTheStop(*reading, refused && stopsHeadOffAt >= 0, true)) {
      // Standing: a refusal read on the way was the SEW OFF's or a question's.
      if (std::exchange(refused, false) && stopsHeadOffAt >= 0) sewOffAgainAfterARefusal();
      // With the head sewing, the carriage may be on a knot's passes, back and forth along one
      // line: two readings either side of a turn find it at the same counters while it runs on.
      // A third one there tells that it stands.
      if (headRuns && !std::exchange(standingOnce, true)) continue;
      break;
    }
    standingOnce = false;
    // Found moved, the STOP went again: the refusals that count are those read after it.
    if (stoodBefore) refused = false;
  }
  // The head that went off with the STOP, held against what it answers before the stop goes on.
  if (headRuns) holdTheHeadOff();
  return true;
}

}  // namespace

bool stopTheCarriage(const std::function<void()>& onceOut) {
  const std::optional<HeadOffAtAStop> earlier = headOffOfAStopNotYetStood(sewState == 1);
  forgetTheStopsReadings();
  const bool accepted = standTheCarriage(onceOut);
  if (earlier) takeOverTheHeadOff(*earlier);
  return accepted;
}

std::int64_t carriageStopSentAt() { return stopSentAt; }

std::int64_t carriageFirstStopSentAt() { return firstStopSentAt; }

bool carriageSeenStandingSinceTheStop() { return standingSinceTheStop; }

bool carriageReadStanding(double x, double y) {
  return holdAgainstTheStop(TimedReading{x, y, tickCount()}, false, false);
}

std::optional<CarriageRanOn> carriageRanOnAfterTheHead() {
  // An answer cut short whose rest came after the stop's readings ended is taken now: what was
  // read since is not known, so only such an answer counts.
  placeWhereTheHeadWentOff(true);
  // The board's own answer places the head's going off better than the carriage's pace after it.
  if (ranOn && headWentOff) return CarriageRanOn{ranOn->headOffAt, *headWentOff, ranOn->second};
  if (ranOn) return ranOn;
  // Never seen moving, the carriage stands elsewhere than where the board answered it was as
  // the head went off (the readings that would have seen it go on were answered too late): it
  // went on with the head off all the same.
  const bool standsElsewhere = headWentOff && standingSinceTheStop && lastReading &&
                               (lastReading->x != headWentOff->x || lastReading->y != headWentOff->y);
  if (!standsElsewhere) return std::nullopt;
  return CarriageRanOn{stopsHeadOffAt, *headWentOff, *lastReading};
}

std::optional<std::int64_t> headWentOffUnplacedAt() {
  placeWhereTheHeadWentOff(true);
  if (ranOn || !headOffUnanswered) return std::nullopt;
  return stopsHeadOffAt;
}

bool awaitALateRecord(char type, std::uint32_t recordsBefore, std::int64_t until,
                      const std::function<bool()>& stopAsked) {
  const auto came = [type, recordsBefore] { return motorReplyCount(type) != recordsBefore; };
  while (!came() && tickCount() < until && !stopAsked()) {
    awaitMotorAnswer(std::min(kKeyLookWhileWaitingOnMs, until - tickCount()));
    readMotorAnswers();
    pollStopKeys();
  }
  return came();
}

PositionAnswerAwaited thePositionAnswerGivenUp() {
  const std::optional<PositionAnswerGivenUp> givenUp = lastPositionAnswerGivenUp();
  const std::int64_t askedAt =
      motorQuestions().askedAt(givenUp ? givenUp->question : lastMotorQuestion('M'));
  return {askedAt >= 0 ? askedAt : tickCount(),
          givenUp ? givenUp->recordsRead : motorReplyCount('M')};
}

bool awaitThePositionAnswer(const PositionAnswerAwaited& answer,
                            const std::function<bool()>& stopAsked) {
  // An answer that began on the cable as late as a sound cable brings it is handed on within
  // the adapter's latency timer after that.
  const std::int64_t lateBy =
      kSoundCableLatestMs + motorReplyLateMs() + QuestionLedger::kHandOnSpreadMs;
  return awaitALateRecord('M', answer.recordsBefore, answer.askedAt + lateBy, stopAsked);
}

bool headTellsWhetherItRuns() { return headModel() == 22; }

HeadStart switchTheHeadOn(const std::function<bool()>& stopAsked) {
  const std::function<bool()> asked = stopAsked ? stopAsked : [] { return false; };
  const bool wasOff = sewState == 0;
  const bool tells = headTellsWhetherItRuns();
  if (!sewOn(asked, tells ? HeadStartFrames::once : HeadStartFrames::twice)) {
    return HeadStart::refused;
  }
  if (!wasOff || !tells || asked()) return HeadStart::on;
  sewOffUnconfirmed = false;
  return confirmTheHeadOn(asked);
}

const char* whyTheHeadDidNotStart(HeadStart start) {
  return start == HeadStart::unanswered ? kNoPositionFooter : kFrameRefusedFooter;
}

void switchTheHeadOff(const std::function<void()>& meanwhile) {
  if (sewState == 1) {
    writeSewOff(true);
    noteSewOff();
    sewOffUnconfirmed = true;
  }
  // At once, not after the head's time to stop: nothing shows whether SEW OFF reached a head
  // that answers nothing, so it goes once more, also to a head the program believes off (a SEW
  // OFF lost before would have left it running); the 8-series head is asked. A lost SEW OFF
  // would otherwise leave the needle running in one hole for that time.
  holdTheHeadOff();
  if (meanwhile) meanwhile();
  // The head's time to stop runs out, counted from the last SEW OFF, whatever is pressed (none
  // for a SEW OFF the clock has not reached: one of another clock's).
  const std::int64_t sinceTheSewOff = tickCount() - lastSewOffAt;
  if (lastSewOffAt >= 0 && sinceTheSewOff >= 0 && sinceTheSewOff < headStopPauseMs()) {
    machinePause(headStopPauseMs() - sinceTheSewOff);
  }
}

void forgetTheBoardWatch() {
  forgetTheStopsReadings();
  stopSentAt = -1;
  lastSewOffAt = -1;
  sewOffUnconfirmed = false;
  sewOffsSent = {};
  forgetTheLastSewOff();
}

bool switchMotorsOff() {
  const bool disabled = sendUntilAccepted("MOTOR DISABLE");
  const bool disengaged = sendUntilAccepted("DISENGAGE");
  motorsEnabled = false;
  return disabled || disengaged;
}

}  // namespace farnolia
