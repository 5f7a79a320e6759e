#include "sewing/move_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

namespace {

constexpr std::size_t kMovesPerFrame = 3;
// Three 18-character moves fit, under either buffering rule, so that SEND writes them as one
// frame.
constexpr std::size_t kThreeMoveLimit = 54;
// A question and the frame after it take about 120 ms: a frame's 50 ms pause each, the reply
// with the adapter's latency timer (up to 16 ms) and the wire. Asked only while the moves on
// the board last longer than this (or when the floor below says), so that a reply some 200 ms
// late on the cable still comes before the board runs out of moves.
constexpr double kQuestionCoverMs = 300;
// Before the carriage's pace is measured, the first question comes once this many frames are
// on the board: with the fastest profile (three moves about as long as a frame takes to
// write) the carriage still has some 150 ms of moves then. Slower moves (a pass that speeds up
// from its first stitch) are asked about sooner, once they outlast a question at the board's
// pace measured before: a limit switch met meanwhile is seen before a frame sets the carriage
// going again from it.
constexpr int kFramesBeforeFirstQuestion = 6;
// The most moves written ahead of the carriage (the board holds 32, and raises clear-to-send
// only with room for a frame): past this the writer asks instead, until the carriage has
// taken some.
constexpr double kMostMovesAhead = 24;
// Whatever the pace is believed to be, two questions reach the board at most this far apart
// (the first counted from the first frame of a run of moves), so that a limit switch, a
// carriage off its path or moves the board dropped are seen within a second of head-on time:
// an answer comes within the adapter's latency (up to 16 ms) of its question. Questions go
// between frames; where the moves alone keep no question due, the one that must come is asked
// at the last frame before the time is up, since every question costs the carriage a frame's
// worth of moves where frames barely keep up with it.
constexpr std::int64_t kMostBetweenQuestionsMs = 975;
// Frames are written some 52 ms apart; a frame that took longer than this is not taken as the
// measure of the next (a stop key read, a wait at the start).
constexpr std::int64_t kLongestFrameMs = 150;
// A reply begins within milliseconds. With the head running the carriage may stand under it
// while the question waits: a reply not begun within this is taken as lost, and no question
// waits longer than the moves on the board last (the question's own frame pause counted), so
// that the head never sews long over a carriage that ran out of moves.
constexpr std::int64_t kAnswerWhileSewingMs = 250;
constexpr std::int64_t kShortestAnswerWaitMs = 40;
constexpr std::int64_t kQuestionFramePauseMs = 50;
constexpr std::int64_t kAnswerMs = 500;
// A refusal read, the carriage is stopped within a frame's time (the reads come between frames,
// and the STOP takes a frame of its own).
constexpr std::int64_t kRefusalActedOnMs = 60;
// Two answers at least this far apart at the same counters: the carriage stands.
constexpr std::int64_t kStandingAnswersMs = 40;
// The pace is measured over at least this long between two answers (measurePace says when a
// reading is the pace itself and when only a bound below it).
constexpr std::int64_t kPaceSampleMs = 20;
constexpr double kMovesAheadToMeasure = 0.25;
// Two places on the path nearer than this (moves) are one place, not a retraced path, unless
// they lie further apart along it than samePlaceCounts gives.
constexpr double kSamePlaceMoves = 0.5;
// The board carries a move out in whole counts, each axis rounded on its own.
constexpr double kBoardRoundingCounts = 1;
// The carriage never goes back along its moves, but two readings of it on one move may: the
// counters round to whole counts off a slanted line. A reading this far (counts) behind the
// last one on the same move is taken as the same place.
constexpr double kReadingRoundingCounts = 2;
// A carriage that got less than this share of the way its pace gives is looked at again.
constexpr double kLaggingShare = 0.5;
// So is one further behind the place its measured pace gives than this (ms of its moves). A
// carriage that carries its moves out is found within 8 ms of that place; one that stood
// meanwhile (the board dropped its moves at a limit switch that cleared again) is found where it
// stands, short of it by the time it stood, while the frame that would set it going again from
// there is not yet written.
constexpr double kBehindItsPaceMs = 15;
// Until the pace of a run's moves is measured, the board's pace measured before places the
// carriage less closely (it sets off from standing, its first frames confirmed one by one):
// within some 65 ms.
constexpr double kBehindTheBoardsPaceMs = 90;
// A carriage whose STOP got through stands where its pace put it as the STOP went, a frame
// before the SEW OFF: standing further on than the pace puts it at the SEW OFF by more than
// this, it went on with the head off.
constexpr double kRanOnBeyondItsPaceMs = 50;
// A carriage carries its moves out no faster than the pace measured, which is taken over
// runs of moves at full speed (a short move's acceleration only slows it): this much faster
// allows for the readings' rounding and timing.
constexpr double kFastestForThePace = 1.25;
// A reading of the carriage going on along its moves places it by their pace for this long
// after it: the wait for the last moves reads it some 50 ms apart, and on a busy computer a
// reading may come 150 ms late and the next be asked only after it. Long enough to tell, at a
// stop soon after it, which of a knot's passes back and forth over one place it stood on; the
// time of a stop long after the last reading is not known well enough for that.
constexpr std::int64_t kPaceHoldsMs = 500;
// Passes each read this many times at least as the carriage goes along them are followed by
// the readings, the turns between them seen on the way: there the least place is where the
// carriage is, and the pace (which such moves do not measure: every place on them lies on
// several) would only be out. Shorter ones, a knot over a short stitch, the readings skip
// across.
constexpr double kReadingsThatFollowAPass = 4;

std::string countText(double value) {
  return std::to_string(static_cast<long long>(roundHalfEven(value)));
}

// A move's time in the board's own units: its longer axis in counts over its speed (the letter
// of the machine speed, 10 without one). How many units the carriage gets through in a
// millisecond is measured from the answers.
double moveUnits(double fromX, double fromY, double toX, double toY, int speed) {
  return std::max(std::fabs(toX - fromX), std::fabs(toY - fromY)) / std::max(speed, 1);
}

int speedOfLetter(const std::string& letter) {
  return letter.empty() ? 10 : static_cast<unsigned char>(letter[0]) - '@';
}

// How far apart along the path two places of one reading may lie and be one place, in counts: a
// reading within the arrival tolerance of a corner lies on both its moves, each place within
// the tolerance of the corner. Further apart, the path comes back over itself there, however
// small a share of its moves that is: a trace that goes back to the start of the stitch the
// carriage stood on and then on along it passes each place on the way twice, and the carriage
// may be read at the same counters on its way back and on its way on.
double samePlaceCounts() {
  return 2 * std::max(arrivalToleranceCounts(0), arrivalToleranceCounts(1)) +
         kBoardRoundingCounts;
}

// A move's length in counts.
double moveCounts(double fromX, double fromY, double toX, double toY) {
  return std::hypot(toX - fromX, toY - fromY);
}

// Where (x, y) falls on the move from (x1, y1) to (x2, y2), and whether the carriage may be there:
// within the arrival tolerance of the move, and in any case within the board's rounding, which
// carries a move out in whole counts, each axis rounded on its own (less than a count off a
// slanted line). Before a calibration has given the encoders' scale the arrival tolerance is
// not known (0): the rounding alone then.
PlaceOnMove placeOnTheMove(double x1, double y1, double x2, double y2, double x, double y) {
  PlaceOnMove foot = placeOnMove(x1, y1, x2, y2, x, y);
  if (!foot.near) {
    foot.near = std::fabs(x - (x1 + foot.along * (x2 - x1))) <= kBoardRoundingCounts &&
                std::fabs(y - (y1 + foot.along * (y2 - y1))) <= kBoardRoundingCounts;
  }
  return foot;
}

// Whether (x, y) lies within a count of the segment from (x1, y1) to (x2, y2): where the board,
// rounding each axis on its own, may leave the carriage on it.
bool withinACountOf(double x1, double y1, double x2, double y2, double x, double y) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double lengthSquared = dx * dx + dy * dy;
  const double along =
      lengthSquared == 0 ? 0 : std::clamp(((x - x1) * dx + (y - y1) * dy) / lengthSquared, 0.0, 1.0);
  return std::hypot(x - (x1 + along * dx), y - (y1 + along * dy)) <= 1.0;
}

