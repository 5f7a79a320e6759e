/*
 * Runs an import/export session on the view it is given, from openWindow to closeWindow. Rows from
 * mailBox or an imported file are loaded into the plot object as array "a"; restitchPreview scales
 * "a" into "b" and stitches "b", and the drawing calls show the result, "stitches". Order changes
 * and flips alter "a" and then stitch again, while a new size alters only the scale between "a"
 * and "b". The members shared by these steps are the scale last stitched, the home view, the mouse
 * gate and the mark for unsaved edits. Closing leaves the answer for the caller in mailBox.
 */
#include "exchange/import_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "common/number_text.h"
#include "documents/pattern_choosing.h"
#include "exchange/section_order.h"
#include "exchange/stitch_export.h"
#include "exchange/stitch_import.h"
#include "pattern/flat_line_utils.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"
#include "platform/picture.h"
#include "shell/file_helpers.h"
#include "shell/mail_box.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// When this is set, importFile calls it in place of importStitchFile.
std::function<ImportOutcome(const std::string& formatName)> stitchFileImporter;
mouseCtl theMouseCtl;
ImpExp impExp;

namespace {

// The stitch density the stitcher uses (below 6 it would stitch at 8) and the keep angles.
constexpr float kMinStitchesPerInch = 6;
constexpr float kMaxStitchesPerInch = 30;
constexpr float kMinKeepAngle = 1;
constexpr float kMaxKeepAngle = 180;
// A press and release farther apart than this pan the view.
constexpr double kPanDistance = 0.25;
// The smallest view that can still be halved.
constexpr double kSmallestZoomedView = 0.15;
// The view around a pattern of no extent.
constexpr double kPointPatternView = 1;

std::string lowerCase(std::string text) {
  // std::tolower is undefined for negative values, which a plain char above 127 can be; hence the
  // cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A format's name as the format lists write it: upper case, without blanks around it.
std::string formatNameOf(const std::string& typed) {
  // For "  dxf " the first character kept is at 2 and the last at 4, so three characters are taken
  // and the result is "DXF". Text of blanks alone gives an empty name, which isListedFormat
  // refuses.
  const std::size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::string name = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Whether the name is a word of the format list; if not, the user is told which formats the
// window takes.
bool isListedFormat(const std::string& name, const char* list, const char* title,
                    const char* verb) {
  // The blanks around list and name make the search match whole words: "SV" is not found in " CSV
  // TXT ". A name with a blank inside is turned away first, because "CSV TXT" would match across
  // two entries.
  const std::string words = std::string(" ") + list + " ";
  if (!name.empty() && name.find(' ') == std::string::npos &&
      words.find(" " + name + " ") != std::string::npos) {
    return true;
  }
  std::string formats = list;
  // The search goes on 2 characters further because the blank has become ", ": in "A B C" the
  // first one is at 1, and starting again at 2 would find the blank just inserted and not end.
  for (std::size_t at = formats.find(' '); at != std::string::npos; at = formats.find(' ', at + 2)) {
    formats.replace(at, 1, ", ");
  }
  askUser(title,
          "\"" + name + "\" is not a format this window " + verb + ". The formats it " + verb +
              " are: " + formats + ".",
          "OK", "", "");
  return false;
}

struct Extents {
  double minX = 0, minY = 0, maxX = 0, maxY = 0, cx = 0, cy = 0, width = 0, height = 0;
};

// GetExtents also yields the first and last points of the array; they are taken into locals and
// dropped.
Extents extentsOf(const std::string& name) {
  Extents e;
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  thePlotObject.GetExtents(name, firstX, firstY, lastX, lastY, e.minX, e.minY, e.maxX, e.maxY,
                           e.cx, e.cy, e.width, e.height);
  return e;
}

std::string sizeText(double inches) { return formatGeneral(inches); }

// Runs an order or view change only when a pattern is shown.
template <class Change>
void whenLoaded(const ImpExp& engine, Change change) {
  if (!engine.noPatternLoaded && engine.view() != nullptr) change();
}

}  // namespace

void mouseCtl::captureDown(double x, double y, int mouseButton, int shift) {
  xDown = x;
  yDown = y;
  button = mouseButton;
  mouseShift = shift;
}

void mouseCtl::captureUp(double x, double y, int mouseButton, int shift) {
  xUp = x;
  yUp = y;
  button = mouseButton;
  mouseShift = shift;
}

// The three captures share button and mouseShift, so a move during a drag replaces what the press
// stored. The click handler reads the button right after captureUp has set it.
void mouseCtl::captureMove(double x, double y, int mouseButton, int shift) {
  xMove = x;
  yMove = y;
  button = mouseButton;
  mouseShift = shift;
}

// Fits the longer side, measured against the window's shape, and adds 5 percent of it to both
// axes. For a 10 x 2 pattern in a 4 x 3 window the ratio 5 exceeds 1.33, so the view is 10.5 wide
// and 10 * 3 / 4 + 0.5 = 8 high, which keeps the window's proportions nearly unchanged. The
// pattern's centre becomes the view's centre.
PreviewView fittedView(double centreX, double centreY, double width, double height, double pw,
                       double ph) {
  if (!(width > 0) && !(height > 0)) width = height = kPointPatternView;
  const double r = height == 0 ? width : width / height;
  PreviewView v;
  if (r > pw / ph) {
    v.width = 1.05 * width;
    v.height = width * ph / pw + 0.05 * width;
  } else {
    v.height = 1.05 * height;
    v.width = height * pw / ph + 0.05 * height;
  }
  v.left = centreX - v.width / 2;
  v.top = centreY - v.height / 2;
  return v;
}

std::string exportedStatus(const std::string& path) {
  return "Exported " + fileNameOf(path) + " to " + folderOf(path);
}

// A cancelled file choice gives an empty text, which importFile takes as a sign to leave the last
// status message standing.
std::string importedStatus(ImportOutcome outcome, const std::string& path) {
  switch (outcome) {
    case ImportOutcome::imported:
      return "Imported " + fileNameOf(path) + " from " + folderOf(path);
    case ImportOutcome::notImported:
      return "Nothing imported from " + fileNameOf(path);
    case ImportOutcome::nothingChosen:
      break;
  }
  return {};
}

// Steps round the circle 1 to n: with n = 5, "5" stepped by 1 gives 1, and "1" stepped by -1 gives
// 5. With no sections, or a caption that is not a finite number, the result is 1. The sum is kept
// as a double until it is known to lie within 1 to n, so the final cast cannot overflow.
std::int32_t steppedTarget(const std::string& caption, int step, std::int32_t n) {
  if (n < 1) return 1;
  const double current = std::trunc(leadingNumber(caption));
  const double t = std::isfinite(current) ? current + step : 1;
  if (t < 1) return n;
  if (t > n) return 1;
  return static_cast<std::int32_t>(t);
}

// ---- Opening and closing -------------------------------------------------------------------

void ImpExp::openWindow(ImportExportView& view) {
  view_ = &view;
  animating = false;
  editedSinceSaved = false;
  // 1 lets mouse events on the preview through and 0 shuts them out. A negative value shuts them
  // out too, but the moves that arrive count it back to 1.
  previewMouseGate = 1;
  importResultPath = "CANCEL";
  view.setProgress(0);
  showImportExportProgress = [this](int value) {
    if (view_ != nullptr) view_->setProgress(value);
  };
  request = lowerCase(mailBox.tu);
  caller = mailBox.from;
  // Stays true until loadImportExportPreview has stitched something; meanwhile the order, size and
  // mouse functions do nothing to the pattern.
  noPatternLoaded = true;
  thePlotObject.setDestObj(view.preview());
  if (request == "import") {
    view.setCaption("Quilt Import/Export -   ");
    lastHoverKind = -1;
    flatLineCount = 0;
    view.setBoxText(ImpExpBox::Height, "");
    view.setBoxText(ImpExpBox::Width, "");
    view.preview().Cls();
  } else if (request == "export") {
    lastHoverKind = -1;
    const std::int32_t rows = mailBox.readMailSegFile(flatLines);
    // A refused mail file counts as no rows. The load then returns at once and the window opens in
    // its "no pattern" state.
    flatLineCount = rows == kMailFileRefused ? 0 : rows;
    loadImportExportPreview();
  }
  view.showNoPatternFrame(noPatternLoaded);
  // Cleared at the start so that a "GOOD" found by closeWindow can only come from usePattern in
  // this session.
  mailBox.message = "";
  refreshUsePattern();
}

// Tells whether the session may end. "No" gives the edits up, "Yes" saves them as TPF first, and
// any other answer, such as Cancel, keeps the window open.
bool ImpExp::mayDropEdits() {
  if (!editedSinceSaved || noPatternLoaded) return true;
  const std::string answer = lowerCase(askUser(
      "Save File", "Do you wish to save your current pattern?", "Yes", "No", "Cancel"));
  if (answer == "no") return true;
  if (answer != "yes") return false;
  exportFile("TPF");
  // A save that wrote nothing keeps the window open with the edits.
  return !editedSinceSaved;
}

bool ImpExp::closeWindow() {
  // An animation is still further up the call stack when it handles events, and it goes on using
  // the view after it ends; so the view must not go away under it.
  if (animating || importing) return false;
  if (!mayDropEdits()) return false;
  // The hand-over is turned round: whoever is in from becomes the addressee. After usePattern that
  // is "IMPORT", which it has put there.
  mailBox.tu = mailBox.from;
  mailBox.from = "IMPORTEXPORT";
  // Closing by the title bar or Esc sets no message of its own, so whatever is not "GOOD" is
  // reported as a cancel.
  if (mailBox.message != "GOOD") mailBox.message = "CANCEL";
  showImportExportProgress = nullptr;
  view_ = nullptr;
  return true;
}

void ImpExp::exitWindow() {
  if (animating || view_ == nullptr) return;
  // Set before the close, because by the time closeWindow of the view returns the session may be
  // over and view_ null.
  mailBox.message = "CANCEL";
  view_->closeWindow();
}

// ---- Loading and stitching -----------------------------------------------------------------

bool ImpExp::loadImportExportPreview() {
  // Loads the flat rows as a new pattern at its own size. Callers must have set flatLines and
  // flatLineCount before. A failure on the way returns before noPatternLoaded is cleared.
  if (view_ == nullptr || flatLineCount < 1) return false;
  const StitchResult loaded = thePlotObject.loadArray(flatLines, flatLineCount, 0);
  if (!loaded.ok()) {
    showStitchProblem(loaded);
    return false;
  }
  const Extents a = extentsOf("a");
  view_->setBoxText(ImpExpBox::Height, sizeText(a.height));
  // Writing a box by code does not mark it as typed, so the marks are set by hand. widthTyped
  // comes last and wins: a locked Apply straight after loading works out the height from the
  // width.
  heightTyped();
  view_->setBoxText(ImpExpBox::Width, sizeText(a.width));
  widthTyped();
  // The scale of the pattern before must be forgotten before stitching, since restitchPreview
  // falls back on these values when a size cannot be stitched.
  shownScaleX_ = shownScaleY_ = 1;
  applyStitchSettings();
  thePlotObject.setDestObj(view_->preview());
  if (!restitchPreview()) return false;
  // The view is fitted to the extents of "stitches", which exist only after the stitching.
  fitPreviewView();
  drawPreviewOverlays(0);
  noPatternLoaded = false;
  editedSinceSaved = false;
  view_->showNoPatternFrame(false);
  refreshUsePattern();
  return true;
}

// Takes the boxes as they stand, without limits; the restitchPreview that follows pulls both
// settings into range and sets them again.
void ImpExp::applyStitchSettings() {
  thePlotObject.PreserveAngle = leadingNumber(view_->boxText(ImpExpBox::KeepAngle));
  thePlotObject.setStitchesPerInch(leadingNumber(view_->boxText(ImpExpBox::StitchesPerInch)));
  thePlotObject.loadArea(-100000, -100000, 100000, 100000);
  thePlotObject.setStitchColor1 = rgb(0, 0, 255);
  thePlotObject.setStitchColor2 = rgb(200, 200, 255);
  thePlotObject.drawingWidth = 1;
}

namespace {
// "3,5" is refused too: the decimal mark is named, as the user may be used to a comma.
constexpr const char* kSizeRefusal =
    "The height and the width must be numbers above 0, with a point as the decimal mark (3.5).";
}  // namespace

std::optional<double> ImpExp::validSize(ImpExpBox box, double extent) {
  const std::optional<double> value = wholeNumber(view_->boxText(box));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // A pattern with no extent along an axis (a straight line) keeps 0 there.
  if (*value > 0 || (*value == 0 && extent == 0)) return value;
  return std::nullopt;
}

// Builds "b" and "stitches" anew from "a" with the settings and the size in the boxes. It draws
// nothing, so callers redraw afterwards. Boxes with values that cannot be used are rewritten to
// what is used instead, and the result tells whether the stitching worked.
bool ImpExp::restitchPreview() {
  if (view_ == nullptr) return false;
  const Extents a = extentsOf("a");
  // Typed stitch settings outside their ranges are pulled in, so what is shown is stitched.
  const auto settle = [this](ImpExpBox box, float low, float high) {
    // With a limit of 30, a typed 45 is used as 30 and the box then shows 30. A value that is not
    // finite becomes the lower limit before it is narrowed to float.
    const double typed = leadingNumber(view_->boxText(box));
    const float value = clampStep(static_cast<float>(std::isfinite(typed) ? typed : low), low,
                                  high, 0);
    if (value != typed) view_->setBoxText(box, formatSingle(value));
    return value;
  };
  thePlotObject.PreserveAngle = settle(ImpExpBox::KeepAngle, kMinKeepAngle, kMaxKeepAngle);
  thePlotObject.setStitchesPerInch(
      settle(ImpExpBox::StitchesPerInch, kMinStitchesPerInch, kMaxStitchesPerInch));

  // A size that is not a number above 0 is refused; the size stays as last stitched.
  std::optional<double> width = validSize(ImpExpBox::Width, a.width);
  // Both sizes are checked before the message, so two bad boxes bring one message and not two.
  std::optional<double> height = validSize(ImpExpBox::Height, a.height);
  if (!width || !height) {
    askUser("Size", kSizeRefusal, "OK", "", "");
    const Extents b = extentsOf("b");
    // "b" holds the pattern as last scaled, so its extents are the size shown. Before the first
    // stitching it may be empty, and then the unscaled size of "a" is put back.
    const bool haveLast = thePlotObject.getArraySize("b").value_or(0) > 0;
    if (!width) view_->setBoxText(ImpExpBox::Width, sizeText(haveLast ? b.width : a.width));
    if (!height) view_->setBoxText(ImpExpBox::Height, sizeText(haveLast ? b.height : a.height));
    // Read back from the boxes, so that the scale agrees with the text the user now sees.
    width = wholeNumber(view_->boxText(ImpExpBox::Width));
    height = wholeNumber(view_->boxText(ImpExpBox::Height));
  }
  // The factor is the wanted size over the unscaled one: a pattern 8 wide with 12 in the box gives
  // 1.5. An axis without extent keeps the factor 1, which also avoids a division by 0.
  const double sx = a.width == 0 || !width || *width == 0 ? 1 : *width / a.width;
  const double sy = a.height == 0 || !height || *height == 0 ? 1 : *height / a.height;
  const StitchResult result = stitchAtScale(sx, sy);
  // When the scale that failed is the one already shown, there is no earlier size to go back to,
  // so the problem is just reported. Going back is left for a scale that is new.
  if (result.ok() || (sx == shownScaleX_ && sy == shownScaleY_)) {
    if (result.ok()) {
      shownScaleX_ = sx;
      shownScaleY_ = sy;
    }
    showStitchProblem(result);
    return result.ok();
  }
  // A size the preview cannot stitch would leave it empty: it is refused and the view keeps the
  // size it shows.
  askUser("Size",
          "The preview cannot show the pattern at " + sizeText(a.width * sx) + " x " +
              sizeText(a.height * sy) + " inches (width x height). " + result.message +
              " The size stays at " + sizeText(a.width * shownScaleX_) + " x " +
              sizeText(a.height * shownScaleY_) + " inches.",
          "OK", "", "");
  view_->setBoxText(ImpExpBox::Width, sizeText(a.width * shownScaleX_));
  view_->setBoxText(ImpExpBox::Height, sizeText(a.height * shownScaleY_));
  // The failed attempt has already overwritten "b", so the old size has to be stitched again and
  // not merely named in the boxes.
  const StitchResult kept = stitchAtScale(shownScaleX_, shownScaleY_);
  showStitchProblem(kept);
  return kept.ok();
}

// Moves the centre to the origin, scales, and moves it back, so the pattern stays where it is:
// with the centre at 10 and a factor of 2, x = 12 becomes 2, then 4, then 14. The source is the
// unscaled "a" each time, so sizes applied one after another do not multiply.
StitchResult ImpExp::stitchAtScale(double sx, double sy) {
  const Extents a = extentsOf("a");
  thePlotObject.resetTransform();
  thePlotObject.SetTranslateMatrix(-a.cx, -a.cy);
  thePlotObject.SetScaleMatrix(sx, sy);
  thePlotObject.SetTranslateMatrix(a.cx, a.cy);
  thePlotObject.doTransform("a", "b");
  return thePlotObject.stitcheTate("b");
}

PreviewView ImpExp::currentView() const {
  const Picture& p = view_->preview();
  return {p.ScaleLeft, p.ScaleTop, p.ScaleWidth, p.ScaleHeight};
}

void ImpExp::showView(const PreviewView& v) {
  // Scale takes two opposite corners while a PreviewView holds a corner and a size, hence the
  // sums.
  view_->preview().Scale(v.left, v.top, v.left + v.width, v.top + v.height);
}

void ImpExp::fitPreviewView() {
  if (view_ == nullptr) return;
  const Extents s = extentsOf("stitches");
  const PreviewView v =
      fittedView(s.cx, s.cy, s.width, s.height, importPreviewWidthTwips, importPreviewHeightTwips);
  // homeView is a segment used as a rectangle: x2 and y2 hold the width and height of the view,
  // not its far corner. restoreHomeView and zoomPreviewOut read them that way.
  homeView.setSegment(v.left, v.top, v.width, v.height, 0);
  restoreHomeView();
  redrawPreview();
}

void ImpExp::restoreHomeView() {
  showView({homeView.x1(), homeView.y1(), homeView.x2(), homeView.y2()});
}

// Draws the stitches without trims and section numbers; a caller that wants those calls
// drawPreviewOverlays after it.
void ImpExp::redrawPreview() {
  if (view_ == nullptr) return;
  thePlotObject.poDrawOptimization("stitches", view_->moveNumbersValue() / 8.0);
}

// highlight is the section whose number is marked, counted from 1; 0 marks none. Trims are drawn
// unmarked here, as marking one is left to the hover.
void ImpExp::drawPreviewOverlays(std::int32_t highlight) {
  if (view_ == nullptr) return;
  if (view_->ticked(ImpExpCheck::ShowTrims)) thePlotObject.drawTrims(0);
  if (view_->ticked(ImpExpCheck::ShowNumbers)) thePlotObject.drawSectionNumbers("a", highlight);
}

void ImpExp::redrawWithOverlays() {
  whenLoaded(*this, [this] {
    redrawPreview();
    drawPreviewOverlays(0);
  });
}

// ---- Mouse on the preview ------------------------------------------------------------------

void ImpExp::previewMouseDown(int button, int shift, double x, double y) {
  if (noPatternLoaded || previewMouseGate != 1) return;
  theMouseCtl.captureDown(x, y, button, shift);
}

void ImpExp::previewMouseMove(int button, int shift, double x, double y) {
  if (!noPatternLoaded && previewMouseGate == 1) {
    theMouseCtl.captureMove(x, y, button, shift);
    handlePreviewHover();
  }
  // After an import the gate is -5: five moves bring it to -4, -3, -2, -1 and then 1, and the
  // sixth is the first to be handled. At 0 neither branch applies, so moves cannot open a gate
  // that an animation has shut.
  if (previewMouseGate == -1) {
    previewMouseGate = 1;
  } else if (previewMouseGate < -1) {
    ++previewMouseGate;
  }
}

void ImpExp::previewMouseUp(int button, int shift, double x, double y) {
  if (!noPatternLoaded && previewMouseGate == 1) {
    theMouseCtl.captureUp(x, y, button, shift);
    handlePreviewClick();
  }
  // Comes after the test above, so the release that opens the gate is not itself taken as a click.
  if (previewMouseGate == -1) previewMouseGate = 1;
}

// isItMe tells what lies under the pointer: 0 nothing, 1 a section, 2 a section's number, 3 a
// trim, with n as its number. The preview is drawn again when that kind changes and not on each
// move; lastHoverKind starts at -1, so the first move after opening draws.
void ImpExp::handlePreviewHover() {
  std::int32_t kind = 0, n = 0;
  thePlotObject.isItMe("stitches", theMouseCtl.xMove, theMouseCtl.yMove, kind, n);
  if (kind == lastHoverKind) return;
  redrawPreview();
  const bool trims = view_->ticked(ImpExpCheck::ShowTrims);
  const bool numbers = view_->ticked(ImpExpCheck::ShowNumbers);
  if (kind == 1) thePlotObject.poDrawSingleSection("stitches", n);
  if (trims) thePlotObject.drawTrims(kind == 3 ? n : 0);
  if (numbers) thePlotObject.drawSectionNumbers("a", kind == 2 ? n : 0);
  lastHoverKind = kind;
}

void ImpExp::handlePreviewClick() {
  const mouseCtl& m = theMouseCtl;
  // Distances are in the units of the view, so a drag is longer than a quarter inch of the pattern
  // at whatever zoom. It pans with either button.
  if (getDistance(m.xDown, m.yDown, m.xUp, m.yUp) > kPanDistance) {
    panPreview();
    return;
  }
  std::int32_t kind = 0, n = 0;
  // The test uses the position of the last move, the same one the hover used, so the click acts on
  // what was marked under the pointer.
  thePlotObject.isItMe("stitches", m.xMove, m.yMove, kind, n);
  const int button = static_cast<int>(m.button);
  if (kind == 0) {
    if (button == 1) zoomPreviewIn();
    if (button == 2) zoomPreviewOut();
    return;
  }
  if (button != 1) return;
  if (kind == 1) {
    thePlotObject.poReverseSection("a", n);
    restitchPreview();
    redrawPreview();
    thePlotObject.poDrawSingleSection("stitches", n);
    drawPreviewOverlays(0);
  } else if (kind == 2) {
    // The clicked section changes places with the target number in the box. With target 1, a click
    // on section 4 makes it number 1.
    thePlotObject.poSwapSectionNumbers("a", n,
                                       leadingNumber(view_->boxText(ImpExpBox::SectionNumber)));
    thePlotObject.poUpdateSequenceOrder("a", "b");
    thePlotObject.evaluateAry("a");
    editedSinceSaved = true;
    restitchPreview();
    redrawPreview();
    drawPreviewOverlays(n);
    // The target moves on by itself, so clicking the sections one after another numbers them 1, 2,
    // 3 and so on, starting again at 1 after the last.
    stepTargetSection(1);
  } else if (kind == 3) {
    thePlotObject.removeTrim("a", n);
    afterOrderEdit();
  }
}

void ImpExp::zoomPreviewIn() {
  PreviewView v = currentView();
  // A view 0.2 wide may still be halved to 0.1; from there this test stops it. The magnitude is
  // compared because a view's size can carry a sign.
  if (std::fabs(v.height) <= kSmallestZoomedView || std::fabs(v.width) <= kSmallestZoomedView) {
    return;
  }
  v.width /= 2;
  v.height /= 2;
  v.left = theMouseCtl.xUp - v.width / 2;
  v.top = theMouseCtl.yUp - v.height / 2;
  showView(v);
  redrawWithOverlays();
}

void ImpExp::zoomPreviewOut() {
  PreviewView v = currentView();
  // x2 is the width of the home view. With a home width of 10, a view 5 wide would reach 10 and
  // goes home instead, while one 2 wide becomes 4 around the click.
  if (homeView.x2() <= 2 * v.width) {
    restoreHomeView();
  } else {
    v.width *= 2;
    v.height *= 2;
    v.left = theMouseCtl.xUp - v.width / 2;
    v.top = theMouseCtl.yUp - v.height / 2;
    showView(v);
  }
  redrawWithOverlays();
}

void ImpExp::panPreview() {
  PreviewView v = currentView();
  // The view moves against the drag so that the pattern follows the pointer: a drag from 3 to 5
  // lowers the left edge by 2.
  v.left += theMouseCtl.xDown - theMouseCtl.xUp;
  v.top += theMouseCtl.yDown - theMouseCtl.yUp;
  showView(v);
  redrawWithOverlays();
}

// ---- Order, flips, size and stitching ------------------------------------------------------

void ImpExp::stepTargetSection(int step) {
  if (view_ == nullptr) return;
  // A count that cannot be had is taken as 0, for which steppedTarget answers 1.
  const std::int32_t n = thePlotObject.getNumberOfSections("a").value_or(0);
  view_->setBoxText(ImpExpBox::SectionNumber,
                    std::to_string(steppedTarget(view_->boxText(ImpExpBox::SectionNumber), step, n)));
}

// The common end of changes to "a": it stitches again from "a" and redraws but does not fit the
// view, so the zoom survives.
void ImpExp::afterOrderEdit() {
  editedSinceSaved = true;
  restitchPreview();
  redrawPreview();
  drawPreviewOverlays(0);
}

void ImpExp::autoReverse() {
  whenLoaded(*this, [this] {
    thePlotObject.poAutoReverse("a");
    afterOrderEdit();
  });
}

void ImpExp::reverseAll() {
  whenLoaded(*this, [this] {
    thePlotObject.poReverseAll("a");
    afterOrderEdit();
  });
}

void ImpExp::removeAllTrimLines() {
  whenLoaded(*this, [this] {
    thePlotObject.poRemoveAllTrimLines("a");
    afterOrderEdit();
  });
}

// Unlike a new size, a flip is written into "a" and so outlasts a reset. It mirrors about the
// centre: with the centre at 5, y = 2 becomes 8, and the extents stay the same.
void ImpExp::flipPreview(double sx, double sy) {
  whenLoaded(*this, [this, sx, sy] {
    const Extents a = extentsOf("a");
    thePlotObject.resetTransform();
    thePlotObject.SetTranslateMatrix(-a.cx, -a.cy);
    thePlotObject.SetScaleMatrix(sx, sy);
    thePlotObject.SetTranslateMatrix(a.cx, a.cy);
    thePlotObject.doTransform("a", "b");
    // Must come before afterOrderEdit, which rebuilds "b" from "a" and would otherwise lose the
    // flip.
    thePlotObject.copyArray("b", "a");
    thePlotObject.evaluateAry("a");
    afterOrderEdit();
  });
}

// The two marks exclude each other: the box edited last decides, and a locked Apply works out the
// other one from it.
void ImpExp::heightTyped() {
  heightEdited = true;
  widthEdited = false;
}

void ImpExp::widthTyped() {
  widthEdited = true;
  heightEdited = false;
}

void ImpExp::captureAspectRatio() {
  const double h = leadingNumber(view_->boxText(ImpExpBox::Height));
  const double w = leadingNumber(view_->boxText(ImpExpBox::Width));
  // Height over width, so 4 high by 8 wide gives 0.5. A width of 0 would divide by zero, and the
  // height is kept instead.
  aspectRatio = w == 0 ? h : h / w;
}

// The ratio is taken from the boxes when the lock is ticked and stays fixed while sizes are typed.
// Unticking leaves it as it is.
void ImpExp::lockProportionsChanged(bool ticked) {
  if (ticked && view_ != nullptr) captureAspectRatio();
}

void ImpExp::applySize() {
  whenLoaded(*this, [this] {
    if (view_->ticked(ImpExpCheck::LockProportions)) {
      const double h = leadingNumber(view_->boxText(ImpExpBox::Height));
      const double w = leadingNumber(view_->boxText(ImpExpBox::Width));
      // With a ratio of 0.5, a typed height of 6 gives the width 12. Clearing both marks keeps the
      // block below from running as well, and a second Apply without typing from working the sizes
      // out again.
      if (heightEdited && aspectRatio != 0) {
        view_->setBoxText(ImpExpBox::Width, sizeText(h / aspectRatio));
        heightEdited = widthEdited = false;
      }
      if (widthEdited) {
        view_->setBoxText(ImpExpBox::Height, sizeText(aspectRatio * w));
        heightEdited = widthEdited = false;
      }
    }
    // A refused size leaves the pattern at the size it had.
    const double scaleX = shownScaleX_, scaleY = shownScaleY_;
    restitchPreview();
    // restitchPreview changes these two only when the new size was stitched, so an Apply that was
    // refused or changed nothing does not bring up the question about saving.
    if (shownScaleX_ != scaleX || shownScaleY_ != scaleY) editedSinceSaved = true;
    fitPreviewView();
    drawPreviewOverlays(0);
  });
}

// "a" is kept unscaled, so its extents are the original size and writing them into the boxes
// brings the scale back to 1. The ratio for the lock is taken anew from them.
void ImpExp::resetSize() {
  whenLoaded(*this, [this] {
    editedSinceSaved = true;
    const Extents a = extentsOf("a");
    view_->setBoxText(ImpExpBox::Height, sizeText(a.height));
    heightTyped();
    view_->setBoxText(ImpExpBox::Width, sizeText(a.width));
    widthTyped();
    captureAspectRatio();
    restitchPreview();
    fitPreviewView();
    drawPreviewOverlays(0);
  });
}

// The box is stepped even when no pattern is shown, so the density can be chosen before an import.
// A step of 0 only brings the box into range and does not stitch.
void ImpExp::stepStitchesPerInch(int step) {
  if (view_ == nullptr) return;
  const float value = clampStep(
      static_cast<float>(leadingNumber(view_->boxText(ImpExpBox::StitchesPerInch))),
      kMinStitchesPerInch, kMaxStitchesPerInch, static_cast<float>(step));
  view_->setBoxText(ImpExpBox::StitchesPerInch, formatSingle(value));
  if (step == 0) return;
  whenLoaded(*this, [this] {
    editedSinceSaved = true;
    restitchPreview();
    fitPreviewView();
    drawPreviewOverlays(0);
  });
}

// Follows the same course as stepStitchesPerInch, within the limits for the angle.
void ImpExp::stepKeepAngle(int step) {
  if (view_ == nullptr) return;
  const float value =
      clampStep(static_cast<float>(leadingNumber(view_->boxText(ImpExpBox::KeepAngle))),
                kMinKeepAngle, kMaxKeepAngle, static_cast<float>(step));
  view_->setBoxText(ImpExpBox::KeepAngle, formatSingle(value));
  if (step == 0) return;
  whenLoaded(*this, [this] {
    editedSinceSaved = true;
    restitchPreview();
    fitPreviewView();
    drawPreviewOverlays(0);
  });
}

void ImpExp::animatePreview() {
  whenLoaded(*this, [this] {
    ImportExportView& view = *view_;
    animating = true;
    // The controls and menus are off for the whole run, so that events handled meanwhile cannot
    // change the arrays being drawn.
    view.setControlsEnabled(false);
    previewMouseGate = 0;
    // Whatever happens, the window is usable again afterwards.
    struct Restore {
      ImpExp& engine;
      ImportExportView& view;
      ~Restore() {
        engine.previewMouseGate = 1;
        engine.animating = false;
        view.setControlsEnabled(true);
      }
    } restore{*this, view};
    // Shows the whole pattern first, whatever the zoom was; the view stays there after the
    // animation.
    restoreHomeView();
    const bool checkBreaks = view.ticked(ImpExpCheck::CheckBreaks);
    thePlotObject.poAnimateStitching("stitches", view.animationSpeed(), checkBreaks ? 1 : 0);
    if (checkBreaks) restitchPreview();
    redrawPreview();
    drawPreviewOverlays(0);
  });
}

// ---- Files and the hand-back ---------------------------------------------------------------

void ImpExp::importFile(const std::string& typed) {
  const std::string formatName = formatNameOf(typed);
  if (!isListedFormat(formatName, importFormatList, "Import", "reads")) return;
  // Keeps clicks and moves that arrive during the import from acting on a pattern that is being
  // replaced.
  previewMouseGate = 0;
  const ImportOutcome outcome =
      stitchFileImporter ? stitchFileImporter(formatName) : importStitchFile(formatName);
  // The next few moves are skipped rather than handled, so the pointer's movement after a file
  // dialog does not touch the new preview at once.
  previewMouseGate = -5;
  refreshUsePattern();
  const std::string status = importedStatus(outcome, stitchFilePath);
  if (view_ != nullptr && !status.empty()) view_->showStatus(status);
}

void ImpExp::exportFile(const std::string& typed) {
  const std::string formatName = formatNameOf(typed);
  if (!isListedFormat(formatName, exportFormatList, "Export", "writes")) return;
  std::string written;
  // The callback holds a reference to a local variable, so it has to be cleared on both ways out,
  // by return and by exception; a later call through it would write to a variable that is gone.
  stitchFileWritten = [&written](const std::string& path) { written = path; };
  try {
    exportStitchFile(formatName);
  } catch (...) {
    stitchFileWritten = nullptr;
    throw;
  }
  stitchFileWritten = nullptr;
  // No path reported means that no file was written. The unsaved mark then stays, and mayDropEdits
  // reads it to keep the window open.
  if (written.empty()) return;
  editedSinceSaved = false;
  if (view_ != nullptr) view_->showStatus(exportedStatus(written));
}

// A pattern can be handed back when the window was opened for an import by one of the two callers
// named here, and stitches exist.
bool ImpExp::usePatternAvailable() const {
  return request == "import" && (caller == "FARNOLIA" || caller == "KESTRAVA") &&
         !noPatternLoaded && thePlotObject.getArraySize("stitches").value_or(0) > 0;
}

void ImpExp::refreshUsePattern() {
  if (view_ != nullptr) view_->setUsePatternEnabled(usePatternAvailable());
}

void ImpExp::usePattern() {
  if (view_ == nullptr || animating || !usePatternAvailable()) return;
  // The stitches replace the loaded rows, so the caller receives the pattern as it is shown, with
  // its scale, order and flips.
  copyStitchesToFlatLines();
  // An empty result means that the hand-over file was not written; the window then stays open and
  // no answer is set.
  if (mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) return;
  measureFlatLines();
  mailBox.from = "IMPORT";
  // closeWindow keeps this message and replaces other ones by "CANCEL", so it must be set before
  // the close.
  mailBox.message = "GOOD";
  editedSinceSaved = false;  // the caller has the pattern as it is
  view_->closeWindow();
}

}  // namespace farnolia
