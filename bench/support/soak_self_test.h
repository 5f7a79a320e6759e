#pragma once

// The self test's rectangle, as the operator at the machine window runs it at the end of the
// soak: the window opens, the operator pushes the carriage where the program asks (inside the
// area, room for the rectangle), Start Sewing. Half the time the operator stops it part way:
// a key on the panel, the window's Stop or its close (the window asks what runs to stop for
// both); the stop is watched as every stop key. Unstopped, the head runs until the carriage
// has sewn every count of the rectangle's sides.

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "machinewindow/self_test.h"
#include "support/soak_context.h"

namespace farnolia::soak {

class SelfTestJudge {
 public:
  explicit SelfTestJudge(SoakContext& soak) : soak_(soak) {}

  // How the operator stops the rectangle, if at all.
  enum class StopBy { nothing, key, windowStop, windowClose };

  // The test begins: where (and how) it is stopped is drawn from a stream of its own.
  void begin() {
    std::mt19937_64 draw(soak_.settings.seed * 31 + 7);
    run_ = Run{};
    if (std::uniform_int_distribution<int>(0, 1)(draw) == 0) {
      run_->stopAfterCounts = std::uniform_int_distribution<int>(50, 4500)(draw);
      run_->key = std::uniform_int_distribution<int>(1, 8)(draw);
      // Drawn after the key, so that the key and its place are as they were before the window
      // was stopped too: a quarter each of the stops by the window's Stop and by its close.
      const int how = std::uniform_int_distribution<int>(0, 3)(draw);
      run_->stopBy = how == 0 ? StopBy::windowStop : how == 1 ? StopBy::windowClose : StopBy::key;
    }
    soak_.note("the self test's rectangle" +
               (run_->stopBy == StopBy::nothing
                    ? std::string()
                    : ", " + stopName() + " after " +
                          std::to_string(run_->stopAfterCounts) + " counts"));
  }
  bool running() const { return run_.has_value(); }

  // The stop the operator makes now, or nothing (once, when the rectangle has come that far).
  StopBy stopDue() {
    if (!run_ || run_->stopBy == StopBy::nothing || run_->stopped ||
        run_->sewnCounts < run_->stopAfterCounts) {
      return StopBy::nothing;
    }
    run_->stopped = true;
    return run_->stopBy;
  }
  int key() const { return run_ ? run_->key : 0; }
  std::string stopName() const {
    switch (run_ ? run_->stopBy : StopBy::nothing) {
      case StopBy::key: return "a key";
      case StopBy::windowStop: return "the window's Stop";
      case StopBy::windowClose: return "the window's close";
      case StopBy::nothing: break;
    }
    return "no stop";
  }

  // The program asks the operator to bring the carriage to the middle of the area: pushed by
  // hand (the motors off) to where the rectangle fits, some 4 in to the right of it. True when
  // the carriage was pushed there.
  bool placeAsAsked(const std::string& text) {
    if (!run_ || text.find("Move Sewing") == std::string::npos) return false;
    SimMotorBoard& motor = soak_.machine.motor();
    const std::array<double, 2> at = motor.positionInches();
    if (motor.engaged() || !motor.pushCarriage(16 - at[0], 16 - at[1])) return false;
    run_->placed = true;
    ++soak_.report.pushes;
    soak_.note("pushed for the self test to 16, 16 in");
    return true;
  }

  // A piece the self test sewed: its length counts towards the rectangle.
  void pieceSewn(const std::string& line) {
    const std::optional<Segment> piece = sewnSegment(line);
    if (!run_ || !piece || line.rfind("sew ", 0) != 0) return;
    run_->sewnCounts += lengthOf(*piece);
  }

  // The test ended: it ran, and unstopped it sewed the rectangle whole.
  void end() {
    if (!run_) return;
    const double whole = 2 * (kSelfTestLongCounts + kSelfTestShortCounts);
    soak_.note("the self test sewed " + std::to_string(run_->sewnCounts) + " of " +
               std::to_string(static_cast<long long>(whole)) + " counts");
    if (!run_->placed) {
      soak_.violation("self test not run", "the program did not ask for the carriage's place");
    } else if (run_->stopBy == StopBy::nothing && run_->sewnCounts < whole - 10) {
      soak_.violation("self test's rectangle not sewn whole",
                      "sewn " + std::to_string(run_->sewnCounts) + " of " +
                          std::to_string(static_cast<long long>(whole)) + " counts");
    }
    run_.reset();
  }

 private:
  // Where a stop is made (counts sewn) and how, whether it was made, the counts sewn, and
  // whether the carriage was placed when the program asked.
  struct Run {
    StopBy stopBy = StopBy::nothing;
    int key = 0;
    double stopAfterCounts = 0;
    bool stopped = false;
    double sewnCounts = 0;
    bool placed = false;
  };

  SoakContext& soak_;
  std::optional<Run> run_;
};

}  // namespace farnolia::soak
