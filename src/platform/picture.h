#pragma once

// Drawing surfaces of the program: a user coordinate system over a pixel device, with the
// line, box, circle, point and text calls that the model code draws with. `Picture` is the
// in-memory surface (a QImage); the printer surface shares the same calls.

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QPainter;
class QRect;

namespace farnolia {

struct TextFace;
struct KeptText;

// A run of pixels along a row that a small drawing covers in one colour (the colour the painter
// gave them on a clear mask), from its first pixel relative to the top-left corner of the
// drawing's bounds: a picture stamps small drawings it has made before.
struct StampRun {
  std::int16_t x = 0, y = 0, length = 0;
  QRgb colour = 0;
};

// Windows RGB integer: red in the low byte, then green, then blue.
using RgbColor = std::int32_t;
RgbColor rgb(int r, int g, int b);
int redOf(RgbColor color);
int greenOf(RgbColor color);
int blueOf(RgbColor color);
inline constexpr RgbColor kWhite = 0xFFFFFF;
inline constexpr RgbColor kBlack = 0;

// Copy: the pen colour replaces the pixel. Xor: the pixel is XORed with the pen colour, so
// drawing the same thing twice restores every pixel.
enum class DrawModeKind { Copy, Xor };

inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double kTwipsPerInch = 1440.0;

// One drawing call as the model made it, in user units.
struct DrawCall {
  // "Line", "Box", "FilledBox", "Circle", "Arc", "PSet", "Print", "Cls", "Copy"; on a printer
  // also "PaintPicture", "NewPage", "EndDoc".
  std::string op;
  // Line/Box/FilledBox: x1 y1 x2 y2; Circle: cx cy r; Arc: cx cy r start end aspect; PSet: x y;
  // Print: x y; Copy and PaintPicture: destination x y width height.
  std::vector<double> args;
  RgbColor color = 0;
  int drawWidth = 1;
  DrawModeKind drawMode = DrawModeKind::Copy;
  std::string text;            // Print only

  double startAngle() const { return args.size() > 3 ? args[3] : 0.0; }
  double endAngle() const { return args.size() > 4 ? args[4] : 0.0; }
};

// A point in a surface's user units.
struct UserPoint {
  double x = 0, y = 0;
};

// Rectangle in a surface's user units (width and height may be negative, as the scale may be).
struct UserRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class DrawSurface {
 public:
  virtual ~DrawSurface();

  // User scale: (ScaleLeft, ScaleTop) is the top-left corner of the device, (ScaleLeft +
  // ScaleWidth, ScaleTop + ScaleHeight) its bottom-right corner. A negative ScaleHeight puts
  // y up. Set by default to the device's own units (pixels for a picture).
  double ScaleLeft = 0, ScaleTop = 0, ScaleWidth = 1, ScaleHeight = 1;
  void Scale(double x1, double y1, double x2, double y2);
  virtual void resetScale();  // back to the device's own units (pixels; inches on a printer)

  double CurrentX = 0, CurrentY = 0;
  int DrawWidth = 1;  // pixels
  DrawModeKind DrawMode = DrawModeKind::Copy;
  RgbColor ForeColor = 0, FillColor = 0;
  int FillStyle = 1;  // 0 solid, 1 transparent
  double FontSize = 8.25;  // points
  bool FontBold = false;

