#include "machinelink/question_ledger.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace farnolia {

QuestionId QuestionLedger::asked(char answerType, std::int64_t at) {
  const QuestionId id = next_++;
  questions_.push_back({id, answerType, at, State::open, lossesSeen_, unexplainedLosses_});
  if (questions_.size() > kKept) questions_.pop_front();
  return id;
}

void QuestionLedger::noteLastAnswered(char type, QuestionId id) {
  std::erase_if(lastAnswered_, [type](const auto& entry) { return entry.first == type; });
  if (id != 0) lastAnswered_.emplace_back(type, id);
}

QuestionId QuestionLedger::answerUnreadable(char type, std::int64_t cameAt) {
  const QuestionId newestBefore = lastAnswered(type);
  const QuestionId id = answerRead(type, cameAt);
  Question* question = find(id);
  if (!question) return 0;
  question->state = State::lost;
  // Records moved back: the one the last question had is now the one before it's.
  noteLastAnswered(type, movedBack_.size() >= 2 ? movedBack_[movedBack_.size() - 2] : newestBefore);
  return id;
}

QuestionId QuestionLedger::answerRead(char type, std::int64_t cameAt) {
  // An answer answers a question written before it began to come, the oldest open one: unless
  // that one was overdue by then, the answer came as promptly after a later one as the link
  // was measured to answer, and the answers between may have been lost. Then the earlier one's
  // answer was lost, and this is the later one's (a record late after a question asked again
  // comes with the earlier one still due, or later after every one asked since than the link
  // answers, or behind several answers held back with it).
  movedBack_.clear();
  if (Question* doubted = doubtEndedBy(type, cameAt)) {
    return giveTheRecordInDoubtBack(*doubted, cameAt);
  }
  settleDoubts(cameAt);
  std::optional<std::size_t> chosen;
  std::optional<std::size_t> prompt;
  std::vector<QuestionId> letGoForAge;
  for (std::size_t k = 0; k < questions_.size(); ++k) {
    Question& question = questions_[k];
    if (question.type != type || question.state != State::open || question.at > cameAt) continue;
    if (cameAt - question.at > kLatestAnswerMs) {
      question.state = State::lost;
      letGoForAge.push_back(question.id);
      continue;
    }
    if (!chosen) chosen = k;
    if (!prompt && cameAt - question.at <= answerDueWithinMs() && !tooSoonFor(question, cameAt)) {
      prompt = k;
    }
  }
  // A refusal answers the frame it refuses: a question that frame carried is never answered.
  if (type == kRefusal) {
    ++lossesSeen_;
    ++unexplainedLosses_;
    lossSeenAt_ = std::max(lossSeenAt_, cameAt);
  }
  if (!chosen) return answerUnmatched(type, cameAt);
  if (prompt && *prompt != *chosen && overdue(questions_[*chosen].id, cameAt) &&
      answersMayBeLostBefore(*chosen, *prompt)) {
    // One let go the same way lately, nothing seen lost since: the answers were not lost whole
    // twice running, they turned late. This record answers the question after the one let go.
    if (Question* letGo = letGoLately(type, cameAt)) return moveTheRecordsBack(*letGo, cameAt);
    for (std::size_t k = *chosen; k < *prompt; ++k) {
      Question& question = questions_[k];
      if (question.type == type && question.state == State::open) {
        question.state = State::lostWhenOverdue;
      }
    }
    chosen = prompt;
  }
  Question& answered = questions_[*chosen];
  answered.state = State::answered;
  answered.answeredAt = cameAt;
  holdInDoubtIfLetGoBefore(answered, cameAt, letGoForAge);
  // A record in doubt may be an answer 1 s late: nothing is measured from it.
  if (answered.state == State::answered && !askedAgainBefore(answered, cameAt)) {
    latencyMs_ = std::max<std::int64_t>(0, cameAt - answered.at);
    promptestMs_ = promptestMs_ < 0 ? latencyMs_ : std::min(promptestMs_, latencyMs_);
  }
  noteLastAnswered(type, answered.id);
  return answered.id;
}

