#pragma once

// The questions written to the motor board and the records that answer them. The board answers
// its frames in order, so a record answers the oldest open question of its kind (unless that
// one is overdue and the record came as promptly after a later one as the link answers: the
// earlier answer was lost whole, see answerRead); a record of a kind nobody asked for (the
// positions it sends while the carriage path is recorded) answers none. A question asked again
// leaves the first open: an answer that comes late after it is matched to it, and the one
// after to the question asked again, so no reading takes an earlier question's answer for its
// own and none is owed. A question left open past kLatestAnswerMs is let go, yet its answer may
// still come later than that (a faulty cable holds answers back): a record matched to the next
// question while such a one was open when it went out is held in doubt, see inDoubt. The link's
// latency is measured from the pairs matched beyond doubt (when the answer's first byte came, as
// stamped, less when its question went out), never from a wait that got nothing. No board is
// needed: times are passed in.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace farnolia {

// 0: no question.
using QuestionId = std::uint64_t;

class QuestionLedger {
 public:
  // No answer comes later than a sound cable's worst (800 ms) and the adapter's hand-on: an open
  // question older than this when a record of its kind comes was not answered (its frame or
  // its answer lost whole).
  static constexpr std::int64_t kLatestAnswerMs = 1000;
  // A question is overdue this long after its answer would have begun on the link as measured,
  // and never sooner than this after it went out: the board answers a frame as it ends (its
  // pause, 50 ms), and a sound cable's answer has begun well within 60 ms more.
  static constexpr std::int64_t kOverdueMarginMs = 25;
  static constexpr std::int64_t kShortestOverdueMs = 110;
  // The adapter hands on what has come within its latency timer (16 ms at most): answers as
  // prompt as the board gives them come up to this much sooner than the promptest measured.
  static constexpr std::int64_t kHandOnSpreadMs = 16;

  // A question written at `at`, answered by a record of `answerType`.
  QuestionId asked(char answerType, std::int64_t at);
  // A record of `type` whose first byte came at `cameAt`: the question it answers (0: none).
  QuestionId answerRead(char type, std::int64_t cameAt);
  // A record of `type` that came whole at `cameAt` with fields that cannot be read (damaged on
  // the cable): it answers the question answerRead would take it for, and closes it unanswered,
  // as a record cut short does; the newest answer read stays the one before it.
  QuestionId answerUnreadable(char type, std::int64_t cameAt);
  // A record of `type` lost on the cable (cut short, its type letter damaged): the oldest open
  // question of that kind is closed unanswered, so the next record is not taken for its answer.
  // A record whose type was lost with it (0) closes none, but is a loss seen all the same.
  // Seen lost by the end of a doubt (inDoubt), it was the doubted question's answer: that one is
  // closed, and the record in doubt moved back to the earlier question. `seenAt`: when (-1: not
  // known).
  QuestionId answerLost(char type, std::int64_t seenAt = -1);
  // The rest of a record of `type` cut short came at `cameAt`: the board's answers were held
  // back on the cable behind it, not lost. The open questions asked before then are answered
  // behind it, in order.
  void restOfALostAnswerCame(char type, std::int64_t cameAt);

  // The questions whose records the last record read moved one back, oldest first: a question
  // let go as lost because a later one was answered while it was overdue proved answered only
  // late (a record came that no question was open for). The board answers in order, so the
  // first here took the record the second was matched with, and so on; the last is answered by
  // the record just read (or seen lost). Empty unless a question let go proved answered.
  const std::vector<QuestionId>& answersMovedBack() const { return movedBack_; }

