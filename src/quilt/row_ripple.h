#pragma once

// Row rippling: the top and bottom edges of the patterns in a row of blocks follow waves that
// run across the whole row of the quilt. The block renderer loads a block's ripple settings
// once and then maps the y of every point between the two rippled edges. Also the choice of
// the tool panel (ripple, repeat, triangles) shown in the main window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The rippled places of the points of many copies of one pattern side by side in a row: point
// i of a copy at x = scaled[i] + the copy's start. The waves of the edges at a point come from
// their sines and cosines at the pattern's own x values and at the copy's start, which every
// copy and every point share, rather than from a sine of each point's own angle; the results
// are envelopeY's to the last bit. The edge values of the copies are kept for the blocks that
// follow with the same pattern, shift and waves, as the blocks of a column have: where a copy
// starts where the same copy of the block before did, they are read back.
class RippledCopies {
 public:
  // For the block loaded last: the scaled x values of its pattern's `count` points, and the
  // shift taken off every x before the edges. Points that are never placed may hold anything.
  // The waves of the points are kept while the values and the waves stay the same.
  void setPattern(const float* scaled, std::size_t count, float xShift);
  // Where the next copy starts, whose points place works out; the copies of a pattern are
  // counted in this order.
  void setCopyStart(float startX);
  // For the points first .. first + count of that copy: x[j] = scaled[first + j] + startX and
  // y[j] = envelopeY(x[j] - xShift, placedY[j], base).
  void place(std::size_t first, std::size_t count, const float* placedY, float base, float* x,
             float* y);

  // The wave of one Hills or Valleys edge: sine and cosine of the angle of each scaled x (NaN
  // where the angle is too large to be shared this way), and of the copy's start.
  struct SharedWaves {
    bool smooth = false;
    double radiansPerInch = 0;
    std::vector<double> sine, cosine;
    bool copyNear = false;
    double copyShift = 0, copySine = 0, copyCosine = 0;  // the copy's start less the shift
  };

 private:
  // Whether every edge is Normal or shares its waves with this copy, and not both are Normal.
  bool sharesWaves() const;
  // Makes room for the edge values of this copy, which hold while it starts where the copy kept
  // in its place did.
  void keepCopy();

  RippleEnvelope envelope_;
  std::vector<float> scaled_;
  float xShift_ = 0;
  float startX_ = 0;
  SharedWaves waves_[2];  // of the top and the bottom edge
  std::ptrdiff_t copy_ = -1;  // counted from 0 since setPattern
  bool keeps_ = false;        // whether the values of this copy are kept
  // Where each kept copy starts (NaN: nowhere yet), and the values of the Hills and Valleys
  // edges at its points, copy after copy (NaN where not worked out).
  std::vector<float> keptStarts_;
  std::vector<float> keptValues_[2];
};

// Position of one edge at x, as a fraction of the block's height from its centre line
// (y down): -0.5 is the block's top edge, +0.5 its bottom edge.
float envelopeValue(float x, std::int32_t edge);

// Shows the tool panel named by a Tools menu item or the Advanced Tools list: "None",
// "Row Rippling", "Repeat Pattern" or "Triangle Blocks" (which also makes Diagonal 1 the
// triangle type of the next triangle operation). Other names change no panel.
void selectQuiltFeature(const std::string& name);

}  // namespace farnolia