const QuestionLedger::Question* QuestionLedger::letGoForItsAge(
    const Question& answered, const std::vector<QuestionId>& letGoForAge) const {
  // The newest one let go: the board answers in order, so a late answer of an older one would
  // have that one's behind it too.
  const Question* earlier = letGoForAge.empty() ? nullptr : find(letGoForAge.back());
  if (!earlier || earlier->id > answered.id || answered.at - earlier->at > kLatestAnswerMs) {
    return nullptr;
  }
  // One answered in between says the earlier one's answer did not come before it: lost.
  const bool answeredBetween =
      std::any_of(questions_.begin(), questions_.end(), [&](const Question& q) {
        return q.type == answered.type && q.id > earlier->id && q.id < answered.id &&
               (q.state == State::answered || q.state == State::inDoubt);
      });
  return answeredBetween ? nullptr : earlier;
}

void QuestionLedger::holdInDoubtIfLetGoBefore(Question& answered, std::int64_t cameAt,
                                              const std::vector<QuestionId>& letGoForAge) {
  if (answered.type == kRefusal) return;
  const Question* earlier = letGoForItsAge(answered, letGoForAge);
  if (!earlier) return;
  // Had the record been the earlier question's, this one's own answer comes right behind it,
  // or as late after its question as the link answers, whichever is later, within the
  // adapter's hand-on.
  answered.state = State::inDoubt;
  answered.mayBeLateAnswerOf = earlier->id;
  answered.doubtEndsAt = std::max(cameAt, answered.at + latencyMs_) + kHandOnSpreadMs;
}

QuestionLedger::Question* QuestionLedger::doubtEndedBy(char type, std::int64_t cameAt) {
  Question* doubted = find(lastAnswered(type));
  if (!doubted || doubted->mayBeLateAnswerOf == 0 || cameAt > doubted->doubtEndsAt ||
      cameAt < doubted->answeredAt) {
    return nullptr;
  }
  const Question* earlier = find(doubted->mayBeLateAnswerOf);
  return earlier && earlier->state == State::lost ? doubted : nullptr;
}

QuestionId QuestionLedger::giveTheRecordInDoubtBack(Question& doubted, std::int64_t cameAt) {
  Question& earlier = *find(std::exchange(doubted.mayBeLateAnswerOf, 0));
  doubted.state = State::answered;
  doubted.doubtEndsAt = -1;
  return moveTheRecordsBack(earlier, cameAt);
}

void QuestionLedger::settleDoubts(std::int64_t now) {
  for (Question& question : questions_) {
    if (question.state == State::inDoubt && now > question.doubtEndsAt) {
      question.state = State::answered;
    }
  }
}

bool QuestionLedger::inDoubt(QuestionId id) const {
  const Question* question = find(id);
  return question && question->state == State::inDoubt;
}

std::int64_t QuestionLedger::doubtEndsAt(QuestionId id) const {
  const Question* question = find(id);
  return question && question->state == State::inDoubt ? question->doubtEndsAt : -1;
}

QuestionId QuestionLedger::answerUnmatched(char type, std::int64_t cameAt) {
  // A question let go as lost because it was overdue was answered after all, only later than
  // the link was measured: the answers come at least this late. (Records sent unasked leave
  // the latency as it is.)
  const auto wronged = [&](const Question& q) {
    return q.type == type && q.state == State::lostWhenOverdue && q.at <= cameAt &&
           cameAt - q.at <= kLatestAnswerMs;
  };
  const auto wrongedAt = std::find_if(questions_.rbegin(), questions_.rend(), wronged);
  if (wrongedAt == questions_.rend()) return 0;
  const auto newest = std::find_if(questions_.rbegin(), questions_.rend(), [&](const Question& q) {
    return q.type == type && q.at <= cameAt;
  });
  latencyMs_ = std::max(latencyMs_, cameAt - newest->at);
  return moveTheRecordsBack(*wrongedAt, cameAt);
}

QuestionLedger::Question* QuestionLedger::letGoLately(char type, std::int64_t cameAt) {
  const auto found = std::find_if(questions_.rbegin(), questions_.rend(), [&](const Question& q) {
    return q.type == type && q.state == State::lostWhenOverdue && q.lossesBefore == lossesSeen_ &&
           cameAt - q.at <= kLatestAnswerMs;
  });
  return found == questions_.rend() ? nullptr : &*found;
}

