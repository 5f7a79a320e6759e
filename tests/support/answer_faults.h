#pragma once

// The kinds of fault one answer of a board's can meet on the cable: late, split (its rest
// later), cut short, lost, or with a byte doubled, each with how late it makes the answer whole.

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/sim_board.h"

namespace farnolia {

struct AnswerFault {
  const char* what;
  std::function<void(SimFaults&)> apply;
  std::int64_t lateMs;  // how much later than sound the answer is readable whole
};

// `lose` loses the answer (the caller says which: the next bytes, or one question's answer).
inline std::vector<AnswerFault> answerFaults(const std::function<void(SimFaults&)>& lose) {
  const auto late = [](std::int64_t ms) { return [ms](SimFaults& f) { f.lateAnswerMs = ms; }; };
  const auto split = [](std::int64_t ms) {
    return [ms](SimFaults& f) {
      f.splitAnswerAt = 1;
      f.splitDelayMs = ms;
    };
  };
  return {
      {"late 50 ms", late(50), 50},
      {"late 200 ms", late(200), 200},
      {"late 400 ms", late(400), 400},
      {"late 800 ms", late(800), 800},
      {"split 1 ms", split(1), 1},
      {"split 120 ms", split(120), 120},
      {"split 300 ms", split(300), 300},
      {"cut", [](SimFaults& f) { f.partialAnswerBytes = 8; }, 0},
      {"lost", lose, 0},
      {"doubled byte", [](SimFaults& f) { f.doubleSentByte = 5; }, 0},
  };
}

}  // namespace farnolia