  void Line(double x1, double y1, double x2, double y2, RgbColor color);
  void Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, ForeColor); }
  void LineTo(double x2, double y2, RgbColor color);
  void LineTo(double x2, double y2) { LineTo(x2, y2, ForeColor); }
  // The lines from each point to the next, exactly as Line draws them one after the other (the
  // current point ends on the last point); line k, counted from 0, in `color` when k is even and
  // in `oddColor` when it is odd. Each point is mapped to pixels once, and one-pixel lines that
  // all lie near the picture go to the device in one call.
  void Polyline(std::span<const UserPoint> points, RgbColor color, RgbColor oddColor);
  void Polyline(std::span<const UserPoint> points, RgbColor color) { Polyline(points, color, color); }
  // The same in one colour where the caller has mapped the points already: `pixels[k]` is the
  // pixel PixelGrid(*this).nearPixel gives points[k], and every point is near. onDevice: every
  // pixel is known to lie on the device (false when that is not known).
  void Polyline(std::span<const UserPoint> points, std::span<const QPoint> pixels, RgbColor color, bool onDevice);

  // How Polyline maps points to pixels on the surface as its scale and size stand now. A point
  // is near when it lies in the box that Line clips to: a line between two near points is never
  // clipped, so it is drawn from the two pixels alone.
  class PixelGrid {
   public:
    PixelGrid() = default;
    explicit PixelGrid(const DrawSurface& surface);
    // The pixel of a point as Line maps an end; true when the point is near. Branch-free, so
    // that a loop over many points stays straight; the pixel of a point that is not near is
    // left unspecified.
    bool nearPixel(UserPoint point, QPoint& pixel) const {
      const double px = (point.x - left_) * sx_, py = (point.y - top_) * sy_;
      const bool near = px >= lo_ && px <= hiX_ && py >= lo_ && py <= hiY_;
      // Kept in the box first, so that the conversion is defined for any point.
      const double bx = px >= lo_ ? (px <= hiX_ ? px : hiX_) : lo_, by = py >= lo_ ? (py <= hiY_ ? py : hiY_) : lo_;
      const int ix = static_cast<int>(bx), iy = static_cast<int>(by);
      pixel = QPoint(ix - (bx < ix ? 1 : 0), iy - (by < iy ? 1 : 0));  // floor
      return near;
    }
    // The same pixel for a point known to be near and to lie right of and below the device's
    // top-left corner (no negative place), where truncation is the floor.
    QPoint pixelRightBelow(UserPoint point) const {
      return {static_cast<int>((point.x - left_) * sx_), static_cast<int>((point.y - top_) * sy_)};
    }
    // Along at most 64 points (x[k], y[k]), k < count: how many lie in the box from (0, 0) to
    // `corner` in user units before the first that does not, and for each of those whether its
    // pixelRightBelow differs from that of the point before it, in bit k of `changes`. `pixel`
    // is that of the point before the first, and becomes that of the last point in the box;
    // pixelX and pixelY (room for `count` each) get the pixel of each point in the box. The box must lie
    // near on the device, right of and below its top-left corner. A loop that runs on several
    // points at once.
    std::size_t pixelChangesInBox(const float* x, const float* y, std::size_t count, UserPoint corner, QPoint& pixel,
                                  std::uint64_t& changes, int* pixelX, int* pixelY) const;
    // The pixels of all the points, in `pixels`, when every point lies on the device; false
    // otherwise (the pixels then unspecified).
    bool allPixelsOnDevice(std::span<const UserPoint> points, QPoint* pixels) const;

   private:
    double left_ = 0, top_ = 0, sx_ = 0, sy_ = 0, lo_ = 0, hiX_ = -1, hiY_ = -1;
    double width_ = 0, height_ = 0;  // of the device
  };
  // True while a one-colour Polyline whose points are all near may leave out a point on the
  // pixel of the point before it without a pixel changing: lines are one pixel wide and
  // rasterised here, so the line between the two draws nothing and the lines into and out of
  // them are drawn from the same pixels; and nothing is recorded.
  bool repeatedPixelsDrawNothing() const {
    return !recording_ && DrawWidth <= 1 && pixelExact() && ScaleWidth != 0 && ScaleHeight != 0;
  }
  // Outline in `color`, filled with FillColor when FillStyle is solid.
  void Box(double x1, double y1, double x2, double y2, RgbColor color);
  void FilledBox(double x1, double y1, double x2, double y2, RgbColor color);
  // The radius is measured in x user units; the circle is round in pixels.
  void Circle(double cx, double cy, double radius, RgbColor color);
  void Circle(double cx, double cy, double radius) { Circle(cx, cy, radius, ForeColor); }
  // Arc from startAngle to endAngle, radians, counter-clockwise as seen with y up on screen.
  // aspect = height / width of the ellipse; above 1 the radius is the vertical one.
  void Circle(double cx, double cy, double radius, RgbColor color, double startAngle,
              double endAngle, double aspect = 1.0);
  void PSet(double x, double y, RgbColor color);
  void PSet(double x, double y) { PSet(x, y, ForeColor); }
  // Text in ForeColor with its top-left at the current point; moves to the next line.
  void Print(const std::string& text);
  double TextWidth(const std::string& text) const;   // user units
  double TextHeight(const std::string& text) const;  // user units

  // Lengths, not positions: a negative scale gives a negative result.
  double twipsToUserX(double twips) const;
  double twipsToUserY(double twips) const;
  double userToTwipsX(double user) const;
  double userToTwipsY(double user) const;

  // User point <-> device pixel (fractional; pixel (i, j) covers [i, i+1) x [j, j+1)).
  double toPixelX(double x) const;
  double toPixelY(double y) const;
  double toUserX(double px) const;
  double toUserY(double py) const;

  // Device size in its own units (pixels for a picture).
  virtual int pixelWidth() const = 0;
  virtual int pixelHeight() const = 0;
  // Twips per device unit (15 for a picture at 96 dpi).
  virtual double twipsPerPixel() const { return kTwipsPerPixel; }
  // True where single pixels matter (a picture); one-pixel lines are then rasterised here.
  virtual bool pixelExact() const { return true; }

  // Recording: tests assert on what was drawn.
  void startRecording();
  void stopRecording();
  bool isRecording() const { return recording_; }
  const std::vector<DrawCall>& recordedCalls() const { return calls_; }
  void clearRecording() { calls_.clear(); }
  int countCalls(const std::string& op) const;
  const DrawCall* lastCall(const std::string& op) const;  // null when none

 protected:
  DrawSurface() = default;
  DrawSurface(const DrawSurface&) = default;
  DrawSurface& operator=(const DrawSurface&) = default;

  // Runs `draw` with a painter on the device in pixel coordinates, honouring DrawMode.
  // `bounds` holds every pixel that `draw` may touch.
  virtual void paint(const QRect& bounds, const std::function<void(QPainter&)>& draw) = 0;
  // A one-pixel line between pixels, `to` left out (so joined lines meet once).
  virtual void drawThinLine(QPoint from, QPoint to, RgbColor color);
  // One-pixel lines from each pixel to the next, as drawThinLine draws them one by one; line k in
  // `color` when k is even, else in `oddColor`. onDevice: every pixel is known to lie on the device.
  virtual void drawThinPolyline(std::span<const QPoint> pixels, RgbColor color, RgbColor oddColor, bool onDevice);
  // A small shape whose pixels depend only on `shape` and move with its anchor (a circle of
  // whole-pixel radius about a pixel): painted as `paint` would, `draw` drawing it about the
  // anchor it is given. A picture keeps the pixels of the shapes it has drawn and stamps them.
  struct ShapeKey {
    int radius = 0, width = 0;
    RgbColor pen = 0, fill = 0;
    bool filled = false;
    bool operator==(const ShapeKey&) const = default;
  };
  virtual void paintShape(const QRect& bounds, QPoint anchor, const ShapeKey& shape,
                          const std::function<void(QPainter&, QPoint anchor)>& draw);
  // A text whose pixels depend only on the text, its font and colour, and move with its
  // top-left pixel: painted as `paint` would, `draw` drawing it with its top-left at the point
  // it is given. A picture keeps the pixels of the texts it has drawn (with the face's other
  // data of the text, see TextFace in picture.cpp) and stamps them.
  virtual void paintText(const QRect& bounds, QPoint topLeft, TextFace& face, KeptText& text, RgbColor color,
                         const std::function<void(QPainter&, QPoint topLeft)>& draw);
  void record(DrawCall call);
  // Builds the call only while recording (inline: drawing that is not recorded pays nothing).
  void recordCall(const char* op, std::initializer_list<double> args, RgbColor color) {
    if (recording_) calls_.push_back(makeCall(op, args, color));
  }
  DrawCall makeCall(const char* op, std::vector<double> args, RgbColor color) const;
  double fontPixelSize() const;

 private:
  bool recording_ = false;
  std::vector<DrawCall> calls_;
  std::vector<QPoint> polylinePixels_;  // kept between calls: no allocation per polyline
};

