#pragma once

// Row rippling: the top and bottom edges of the patterns in a row of blocks follow waves that
// run across the whole row of the quilt. The block renderer loads a block's ripple settings
// once and then maps the y of every point between the two rippled edges. Also the choice of
// the tool panel (ripple, repeat, triangles) shown in the main window.

#include <cstddef>
#include <cstdint>
#include <string>

namespace farnolia {

// edge argument of envelopeValue: 1 the bottom edge, any other value the top edge.
enum RippleEdge : std::int32_t {
  reTop = 0,
  reBottom = 1,
};

// The ripple settings of the block loaded last; all zero until the first load.
struct RippleEnvelope {
  std::int32_t topType = 0;
  std::int32_t topInversion = 0;
  std::int32_t bottomType = 0;
  std::int32_t bottomInversion = 0;
  float topWaveLength = 0;  // inches: the row of blocks holds RepT waves
  float bottomWaveLength = 0;
  float topWaveNumber = 0;  // 1 / wave length
  float bottomWaveNumber = 0;
  float height = 0;  // the block's Height
};
extern RippleEnvelope rippleEnvelope;

// Loads the ripple settings of cell (column, row). Repeats below 0.5 count as 0.5.
void loadBlockEnvelope(int column, int row);

// The quilt y of a point whose offset from base is y (inches, as scaled, turned and flipped)
// at x inches from the left edge of the first block column: placed linearly between the two
// edges of the loaded block.
float envelopeY(float x, float y, float base);

// envelopeY(x[i] - xShift, y[i], base) into out[i] for `count` points, to the last bit, with
// loops that run on several points at once.
void envelopeYs(const float* x, float xShift, const float* y, float base, float* out,
                std::size_t count);

// Position of one edge at x, as a fraction of the block's height from its centre line
// (y down): -0.5 is the block's top edge, +0.5 its bottom edge.
float envelopeValue(float x, std::int32_t edge);

// Shows the tool panel named by a Tools menu item or the Advanced Tools list: "None",
// "Row Rippling", "Repeat Pattern" or "Triangle Blocks" (which also makes Diagonal 1 the
// triangle type of the next triangle operation). Other names change no panel.
void selectQuiltFeature(const std::string& name);

}  // namespace farnolia
