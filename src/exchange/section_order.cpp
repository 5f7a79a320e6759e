// The section-order members of the stitch path: numbered sections joined by trim lines on the
// import/export window's preview, what lies under the pointer, and the edits of the stitch
// order (swap, reverse, close trims, auto reverse) with the stitching animation.

#include "exchange/section_order.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/rounding.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// Edits and shows the stitch order of a path held as an array of entries plus a table of sections,
// numbered from 1. Drawing comes first: it lays out one label point per section and one trim line
// per gap, and that shared layout then feeds the label and trim drawing and the hit tests. Edits
// work on the entries in place or through a second array. Reversals and trim closings then rebuild
// the sections, because the table refers to entries by index. The layout is not refreshed by an
// edit, so it describes the old sections until the next drawing. The animation replays the path
// and can close breaks in "a" afterwards.
std::function<void(int)> showImportExportProgress;

namespace {

const RgbColor kRed = rgb(255, 0, 0);
const RgbColor kYellow = rgb(255, 255, 0);
const RgbColor kTrimColour = rgb(0, 240, 240);
constexpr int kSolid = 0;
constexpr int kTransparent = 1;
// Marker sizes are in twips and pass through screenSize before use, so labels and trims keep their
// size on the window at any zoom. Drawing and hit tests share these constants, so what is seen and
// what can be hit change together.
constexpr double kLabelRadiusTwips = 150;
constexpr double kTrimRadiusTwips = 100;
constexpr double kSectionToleranceTwips = 50;

struct Point {
  double x = 0, y = 0;
};

// Where the section's first entry begins. It needs a section within 1 .. totalSections, as nothing
// is checked here.
Point startOf(const plotArray& array, const sectionInfo& sections, std::int32_t s) {
  const singleSegment& e = array.entry(sections.first(s));
  return {e.x1(), e.y1()};
}

Point endOf(const plotArray& array, const sectionInfo& sections, std::int32_t s) {
  const singleSegment& e = array.entry(sections.Last(s));
  return {e.x2(), e.y2()};
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

void showProgress(int value) {
  if (showImportExportProgress) showImportExportProgress(value);
}

// The entry with its ends swapped.
void flipEntry(singleSegment& entry) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t colour = 0;
  entry.getflipped(x1, y1, x2, y2, colour);
  entry.setSegment(x1, y1, x2, y2, colour);
}

// Derives the sections again from the entries now in the array. Section bounds are entry indexes,
// so they can be out of date as soon as entries are inserted, reversed or given new ends.
void rebuild(plotArray& array) { plotObject::buildStitchSections(array, array.count); }

}  // namespace

// Entries per animation step, aiming at about 75 steps for the whole path: 3000 entries give 40.
// For 30 entries 0.4 rounds to 0, and the floor of 1 keeps the animation loop moving forward.
std::int32_t animationChunkStep(std::int32_t count) {
  const double step = roundHalfEven(static_cast<double>(count) / 75.0);
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(step));
}

// Pause after each chunk: speed 5 waits 1 ms and speed 1 waits 81 ms.
std::int64_t animationDelayMs(std::int32_t speed) { return 1 + 20 * (5 - speed); }

// Gate for the named entry points: any array other than "a", "b" and "stitches" yields null, which
// callers treat as nothing to do.
plotArray* plotObject::orderArray(std::string_view name) {
  plotArray* array = findArray(name);
  return array == &a_ || array == &b_ || array == &stitches_ ? array : nullptr;
}

// Converts a size on the window into units of the current view. With a view 10 wide on a picture
// 11295 twips wide, 150 twips become about 0.133. The absolute value keeps the size positive for a
// scale that runs backwards, and a picture of no width gives 0 instead of a division by zero.
double plotObject::screenSize(double twips) const {
  const Picture& picture = requirePicture();
  const double outerWidthTwips = picture.pixelWidth() * picture.twipsPerPixel();
  return outerWidthTwips > 0 ? twips * std::fabs(picture.ScaleWidth) / outerWidthTwips : 0;
}

// Longest gap that is closed by moving the ends together; a longer one gets a stitch of its own.
// Falls back to 0.1 while no stitch length is set.
double plotObject::trimStitchLength() const { return stitchLength_ > 0 ? stitchLength_ : 0.1; }