enum class CopyMode { Copy, And };

class Picture : public DrawSurface {
 public:
  Picture();
  Picture(int widthPixels, int heightPixels);

  // Kept beside the image: every line drawn asks for them.
  int pixelWidth() const override { return width_; }
  int pixelHeight() const override { return height_; }

  // New size in pixels; what fits is kept, new area is BackColor. A scale still in pixels
  // follows the new size; a user scale is kept.
  void resize(int widthPixels, int heightPixels);

  RgbColor BackColor = kWhite;
  // Clears to BackColor, or to the kept background when there is one; current point to (0, 0).
  void Cls();
  void setBackground(const QImage& background);
  void keepAsBackground();  // the current image becomes the kept background
  void clearBackground();
  bool hasBackground() const { return !background_.isNull(); }

  // Whole source at pixel (0, 0), 1:1.
  void copyFrom(const Picture& source, CopyMode mode = CopyMode::Copy);
  // Source rectangle (source user units) stretched onto the destination rectangle (own user units).
  void copyFrom(const Picture& source, const UserRect& destination, const UserRect& sourceRect,
                CopyMode mode = CopyMode::Copy);

  // Whole source, 1:1 in pixels, its top-left corner at a point in own user units.
  void PaintPicture(const Picture& source, double x, double y, CopyMode mode = CopyMode::Copy);

