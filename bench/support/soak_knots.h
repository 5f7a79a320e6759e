#pragma once

// The sewn path against the stitch table: every sewn segment is a stitch of the table, a
// tie-off move between two of its points, or a piece of a stitch the carriage was stopped in;
// within one pass (from stitch 1 on) each stitch is sewn at most once, and the stitches follow
// one another without a gap, also across a stop and a resume; a tie-off sews its stitch over
// again as many times as it has passes, no more; a section whose END tie-off is sewn is
// finished (nothing along it is sewn again until the operator starts over or picks where to go
// on); every seam is knotted with the head running: a section's last stitch is followed by all
// its END tie-off passes before the seam goes on, the run cuts the thread or PATTERN DONE
// shows, and a head that starts a seam (but for Resume No Tie Off) goes back along its first
// piece within its START tie-off.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "machinewindow/sew_parameters.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "support/soak_context.h"
#include "support/soak_limit_reach.h"
#include "support/soak_table.h"

namespace farnolia::soak {

// The head's first pieces of a seam: a START tie-off goes back along the first within its
// passes, an END tie-off's rest (a resume on it) goes back along it too. A seam begun without
// going back has no knot at its start.
class SeamStartJudge {
 public:
  explicit SeamStartJudge(SoakContext& soak) : soak_(soak) {}

  // The head started; judged only where a knot is asked (`knotAsked`).
  void headStarted(bool knotAsked) {
    first_.reset();
    pieces_ = 0;
    judged_ = !knotAsked;
  }

  void pieceSewn(const Segment& piece, const std::string& line) {
    if (judged_) return;
    if (!first_) {
      first_ = piece;
      return;
    }
    if (goesBackAlong(piece, *first_)) {
      judged_ = true;
      return;
    }
    if (++pieces_ > 2 * SewParameters.tieOffs + 2) {
      soak_.violation("seam begun without its START tie-off", line);
      judged_ = true;
    }
  }

 private:
  SoakContext& soak_;
  std::optional<Segment> first_;  // the first piece the head sewed
  int pieces_ = 0;                // pieces after it, none going back along it
  bool judged_ = true;
};

class PassJudge {
 public:
  PassJudge(SoakContext& soak, StitchTable& table) : soak_(soak), table_(table), seamStart_(soak) {}

  static constexpr std::int32_t kAnyStitchNext = -1;

  // The stitch table looked at again: a table that changed begins a new pass from stitch 1.
  void followTheTable() {
    if (table_.follow()) newPass(0);
  }

  // The last stitch sewn in the pass (0: none yet; kAnyStitchNext: the operator picked).
  std::int32_t lastSewn() const { return lastSewn_; }

  // Counts up whenever thread is sewn or a pass begins: a place cut before may be cut again.
  std::uint64_t newThreadEnds() const { return newThreadEnds_; }

  // On these screens the operator chooses the stitch to go on from by hand.
  void resumeChosenByHand() {
    if (!onAChoosingScreen_) choiceBeforeTheScreen_ = {resumeChosenByHand_, startedAtTheStart_};
    onAChoosingScreen_ = true;
    resumeChosenByHand_ = true;
    startedAtTheStart_ = false;  // the later of the two says where the run goes on
  }

  // The choosing screen left. Left by its Back with nothing chosen (the resume stitch and the
  // carriage as they were), the run goes on from where it would have before the screen: a
  // look at it picks no place.
  void choosingScreenLeft(bool nothingChosen) {
    if (onAChoosingScreen_ && nothingChosen) {
      resumeChosenByHand_ = choiceBeforeTheScreen_.first;
      startedAtTheStart_ = choiceBeforeTheScreen_.second;
    }
    onAChoosingScreen_ = false;
  }

  // At the start of the pattern (or on the way there): what the run sews next is a pass of
  // its own, from stitch 1.
  void atTheStart() {
    startedAtTheStart_ = true;
    nothingSewnSinceTheStart_ = true;
    resumeChosenByHand_ = false;
  }

  // Resume No Tie Off as the program carries it out, not as its key was pressed: a key pressed
  // while another action runs may be kept to act after it, and keys pressed after that one do
  // not act. Its first head start sews no START tie-off; a resume that never starts the head
  // leaves nothing asked. One that stopped has ended once the stopped screen shows, though its
  // call has not returned yet: a Resume No Tie Off kept for after the stop's check follows it
  // with no look between the two.
  void followResumeWithoutTieOff() {
    const bool running = noTieOffFlag == 1 && currentScreen != kStoppedScreen;
    if (running && !noTieOffRunning_) noTieOffAsked_ = true;
    if (!running) noTieOffAsked_ = false;
    noTieOffRunning_ = running;
  }

