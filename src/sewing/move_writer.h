#pragma once

// Every frame of moves the sewing run writes goes through one writer: the stitches of the
// loop, the resume ramp, the tie-off passes and the jogs. It writes three moves a frame and
// checks every answer of the board:
//   - after each frame it reads what the board sent: a refusal record, or a record cut short
//     on the cable (which cannot be told from a refusal), stops the writing;
//   - it asks the board for its limit switches and the carriage's position, and checks the
//     answer: a switch set, a carriage off the moves written (beyond the arrival tolerance) or
//     gone back along them from where the answer before found it (taken off them towards a
//     later move, while still near a stitch it sewed), or one standing at the same counters at
//     two answers while moves beyond it were written (the board dropped them, as it does at a
//     limit switch that has cleared again) stops it, and so does a question left unanswered;
//     an answer that finds the carriage further behind the place its pace gives than a
//     carriage carrying out its moves is found is followed by another before the next frame,
//     which would set it going again from where it stands, and that one is judged from the
//     answer before (a frame written meanwhile may have set it going again already);
//   - it asks only while the moves already on the board keep the carriage busy for longer than
//     the question and the next frame take, so that the carriage never waits for a question
//     while the head sews. How long the moves ahead last is measured from the answers (the
//     stitches the carriage got through between two of them), not assumed;
//   - whatever the pace is believed to be, two questions reach the board at most 975 ms apart
//     (the first counted from the first frame of a run of moves), so that a limit switch, a
//     carriage off its path or moves the board dropped are seen within a second of head-on
//     time; where the moves alone keep no question due, the one that must come is asked at
//     the last frame before the time is up;
//   - no frame goes on the board after one that may yet be refused when the carriage would get
//     there first: at a run's start and through a resume ramp every frame is confirmed (a
//     question's answer comes after the refusal of any frame written before it), after the ramp
//     until an answer has measured the pace of the moves that follow it, and while the
//     board's replies come late a refusal comes as late, so a frame no question has followed
//     is confirmed before the next unless the moves before it outlast its refusal;
//   - in the wait for the last moves written, every reading of the carriage is checked as an
//     answer is (carriageSeen), so that a carriage off the moves, or one far behind them (the
//     board dropped moves and carries out a later one from where it stood), is not waited for.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace farnolia {

// How a wait for the carriage ended (sewing/sewing_start.h).
enum class CarriageWait;

// Why the writer stopped writing.
enum class WriterFault {
  none,
  stopAsked,      // a stop key, a fault of the link or a close asked the machine to stop
  refused,        // the board refused a frame, or a record came cut short
  onLimitSwitch,  // the answer shows a limit switch set
  noAnswer,       // a question was left unanswered
  offThePath,     // the carriage was not on the moves written
  dropped,        // the carriage stood short of the moves written: the board dropped them
};

class MoveWriter {
 public:
  // A new run of moves: the carriage stands at (x, y) in motor counts (on stitch `stitch` of the
  // table, 0 for none), the board holds none of its moves, and what the board refused or cut
  // short before now is no concern of the writer.
  void restart(double x, double y, std::int32_t stitch = 0);
  // A new run of moves with the carriage somewhere along the table's stitches first..last: the
  // moves of an earlier step may still be under way there.
  void restartAlong(std::int32_t first, std::int32_t last);
  // Nothing is under way: the next run of moves starts with a restart.
  void close() { open_ = false; }
  bool open() const { return open_; }

  // Queues a move to (x, y) (rounded to whole counts), the end of stitch `stitch` (0: not a
  // stitch of the table); once three wait, they are written as one frame after the checks.
  // False when a fault stopped the writing: the moves not yet written are dropped, and nothing
  // more is written until a restart.
  bool move(double x, double y, const std::string& sewLetter, const std::string& machineLetter,
            std::int32_t stitch = 0);
  // Writes the moves that wait (after the checks); false on a fault.
  bool flush();
  // Asks the board before every frame but the first: its answer comes after the refusal of any
  // frame written before (the board answers in order), so that no frame goes after one the
  // board refused, however late the refusal. For slow moves, which cover the questions (the
  // resume's ramp); a new restart ends it. Turned off, every frame is still confirmed until an
  // answer has measured the pace of the moves that follow.
  void confirmEachFrame(bool on);