// ---- Layout and drawing ------------------------------------------------------------------

void plotObject::locateNumbersAndTrims(const plotArray& array, const sectionInfo& sections,
                                       double fraction) {
  // Puts each label at the given fraction of its section's length. Trim k, between sections k and
  // k + 1, is stored at index k - 1, so the last slot of trimLines_ stays blank.
  const std::int32_t n = sections.totalSections();
  markedSectionCount_ = n;
  numberMarkers_.assign(static_cast<std::size_t>(n), MarkerPoint{});
  trimLines_.assign(static_cast<std::size_t>(n), singleSegment{});
  for (std::int32_t s = 1; s <= n; ++s) {
    const std::int32_t first = sections.first(s);
    const std::int32_t last = sections.Last(s);
    double total = 0;
    for (std::int32_t e = first; e <= last; ++e) total += array.entry(e).LENGTH();
    const double target = fraction * total;
    // Starting values for when no entry passes the target, as with a fraction of 1: the label then
    // falls in the last entry, at its far end.
    std::int32_t chosen = last;
    double before = total - array.entry(last).LENGTH();
    double running = 0;
    for (std::int32_t e = first; e <= last; ++e) {
      const double length = array.entry(e).LENGTH();
      // Strictly greater, so a target exactly on a joint belongs to the entry after it. With
      // lengths 3, 1, 4 and fraction 0.5 the target is 4: the third entry is chosen with 4 already
      // behind it, and the label sits at its start.
      if (running + length > target) {
        chosen = e;
        before = running;
        break;
      }
      running += length;
    }
    const singleSegment& entry = array.entry(chosen);
    MarkerPoint& marker = numberMarkers_[static_cast<std::size_t>(s - 1)];
    const double length = entry.LENGTH();
    // The share of the chosen entry still to go. An entry of no length uses 0 to avoid dividing by
    // zero.
    entry.chopSegment(length == 0 ? 0 : (target - before) / length, marker.x, marker.y);
    if (s > 1) {
      const Point from = endOf(array, sections, s - 1);
      const Point to = startOf(array, sections, s);
      trimLines_[static_cast<std::size_t>(s - 2)].setSegment(from.x, from.y, to.x, to.y, 0);
    }
  }
}

// Draws the path and renews the layout that drawSectionNumbers, drawTrims and the hit tests read,
// so it has to run before them. An unknown name still clears the display but leaves the old layout
// in place.
void plotObject::poDrawOptimization(const std::string& name, double markerFraction) {
  plotArray* array = orderArray(name);
  clearDisplay();
  if (array == nullptr) return;
  plotSectionsInOrder(*array, array->count);
  if (array->count < 1) {
    // With no sections marked, the label and trim loops draw nothing and the hit tests find
    // nothing.
    markedSectionCount_ = 0;
    return;
  }
  locateNumbersAndTrims(*array, array->sections, markerFraction);
}

// Positions come from the last layout, but the text is the sequence number held now in the
// sections, so renumbering shows without a new layout. The highlight is a section index, not the
// number printed on the label; 0 or an index out of range highlights nothing.
void plotObject::drawSectionNumbers(const std::string& name, std::int32_t highlight) {
  Picture& picture = requirePicture();
  const plotArray* array = orderArray(name);
  const RgbColor savedFore = picture.ForeColor;
  picture.ForeColor = kRed;
  picture.FillColor = kYellow;
  const double radius = screenSize(kLabelRadiusTwips);
  for (std::int32_t i = 1; i <= markedSectionCount_; ++i) {
    const MarkerPoint& m = numberMarkers_[static_cast<std::size_t>(i - 1)];
    picture.FillStyle = kSolid;
    picture.Circle(m.x, m.y, radius, kYellow);
    picture.FillStyle = kTransparent;
    // The array may have fewer sections than the layout; the surplus labels stay without text
    // rather than reading past the table.
    if (array == nullptr || i > array->sections.totalSections()) continue;
    const std::string text = std::to_string(array->sections.getSeqNum(i));
    picture.CurrentX = m.x - picture.TextWidth(text) / 2;
    picture.CurrentY = m.y - picture.TextHeight(text) / 2;
    picture.Print(text);
  }
  // Drawn after all labels so that a neighbouring disc cannot cover the red ring.
  if (highlight >= 1 && highlight <= markedSectionCount_) {
    const MarkerPoint& m = numberMarkers_[static_cast<std::size_t>(highlight - 1)];
    picture.Circle(m.x, m.y, radius, kRed);
  }
  picture.ForeColor = savedFore;
  // The fill goes back to fixed values, not to what the caller had; only the fore colour is saved
  // and restored.
  picture.FillColor = kWhite;
  picture.FillStyle = kTransparent;
}

