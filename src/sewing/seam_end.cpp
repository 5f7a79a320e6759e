#include "sewing/seam_end.h"

#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"

namespace farnolia {

std::optional<SeamEndPlace> whereTheHeadStoppedSewing(const MoveWriter& writer, std::int64_t haltedAt) {
  const std::optional<CarriageRanOn> ranOn = carriageRanOnAfterTheHead();
  if (ranOn && ranOn->first.at == ranOn->headOffAt) {
    // The board's own answer of where the carriage was as the SEW OFF came.
    const TimedReading& off = ranOn->first;
    return SeamEndPlace{off.x, off.y, off.at, writer.stitchAt(off.x, off.y, off.at), true};
  }
  if (ranOn) {
    MoveWriter::TimedPlace place;
    if (!writer.placeAt(ranOn->headOffAt, ranOn->first.x, ranOn->first.y, ranOn->first.at,
                        ranOn->second.x, ranOn->second.y, ranOn->second.at, place)) {
      return std::nullopt;
    }
    return SeamEndPlace{place.x, place.y, ranOn->headOffAt, place.stitch, true};
  }
  double x = 0, y = 0;
  if (!lastMotorPosition(x, y)) return std::nullopt;
  MoveWriter::TimedPlace paced;
  const std::optional<std::int64_t> offAt = headWentOffUnplacedAt();
  if (offAt && writer.placeByItsPace(*offAt, x, y, haltedAt, paced)) {
    return SeamEndPlace{paced.x, paced.y, *offAt, paced.stitch, true};
  }
  // No further on than the pace puts it, the carriage stood where the head went off (its STOP
  // rode in the SEW OFF's frame) and has stood there since: the stop's own readings of it
  // (before a STOP sent again) are no answers from before the stop.
  const std::int64_t standingSince = offAt.value_or(haltedAt);
  return SeamEndPlace{x, y, standingSince, writer.stitchAt(x, y, standingSince), false};
}

}  // namespace farnolia
