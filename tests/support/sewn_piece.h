#pragma once

// A line of a simulated motor board's sewn log ("sew x1,y1 -> x2,y2": a piece the head sewed
// with the carriage going from the first point to the second), read back into counts.

#include <cstdio>
#include <optional>
#include <string>

namespace farnolia {

struct SewnPiece {
  long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The piece a sewn-log line tells of; none for a line of any other kind.
inline std::optional<SewnPiece> sewnPiece(const std::string& line) {
  SewnPiece piece;
  if (std::sscanf(line.c_str(), "sew %lld,%lld -> %lld,%lld", &piece.x1, &piece.y1, &piece.x2,
                  &piece.y2) != 4) {
    return std::nullopt;
  }
  return piece;
}

}  // namespace farnolia