  // Answered, the answer no longer in doubt.
  bool answered(QuestionId id) const;
  // Answered by a record that may as well be the late answer of a question let go before it (one
  // asked earlier, open when this one went out, past kLatestAnswerMs when the record came): one
  // record alone cannot tell that late answer, with this question's own right behind it, from
  // this question's prompt answer with the earlier one's lost whole. A record of its kind come
  // by doubtEndsAt (or seen lost by then) says the one in doubt was the earlier question's, and
  // answers this one; none by then, and it is this question's own (settleDoubts).
  bool inDoubt(QuestionId id) const;
  // When the doubt of `id`'s answer ends (-1: not in doubt): its own answer would have begun on
  // the link by then, as measured, behind a late one.
  std::int64_t doubtEndsAt(QuestionId id) const;
  // Answers held in doubt whose time ended before `now` are their questions' own.
  void settleDoubts(std::int64_t now);
  bool open(QuestionId id) const;
  // Closed unanswered: its answer seen lost on the cable, or a record came too late to be it.
  bool lost(QuestionId id) const;
  // When the question went out (-1: not known).
  std::int64_t askedAt(QuestionId id) const;
  // The board took the question `heldUpMs` later than its frame's times say: the frame's end,
  // where the board takes it, was held up that long past its pause (a busy computer).
  void frameHeldUp(QuestionId id, std::int64_t heldUpMs);
  // When the board took the question, on the clock of askedAt: what its answer tells (where
  // the carriage was) is of then (-1: not known).
  std::int64_t takenAt(QuestionId id) const;
  // The question the last record of `type` answered (0: none yet), and the newest asked.
  QuestionId lastAnswered(char type) const;
  QuestionId newest(char type) const;
  // Whether a record of `type` that came at `cameAt` and answered no question (answerRead gave 0)
  // may still be the board's: the newest question of its kind asked before it was left
  // unanswered (let go for its age, or its answer seen lost), and its answer can come later than
  // the ledger waits (a busy computer hands records on late); or the record that answered it may
  // have been an earlier question's (answeredBeyondDoubt), and this one its own. The board
  // answers in order: behind the answer to that question, matched beyond doubt, a record of its
  // kind answers nothing (the line made it of its noise), and so does one of a kind no question
  // was asked of.
  bool mayBeALateAnswer(char type, std::int64_t cameAt) const;
  // Whether the record that answered `id` can have been no earlier question's: when it came,
  // each question of its kind asked before was answered already, or asked too long before for
  // its answer still to come. One let go as overdue for a later one answered promptly, or closed
  // by a record seen lost (noise on the line can look like one), may have been answered by it.
  bool answeredBeyondDoubt(QuestionId id) const;
  // When an answer to the question would have begun on the link as measured; past it the
  // question is overdue and may be asked again.
  std::int64_t dueBy(QuestionId id) const;
  bool overdue(QuestionId id, std::int64_t now) const { return now > dueBy(id); }
  // The record the board refuses a frame with.
  static constexpr char kRefusal = 'X';

  // Until when the answer to an open question of the kind asked before `id` can still come
  // (-1: none open, or a record lost or a frame refused since it went out). The board answers
  // in order: `id`'s answer comes behind it.
  std::int64_t earlierAnswerCanComeUntil(QuestionId id) const;
  // The open questions of `type` whose answers can still come at `now`, oldest first: none
  // older than the latest answer, none since a record was lost or a frame refused, and none at
  // all within a sound cable's worst of a loss (the answers read around it may be a question
  // off: one it left open may never be answered).
  std::vector<QuestionId> openThatCanCome(char type, std::int64_t now) const;
  // How long after its question the last answer matched beyond doubt came.
  std::int64_t latencyMs() const { return latencyMs_; }
  // Whether a question is overdue whose answer can still come: the answers may come later than
  // measured (nothing is measured from it until it comes).
  bool answerOverdue(std::int64_t now) const;
  // Forgets every question (the clock is replaced, or the board opened again).
  void clear();

 private:
  // lostWhenOverdue: let go as lost because a later question was answered while it was overdue.
  // inDoubt: answered, the record maybe an earlier question's late answer (see inDoubt()).
  enum class State { open, answered, lost, lostWhenOverdue, inDoubt };
  struct Question {
    QuestionId id = 0;
    char type = 0;
    std::int64_t at = 0;
    State state = State::open;
    // Records seen lost on the cable, and refusals, before it went out (lossesSeen_ then).
    std::uint64_t lossesBefore = 0;
    // Of those, the ones that closed no question (unexplainedLosses_ then).
    std::uint64_t unexplainedLossesBefore = 0;
    // When its answer came, or the record taken for its answer was seen lost (-1: neither).
    std::int64_t answeredAt = -1;
    // The question let go whose late answer the record may be, and until when a record behind
    // it says so (0, -1: its answer was never in doubt). Kept once the doubt is settled, so that
    // a record come in time but read after the settling still moves it back.
    QuestionId mayBeLateAnswerOf = 0;
    std::int64_t doubtEndsAt = -1;
    // How long its frame's end was held up past the frame's pause.
    std::int64_t heldUpMs = 0;
  };
  // Questions kept for what callers ask of them: the few a reading waits on are always among
  // the newest.
  static constexpr std::size_t kKept = 256;