  // The head started: a START tie-off may come first (unless the operator resumed without one:
  // the loop's stitches then use up what is left for it), and an END tie-off that follows is
  // counted from its first pass.
  void headStarted(bool byTheRun) {
    // Head 22's start whose QUERY is answered late switches the head off and, once the answer
    // comes, starts it again: started again by the same Resume No Tie Off with nothing sewn
    // since, it still sews no START tie-off.
    if (firstPieceOfTheHead_ && noTieOffRunning_ && !startTieOffAsked_) noTieOffAsked_ = true;
    firstPieceOfTheHead_ = true;
    resumedAfter_ = byTheRun ? whereTheHeadStoppedSewing() : std::nullopt;
    settleEndPassesTakenForStart();
    startSegmentsLeft_ = startTieOffSegments(SewParameters.tieOffs);
    endTieOffPassesBefore_ = std::exchange(endTieOffPasses_, 0);
    // Resumed from a section's finished end, the run goes on with the next section, whose
    // thread is knotted at its start: the Resume No Tie Off ended with the end it left.
    if (byTheRun && resumesFromAFinishedEnd()) noTieOffAsked_ = false;
    startTieOffAsked_ = !noTieOffAsked_;
    startedAt_ = resumeStitch;
    // One pass of a START tie-off only sews its stitch: from two on, one goes back.
    seamStart_.headStarted(!std::exchange(noTieOffAsked_, false) && SewParameters.tieOffs >= 2);
    // The run starting the head has sewn since the start; a single stitch the operator sews in
    // place (the bobbin's thread brought up) has not.
    startedSinceTheStart_ = nothingSewnSinceTheStart_;
    if (byTheRun) nothingSewnSinceTheStart_ = false;
    // Started on the end of its stitch, the START tie-off's passes go back along it first: an
    // odd number ends on the stitch's start, and the first move sews it once more.
    if (startTieOffAsked_ && startSegmentsLeft_ > 0 && carriageAtTheEndOf(startedAt_)) {
      startSegmentsLeft_ = startTieOffSegmentsFromTheEnd(SewParameters.tieOffs);
    }
  }

  // The board logged a cut: the operator's Cut Thread on an END tie-off left short leaves it
  // for the resume to sew whole; a cut before anything is sewn from where the operator picked
  // to go on (a section's end) belongs to that pass, where a place cut before may be cut again.
  // A Resume No Tie Off that has not started the head yet ends at the run's cut: the resume
  // went on from a finished end, and the next section's thread is knotted at its start.
  void threadCut(bool operatorAsked) {
    if (knotDue_ != 0 && operatorAsked) endTieOffWholeAt_ = knotDue_;
    if (!operatorAsked) noTieOffAsked_ = false;
    if (std::exchange(resumeChosenByHand_, false)) newPass(kAnyStitchNext);
  }

  // The operator's Cut Thread cuts where the operator wants, an unfinished knot included.
  void operatorCut() { knotDue_ = 0; }

  // The seam goes on elsewhere, or its thread is cut by the run: the END tie-off due is sewn.
  void checkKnotMade(const std::string& how) {
    settleEndPassesTakenForStart();
    countALastPassStoppedAtItsEnd();
    if (knotDue_ == 0) return;
    soak_.violation("section end left without its knot",
                    how + " after " + std::to_string(knotPasses_) + " of " +
                        std::to_string(SewParameters.tieOffs) + " passes sewn at stitch " +
                        std::to_string(knotDue_));
    knotDue_ = 0;
  }

  // PATTERN DONE: the pattern's end is knotted, also after a resume from a stitch the operator
  // picked that sewed nothing.
  void patternDone() {
    if (SewParameters.tieOffs <= 0) return;
    settleEndPassesTakenForStart();
    countALastPassStoppedAtItsEnd();
    if (knotDue_ != 0) {
      soak_.violation("pattern done over an unknotted end",
                      std::to_string(knotPasses_) + " of " + std::to_string(SewParameters.tieOffs) +
                          " passes sewn at stitch " + std::to_string(knotDue_));
      knotDue_ = 0;
    } else if (resumeChosenByHand_ && knottedEnds_.count(table_.sectionEndOf(lastStitch)) == 0) {
      soak_.violation("pattern done over an unknotted end",
                      "resumed from a stitch picked by hand, nothing sewn since");
    }
  }

