#pragma once

// Lines and polylines of whole numbers of stitches, and a hair over and under, for the cutters
// that keep their points in whole thousandths of an inch (the stitch path, the machine window's
// stitch preview), with what each must give: every side as many stitches as it holds stitch
// lengths, where a rest the thousandths cannot tell from the side's end goes to its last stitch.
// Vertices lie on whole thousandths, so that the cutters read them as they are.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {

struct GridPoint {
  double x = 0, y = 0;
};

struct WholeStitchCase {
  std::string name;
  double perInch = 0;
  std::vector<GridPoint> vertices;
  std::int32_t stitches = 0;
};

inline double onTheGrid(double inches) { return std::round(inches * 1000) / 1000; }

// A hair over a whole number of stitches is two thousandths (a stitch the thousandths can tell),
// under is two thousandths short; "whole" is the nearest point of the grid, up to half a
// thousandth either way of the whole stitches' end.
enum class Hair { under = -1, whole = 0, over = 1 };

// One side: `stitches` stitch lengths along `degrees` (0 along +x, 90 along +y).
struct Side {
  std::int32_t stitches;
  double degrees;
  Hair hair;
};

inline GridPoint sideVector(const Side& side, double stitchLength) {
  const double length = side.stitches * stitchLength;
  const double radians = side.degrees * 3.14159265358979 / 180;
  double x = onTheGrid(length * std::cos(radians));
  double y = std::sin(radians) < 0 ? -1.0 : 1.0;
  y = onTheGrid(y * std::sqrt(std::max(0.0, length * length - x * x)));
  const double hair = 0.002 * static_cast<int>(side.hair);
  if (x != 0) x = onTheGrid(x + std::copysign(1.0, x) * hair);
  if (y != 0) y = onTheGrid(y + std::copysign(1.0, y) * hair);
  return {x, y};
}

inline const char* hairName(Hair hair) {
  return hair == Hair::over ? "over" : hair == Hair::under ? "under" : "whole";
}

// The polyline of the sides from (1.5, 2.25), corners turning by more than 40 degrees (kept
// under a keep angle of 140).
inline WholeStitchCase polylineCase(double perInch, double stitchLength,
                                    const std::vector<Side>& sides) {
  WholeStitchCase c;
  c.perInch = perInch;
  c.vertices.push_back({1.5, 2.25});
  c.name = std::to_string(static_cast<int>(perInch)) + "/in";
  for (const Side& side : sides) {
    const GridPoint step = sideVector(side, stitchLength);
    const GridPoint& at = c.vertices.back();
    c.vertices.push_back({onTheGrid(at.x + step.x), onTheGrid(at.y + step.y)});
    c.stitches += side.stitches + (side.hair == Hair::over ? 1 : 0);
    c.name += " " + std::to_string(side.stitches) + "@" +
              std::to_string(static_cast<int>(side.degrees)) + " " + hairName(side.hair);
  }
  return c;
}

// Lines at 8, 10, 12 and 18 per inch, level, upright and slanted both ways, of 1 to 72
// stitches, whole and a hair over and under, and polylines of three sides; `stitchLength` gives
// the length the cutter cuts at a density. Among them 0.167 in at 12 per inch (2 stitches, where
// the rest of a third of a thousandth rounds onto the line's end).
template <typename StitchLengthOf>
std::vector<WholeStitchCase> wholeStitchCases(StitchLengthOf stitchLength) {
  std::vector<WholeStitchCase> cases;
  const Hair hairs[] = {Hair::whole, Hair::over, Hair::under};
  for (const double perInch : {8.0, 10.0, 12.0, 18.0}) {
    const double length = stitchLength(perInch);
    for (const double degrees : {0.0, 90.0, 36.87, 233.13, 300.0}) {
      for (const std::int32_t stitches : {1, 2, 3, 5, 13, 26, 72}) {
        for (const Hair hair : hairs) {
          cases.push_back(polylineCase(perInch, length, {{stitches, degrees, hair}}));
        }
      }
    }
    for (const Hair first : hairs) {
      for (const Hair second : hairs) {
        for (const Hair third : hairs) {
          cases.push_back(polylineCase(perInch, length,
                                       {{2, 0, first}, {13, 126.87, second}, {5, 270, third}}));
        }
      }
    }
  }
  return cases;
}

// Where a cut stitch starts and ends, as its store holds them.
struct HeldStitch {
  double x1, y1, x2, y2;
};