// Whether `foot`, a place on the move from (x1, y1) to (x2, y2) of a reading at (x, y), puts
// the carriage at one of the move's ends only because the reading lies within the arrival
// tolerance beyond it: the board carries each move out to its end, where it reads within its
// rounding. (A move of no length, where the carriage stood, is all end.)
bool onlyNearAnEnd(double x1, double y1, double x2, double y2, const PlaceOnMove& foot, double x,
                   double y) {
  if (foot.along > 0 && foot.along < 1) return false;
  const double endX = foot.along > 0 ? x2 : x1, endY = foot.along > 0 ? y2 : y1;
  return !withinACountOf(endX, endY, endX, endY, x, y);
}

}  // namespace

MoveWriter& runWriter() {
  static MoveWriter writer;
  return writer;
}

std::function<bool(double x, double y, std::int64_t takenAt)> readingsOnTheMoves(
    MoveWriter& writer) {
  return [&writer](double x, double y, std::int64_t takenAt) {
    return writer.carriageSeen(x, y, takenAt);
  };
}

CarriageWait waitForTheWrittenMoves(MoveWriter& writer) {
  return waitForCarriage(writer.targetX(), writer.targetY(), writer.refusalsAtStart(),
                         writer.targetPassedThroughFirst(), readingsOnTheMoves(writer));
}

WriterFault faultOfTheWait(CarriageWait wait, const MoveWriter& writer) {
  switch (wait) {
    case CarriageWait::arrived:
      return WriterFault::none;
    case CarriageWait::stopAsked:
      return WriterFault::stopAsked;
    case CarriageWait::refused:
      return WriterFault::refused;
    case CarriageWait::onLimitSwitch:
      return WriterFault::onLimitSwitch;
    case CarriageWait::gaveUp:
    case CarriageWait::unseen:
      return WriterFault::noAnswer;
    case CarriageWait::stood:
      return WriterFault::dropped;
    case CarriageWait::offTheMoves:
      return writer.fault();
  }
  return WriterFault::none;
}

WriterFault carryOutTheWrittenMoves(MoveWriter& writer) {
  WriterFault fault = writer.fault();
  if (fault == WriterFault::none) fault = faultOfTheWait(waitForTheWrittenMoves(writer), writer);
  writer.close();
  return fault;
}

WriterFault standTheCarriage(WriterFault fault, std::int64_t settleMs) {
  if (fault == WriterFault::none) {
    switchTheHeadOff();
    return waitUnlessStopped(settleMs) ? WriterFault::none : WriterFault::stopAsked;
  }
  haltCarriage();
  switchTheHeadOff([fault] {
    if (fault != WriterFault::noAnswer) waitForCarriageToStand();
  });
  return fault;
}

void MoveWriter::begin() {
  open_ = true;
  fault_ = WriterFault::none;
  commandBuffer.clear();
  commandBuffer.setLimit(kThreeMoveLimit);
  readMotorAnswers();
  refusalsAtStart_ = motorRefusals();
  written_ = path_.size() - 1;
  seeds_ = written_;
  framesWritten_ = 0;
  questions_ = 0;
  confirmEachFrame_ = false;
  seenIndex_ = 0;
  seenDone_ = static_cast<double>(seeds_);
  seenAt_ = -1;
  readingGapMs_ = 0;
  readingToldAt_ = tickCount();
  seenKnown_ = false;
  seenAmbiguous_ = false;
  seenLeast_ = 0;
  writtenAtSeen_ = written_;
  framesSinceSeen_.clear();
  lastFrameAt_ = -1;
  frameMs_ = 0;
  confirmUntilMoving_ = true;
  confirmUntilPaced_ = false;
  unconfirmedFrameAt_ = -1;
  standingSeenOnce_ = false;
  standingKnown_ = lastMotorPosition(standingX_, standingY_);
  recheck_ = false;
  shortFromAt_ = -1;
  pace_ = 0;
  setOffDone_ = setOffPlace();
  firstMoveUnits_ = 0;
  firstFrameAt_ = -1;
  backWhereItStood_ = false;
}