  // A segment the board logged as sewn.
  void sewn(const std::string& line) {
    if (line.rfind("sew ", 0) != 0 && line.rfind("hand sew", 0) != 0) return;
    std::optional<Segment> segment = sewnSegment(line);
    if (!segment) return;
    // Thread sewn since a cut makes a new end there, which the run may cut again (an END
    // tie-off's pass that comes back to where the operator cut).
    ++newThreadEnds_;
    nothingSewnSinceTheStart_ = false;
    seamStart_.pieceSewn(*segment, line);
    if (resumedAfter_) checkTheResumesStart(*segment, line);
    lastPieceEnd_ = {(*segment)[2], (*segment)[3]};
    if (resumeChosenByHand_) {
      goOnFromWhereThePickedResumeSews(*segment);
    } else if (startedAtTheStart_) {
      newPass(0);
    }
    startedAtTheStart_ = false;
    if (std::exchange(firstPieceOfTheHead_, false)) endTieOffBegunAtTheEnd(*segment);
    if (const std::optional<Segment> next = nextPassAfterOneStoppedAtItsEnd(*segment)) {
      segment = next;
    }
    // A tie-off pass the stop cut short and the resume finished is one pass: the head started
    // again for the rest of the END tie-off, with no START tie-off.
    const std::optional<Segment> restOf = restOfTheInterruptedMove(*segment);
    const bool restOfAStartPass = restOf && interrupted_ == startPassCutShort_;
    if (!restOf) countAStitchStoppedAtItsEnd(*segment);
    if (backToThePassesStart(*segment)) {
      soak_.note("the carriage back to the start of the pass the stop cut short");
      interrupted_.reset();
      return;
    }
    // The head sews on elsewhere (the next section's START tie-off, itself cut short by a stop
    // perhaps): the knot's last pass the stop left within arrival of its end is sewn, before the
    // piece cut short is no longer the last.
    if (!restOf && pieceOfTheKnotDue(*segment) == 0) countALastPassStoppedAtItsEnd();
    interrupted_.reset();
    if (!restOf && alongAShortEndCutShort(*segment)) {
      interrupted_ = *segment;
      return;
    }
    // A move cut short again: from where its first piece began (two stops in one pass).
    const Segment sewnSoFar = restOf ? *restOf : *segment;
    // An END tie-off's even passes run the stitch's own way: the rest of one is the stitch, and
    // the resume may go on with the END tie-off's passes alone, or sew a START tie-off first
    // (a double knot). Counted as the START tie-off's, its segments are the END tie-off's
    // should the seam go on before that is knotted. The rest of a START tie-off's pass is no
    // END pass: the stitch's rest after it (Resume No Tie Off) comes before all of the knot.
    if (restOf && knotDue_ != 0 && knotDue_ == lastSewn_ && sewnAs(*restOf) == knotDue_ &&
        startSegmentsLeft_ > 0 && !restOfAStartPass) {
      endPassesTakenForStart_ = {knotDue_, startSegmentsLeft_};
    }
    // The rest of a tie-off's pass back along its stitch: a tie-off move, though the table may
    // hold the same segment as a stitch of its own (a pattern that comes back along it).
    if (restOf && (tieOffPassBack(*restOf) != 0 ||
                   (sewnAs(*restOf) == 0 && table_.tieOffMoveOver(*restOf) != 0))) {
      segment = restOf;
      startSegmentsLeft_ = 0;
      endTieOffPasses_ = endTieOffPassesBefore_;
    }
    std::int32_t i = tieOffPassBack(*segment);
    if (i == 0) i = sewnAs(*segment);
    std::int32_t tieOffOver = i == 0 ? table_.tieOffMoveOver(*segment) : 0;
    bool whole = true;
    if (i == 0 && tieOffOver == 0) {
      // A stitch the carriage was stopped in (a limit, a stop key) is finished from there; a
      // piece of a stitch that lies along the knot due is one of its passes, though it ends
      // where the stitch before ends (the carriage back at a pass's start after a stop a count
      // into it).
      i = table_.stitchHolding(*segment, nextInPass());
      if (i != 0 && pieceOfTheKnotDue(*segment) != 0) i = knotDue_;
      if (i == 0) {
        // Or a piece of a tie-off move the carriage was stopped in.
        const std::int32_t over = table_.tieOffMoveHolding(*segment);
        if (over == 0) offTheTable(*segment, line);
        if (over != 0) interrupted_ = sewnSoFar;
        if (over == 0 || finishedEnds_.count(table_.sectionEndOf(over)) == 0) return;
        i = over;
      }
      whole = endsAt(*segment, stitchSegment(i));
    }
    if (tieOffOver == 0) tieOffOver = tieOffOverAgain(i);
    const bool freshPass = tieOffOver == 0 && whole && i == StitchTable::nextSewable(0);
    if (freshPass) {
      ++soak_.report.passes;
      newPass(0);
    }
    const std::int32_t sewnOver = tieOffOver != 0 ? tieOffOver : i;
    if (finishedEnds_.count(table_.sectionEndOf(sewnOver)) != 0) {
      soak_.violation("finished end sewn again",
                      "stitch " + std::to_string(sewnOver) + " of the section ended at stitch " +
                          std::to_string(table_.sectionEndOf(sewnOver)) + ": " + line);
    }
    if (!whole) {
      interrupted_ = sewnSoFar;
      if (sewingAStartTieOff()) startPassCutShort_ = sewnSoFar;
      return;
    }
    if (tieOffOver != 0) {
      countTieOffPass(tieOffOver);
      knotPassSewn(tieOffOver);
      return;
    }
    if (startSegmentsLeft_ > 0) --startSegmentsLeft_;
    countStitch(i);
  }

 private:
  // A piece on no stitch and no tie-off move: a fault of the program's, unless it was sewn from
  // a limit switch the soak moved before any answer could tell the program of it.
  void offTheTable(const Segment& piece, const std::string& line) {
    if (soak_.limitRecord && sewnBeforeAnAnswerCouldTell(*soak_.limitRecord, piece)) {
      soak_.note("sewn off the table from a limit switch, stopped at the first answer after it");
      return;
    }
    soak_.violation("sewn off the table", line);
  }

  // Pieces are sewn as the START tie-off the resume asked for, not as END tie-off passes taken
  // for one (a resume on the END tie-off, its first piece the rest of the pass a stop cut short).
  bool sewingAStartTieOff() const {
    return startTieOffAsked_ && startSegmentsLeft_ > 0 && endPassesTakenForStart_.first == 0;
  }

  // The run goes on from the end of a section whose END tie-off is sewn.
  bool resumesFromAFinishedEnd() const {
    return endsItsSection(resumeStitch) &&
           finishedEnds_.count(table_.sectionEndOf(resumeStitch)) != 0;
  }

  // The stitch the pass goes on with.
  std::int32_t nextInPass() const { return StitchTable::nextSewable(std::max(lastSewn_, 0)); }
  std::int32_t sewnAs(const Segment& segment) const {
    return table_.stitchSewnAs(segment, nextInPass());
  }
  bool endsItsSection(std::int32_t i) const { return table_.endsItsSection(i); }