// The stitches of one polyline: as many as expected, none whose ends are one point, each
// starting where the one before ended, from the first vertex to the last.
inline void expectWholeStitches(const std::vector<HeldStitch>& stitches,
                                const std::vector<GridPoint>& vertices,
                                std::int32_t expected) {
  EXPECT_EQ(static_cast<std::int32_t>(stitches.size()), expected);
  if (stitches.empty()) return;
  constexpr double kSame = 1e-6;
  std::int32_t ofLength0 = 0;
  std::int32_t breaks = 0;
  for (std::size_t k = 0; k < stitches.size(); ++k) {
    const HeldStitch& s = stitches[k];
    if (std::fabs(s.x1 - s.x2) < kSame && std::fabs(s.y1 - s.y2) < kSame) ++ofLength0;
    if (k > 0 && (std::fabs(stitches[k - 1].x2 - s.x1) > kSame ||
                  std::fabs(stitches[k - 1].y2 - s.y1) > kSame)) {
      ++breaks;
    }
  }
  EXPECT_EQ(ofLength0, 0) << "stitches of length 0";
  EXPECT_EQ(breaks, 0) << "stitches that do not start where the one before ended";
  EXPECT_NEAR(stitches.front().x1, vertices.front().x, kSame);
  EXPECT_NEAR(stitches.front().y1, vertices.front().y, kSame);
  EXPECT_NEAR(stitches.back().x2, vertices.back().x, kSame);
  EXPECT_NEAR(stitches.back().y2, vertices.back().y, kSame);
}

// A drawing with rows of length 0 sews what it sews without them: the same stitches, none of
// length 0.
inline void expectTheSameStitchesWithoutRowsOfLength0(const std::vector<HeldStitch>& with,
                                                      const std::vector<HeldStitch>& without) {
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t k = 0; k < with.size(); ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_FALSE(with[k].x1 == with[k].x2 && with[k].y1 == with[k].y2);
    EXPECT_EQ(with[k].x1, without[k].x1);
    EXPECT_EQ(with[k].y1, without[k].y1);
    EXPECT_EQ(with[k].x2, without[k].x2);
    EXPECT_EQ(with[k].y2, without[k].y2);
  }
}

// Drawings with a row shorter than half a thousandth (a hair) whose two ends round to two
// thousandths, along x, along y or slanted: at a kept corner (kept at 140 degrees), a cut one
// (at 60), a path's start and its end; each with the same drawing without it, where the row
// after the hair starts at the hair's start. Rows are x1, y1, x2, y2.
struct HairRowPath {
  std::string name;
  double keepAngle = 0;
  std::vector<std::array<double, 4>> with, without;
};

inline std::vector<HairRowPath> hairRowPaths() {
  const struct {
    const char* name;
    GridPoint corner;  // where the hair starts
    GridPoint hair;    // the hair, from the corner
  } hairs[] = {
      {"along x", {2.0003, 1.5}, {0.0004, 0}},
      {"along y", {2, 1.5003}, {0, 0.0004}},
      {"slanted", {2.0003, 1.5003}, {0.0003, 0.0003}},
  };
  std::vector<HairRowPath> paths;
  for (const auto& hair : hairs) {
    const GridPoint& c = hair.corner;
    const GridPoint end{c.x + hair.hair.x, c.y + hair.hair.y};
    const std::array<double, 4> down{c.x, 0, c.x, c.y};
    const std::array<double, 4> row{c.x, c.y, end.x, end.y};
    const std::array<double, 4> slantFromEnd{end.x, end.y, 0.5, 3};
    const std::array<double, 4> slantFromCorner{c.x, c.y, 0.5, 3};
    const std::string name(hair.name);
    const std::vector<std::array<double, 4>> atACorner{down, row, slantFromEnd};
    const std::vector<std::array<double, 4>> withoutIt{down, slantFromCorner};
    paths.push_back({name + " at a kept corner", 140, atACorner, withoutIt});
    paths.push_back({name + " at a cut corner", 60, atACorner, withoutIt});
    paths.push_back({name + " at a path's start", 140, {row, slantFromEnd}, {slantFromCorner}});
    paths.push_back({name + " at a path's end", 140, {down, row}, {down}});
  }
  return paths;
}

// A level line from 0 of `thousandths` gets as many stitches as it holds stitch lengths, a rest
// the thousandths cannot tell from the line's end going to the last: true where either the
// line's end or every stitch length lies on whole thousandths, and no rest is of exactly half
// of one.
inline std::int32_t levelLineStitches(double thousandths, double stitchThousandths) {
  return static_cast<std::int32_t>(std::ceil((thousandths - 0.5) / stitchThousandths));
}

}  // namespace farnolia