double MoveWriter::setOffPlace() const {
  if (!standingKnown_) return seenDone_;
  // Where the stitches run over themselves, placeOnPath takes the place nearest their end by the
  // board's pace measured before (no answer yet): where a restart along them leaves the
  // carriage. Without that pace the place is not used (placeByItsPace).
  const double done = placeOnPath(standingX_, standingY_, tickCount()).done;
  return done < 0 ? seenDone_ : done;
}

void MoveWriter::restart(double x, double y, std::int32_t stitch) {
  path_.assign(1, Move{x, y, x, y, stitch, 0});
  unitsUpTo_.assign(1, 0);
  begin();
}

void MoveWriter::append(const Move& move) {
  path_.push_back(move);
  unitsUpTo_.push_back(unitsUpTo_.back() + move.units);
}

void MoveWriter::restartAlong(std::int32_t first, std::int32_t last) {
  first = std::clamp(first, std::int32_t{1}, std::max(lastStitch, std::int32_t{1}));
  last = std::clamp(last, first, std::max(lastStitch, first));
  path_.assign(1, Move{});
  unitsUpTo_.assign(1, 0);
  path_[0].fromX = path_[0].toX = sewStitchTable(first, 1);
  path_[0].fromY = path_[0].toY = sewStitchTable(first, 2);
  // Until an answer tells, the carriage was last seen on the first of those stitches.
  path_[0].stitch = first;
  for (std::int32_t i = first; i <= last; ++i) {
    Move seed{static_cast<double>(sewStitchTable(i, 1)), static_cast<double>(sewStitchTable(i, 2)),
              static_cast<double>(sewStitchTable(i, 3)), static_cast<double>(sewStitchTable(i, 4)),
              i, 0};
    seed.units = moveUnits(seed.fromX, seed.fromY, seed.toX, seed.toY,
                           std::abs(sewStitchTable(i, 6)));
    append(seed);
  }
  begin();
}

std::int32_t MoveWriter::movesWaiting() const {
  return static_cast<std::int32_t>(path_.size() - 1 - written_);
}

std::int32_t MoveWriter::lastStitchWritten() const {
  for (std::size_t k = std::min(written_, path_.size() - 1) + 1; k-- > 0;) {
    if (path_[k].stitch != 0) return path_[k].stitch;
  }
  return 0;
}

std::int32_t MoveWriter::stitchLastSeenOn() const {
  for (std::size_t k = std::min(seenIndex_, path_.size() - 1) + 1; k-- > 0;) {
    if (path_[k].stitch != 0) return path_[k].stitch;
  }
  return 0;
}

double MoveWriter::targetX() const { return path_.empty() ? 0 : path_.back().toX; }
double MoveWriter::targetY() const { return path_.empty() ? 0 : path_.back().toY; }

bool MoveWriter::targetPassedThroughFirst() const {
  if (path_.size() < 2) return false;
  const Move& last = path_.back();
  // Moves of no length at the end (a trim stitch that ends where the stitch before it does) are
  // carried out with the move before them: a carriage at the target has done them too.
  std::size_t lastGoing = path_.size() - 1;
  while (lastGoing > 1 && path_[lastGoing].fromX == path_[lastGoing].toX &&
         path_[lastGoing].fromY == path_[lastGoing].toY) {
    --lastGoing;
  }
  for (std::size_t k = std::max<std::size_t>(seenIndex_, 1); k < lastGoing; ++k) {
    const Move& m = path_[k];
    if (placeOnTheMove(m.fromX, m.fromY, m.toX, m.toY, last.toX, last.toY).near) return true;
  }
  return false;
}

bool MoveWriter::fail(WriterFault fault) {
  fault_ = fault;
  // The moves not yet written are dropped: nothing more goes to the board.
  commandBuffer.clear();
  path_.resize(written_ + 1);
  unitsUpTo_.resize(written_ + 1);
  return false;
}

bool MoveWriter::move(double x, double y, const std::string& sewLetter,
                      const std::string& machineLetter, std::int32_t stitch) {
  if (!open_ || fault_ != WriterFault::none) return false;
  const double toX = roundHalfEven(x), toY = roundHalfEven(y);
  const Move& last = path_.back();
  const int speed = speedOfLetter(machineLetter);
  // The run's first move: the board carries it out from where the carriage stood, which may lie
  // part way along the stitches the writer was restarted along.
  if (path_.size() - 1 == seeds_) {
    const TimedPlace setOff = placeOf(setOffDone_);
    firstMoveUnits_ = moveUnits(setOff.x, setOff.y, toX, toY, speed);
  }
  append(Move{last.toX, last.toY, toX, toY, stitch, moveUnits(last.toX, last.toY, toX, toY, speed)});
  sendMotorCommand("Move Abs", countText(toX), countText(toY), sewLetter, machineLetter);
  if (static_cast<std::size_t>(movesWaiting()) >= kMovesPerFrame) return writeFrame();
  return true;
}

bool MoveWriter::flush() {
  if (!open_ || fault_ != WriterFault::none) return false;
  if (movesWaiting() == 0) {
    readWhatTheBoardSent();
    return !linkFaultSince() || fail(WriterFault::refused);
  }
  return writeFrame();
}

bool MoveWriter::writeFrame() {
  if (!readyForFrame()) return false;
  const std::uint64_t framesBefore = motorFramesWritten();
  unconfirmedFrom_ = written_;
  sendMotorCommand("SEND");
  // The carriage sets off as the board takes the frame (on the clock of the writes, as the
  // answers are timed).
  const std::int64_t writtenAt =
      motorFramesWritten() > framesBefore ? lastMotorFrameTakenAt() : tickCount();
  unconfirmedFrameAt_ = writtenAt;
  written_ = path_.size() - 1;
  if (framesWritten_ == 0) firstFrameAt_ = writtenAt;
  ++framesWritten_;
  if (seenAt_ < 0) seenAt_ = writtenAt;
  framesSinceSeen_.emplace_back(writtenAt, written_);
  readWhatTheBoardSent();
  return !linkFaultSince() || fail(WriterFault::refused);
}

void MoveWriter::readWhatTheBoardSent() { readMotorAnswers(); }