  // Where the head last stopped sewing in the pass the run goes on with, and the stitch it lies
  // on (the last sewn, or the next when a stop cut it short): none at a pass's start, after the
  // operator picked where to go on, or where it lies on neither.
  struct SewnTo {
    std::array<std::int64_t, 2> at;
    std::int32_t stitch;
  };
  std::optional<SewnTo> whereTheHeadStoppedSewing() const {
    if (!lastPieceEnd_ || lastSewn_ <= 0 || resumeChosenByHand_ || startedAtTheStart_) {
      return std::nullopt;
    }
    const auto [x, y] = *lastPieceEnd_;
    for (const std::int32_t i : {lastSewn_, nextInPass()}) {
      if (i <= lastStitch && distanceToStitch(x, y, stitchSegment(i)) <= 2) return SewnTo{{x, y}, i};
    }
    return std::nullopt;
  }

  // The head the run started again sews on from where it stopped sewing (or from before it),
  // never from a stitch further along the same section: the stitches between would be left
  // unsewn (the carriage carried on with the head off, and the resume went on from where it
  // came to stand).
  void checkTheResumesStart(const Segment& piece, const std::string& line) {
    const SewnTo sewnTo = *std::exchange(resumedAfter_, std::nullopt);
    const std::int32_t end = table_.sectionEndOf(sewnTo.stitch);
    const auto holds = [&piece](std::int32_t i) {
      return i <= lastStitch && distanceToStitch(piece[0], piece[1], stitchSegment(i)) <= 2;
    };
    // On the stitch it stopped on or the next (a table may come back over its own stitches).
    if (holds(sewnTo.stitch) || holds(sewnTo.stitch + 1)) return;
    for (std::int32_t i = sewnTo.stitch + 2; i <= end; ++i) {
      if (!holds(i)) continue;
      soak_.violation("resume skips stitches",
                      "the head last sewed to " + std::to_string(sewnTo.at[0]) + "," +
                          std::to_string(sewnTo.at[1]) + " on stitch " +
                          std::to_string(sewnTo.stitch) + ", and sews on from stitch " +
                          std::to_string(i) + ": " + line);
      return;
    }
  }

  // A pass from stitch 1, or from where the operator picked: what was finished or cut before
  // may be sewn and cut again.
  void newPass(std::int32_t first) {
    soak_.note(first == kAnyStitchNext ? "a new pass, from where the operator picked"
                                       : "a new pass, from stitch " + std::to_string(first + 1));
    sewnInPass_.assign(static_cast<std::size_t>(std::max(lastStitch, 0)) + 1, 0);
    lastSewn_ = first;
    knotDue_ = 0;
    finishedEnds_.clear();
    ++newThreadEnds_;
    endTieOffPasses_ = 0;
    lastPieceEnd_.reset();
    startPassCutShort_.reset();
  }

  // The operator picked where to go on: any stitch may come next, sewn or not. Picked on the
  // END tie-off that was due (back where the stop left it), its passes go on; a stop that cut
  // a pass short leaves them to go on from where it stood, and a piece begun elsewhere along
  // them (the stitch sewn again from its start) is no part of them. A piece on from where the
  // stop cut a tie-off pass over a section's last stitch short, along that stitch or its
  // tie-off's move either way, goes on with that pass also where its knot was counted made
  // already (a START tie-off over the stitch before it): the rest of the pass (an even pass
  // runs the stitch's own way), or the carriage back to the pass's start, where the stop came
  // within its arrival there.
  void goOnFromWhereThePickedResumeSews(const Segment& segment) {
    const std::int32_t knot = knotDue_;
    const int knotPasses = knotPasses_;
    const std::int32_t last = lastSewn_;  // the knot's stitch, where one is due
    // The last stitch sewn from its start where a stop cut the pass forward along the stitch
    // before: the stitch picked, sewn whole, not the rest of that pass.
    const bool pickedStitchWhole = interrupted_ && last > 1 && endsItsSection(last) &&
                                   *interrupted_ == stitchSegment(last - 1) &&
                                   segment == stitchSegment(last);
    if (pickedStitchWhole) interrupted_.reset();
    const bool fromTheStop =
        !interrupted_ || ((*interrupted_)[2] == segment[0] && (*interrupted_)[3] == segment[1]);
    // A place picked anywhere but where the stop left the carriage (a few counts from it
    // included) starts afresh: what the head sews there is no rest of the move the stop cut
    // short, and a knot there is sewn whole.
    if (!fromTheStop) interrupted_.reset();
    const bool onFromAStoppedPass = interrupted_ && fromTheStop && last > 0 &&
                                    endsItsSection(last) &&
                                    StitchTable::liesAlongTheTieOffOf(*interrupted_, last) &&
                                    StitchTable::liesAlongTheTieOffOf(segment, last);
    const bool alongTheKnot = knot != 0 && (table_.tieOffMoveOver(segment) == knot ||
                                            table_.tieOffMoveHolding(segment) == knot);
    newPass(kAnyStitchNext);
    resumeChosenByHand_ = false;
    if (fromTheStop && (onFromAStoppedPass || alongTheKnot)) {
      lastSewn_ = last;
      sewnInPass_[static_cast<std::size_t>(last)] = 1;
      knotDue_ = knot;
      knotPasses_ = knotPasses;
    }
  }