  WriterFault fault() const { return fault_; }
  // The board's refusal records counted at the restart: one counted beyond it belongs to a
  // frame of this run of moves.
  std::uint32_t refusalsAtStart() const { return refusalsAtStart_; }
  // Moves queued and not yet written.
  std::int32_t movesWaiting() const;
  // The last stitch of the table whose move was written (0 for none).
  std::int32_t lastStitchWritten() const;
  // The stitch of the table the carriage was last seen on (0 for none).
  std::int32_t stitchLastSeenOn() const;
  // The stitch of the table (x, y) lies on, at its end or part way, among the moves from the one
  // the carriage was last seen on to the last written, with the carriage there at `at`: where
  // the moves run over themselves, the pass it got to by then at its pace, or the earlier of two
  // the pace cannot tell apart (0 when it lies on none of them).
  std::int32_t stitchAt(double x, double y, std::int64_t at) const;
  // Where the moves run over themselves (an END tie-off's passes back and forth along one line),
  // a place the carriage stands at lies on several of them. For the knot, the three calls below
  // go by where the carriage was last seen: it never goes back along its moves, so it stands no
  // earlier than there, and they take the earliest of those places at or after that one. A pass
  // it may not have finished is sewn again rather than left out. Only whether the knot was
  // made goes by the pace too, where a reading came shortly before the STOP that stood the
  // carriage (stoppedBy: when the stop's first STOP went out, -1 not known) and the readings
  // came too few a pass to follow the passes: the passes of a knot over one short stitch come
  // back to the same place every other pass, readings some 50 ms apart lose count of them, and
  // a stop that came as the last of them ended would otherwise be taken for one two passes
  // before, and those passes sewn again over the knot made.
  //
  // Whether the carriage standing at (x, y) at `at` (after a stop) had carried out every move
  // written, none waiting: at the end of the last one, and on no earlier pass through that place
  // (tie-off passes end where they began).
  bool carriedOutEveryMove(double x, double y, std::int64_t at, std::int64_t stoppedBy = -1) const;
  // Whether the last reading the writer was told of placed the carriage on the last move
  // written, none waiting, and on no earlier pass through that place.
  bool seenOnItsLastMove() const;
  // Moves queued or written since the restart.
  std::size_t movesSoFar() const { return path_.size() - 1; }
  // Whether a move was queued since the restart, the stitches it was restarted along not
  // counted: once the moves are done, the carriage stands at the last one's end (targetX/Y).
  bool movedSinceTheRestart() const { return path_.size() - 1 > seeds_; }
  // Which of the moves written after the first `from` the carriage standing at (x, y) at `at`
  // is on, at its end or part way (1: the first of them; where they run over themselves, the
  // earliest it may be on, or, when a STOP stood it at `stoppedBy`, the one the pace surely
  // took it to: PathPlace::pacedOrEarlier); 0 when it is on none of them.
  int moveAfter(std::size_t from, double x, double y, std::int64_t at,
                std::int64_t stoppedBy = -1) const;
  // Where the last move written or queued goes.
  double targetX() const;
  double targetY() const;
  // Whether the moves not yet seen done pass through that target before the last of them ends
  // there (tie-off passes back and forth, a path that retraces itself): then one reading of the
  // carriage at the target does not tell that it got through them.
  bool targetPassedThroughFirst() const;
  // A reading of the carriage at (x, y) that the board took at `at` (-1: not known), while the
  // moves written are carried out and no more are written (the wait for a section's last
  // moves). Checked as an answer is, and where it lies on the moves it is where the carriage
  // was last seen. False, with the fault, when it lies off them or behind the reading before
  // (a reading whose time is known), or when the carriage went less than half the way its pace
  // gives at two readings in a row: the board dropped moves (at a limit switch that cleared
  // again) and carries out a later one, slower, from where it stood.
  bool carriageSeen(double x, double y, std::int64_t at);
  // After a stop at `before`: the answers to the questions asked before it that came too late
  // for anyone to wait for them (read since by a later question's wait), each where the carriage
  // was at its question's time. The board answers in order and the carriage never goes back
  // along its moves, so where it stands lies no earlier on them than the last of these: where
  // the moves run over themselves (a knot's passes back over the section's last stitches), a
  // place behind that answer on a stitch lies on a pass. Told as readings are, except that
  // none of them is a fault now (the stop is made) or sets the carriage back.
  void seeTheAnswersReadLate(std::int64_t before);
  // Where on the moves written the carriage was at `at`, from two readings that found it going
  // on along them, at (x1, y1) taken at t1 and at (x2, y2) taken later at t2: the board carries
  // its moves out at a steady pace in its units, which the two readings measure. `at` may lie
  // before t1. Rounded to whole counts, with the stitch of the move it lies on (as stitchAt).
  // False when a reading lies on none of the moves or they show the carriage not going on.
  struct TimedPlace {
    double x = 0, y = 0;
    std::int32_t stitch = 0;
  };
  bool placeAt(std::int64_t at, double x1, double y1, std::int64_t t1, double x2, double y2,
               std::int64_t t2, TimedPlace& place) const;
  // Where these moves' pace put the carriage at `at`, on from where it was last seen (before
  // any answer of this run, from where it stood as the writer began), when that
  // lies clearly short of (x, y), where it stands as read at `standingAt` (by more than a
  // STOP's frame before `at` accounts for): the place a SEW OFF at `at` ended the seam when no
  // answer tells it (until these moves' pace is measured, at the board's pace measured
  // before). False when the carriage stands no further along than that, no pace is measured,
  // or (x, y) lies on none of the moves. Where it lies on several (a knot's passes, whose turns
  // the pace does not hold through), the place is where the carriage was last seen: the
  // earliest the head may have gone off, so that no pass is left out.
  bool placeByItsPace(std::int64_t at, double x, double y, std::int64_t standingAt,
                      TimedPlace& place) const;
  // Questions asked since the restart (what the benchmarks report).
  int questionsAsked() const { return questions_; }

