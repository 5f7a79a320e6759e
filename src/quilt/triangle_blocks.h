#pragma once

// Triangle blocks (NestMode 5 Diagonal 1, 6 Diagonal 2, 7 Criss Cross): one or both diagonals
// cut the block into triangles, and the pattern is drawn once into each triangle whose bit is
// set in TriangleMode. The pattern's chord, from its first to its last point, is laid along the
// triangle's long side (a diagonal, or for Criss Cross a block edge) from one end to the other,
// and its width across the chord is scaled in the block's proportions into the triangle.

#include <cstdint>

namespace farnolia {

// TriangleMode bits and the triangles they name, by NestMode:
//   Diagonal 1: 1 upper-left half, 4 lower-right half;
//   Diagonal 2: 2 upper-right half, 8 lower-left half;
//   Criss Cross: 8 left, 4 bottom, 2 right, 1 top quarter (drawn in that order).
inline constexpr std::uint8_t kTriangleTop = 1;
inline constexpr std::uint8_t kTriangleRight = 2;
inline constexpr std::uint8_t kTriangleBottom = 4;
inline constexpr std::uint8_t kTriangleLeft = 8;

// Renders the triangles of cell (col, row) with render mode `mode`, with a pen-up between two
// triangles. A block without a pattern or points, with another NestMode, or of no width draws
// nothing. The block's stretch, scale, rotation, flips, scoot, copies and ripple play no part.
void plotTriangleBlock(int col, int row, std::int32_t mode);

// Draws the pattern once: its first point (x0, y0) moved to the origin, turned by -firstTurn,
// scaled by (scaleX x signX, scaleY x signY), turned by secondTurn and moved to the corner.
// A pen-up follows when `remaining` (triangles still to draw) is above 0.
void plotTrianglePattern(float x0, float y0, float cornerX, float cornerY, float scaleX,
                         float scaleY, std::int32_t signX, std::int32_t signY, float firstTurn,
                         float secondTurn, std::int32_t mode, std::int32_t remaining);

}  // namespace farnolia