  // The segments a START tie-off and the first move after it sew on their stitch: its passes go
  // to the stitch's end and back (the first from where the carriage stands), and after an even
  // number the first move sews the stitch once more from its start.
  static int startTieOffSegments(int passes) {
    return passes <= 0 ? 0 : (passes % 2 != 0 ? passes : passes + 1);
  }
  // The same from the stitch's end: the passes go to its start and back.
  static int startTieOffSegmentsFromTheEnd(int passes) {
    return passes <= 0 ? 0 : (passes % 2 != 0 ? passes + 1 : passes);
  }

  // Whether the motor counters stand on the end of stitch i: a move there moves nothing, and
  // the board logs no piece for it.
  bool carriageAtTheEndOf(std::int32_t i) const {
    if (i < 1 || i > lastStitch) return false;
    const std::array<std::int64_t, 2> at = soak_.machine.motor().motorCounters();
    return at[0] == sewStitchTable(i, 3) && at[1] == sewStitchTable(i, 4);
  }

  // While a START tie-off may be sewn, a segment back along the stitch the run goes on from (the
  // last sewn, or the next), or while an END tie-off may, back along the section's last stitch:
  // a pass of that tie-off, though the table may hold the same segment as a stitch of its own
  // (a pattern that comes back along its first stitch). Resumed without a START tie-off, a
  // segment back along the stitch just sewn is the pattern's own. The stitch just sewn, sewn
  // again its own way, is a pass over it, though the next stitch may go back along it (a
  // pattern that turns on itself). From a place the operator picked, the START tie-off goes
  // over the stitch the run went on from, and no other: any stitch may come next, and stitch
  // 1 is no likelier than the rest (a closed pattern's last stitch is its first reversed, and
  // the passes along it would read as stitch 1 sewn back). 0 for none.
  std::int32_t tieOffPassBack(const Segment& segment) const {
    const bool startTieOff = startSegmentsLeft_ > 0 && startTieOffAsked_;
    const bool endTieOff = lastSewn_ > 0 && endsItsSection(lastSewn_) &&
                           endTieOffPasses_ < SewParameters.tieOffs;
    if (!startTieOff && !endTieOff) return 0;
    const bool overTheLastSewn = lastSewn_ >= 1 && segment == stitchSegment(lastSewn_);
    const bool picked = lastSewn_ == kAnyStitchNext && startedAt_ >= 1;
    const std::int32_t next = picked ? startedAt_ : nextInPass();
    for (const std::int32_t at : {lastSewn_, startTieOff ? next : lastSewn_,
                                  startTieOff ? startedAt_ : lastSewn_}) {
      if (at < 1 || at > lastStitch || (overTheLastSewn && at != lastSewn_)) continue;
      if (segment == reversed(stitchSegment(at))) return at;
    }
    return 0;
  }

  // ---- The knots ---------------------------------------------------------------------------

  // A section's last stitch is sewn: its END tie-off is due, all its passes with the head
  // running, before the seam goes on, the thread is cut or the pattern is done. Now and then
  // a stop is aimed at one of its passes.
  void endKnotDue(std::int32_t i) {
    knotDue_ = i;
    knotPasses_ = 0;
    stopInKnotAfter_ = soak_.chance(3) == 0 ? soak_.chance(SewParameters.tieOffs) : -1;
    stopInTheKnot();
  }

  // A tie-off pass over stitch i (a START tie-off's at a section's last stitch count as well).
  // Its passes all sewn, the thread's end there is knotted, whichever tie-off they were
  // counted to (a resume on the END tie-off sews its rest where a START tie-off may come).
  void knotPassSewn(std::int32_t i) {
    if (knotDue_ == 0 || i != knotDue_) return;
    if (++knotPasses_ >= SewParameters.tieOffs) {
      knottedEnds_.insert(table_.sectionEndOf(i));
      knotDue_ = 0;
      return;
    }
    stopInTheKnot();
  }

  void stopInTheKnot() {
    if (stopInKnotAfter_ != knotPasses_) return;
    stopInKnotAfter_ = -1;
    if (soak_.stopNow) {
      soak_.stopNow("a stop in pass " + std::to_string(knotPasses_ + 1) +
                    " of the END tie-off at stitch " + std::to_string(knotDue_));
    }
  }

  // The START segments sewn over the knot due since a resume on its END tie-off (after the rest
  // of a pass the stop cut short) were its END tie-off's passes, when the seam goes on without
  // more. They were counted as the knot's passes as they were sewn (knotPassSewn): counted
  // again here, a knot stopped in once more would read as tied off before its last passes, and
  // their rest, sewn by the next resume, as a finished end sewn again.
  void settleEndPassesTakenForStart() {
    const auto [knot, startSegments] = std::exchange(endPassesTakenForStart_, {0, 0});
    if (knot == 0 || knot != knotDue_) return;
    endTieOffPasses_ += startSegments - startSegmentsLeft_;
  }

  // The section's last stitch whose END tie-off is due, when the piece lies along it or along
  // its tie-off's move back over the stitch before (a short last stitch); 0 otherwise.
  std::int32_t pieceOfTheKnotDue(const Segment& piece) const {
    if (knotDue_ == 0 || knotDue_ != lastSewn_) return 0;
    return StitchTable::liesAlongTheTieOffOf(piece, knotDue_) ? knotDue_ : 0;
  }

  // The piece that goes on from where a stop left the carriage part way along a move (or from
  // a little way back, where the resume placed the head's stop), the same way along the same
  // line: the rest of that move, which the two make whole.
  std::optional<Segment> restOfTheInterruptedMove(const Segment& piece) const {
    if (!interrupted_) return std::nullopt;
    const std::optional<Segment> joined = joinedMove(*interrupted_, piece);
    return joined ? joined : joinedMoveFromALittleBack(*interrupted_, piece);
  }