  // Pixel colour at a user point; -1 outside the picture.
  RgbColor Point(double x, double y) const;

  bool saveBmp(const std::filesystem::path& path) const;
  // The picture as the bytes of a BMP file; empty when it cannot be encoded.
  std::string bmpBytes() const;
  // Any image Qt reads; the picture takes its size. On failure nothing changes.
  bool loadFile(const std::filesystem::path& path);
  // Takes the image and its size (as loadFile does).
  void setImage(const QImage& image);

  const QImage& image() const {
    changeHandler_.reported = false;
    return image_;
  }

  // Off: drawings go to the screen only (`displayImage`) and leave the kept image alone; they
  // vanish at the next drawing with AutoRedraw on, or at Cls.
  bool AutoRedraw = true;
  const QImage& displayImage() const {
    changeHandler_.reported = false;
    return screen_.isNull() ? image_ : screen_;
  }

  // Called after a change of what is shown (a picture box repaints on it). Later changes are
  // reported again only once the picture has been looked at (image or displayImage), as until
  // then the one who looks finds them all at once; so a drawing of many lines costs one report.
  // A copy of the picture does not take the handler along.
  // While one lives, the picture's copy-mode drawings share one painter instead of opening one
  // per call; each drawing still starts from a fresh painter's state. For a batch of boxes and
  // lines only: nothing may clear, resize or replace the picture meanwhile.
  class SharedPainter {
   public:
    explicit SharedPainter(Picture& picture);
    ~SharedPainter();
    SharedPainter(const SharedPainter&) = delete;
    SharedPainter& operator=(const SharedPainter&) = delete;

   private:
    Picture& picture_;
    std::unique_ptr<QPainter> painter_;
  };

  void setChangeHandler(std::function<void()> handler) {
    changeHandler_.call = std::move(handler);
    changeHandler_.reported = false;
  }

 protected:
  void paint(const QRect& bounds, const std::function<void(QPainter&)>& draw) override;
  void drawThinLine(QPoint from, QPoint to, RgbColor color) override;
  void drawThinPolyline(std::span<const QPoint> pixels, RgbColor color, RgbColor oddColor, bool onDevice) override;
  void paintShape(const QRect& bounds, QPoint anchor, const ShapeKey& shape,
                  const std::function<void(QPainter&, QPoint anchor)>& draw) override;
  void paintText(const QRect& bounds, QPoint topLeft, TextFace& face, KeptText& text, RgbColor color,
                 const std::function<void(QPainter&, QPoint topLeft)>& draw) override;

 private:
  // The pixels a shape covers.
  struct Stamp {
    ShapeKey shape;
    QPoint anchor;  // relative to the top-left corner of the bounds
    QSize size;
    std::vector<StampRun> runs;
  };
  // The runs onto the picture, the top-left corner of their bounds at `origin`: copied, or
  // XORed, as paint would draw them (outside the picture left out).
  void applyStamp(const std::vector<StampRun>& runs, QPoint origin, QSize size);
  const Stamp& stampFor(const QRect& bounds, QPoint anchor, const ShapeKey& shape,
                        const std::function<void(QPainter&, QPoint anchor)>& draw);

  QImage& target();
  // Replaces the image and the size kept beside it.
  void adoptImage(QImage image);
  void changed();

  struct ChangeHandler {
    std::function<void()> call;
    mutable bool reported = false;  // reported since the picture was last looked at
    ChangeHandler() = default;
    ChangeHandler(const ChangeHandler&) {}
    ChangeHandler& operator=(const ChangeHandler&) { return *this; }
  };

  QImage image_;  // always Format_RGB32, as is screen_
  int width_ = 1;
  int height_ = 1;
  QImage background_;
  QImage screen_;  // valid while drawings go to the screen only
  ChangeHandler changeHandler_;
  std::vector<Stamp> stamps_;
  // The painter of a living SharedPainter; a copy of the picture does not take it along.
  struct SharedPainterSlot {
    QPainter* painter = nullptr;
    SharedPainterSlot() = default;
    SharedPainterSlot(const SharedPainterSlot&) {}
    SharedPainterSlot& operator=(const SharedPainterSlot&) { return *this; }
  };
  SharedPainterSlot sharedPainter_;
};

}  // namespace farnolia