void plotObject::drawTrims(std::int32_t highlight) {
  Picture& picture = requirePicture();
  const double radius = screenSize(kTrimRadiusTwips);
  picture.FillColor = kTrimColour;
  auto midpoint = [this](std::int32_t k) {
    const singleSegment& t = trimLines_[static_cast<std::size_t>(k - 1)];
    return Point{(t.x1() + t.x2()) / 2, (t.y1() + t.y2()) / 2};
  };
  // One trim fewer than sections. The disc at the middle of the line is the spot that amIaTrim
  // tests.
  for (std::int32_t k = 1; k < markedSectionCount_; ++k) {
    const Point mid = midpoint(k);
    picture.FillStyle = kSolid;
    picture.Circle(mid.x, mid.y, radius, kTrimColour);
    picture.FillStyle = kTransparent;
    const singleSegment& t = trimLines_[static_cast<std::size_t>(k - 1)];
    picture.Line(t.x1(), t.y1(), t.x2(), t.y2(), kTrimColour);
  }
  if (highlight >= 1 && highlight < markedSectionCount_) {
    const Point mid = midpoint(highlight);
    picture.Circle(mid.x, mid.y, radius, kRed);
  }
  picture.FillColor = kWhite;
  picture.FillStyle = kTransparent;
}

void plotObject::poDrawSingleSection(const std::string& name, std::int32_t section) {
  plotArray* array = orderArray(name);
  if (array == nullptr || section < 1 || section > array->sections.totalSections()) return;
  // The two stitch colours are shared state of the plot object, so they are set to red only around
  // this one drawing and then put back for later ones.
  const std::int32_t saved1 = setStitchColor1;
  const std::int32_t saved2 = setStitchColor2;
  setStitchColor1 = setStitchColor2 = kRed;
  plotOneSection(*array, section);
  setStitchColor1 = saved1;
  setStitchColor2 = saved2;
}

// ---- Hit tests -----------------------------------------------------------------------------

void plotObject::isItMe(const std::string& name, double x, double y, std::int32_t& kind,
                        std::int32_t& number) {
  // Kind is 0 for nothing, 1 for a section, 2 for a label and 3 for a trim, with its index in
  // number. Labels are tested first, then trims, then the stitches: a label lies on its own
  // section, which would otherwise always take the hit.
  kind = 0;
  number = amIaSectionNumber(x, y);
  if (number != 0) {
    kind = 2;
    return;
  }
  number = amIaTrim(x, y);
  if (number != 0) {
    kind = 3;
    return;
  }
  if (const plotArray* array = orderArray(name)) {
    number = amIaSection(*array, array->sections, x, y);
    if (number != 0) kind = 1;
  }
}

// Where labels overlap, the lowest section index wins, even if another label's centre is nearer.
std::int32_t plotObject::amIaSectionNumber(double x, double y) {
  if (markedSectionCount_ < 1) return 0;
  const double radius = screenSize(kLabelRadiusTwips);
  for (std::int32_t i = 1; i <= markedSectionCount_; ++i) {
    const MarkerPoint& m = numberMarkers_[static_cast<std::size_t>(i - 1)];
    if (distance({m.x, m.y}, {x, y}) <= radius) return i;
  }
  return 0;
}

std::int32_t plotObject::amIaTrim(double x, double y) {
  if (markedSectionCount_ < 2) return 0;
  const double radius = screenSize(kTrimRadiusTwips);
  for (std::int32_t k = 1; k < markedSectionCount_; ++k) {
    const singleSegment& t = trimLines_[static_cast<std::size_t>(k - 1)];
    if (distance({(t.x1() + t.x2()) / 2, (t.y1() + t.y2()) / 2}, {x, y}) < radius) return k;
  }
  return 0;
}