 private:
  struct Move {
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
    std::int32_t stitch = 0;
    double units = 0;  // its time in the board's units (moveUnits)
  };

  void begin();
  // Where the carriage stood on the moves as the writer began (setOffDone_).
  double setOffPlace() const;
  void append(const Move& move);
  // The units of the moves up to a place on the path (moves done, fractional), and back.
  double unitsAt(double done) const;
  double doneAtUnits(double units) const;
  bool fail(WriterFault fault);
  bool writeFrame();
  bool readyForFrame();
  bool linkFaultSince() const;
  void readWhatTheBoardSent();
  bool questionDue() const;
  // Before this run's pace is measured: whether the moves on the board outlast a question at the
  // board's pace measured before, from where it places the carriage now.
  bool movesOutlastAQuestionAtTheBoardsPace(std::int64_t now) const;
  bool refusalMayComeTooLate(std::int64_t now) const;
  // The units of the moves of this run written so far, from where the carriage set off.
  double unitsWrittenFromTheSetOff() const;
  // Whether the carriage, at its fastest for the pace measured (or none measured), could have
  // carried out every move written between the first frame and `at`.
  bool couldHaveCarriedThemOutBy(std::int64_t at) const;
  std::int64_t answerWaitMs() const;
  bool ask();
  bool checkAnswer(std::int64_t at);
  // Whether the carriage, seen at doneNow at `at`, went less than kLaggingShare of the way its
  // pace gives since it was seen at doneBefore at `since` (no further than the moves written
  // reach).
  bool lagging(double doneNow, double doneBefore, std::int64_t since, std::int64_t at) const;
  // Whether the carriage, seen at doneNow at `at`, is further behind the place the pace of these
  // moves gives (from the last answer, with the frames written since) than a carriage carrying
  // them out is found: kBehindItsPaceMs, or before their pace is measured, kBehindTheBoardsPaceMs
  // behind the board's pace measured before. Only with moves ahead of it that outlast a question.
  bool behindItsPace(double doneNow, std::int64_t at) const;
  void measurePace(double doneNow, double doneBefore, double unitsGone, std::int64_t at);
  double movesDoneBy(std::int64_t at) const;
  // Where the carriage should be at `at`, in units along the moves: on from where it was last
  // seen at `pace`, waiting at the end of the moves on the board for the next frame when it
  // got there.
  double unitsExpectedAt(std::int64_t at, double pace) const;
  // The same, on from `units` along the moves rather than from where it was last seen.
  double unitsExpectedFrom(double units, std::int64_t at, double pace) const;
  // Where the pace puts the carriage at `at`, in units along the moves, while no answer of this
  // run has placed it: on from where it stood as the writer began (setOffDone_).
  double unitsBeforeAnyAnswer(std::int64_t at, double pace) const;
  double movesAhead(std::int64_t at) const;
  double msAhead(std::int64_t at) const;
  // Where along the moves the carriage is: the place its pace points at (done, -1: on none of
  // them), the first of the places from the move it was last seen on (earliest), and the first
  // at or after where it was last seen (least: the earliest it may be, given that it never goes
  // back along its moves; a move's end counts for it only within the board's rounding, unless
  // the reading lies on no later move: a few counts beyond it the carriage has gone on).
  struct PathPlace {
    double done = -1;
    double earliest = -1;
    double least = -1;
    // Of the places at or after least, the one the pace from the last reading puts the carriage
    // at when a STOP stood it at stoppedBy (least when no such reading tells).
    double paced = -1;
    // Of the places at or after least, the earliest not short of where the pace from the
    // earliest place of the last reading puts the carriage at stoppedBy, less what the pace may
    // be out by; never past paced (paced where no such reading tells): where the carriage surely
    // got. A carriage slower than its pace (setting off from standing, a stop just after a turn)
    // may stand there, and a place any further on would leave a pass out.
    double pacedOrEarlier = -1;
    bool ambiguous = false;
    // Behind the last reading on every move it lies on (least is then the earliest place).
    bool behind = false;
  };
  PathPlace placeOnPath(double x, double y, std::int64_t at, std::int64_t stoppedBy = -1) const;
  // The stitch of the move a place on the path lies on (a tie-off pass counts as the stitch it
  // follows).
  std::int32_t stitchOfPlace(double done) const;
  // The place `done` moves along the path, with its stitch.
  TimedPlace placeOf(double done) const;
  // Whether (x, y) is where the last move ends (within a count, as the board rounds) and on none
  // of the moves before it from where the carriage was last seen: a last move shorter than the
  // arrival tolerance (the few counts left of a knot's pass) has its start near its end too,
  // where the place alone, taken within the tolerance, cannot tell them apart.
  bool atTheLastMovesEndAlone(double x, double y) const;
  // Whether `done`, a place on move k, lies at or after the least place of the last reading (no
  // further behind it on its move than the counters' rounding).
  bool notBehindTheLastReading(std::size_t k, double done) const;
  // Whether a reading at `place` went back along moves that do not run over themselves (behind
  // the last reading by more than the counters' rounding): a carriage carrying out its moves
  // never does, one taken off them does while it is still within the arrival tolerance of a
  // stitch it sewed (the board dropped its moves at a limit switch, and a later move carried
  // out from there runs back across the seam).
  bool wentBackAlongTheMoves(const PathPlace& place) const;
  // Whether the last two readings came close enough together, at `pace`, for readings to follow
  // the passes back and forth over one place, the one `least` lies on (kReadingsThatFollowAPass).
  bool readingsFollowThePasses(double least, double pace) const;
  void noteSeen(const PathPlace& place, double x, double y, std::int64_t at);