// A refusal read after the answer to a question asked once the last frame was written is a
// later frame's (a question's, whose answer is then missing).
bool MoveWriter::linkFaultSince() const { return motorRefusalsOfMoves() > refusalsAtStart_; }

// Before a frame: a stop asked, a refusal read, then the question when one is due; while more
// than enough moves wait on the board the writer asks again rather than write.
bool MoveWriter::readyForFrame() {
  const std::int64_t now = tickCount();
  if (lastFrameAt_ >= 0) frameMs_ = std::min(now - lastFrameAt_, kLongestFrameMs);
  lastFrameAt_ = now;
  bool asked = false;
  while (true) {
    // A stop seen while the board was asked: the frame waiting is not written.
    if (carriageStopAsked()) return fail(WriterFault::stopAsked);
    readWhatTheBoardSent();
    if (linkFaultSince()) return fail(WriterFault::refused);
    const bool due =
        recheck_ || (asked ? movesAhead(tickCount()) >= kMostMovesAhead : questionDue());
    if (!due) return true;
    if (!ask()) return false;
    asked = true;
  }
}

bool MoveWriter::questionDue() const {
  // Nothing of this run on the board yet: the carriage would stand while the board is asked.
  if (written_ <= seeds_) return false;
  // At a run's start the carriage stands or sets off slowly: each frame waits until an answer
  // has shown it on its way, so that none goes after a frame the board refused (the refusal
  // comes before the answer), however late the refusal.
  if (confirmEachFrame_ || confirmUntilMoving_ || (confirmUntilPaced_ && pace_ <= 0)) return true;
  const std::int64_t now = tickCount();
  if (refusalMayComeTooLate(now)) return true;
  // However the pace is read, the board is asked at least this often: now, when waiting for one
  // more frame would be too late.
  if (now - seenAt_ + frameMs_ >= kMostBetweenQuestionsMs) return true;
  if (movesAhead(now) >= kMostMovesAhead) return true;
  // Otherwise only where the moves on the board cover it: a question asked on a count of frames
  // would have the carriage stand where the moves run about as fast as frames can be written.
  if (pace_ <= 0) {
    return framesWritten_ >= kFramesBeforeFirstQuestion || movesOutlastAQuestionAtTheBoardsPace(now);
  }
  return msAhead(now) >= kQuestionCoverMs;
}

bool MoveWriter::movesOutlastAQuestionAtTheBoardsPace(std::int64_t now) const {
  // Where the last answer lay on a path that runs over itself, the board's pace does not tell
  // how far the carriage got since.
  if (boardPace_ <= 0 || seenAmbiguous_) return false;
  return unitsAt(static_cast<double>(written_)) - unitsExpectedAt(now, boardPace_) >=
         kQuestionCoverMs * boardPace_;
}

bool MoveWriter::refusalMayComeTooLate(std::int64_t now) const {
  // While the board's replies are prompt, a refusal is read by the time the next frame's pause
  // ends, as it always was.
  if (unconfirmedFrameAt_ < 0 || !motorRepliesLate()) return false;
  if (pace_ <= 0) return true;
  const double busyMs =
      (unitsAt(static_cast<double>(unconfirmedFrom_)) - unitsAt(movesDoneBy(now))) / pace_;
  const std::int64_t refusalActedOnAt =
      unconfirmedFrameAt_ + kQuestionFramePauseMs + motorReplyLateMs() + kRefusalActedOnMs;
  return static_cast<double>(now) + busyMs < static_cast<double>(refusalActedOnAt);
}

double MoveWriter::unitsWrittenFromTheSetOff() const {
  const std::size_t first = seeds_ + 1;
  if (written_ < first) return 0;
  return firstMoveUnits_ + unitsUpTo_[written_] - unitsUpTo_[first];
}

bool MoveWriter::couldHaveCarriedThemOutBy(std::int64_t at) const {
  const double pace = pace_ > 0 ? pace_ : boardPace_;
  if (pace <= 0 || firstFrameAt_ < 0) return true;
  const double reach = kFastestForThePace * pace * static_cast<double>(at - firstFrameAt_);
  return reach >= unitsWrittenFromTheSetOff();
}

void MoveWriter::confirmEachFrame(bool on) {
  if (confirmEachFrame_ && !on) {
    // The moves from here on have a pace of their own: it is measured again, and until an answer
    // has measured it every frame is still confirmed. The board holds no more than the frame the
    // last answer let go, so a question costs the carriage no more than the ramp's did, and a
    // limit switch it meets just after that answer is seen at the next frame, not once a run's
    // first frames are on the board (kFramesBeforeFirstQuestion: some 300 ms later).
    pace_ = 0;
    confirmUntilPaced_ = true;
  }
  confirmEachFrame_ = on;
}

double MoveWriter::unitsAt(double done) const {
  const double last = static_cast<double>(path_.size() - 1);
  done = std::clamp(done, 0.0, last);
  const std::size_t whole = static_cast<std::size_t>(std::floor(done));
  const double part = done - static_cast<double>(whole);
  return unitsUpTo_[whole] + (whole + 1 < path_.size() ? part * path_[whole + 1].units : 0);
}

double MoveWriter::doneAtUnits(double units) const {
  const auto after = std::upper_bound(unitsUpTo_.begin(), unitsUpTo_.end(), units);
  if (after == unitsUpTo_.end()) return static_cast<double>(path_.size() - 1);
  const std::size_t next = static_cast<std::size_t>(after - unitsUpTo_.begin());
  const double into = units - unitsUpTo_[next - 1];
  return static_cast<double>(next - 1) + (path_[next].units > 0 ? into / path_[next].units : 0);
}

double MoveWriter::movesDoneBy(std::int64_t at) const {
  const double seeds = static_cast<double>(seeds_);
  const double written = std::max(seeds, static_cast<double>(written_));
  if (seenAt_ < 0) return seeds;
  if (pace_ <= 0) return std::clamp(seenDone_, seeds, written);
  const double units = unitsAt(seenDone_) + pace_ * static_cast<double>(at - seenAt_);
  return std::clamp(doneAtUnits(std::min(units, unitsAt(written))), seeds, written);
}

double MoveWriter::unitsExpectedAt(std::int64_t at, double pace) const {
  return unitsExpectedFrom(unitsAt(seenDone_), at, pace);
}

