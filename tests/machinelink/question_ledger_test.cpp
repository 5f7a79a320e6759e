// The ledger of the motor board's questions alone: which question each record answers, when a
// question is overdue, and the latency as measured from the answers matched beyond doubt.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machinelink/question_ledger.h"

namespace farnolia {
namespace {

TEST(QuestionLedger, EachRecordAnswersTheOldestOpenQuestionOfItsKindAndUnaskedOnesAnswerNone) {
  QuestionLedger ledger;
  const QuestionId first = ledger.asked('M', 0);
  const QuestionId head = ledger.asked('F', 5);
  const QuestionId second = ledger.asked('M', 10);
  // The head's answer answers the head's question only.
  EXPECT_EQ(ledger.answerRead('F', 20), head);
  EXPECT_TRUE(ledger.open(first));
  EXPECT_EQ(ledger.answerRead('M', 30), first);
  EXPECT_FALSE(ledger.answered(second));
  EXPECT_EQ(ledger.answerRead('M', 40), second);
  // Sent unasked (the path recorded): no question is its.
  EXPECT_EQ(ledger.answerRead('M', 50), 0u);
  EXPECT_EQ(ledger.answerRead('E', 50), 0u);
  EXPECT_EQ(ledger.lastAnswered('M'), second);
  EXPECT_EQ(ledger.askedAt(ledger.lastAnswered('M')), 10);
}

// A split answer (its first byte prompt, the rest 259 ms later) while the question was asked
// again twice: it is the first question's, as is one whole but later than every question asked
// since; the next reading's answer is its own, nothing owed or taken for another's.
TEST(QuestionLedger, AnAnswerLateAfterAQuestionAskedAgainIsMatchedAndTheNextReadingTakesItsOwn) {
  for (const std::int64_t firstByteAt : {16, 400}) {
    SCOPED_TRACE(firstByteAt);
    QuestionLedger ledger;
    const QuestionId q1 = ledger.asked('M', 0);
    const QuestionId q2 = ledger.asked('M', 110);
    const QuestionId q3 = ledger.asked('M', 220);
    EXPECT_EQ(ledger.answerRead('M', firstByteAt), q1);
    EXPECT_EQ(ledger.answerRead('M', 401), q2);
    EXPECT_EQ(ledger.answerRead('M', 402), q3);
    const QuestionId next = ledger.asked('M', 500);
    EXPECT_EQ(ledger.answerRead('M', 516), next);
    EXPECT_EQ(ledger.latencyMs(), 16);
  }
}

// A record whose fields cannot be read answers the question a whole one would, and closes it
// unanswered: the next record is the next question's, and the newest answer stays the last read.
TEST(QuestionLedger, AnUnreadableRecordClosesTheQuestionItAnswersAsLost) {
  QuestionLedger ledger;
  const QuestionId before = ledger.asked('M', 0);
  EXPECT_EQ(ledger.answerRead('M', 60), before);
  const QuestionId damaged = ledger.asked('M', 100);
  EXPECT_EQ(ledger.answerUnreadable('M', 160), damaged);
  EXPECT_TRUE(ledger.lost(damaged));
  EXPECT_EQ(ledger.lastAnswered('M'), before);
  const QuestionId again = ledger.asked('M', 170);
  EXPECT_EQ(ledger.answerRead('M', 230), again);
}

// The first question's answer lost whole on the cable: the answer to the question asked again,
// come while that one is due and the first overdue, is the second's, so the next question's
// answer is not taken for the second's.
TEST(QuestionLedger, AnAnswerLostWholeLeavesNoQuestionOpenToTakeTheNextReadingsAnswer) {
  QuestionLedger ledger;
  const QuestionId lost = ledger.asked('M', 0);
  const QuestionId again = ledger.asked('M', 111);
  EXPECT_EQ(ledger.answerRead('M', 127), again);
  EXPECT_FALSE(ledger.open(lost));
  const QuestionId next = ledger.asked('M', 200);
  EXPECT_EQ(ledger.answerRead('M', 216), next);
}

// A reading asked three times and got nothing; the next reading's question went out just
// before the first of the answers held back on the cable came, as promptly after it as the
// link answers: held back behind each other, they are the old questions' answers in order,
// and the new reading's comes behind them. With a record seen lost on the cable since, the
// old ones may have been lost whole, and the prompt one is the new question's.
TEST(QuestionLedger, AnswersHeldBackBehindSeveralQuestionsAreTheirsNotTheNextReadings) {
  for (const bool lossSeen : {false, true}) {
    SCOPED_TRACE(lossSeen ? "a record lost meanwhile" : "nothing lost");
    QuestionLedger ledger;
    ledger.asked('M', 0);
    EXPECT_NE(ledger.answerRead('M', 15), 0u);
    const QuestionId q1 = ledger.asked('M', 1000);
    const QuestionId q2 = ledger.asked('M', 1110);
    const QuestionId q3 = ledger.asked('M', 1220);
    if (lossSeen) ledger.answerLost(0);
    const QuestionId next = ledger.asked('M', 1700);
    if (!lossSeen) {
      EXPECT_EQ(ledger.answerRead('M', 1711), q1);
      EXPECT_EQ(ledger.answerRead('M', 1712), q2);
      EXPECT_EQ(ledger.answerRead('M', 1713), q3);
      EXPECT_FALSE(ledger.answered(next));
      EXPECT_EQ(ledger.answerRead('M', 2411), next);
    } else {
      EXPECT_EQ(ledger.answerRead('M', 1711), next);
      EXPECT_FALSE(ledger.open(q1));
    }
  }
}

// Taken for lost, an overdue question was answered late after all (the answer after it comes
// with no question open): the link's latency is at least that, and the records move back a
// question, the first to the question let go, the last to the question asked again.
TEST(QuestionLedger, AnAnswerComeWithNoQuestionOpenAfterOneLetGoTellsTheLinkIsLater) {
  QuestionLedger ledger;
  const QuestionId letGo = ledger.asked('M', 0);
  const QuestionId again = ledger.asked('M', 111);
  EXPECT_EQ(ledger.answerRead('M', 130), again);
  EXPECT_TRUE(ledger.answersMovedBack().empty());
  EXPECT_EQ(ledger.answerRead('M', 260), again);
  EXPECT_EQ(ledger.answersMovedBack(), (std::vector<QuestionId>{letGo, again}));
  EXPECT_TRUE(ledger.answered(letGo));
  EXPECT_EQ(ledger.latencyMs(), 149);
  // Records sent unasked tell nothing of it.
  EXPECT_EQ(ledger.answerRead('M', 900), 0u);
  EXPECT_TRUE(ledger.answersMovedBack().empty());
  EXPECT_EQ(ledger.latencyMs(), 149);
}

// The answers turn 200 ms late while questions go out every ~110 ms: the first late one comes
// as promptly after the next question as the link answered, as if the one before had been lost
// whole; so does the one behind it. The answers were not lost twice running, they turned late:
// both are given back to their own questions, and the one after is its own question's.
TEST(QuestionLedger, AnswersThatTurnLateAreGivenBackToTheirQuestionsByTheOneBehind) {
  QuestionLedger ledger;
  const QuestionId prompt = ledger.asked('M', 0);
  EXPECT_EQ(ledger.answerRead('M', 60), prompt);
  const QuestionId q1 = ledger.asked('M', 110);
  const QuestionId q2 = ledger.asked('M', 290);
  EXPECT_EQ(ledger.answerRead('M', 375), q2);  // as if q1's answer was lost
  const QuestionId q3 = ledger.asked('M', 400);
  const QuestionId q4 = ledger.asked('M', 510);
  EXPECT_EQ(ledger.answerRead('M', 555), q2);
  EXPECT_EQ(ledger.answersMovedBack(), (std::vector<QuestionId>{q1, q2}));
  EXPECT_TRUE(ledger.answered(q1));
  EXPECT_TRUE(ledger.open(q3));
  EXPECT_EQ(ledger.latencyMs(), 265);
  EXPECT_EQ(ledger.answerRead('M', 665), q3);
  EXPECT_TRUE(ledger.answersMovedBack().empty());
  EXPECT_EQ(ledger.answerRead('M', 775), q4);
}

TEST(QuestionLedger, LatencyIsMeasuredOnlyFromPairsMatchedBeyondDoubt) {
  QuestionLedger ledger;
  EXPECT_EQ(ledger.latencyMs(), 0);
  ledger.asked('M', 0);
  EXPECT_EQ(ledger.answerRead('M', 200) != 0, true);
  EXPECT_EQ(ledger.latencyMs(), 200);
  // An answer come after the question was asked again could be either's: not measured.
  ledger.asked('M', 1000);
  ledger.asked('M', 1060);
  ledger.answerRead('M', 1500);
  EXPECT_EQ(ledger.latencyMs(), 200);
  // The second question's answer is beyond doubt again.
  ledger.answerRead('M', 1075);
  EXPECT_EQ(ledger.latencyMs(), 15);
}

TEST(QuestionLedger, AQuestionIsOverdueOnlyOnceItsAnswerWouldHaveBegunOnTheLinkAsMeasured) {
  QuestionLedger ledger;
  const QuestionId prompt = ledger.asked('M', 0);
  // Nothing measured yet: a sound cable's answer with a frame's pause to spare.
  EXPECT_FALSE(ledger.overdue(prompt, 110));
  EXPECT_TRUE(ledger.overdue(prompt, 111));
  ledger.answerRead('M', 300);
  const QuestionId late = ledger.asked('M', 1000);
  EXPECT_FALSE(ledger.overdue(late, 1000 + 300 + QuestionLedger::kOverdueMarginMs));
  EXPECT_TRUE(ledger.overdue(late, 1000 + 301 + QuestionLedger::kOverdueMarginMs));
}

TEST(QuestionLedger, AnAnswerLostOnTheCableClosesItsQuestionSoTheNextIsNotTakenForIt) {
  QuestionLedger ledger;
  const QuestionId cut = ledger.asked('M', 0);
  const QuestionId again = ledger.asked('M', 60);
  EXPECT_EQ(ledger.answerLost('M'), cut);
  EXPECT_FALSE(ledger.open(cut));
  EXPECT_FALSE(ledger.answered(cut));
  EXPECT_EQ(ledger.answerRead('M', 70), again);
  EXPECT_EQ(ledger.answerLost('M'), 0u);
}

// The answers come late from one question on (about 310 ms), and the first late one is cut
// short on the cable, its type letter lost with its first bytes. Seen lost, it closes the oldest
// open question, whose answer it was; the answers behind it answer the questions after that one
// in order, though the next is overdue and the question asked again as the loss was seen gets
// an answer as promptly as the link answered before: nothing else was lost, and the cut record
// came late itself. Each reading is timed at its own question.
TEST(QuestionLedger, AfterARecordCutShortTheAnswersBehindItAreTheNextQuestionsInOrder) {
  QuestionLedger ledger;
  ledger.asked('M', 0);
  ledger.answerRead('M', 50);
  const QuestionId cut = ledger.asked('M', 1000);
  const QuestionId next = ledger.asked('M', 1110);
  EXPECT_EQ(ledger.answerLost('M', 1358), cut);
  const QuestionId again = ledger.asked('M', 1358);
  EXPECT_EQ(ledger.answerRead('M', 1417), next);
  EXPECT_EQ(ledger.askedAt(ledger.lastAnswered('M')), 1110);
  const QuestionId third = ledger.asked('M', 1474);
  EXPECT_EQ(ledger.answerRead('M', 1665), again);
  EXPECT_EQ(ledger.answerRead('M', 1785), third);
  EXPECT_EQ(ledger.askedAt(ledger.lastAnswered('M')), 1474);
}

// A record cut short whose rest comes later was held back on the cable: the answers behind its
// rest are the questions' asked since, in order, not the later ones' with the earlier lost.
// A record lost after the rest came leaves that to the answers' times again.
TEST(QuestionLedger, AnswersBehindTheRestOfARecordCutShortAreTheirsInOrder) {
  for (const bool lostAfterTheRest : {false, true}) {
    SCOPED_TRACE(lostAfterTheRest ? "a record lost after the rest" : "the rest alone");
    QuestionLedger ledger;
    ledger.asked('M', 0);
    ledger.answerRead('M', 50);
    const QuestionId cut = ledger.asked('M', 1000);
    EXPECT_EQ(ledger.answerLost('M', 1150), cut);
    const QuestionId again = ledger.asked('M', 1150);
    const QuestionId third = ledger.asked('M', 1260);
    ledger.restOfALostAnswerCame('M', 1360);
    if (lostAfterTheRest) ledger.answerLost(0, 1361);
    // The first record behind the rest came as promptly after the third as the link answers.
    EXPECT_EQ(ledger.answerRead('M', 1362), lostAfterTheRest ? third : again);
    if (!lostAfterTheRest) {
      EXPECT_EQ(ledger.answerRead('M', 1362), third);
    }
  }
}

// Questions held back on the cable are there for a later reading to take for its own, but not
// within a sound cable's worst of a record lost: answers read around a loss may be a question
// off, and one left open may never be answered.
TEST(QuestionLedger, OpenQuestionsThatCanStillBeAnsweredAreNoneAroundALoss) {
  QuestionLedger ledger;
  ledger.asked('M', 0);
  ledger.answerRead('M', 50);
  const QuestionId first = ledger.asked('M', 1000);
  const QuestionId again = ledger.asked('M', 1110);
  EXPECT_EQ(ledger.openThatCanCome('M', 1200), (std::vector<QuestionId>{first, again}));
  EXPECT_TRUE(ledger.openThatCanCome('E', 1200).empty());
  EXPECT_EQ(ledger.openThatCanCome('M', 1001 + QuestionLedger::kLatestAnswerMs).size(), 1u);
  // Asked again after a record was lost: not while that loss is recent.
  ledger.answerLost(0, 1300);
  ledger.asked('M', 1400);
  ledger.asked('M', 1510);
  EXPECT_TRUE(ledger.openThatCanCome('M', 1600).empty());
  EXPECT_EQ(ledger.openThatCanCome('M', 1301 + QuestionLedger::kLatestAnswerMs).size(), 2u);
}

// A question whose frame or answer was lost whole stays open no longer than any answer can be
// late: a record much later is the next question's.
TEST(QuestionLedger, AQuestionOpenLongerThanAnyAnswerTakesIsLetGo) {
  QuestionLedger ledger;
  const QuestionId lost = ledger.asked('P', 0);
  const QuestionId next = ledger.asked('P', 2000);
  EXPECT_EQ(ledger.answerRead('P', 2020), next);
  EXPECT_FALSE(ledger.open(lost));
  EXPECT_FALSE(ledger.answered(lost));
  EXPECT_EQ(ledger.latencyMs(), 20);
}

// The board answers a frame only as it ends: a record that came sooner after a question asked
// again than the board ever answered is the earlier question's, late, and the link's latency is
// measured from it; the answer to the one asked again is its own.
// A record that answers no question may still be the board's answer, later than the ledger
// waits, to the newest question of its kind asked before it, if that one went unanswered; come
// behind that question's answer, or of a kind nobody asked, it is nobody's.
TEST(QuestionLedger, ARecordThatAnswersNoQuestionMayBeALateAnswerOnlyWhereOneIsOwed) {
  // A position question at 0, its answer read (or seen lost) at 60, then maybe one more question
  // (answered at answeredAt when given).
  struct Case {
    const char* what;
    bool asked;
    bool firstAnswered;
    char laterKind;  // 0: none asked
    std::int64_t laterAt;
    std::int64_t answeredAt;  // 0: not answered
    std::int64_t cameAt;
    bool mayBeLate;
  };
  const Case cases[] = {
      {"no question asked", false, false, 0, 0, 0, 100, false},
      {"behind the answer to the last question", true, true, 0, 0, 0, 70, false},
      {"the last question let go for its age", true, true, 'M', 100, 0, 1200, true},
      {"the last question's answer seen lost", true, false, 0, 0, 0, 1100, true},
      {"behind an answer that may be the lost one's", true, false, 'M', 100, 160, 170, true},
      {"only a question of another kind unanswered", true, true, 'E', 100, 0, 1200, false},
      {"the unanswered question asked after it came", true, true, 'M', 200, 0, 150, false},
  };
  for (const Case& c : cases) {
    QuestionLedger ledger;
    if (c.asked) {
      ledger.asked('M', 0);
      if (c.firstAnswered) ledger.answerRead('M', 60);
      else ledger.answerLost('M', 60);
    }
    if (c.laterKind != 0) ledger.asked(c.laterKind, c.laterAt);
    if (c.answeredAt != 0) {
      ASSERT_NE(ledger.answerRead(c.laterKind, c.answeredAt), 0u) << c.what;
    }
    ASSERT_EQ(ledger.answerRead('M', c.cameAt), 0u) << c.what;
    EXPECT_EQ(ledger.mayBeALateAnswer('M', c.cameAt), c.mayBeLate) << c.what;
  }
}

TEST(QuestionLedger, ARecordSoonerAfterAQuestionAskedAgainThanTheBoardEverAnswersIsTheEarliers) {
  QuestionLedger ledger;
  ledger.asked('M', 0);
  ledger.answerRead('M', 58);
  const QuestionId late = ledger.asked('M', 1000);
  const QuestionId again = ledger.asked('M', 1110);
  EXPECT_EQ(ledger.answerRead('M', 1113), late);
  EXPECT_EQ(ledger.latencyMs(), 113);
  EXPECT_EQ(ledger.answerRead('M', 1168), again);
}

// A reading's question left unanswered past any sound cable's time; the next reading's went out
// 1.0 s after it, and a record came 200 ms later: the first question's answer 1.2 s late (the
// next one's own right behind it) or the next one's own (the first one's lost whole). It is held
// in doubt, not the next reading's answer, until a record behind it (come whole or seen lost)
// shows it the first one's, or none by the time the next one's own would have come settles it
// as that one's own. A record come later tells nothing of it; nor is a record in doubt where the
// first question was let go before the next one went out.
TEST(QuestionLedger, ARecordThatMayBeAnEarlierQuestionsAnswerLateIsHeldInDoubtUntilItsTimeEnds) {
  struct Case {
    const char* what;
    std::function<void(QuestionLedger&)> after;  // what follows the record in doubt
    bool nextsOwnAnswer;                         // the record was the next question's own
    bool nextAnswered;
  };
  const std::int64_t doubtEnds = 2200 + QuestionLedger::kHandOnSpreadMs;
  const Case cases[] = {
      {"a record right behind it", [](QuestionLedger& l) { l.answerRead('M', 2201); }, false,
       true},
      {"a record behind it as its time ends",
       [doubtEnds](QuestionLedger& l) { l.answerRead('M', doubtEnds); }, false, true},
      {"a record behind it seen lost", [](QuestionLedger& l) { l.answerLost('M', 2205); }, false,
       false},
      {"nothing by its end", [doubtEnds](QuestionLedger& l) { l.settleDoubts(doubtEnds + 1); },
       true, true},
      {"nothing by its end, a question asked since left unanswered",
       [doubtEnds](QuestionLedger& l) {
         const QuestionId since = l.asked('M', 2210);
         l.settleDoubts(doubtEnds + 1);
         EXPECT_TRUE(l.open(since));
       },
       true, true},
      {"a record only after its end",
       [doubtEnds](QuestionLedger& l) { l.answerRead('M', doubtEnds + 1); }, true, true},
      {"a record behind it, with a question asked since (its answer comes behind both)",
       [](QuestionLedger& l) {
         const QuestionId since = l.asked('M', 2210);
         l.answerRead('M', 2212);
         EXPECT_TRUE(l.open(since));
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuestionLedger ledger;
    ledger.asked('M', 0);
    ledger.answerRead('M', 16);
    const QuestionId earlier = ledger.asked('M', 1000);
    const QuestionId next = ledger.asked('M', 2000);
    EXPECT_EQ(ledger.answerRead('M', 2200), next);
    EXPECT_TRUE(ledger.inDoubt(next));
    EXPECT_FALSE(ledger.answered(next));
    EXPECT_FALSE(ledger.open(next));
    EXPECT_EQ(ledger.doubtEndsAt(next), doubtEnds);
    ledger.settleDoubts(doubtEnds);
    EXPECT_TRUE(ledger.inDoubt(next)) << "settled before its time";
    c.after(ledger);
    EXPECT_FALSE(ledger.inDoubt(next));
    EXPECT_EQ(ledger.doubtEndsAt(next), -1);
    EXPECT_EQ(ledger.answered(next), c.nextAnswered);
    EXPECT_EQ(ledger.answered(earlier), !c.nextsOwnAnswer);
    if (!c.nextsOwnAnswer) {
      EXPECT_EQ(ledger.answersMovedBack(), (std::vector<QuestionId>{earlier, next}));
      EXPECT_EQ(ledger.lastAnswered('M'), c.nextAnswered ? next : earlier);
    }
  }
  QuestionLedger ledger;
  ledger.asked('M', 0);
  ledger.answerRead('M', 16);
  ledger.asked('M', 1000);
  const QuestionId afterItWasLetGo = ledger.asked('M', 2001);
  EXPECT_EQ(ledger.answerRead('M', 2201), afterItWasLetGo);
  EXPECT_TRUE(ledger.answered(afterItWasLetGo));
}

// A question asked behind one whose answer can still come is answered behind it; once a
// record was seen lost or a frame refused since the earlier went out, its answer may never come.
TEST(QuestionLedger, AnEarlierAnswerCanComeUntilItsLatestUnlessALossOrRefusalCameSince) {
  for (const char seen : {char{0}, 'L', QuestionLedger::kRefusal}) {
    SCOPED_TRACE(seen == 0 ? "nothing seen" : std::string(1, seen));
    QuestionLedger ledger;
    const QuestionId first = ledger.asked('M', 0);
    const QuestionId again = ledger.asked('M', 110);
    EXPECT_EQ(ledger.earlierAnswerCanComeUntil(first), -1);
    if (seen == QuestionLedger::kRefusal) ledger.answerRead(seen, 150);
    if (seen == 'L') ledger.answerLost(0);
    const QuestionId next = ledger.asked('M', 220);
    const std::int64_t latest = QuestionLedger::kLatestAnswerMs;
    EXPECT_EQ(ledger.earlierAnswerCanComeUntil(again), seen == 0 ? latest : -1);
    EXPECT_EQ(ledger.earlierAnswerCanComeUntil(next), seen == 0 ? 110 + latest : -1);
  }
}

// An answer is beyond doubt its question's once no earlier question of its kind could have
// been answered by it: each was answered before, or asked longer ago than any answer takes. One
// let go as overdue for a later question answered promptly (its own answer held back, or turned
// late), or closed by a record seen lost, leaves the answer matched to the newest question
// asked in doubt until its time is over.
TEST(QuestionLedger, AnAnswerIsBeyondDoubtItsQuestionsOnlyWhereNoEarlierOneCouldTakeIt) {
  const std::int64_t latest = QuestionLedger::kLatestAnswerMs;
  struct Case {
    const char* what;
    std::function<QuestionId(QuestionLedger&)> answer;  // the answer read last
    bool beyondDoubt;
  };
  const Case cases[] = {
      {"every earlier one answered", [](QuestionLedger& l) {
         l.asked('M', 0);
         l.answerRead('M', 50);
         l.asked('M', 100);
         return l.answerRead('M', 150);
       }, true},
      {"a reading left out, its questions past their time", [latest](QuestionLedger& l) {
         l.asked('M', 0);
         l.asked('M', 110);
         l.answerLost(0, 300);
         l.asked('M', 110 + latest + 1);
         return l.answerRead('M', 110 + latest + 20);
       }, true},
      {"a reading left out, a loss seen, the next one's answered promptly",
       [](QuestionLedger& l) {
         l.asked('M', 0);
         l.answerRead('M', 15);
         l.asked('M', 1000);
         l.asked('M', 1110);
         l.answerLost(0);
         l.asked('M', 1700);
         return l.answerRead('M', 1711);
       }, false},
      {"answers turned late, one taken for lost", [](QuestionLedger& l) {
         l.asked('M', 0);
         l.answerRead('M', 60);
         l.asked('M', 110);
         l.asked('M', 290);
         return l.answerRead('M', 375);
       }, false},
      {"a record seen lost closed the question before", [](QuestionLedger& l) {
         l.asked('M', 0);
         l.asked('M', 60);
         l.answerLost('M', 65);
         return l.answerRead('M', 70);
       }, false},
      {"a record seen lost, past its question's time", [latest](QuestionLedger& l) {
         l.asked('M', 0);
         l.answerLost('M', 65);
         l.asked('M', latest + 1);
         return l.answerRead('M', latest + 60);
       }, true},
      {"a late answer to a question asked again since", [](QuestionLedger& l) {
         l.asked('M', 0);
         l.answerRead('M', 58);
         l.asked('M', 1000);
         l.asked('M', 1110);
         return l.answerRead('M', 1113);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuestionLedger ledger;
    const QuestionId answered = c.answer(ledger);
    ASSERT_NE(answered, 0u);
    EXPECT_EQ(ledger.answeredBeyondDoubt(answered), c.beyondDoubt);
  }
  QuestionLedger ledger;
  EXPECT_FALSE(ledger.answeredBeyondDoubt(ledger.asked('M', 0)));
  EXPECT_FALSE(ledger.answeredBeyondDoubt(0));
}

}  // namespace
}  // namespace farnolia
