// The link's timing over one faulty answer: whatever became of one answer (late, split, cut,
// lost, doubled), the reading that asked gets it or asks once more, and the next reading, taken
// at once, costs one question, answers within the panel's 0.3 s and reads its own answer, not
// one left over from the fault. With the head running no wait outlasts the head's bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sewing/motor_control.h"
#include "sewing/run_stop.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/answer_faults.h"
#include "support/fake_clock.h"
#include "support/sim_machine_fixture.h"

namespace farnolia {
namespace {

class AnswerTiming : public SimMachineFixture {
 protected:
  void connect() {
    SimMachineOptions options;
    options.linkTiming = SimLinkTiming::worstCase();
    options.motor.headModel = 22;
    startSimMachine(options, "<MACHINES><ID_22><NAME> Test head 22 </NAME></ID_22></MACHINES>");
    ASSERT_EQ(FT_OpenDevice(1), 0);
    sewModelCode = "22";
    clearStopForFreshStart();
  }
  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    resetWireProtocol();
    sewState = 0;
    SimMachineFixture::TearDown();
  }
  // A row's boards closed and the link's questions forgotten: the next row's answers are its
  // own, not matched to questions this one left open.
  void nextRow() {
    closeDevices();
    resetWireProtocol();
  }
  std::size_t logged(const std::string& name) const {
    std::size_t count = 0;
    for (const std::string& line : machine->motor().commandLog()) count += line == name;
    return count;
  }
};

// One reading of the link as its callers take it.
enum class Reading { position, encoder, besideMoves, headQuery };
struct ReadingKind {
  Reading reading;
  const char* what;
  const char* question;  // as the board logs it
  bool headRuns;
};
constexpr ReadingKind kReadings[] = {
    {Reading::position, "position (the start, a jog, a trace, the stop)", "REPORT MOTOR POSITION",
     false},
    {Reading::encoder, "the panel's encoder reading", "REPORT ENCODER POSITION", false},
    {Reading::besideMoves, "the writer's question beside its moves", "REPORT MOTOR POSITION",
     true},
    {Reading::headQuery, "head 22's QUERY", "QUERY", true},
};

bool take(Reading reading, double& x, double& y) {
  switch (reading) {
    case Reading::position:
      return getMotorPosition(x, y);
    case Reading::encoder:
      return getEncoderPosition(x, y);
    case Reading::besideMoves:
      return askLimitSwitches(250) && lastMotorPosition(x, y);
    case Reading::headQuery:
      queryHead();
      return true;
  }
  return false;
}

TEST_F(AnswerTiming, AfterOneFaultyAnswerTheNextReadingCostsOneQuestionAndReadsItsOwn) {
  // With the head running the next reading may wait for a late answer (lateMs).
  const std::vector<AnswerFault> faults =
      answerFaults([](SimFaults& f) { f.dropSentBytes = 17; });
  for (const ReadingKind& kind : kReadings) {
    for (const AnswerFault& fault : faults) {
      SCOPED_TRACE(std::string(kind.what) + ", " + fault.what);
      connect();
      sewState = kind.headRuns ? 1 : 0;
      fault.apply(machine->motor().faults());
      // Only the first answer is late: the board's later ones are prompt again.
      Timer prompt;
      prompt.setSingleShot(true);
      prompt.setInterval(30);
      prompt.onTick([this] { machine->motor().faults().sendDelayMs = 0; });
      prompt.setEnabled(true);
      double x = 0, y = 0;
      std::int64_t started = tickCount();
      machine->motor().clearLogs();
      take(kind.reading, x, y);
      EXPECT_LE(logged(kind.question), 3u) << "questions of the faulty reading";
      if (kind.headRuns) {
        EXPECT_LE(tickCount() - started, 500) << "a wait with the head on";
      }
      machine->motor().faults() = {};
      // The carriage's counters set anew: only the next reading's own answer tells them.
      sendMotorCommand("Set Motor", "1234", "5678");
      sendMotorCommand("Send");
      // With the head running the first reading may have given up before a late answer came:
      // the next one waits for it (the board answers in order), within the head's bound.
      if (kind.headRuns && fault.lateMs > 400) {
        nextRow();
        continue;
      }
      machine->motor().clearLogs();
      started = tickCount();
      x = y = 0;
      EXPECT_TRUE(take(kind.reading, x, y));
      const std::int64_t tookMs = tickCount() - started;
      EXPECT_EQ(logged(kind.question), 1u) << "questions of the next reading";
      EXPECT_LE(tookMs, 300) << "the next reading";
      if (kind.reading == Reading::position || kind.reading == Reading::besideMoves) {
        EXPECT_EQ(x, 1234);
        EXPECT_EQ(y, 5678);
      }
      nextRow();
    }
  }
}

// The latency is the board's: measured from the answer's first byte as it came, less when its
// question went out. A wait that got nothing tells none (the board silent, then answering
// promptly again), nor does a program that reads its answers late (a slow event loop).
TEST_F(AnswerTiming, TheLatencyIsMeasuredFromMatchedAnswersAsTheyCame) {
  connect();
  double x = 0, y = 0;
  EXPECT_TRUE(getMotorPosition(x, y));
  const std::int64_t prompt = motorReplyLateMs();
  EXPECT_LE(prompt, 75);
  // A wait given up: nothing measured from it.
  machine->motor().faults().silent = true;
  EXPECT_FALSE(getMotorPosition(x, y));
  machine->motor().faults().silent = false;
  EXPECT_EQ(motorReplyLateMs(), prompt);
  // Read 600 ms after it came.
  askMotorBoard("REPORT MOTOR POSITION");
  sleepMs(600);
  readMotorAnswers();
  EXPECT_LE(motorReplyLateMs(), 75);
  // An answer late on the cable is: the next question waits for it rather than ask again.
  machine->motor().faults().sendDelayMs = 300;
  askMotorBoard("REPORT MOTOR POSITION");
  sleepMs(600);
  readMotorAnswers();
  EXPECT_GE(motorReplyLateMs(), 300);
  machine->motor().clearLogs();
  EXPECT_TRUE(getMotorPosition(x, y));
  EXPECT_EQ(logged("REPORT MOTOR POSITION"), 1u);
}

// An answer split on the cable for longer than the rest of a record is waited for: its first
// part is dropped as a record cut short (its question closed, asked again), and its rest, come
// later, is that record's, not another lost: the question asked since keeps its own answer. A
// position answer made whole by its rest is kept as the closed question's, as the board sent it.
TEST_F(AnswerTiming, TheRestOfAnAnswerHeldBackIsNotAnotherAnswerLost) {
  // Split after its type letter, the rest of a head's answer begins with a letter too.
  const struct {
    const char* question;
    char answerType;
    int splitAt;
    std::int64_t restLaterMs;
  } rows[] = {{"REPORT MOTOR POSITION", 'M', 5, 150},
              {"REPORT MOTOR POSITION", 'M', 1, 300},
              {"QUERY", 'F', 1, 300}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.question) + ", split at " + std::to_string(row.splitAt));
    connect();
    machine->motor().faults().splitAnswerAt = row.splitAt;
    machine->motor().faults().splitDelayMs = row.restLaterMs;
    askMotorBoard(row.question);
    const QuestionId cut = lastMotorQuestion(row.answerType);
    sleepMs(100);
    readMotorAnswers();
    EXPECT_FALSE(motorQuestions().open(cut));
    const std::uint32_t cutBefore = motorRecordsCutShort();
    // Asked again, and again once that is overdue: both answers come behind the rest, in order.
    askMotorBoard(row.question);
    const QuestionId again = lastMotorQuestion(row.answerType);
    sleepMs(120);
    readMotorAnswers();
    askMotorBoard(row.question);
    const QuestionId third = lastMotorQuestion(row.answerType);
    sleepMs(row.restLaterMs + 100);
    readMotorAnswers();
    EXPECT_EQ(motorRecordsCutShort(), cutBefore);
    EXPECT_TRUE(motorQuestions().answered(again));
    EXPECT_TRUE(motorQuestions().answered(third));
    const std::vector<PositionAnswer> kept = motorPositionsAnswered();
    const auto keptForCut = std::find_if(kept.begin(), kept.end(), [cut](const PositionAnswer& a) {
      return a.question == cut;
    });
    ASSERT_EQ(keptForCut != kept.end(), row.answerType == 'M');
    if (keptForCut != kept.end()) {
      EXPECT_TRUE(keptForCut->cutShort);
      // The carriage stood throughout: the answers after it give the same counters.
      EXPECT_EQ(keptForCut->motor.X, motorPosition.X);
      EXPECT_EQ(keptForCut->motor.Y, motorPosition.Y);
    }
    nextRow();
  }
}

