#pragma once

// What the quilt side reads and sets of the main window frmFarnolia: the places of its frames,
// pictures, select buttons and scroll bars in twips, the texts of its labels and lists, and the
// pictures it draws on. The model works on this state; the window shows it (its controls are
// moved and filled from here at 15 twips per pixel whenever quiltWindowChanged is called).
// Without a window the pictures are off-screen pictures of the same size, so the model and its
// tests run without any widget.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "quilt/block_grid.h"

namespace farnolia {

// Window-level geometry in twips.
struct ControlPlace {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  bool Visible = true;
};

// A picture box: its place in twips and the picture it shows. The picture's pixel size
// follows the place (twips / 15, at least 1 pixel) through setSize / setPlace.
class PictureControl : public ControlPlace {
 public:
  PictureControl();
  PictureControl(const PictureControl&) = delete;
  PictureControl& operator=(const PictureControl&) = delete;

  Picture& picture() { return *picture_; }
  const Picture& picture() const { return *picture_; }

  void setSize(double widthTwips, double heightTwips);
  void setPlace(double left, double top, double widthTwips, double heightTwips);

  // The window shows its own picture box's picture; null goes back to the off-screen one.
  // What the picture held so far carries over.
  void bind(Picture* shown);

 private:
  Picture own_;
  Picture* picture_;
};

// A list box with its items and the text shown.
struct ComboControl {
  std::vector<std::string> List;
  std::string Text;
  bool Visible = true;
};

// A 0..100 progress bar (stepProgressBar drives it through setValue).
class ProgressBarControl {
 public:
  void setValue(int value);
  int value() const { return value_; }

 private:
  int value_ = 0;
};

// The items of the two ripple lists, by RippleType.
inline constexpr std::array<const char*, 5> kRippleTypeNames = {"Normal", "ZigZags", "Hills",
                                                                "Valleys", "Arches"};

// Design size of the main window, twips.
inline constexpr double kMainWindowDesignWidth = 12720;
inline constexpr double kMainWindowDesignHeight = 10770;

// Thickness of the select buttons, corner buttons and scroll bars around the quilt picture.
inline constexpr double kGridControlThickness = 240;

struct QuiltWindowControls {
  // Design places; the layout moves them from there.
  QuiltWindowControls();

  // The window's own size, twips.
  double Width = kMainWindowDesignWidth;
  double Height = kMainWindowDesignHeight;

  ControlPlace fraAll;        // tool column at the right edge
  ControlPlace fraQuiltCtls;  // block controls along the bottom edge
  ControlPlace fraQuiltPic;   // quilt frame: picQuilt, select buttons, scroll bars
  ControlPlace fraEnvelopes;  // row-ripple panel
  ControlPlace fraBlockMerger;  // pattern-repeat panel
  ControlPlace fraTriangles;    // triangle-block panel

  PictureControl picQuilt;  // inside fraQuiltPic; Left and Top are within the frame
  PictureControl picStage;  // never shown; same size, place and scale as picQuilt
  PictureControl picZoom;   // on the window itself
  PictureControl picPattern;  // preview of the pattern selection, 8 x 8 inches

  std::array<ControlPlace, kMaxQuiltLines> btnCol;  // within fraQuiltPic
  std::array<ControlPlace, kMaxQuiltLines> btnRow;
  std::array<ControlPlace, 4> btnCorner;
  ControlPlace scrVQlt;
  ControlPlace scrHQlt;

  // Label captions and text boxes.
  std::string txtQuiltHeight;
  std::string txtQuiltWidth;
  std::string txtBlockHeight;
  std::string txtBlockWidth;
  std::string txtQuiltName;
  std::string txtPatternName;

  ComboControl cmbEnvTop;
  ComboControl cmbEnvBtm;
  ComboControl cmbFeatures;

  ProgressBarControl QuiltProgressBar;
  int chkZoom = 0;  // Value: 1 ticked
};

extern QuiltWindowControls quiltWindow;

// 1 while the Zoom box is off (the quilt frame is shown), 0 while the zoom picture is shown.
extern std::int32_t zoomOffFlag;
// 1 lets the change events of the window's block controls act; 0 while code fills them.
extern std::int16_t controlEventsOn;
// The window's value that finishMouseSelection reads and clears.
extern std::int32_t suppressSelectFlag;

// Tells the window that the state above changed, so it moves and fills its controls. Does
// nothing while no window is shown.
void quiltWindowChanged();
void setQuiltWindowChangeHandler(std::function<void()> handler);

// The Zoom box's click handler: ticked hides the quilt frame and the grid controls and shows
// picZoom (zoomOffFlag 0); unticked the reverse (zoomOffFlag 1); then redrawQuilt.
void chkZoomClick();
// Sets the Zoom box's Value and runs its click handler, as a change of the box by code does.
void setZoomBox(int value);

// Shows the settings of block (column, row) in the window's block controls when it lies in the
// quilt (a block without a pattern shows the start values); controlEventsOn ends at 1.
void showBlockSettings(int column, int row);

}  // namespace farnolia