QuestionId QuestionLedger::moveTheRecordsBack(Question& wronged, std::int64_t cameAt) {
  movedBack_.push_back(wronged.id);
  for (const Question& question : questions_) {
    if (question.type == wronged.type && question.id > wronged.id &&
        question.state == State::answered) {
      movedBack_.push_back(question.id);
    }
  }
  for (std::size_t k = 0; k + 1 < movedBack_.size(); ++k) {
    find(movedBack_[k])->answeredAt = find(movedBack_[k + 1])->answeredAt;
  }
  Question& last = *find(movedBack_.back());
  last.answeredAt = cameAt;
  latencyMs_ = std::max(latencyMs_, cameAt - last.at);
  wronged.state = State::answered;
  noteLastAnswered(wronged.type, last.id);
  return last.id;
}

QuestionId QuestionLedger::answerLost(char type, std::int64_t seenAt) {
  ++lossesSeen_;
  lossSeenAt_ = std::max(lossSeenAt_, seenAt);
  movedBack_.clear();
  // Lost right behind a record in doubt, it was that question's own answer: the one in doubt
  // was the earlier question's, late.
  if (Question* doubted = seenAt >= 0 ? doubtEndedBy(type, seenAt) : nullptr) {
    const QuestionId earlier = doubted->mayBeLateAnswerOf;
    giveTheRecordInDoubtBack(*doubted, seenAt);
    doubted->state = State::lost;
    noteLastAnswered(type, earlier);
    return doubted->id;
  }
  Question* question = oldestOpen(type);
  if (!question) {
    ++unexplainedLosses_;
    return 0;
  }
  question->state = State::lost;
  question->answeredAt = seenAt;
  return question->id;
}

void QuestionLedger::restOfALostAnswerCame(char type, std::int64_t cameAt) {
  std::erase_if(restCameAt_, [type](const auto& entry) { return entry.first == type; });
  restCameAt_.emplace_back(type, cameAt);
}

bool QuestionLedger::answered(QuestionId id) const {
  const Question* question = find(id);
  return question && question->state == State::answered;
}

bool QuestionLedger::lost(QuestionId id) const {
  const Question* question = find(id);
  return question && question->state == State::lost;
}

bool QuestionLedger::open(QuestionId id) const {
  const Question* question = find(id);
  return question && question->state == State::open;
}

std::int64_t QuestionLedger::askedAt(QuestionId id) const {
  const Question* question = find(id);
  return question ? question->at : -1;
}

void QuestionLedger::frameHeldUp(QuestionId id, std::int64_t heldUpMs) {
  if (Question* question = find(id)) question->heldUpMs = heldUpMs;
}

std::int64_t QuestionLedger::takenAt(QuestionId id) const {
  const Question* question = find(id);
  return question ? question->at + question->heldUpMs : -1;
}

QuestionId QuestionLedger::lastAnswered(char type) const {
  for (const auto& [kind, id] : lastAnswered_) {
    if (kind == type) return id;
  }
  return 0;
}

QuestionId QuestionLedger::newest(char type) const {
  const auto found = std::find_if(questions_.rbegin(), questions_.rend(),
                                  [type](const Question& q) { return q.type == type; });
  return found == questions_.rend() ? 0 : found->id;
}

bool QuestionLedger::mayBeALateAnswer(char type, std::int64_t cameAt) const {
  const auto newestBefore =
      std::find_if(questions_.rbegin(), questions_.rend(),
                   [type, cameAt](const Question& q) { return q.type == type && q.at <= cameAt; });
  return newestBefore != questions_.rend() && !answeredBeyondDoubt(newestBefore->id);
}

bool QuestionLedger::answeredBeyondDoubt(QuestionId id) const {
  const Question* question = find(id);
  if (!question || question->state != State::answered) return false;
  return std::none_of(questions_.begin(), questions_.end(), [question](const Question& q) {
    return q.type == question->type && q.id < question->id && q.state != State::answered &&
           question->answeredAt - q.at <= kLatestAnswerMs;
  });
}

std::int64_t QuestionLedger::dueBy(QuestionId id) const {
  return askedAt(id) + answerDueWithinMs();
}