std::int32_t plotObject::amIaSection(const plotArray& array, const sectionInfo& sections,
                                     double x, double y) {
  // Bounded by both counts, so a layout older than the array cannot lead to a section that no
  // longer exists or one that was never laid out.
  const std::int32_t n = std::min(markedSectionCount_, sections.totalSections());
  if (n < 1) return 0;
  const double tolerance = screenSize(kSectionToleranceTwips);
  for (std::int32_t s = 1; s <= n; ++s) {
    for (std::int32_t e = sections.first(s); e <= sections.Last(s); ++e) {
      const singleSegment& entry = array.entry(e);
      // Only an entry whose box, widened by the tolerance, holds the point can be hit.
      if (x < std::min(entry.x1(), entry.x2()) - tolerance ||
          x > std::max(entry.x1(), entry.x2()) + tolerance ||
          y < std::min(entry.y1(), entry.y2()) - tolerance ||
          y > std::max(entry.y1(), entry.y2()) + tolerance) {
        continue;
      }
      // A negative result means the point is farther from the entry than the tolerance.
      if (entry.distanceFromPoint(x, y, tolerance) >= 0) return s;
    }
  }
  return 0;
}

// ---- Order edits ---------------------------------------------------------------------------

void plotObject::poSwapSectionNumbers(const std::string& name, std::int32_t section,
                                      double target) {
  // Only the numbering is changed from here; the entries keep their places until
  // poUpdateSequenceOrder sorts them by it.
  plotArray* array = orderArray(name);
  if (array == nullptr || section < 1 || section > array->sections.totalSections()) return;
  array->sections.swapSectionNumbers(section, target);
}

void plotObject::poUpdateSequenceOrder(const std::string& name, const std::string& scratchName) {
  plotArray* array = orderArray(name);
  plotArray* scratch = orderArray(scratchName);
  // The scratch array is overwritten, so only pairs of two different arrays pass: "a" with "b" or
  // "stitches", and "b" with "stitches".
  const bool allowed = (array == &a_ && (scratch == &b_ || scratch == &stitches_)) ||
                       (array == &b_ && scratch == &stitches_);
  if (!allowed) return;
  updateSequenceOrder(*array, array->count, array->sections, *scratch);
}

// Inverts the numbering into a table from number to section, then copies whole sections to scratch
// in number order. If sections 1, 2, 3 carry the numbers 2, 3, 1, the new order is section 3, 1,
// 2. The section table is not rebuilt here, so afterwards it still has the old bounds.
void plotObject::updateSequenceOrder(plotArray& array, std::int32_t count,
                                     const sectionInfo& sections, plotArray& scratch) {
  const std::int32_t n = sections.totalSections();
  std::vector<std::int32_t> sectionOfNumber(static_cast<std::size_t>(n) + 1, 0);
  for (std::int32_t s = 1; s <= n; ++s) {
    const std::int32_t number = sections.getSeqNum(s);
    // A number outside 1 .. n is ignored, and of two sections with the same number the first keeps
    // it. Either way a section is left out, which the count check below catches.
    if (number >= 1 && number <= n && sectionOfNumber[static_cast<std::size_t>(number)] == 0) {
      sectionOfNumber[static_cast<std::size_t>(number)] = s;
    }
  }
  std::int32_t written = 0;
  for (std::int32_t m = 1; m <= n; ++m) {
    const std::int32_t s = sectionOfNumber[static_cast<std::size_t>(m)];
    if (s == 0) continue;
    for (std::int32_t e = sections.first(s); e <= sections.Last(s); ++e) {
      scratch.entry(++written) = array.entry(e);
    }
  }
  // A numbering that misses a section would lose its entries: the array stays as it was.
  if (written != count) return;
  for (std::int32_t e = 1; e <= count; ++e) array.entry(e) = scratch.entry(e);
}

