#pragma once

// The simulated motor board: checks each frame's checksum field, decodes the motor commands,
// runs the carriage (a queue of moves paced by their speed letters, limit switches at the
// four sides, encoders and motor counters), relays the sewing-head commands to a head of the
// configured model, and answers with 17-byte reply records.
//
// Carriage: moves are refused until ENGAGE (the frame is answered with an X record and nothing
// moves), and ENGAGE has no effect while the emergency stop is pressed; a move runs at
// kSimCountsPerSecondPerStep motor counts a second per step of its second (machine speed)
// letter ("A" = 1; no letters: step 10). Clear-to-send rises only while the queue has room for
// movesPerFrame more moves; a frame written without it whose moves do not all fit is refused
// whole (an X record, nothing queued, an event logged): the board never drops a move it took.
// STOP stands the carriage at once where it is and drops every move it still had. A move past a
// side stops at the side, logs a limit event and drops the moves queued behind it. A frame that
// fails its checksum, names no known command or holds a malformed move changes nothing and is
// answered with an X record.

#include "sim/sim_board.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace farnolia {

class MotorTimeline;

struct SimMotorConfig {
  std::string serialNumber = "KM240117";
  std::string description = "KESTRAVA MOTOR";
  bool fineScale = true;                 // 8000/7 motor counts per inch, else 4000/7
  std::array<int, 2> axisSign = {1, 1};  // -1: the counters of that axis run backwards
  std::array<double, 2> travelInches = {120.0, 36.0};
  std::array<double, 2> startInches = {12.0, 12.0};  // carriage position at power-on
  int headModel = 22;
  std::size_t moveQueueCapacity = 32;
  // The moves that must fit before clear-to-send rises: a frame carries up to three.
  std::size_t movesPerFrame = 3;
};

std::span<const SimCommandCode> simMotorCommandCodes();

inline constexpr double kSimCountsPerSecondPerStep = 200.0;

// Limit-switch bits of the status byte.
inline constexpr std::uint8_t kLimitLeft = 1;
inline constexpr std::uint8_t kLimitRight = 4;
inline constexpr std::uint8_t kLimitBack = 16;
inline constexpr std::uint8_t kLimitFront = 64;

// The sewing head on the carriage, as the board relays to it.
struct SimHead {
  bool relayOn = false;      // SEW1 / SEW0
  bool pkEntered = false;    // PK heads: HS~{*42} .. HE
  bool pkGo = false;         // PK heads: HG .. HP
  bool startStopOn = false;  // model 5: BE toggles
  bool footDown = false;     // model 22: BF0 / BF1
  bool activated = false;    // model 22: BF9
  bool needleUp = false;
  bool threadBroken = false;  // faults a test sets on a model-22 head
  bool bobbinEmpty = false;
  bool failed = false;
  int bobbinLevel = 7;  // digit of the G reply
  std::string tension = "0.28";
  int pings = 0;  // P replies answered so far
  int pingsUnanswered = 0;  // pings the head lets pass before it answers (-1: never answers)
  int sewSpeed = 0;
  int stitchLength = 0;
};

class SimMotorBoard : public SimBoard {
 public:
  explicit SimMotorBoard(SimMotorConfig config = {});

  static constexpr const char* kIdentity = "KESTRAVA         ";

  const SimMotorConfig& config() const { return config_; }
  void setHeadModel(int model) { config_.headModel = model; }
  // The room clear-to-send waits for from now on.
  void setMovesPerFrame(std::size_t moves) { config_.movesPerFrame = moves; }
  // A board of a smaller (or larger) move queue.
  void setMoveQueueCapacity(std::size_t moves) { config_.moveQueueCapacity = moves; }
  SimHead& head() { return head_; }

  // Carriage state, caught up with the clock.
  bool engaged() const { return engaged_; }
  std::array<std::int64_t, 2> motorCounters();
  std::array<std::int64_t, 2> encoderCounts();
  std::array<double, 2> positionInches();
  std::uint8_t limitBits();
  std::size_t queuedMoves();
  bool moving();
  bool headRunning() const;
  bool recording() const { return recording_; }

  // Moves the right and front limit switches (a frame knocked out of place, a switch come
  // loose) to that travel from the back-left corner; the moves queued from now on stop there.
  // The move under way stops at a switch moved into its way, and one moved out of its way
  // before the carriage gets there no longer stops it, as with a real switch.
  void setTravelInches(const std::array<double, 2>& inches);