double MoveWriter::unitsExpectedFrom(double units, std::int64_t at, double pace) const {
  if (seenAt_ < 0) return units;
  std::int64_t from = seenAt_;
  double onTheBoard = unitsAt(static_cast<double>(writtenAtSeen_));
  for (const auto& [writtenAt, written] : framesSinceSeen_) {
    if (writtenAt > at) break;
    if (writtenAt > from) {
      units = std::min(units + pace * static_cast<double>(writtenAt - from), onTheBoard);
      from = writtenAt;
    }
    onTheBoard = std::max(onTheBoard, unitsAt(static_cast<double>(written)));
  }
  return std::min(units + pace * static_cast<double>(at - from), onTheBoard);
}

double MoveWriter::movesAhead(std::int64_t at) const {
  return static_cast<double>(written_) - movesDoneBy(at);
}

double MoveWriter::msAhead(std::int64_t at) const {
  if (pace_ <= 0) return std::numeric_limits<double>::infinity();
  return (unitsAt(static_cast<double>(written_)) - unitsAt(movesDoneBy(at))) / pace_;
}

std::int64_t MoveWriter::answerWaitMs() const {
  if (sewState != 1) return kAnswerMs;
  const double covered = msAhead(tickCount()) - static_cast<double>(kQuestionFramePauseMs);
  if (!(covered < static_cast<double>(kAnswerWhileSewingMs))) return kAnswerWhileSewingMs;
  return std::max(kShortestAnswerWaitMs, static_cast<std::int64_t>(covered));
}

bool MoveWriter::ask() {
  ++questions_;
  const std::int64_t askedAt = tickCount();
  const bool fresh = askLimitSwitches(answerWaitMs());
  const std::int64_t at = positionTakenAt(askedAt);
  readWhatTheBoardSent();
  // The answer came after every refusal of the frames before the question.
  if (fresh) unconfirmedFrameAt_ = -1;
  if (linkFaultSince()) return fail(WriterFault::refused);
  // A stop asked while the board was asked ends the wait for its answer: the stop, not the
  // answer left out, is why the writing ends.
  if (!fresh) return fail(machineStopAsked() ? WriterFault::stopAsked : WriterFault::noAnswer);
  if (limitFlagsSet()) return fail(WriterFault::onLimitSwitch);
  return checkAnswer(at);
}

MoveWriter::PathPlace MoveWriter::placeOnPath(double x, double y, std::int64_t at,
                                              std::int64_t stoppedBy) const {
  // Where the moves run over themselves (tie-off passes, a pattern that goes back along a line),
  // the place the carriage gets to nearest the time it should be there by its pace: the pace of
  // these moves, or until it is measured the board's pace measured before (the units allow
  // for the speed letters); with neither, the first from the move last seen on. Such a place
  // is not used to measure the pace, which it would only confirm.
  const double pace = pace_ > 0 ? pace_ : boardPace_;
  const double expected = pace > 0 ? unitsExpectedAt(at, pace) : -1;
  PathPlace place;
  double leastNearAnEnd = -1;
  double pacedNearAnEnd = -1;
  double orEarlierNearAnEnd = -1;
  // Not after a frame of moves refused (or a record cut short that may have been its refusal),
  // nor a fault the writer met: the board may have dropped moves (the carriage then stands short
  // of where its pace would take it). Records cut short that can only be of frames written
  // after the last moves (a line chattering as the carriage goes on) drop none of them, and an
  // answer read among them is its own question's: one in doubt is not read until its doubt ends.
  const bool pacedFromAReading = pace > 0 && seenKnown_ && seenAt_ >= 0 && stoppedBy >= seenAt_ &&
                                 stoppedBy - seenAt_ <= kPaceHoldsMs && !linkFaultSince() &&
                                 (fault_ == WriterFault::none || fault_ == WriterFault::stopAsked);
  const double expectedStopped = pacedFromAReading ? unitsExpectedAt(stoppedBy, pace) : -1;
  // The place the carriage may have got no further than: by the pace from the earliest place
  // the last reading may be (where the passes run over themselves, the place the pace gave it
  // may be a pass or two on), less what the pace may be out by (the board's pace measured
  // before this run places it less closely than the run's own). A carriage placed further on
  // than it got would have a pass left out.
  const double paceDoubt = pace * (pace_ > 0 ? kRanOnBeyondItsPaceMs : kBehindTheBoardsPaceMs);
  const double surelyGotTo =
      pacedFromAReading ? unitsExpectedFrom(unitsAt(seenLeast_), stoppedBy, pace) - paceDoubt
                        : -1;
  // Nearer the place the pace gives than `paced`, where the readings skip across the passes.
  const auto pacedNearer = [&](double done, double paced, double least) {
    return !readingsFollowThePasses(least, pace) &&
           std::fabs(unitsAt(done) - expectedStopped) <
               std::fabs(unitsAt(paced) - expectedStopped);
  };
  // Along the path from the start of the first move looked at: to the start of move k, and to
  // the earliest place.
  double countsToTheMove = 0;
  double countsToTheEarliest = -1;
  for (std::size_t k = seenIndex_; k <= written_ && k < path_.size(); ++k) {
    const Move& m = path_[k];
    const double length = moveCounts(m.fromX, m.fromY, m.toX, m.toY);
    countsToTheMove += length;
    const PlaceOnMove foot = placeOnTheMove(m.fromX, m.fromY, m.toX, m.toY, x, y);
    if (!foot.near) continue;
    const double done = k == 0 ? 0 : static_cast<double>(k - 1) + foot.along;
    const double counts = countsToTheMove - (1 - foot.along) * length;
    if (place.earliest < 0) {
      place.earliest = done;
      countsToTheEarliest = counts;
    } else if (done - place.earliest > kSamePlaceMoves ||
               counts - countsToTheEarliest > samePlaceCounts()) {
      place.ambiguous = true;
    }
    if (notBehindTheLastReading(k, done)) {
      // A place at a move's end only within the tolerance beyond it is the least only where
      // the reading lies on no later move (the carriage got past that end onto the next one).
      const bool loose = onlyNearAnEnd(m.fromX, m.fromY, m.toX, m.toY, foot, x, y);
      double& least = loose ? leastNearAnEnd : place.least;
      if (least < 0) least = done;
      double& paced = loose ? pacedNearAnEnd : place.paced;
      if (paced < 0 || (pacedFromAReading && pacedNearer(done, paced, least))) paced = done;
      double& orEarlier = loose ? orEarlierNearAnEnd : place.pacedOrEarlier;
      if (orEarlier < 0 && pacedFromAReading && unitsAt(done) >= surelyGotTo) {
        orEarlier = done;
      }
    }
    if (place.done < 0 || (expected >= 0 && std::fabs(unitsAt(done) - expected) <
                                                 std::fabs(unitsAt(place.done) - expected))) {
      place.done = done;
    }
  }
  // A reading behind the last one everywhere (which a carriage going on along its moves does not
  // give): the earliest place it may be.
  place.behind = place.least < 0 && leastNearAnEnd < 0;
  if (place.least < 0) place.least = leastNearAnEnd >= 0 ? leastNearAnEnd : place.earliest;
  if (place.paced < 0) place.paced = pacedNearAnEnd >= 0 ? pacedNearAnEnd : place.least;
  if (place.pacedOrEarlier < 0) place.pacedOrEarlier = orEarlierNearAnEnd;
  if (place.pacedOrEarlier < 0 || place.pacedOrEarlier > place.paced) {
    place.pacedOrEarlier = place.paced;
  }
  return place;
}