  // The piece goes back over all of the last one, which a stop cut short within the run's
  // arrival tolerance of where its move began: the resume takes the carriage back to the
  // pass's start and sews the pass whole from there. Nothing sewn of the stitch before.
  bool backToThePassesStart(const Segment& piece) const {
    if (!interrupted_ || piece != reversed(*interrupted_)) return false;
    return withinArrivalTolerance(static_cast<double>(piece[0]), static_cast<double>(piece[1]),
                                  static_cast<double>(piece[2]), static_cast<double>(piece[3]));
  }

  // An END tie-off pass the stop left short of its end by no more than the run takes for having
  // arrived there is sewn (counted here): resumed with no START tie-off to sew first, the run
  // goes on with the next pass from there, and the piece back along the knot's stitch is that
  // pass, as from where the stopped one ended. None for any other piece.
  std::optional<Segment> nextPassAfterOneStoppedAtItsEnd(const Segment& piece) {
    if (!interrupted_ || (startTieOffAsked_ && startSegmentsLeft_ > 0) ||
        (*interrupted_)[2] != piece[0] || (*interrupted_)[3] != piece[1]) {
      return std::nullopt;
    }
    const std::optional<std::array<std::int64_t, 2>> end = endOfAPassStoppedAtItsEnd();
    const Segment& cut = *interrupted_;
    const bool goesBack =
        (cut[2] - cut[0]) * (piece[2] - piece[0]) + (cut[3] - cut[1]) * (piece[3] - piece[1]) < 0;
    if (!end || !goesBack || !liesOn(piece, stitchSegment(knotDue_))) return std::nullopt;
    countThePassStoppedAtItsEnd("a pass");
    return Segment{(*end)[0], (*end)[1], piece[2], piece[3]};
  }

  // Where the END tie-off pass a stop cut short (on the knot due's stitch, from one of its ends)
  // ends, when the stop left it short of there by no more than the run takes for having
  // arrived; none otherwise.
  std::optional<std::array<std::int64_t, 2>> endOfAPassStoppedAtItsEnd() const {
    if (!interrupted_ || knotDue_ == 0 || knotDue_ != lastSewn_) return std::nullopt;
    const Segment stitch = stitchSegment(knotDue_);
    const Segment& cut = *interrupted_;
    const bool back = cut[0] == stitch[2] && cut[1] == stitch[3];
    const bool forward = cut[0] == stitch[0] && cut[1] == stitch[1];
    const std::array<std::int64_t, 2> end = {back ? stitch[0] : stitch[2],
                                             back ? stitch[1] : stitch[3]};
    if ((!back && !forward) || !liesOn(cut, stitch) || (cut[2] == end[0] && cut[3] == end[1]) ||
        !withinArrivalTolerance(static_cast<double>(cut[2]), static_cast<double>(cut[3]),
                                static_cast<double>(end[0]), static_cast<double>(end[1]))) {
      return std::nullopt;
    }
    return end;
  }

  // The knot's last pass, cut short by a stop no further from its end than the run takes for
  // having arrived there, is sewn when the run cuts or goes on from there without it.
  void countALastPassStoppedAtItsEnd() {
    if (knotPasses_ + 1 != SewParameters.tieOffs || !endOfAPassStoppedAtItsEnd()) return;
    countThePassStoppedAtItsEnd("the knot's last pass");
  }

  // The pass a stop cut short (interrupted_) within arrival of its end, over the knot due, is
  // sewn; `which` names it in the log. Counted once the head started again for a START tie-off
  // elsewhere, it is the knot's pass, not one of the segments that tie-off has still to sew.
  void countThePassStoppedAtItsEnd(const std::string& which) {
    soak_.note(which + " over stitch " + std::to_string(knotDue_) +
               " sewn to within arrival of its end by a stop");
    interrupted_.reset();
    if (!startTieOffAsked_ || startSegmentsLeft_ == 0) countTieOffPass(knotDue_);
    knotPassSewn(knotDue_);
  }

  // A stop that left the carriage on the stitch the pass goes on with, short of its end by no
  // more than the run takes for having arrived there, sewed that stitch: the run goes on past
  // it (to the next section, where no tie-off comes between), not along it.
  void countAStitchStoppedAtItsEnd(const Segment& piece) {
    if (!interrupted_ || lastSewn_ < 0) return;
    const std::int32_t k = nextInPass();
    if (k > lastStitch || table_.stitchHolding(*interrupted_, k) != k ||
        StitchTable::liesAlongTheTieOffOf(piece, k)) {
      return;
    }
    const Segment stitch = stitchSegment(k);
    if (!withinArrivalTolerance(static_cast<double>((*interrupted_)[2]),
                                static_cast<double>((*interrupted_)[3]),
                                static_cast<double>(stitch[2]), static_cast<double>(stitch[3]))) {
      return;
    }
    soak_.note("stitch " + std::to_string(k) + " sewn to within arrival of its end by a stop");
    interrupted_.reset();
    countStitch(k);
  }

