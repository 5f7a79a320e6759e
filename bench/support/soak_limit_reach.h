#pragma once

// A limit switch moved into the carriage's way stops it there, and the board drops the moves it
// had. A frame the program wrote after that, before any answer could show the switch, sets the
// carriage going from the switch with the head on: a piece off the table that no program could
// have left out. What the program is held to is what it could know: the first answer the board
// took once the carriage stood at the switch tells it (its status byte, or a place off the
// moves), and the next frame the board takes after that answer became readable stops the
// carriage or the head.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "sim/motor_timeline.h"
#include "support/soak_context.h"

namespace farnolia::soak {

// Whether the piece, sewn off the table, is one the program ended as soon as an answer could
// tell it: sewn from where the carriage last ran into a limit switch, and ended by the first
// frame after the first answer taken there (or before any such answer was readable).
inline bool sewnBeforeAnAnswerCouldTell(const MotorTimeline& record, const Segment& piece) {
  const std::array<std::int64_t, 2> from = {piece[0], piece[1]};
  const std::array<std::int64_t, 2> to = {piece[2], piece[3]};
  const auto& pieces = record.piecesSewn();
  const auto sewn = std::find_if(pieces.rbegin(), pieces.rend(), [&](const auto& p) {
    return p.from == from && p.to == to;
  });
  if (sewn == pieces.rend()) return false;
  const std::int64_t endedAt = sewn->at;
  const auto& hits = record.limitHits();
  const auto hit = std::find_if(hits.rbegin(), hits.rend(), [&](const auto& h) {
    return h.at <= endedAt && h.counters == from;
  });
  if (hit == hits.rend()) return false;
  const auto& answers = record.answers();
  const auto telling = std::find_if(answers.begin(), answers.end(), [&](const auto& a) {
    return a.sent >= hit->at && a.tellsWhereTheCarriageIs();
  });
  if (telling == answers.end() || telling->readable >= endedAt) return true;
  const auto& frames = record.frames();
  const auto next = std::find_if(frames.begin(), frames.end(),
                                 [&](const auto& f) { return f.at > telling->readable; });
  if (next == frames.end() || endedAt > next->at) return false;
  return next->text.rfind("ST", 0) == 0 || next->text.find("SEW0") != std::string::npos;
}

}  // namespace farnolia::soak
