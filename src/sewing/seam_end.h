#pragma once

// Where the head stopped sewing at the run's last stop, on the moves the run's writer wrote
// (closed by the stop, its moves still at hand). Not where the carriage came to stand when it
// went on with the head off (its STOP lost on the cable), but where the board answered it was
// as the SEW OFF came (board_watch.h), or, when that answer did not come, where the carriage's
// pace after it places the SEW OFF, or, with no two readings after it either, where the pace of
// the moves from the last answer before it does.

#include <cstdint>
#include <optional>

namespace farnolia {

class MoveWriter;

struct SeamEndPlace {
  double x = 0, y = 0;
  // When the carriage was there: where the moves run over themselves (a knot's passes), it
  // tells which of them the place lies on.
  std::int64_t at = -1;
  // The stitch of the move it lies on (as MoveWriter::stitchAt; 0: none).
  std::int32_t stitch = 0;
  // The carriage went on with the head off: it stands elsewhere.
  bool ranOn = false;
};

// Where the seam ended at the last stop: where the head went off, when the carriage went on
// after it, else where the carriage stands (read when the stop halted it, at haltedAt, or when
// the head went off, its answer lost, where the carriage stood from then on). None
// when neither is read, or the place the carriage went on from lies on none of the moves.
std::optional<SeamEndPlace> whereTheHeadStoppedSewing(const MoveWriter& writer, std::int64_t haltedAt);

}  // namespace farnolia