  // The head's first piece, a tie-off move from the end of a section's last stitch k, begins
  // k's END tie-off when no START tie-off comes first. The operator picked that end (nothing
  // sewn yet from there), or a stop left the carriage on k short of its end by no more than
  // the run takes for having arrived there: the passes sew over what was left of k, which
  // counts as sewn, and every one of them is due from this one on, as after k sewn whole.
  void endTieOffBegunAtTheEnd(const Segment& piece) {
    // A first pass a stop cut short begins it as well: the piece lies along the move from k's
    // end (the resume sews the rest of that pass).
    std::int32_t k = table_.tieOffMoveOver(piece);
    if (k == 0) k = table_.tieOffMoveHolding(piece);
    const bool wholeAfterACut = std::exchange(endTieOffWholeAt_, 0) == k && k != 0;
    if (k == 0 || !endsItsSection(k)) return;
    const Segment stitch = stitchSegment(k);
    if (piece[0] != stitch[2] || piece[1] != stitch[3]) return;
    // Picked, the run goes on from the stitch it resumed at: from k itself (or a stitch of no
    // length at k's end), not from a stitch that begins where k ends (a closed pattern's first
    // stitch, at the end of its last), whose own START tie-off goes along it.
    const bool picked = lastSewn_ == kAnyStitchNext &&
                        (startedAt_ < 1 || startedAt_ == k ||
                         StitchTable::noLengthAtTheEndOf(startedAt_, k));
    const bool stoppedShort =
        interrupted_ && nextInPass() == k && table_.stitchHolding(*interrupted_, nextInPass()) == k &&
        withinArrivalTolerance(static_cast<double>((*interrupted_)[2]),
                               static_cast<double>((*interrupted_)[3]),
                               static_cast<double>(stitch[2]), static_cast<double>(stitch[3]));
    // Or the stop left the carriage on k's END tie-off and the operator cut the thread there:
    // the resume sews the knot whole again from k's end.
    const bool cutOnItsKnot = wholeAfterACut && lastSewn_ == k;
    if (!picked && !stoppedShort && !cutOnItsKnot) return;
    // A resume with its START tie-off sews that first, over the same stitch, and the END
    // tie-off after it (a double knot); but at the pattern's last stitch or a trim, unless
    // nothing was sewn since the run went to its start and the resume goes on from there, only
    // the END tie-off's passes are sewn: they knot the seam's start and its end. A place the
    // operator picked is no new run's start. Picked on a stitch of no length at k's end (a
    // trim) the START tie-off moves nothing. An END tie-off the operator cut short is sewn
    // whole from k's end, with no START tie-off before it.
    const bool trimOrLast = k == lastStitch || sewStitchTable(k, 5) < 0;
    const bool endTieOffOnly = trimOrLast && (!startedSinceTheStart_ || picked);
    if (startTieOffAsked_ && !endTieOffOnly && !wholeAfterACut &&
        !(picked && StitchTable::noLengthAtTheEndOf(startedAt_, k))) {
      soak_.note("a START tie-off at the end of stitch " + std::to_string(k) +
                 ", its END tie-off after it");
      return;
    }
    soak_.note("the END tie-off of stitch " + std::to_string(k) + " begins at its end");
    startSegmentsLeft_ = 0;
    if (!cutOnItsKnot) {
      countStitch(k);
      return;
    }
    // The cut ended the pass the stop cut short: the first pass from k's end is no rest of it,
    // though it begins a few counts back from where that pass stood.
    interrupted_.reset();
    endTieOffPasses_ = 0;
    knotDue_ = k;
    knotPasses_ = 0;
  }

  // An END tie-off pass of a short stitch that ends its section goes back along the stitch
  // before, in one move from the short stitch's end, and the next comes forward in one move
  // from the stitch before's start: a stop that cut either short where the two stitches meet
  // (they lie on one line) leaves the short stitch sewn backwards, the start of the move back,
  // or the stitch before sewn its own way, the start of the move forward; no pass of its own.
  bool alongAShortEndCutShort(const Segment& piece) const {
    if (SewParameters.tieOffs <= 0 || startSegmentsLeft_ > 0 || lastSewn_ <= 1 ||
        !endsItsSection(lastSewn_) || !table_.endTieOffGoesBackAlongThePrevious(lastSewn_)) {
      return false;
    }
    if (piece == reversed(stitchSegment(lastSewn_))) return true;
    // After an odd number of passes the carriage stands at the stitch before's start.
    return piece == stitchSegment(lastSewn_ - 1) && endTieOffPasses_ % 2 != 0 &&
           endTieOffPasses_ < SewParameters.tieOffs;
  }

  // The stitch whose tie-off sews stitch i over again: the one just sewn, or a short one that
  // ends a section, whose END tie-off goes back along the stitch before (a stop in it leaves
  // the carriage there, and the resume sews both again with the tie-off). 0 for none.
  std::int32_t tieOffOverAgain(std::int32_t i) const {
    if (SewParameters.tieOffs <= 0 || lastSewn_ <= 0) return 0;
    if (i == lastSewn_) return i;
    const bool backAlongThePrevious =
        endsItsSection(lastSewn_) && table_.endTieOffGoesBackAlongThePrevious(lastSewn_);
    return backAlongThePrevious && i == lastSewn_ - 1 ? lastSewn_ : 0;
  }

