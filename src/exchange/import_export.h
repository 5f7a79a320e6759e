#pragma once

// The engine of the import/export window: the pattern on its preview as stitches, re-stitched
// at the typed size, stitch density and keep angle; the fitted view with zoom and pan; the
// pointer over sections, labels and trims; the order edits; the animation; the exports and the
// hand-back of an import. The window (frmImportExport) shows its controls through
// ImportExportView and forwards every event here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "exchange/stitch_import.h"
#include "stitchpath/single_segment.h"
#include "stitchpath/stitch_result.h"

namespace farnolia {

class Picture;

// "TPF CMD CSV DXF PKF QLI TAP TXT XY QDATA": the import format box's items.
inline constexpr const char* importFormatList = "TPF CMD CSV DXF PKF QLI TAP TXT XY QDATA";

// The window's stitch preview, outer size in twips: the home view is fitted to it.
inline constexpr double importPreviewWidthTwips = 11295;
inline constexpr double importPreviewHeightTwips = 10215;

// Replaces the import dispatcher (importStitchFile) when set.
extern std::function<ImportOutcome(const std::string& formatName)> stitchFileImporter;

enum class ImpExpBox { Height, Width, StitchesPerInch, KeepAngle, SectionNumber };
enum class ImpExpCheck { ShowTrims, ShowNumbers, CheckBreaks, LockProportions };

// What the engine needs of the window's controls.
class ImportExportView {
 public:
  virtual ~ImportExportView() = default;
  virtual Picture& preview() = 0;
  virtual std::string boxText(ImpExpBox box) const = 0;
  virtual void setBoxText(ImpExpBox box, const std::string& text) = 0;
  virtual bool ticked(ImpExpCheck check) const = 0;
  virtual int moveNumbersValue() const = 0;  // 1 .. 7
  virtual int animationSpeed() const = 0;    // 1 .. 5
  virtual void showNoPatternFrame(bool shown) = 0;
  virtual void setCaption(const std::string& caption) = 0;
  virtual std::string caption() const = 0;
  virtual void setProgress(int value) = 0;
  // The right-hand panel and the menus; off while the animation runs.
  virtual void setControlsEnabled(bool enabled) = 0;
  virtual void setUsePatternEnabled(bool enabled) = 0;
  virtual void closeWindow() = 0;
  // The status line under the preview.
  virtual void showStatus(const std::string& text) = 0;
};

// The last mouse positions on the preview, inches of the pattern.
class mouseCtl {
 public:
  double mouseShift = 0, xDown = 0, xUp = 0, xMove = 0, yDown = 0, yUp = 0, yMove = 0,
         button = 0;
  void captureDown(double x, double y, int mouseButton, int shift);
  void captureUp(double x, double y, int mouseButton, int shift);
  void captureMove(double x, double y, int mouseButton, int shift);
};
extern mouseCtl theMouseCtl;

// The view shown on the preview: left, top, width, height in inches.
struct PreviewView {
  double left = 0, top = 0, width = 1, height = 1;
};

// The fitted view of stitches of the given extents on a preview of pw x ph twips; a pattern of
// no extent gets a small view around its centre.
PreviewView fittedView(double centreX, double centreY, double width, double height, double pw,
                       double ph);
// The window's status line after an export: "Exported <file name> to <folder>".
std::string exportedStatus(const std::string& path);
// The window's status line after an import of the file: "Imported <file name> from <folder>",
// or "Nothing imported from <file name>"; empty when no file was chosen (the line stays).
std::string importedStatus(ImportOutcome outcome, const std::string& path);
// The target section number after a step, wrapping within 1 .. n.
std::int32_t steppedTarget(const std::string& caption, int step, std::int32_t n);

class ImpExp {
 public:
  bool noPatternLoaded = true;
  int previewMouseGate = 1;
  int lastHoverKind = -1;
  double aspectRatio = 0;
  bool heightEdited = false;
  bool widthEdited = false;
  singleSegment homeView;  // x1 left, y1 top, x2 width, y2 height
  bool animating = false;
  // An import is reading its file; the window does not close meanwhile.
  bool importing = false;
  // The request and caller the window was opened with.
  std::string request;
  std::string caller;
  // The size, order or stitching was changed since the pattern was loaded, exported or handed
  // back: a close asks first.
  bool editedSinceSaved = false;

  // The window's load, after its controls hold their initial values.
  void openWindow(ImportExportView& view);
  // Any close: the reply to the caller. False (the close is refused) while animating, and when
  // edits not yet exported are kept by the answer to the save question.
  bool closeWindow();
  void exitWindow();  // Exit and File > Cancel

  // Both false, after showing why, when the pattern could not be stitched onto the preview.
  bool loadImportExportPreview();
  bool restitchPreview();
  void fitPreviewView();
  void redrawPreview();
  void drawPreviewOverlays(std::int32_t highlight);

  void previewMouseDown(int button, int shift, double x, double y);
  void previewMouseMove(int button, int shift, double x, double y);
  void previewMouseUp(int button, int shift, double x, double y);

  void stepTargetSection(int step);
  void autoReverse();
  void reverseAll();
  void removeAllTrimLines();
  void flipPreview(double sx, double sy);
  void redrawWithOverlays();

  void heightTyped();
  void widthTyped();
  void lockProportionsChanged(bool ticked);
  void applySize();
  void resetSize();
  // Arrow steps of the stitch density (1 or 10 times `step`) and of the keep angle.
  void stepStitchesPerInch(int step);
  void stepKeepAngle(int step);

  void animatePreview();
  // The format's name as typed (any case, blanks around it); a name not in the format box's
  // list is answered with the list.
  void importFile(const std::string& formatName);
  void exportFile(const std::string& formatName);
  // Hands an import from the quilt window or the machine window back to it.
  bool usePatternAvailable() const;
  void usePattern();

  ImportExportView* view() const { return view_; }

 private:
  void applyStitchSettings();
  PreviewView currentView() const;
  void showView(const PreviewView& v);
  void restoreHomeView();
  void handlePreviewHover();
  void handlePreviewClick();
  void zoomPreviewIn();
  void zoomPreviewOut();
  void panPreview();
  void afterOrderEdit();
  // Yes saves the pattern file (as Save as TPF does), No drops the edits, Cancel keeps them.
  bool mayDropEdits();
  void captureAspectRatio();
  std::optional<double> validSize(ImpExpBox box, double extent);
  // Stitches "a" scaled about its centre into "b" and "stitches".
  StitchResult stitchAtScale(double sx, double sy);
  void refreshUsePattern();

  ImportExportView* view_ = nullptr;
  // The scale of the pattern the preview shows, against its size as loaded.
  double shownScaleX_ = 1;
  double shownScaleY_ = 1;
};

extern ImpExp impExp;

}  // namespace farnolia