// Reverses order and direction together, so the section is stitched along the same line from its
// other end. Its first and last index stay the same, so the bounds remain usable.
void plotObject::reverseSection(plotArray& array, const sectionInfo& sections,
                                std::int32_t section) {
  std::int32_t i = sections.first(section);
  std::int32_t j = sections.Last(section);
  while (i <= j) {
    std::swap(array.entry(i), array.entry(j));
    flipEntry(array.entry(i));
    // In a section of odd length the middle entry meets itself; flipping it twice would leave it
    // pointing the old way.
    if (i != j) flipEntry(array.entry(j));
    ++i;
    --j;
  }
}

void plotObject::poReverseSection(const std::string& name, std::int32_t& section) {
  plotArray* array = orderArray(name);
  if (array == nullptr || section < 1 || section > array->sections.totalSections()) return;
  reverseSection(*array, array->sections, section);
  rebuild(*array);
  // The rebuild may leave fewer sections than before, so for "a" the caller's section index is
  // kept within the new count.
  if (array == &a_) section = std::min(section, array->sections.totalSections());
}

// Turns the whole path around: the last section comes first and each one runs backwards. The
// entries are handled as one run, without regard to section bounds.
void plotObject::reverseAll(plotArray& array, std::int32_t count) {
  for (std::int32_t i = 1, j = count; i <= j; ++i, --j) {
    std::swap(array.entry(i), array.entry(j));
    flipEntry(array.entry(i));
    if (i != j) flipEntry(array.entry(j));
  }
}

void plotObject::poReverseAll(const std::string& name) {
  plotArray* array = orderArray(name);
  if (array == nullptr || array->count < 1) return;
  reverseAll(*array, array->count);
  rebuild(*array);
}

// No value means the name is not an order array, which is distinct from an array with 0 sections.
std::optional<std::int32_t> plotObject::getNumberOfSections(const std::string& name) {
  const plotArray* array = orderArray(name);
  if (array == nullptr) return std::nullopt;
  return array->sections.totalSections();
}

// ---- Closing trims -------------------------------------------------------------------------

bool plotObject::insertTrimStitch(plotArray& array, std::int32_t& count,
                                  const sectionInfo& sections, std::int32_t trim) {
  // Checked before anything moves, so a refusal leaves the array untouched.
  if (count + 1 > kStitchArrayLastEntry) return false;
  // Ends and colour are read before the shift, because the section bounds point at the wrong
  // entries after it.
  const Point from = endOf(array, sections, trim);
  const Point to = startOf(array, sections, trim + 1);
  const std::int32_t colour = array.entry(sections.first(trim + 1)).kolor();
  const std::int32_t place = sections.Last(trim) + 1;
  // Runs from the back so that no entry is overwritten before it is moved. With 25 entries and the
  // trim after entry 10, entries 25 down to 11 move to 26 down to 12, and the new stitch takes 11.
  for (std::int32_t e = count; e >= place; --e) array.entry(e + 1) = array.entry(e);
  ++count;
  array.entry(place).setSegment(from.x, from.y, to.x, to.y, colour);
  return true;
}

// Moves both ends to the middle of the gap, so a gap of 0.08 lengthens or turns each neighbour by
// 0.04 and the entry count stays the same.
void plotObject::joinTrimAtMidpoint(plotArray& array, const sectionInfo& sections,
                                    std::int32_t trim) {
  const Point e = endOf(array, sections, trim);
  const Point s = startOf(array, sections, trim + 1);
  const double mx = (e.x + s.x) / 2;
  const double my = (e.y + s.y) / 2;
  singleSegment& last = array.entry(sections.Last(trim));
  last.setSegment(last.x1(), last.y1(), mx, my, last.kolor());
  singleSegment& first = array.entry(sections.first(trim + 1));
  first.setSegment(mx, my, first.x2(), first.y2(), first.kolor());
}

double plotObject::laidOutTrimLength(const plotArray& array, std::int32_t trim) const {
  // The trim as laid out on the preview (at the typed size) when the layout shows this
  // array's sections, else as it stands in the array.
  if (markedSectionCount_ == array.sections.totalSections()) {
    return trimLines_[static_cast<std::size_t>(trim - 1)].LENGTH() / 1000.0;
  }
  return distance(endOf(array, array.sections, trim), startOf(array, array.sections, trim + 1));
}