bool MoveWriter::readingsFollowThePasses(double least, double pace) const {
  if (readingGapMs_ <= 0) return false;
  const std::size_t k =
      std::min(static_cast<std::size_t>(std::floor(std::max(least, 0.0))) + 1, path_.size() - 1);
  return path_[k].units >= kReadingsThatFollowAPass * pace * static_cast<double>(readingGapMs_);
}

bool MoveWriter::notBehindTheLastReading(std::size_t k, double done) const {
  if (done >= seenLeast_) return true;
  // Behind it on the move it lay on: by no more than the counters' rounding.
  if (k == 0 || static_cast<double>(k) < seenLeast_) return false;
  const Move& m = path_[k];
  const double counts = std::max(std::fabs(m.toX - m.fromX), std::fabs(m.toY - m.fromY));
  return (seenLeast_ - done) * counts <= kReadingRoundingCounts;
}

bool MoveWriter::wentBackAlongTheMoves(const PathPlace& place) const {
  return seenKnown_ && place.behind && !place.ambiguous && !seenAmbiguous_;
}

std::int32_t MoveWriter::stitchOfPlace(double done) const {
  // On a move, or at its end: that move's stitch.
  const std::size_t on = std::min(static_cast<std::size_t>(std::ceil(done)), written_);
  for (std::size_t k = on + 1; k-- > 0;) {
    if (path_[k].stitch != 0) return path_[k].stitch;
  }
  return 0;
}

std::int32_t MoveWriter::stitchAt(double x, double y, std::int64_t at) const {
  const PathPlace place = placeOnPath(x, y, at);
  if (place.done < 0) return 0;
  // Two passes through the place that the pace sets no further apart than it may be out by (a
  // seam that turns back a few counts past where the carriage stands): which of them the
  // carriage got to is not known, and the earlier is taken. The resume then sews over again the
  // little it may have sewn since, rather than go on past the turn and leave the rest of the
  // stitch before it unsewn.
  const double pace = pace_ > 0 ? pace_ : boardPace_;
  const bool earlierPassAsLikely = place.least >= 0 && place.least < place.done && pace > 0 &&
                                   unitsAt(place.done) - unitsAt(place.least) <=
                                       pace * kRanOnBeyondItsPaceMs;
  return stitchOfPlace(earlierPassAsLikely ? place.least : place.done);
}

bool MoveWriter::placeAt(std::int64_t at, double x1, double y1, std::int64_t t1, double x2,
                         double y2, std::int64_t t2, TimedPlace& place) const {
  const double done1 = placeOnPath(x1, y1, t1).done, done2 = placeOnPath(x2, y2, t2).done;
  if (done1 < 0 || done2 < 0 || t2 <= t1) return false;
  const double units1 = unitsAt(done1), units2 = unitsAt(done2);
  if (units2 <= units1) return false;
  const double perMs = (units2 - units1) / static_cast<double>(t2 - t1);
  place = placeOf(doneAtUnits(std::max(0.0, units1 - perMs * static_cast<double>(t1 - at))));
  return true;
}

bool MoveWriter::placeByItsPace(std::int64_t at, double x, double y, std::int64_t standingAt,
                                TimedPlace& place) const {
  // Until the pace of these moves is measured, the board's measured before. Where the moves run
  // over themselves (a knot's passes) the carriage stands on the first of them at or after where
  // it was last seen.
  const PathPlace stands = placeOnPath(x, y, standingAt);
  const double pace = pace_ > 0 ? pace_ : boardPace_;
  if (seenAt_ < 0 || pace <= 0 || stands.done < 0) return false;
  const double standsDone = stands.ambiguous ? stands.least : stands.done;
  const double units =
      !seenKnown_        ? unitsBeforeAnyAnswer(at, pace)
      : at >= seenAt_    ? unitsExpectedAt(at, pace)
                         : unitsAt(seenDone_) - pace * static_cast<double>(seenAt_ - at);
  const double done = doneAtUnits(std::max(0.0, units));
  if (unitsAt(standsDone) - unitsAt(done) <= pace * kRanOnBeyondItsPaceMs) return false;
  // The pace does not hold through the turns of such moves, and which pass the head went off on
  // is not known: it went off no earlier than where the carriage was last seen, and the resume
  // sews on from there, over again what it sewed since rather than leave a pass out.
  place = placeOf(stands.ambiguous ? std::min(done, seenLeast_) : done);
  return true;
}

