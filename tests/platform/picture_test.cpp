/*
 * Checks Picture pixel by pixel: shapes, text, copies and files, along with its user scale, change
 * reports and call recording. The usual path is to fill a picture with noise or leave it white,
 * take a deep copy of its image, draw through Picture's own methods, and compare the result with
 * that copy, with a second Picture, or with what QPainter gives. Value-parameterized suites run
 * one check over a table of named cases. Each test builds its own pictures; the application font
 * is shared, and the test that changes it puts it back.
 */
#include "platform/picture.h"

#include "support/temp_folder.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace farnolia {
namespace {

constexpr double kPi = std::numbers::pi;

// Every pixel a different colour, so that a wrong pixel cannot hide among equal ones.
void fillWithNoise(Picture& picture) {
  QImage noise(picture.pixelWidth(), picture.pixelHeight(), QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xFF, (x * 31 + y * 3) & 0xFF, (x ^ y) & 0xFF));
  // The noise goes in as the background, Cls paints it into the picture, and the background is
  // then dropped, so the noise stays behind as ordinary picture content.
  picture.setBackground(noise);
  picture.Cls();
  picture.clearBackground();
}

struct ChangedPixels {
  int count = 0;
  // The bounds start inverted, so the first changed pixel sets all four. With no change they stay
  // that way, and a check such as minX >= 99 would then hold by itself; tests with one-sided
  // bounds therefore need the count or an opposite bound as well.
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
};

ChangedPixels changedPixels(const QImage& before, const QImage& after) {
  ChangedPixels changed;
  // The loops run over the size of the first image, so both images must have the same size. The
  // earlier one has to be a deep copy taken before drawing.
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) {
        ++changed.count;
        changed.minX = std::min(changed.minX, x);
        changed.maxX = std::max(changed.maxX, x);
        changed.minY = std::min(changed.minY, y);
        changed.maxY = std::max(changed.maxY, y);
      }
  return changed;
}

// What a picture in `mode` shows after `draw`: copy, the painter on the image itself, clipped to
// `clip`; XOR, on a clear mask, each covered pixel once.
void paintAsPicture(QImage& image, DrawModeKind mode, const QRect& clip, const std::function<void(QPainter&)>& draw) {
  // In copy mode this mask stays fully transparent, so the loop at the end changes nothing. In XOR
  // mode the shape is painted here first, which makes a pixel count once even if the painter
  // covers it several times.
  QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished before the mask is read.
    QPainter p(mode == DrawModeKind::Copy ? &image : &mask);
    p.setClipRect(clip);
    draw(p);
  }
  for (int py = 0; py < mask.height(); ++py)
    for (int px = 0; px < mask.width(); ++px) {
      const QRgb m = mask.pixel(px, py);
      // The alpha byte is masked off before the XOR; otherwise the mask's opaque alpha of 255
      // would turn the alpha of an opaque image pixel to 0.
      if (qAlpha(m) != 0) image.setPixel(px, py, image.pixel(px, py) ^ (m & 0x00FFFFFFu));
    }
}