// False only when a stitch is needed and the array is full; joining at the midpoint needs no room.
// The section bounds are not updated, so the caller has to rebuild before relying on entries after
// this trim.
bool plotObject::closeTrim(plotArray& array, std::int32_t trim, double gapInches) {
  if (gapInches > trimStitchLength()) {
    return insertTrimStitch(array, array.count, array.sections, trim);
  }
  joinTrimAtMidpoint(array, array.sections, trim);
  return true;
}

namespace {
void refuseFullArray() {
  askUser("Remove Trim Lines",
          "The stitch path holds 500,000 stitches, the most it can: no trim line can be "
          "replaced by a stitch. Nothing was changed.",
          "OK", "", "");
}
}  // namespace

void plotObject::removeTrim(const std::string& name, std::int32_t trim) {
  plotArray* array = orderArray(name);
  if (array == nullptr || trim < 1 || trim >= array->sections.totalSections()) return;
  if (!closeTrim(*array, trim, laidOutTrimLength(*array, trim))) {
    refuseFullArray();
    return;
  }
  rebuild(*array);
}

void plotObject::poRemoveAllTrimLines(const std::string& name) {
  plotArray* array = orderArray(name);
  if (array == nullptr || array->count < 1) return;
  const sectionInfo& sections = array->sections;
  const std::int32_t n = sections.totalSections();
  // Every trim is closed on its own gap (closing one never moves the ends of the next), so
  // the whole array is rebuilt once, through "b" or "stitches" as scratch.
  const double stitchLength = trimStitchLength();
  // The insertions are counted before any change, so a path that would not fit is refused whole
  // instead of being left half closed.
  std::int32_t inserted = 0;
  for (std::int32_t k = 1; k < n; ++k) {
    if (distance(endOf(*array, sections, k), startOf(*array, sections, k + 1)) > stitchLength) {
      ++inserted;
    }
  }
  if (array->count + inserted > kStitchArrayLastEntry) {
    refuseFullArray();
    return;
  }
  // The scratch must differ from the array being edited. What it held is overwritten, while its
  // own count and sections are left as they were.
  plotArray& scratch = array == &b_ ? stitches_ : b_;
  std::int32_t written = 0;
  for (std::int32_t s = 1; s <= n; ++s) {
    for (std::int32_t e = sections.first(s); e <= sections.Last(s); ++e) {
      scratch.entry(++written) = array->entry(e);
    }
    if (s == n) break;
    const Point end = endOf(*array, sections, s);
    const Point start = startOf(*array, sections, s + 1);
    // Same comparison as in the count above. It gives the same answer although starts are moved on
    // the way, because the gap uses the end of section s and the start of s + 1, neither of which
    // an earlier trim touched.
    if (distance(end, start) > stitchLength) {
      scratch.entry(++written).setSegment(end.x, end.y, start.x, start.y,
                                          array->entry(sections.first(s + 1)).kolor());
    } else {
      const double mx = (end.x + start.x) / 2;
      const double my = (end.y + start.y) / 2;
      singleSegment& last = scratch.entry(written);
      last.setSegment(last.x1(), last.y1(), mx, my, last.kolor());
      // The next section's first entry starts at the midpoint once it is copied.
      singleSegment& next = array->entry(sections.first(s + 1));
      next.setSegment(mx, my, next.x2(), next.y2(), next.kolor());
    }
  }
  for (std::int32_t e = 1; e <= written; ++e) array->entry(e) = scratch.entry(e);
  array->count = written;
  rebuild(*array);
}

// ---- Auto reverse --------------------------------------------------------------------------

int plotObject::autoReversePass(plotArray& array, const sectionInfo& sections) {
  const std::int32_t n = sections.totalSections();
  for (std::int32_t i = 1; i < n; ++i) {
    const Point si = startOf(array, sections, i), ei = endOf(array, sections, i);
    const Point sn = startOf(array, sections, i + 1), en = endOf(array, sections, i + 1);
    int option = 0;
    double best = distance(ei, sn);
    const double byEnd = distance(ei, en);
    if (i == 1) {
      // Options for the first pair: 0 keeps both, 1 reverses the second section, 2 reverses both,
      // 3 reverses the first. On equal distances the later option wins here, whereas later pairs
      // need a strictly shorter gap.
      const double options[4] = {best, byEnd, distance(si, en), distance(si, sn)};
      for (int o = 1; o <= 3; ++o) {
        if (options[o] <= best) {
          best = options[o];
          option = o;
        }
      }
    } else if (byEnd < best) {
      option = 1;
    }
    if (option == 0) continue;
    if (option == 2 || option == 3) reverseSection(array, sections, i);
    if (option == 1 || option == 2) reverseSection(array, sections, i + 1);
    return 0;
  }
  return 1;
}

