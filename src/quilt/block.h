#pragma once

// One cell of the quilt grid: where the cell lies, which pattern file is placed in it and every
// setting that shapes that pattern inside the cell. Lengths are inches in quilt coordinates
// (origin at the quilt's top-left corner, y down); pattern sizes are in the normalised pattern
// unit, in which the diagonal of the pattern's extents is 1.
//
// A plain value type: every number is 0 and Pattern empty until something sets it, so FlipH,
// ScaleH, Qty, RepT and the like are 0 in a cell that no reset has touched yet.

#include <cstdint>
#include <string>

namespace farnolia {

// Fill methods of the copies (NestMode below 5) and triangle-block types (5 and up).
enum NestModeCode : std::uint8_t {
  nmEvenlySpaced = 0,
  nmToBlockEdges = 1,
  nmNested = 2,
  nmDiagonal1 = 5,
  nmDiagonal2 = 6,
  nmCrissCross = 7,
};
// NestMode values from this one up render as triangle blocks.
inline constexpr std::uint8_t kFirstTriangleNestMode = 5;

// Row ripple shapes of ENVT and ENVB, in the order of the ripple lists.
enum RippleType : std::uint8_t {
  rtNormal = 0,
  rtZigZags = 1,
  rtHills = 2,
  rtValleys = 3,
  rtArches = 4,
};

// Merged: 0 an ordinary cell, 1 the top-left anchor of a merged range (MergeCol and MergeRow
// give the range's last column and row), 2 a cell covered by an anchor.
enum MergeState : std::uint8_t {
  msNormal = 0,
  msAnchor = 1,
  msCovered = 2,
};

class Block {
 public:
  float Width = 0;
  float Height = 0;
  float xOffset = 0;  // the block's centre
  float yOffset = 0;
  std::string Pattern;  // path of the placed pattern file; empty: no pattern
  float ScootH = 0;  // shift of the pattern from the centre, inches
  float ScootV = 0;
  // Stretch chosen by the user, 1 for none. The pattern-selection cell holds the raw pattern
  // width and height here after a read.
  float ScaleH = 0;
  float ScaleV = 0;
  // Fit from normalised units to inches: 0.95 x the smaller block side.
  float PermaScaleH = 0;
  float PermaScaleV = 0;
  float PatWidth = 0;   // extents of the pattern, normalised units
  float PatHeight = 0;
  float EndToEnd = 0;   // |x of the first point - x of the last point|, normalised units
  float LengthH = 0;    // kept in quilt files only
  float LengthV = 0;
  std::int16_t FlipH = 0;  // +1 normal, -1 mirrored left to right
  std::int16_t FlipV = 0;  // +1 normal, -1 mirrored top to bottom
  std::int16_t Qty = 0;    // copies side by side
  std::uint8_t NestMode = 0;  // NestModeCode
  std::uint8_t ENVT = 0;      // RippleType of the top edge
  std::uint8_t ENVB = 0;      // RippleType of the bottom edge
  std::int16_t InvT = 0;      // +1 normal, -1 top ripple upside down
  std::int16_t InvB = 0;
  std::uint8_t Selected = 0;
  std::uint8_t TriangleMode = 0;  // bits 1, 2, 4, 8: triangles that carry the pattern
  std::uint8_t Merged = 0;        // MergeState
  std::uint8_t MergeCol = 0;
  std::uint8_t MergeRow = 0;
  std::uint8_t col = 0;
  std::uint8_t row = 0;
  std::int32_t NumPoints = 0;  // index of the pattern's last point
  float StitchLength = 0;      // kept in quilt files only
  std::int16_t TrimMode = 0;   // kept in quilt files only
  std::int16_t Flags = 0;      // working mark of the quilt file writer
  std::int16_t Future = 0;     // kept in quilt files only
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  // First and last drawn point of the pattern (of its last copy), written by rendering.
  float FirstX = 0;
  float FirstY = 0;
  float LastX = 0;
  float LastY = 0;
  float minX = 0;  // set when a quilt file is read; used by nothing else
  float minY = 0;
  float maxX = 0;
  float maxY = 0;

  // Rotation in whole degrees. The setter folds once: 360 or more loses 360, then -360 or
  // less gains 360 (720 is kept as 360).
  std::int16_t Rotate() const { return rotate_; }
  void setRotate(std::int16_t degrees);

  // Ripple waves across the quilt's columns; a value below 0.5 is stored as 0.5.
  float RepT() const { return repT_; }
  void setRepT(float repeats);
  float RepB() const { return repB_; }
  void setRepB(float repeats);

  // Whole numbers kept in single precision: they come back rounded to the nearest integer
  // (halves to even) with a float's precision.
  std::int32_t SelFlag() const;
  void setSelFlag(std::int32_t value);
  std::int32_t PatFlag() const;
  void setPatFlag(std::int32_t value);

  bool hasPattern() const { return !Pattern.empty(); }

 private:
  std::int16_t rotate_ = 0;
  float repT_ = 0;
  float repB_ = 0;
  float selFlag_ = 0;
  float patFlag_ = 0;
};

}  // namespace farnolia