  // Pushes the carriage by hand; refused (false) while the motors are engaged. Stops at a
  // side like a move does. The encoders follow, the motor counters do not.
  bool pushCarriage(double dxInches, double dyInches);
  // The machine's emergency stop: pressing it disengages the motors, and while it is pressed
  // ENGAGE leaves them off.
  void setEmergencyStop(bool pressed);

  // The sewn path ("sew x0,y0 -> x1,y1" in motor counts, a move the head stopped on sewn up to
  // where it stopped; single stitches; cuts) and the limit events ("left limit at x,y").
  const std::vector<std::string>& sewnLog();
  const std::vector<std::string>& limitLog();
  void clearLogs() override;

  // Records the frames, head changes and moves into the timeline from now on (null: no more);
  // see recordTimeline.
  void setTimeline(std::shared_ptr<MotorTimeline> timeline) { timeline_ = std::move(timeline); }

 protected:
  void handleFrame(const std::string& frame) override;
  bool readyForFrame() override;
  void advanceTo(std::int64_t now) override;

 private:
  struct Move {
    bool absolute = true;
    std::int64_t x = 0;
    std::int64_t y = 0;
    int speed = 0;
  };
  struct ActiveMove {
    std::array<std::int64_t, 2> fromPosition{};
    std::array<std::int64_t, 2> toPosition{};
    std::array<std::int64_t, 2> fromCounters{};
    std::array<std::int64_t, 2> toCounters{};
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::uint8_t limitHit = 0;
    // The whole move asked for, before a switch cut it short, and its speed step.
    std::array<std::int64_t, 2> delta{};
    int speed = 1;
  };

  // Moves queued or running.
  std::size_t movesInUse() const;
  bool checksumAccepted(const std::string& frame, std::string* text);
  void refuse(const std::string& why);
  bool runCommands(const std::string& text);
  bool runMoves(const std::string& text);
  void queueMoves(const std::vector<Move>& moves);
  void runCommand(const SimCommandCode& code, const std::string& argument);
  bool runHeadCommand(const std::string& code, const std::string& argument);
  std::uint8_t headStatus() const;
  void answer(char type, std::uint8_t code, const std::string& fieldA, const std::string& fieldB);
  void answerPosition(char type, const std::array<std::int64_t, 2>& values);

  void setCountersTo(const std::array<std::int64_t, 2>& values);
  void startMove(const Move& move, std::int64_t at);
  // Where the move under way ends, and when, with the switches where they are now.
  std::int64_t planActiveMove();  // the move's length along its longer axis
  // The same once a switch was moved: a move whose new end lies behind the carriage ends now.
  void replanActiveMove(std::int64_t now);
  void finishMove();
  void stopCarriage(const std::string& why);
  void disengage(const std::string& why);
  std::array<std::int64_t, 2> livePosition(std::int64_t now) const;
  std::array<std::int64_t, 2> liveCounters(std::int64_t now) const;
  std::array<std::int64_t, 2> clampedTarget(const std::array<std::int64_t, 2>& from,
                                            const std::array<std::int64_t, 2>& delta,
                                            double* fraction, std::uint8_t* limitHit) const;
  std::uint8_t limitBitsAt(const std::array<std::int64_t, 2>& position) const;
  // Each at the board's time it happened (a move's end, a frame acted on, a push).
  void logLimit(std::uint8_t bits, const std::array<std::int64_t, 2>& counters, std::int64_t at);
  void logSewn(const std::array<std::int64_t, 2>& from, const std::array<std::int64_t, 2>& to,
               const char* how, std::int64_t at);
  double countsPerInch() const;
  std::int64_t encoderOf(std::int64_t position, int axis) const;

  SimMotorConfig config_;
  SimHead head_;
  std::array<std::int64_t, 2> travel_{};
  std::array<std::int64_t, 2> position_{};  // steps from the back-left corner
  std::array<std::int64_t, 2> counters_{};  // the board's motor counters
  std::array<std::int64_t, 2> origin_{};    // position at the last SET ORIGIN
  bool engaged_ = false;
  bool emergencyStop_ = false;
  bool recording_ = false;
  bool sureStitch_ = false;
  std::deque<Move> moves_;
  std::optional<ActiveMove> active_;
  std::int64_t idleSince_ = 0;
  std::string motorSerial_ = "KM240117      ";
  std::vector<std::string> sewnLog_;
  std::vector<std::string> limitLog_;
  std::shared_ptr<MotorTimeline> timeline_;
};

}  // namespace farnolia
