#pragma once

// The machine view: the pattern's sections laid out to the screen, drawn with their stitching
// direction, numbers and trim lines, the item under a point, the hover highlight, and the
// rewrite of the flat line table in stitch order.

#include <cstdint>

namespace farnolia {

class Picture;

// What the view's window has to fit into, in twips.
struct MachineViewMetrics {
  double screenWidth = 0, screenHeight = 0;
  double controlsWidth = 0, controlsHeight = 0;  // the control column
  double frameWidth = 0;   // window width - client width
  double frameHeight = 0;  // window height - client height
};

// Where the window, the picture and the control column go (twips), and the picture's scale.
struct MachineViewLayout {
  double windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
  double pictureLeft = 0, pictureTop = 0, pictureWidth = 0, pictureHeight = 0;
  double controlsLeft = 0;
  double scaleLeft = 0, scaleTop = 0, scaleWidth = 1, scaleHeight = 1;
};

// From record 0's extents of patternSections.
MachineViewLayout layoutMachineView(const MachineViewMetrics& metrics);

// 0 nothing, 1 number label, 2 section path, 3 break marker after the section.
enum SectionHitCode : std::int32_t { kHitNothing = 0, kHitLabel = 1, kHitPath = 2, kHitBreak = 3 };

struct SectionHit {
  std::int32_t code = kHitNothing;
  std::int32_t section = 0;
  bool operator==(const SectionHit&) const = default;
};

// The item last highlighted; (0, 0) until first set.
extern SectionHit viewHover;

// The surface the view draws on (null: nothing is drawn).
void setMachineViewPicture(Picture* picture);
Picture* machineViewPicture();

// 2 once the pattern is a path traced in manual stitching, 0 for a pattern the window received.
// The view is laid out around flatLines' extents either way; in mode 2 showMachinePattern also
// makes the traced path its own output area (output_extents.h), as there is no quilt block
// or pattern square around it.
extern std::int32_t machineViewMode;

// Sections from flatLines, the picture's scale from `layout` and the pick radius (165 twips),
// then everything drawn, then the rebuild. Labels go back to 0.2 of their section. The output
// area (output_extents.h) becomes the one the Block Corner placement uses.
void showMachinePattern(const MachineViewLayout& layout);
// The sections drawn again on the view as it is laid out now (the remote display keeps its own
// layout); the pick radius follows the view's scale.
void redrawMachineView();
void applyMachineViewScale(const MachineViewLayout& layout);

// When a pattern is loaded: reorderMailSegments, buildFlatSections, drawAllSections.
void rebuildSectionView();
// Rewrites flatLines in stitch order, reversed sections end to start; each row's colour goes
// with it.
void reorderMailSegments();
// 1..5 put the labels at 0.2, 0.35, 0.5, 0.65, 0.8 of their section; then rebuildSectionView.
void moveMachineSectionNumbers(std::int32_t value);

void drawAllSections();
void drawViewSection(std::int32_t section, bool highlight);
void drawViewSectionEnds(std::int32_t section);
void drawViewLabel(std::int32_t section, bool highlight);
void drawViewBreak(std::int32_t section, bool highlight);

// The stitching start and end of a section (swapped when reversed).
void sectionStitchEnds(std::int32_t section, double& startX, double& startY, double& endX,
                       double& endY);
// Midpoint between the end of `section` and the start of the next; that start; that end.
void getBreakPoints(std::int32_t section, double& midX, double& midY, double& nextStartX,
                    double& nextStartY, double& endX, double& endY);

std::int32_t hitViewBreak(std::int32_t section, double x, double y);
std::int32_t hitViewLabel(std::int32_t section, double x, double y);
std::int32_t hitViewSection(std::int32_t section, double x, double y);
// First hit in stitch order; no hit gives (0, the last section tried).
SectionHit findSectionAtPoint(double x, double y);

void clearViewHighlight(const SectionHit& hit);
void showViewHighlight(const SectionHit& hit);
void hoverSection(double x, double y);

// A pattern counts as loaded when the last section ends after row 0.
bool machinePatternLoaded();

}  // namespace farnolia