void plotObject::poAutoReverse(const std::string& name) {
  plotArray* array = orderArray(name);
  if (array == nullptr || array->count < 1) return;
  int passes = 0, unchanged = 0, last = 0;
  std::int32_t previous = 10000;
  showProgress(0);
  // Ends when a pass changes nothing, after 1000 passes, or when the section count has stayed the
  // same three times running. The starting value 10000 stands in for a count before the first
  // pass, so a steady count of 5 ends the loop after pass 4.
  while (last != 1 && passes < 1000 && unchanged < 3) {
    ++passes;
    showProgress(passes % 10);
    last = autoReversePass(*array, array->sections);
    rebuild(*array);
    const std::int32_t count = array->sections.totalSections();
    unchanged = count == previous ? unchanged + 1 : 0;
    previous = count;
  }
  showProgress(0);
}

// ---- Animation -----------------------------------------------------------------------------

void plotObject::poAnimateStitching(const std::string& name, std::int32_t speed,
                                    std::int32_t checkBreaks) {
  const plotArray* array = orderArray(name);
  if (array == nullptr) return;
  animateStitching(*array, array->count, array->sections, speed, checkBreaks);
}

void plotObject::animateStitching(const plotArray& array, std::int32_t count,
                                  const sectionInfo& sections, std::int32_t speed,
                                  std::int32_t checkBreaks) {
  Picture& picture = requirePicture();
  picture.DrawWidth = 2;
  const std::int32_t step = animationChunkStep(count);
  const std::int64_t delay = animationDelayMs(speed);
  // An empty path skips the drawing, yet "a" is still evaluated at the end.
  const std::int32_t n = count < 1 ? 0 : sections.totalSections();
  // Breaks the user chose to close, applied to "a" after the last question so that every
  // question refers to the numbering shown.
  std::vector<std::int32_t> closedBreaks;
  for (std::int32_t s = 1; s <= n; ++s) {
    const std::int32_t first = sections.first(s);
    const std::int32_t last = sections.Last(s);
    std::int32_t from = first;
    do {
      // Each chunk begins with the last entry of the one before, which is drawn again. With step
      // 40 the chunks are 1 to 41, 41 to 81 and so on; a section of a single entry is still drawn
      // once by the do loop.
      const std::int32_t to = std::min(from + step, last);
      for (std::int32_t e = from; e <= to; ++e) {
        const singleSegment& entry = array.entry(e);
        picture.Line(entry.x1(), entry.y1(), entry.x2(), entry.y2(), kRed);
      }
      const std::int64_t target = tickCount() + delay;
      waitUntilTick(target);
      from = to;
    } while (from < last);
    // The question comes only after a section that has another one behind it, as the last section
    // has no break to remove.
    if (checkBreaks == 1 && s < n &&
        askUser("Pattern Break", "Do you wish to remove the pattern break?", "Yes", "No", "") ==
            "yes") {
      closedBreaks.push_back(s);
    }
  }
  // Highest first: a connecting entry moves only the entries after its own trim.
  const std::int32_t breaksOfA = a_.sections.totalSections();
  bool refused = false;
  for (auto it = closedBreaks.rbegin(); it != closedBreaks.rend(); ++it) {
    const std::int32_t k = *it;
    // The animated array may have more sections than "a", so a break that "a" does not have is
    // skipped.
    if (k >= breaksOfA) continue;
    if (!closeTrim(a_, k, laidOutTrimLength(a_, k))) refused = true;
  }
  // Reported once after the loop, however many breaks were refused.
  if (refused) refuseFullArray();
  evaluateAry("a");
}

}  // namespace farnolia