  // How long after its question an answer would have begun on the link as measured.
  std::int64_t answerDueWithinMs() const;
  // A record that came sooner after a question than this is not its answer: the board answers
  // a frame only as it ends, and never sooner than it ever did, bar the adapter's spread.
  bool tooSoonFor(const Question& question, std::int64_t cameAt) const;
  const Question* find(QuestionId id) const;
  Question* find(QuestionId id) {
    return const_cast<Question*>(std::as_const(*this).find(id));
  }
  // A record of `type` no open question was asked for: the question it answers once the records
  // since a question let go as lost are moved back (0: none).
  QuestionId answerUnmatched(char type, std::int64_t cameAt);
  void noteLastAnswered(char type, QuestionId id);
  // The newest question of `type` let go as lost because it was overdue, within a sound cable's
  // worst of `cameAt`, with no record seen lost since it went out (none: nullptr).
  Question* letGoLately(char type, std::int64_t cameAt);
  // Gives the question let go at `wronged` the record matched with the next one answered, and so
  // on; the last one answered takes the record that came at `cameAt`, which it returns.
  QuestionId moveTheRecordsBack(Question& wronged, std::int64_t cameAt);
  Question* oldestOpen(char type);
  // Of the questions `letGoForAge` (let go for their age in this record's matching, oldest
  // first), the one whose answer the record may be, late: open when `answered` went out, and
  // none of the kind answered since it was asked (nullptr: none).
  const Question* letGoForItsAge(const Question& answered,
                                 const std::vector<QuestionId>& letGoForAge) const;
  // Holds `answered`'s record in doubt when a question let go for its age may be its owner.
  void holdInDoubtIfLetGoBefore(Question& answered, std::int64_t cameAt,
                                const std::vector<QuestionId>& letGoForAge);
  // The question of `type` whose answer a record that came at `cameAt` shows to have been
  // another's late one: the last answered, its doubt not over by then (nullptr: none). The board
  // answers in order: a record right behind the late one is the doubted question's, whatever
  // was asked since (those answers come behind it).
  Question* doubtEndedBy(char type, std::int64_t cameAt);
  // The record held in doubt for `doubted` was the earlier question's late answer: it goes back
  // to that one, and `doubted` is answered by the record that came at `cameAt`.
  QuestionId giveTheRecordInDoubtBack(Question& doubted, std::int64_t cameAt);
  // Whether a later question of the kind went out before `at`: an answer then could be either's.
  bool askedAgainBefore(const Question& question, std::int64_t at) const;
  // The question of `type` whose record came last, answered or seen lost (nullptr: none).
  const Question* lastRecordCameFor(char type) const;

  // Whether the answers of the open questions of its kind before `later` can have been lost
  // without their time saying so: since the oldest went out a frame was refused or a record
  // was seen lost that closed no question, or only that one is open and no record of its kind
  // came late since. (Two answers lost whole with nothing seen of either, or one lost just as
  // the answers come late, are far less likely than answers held back on the cable: the later
  // question's answer is then still to come, behind theirs. A record seen lost that closed an
  // earlier question was that one's answer: the answers behind it come in order.)
  bool answersMayBeLostBefore(std::size_t oldest, std::size_t later) const;

  std::deque<Question> questions_;
  QuestionId next_ = 1;
  std::uint64_t lossesSeen_ = 0;
  // Losses and refusals no question was closed for: each may be an answer lost whole. A record
  // seen lost that closed the oldest open question is that question's answer, and tells of no
  // other answer lost.
  std::uint64_t unexplainedLosses_ = 0;
  std::int64_t latencyMs_ = 0;
  // The promptest answer matched beyond doubt (-1: none yet).
  std::int64_t promptestMs_ = -1;
  // When a record was last seen lost or a frame refused (-1: not known).
  std::int64_t lossSeenAt_ = -1;
  std::deque<std::pair<char, QuestionId>> lastAnswered_;
  // When the rest of a record cut short last came, by type.
  std::deque<std::pair<char, std::int64_t>> restCameAt_;
  std::vector<QuestionId> movedBack_;
};

}  // namespace farnolia