// Answers cut short on the cable were the board's, one after another: the reading asks on past
// the few a silent board is asked, and reads the first that comes whole.
TEST_F(AnswerTiming, AReadingWhoseAnswersAreSeenLostAsksOnUntilOneComesWhole) {
  connect();
  constexpr int kCut = 3;
  int cut = 1;
  machine->motor().faults().partialAnswerBytes = 8;
  Timer cutAgain;
  cutAgain.setInterval(5);
  cutAgain.onTick([this, &cut] {
    SimFaults& faults = machine->motor().faults();
    if (cut < kCut && faults.partialAnswerBytes < 0) {
      faults.partialAnswerBytes = 8;
      ++cut;
    }
  });
  cutAgain.setEnabled(true);
  machine->motor().clearLogs();
  const std::int64_t started = tickCount();
  double x = 0, y = 0;
  EXPECT_TRUE(getMotorPosition(x, y));
  EXPECT_EQ(cut, kCut);
  EXPECT_EQ(logged("REPORT MOTOR POSITION"), static_cast<std::size_t>(kCut) + 1);
  EXPECT_LE(tickCount() - started, 600);
}

// A reading that finds the board's record already waiting (its question asked just before,
// the answer not yet read) and the board silent after it: the waiting record is where the
// carriage is, read at once; the reading asks no more than its own one question.
TEST_F(AnswerTiming, AReadingWhoseAnswerIsAlreadyWaitingAsksOnce) {
  connect();
  encoderPosition = {};
  askMotorBoard("REPORT ENCODER POSITION");
  sleepMs(50);
  machine->motor().faults().silent = true;
  machine->motor().clearLogs();
  const std::int64_t started = tickCount();
  refreshPositions();
  EXPECT_LE(logged("REPORT ENCODER POSITION"), 1u);
  EXPECT_LE(tickCount() - started, 300);
  // The record waiting was read: the shown position is its (cleared before it came).
  const auto counts = machine->motor().encoderCounts();
  ASSERT_FALSE(encoderPosition.X.empty() || encoderPosition.Y.empty());
  EXPECT_EQ(std::stoll(encoderPosition.X), counts[0]);
  EXPECT_EQ(std::stoll(encoderPosition.Y), counts[1]);
}


