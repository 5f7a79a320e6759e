#pragma once

// A record in time of what the simulated motor board did: every frame it took, every
// change of its sewing head between running and not, and every carriage move from its start
// to its end, each at its time on the program's clock. The board acts on frames and starts
// moves inside the program's sleeps as well as inside its event loop, which a look from the
// event loop would miss: the board itself writes the record, and only while one is attached
// (recordTimeline), so that a board without one pays nothing.
//
// The board's answers go into the record too: each reply record it sent whole, when it sent
// it and when the host could read it (the link's time and the cable's delays on top). So do
// the limit switches the carriage ran into and the pieces the head sewed, each with its time.
//
// From the record: the runs of the head (from the frame that started it to the frame that
// stopped it), the moves made during each, and the stands of the carriage between two of
// them, when the head kept sewing over a carriage that stood.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {

class SimMotorBoard;

class MotorTimeline {
 public:
  // A frame whose checksum the board accepted (commands it then refused included): its text
  // without the checksum field, at the time the board acted on it.
  struct Frame {
    std::int64_t at = 0;
    std::string text;
  };
  struct HeadChange {
    std::int64_t at = 0;
    bool running = false;
  };
  // A carriage move: when it started and ended (earlier than planned when a STOP cut it
  // short), its length in motor steps along its longer axis, its speed step and where the
  // motor counters were to read at its end.
  struct Move {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t steps = 0;
    int speed = 0;
    std::array<std::int64_t, 2> toCounters{};
    // The stitches a second the carriage makes along this move (one move, one stitch): its
    // speed in steps a second over its length; 0 for a move of no length.
    double stitchesPerSecond() const;
  };
  // A reply record that reached the host whole: its type letter and status byte (a motor
  // board's record carries the limit switches there), when the board sent it and when its last
  // byte became readable to the host.
  struct Answer {
    std::int64_t sent = 0;
    std::int64_t readable = 0;
    char type = 0;
    std::uint8_t status = 0;
    // An answer to a question about the carriage: its motor or encoder position (M, E) or its
    // limit switches (L), each with the switches in its status byte.
    bool tellsWhereTheCarriageIs() const { return type == 'M' || type == 'E' || type == 'L'; }
  };
  // The carriage stopped at a limit switch, at these motor counters.
  struct LimitHit {
    std::int64_t at = 0;
    std::array<std::int64_t, 2> counters{};
  };
  // A piece the head sewed as the carriage went, at the time it ended: in motor counters, as the
  // board's sewn log has it (a hand push's in encoder counts).
  struct Piece {
    std::int64_t at = 0;
    std::array<std::int64_t, 2> from{};
    std::array<std::int64_t, 2> to{};
  };
  // The head running from `on` to `off` (-1: still running when the record ended), and the
  // moves that began meanwhile: moves()[firstMove .. endMove).
  struct HeadRun {
    std::int64_t on = 0;
    std::int64_t off = -1;
    std::size_t firstMove = 0;
    std::size_t endMove = 0;
    std::size_t moveCount() const { return endMove - firstMove; }
  };
  // The carriage standing from `from` to `to` between two moves, the head running; `next` is
  // the index of the move it then made.
  struct Stand {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::size_t next = 0;
    std::int64_t ms() const { return to - from; }
  };

  // A record that begins at `at` with the head running or not.
  explicit MotorTimeline(bool headRunning = false, std::int64_t at = 0);

  // Called by the board.
  void frameActedOn(std::int64_t at, std::string text, bool headRunningAfter);
  void moveStarted(std::int64_t start, std::int64_t plannedEnd, std::int64_t steps, int speed,
                   const std::array<std::int64_t, 2>& toCounters);
  void moveEnded(std::int64_t end);
  void answerSent(std::int64_t sent, std::int64_t readable, char type, std::uint8_t status);
  void limitHit(std::int64_t at, const std::array<std::int64_t, 2>& counters);
  void pieceSewn(std::int64_t at, const std::array<std::int64_t, 2>& from,
                 const std::array<std::int64_t, 2>& to);

  const std::vector<Frame>& frames() const { return frames_; }
  const std::vector<HeadChange>& headChanges() const { return headChanges_; }
  const std::vector<Move>& moves() const { return moves_; }
  // In the order sent, which is the order readable: the host reads the bytes in turn.
  const std::vector<Answer>& answers() const { return answers_; }
  const std::vector<LimitHit>& limitHits() const { return limitHits_; }
  const std::vector<Piece>& piecesSewn() const { return pieces_; }
  bool headRunning() const { return headRunning_; }

  std::vector<HeadRun> headRuns() const;
  // The stands between two consecutive moves of the run (a gap of at least a millisecond).
  std::vector<Stand> standsWithin(const HeadRun& run) const;

 private:
  bool headRunning_;
  std::vector<Frame> frames_;
  std::vector<HeadChange> headChanges_;
  std::vector<Move> moves_;
  std::vector<Answer> answers_;
  std::vector<LimitHit> limitHits_;
  std::vector<Piece> pieces_;
};

// Attaches a new timeline to the board, which records into it from now on (the head as it is
// now) until setTimeline(nullptr).
std::shared_ptr<MotorTimeline> recordTimeline(SimMotorBoard& board);

}  // namespace farnolia