double MoveWriter::unitsBeforeAnyAnswer(std::int64_t at, double pace) const {
  // Restarted along stitches, the carriage sets off from part way along them, not from their
  // end where seenDone_ stands, and carries out the first move from there at that move's speed
  // (a resume's ramp: the rest of the stitch it stood on, slower than the stitch's own speed).
  const double setOff = unitsAt(setOffDone_);
  const std::size_t first = seeds_ + 1;
  if (at < seenAt_ || first >= path_.size()) return setOff;
  if (firstMoveUnits_ <= 0) return unitsExpectedFrom(setOff, at, pace);
  // The pace counts from as far before the first move's end as that move takes from the place
  // the carriage set off from; short of that end, the carriage is as far along the moves from
  // there to it as the share of that time gone.
  const double firstEnd = unitsUpTo_[first];
  const double start = firstEnd - firstMoveUnits_;
  const double units = unitsExpectedFrom(start, at, pace);
  if (units >= firstEnd) return units;
  const double share = std::max(0.0, units - start) / firstMoveUnits_;
  return setOff + share * (firstEnd - setOff);
}

MoveWriter::TimedPlace MoveWriter::placeOf(double done) const {
  const std::size_t whole = static_cast<std::size_t>(std::floor(done));
  const double part = done - static_cast<double>(whole);
  const Move& m = whole + 1 < path_.size() ? path_[whole + 1] : path_.back();
  const double along = whole + 1 < path_.size() ? part : 1.0;
  TimedPlace place;
  place.x = roundHalfEven(m.fromX + along * (m.toX - m.fromX));
  place.y = roundHalfEven(m.fromY + along * (m.toY - m.fromY));
  place.stitch = stitchOfPlace(done);
  return place;
}

bool MoveWriter::carriedOutEveryMove(double x, double y, std::int64_t at,
                                     std::int64_t stoppedBy) const {
  if (written_ == 0 || movesWaiting() > 0) return false;
  return placeOnPath(x, y, at, stoppedBy).paced >= static_cast<double>(written_) ||
         atTheLastMovesEndAlone(x, y);
}

bool MoveWriter::atTheLastMovesEndAlone(double x, double y) const {
  const Move& last = path_[written_];
  if (!withinACountOf(last.toX, last.toY, last.toX, last.toY, x, y)) return false;
  const bool exactlyAtTheEnd = x == last.toX && y == last.toY;
  // The moves before the last one from where the carriage was last seen (the start of the
  // moves, a point, first), each whole. A place where the carriage stood (a move of no length)
  // reads there exactly: a carriage read exactly at the end of a last move a count long has
  // left it.
  for (std::size_t k = seenIndex_; k < written_; ++k) {
    const Move& m = path_[k];
    const bool aPlaceLeft = m.fromX == m.toX && m.fromY == m.toY && (x != m.toX || y != m.toY);
    if (exactlyAtTheEnd && aPlaceLeft) continue;
    if (withinACountOf(m.fromX, m.fromY, m.toX, m.toY, x, y)) return false;
  }
  return true;
}

bool MoveWriter::seenOnItsLastMove() const {
  return seenKnown_ && written_ > 0 && movesWaiting() == 0 &&
         seenLeast_ > static_cast<double>(written_ - 1);
}

int MoveWriter::moveAfter(std::size_t from, double x, double y, std::int64_t at,
                          std::int64_t stoppedBy) const {
  const double done = placeOnPath(x, y, at, stoppedBy).pacedOrEarlier;
  if (done <= static_cast<double>(from)) return 0;
  return static_cast<int>(std::ceil(done - static_cast<double>(from)));
}

void MoveWriter::noteSeen(const PathPlace& place, double x, double y, std::int64_t at) {
  seenDone_ = place.done;
  seenAmbiguous_ = place.ambiguous;
  seenLeast_ = place.least;
  writtenAtSeen_ = written_;
  // The next answers are looked for from the earliest place this one may be: where the pace
  // took a later pass, the carriage may yet be on an earlier one (slower than the pace said).
  const double from = std::min(place.ambiguous ? place.earliest : place.done, place.least);
  seenIndex_ = from <= 0 ? 0 : static_cast<std::size_t>(std::floor(from)) + 1;
  seenIndex_ = std::min(seenIndex_, written_);
  readingGapMs_ = seenAt_ >= 0 && at > seenAt_ ? at - seenAt_ : 0;
  seenAt_ = at;
  seenX_ = x;
  seenY_ = y;
  seenKnown_ = true;
  const auto since = std::find_if(framesSinceSeen_.begin(), framesSinceSeen_.end(),
                                  [at](const auto& frame) { return frame.first > at; });
  framesSinceSeen_.erase(framesSinceSeen_.begin(), since);
}