  bool open_ = false;
  WriterFault fault_ = WriterFault::none;
  std::vector<Move> path_;     // path_[0]: where the carriage stood; then every move
  std::vector<double> unitsUpTo_;  // the units of path_[1 .. k]
  std::size_t seeds_ = 0;      // moves before the restart that may still be under way
  std::size_t written_ = 0;    // path_[1 .. written_] are on the board
  std::uint32_t refusalsAtStart_ = 0;
  std::uint32_t cutShortAtStart_ = 0;
  int framesWritten_ = 0;
  bool confirmEachFrame_ = false;
  int questions_ = 0;
  // Moves done at the last answer, when the board took it and where, and the pace since the one
  // before (the board's units a millisecond; 0 until measured). seenAmbiguous_: the place lay
  // on a path that runs over itself there; writtenAtSeen_: the moves written by then.
  double seenDone_ = 0;
  std::size_t seenIndex_ = 0;
  std::int64_t seenAt_ = -1;
  // How long before the last answer or reading the one before it came (0: none).
  std::int64_t readingGapMs_ = 0;
  bool seenAmbiguous_ = false;
  std::size_t writtenAtSeen_ = 0;
  // The earliest place the carriage may have been at the last answer or reading, whatever the
  // pace says: the first place at or after the one before where that reading lies.
  double seenLeast_ = 0;
  // When the writer was last told of a reading (an answer of its own or one of the wait's), or
  // restarted: the answers read before then are no news to it.
  std::int64_t readingToldAt_ = -1;
  // When the frames since were written, and the moves on the board after each.
  std::vector<std::pair<std::int64_t, std::size_t>> framesSinceSeen_;
  // When the writer last came to write a frame, and how long the frame before took.
  std::int64_t lastFrameAt_ = -1;
  std::int64_t frameMs_ = 0;
  // Until an answer shows the carriage on this run's moves, every frame is confirmed.
  bool confirmUntilMoving_ = true;
  // After frames that were each confirmed (a resume ramp), every frame is confirmed until an
  // answer has measured the pace of the moves after them.
  bool confirmUntilPaced_ = false;
  // The last frame written, when no question has followed it yet: when the board took it (-1:
  // none such) and the moves on the board before it.
  std::int64_t unconfirmedFrameAt_ = -1;
  std::size_t unconfirmedFrom_ = 0;
  // The last two answers found the carriage at the same counters where its path runs over
  // itself.
  bool standingSeenOnce_ = false;
  // The last reading of the carriage before the run's first frame, where there was one.
  bool standingKnown_ = false;
  double standingX_ = 0, standingY_ = 0;
  // Where on the stitches the writer was restarted along that reading lies (their end when it
  // lies on none of them): the carriage sets off from there, not from their end where seenDone_
  // stands, and until an answer of this run comes the pace that places a SEW OFF counts from it.
  double setOffDone_ = 0;
  // The units of the run's first move from there (0 until it is queued).
  double firstMoveUnits_ = 0;
  // When the board took the run's first frame (-1: none yet).
  std::int64_t firstFrameAt_ = -1;
  // The run's first answer found the carriage where it stood, with every move written going out
  // from there and ending back at it (a START tie-off's passes): the answer asked again tells
  // whether it ever set off.
  bool backWhereItStood_ = false;
  double seenX_ = 0, seenY_ = 0;
  bool seenKnown_ = false;
  double pace_ = 0;
  // The pace last measured, in this run of moves or an earlier one: the board's own, which the
  // units make the same at every speed letter as far as the board keeps to them. It places the
  // carriage on a path that runs over itself until this run's pace is measured.
  double boardPace_ = 0;
  bool recheck_ = false;
  // Where and when the answer before the last one found the carriage, when the last one found
  // it short of its pace (-1: it did not): the answer asked again is judged from there.
  std::int64_t shortFromAt_ = -1;
  double shortFromDone_ = 0;
};