struct XorCase {
  const char* name;
  int drawWidth;
  std::function<void(Picture&)> draw;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failure messages instead of raw bytes.
void PrintTo(const XorCase& c, std::ostream* out) { *out << c.name; }

class XorDrawing : public testing::TestWithParam<XorCase> {};

// XOR with the same colour twice gives back the old value, so a second identical pass must restore
// the noise. This holds even if one pass hits a pixel twice, which is why joints have a test of
// their own below.
TEST_P(XorDrawing, DrawingTwiceRestoresEveryPixel) {
  Picture picture(120, 90);
  picture.Scale(-10, 50, 50, 5);  // y up, non-square units
  fillWithNoise(picture);
  picture.FillColor = rgb(0, 200, 90);
  picture.DrawMode = DrawModeKind::Xor;
  picture.DrawWidth = GetParam().drawWidth;
  // The deep copy is taken after the noise is in place and before the first pass, so it is the
  // state that the second pass must bring back.
  const QImage before = picture.image().copy();

  GetParam().draw(picture);
  // A shape that missed the picture would pass the final check without testing anything, so the
  // first pass must leave a visible change.
  EXPECT_GT(changedPixels(before, picture.image()).count, 0) << "the first pass drew nothing";
  GetParam().draw(picture);

  EXPECT_EQ(changedPixels(before, picture.image()).count, 0);
}

// No channel is 0, so XOR with this pen changes red, green and blue of each pixel it covers.
const RgbColor kPen = rgb(255, 128, 7);

INSTANTIATE_TEST_SUITE_P(
    Shapes, XorDrawing,
    testing::Values(
        XorCase{"Line", 1, [](Picture& p) { p.Line(-8, 10, 45, 40, kPen); }},
        XorCase{"WideLine", 5, [](Picture& p) { p.Line(-8, 10, 45, 40, kPen); }},
        XorCase{"Polyline", 3,
                [](Picture& p) {
                  // LineTo starts at the current point and moves it. The case sets that point
                  // itself so that the second pass begins where the first one did.
                  p.CurrentX = 0;
                  p.CurrentY = 10;
                  p.LineTo(20, 40, kPen);
                  p.LineTo(40, 12, kPen);
                  p.LineTo(0, 10, kPen);
                }},
        XorCase{"Box", 1, [](Picture& p) { p.Box(0, 40, 30, 12, kPen); }},
        XorCase{"FilledBoxOutline", 3,
                [](Picture& p) {
                  // FillStyle 0 fills the shape with FillColor, so outline and inside are both
                  // drawn in the one call and both have to be undone.
                  p.FillStyle = 0;
                  p.Box(0, 40, 30, 12, kPen);
                }},
        XorCase{"FilledBox", 1, [](Picture& p) { p.FilledBox(0, 40, 30, 12, kPen); }},
        XorCase{"Circle", 1, [](Picture& p) { p.Circle(20, 27, 15, kPen); }},
        XorCase{"FilledWideCircle", 4,
                [](Picture& p) {
                  p.FillStyle = 0;
                  p.Circle(20, 27, 15, kPen);
                }},
        XorCase{"Arc", 1, [](Picture& p) { p.Circle(20, 27, 15, kPen, 0.3, 4.0); }},
        XorCase{"WideArc", 6, [](Picture& p) { p.Circle(20, 27, 15, kPen, 5.0, 1.0, 0.5); }},
        XorCase{"WidePoint", 7, [](Picture& p) { p.PSet(20, 27, kPen); }},
        XorCase{"Text", 1,
                [](Picture& p) {
                  // Print moves the current point down a line, so it is set again here; otherwise
                  // the second pass would land below the first and restore nothing.
                  p.CurrentX = 0;
                  p.CurrentY = 40;
                  p.ForeColor = kPen;
                  p.Print("Sheet 12");
                }}),
    [](const testing::TestParamInfo<XorCase>& info) { return std::string(info.param.name); });

TEST(PictureXor, JoinedLinesCoverTheirJointOnce) {
  // A joint XORed twice would vanish from a rubber-band outline.
  Picture picture(40, 40);
  picture.DrawMode = DrawModeKind::Xor;
  picture.CurrentX = 5;
  picture.CurrentY = 5;
  // XOR with white turns the white ground black, and a second hit would turn it white again. A
  // line leaves out its end pixel, so the next one, starting there, covers the corner once; the
  // last line ends on the start of the first at (5, 5).
  picture.LineTo(30, 5, kBlack + 0xFFFFFF);
  picture.LineTo(30, 30, 0xFFFFFF);
  picture.LineTo(5, 30, 0xFFFFFF);
  picture.LineTo(5, 5, 0xFFFFFF);

  // Four corners and two points along the sides. Adding 0.5 asks for the middle of each pixel,
  // away from the border between two pixels.
  for (const auto& [x, y] : {std::pair{5, 5}, {30, 5}, {30, 30}, {5, 30}, {17, 5}, {30, 17}})
    EXPECT_EQ(picture.Point(x + 0.5, y + 0.5), kBlack) << x << "," << y;
}

TEST(PictureXor, XorOfBlackChangesNothingAndWhiteInverts) {
  Picture picture(20, 20);
  picture.DrawMode = DrawModeKind::Xor;
  // White XOR 0 stays white in each channel, so the box leaves no trace.
  picture.FilledBox(2, 2, 10, 10, kBlack);
  EXPECT_EQ(picture.Point(5, 5), kWhite);
  // Red is 255 XOR 255 = 0, while green and blue are 255 XOR 0 = 255, so the white ground becomes
  // (0, 255, 255).
  picture.FilledBox(2, 2, 10, 10, rgb(255, 0, 0));
  EXPECT_EQ(picture.Point(5, 5), rgb(0, 255, 255));
}

// ----- one-pixel lines -----

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;  // pixels of a 60 x 40 picture
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class OnePixelLine : public testing::TestWithParam<LineCase> {};

// Drawn whole on a larger picture, the line takes one pixel per step along its longer axis, from
// its start up to but not including its end; on the small picture, clipped, it must leave exactly
// the same pixels inside.
TEST_P(OnePixelLine, ClippedLineKeepsThePixelsOfTheWholeLine) {
  const LineCase& c = GetParam();
  // The cases reach from -90 to 150 in x and from -90 to 139 in y, inside the -100 to 160 by -100
  // to 140 that this margin gives the larger picture. A new case must stay inside too, or the
  // reference line would itself be clipped and its pixel count would no longer hold.
  constexpr int kWidth = 60, kHeight = 40, kMargin = 100;
  Picture whole(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
  // One unit stays one pixel, but the origin moves to pixel (100, 100), so the same user
  // coordinates name matching pixels in both pictures.
  whole.Scale(-kMargin, -kMargin, kWidth + kMargin, kHeight + kMargin);
  Picture clipped(kWidth, kHeight);
  const QImage blank = whole.image().copy();

  // Half a unit is added to aim at the middle of a pixel, so the ends do not sit on a border where
  // rounding could pick a neighbour.
  whole.Line(c.x1 + 0.5, c.y1 + 0.5, c.x2 + 0.5, c.y2 + 0.5, kBlack);
  clipped.Line(c.x1 + 0.5, c.y1 + 0.5, c.x2 + 0.5, c.y2 + 0.5, kBlack);

  // The case Inside goes 47 pixels across and 26 down, so 47 pixels must change: one per step
  // along the longer axis, with the end pixel not counted.
  EXPECT_EQ(changedPixels(blank, whole.image()).count, std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
  EXPECT_EQ(whole.Point(c.x1 + 0.5, c.y1 + 0.5), kBlack) << "the start is drawn";
  EXPECT_EQ(whole.Point(c.x2 + 0.5, c.y2 + 0.5), kWhite) << "the end is left out";
  // Cutting the small picture's area out of the large one gives the expected pixels. A clipped
  // line that restarted its stepping at the edge could be off by one pixel from here on.
  EXPECT_EQ(clipped.image(), whole.image().copy(kMargin, kMargin, kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OnePixelLine,
    testing::Values(LineCase{"Inside", 3, 4, 50, 30}, LineCase{"InsideSteepBackwards", 40, 35, 31, 2},
                    LineCase{"AcrossShallow", -70, 5, 120, 33}, LineCase{"AcrossSteep", 20, -90, 41, 130},
                    LineCase{"InFromTheLeftUp", -30, 39, 25, 2}, LineCase{"OutThroughTheBottomRight", 50, 30, 90, 139},
                    LineCase{"OutThroughTheTopLeft", 10, 10, -40, -90}, LineCase{"OutToTheRight", 5, 20, 150, 21},
                    LineCase{"InFromAboveShallow", -20, -10, 100, 30}, LineCase{"InFromTheLeftSteep", -10, -20, 20, 60},
                    LineCase{"NearlyUpright", 20, -11, 19, 74},
                    LineCase{"Diagonal", -10, -10, 70, 70}, LineCase{"AlongTheTopEdge", -20, 0, 80, 0},
                    LineCase{"AlongTheRightEdge", 59, 60, 59, -60}, LineCase{"JustMissingACorner", 58, -3, 63, 2},
                    LineCase{"Outside", -90, 45, 150, 48}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// ----- arcs and circles -----

struct ArcCase {
  const char* name;
  // A negative scaleHeight makes y grow upwards; the top edge then has the larger value.
  double scaleTop, scaleHeight;
  double start, end;
  bool right, up;  // the quadrant on screen where the arc must lie
};

void PrintTo(const ArcCase& c, std::ostream* out) { *out << c.name; }

class ArcQuadrant : public testing::TestWithParam<ArcCase> {};

// Angles run counter-clockwise as seen on screen, whichever way the y axis points: 0 to a quarter
// turn lies at the upper right both for YDown and for YUp.
TEST_P(ArcQuadrant, LiesInItsQuadrantAsSeenOnScreen) {
  const ArcCase& c = GetParam();
  Picture picture(200, 200);
  // 100 units across 200 pixels make 2 pixels per unit, so the radius of 30 units below becomes 60
  // pixels. The centre is half the signed height from the top: 100 + -100 / 2 = 50 for YUp.
  picture.Scale(0, c.scaleTop, 100, c.scaleTop + c.scaleHeight);
  const QImage before = picture.image().copy();
  picture.Circle(50, c.scaleTop + c.scaleHeight / 2, 30, kBlack, c.start, c.end);

  // Centre at pixel (100, 100), radius 60 pixels.
  const ChangedPixels drawn = changedPixels(before, picture.image());
  // A quarter circle of radius 60 is about 94 pixels long, so more than 60 changed pixels show
  // that a good part of it was drawn. The assertion stops the test here, since the bounds mean
  // nothing when no pixel changed.
  ASSERT_GT(drawn.count, 60);
  // A right-hand quadrant spans about pixels 100 to 160 and a left-hand one 40 to 100; the limits
  // allow one pixel of rounding. The near limit shows that the arc stays on its side, the far one
  // that it reaches the full radius.
  if (c.right) {
    EXPECT_GE(drawn.minX, 99);
    EXPECT_GE(drawn.maxX, 159);
  } else {
    EXPECT_LE(drawn.maxX, 101);
    EXPECT_LE(drawn.minX, 41);
  }
  // Image rows count downwards, so the upper quadrants have the small y values whatever the user
  // scale is.
  if (c.up) {
    EXPECT_LE(drawn.maxY, 101);
    EXPECT_LE(drawn.minY, 41);
  } else {
    EXPECT_GE(drawn.minY, 99);
    EXPECT_GE(drawn.maxY, 159);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ArcQuadrant,
    testing::Values(ArcCase{"YDown", 0, 100, 0, kPi / 2, true, true},
                    ArcCase{"YUp", 100, -100, 0, kPi / 2, true, true},
                    ArcCase{"YUpSecondQuadrant", 100, -100, kPi / 2, kPi, false, true},
                    ArcCase{"YDownThirdQuadrant", 0, 100, kPi, 3 * kPi / 2, false, false},
                    ArcCase{"YUpFourthQuadrant", 100, -100, 3 * kPi / 2, 2 * kPi, true, false}),
    [](const testing::TestParamInfo<ArcCase>& info) { return std::string(info.param.name); });

TEST(PictureArc, StartAfterEndSweepsThroughZero) {
  Picture picture(200, 200);
  const QImage before = picture.image().copy();
  // The start angle is larger than the end angle, so the arc runs on past a full turn: from the
  // bottom at 270 degrees, through 0 at the right, to the top at 90 degrees.
  picture.Circle(100, 100, 60, kBlack, 3 * kPi / 2, kPi / 2);  // the right half
  const ChangedPixels drawn = changedPixels(before, picture.image());
  EXPECT_GE(drawn.minX, 99);
  EXPECT_LE(drawn.minY, 41);
  EXPECT_GE(drawn.maxY, 159);
}

TEST(PictureCircle, IsRoundInPixelsWithRadiusInXUnits) {
  Picture picture(200, 200);
  picture.Scale(0, 50, 100, 0);  // 2 pixels per x unit, 4 per y unit, y up
  const QImage before = picture.image().copy();
  picture.Circle(50, 25, 20, kBlack);  // 40 pixels each way around pixel (100, 100)
  const ChangedPixels drawn = changedPixels(before, picture.image());
  EXPECT_NEAR(drawn.maxX - drawn.minX, 80, 1);
  // Taken in y units the radius would be 20 * 4 = 80 pixels and the height about 160, so this line
  // tells the two readings apart.
  EXPECT_NEAR(drawn.maxY - drawn.minY, 80, 1);
  EXPECT_NEAR((drawn.maxX + drawn.minX) / 2.0, 100, 1);
  EXPECT_NEAR((drawn.maxY + drawn.minY) / 2.0, 100, 1);
}

TEST(PictureCircle, FillsWithFillColorOnlyWhenSolid) {
  Picture picture(100, 100);
  picture.FillColor = rgb(0, 0, 255);
  picture.Circle(50, 50, 20, kBlack);
  // A new picture does not fill its shapes, so the centre stays white although FillColor is
  // already set.
  EXPECT_EQ(picture.Point(50, 50), kWhite);
  picture.FillStyle = 0;
  picture.Circle(50, 50, 20, kBlack);
  EXPECT_EQ(picture.Point(50, 50), rgb(0, 0, 255));
  // Row 30 is the top of the circle, 50 - 20; the outline must still show there in the pen colour,
  // not be covered by the fill.
  EXPECT_EQ(picture.Point(50, 30), kBlack);
}

// Small circles (node markers) are stamped from a kept drawing; every pixel must be the one the
// painter gives when it draws the circle there itself, in both modes, also where the circle is
// cut by the picture's edge and when the picture is drawn over again.
TEST(PictureCircle, SmallCirclesAreThePaintersPixelsEverywhere) {
  // The picture keeps its pixel scale, so the radius is the same number in user units and in
  // pixels.
  struct Shape {
    int radius, width;
    bool filled;
  };
  const Shape shapes[] = {{0, 1, false}, {1, 1, true}, {2, 1, false}, {3, 1, true},
                          {5, 2, false}, {8, 3, true}, {20, 1, false}};
  const RgbColor pen = rgb(200, 30, 90), fill = rgb(10, 220, 40);
  for (const DrawModeKind mode : {DrawModeKind::Copy, DrawModeKind::Xor}) {
    Picture picture(40, 30);
    fillWithNoise(picture);
    picture.DrawMode = mode;
    picture.FillColor = fill;
    // Picture and expected image start equal and are never reset between circles, so each new one
    // lands on top of the earlier ones in both.
    QImage expected = picture.image().copy();
    for (const Shape& shape : shapes) {
      // The centres run from -6 to 44 across a width of 40, and from -4 to 31 down a height of 30,
      // so circles are cut at all four edges and some centres lie outside.
      for (int x = -6; x < 48; x += 5) {
        for (int y = -4; y < 36; y += 7) {
          picture.DrawWidth = shape.width;
          picture.FillStyle = shape.filled ? 0 : 1;
          // Picture takes the middle of pixel x, y in user units, while the painter below takes
          // the pixel itself as its centre.
          picture.Circle(x + 0.5, y + 0.5, shape.radius, pen);

          paintAsPicture(expected, mode, expected.rect(), [&](QPainter& p) {
            // Qt draws a pen of width 0 one pixel wide whatever the transform, which is the
            // counterpart of DrawWidth 1 here.
            QPen qpen(QColor(redOf(pen), greenOf(pen), blueOf(pen)), shape.width > 1 ? shape.width : 0);
            qpen.setCapStyle(shape.width > 1 ? Qt::RoundCap : Qt::FlatCap);
            qpen.setJoinStyle(Qt::RoundJoin);
            p.setPen(qpen);
            p.setBrush(shape.filled ? QBrush(QColor(redOf(fill), greenOf(fill), blueOf(fill))) : QBrush(Qt::NoBrush));
            p.drawEllipse(QPoint(x, y), shape.radius, shape.radius);
          });
          // An assertion and not an expectation: the drawings pile up, so after the first
          // difference the later comparisons would fail as well.
          ASSERT_EQ(picture.image(), expected) << "radius " << shape.radius << " width " << shape.width
                                               << " at " << x << ", " << y;
        }
      }
    }
  }
}

// A polyline is the same drawing as its lines drawn one by one: same pixels, same current point,
// same recorded calls, whether its points lie inside, far outside or are not numbers.
TEST(PicturePolyline, DrawsWhatItsLinesDrawOneByOne) {
  struct Case {
    const char* name;
    std::vector<UserPoint> points;
    int drawWidth;
    DrawModeKind mode;
    bool recording;
  };
  // The point (31, 6) comes twice in a row. That line has no length and must draw nothing; in XOR
  // mode a stray pixel there would show.
  const std::vector<UserPoint> zigzag = {{2, 3}, {30, 5}, {31, 6}, {31, 6}, {4, 28}, {39, 29}, {12, 0}, {0, 17}};
  // Every point on a pixel of the picture; steps of one and two pixels every way, and longer.
  const std::vector<UserPoint> onPicture = {{10.5, 10.5}, {11.2, 10.5}, {11.2, 11.9}, {13.1, 12.2}, {12.9, 14.5},
                                            {12.2, 12.3}, {10.4, 10.6}, {10.6, 12.1}, {8.7, 12.8}, {10.1, 11.2},
                                            {39.9, 29.9}, {0.2, 0.1}, {1.5, 2.5}, {0.5, 2.5}};
  // Many more lines than are worked out at once, steps of none to four pixels every way.
  std::vector<UserPoint> wander = {{20.5, 15.5}};
  for (int k = 1; k < 700; ++k) {
    const UserPoint last = wander.back();
    // Each factor runs from -4 to 4, so a step is at most 3.6 units. For k = 1 the step is (3 *
    // 0.9, 1 * 0.9), taking (20.5, 15.5) to (23.2, 16.4). Clamping below keeps the walk on the 40
    // x 30 picture.
    const double stepX = (k * 7 % 9 - 4) * 0.9, stepY = (k * 5 % 9 - 4) * 0.9;
    wander.push_back({std::clamp(last.x + stepX, 0.1, 39.9), std::clamp(last.y + stepY, 0.1, 29.9)});
  }
  const Case cases[] = {
      {"inside, copy", zigzag, 1, DrawModeKind::Copy, false},
      {"wandering, copy", wander, 1, DrawModeKind::Copy, false},
      {"wandering, xor", wander, 1, DrawModeKind::Xor, false},
      {"inside, xor (a point repeated)", zigzag, 1, DrawModeKind::Xor, false},
      {"on the picture, copy", onPicture, 1, DrawModeKind::Copy, false},
      {"on the picture, xor", onPicture, 1, DrawModeKind::Xor, false},
      {"leaving the picture", {{5, 5}, {-20, 10}, {60, 45}, {20, 10}}, 1, DrawModeKind::Copy, false},
      {"far outside", {{5, 5}, {1e9, 3}, {7, -1e12}, {20, 10}}, 1, DrawModeKind::Xor, false},
      {"not a number", {{5, 5}, {std::nan(""), 3}, {7, 9}, {20, 10}}, 1, DrawModeKind::Copy, false},
      {"wide", zigzag, 3, DrawModeKind::Copy, false},
      {"recorded", zigzag, 1, DrawModeKind::Copy, true},
  };
  const RgbColor even = rgb(250, 10, 10), odd = rgb(10, 10, 250);
  for (const Case& c : cases) {
    Picture byLines(40, 30), asPolyline(40, 30);
    for (Picture* picture : {&byLines, &asPolyline}) {
      fillWithNoise(*picture);
      // One unit is one pixel, with y up, so the y values of the points are turned over on their
      // way to pixel rows.
      picture->Scale(0, 30, 40, 0);
      picture->DrawWidth = c.drawWidth;
      picture->DrawMode = c.mode;
      // Recording starts after the noise and the scale are set up, so the lists hold only calls
      // made by the drawing under test.
      if (c.recording) picture->startRecording();
    }
    // The colours alternate with the line's index, beginning with the even one; Polyline is given
    // both and must alternate in the same way. Writing k + 1 < size avoids the unsigned wrap that
    // size - 1 would have for an empty list.
    for (std::size_t k = 0; k + 1 < c.points.size(); ++k)
      byLines.Line(c.points[k].x, c.points[k].y, c.points[k + 1].x, c.points[k + 1].y, k % 2 == 0 ? even : odd);
    asPolyline.Polyline(c.points, even, odd);
    EXPECT_EQ(asPolyline.image(), byLines.image()) << c.name;
    // Each case ends on a finite point, also the one with a NaN inside. A NaN current point would
    // compare unequal to itself and fail even if both pictures agreed.
    EXPECT_EQ(asPolyline.CurrentX, byLines.CurrentX) << c.name;
    EXPECT_EQ(asPolyline.CurrentY, byLines.CurrentY) << c.name;
    EXPECT_EQ(asPolyline.recordedCalls().size(), byLines.recordedCalls().size()) << c.name;
  }
}

// Drawings that share one painter come out as with a painter each: every drawing starts from a
// fresh painter's state (pen, brush, clip), whatever the drawing before it set.
TEST(PictureSharedPainter, DrawsWhatSeparatePaintersDraw) {
  // The batch sets each of fill style and line width before the shapes that depend on it, so both
  // pictures run the same sequence. Neighbouring shapes differ in pen or brush, which would reveal
  // state left over in a shared painter.
  const auto drawBatch = [](Picture& picture) {
    picture.FillColor = rgb(0, 200, 0);
    picture.FillStyle = 0;
    picture.DrawWidth = 3;
    picture.Circle(30, 30, 25, rgb(200, 0, 0));  // large: painted, with a brush
    picture.FillStyle = 1;
    picture.Box(5, 5, 50, 40, rgb(0, 0, 200));   // no brush now
    picture.DrawWidth = 1;
    picture.FilledBox(60, 10, 70, 50, rgb(90, 90, 90));
    picture.Box(58, 8, 72, 52, kBlack);
    picture.DrawWidth = 2;
    picture.Line(0, 59, 79, 0, rgb(10, 20, 30));
    picture.DrawWidth = 1;
    picture.Line(0, 0, 79, 59, rgb(30, 20, 10));
  };
  Picture separate(80, 60), shared(80, 60);
  fillWithNoise(separate);
  fillWithNoise(shared);
  drawBatch(separate);
  {
    // The shared painter lasts as long as this object; the block ends it before the images are
    // compared.
    const Picture::SharedPainter onePainter(shared);
    drawBatch(shared);
  }
  EXPECT_EQ(shared.image(), separate.image());
  shared.Box(1, 1, 10, 10, kBlack);  // after the batch: a painter of its own again
  separate.Box(1, 1, 10, 10, kBlack);
  EXPECT_EQ(shared.image(), separate.image());
}

// ----- user scale -----

struct ScaleCase {
  const char* name;
  // A negative width or height makes that axis run backwards: BothFlipped goes from 10 to 0 in x
  // and from 20 to 0 in y.
  double left, top, width, height;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class UserScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(UserScale, MapsCornersExactly) {
  const ScaleCase& c = GetParam();
  Picture picture(160, 120);
  picture.Scale(c.left, c.top, c.left + c.width, c.top + c.height);

  // These checks allow no tolerance. For Inches a pixel is 7.4 / 160 = 0.04625 units, which has no
  // exact binary form, yet the corners must come out as whole pixel numbers and convert back to
  // the very values given to Scale.
  EXPECT_EQ(picture.toPixelX(c.left), 0.0);
  EXPECT_EQ(picture.toPixelY(c.top), 0.0);
  EXPECT_EQ(picture.toPixelX(c.left + c.width), 160.0);
  EXPECT_EQ(picture.toPixelY(c.top + c.height), 120.0);
  EXPECT_EQ(picture.toUserX(160), c.left + c.width);
  EXPECT_EQ(picture.toUserY(120), c.top + c.height);

  // The first and last pixels answer for the points just inside the corners.
  const double insideX = c.width / 320, insideY = c.height / 240;
  picture.PSet(c.left + insideX, c.top + insideY, rgb(1, 2, 3));
  picture.PSet(c.left + c.width - insideX, c.top + c.height - insideY, rgb(4, 5, 6));
  EXPECT_EQ(picture.image().pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(picture.image().pixel(159, 119), qRgb(4, 5, 6));
  EXPECT_EQ(picture.Point(c.left + c.width - insideX, c.top + c.height - insideY), rgb(4, 5, 6));
}

INSTANTIATE_TEST_SUITE_P(Scales, UserScale,
                         testing::Values(ScaleCase{"Pixels", 0, 0, 160, 120},
                                         ScaleCase{"Inches", -0.2, -0.2, 7.4, 5.3},
                                         ScaleCase{"YUp", -3.5, 3.5, 7, -7},
                                         ScaleCase{"BothFlipped", 10, 20, -10, -20}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(UserScale, PointOutsideThePictureIsMinusOne) {
  Picture picture(10, 10);
  picture.Scale(0, 1, 1, 0);
  EXPECT_EQ(picture.Point(0.5, 0.5), kWhite);
  // -0.01 lies at pixel -0.1 and has to count as pixel -1. Cutting off the fraction would give
  // pixel 0 and return a colour. The y value 1.01 in the next check is just as far above the top
  // edge.
  EXPECT_EQ(picture.Point(-0.01, 0.5), -1);
  EXPECT_EQ(picture.Point(0.5, 1.01), -1);
  // The right edge is pixel 10, one past the last pixel, so the edge itself is already outside.
  EXPECT_EQ(picture.Point(1.0, 0.5), -1);
}

TEST(UserScale, DegenerateScaleDrawsNothingAndDoesNotCrash) {
  Picture picture(10, 10);
  // With no units across the width, a user x has no finite pixel position. Drawing must leave the
  // image as it was, and Point must answer as it does outside the picture.
  picture.ScaleWidth = 0;
  const QImage before = picture.image().copy();
  picture.Line(0, 0, 5, 5, kBlack);
  picture.Circle(1, 1, 1e300, kBlack);
  EXPECT_EQ(picture.image(), before);
  EXPECT_EQ(picture.Point(1, 1), -1);
}

TEST(UserScale, HugeCoordinatesStillDrawTheVisiblePart) {
  Picture picture(100, 100);
  // The ends do not fit a 32-bit pixel number, so the line has to be cut to the picture before its
  // ends are turned into integers.
  picture.Line(-1e12, 50, 1e12, 50, kBlack);
  EXPECT_EQ(picture.Point(0, 50), kBlack);
  EXPECT_EQ(picture.Point(99, 50), kBlack);
}

TEST(UserScale, ResizeKeepsAUserScaleAndFollowsAPixelScale) {
  Picture pixels(100, 50);
  pixels.resize(200, 80);
  // A picture without a user scale measures in pixels, so its scale grows with it from 100 x 50 to
  // 200 x 80.
  EXPECT_EQ(pixels.ScaleWidth, 200);
  EXPECT_EQ(pixels.ScaleHeight, 80);

  Picture user(100, 50);
  user.Scale(0, 10, 10, 0);
  // At 10 pixels per x unit and 5 per y unit this covers pixels 0 to 9 by 0 to 4, which includes
  // the pixel (5, 2) read below.
  user.FilledBox(0, 10, 1, 9, kBlack);
  user.resize(200, 80);
  EXPECT_EQ(user.ScaleWidth, 10);
  // The scale went from 10 at the top to 0 at the bottom, so the height is negative, and it keeps
  // that sign through the resize.
  EXPECT_EQ(user.ScaleHeight, -10);
  EXPECT_EQ(user.image().pixel(5, 2), qRgb(0, 0, 0)) << "content is kept";
  EXPECT_EQ(user.image().pixel(150, 70), qRgb(255, 255, 255)) << "new area is the back colour";
}

// ----- twips -----

TEST(Twips, ConvertAtFifteenPerPixel) {
  Picture picture(200, 100);
  // 165 / 15 = 11 pixels, which are also 11 units under the starting pixel scale.
  EXPECT_DOUBLE_EQ(picture.twipsToUserX(165), 11);
  picture.Scale(0, 10, 20, 0);  // 10 pixels per unit, y up
  EXPECT_DOUBLE_EQ(picture.twipsToUserX(150), 1);
  // A length is converted, not a position, so the origin plays no part. 150 twips are 10 pixels or
  // one unit, and the sign is negative because y decreases down the screen.
  EXPECT_DOUBLE_EQ(picture.twipsToUserY(150), -1);
  // 2.5 units * 10 pixels * 15 twips = 375.
  EXPECT_DOUBLE_EQ(picture.userToTwipsX(2.5), 375);
  EXPECT_DOUBLE_EQ(picture.userToTwipsY(picture.twipsToUserY(1440)), 1440);
}

// ----- copies -----

TEST(PictureCopy, AndKeepsTheBitsSetInBoth) {
  Picture destination(4, 4), source(4, 4);
  destination.FilledBox(0, 0, 4, 4, rgb(0xF0, 0x0F, 0xAA));
  source.FilledBox(0, 0, 4, 4, rgb(0x3C, 0xFF, 0x55));
  source.PSet(1, 1, kWhite);
  destination.copyFrom(source, CopyMode::And);
  // Per channel: 0xF0 & 0x3C = 0x30, 0x0F & 0xFF = 0x0F, 0xAA & 0x55 = 0. Where the source is
  // white, as at (1, 1), the destination keeps its own colour.
  EXPECT_EQ(destination.Point(0, 0), rgb(0x30, 0x0F, 0x00));
  EXPECT_EQ(destination.Point(1, 1), rgb(0xF0, 0x0F, 0xAA));
}

TEST(PictureCopy, StretchesASourceRectangleOntoADestinationRectangle) {
  Picture source(10, 10);
  source.Scale(0, 1, 1, 0);
  source.FilledBox(0, 1, 0.5, 0.5, rgb(255, 0, 0));  // top-left quarter red

  Picture destination(100, 100);
  // Each rectangle is in the units of its own picture, as left, top, width and height. The source
  // has y up, so its height is negative: from 1 down to 0.5. Its 5 x 5 red pixels are stretched
  // eightfold onto pixels 20 to 59.
  destination.copyFrom(source, UserRect{20, 20, 40, 40}, UserRect{0, 1, 0.5, -0.5});
  EXPECT_EQ(destination.Point(19, 30), kWhite);
  EXPECT_EQ(destination.Point(20, 20), rgb(255, 0, 0));
  EXPECT_EQ(destination.Point(59, 59), rgb(255, 0, 0));
  EXPECT_EQ(destination.Point(60, 40), kWhite);
}

TEST(PictureCopy, PaintPicturePlacesTheWholeSourceOneToOneAtAUserPoint) {
  Picture backup(10, 10);
  backup.FilledBox(0, 0, 10, 10, rgb(0, 0, 200));
  Picture preview(100, 100);
  preview.Scale(-1, 9, 9, -1);  // 10 pixels per unit, y up
  // x = 0 is 1 unit right of -1 and y = 8 is 1 unit below 9, 10 pixels each. The source keeps its
  // size in pixels and so fills 10 to 19 both ways, whatever the scale of the destination.
  preview.PaintPicture(backup, 0, 8);  // pixel (10, 10)
  EXPECT_EQ(preview.image().pixel(9, 10), qRgb(255, 255, 255));
  EXPECT_EQ(preview.image().pixel(10, 10), qRgb(0, 0, 200));
  EXPECT_EQ(preview.image().pixel(19, 19), qRgb(0, 0, 200));
  EXPECT_EQ(preview.image().pixel(20, 19), qRgb(255, 255, 255));
}

// ----- clearing, background, screen-only drawing -----

TEST(PictureClear, ClearsToWhiteOrToTheKeptBackground) {
  Picture picture(20, 20);
  picture.FilledBox(0, 0, 10, 10, rgb(9, 9, 9));
  picture.CurrentX = 7;
  picture.Cls();
  EXPECT_EQ(picture.Point(5, 5), kWhite);
  EXPECT_EQ(picture.CurrentX, 0);

  picture.FilledBox(0, 0, 10, 10, rgb(9, 9, 9));
  // The background is the picture as it looks now, with the grey box. The line drawn afterwards is
  // not part of it, so the next Cls wipes the line and brings the box back.
  picture.keepAsBackground();
  picture.Line(0, 15, 20, 15, kBlack);
  picture.Cls();
  EXPECT_EQ(picture.Point(5, 5), rgb(9, 9, 9));
  EXPECT_EQ(picture.Point(5, 15), kWhite);
}

TEST(PictureClear, DrawingWithoutAutoRedrawIsShownButNotKept) {
  Picture picture(20, 20);
  // With AutoRedraw off, drawing reaches displayImage but not the kept image. The next drawing
  // with AutoRedraw on discards the screen-only part.
  picture.AutoRedraw = false;
  picture.Line(0, 5, 20, 5, kBlack);
  EXPECT_EQ(picture.displayImage().pixel(10, 5), qRgb(0, 0, 0));
  EXPECT_EQ(picture.image().pixel(10, 5), qRgb(255, 255, 255));

  picture.AutoRedraw = true;
  picture.Line(0, 10, 20, 10, kBlack);
  EXPECT_EQ(picture.displayImage().pixel(10, 5), qRgb(255, 255, 255)) << "screen-only drawing is gone";
  EXPECT_EQ(picture.displayImage().pixel(10, 10), qRgb(0, 0, 0));
}

// ----- change reports -----

TEST(PictureChanges, ReportsAgainOnlyOnceThePictureWasLookedAt) {
  Picture picture(20, 20);
  int reports = 0;
  // The handler runs on the first change and then stays quiet until someone reads displayImage or
  // image, so a burst of three drawings gives one report.
  picture.setChangeHandler([&] { ++reports; });
  picture.Line(0, 5, 20, 5, kBlack);
  picture.Line(0, 6, 20, 6, kBlack);
  picture.FilledBox(1, 1, 3, 3, kBlack);
  EXPECT_EQ(reports, 1);

  (void)picture.displayImage();
  picture.Line(0, 7, 20, 7, kBlack);
  EXPECT_EQ(reports, 2);
  (void)picture.image();
  picture.Cls();
  EXPECT_EQ(reports, 3);

  // A handler that looks at once hears of every change.
  picture.setChangeHandler([&] {
    ++reports;
    (void)picture.displayImage();
  });
  picture.Line(0, 8, 20, 8, kBlack);
  picture.PSet(2, 2, kBlack);
  // The count was 3, and the two drawings add one each because the handler itself looks at the
  // picture every time.
  EXPECT_EQ(reports, 5);
}

TEST(PictureChanges, DrawingLeavesAnEarlierCopyOfTheImageAlone) {
  Picture picture(20, 20);
  const QImage earlier = picture.image();  // shares the pixels until the picture changes
  // QImage copies share one buffer until one of them is written to. Drawing must therefore detach
  // first, or the held copy would change along with the picture.
  picture.Line(0, 5, 20, 5, kBlack);
  EXPECT_EQ(earlier.pixel(10, 5), qRgb(255, 255, 255));
  EXPECT_EQ(picture.image().pixel(10, 5), qRgb(0, 0, 0));
}

// ----- recording -----

TEST(PictureRecording, RecordsCallsInUserUnitsWithTheirState) {
  Picture picture(100, 100);
  picture.Scale(0, 10, 10, 0);
  picture.Line(1, 1, 2, 2, kBlack);  // before recording: not recorded
  picture.startRecording();
  picture.DrawWidth = 3;
  picture.CurrentX = 1;
  picture.CurrentY = 2;
  picture.LineTo(3, 4, rgb(1, 2, 3));
  picture.DrawMode = DrawModeKind::Xor;
  picture.Circle(5, 5, 2, kBlack, 0.25, 1.5);
  picture.Line(0, 0, 1, 1, kBlack);

  // LineTo is recorded as a Line from the current point, and a Circle with angles as an Arc. So
  // LineTo and the last Line make two, while the Line drawn before recording is missing.
  EXPECT_EQ(picture.countCalls("Line"), 2);
  const DrawCall& first = picture.recordedCalls().front();
  EXPECT_EQ(first.op, "Line");
  EXPECT_EQ(first.args, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(first.color, rgb(1, 2, 3));
  EXPECT_EQ(first.drawWidth, 3);
  // The entry keeps the state at the time of its call; XOR was only switched on afterwards.
  EXPECT_EQ(first.drawMode, DrawModeKind::Copy);
  const DrawCall* arc = picture.lastCall("Arc");
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->startAngle(), 0.25);
  EXPECT_EQ(arc->endAngle(), 1.5);
  EXPECT_EQ(arc->drawMode, DrawModeKind::Xor);
  EXPECT_EQ(picture.lastCall("Box"), nullptr);

  picture.clearRecording();
  EXPECT_TRUE(picture.recordedCalls().empty());
}

// ----- text -----

TEST(PictureText, PrintDrawsAtTheCurrentPointAndMovesDownALine) {
  Picture picture(200, 100);
  picture.Scale(0, 0, 20, 10);
  picture.CurrentX = 2;
  picture.CurrentY = 3;
  const QImage before = picture.image().copy();
  picture.Print("Sheet 1");
  const ChangedPixels drawn = changedPixels(before, picture.image());
  ASSERT_GT(drawn.count, 0);
  // At 10 pixels per unit the current point (2, 3) is pixel (20, 30), and the text extends right
  // and down from it. TextWidth is in user units, hence the factor 10 in the right-hand limit,
  // with one pixel to spare.
  EXPECT_GE(drawn.minX, 20);
  EXPECT_GE(drawn.minY, 30);
  EXPECT_LE(drawn.maxX, 20 + picture.TextWidth("Sheet 1") * 10 + 1);
  EXPECT_DOUBLE_EQ(picture.CurrentY, 3 + picture.TextHeight("Sheet 1"));
  EXPECT_GT(picture.TextWidth("Sheet 12"), picture.TextWidth("Sheet 1"));
}

// Texts are stamped once drawn; every pixel must be the one the painter gives when it draws the
// text there itself (clipped to the text's bounds), in both modes, in each colour and font, also
// where the picture's edge cuts the text and when the same text comes again.
TEST(PictureText, PrintedTextsAreThePaintersPixelsEverywhere) {
  const RgbColor pens[] = {rgb(255, 0, 0), rgb(20, 90, 200)};
  for (const DrawModeKind mode : {DrawModeKind::Copy, DrawModeKind::Xor}) {
    for (const bool bold : {false, true}) {
      Picture picture(60, 40);  // user units are pixels
      fillWithNoise(picture);
      picture.DrawMode = mode;
      picture.FontBold = bold;
      QImage expected = picture.image().copy();
      QFont font;
      font.setPixelSize(11);  // 8.25 points at 96 dots per inch
      font.setBold(bold);
      // Without antialiasing a pixel is either covered in the full pen colour or not at all, so
      // XOR has no half-covered edge pixels to deal with.
      font.setStyleStrategy(QFont::NoAntialias);
      const QFontMetricsF metrics(font);
      for (const char* text : {"7", "10000", "Sheet 12"}) {
        const QString qtext = QString::fromUtf8(text);
        for (const RgbColor pen : pens) {
          // The positions run from -30 to 61 and from -12 to 42 on a 60 x 40 picture, so texts are
          // cut by each edge and some begin outside.
          for (int x = -30; x < 64; x += 13) {
            for (int y = -12; y < 44; y += 9) {
              picture.ForeColor = pen;
              // The current point is set before each Print, since printing moves it down a line.
              picture.CurrentX = x;
              picture.CurrentY = y;
              picture.Print(text);

              // The clip leaves 2 pixels on each side of the measured text, and on the right 11
              // more, one font size.
              const QRect bounds(x - 2, y - 2, static_cast<int>(std::ceil(metrics.horizontalAdvance(qtext))) + 4 + 11,
                                 static_cast<int>(std::ceil(metrics.height())) + 4);
              paintAsPicture(expected, mode, bounds, [&](QPainter& p) {
                p.setFont(font);
                p.setPen(QColor(redOf(pen), greenOf(pen), blueOf(pen)));
                // Print takes the top of the text as its position, but drawText takes the
                // baseline, which lies the font's ascent further down.
                p.drawText(QPointF(x, y + metrics.ascent()), qtext);
              });
              ASSERT_EQ(picture.image(), expected) << text << (bold ? " bold" : "") << " at " << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

// The text takes the application's font (its letter spacing here) also after the font changes.
TEST(PictureText, FollowsTheApplicationFont) {
  Picture picture(200, 100);
  const double plain = picture.TextWidth("Sheet 12");
  const QFont before = QGuiApplication::font();
  QFont spaced = before;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  QGuiApplication::setFont(spaced);
  const double wider = picture.TextWidth("Sheet 12");
  // The old font goes back before any check, so the font is restored for later tests, and the last
  // measurement shows that the width follows the change back as well.
  QGuiApplication::setFont(before);
  // Eight characters have seven gaps of 3 pixels, so at least 21 more; the limit holds whether or
  // not spacing is added after the last character too.
  EXPECT_GE(wider, plain + 3 * 7);
  EXPECT_EQ(picture.TextWidth("Sheet 12"), plain);
}

// ----- files -----

TEST(PictureFile, BmpSaveAndLoadRoundTrip) {
  TempFolder folder;
  Picture picture(37, 21);
  fillWithNoise(picture);
  ASSERT_TRUE(picture.saveBmp(folder / "thumb.tpf.bmp"));

  // Starting at another size shows that loading takes over the size of the file, and that the
  // pixel scale follows it to 37.
  Picture loaded(5, 5);
  ASSERT_TRUE(loaded.loadFile(folder / "thumb.tpf.bmp"));
  EXPECT_EQ(loaded.pixelWidth(), 37);
  EXPECT_EQ(loaded.ScaleWidth, 37);
  EXPECT_EQ(loaded.image(), picture.image());
}

TEST(PictureFile, UnreadableFileFailsAndChangesNothing) {
  TempFolder folder;
  Picture picture(8, 6);
  picture.PSet(1, 1, kBlack);
  const QImage before = picture.image().copy();
  // The text begins with BM, the signature of a bitmap file, so the failure has to come from what
  // follows it and not just from an unknown file type.
  EXPECT_FALSE(picture.loadFile(folder.write("bad.bmp", "BM this is not a bitmap")));
  EXPECT_FALSE(picture.loadFile(folder / "missing.png"));
  EXPECT_EQ(picture.image(), before);
  // Saving does not create the missing folder; it reports failure.
  EXPECT_FALSE(picture.saveBmp(folder / "no such folder" / "x.bmp"));
}

}  // namespace
}  // namespace farnolia