bool MoveWriter::checkAnswer(std::int64_t at) {
  readingToldAt_ = tickCount();
  double x = 0, y = 0;
  if (!lastMotorPosition(x, y)) return fail(WriterFault::noAnswer);
  const PathPlace place = placeOnPath(x, y, at);
  const double done = place.done;
  if (done < 0 || wentBackAlongTheMoves(place)) return fail(WriterFault::offThePath);
  const Move& target = path_[written_];
  const bool movesLeft = x != target.toX || y != target.toY;
  const bool whereItStood = standingKnown_ && x == standingX_ && y == standingY_;
  // Moves that end where the carriage stood, found there at the first answer and again at this
  // one, sooner after the first frame than the carriage could have gone out along them and
  // back: it never set off. The board refused the frame and its refusal was lost on the cable;
  // the next frame would set it sewing on from there, none of the first one's moves made (a
  // seam begun without its START tie-off).
  if (std::exchange(backWhereItStood_, false) && whereItStood &&
      at - seenAt_ >= kStandingAnswersMs && !couldHaveCarriedThemOutBy(at)) {
    return fail(WriterFault::dropped);
  }
  const bool sameCounters = seenKnown_ && x == seenX_ && y == seenY_ && movesLeft &&
                            at - seenAt_ >= kStandingAnswersMs;
  // Where the path runs over itself the carriage may have come round to the same place: a third
  // answer, asked at once, tells.
  if (sameCounters && (standingSeenOnce_ || !(place.ambiguous || seenAmbiguous_))) {
    return fail(WriterFault::dropped);
  }
  standingSeenOnce_ = sameCounters;
  const double seeds = static_cast<double>(seeds_);
  const double doneNow = std::max(done, seeds);
  const double doneBefore = std::max(seenDone_, seeds);
  // Less far than its pace says since the last answer, or further behind the place its pace
  // gives than a carriage carrying out its moves is found: the carriage may stand short of moves
  // the board dropped (a limit switch that cleared again). It is asked again before anything
  // more is written, and the next answer tells: the frame would set it going from there.
  const bool ambiguous = place.ambiguous || seenAmbiguous_;
  const bool judged = movesLeft && !ambiguous;
  // That next answer is judged from the answer before the one that found it short, at the pace
  // measured then: a frame written between the two may already have set it going again from
  // where it stood, and from there it may go on at about its pace, as far along the path as the
  // moves after the dropped ones lie.
  if (judged && shortFromAt_ >= 0 && lagging(doneNow, shortFromDone_, shortFromAt_, at)) {
    return fail(WriterFault::dropped);
  }
  const bool shortOfItsPace =
      judged && (lagging(doneNow, doneBefore, seenAt_, at) || behindItsPace(doneNow, at));
  recheck_ = sameCounters || shortOfItsPace;
  shortFromAt_ = shortOfItsPace ? seenAt_ : -1;
  shortFromDone_ = doneBefore;
  // A carriage that may have stood meanwhile tells no pace.
  if (!ambiguous && !shortOfItsPace) {
    measurePace(doneNow, doneBefore, unitsAt(doneNow) - unitsAt(doneBefore), at);
  }
  if (done > seeds) confirmUntilMoving_ = false;
  // The run's first answer finds the carriage where it was read before the first frame: the
  // board may have refused that frame with its refusal record lost on the cable, and will carry
  // out none of it. It is asked again before the next frame goes: at the same counters then, the
  // carriage is not carrying out the moves (the next frame would set it sewing on from there,
  // none of the first one's stitches made). So with moves that come back to where it stood:
  // the pace tells whether it went out along them and back meanwhile.
  if (!seenKnown_ && whereItStood && (movesLeft || unitsWrittenFromTheSetOff() > 0)) {
    recheck_ = true;
    backWhereItStood_ = !movesLeft;
  }
  noteSeen(place, x, y, at);
  return true;
}

bool MoveWriter::lagging(double doneNow, double doneBefore, std::int64_t since,
                         std::int64_t at) const {
  if (since < 0 || pace_ <= 0 || at - since < kPaceSampleMs) return false;
  // No further than the moves written reach.
  const double paced = std::min(pace_ * static_cast<double>(at - since),
                                unitsAt(static_cast<double>(written_)) - unitsAt(doneBefore));
  return unitsAt(doneNow) - unitsAt(doneBefore) < kLaggingShare * paced;
}

bool MoveWriter::behindItsPace(double doneNow, std::int64_t at) const {
  const bool measured = pace_ > 0;
  const double pace = measured ? pace_ : boardPace_;
  if (!seenKnown_ || pace <= 0) return false;
  // Only where the moves on the board outlast the question: a carriage near their end may only
  // have waited for a frame that reached the board later than it was written, and a question
  // then would have it stand.
  const double units = unitsAt(doneNow);
  if (unitsAt(static_cast<double>(written_)) - units < kQuestionCoverMs * pace) return false;
  return unitsExpectedAt(at, pace) - units >
         (measured ? kBehindItsPaceMs : kBehindTheBoardsPaceMs) * pace;
}

bool MoveWriter::carriageSeen(double x, double y, std::int64_t at) {
  readingToldAt_ = tickCount();
  const PathPlace place = placeOnPath(x, y, at < 0 ? tickCount() : at);
  if (place.done < 0) return fail(WriterFault::offThePath);
  if (at >= 0 && wentBackAlongTheMoves(place)) return fail(WriterFault::offThePath);
  // When the board took it is not known (an answer was lost before it, so each may answer the
  // question before): it tells no pace. The board answers in order, though, so the carriage
  // got at least as far as the first place at or after the last reading where this one lies:
  // tie-off passes followed that way are not taken for passes still to sew.
  if (at < 0) {
    seenLeast_ = std::max(seenLeast_, place.least);
    return true;
  }
  const double seeds = static_cast<double>(seeds_);
  const bool movesLeft = x != targetX() || y != targetY();
  const bool lags = movesLeft && !(place.ambiguous || seenAmbiguous_) &&
                    lagging(std::max(place.done, seeds), std::max(seenDone_, seeds), seenAt_, at);
  // Behind its pace at two readings in a row (or after an answer the writer was to ask again
  // after): the carriage is not carrying out the moves written.
  if (lags && recheck_) return fail(WriterFault::dropped);
  recheck_ = lags;
  shortFromAt_ = -1;
  noteSeen(place, x, y, at);
  return true;
}

void MoveWriter::seeTheAnswersReadLate(std::int64_t before) {
  // Those read before the writer was last told of a reading were told already, or were
  // passed over for a later one: each is placed from the one before.
  for (const TimedReading& answer :
       motorPositionsAnsweredBetween(readingToldAt_, seenAt_, before)) {
    const PathPlace place = placeOnPath(answer.x, answer.y, answer.at);
    if (place.done < 0) continue;
    const double least = std::max(seenLeast_, place.least);
    noteSeen(place, answer.x, answer.y, answer.at);
    seenLeast_ = least;
  }
}

void MoveWriter::measurePace(double doneNow, double doneBefore, double unitsGone,
                             std::int64_t at) {
  if (seenAt_ < 0 || at - seenAt_ < kPaceSampleMs || doneNow <= doneBefore) return;
  // A run of moves that began along earlier ones: the first move after them goes on from
  // wherever the carriage stood on them (the rest of the stitch it stood on), so that its time
  // is not known from the moves; the pace is measured once the carriage was seen past it.
  if (seeds_ > 0 && doneBefore < static_cast<double>(seeds_) + 1) return;
  const double measured = unitsGone / static_cast<double>(at - seenAt_);
  // Short of the moves that were on the board at the last answer, the carriage had moves
  // ahead all the time between the two answers: the pace is what it made. Past them it may
  // have waited for a frame meanwhile, so it was at least as fast as that.
  const bool keptBusy =
      doneNow + kMovesAheadToMeasure < static_cast<double>(writtenAtSeen_);
  pace_ = keptBusy || pace_ <= 0 ? measured : std::max(pace_, measured);
  boardPace_ = pace_;
}

}  // namespace farnolia