// The sewing run's writer.
MoveWriter& runWriter();

// A check of each reading of a wait for the carriage (waitForCarriage's eachReading) against the
// moves the writer wrote, as the writer checks its answers: false for a carriage off them or
// going far slower along them than they go (MoveWriter::carriageSeen).
std::function<bool(double x, double y, std::int64_t takenAt)> readingsOnTheMoves(
    MoveWriter& writer);

// Waits for the carriage to carry out every move the writer wrote: at the last move's end, seen
// standing there when the moves pass through that point before. Every reading is checked
// against the moves, as the writer checks its answers: a carriage off them, or going far
// slower along them than they go (the board dropped moves at a limit switch that cleared again
// and carries out a later one from where it stood), is not waited for.
CarriageWait waitForTheWrittenMoves(MoveWriter& writer);

// How a wait for the written moves ended, as the writer tells its faults.
WriterFault faultOfTheWait(CarriageWait wait, const MoveWriter& writer);

// The end of a run of moves the writer wrote (a test's, a one-off move of its own): the moves
// waited for until the carriage has carried out every one and stands at the last one's end;
// then the writer is closed. None when they were carried out; else what stopped them (a stop
// asked, a fault of the board or of the link, a fault the writer met while writing).
WriterFault carryOutTheWrittenMoves(MoveWriter& writer);

// The head off and the carriage standing after moves that `fault` says how they ended. Carried
// out, the head goes off where they ended and the carriage is given settleMs (keys read). Stopped
// short, the carriage is stopped where it is, the head goes off at once, and the carriage is
// waited for until it stands (unless the board gives no answer, which would not tell). Answers
// the moves' fault, or stopAsked for a stop asked in the settling time. The motors may go off
// once it returns.
WriterFault standTheCarriage(WriterFault fault, std::int64_t settleMs);

}  // namespace farnolia