std::int64_t QuestionLedger::earlierAnswerCanComeUntil(QuestionId id) const {
  const Question* later = find(id);
  if (!later) return -1;
  std::int64_t until = -1;
  for (const Question& question : questions_) {
    if (question.id >= id) break;
    // Since a record was lost or a frame refused, its answer may never come.
    if (question.type == later->type && question.state == State::open &&
        question.lossesBefore == lossesSeen_) {
      until = std::max(until, question.at + kLatestAnswerMs);
    }
  }
  return until;
}

std::vector<QuestionId> QuestionLedger::openThatCanCome(char type, std::int64_t now) const {
  std::vector<QuestionId> open;
  if (lossSeenAt_ >= 0 && now - lossSeenAt_ <= kLatestAnswerMs) return open;
  const QuestionId latestAnswered = lastAnswered(type);
  for (const Question& question : questions_) {
    if (question.type == type && question.state == State::open && question.id > latestAnswered &&
        question.lossesBefore == lossesSeen_ && now - question.at <= kLatestAnswerMs) {
      open.push_back(question.id);
    }
  }
  return open;
}

std::int64_t QuestionLedger::answerDueWithinMs() const {
  return std::max(kShortestOverdueMs, latencyMs_ + kOverdueMarginMs);
}

bool QuestionLedger::answerOverdue(std::int64_t now) const {
  return std::any_of(questions_.begin(), questions_.end(), [this, now](const Question& q) {
    return q.state == State::open && overdue(q.id, now) && now - q.at <= kLatestAnswerMs;
  });
}

void QuestionLedger::clear() {
  questions_.clear();
  lastAnswered_.clear();
  restCameAt_.clear();
  lossSeenAt_ = -1;
  latencyMs_ = 0;
  promptestMs_ = -1;
}

const QuestionLedger::Question* QuestionLedger::find(QuestionId id) const {
  if (questions_.empty() || id < questions_.front().id || id > questions_.back().id) {
    return nullptr;
  }
  return &questions_[static_cast<std::size_t>(id - questions_.front().id)];
}

QuestionLedger::Question* QuestionLedger::oldestOpen(char type) {
  const auto found = std::find_if(questions_.begin(), questions_.end(), [type](const Question& q) {
    return q.type == type && q.state == State::open;
  });
  return found == questions_.end() ? nullptr : &*found;
}

bool QuestionLedger::answersMayBeLostBefore(std::size_t oldest, std::size_t later) const {
  const Question& first = questions_[oldest];
  // The rest of a record cut short came after it went out, and nothing was lost since: its
  // answer was held back behind that rest.
  const auto rest = std::find_if(restCameAt_.begin(), restCameAt_.end(),
                                 [&first](const auto& entry) { return entry.first == first.type; });
  if (rest != restCameAt_.end() && rest->second >= first.at && lossSeenAt_ < rest->second) {
    return false;
  }
  if (unexplainedLosses_ > first.unexplainedLossesBefore) return true;
  const auto openOfTheKind = std::count_if(
      questions_.begin() + static_cast<std::ptrdiff_t>(oldest),
      questions_.begin() + static_cast<std::ptrdiff_t>(later),
      [&first](const Question& q) { return q.type == first.type && q.state == State::open; });
  if (openOfTheKind != 1) return false;
  // An answer late before this question went out tells nothing of it. A record of the kind
  // seen lost on the cable came as late as a whole one would have.
  const Question* last = lastRecordCameFor(first.type);
  return last == nullptr || last->answeredAt < first.at || last->answeredAt <= dueBy(last->id);
}

const QuestionLedger::Question* QuestionLedger::lastRecordCameFor(char type) const {
  const Question* last = nullptr;
  for (const Question& question : questions_) {
    if (question.type == type && question.answeredAt >= 0 &&
        (last == nullptr || question.answeredAt >= last->answeredAt)) {
      last = &question;
    }
  }
  return last;
}

bool QuestionLedger::askedAgainBefore(const Question& question, std::int64_t at) const {
  return std::any_of(questions_.begin(), questions_.end(), [this, &question, at](const Question& q) {
    return q.type == question.type && q.id > question.id && q.at <= at && !tooSoonFor(q, at);
  });
}

bool QuestionLedger::tooSoonFor(const Question& question, std::int64_t cameAt) const {
  return promptestMs_ >= 0 && cameAt - question.at < promptestMs_ - kHandOnSpreadMs;
}

}  // namespace farnolia