// A wait for the head's answer keeps to its bound while the answers run late: the late answers
// to earlier questions are read as they trickle in, and a record begun as the bound passes (its
// own cut short, or an earlier one's) is left for the next read, which sees the loss.
TEST_F(AnswerTiming, AHeadQuestionsWaitEndsByItsBoundWhileLateAnswersTrickleIn) {
  constexpr std::int64_t kLateMs = 557;
  constexpr std::int64_t kWithinMs = 200;
  const struct {
    const char* what;
    std::int64_t askedBeforeMs;  // the earlier position questions, this long before the QUERY
    const char* cutAnswerTo;     // the frame whose answer is cut short on the cable
  } rows[] = {
      {"its own answer cut short after the bound", 150, "QY"},
      {"an earlier answer cut short as the bound passes", kLateMs - kWithinMs + 10, "RM"},
      {"earlier answers coming throughout the wait", kLateMs - 50, "QY"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    connect();
    sewState = 0;
    machine->motor().faults().sendDelayMs = kLateMs;
    if (std::string(row.cutAnswerTo) == "RM") {
      machine->motor().faults().faultAnswerTo = "RM";
      machine->motor().faults().dropSentBytes = 16;
    }
    askMotorBoard("REPORT MOTOR POSITION");
    sleepMs(50);
    askMotorBoard("REPORT MOTOR POSITION");
    sleepMs(row.askedBeforeMs - 50);
    if (std::string(row.cutAnswerTo) == "QY") {
      machine->motor().faults().faultAnswerTo = "QY";
      machine->motor().faults().dropSentBytes = 16;
    }
    askMotorBoard("QUERY");
    const QuestionId query = lastMotorQuestion('F');
    const std::int64_t started = tickCount();
    waitMachineReply('F', kWithinMs, [query] { return motorQuestions().answered(query); });
    EXPECT_LE(tickCount() - started, kWithinMs + 5);
    // Read on once every answer has come: a QUERY whose answer was cut short is not taken as
    // answered by other bytes, and the records after the one cut short are read in step: the
    // next reading gets its own answer.
    sleepMs(kLateMs + 200);
    readMotorAnswers();
    if (std::string(row.cutAnswerTo) == "QY") {
      EXPECT_FALSE(motorQuestions().answered(query));
    }
    machine->motor().faults() = {};
    sendMotorCommand("Set Motor", "1234", "5678");
    sendMotorCommand("Send");
    double x = 0, y = 0;
    EXPECT_TRUE(getMotorPosition(x, y));
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, 5678);
    nextRow();
  }
}

}  // namespace
}  // namespace farnolia
