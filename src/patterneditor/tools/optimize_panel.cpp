#include "patterneditor/tools/optimize_panel.h"

#include <exception>
#include <string>

#include "documents/undo_snapshots.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "patterneditor/tools/optimize_view.h"
#include "patterneditor/tools/section_order.h"
#include "patterneditor/tools/sequence_numbers.h"
#include "patterneditor/tools/trim_joins.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

namespace {

bool plotOrderRunning() { return editorState.plotOrderBusy == 1; }

// Runs one user action of the mode so that nothing it throws leaves the window's event; the
// user is told that the action did not complete.
template <class Action>
void runAction(const char* name, Action&& action) {
  try {
    action();
  } catch (const std::exception& failure) {
    askUser("Optimize", std::string(name) + " could not be completed: " + failure.what(), "OK",
            "", "");
  }
}

void mouseUpAt(double x, double y) {
  std::int32_t section = 0;
  switch (hitTestOptimize(x, y, section)) {
    case ohNumberMarker:
      numberSection(section);
      break;
    case ohSectionLine:
      reverseSection(section);
      break;
    default:
      break;
  }
}

// Resets the busy flag however Show Plot Order ends.
class PlotOrderBusy {
 public:
  PlotOrderBusy() { editorState.plotOrderBusy = 1; }
  ~PlotOrderBusy() { editorState.plotOrderBusy = 0; }
  PlotOrderBusy(const PlotOrderBusy&) = delete;
  PlotOrderBusy& operator=(const PlotOrderBusy&) = delete;
};

}  // namespace

void numberSection(std::int32_t s) {
  if (s < 1 || s > sectionCount) return;
  // The target may lie above sectionCount after joins; it is held in range before it is given,
  // so that the swap always exchanges the numbers of two existing sections.
  stepSectionNumber(0);
  swapSequenceNumbers(editorState.lblSectNumber, patternSections(s).SequenceNum, sectionCount);
  applySectionOrder();
  rebuildSequenceOrder();
  stepSectionNumber(1);
  // applySectionOrder has redrawn the view with the new numbers already; the target number is
  // shown on the panel's label, not in the view, so no second repaint is needed.
}

void reverseSection(std::int32_t s) {
  if (s < 1 || s > sectionCount) return;
  toggleSectionReverse(s);
  applySectionOrder();
}

void optimizeMouse() {
  if (plotOrderRunning()) return;
  runAction("The click", [] {
    if (editorState.MouseState == msMove) {
      highlightOptimizeItem(editorState.mouseMovePoint.x, editorState.mouseMovePoint.y);
    } else if (editorState.MouseState == msUp) {
      mouseUpAt(editorState.mouseUpPoint.x, editorState.mouseUpPoint.y);
    }
  });
}

void optimizeButton(std::int32_t index) {
  if (plotOrderRunning()) return;
  switch (index) {
    case 0:
      runAction("Reverse All", [] { reverseSectionOrder(); });
      break;
    case 1:
      runAction("Remove All Trim Lines", [] { joinEndPoints(); });
      break;
    case 2:
      runAction("Show Plot Order", [] {
        PlotOrderBusy busy;
        showPlotOrder();
      });
      break;
    default:
      break;
  }
}

void moveSectionNumbers(std::int32_t value) {
  runAction("Move Numbers", [value] {
    markerFraction = static_cast<float>(0.2 + 0.15 * value);
    reorderSegmentsBySequence();
    reflattenPattern();
    writePatternUndo();
  });
}

void stepSectionNumberBar(std::int32_t value) {
  if (value != 0) stepSectionNumber(value);
}

void installOptimizeTools() {
  drawOptimizeView = paintOptimizeView;
  // A step back restores a pattern that the section records no longer describe: it is
  // sectioned afresh before it is rewritten, so no segment is lost or doubled.
  optimizeUndoSteps.reorderSegmentsBySequence = [] {
    sectionPattern();
    reorderSegmentsBySequence();
  };
  optimizeUndoSteps.reflattenPattern = reflattenPattern;
}

}  // namespace farnolia