  void countStitch(std::int32_t i) {
    ++soak_.report.stitchesSewn;
    knottedEnds_.erase(table_.sectionEndOf(i));
    if (sewnInPass_[static_cast<std::size_t>(i)]++ > 0) {
      soak_.violation("stitch sewn twice in a pass", "stitch " + std::to_string(i));
    } else if (lastSewn_ > 0 && i != StitchTable::nextSewable(lastSewn_)) {
      soak_.violation("stitches out of order",
                      "stitch " + std::to_string(i) + " after " + std::to_string(lastSewn_));
    } else if (lastSewn_ == 0 && i != StitchTable::nextSewable(0)) {
      soak_.violation("pass not begun at stitch 1", "stitch " + std::to_string(i));
    }
    if (i != knotDue_) checkKnotMade("stitch " + std::to_string(i) + " sewn");
    // Resumed without a tie-off on a section's last stitch: its END tie-off comes next, and
    // nothing of a START tie-off is left to come before it.
    if (!startTieOffAsked_ && endsItsSection(i)) startSegmentsLeft_ = 0;
    lastSewn_ = i;
    endTieOffPasses_ = 0;
    if (SewParameters.tieOffs <= 0) sectionTiedOffAt(i);
    if (SewParameters.tieOffs > 0 && endsItsSection(i)) endKnotDue(i);
  }

  // A tie-off move over stitch i, or the stitch sewn over again right after it: a pass of its
  // START tie-off, else of its END tie-off if it ends a section. More passes than that sew a
  // stitch twice.
  void countTieOffPass(std::int32_t i) {
    if (i != lastSewn_ || SewParameters.tieOffs <= 0) return;
    if (startSegmentsLeft_ > 0) {
      --startSegmentsLeft_;
    } else if (endsItsSection(i) && endTieOffPasses_ < SewParameters.tieOffs) {
      if (++endTieOffPasses_ == SewParameters.tieOffs) sectionTiedOffAt(i);
    } else {
      soak_.violation("stitch sewn twice in a pass",
                      "stitch " + std::to_string(i) + ", by more tie-off passes than a tie-off has");
    }
  }

  // The END tie-off at stitch i is sewn: its section is finished. Half the time a stop key
  // follows a little later: in the head's wait after the trim, the wait before the automatic
  // cut, the cut, or as the pattern ends.
  void sectionTiedOffAt(std::int32_t i) {
    if (!endsItsSection(i)) return;
    knottedEnds_.insert(table_.sectionEndOf(i));
    if (!finishedEnds_.insert(table_.sectionEndOf(i)).second) return;
    soak_.note("the section ending at stitch " + std::to_string(i) + " is tied off");
    if (soak_.chance(2) != 0) return;
    soak_.plannedStopAt =
        tickCount() + (soak_.chance(3) != 0 ? soak_.chance(2500) : 2500 + soak_.chance(7000));
    soak_.note("a stop planned at the end of the section ending at stitch " + std::to_string(i));
  }

  SoakContext& soak_;
  StitchTable& table_;
  SeamStartJudge seamStart_;
  std::vector<int> sewnInPass_;
  std::int32_t lastSewn_ = 0;  // 0: the pass begins; kAnyStitchNext: a resume chosen by hand
  std::uint64_t newThreadEnds_ = 0;
  bool resumeChosenByHand_ = false;
  bool startedAtTheStart_ = false;
  // On a choosing screen, and the two above as they were when it came up.
  bool onAChoosingScreen_ = false;
  std::pair<bool, bool> choiceBeforeTheScreen_{false, false};
  int startSegmentsLeft_ = 0;         // of the START tie-off since the head started
  bool firstPieceOfTheHead_ = false;  // nothing sewn yet since the head started
  bool startTieOffAsked_ = true;      // the head started without Resume No Tie Off
  // A new run went to the pattern's start and the head has not started since; and so it was
  // as the head last started (the program then sews a START tie-off at the last stitch too).
  bool nothingSewnSinceTheStart_ = false;
  bool startedSinceTheStart_ = false;
  std::int32_t endTieOffWholeAt_ = 0;  // the END tie-off the operator's cut left short
  std::int32_t startedAt_ = 0;         // the stitch the run went on from as the head last started
  int endTieOffPassesBefore_ = 0;      // END tie-off passes counted when the head last stopped
  std::optional<Segment> interrupted_;  // the last piece, when a stop cut its move short
  // The last piece a stop cut short while the resume's START tie-off was sewn (sewingAStart...).
  std::optional<Segment> startPassCutShort_;
  // The end of the last piece sewn in the pass, and where the head stopped sewing as the run
  // last started it (none: not judged).
  std::optional<std::array<std::int64_t, 2>> lastPieceEnd_;
  std::optional<SewnTo> resumedAfter_;
  int endTieOffPasses_ = 0;             // sewn since the last stitch
  // A resume on the END tie-off of this stitch whose pieces count as a START tie-off of this
  // many segments until the seam goes on (0: none).
  std::pair<std::int32_t, int> endPassesTakenForStart_{0, 0};
  std::set<std::int32_t> finishedEnds_;  // the sections, by their last stitch, tied off
  // The sections whose thread last sewn is knotted at their end, whatever pass sewed it: a cut
  // or a pass from where the operator picked begins no new thread there.
  std::set<std::int32_t> knottedEnds_;
  // The section's last stitch whose END tie-off is due (0: none), and its passes sewn so far.
  std::int32_t knotDue_ = 0;
  int knotPasses_ = 0;
  int stopInKnotAfter_ = -1;     // the passes after which a stop is aimed (-1: none)
  bool noTieOffAsked_ = false;   // the operator's Resume No Tie Off, until the head starts
  bool noTieOffRunning_ = false;  // the program carries out a Resume No Tie Off
};

}  // namespace farnolia::soak
