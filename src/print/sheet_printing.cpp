/*
 * Prints the quilt map and the full-size sheets through one shared printer object and reports
 * failures to the user. printSheets drives a run: the map comes first if asked for, then the sheet
 * offsets are moved to each tile in turn, printStitchSheet draws on the page, and a caption and
 * EndDoc finish it. The stitches are read from the file of stitchOutSlot, so the selection must
 * have been stitched before the sheets are drawn. Pattern names in captions are found from the
 * files of the separate patterns instead.
 */
#include "print/sheet_printing.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/printer_dialog.h"
#include "platform/printer_surface.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/stitch_files.h"
#include "print/stitch_generator.h"
#include "shell/preferences.h"

namespace farnolia {

std::int16_t savedOrientation = 1;
std::int16_t savedColorMode = 2;
double sheetOffsetX = 0;
double sheetOffsetY = 0;
bool printMapTicked = false;
std::string sheetCaption;
bool sheetsNamePatterns = false;
std::function<void(std::int32_t page, std::int32_t pages)> printPageStarting;

namespace {

constexpr int kPenWidth = 10;
constexpr std::int64_t kSheetPauseMs = 3000;

std::unique_ptr<PrinterSurface>& printerSlot() {
  static std::unique_ptr<PrinterSurface> printer;
  return printer;
}

// Takes page coordinates, edges included, so the sheet offsets must already have been subtracted.
bool onPage(double x, double y) {
  return 0 <= x && x <= sheetLayout.pageWidth && 0 <= y && y <= sheetLayout.pageHeight;
}

// Draws every stitch with an end on the page; the colours alternate while Show Stitches is on.
void drawStitchesOnSheet(PrinterSurface& printer) {
  const PatternExtents& record = patternSlot(stitchOutSlot);
  // Slot 0 means that nothing has been stitched yet; the sheet then keeps its crosses and caption
  // but shows no stitches.
  if (stitchOutSlot < 1 || record.selectFLAG != 1) return;
  int alternate = 0;
  forEachStitchLine(record.StitchFileName, [&](double x1, double y1, double x2, double y2) {
    x1 -= sheetOffsetX;
    y1 -= sheetOffsetY;
    x2 -= sheetOffsetX;
    y2 -= sheetOffsetY;
    // A stitch left out here does not advance the alternation, so the colours still alternate
    // among the stitches that are drawn.
    if (!onPage(x1, y1) && !onPage(x2, y2)) return;
    if (alternate == 0 || !showStitchesTicked) {
      printer.Line(x1, y1, x2, y2, prexLINECOLOR);
      alternate = 1;
    } else {
      printer.Line(x1, y1, x2, y2, printLineLight);
      alternate = 0;
    }
  });
}

struct Box {
  double left, top, right, bottom;
};

// Whether the line has a point in the box (edges included): the line is clipped to the box's
// four sides in turn and must keep some of its length.
bool lineMeetsBox(double x1, double y1, double x2, double y2, const Box& box) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Points of the line are start + t * (dx, dy) with t from 0 to 1. For each side, p is the speed
  // outwards across it and q the distance from the start to it, negative when the start lies
  // outside, so the side is reached at t = q / p.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
  double enter = 0;
  double leave = 1;
  for (int side = 0; side < 4; ++side) {
    if (p[side] == 0) {
      if (q[side] < 0) return false;  // parallel to this side and outside it
      continue;
    }
    // A negative p means the line is coming in through this side, a positive p that it is going
    // out. For a line from (0, 5) to (20, 5) and a box from (5, 0) to (15, 10), the left side
    // gives -5 / -20 = 0.25 and the right side 15 / 20 = 0.75, so the part between 0.25 and 0.75
    // is inside.
    const double t = q[side] / p[side];
    if (p[side] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    // Equal values pass, so a line that merely touches a corner still meets the box.
    if (enter > leave) return false;
  }
  return true;
}

bool slotMeetsBox(std::int32_t slot, const Box& box) {
  const PatternExtents& record = patternSlot(slot);
  // Comparing extents first spares reading the file of a pattern that cannot reach the box.
  // Overlapping extents prove nothing, since a pattern can run around a tile without entering it,
  // so its lines are then tested.
  if (record.Segments < 1 || record.maxX < box.left || record.minX > box.right || record.maxY < box.top ||
      record.minY > box.bottom) {
    return false;
  }
  bool meets = false;
  forEachStitchLine(record.StitchFileName, [&](double x1, double y1, double x2, double y2) {
    // The walk over the file cannot be stopped early; after a hit the remaining lines are read but
    // no longer tested.
    if (!meets) meets = lineMeetsBox(x1, y1, x2, y2, box);
  });
  return meets;
}

// The tile is in quilt coordinates, like the lines in the stitch files. With printArea.left at 2
// and a tile width of 8, a column of 1 gives left 10 and right 18.
Box tileOf(std::int32_t sheet) {
  const double left = printArea.left + sheetColumnOf(sheet) * static_cast<double>(sheetLayout.tileWidth);
  const double top = printArea.top + sheetRowOf(sheet) * static_cast<double>(sheetLayout.tileHeight);
  return {left, top, left + sheetLayout.tileWidth, top + sheetLayout.tileHeight};
}

void tellPage(std::int32_t page, std::int32_t pages) {
  if (printPageStarting) printPageStarting(page, pages);
}

void printCaption(PrinterSurface& printer, double x, double y, const std::string& text) {
  printer.CurrentX = x;
  printer.CurrentY = y;
  printer.ForeColor = kBlack;
  printer.Print(text);
}

// The printer's message, and for a print to a file, which file could not be written and why.
std::string printFailureText(const std::string& message) {
  const std::string& detail = programPrinter().lastError();
  return detail.empty() ? message : message + "\n" + detail;
}

bool printOneSheet(std::int32_t sheet) {
  PrinterSurface& printer = programPrinter();
  const Box tile = tileOf(sheet);
  // The half unit puts the tile's corner on the register cross at (0.5, 0.5): with tile.left at 10
  // the offset is 9.5, and a stitch at x = 10 is drawn at 0.5. Both offsets must be set before
  // printStitchSheet, which draws with them.
  sheetOffsetX = tile.left - 0.5;
  sheetOffsetY = tile.top - 0.5;
  printStitchSheet();
  printCaption(printer, 0.75, 0.75 + sheetLayout.tileHeight,
               "Sheet " + std::to_string(sheet) + ":    " + sheetCaptionOf(sheet));
  return printer.EndDoc();
}

}  // namespace

PrinterSurface& programPrinter() {
  std::unique_ptr<PrinterSurface>& printer = printerSlot();
  if (!printer) printer = std::make_unique<PrinterSurface>();
  return *printer;
}

// Replacing the printer destroys the previous one, so a reference obtained earlier from
// programPrinter() must not be used afterwards. A null pointer empties the slot, and the next
// programPrinter() call creates a default printer again.
void setProgramPrinter(std::unique_ptr<PrinterSurface> printer) { printerSlot() = std::move(printer); }

std::int32_t printerOrientation() { return programPrinter().Orientation(); }

PrinterSetupOutcome setupPrinter(QWidget* owner) {
  const PrinterDialogResult result = showPrinterDialog(owner, programPrinter().settings());
  if (result.kind == PrinterDialogResult::Kind::Cancelled) return PrinterSetupOutcome::Cancelled;
  bool applied = result.kind == PrinterDialogResult::Kind::Confirmed;
  if (applied && !result.pdfFile.empty()) {
    setProgramPrinter(std::make_unique<PrinterSurface>(result.pdfFile));
    PrinterSettings settings = result.settings;
    settings.deviceName.clear();  // keep the PDF device
    applied = programPrinter().applySettings(settings);
  } else if (applied) {
    applied = programPrinter().applySettings(result.settings);
  }
  if (!applied) {
    askUser("Printer Settings Error", "Exiting Print, printer settings error..", "OK", "", "");
    return PrinterSetupOutcome::Failed;
  }
  // Read back from the printer rather than from the dialog's result, so the saved values are those
  // the printer reports once the settings are applied. printStitchSheet sets them again for each
  // sheet.
  savedOrientation = static_cast<std::int16_t>(programPrinter().settings().orientation);
  savedColorMode = static_cast<std::int16_t>(programPrinter().settings().colorMode);
  layoutSheets(false);
  return PrinterSetupOutcome::Confirmed;
}

void readPaperSize(float& paperWidth, float& paperLength) {
  paperWidth = 8.5f;
  paperLength = 11;
}

bool printSheets() {
  PrinterSurface& printer = programPrinter();
  // A range whose last sheet is below its first counts as no sheets instead of a negative number.
  // With the map ticked and sheets 3 to 5, the total is 1 + 3 = 4.
  const std::int32_t pages = (printMapTicked ? 1 : 0) + std::max(0, sheetRange.last - sheetRange.first + 1);
  std::int32_t page = 0;
  bool ok = true;
  if (printMapTicked) {
    tellPage(++page, pages);
    ok = printQuiltMap();
  }
  if (ok) {
    try {
      printer.resetScale();
      for (std::int32_t sheet = sheetRange.first; sheet <= sheetRange.last; ++sheet) {
        tellPage(++page, pages);
        if (!printOneSheet(sheet)) throw std::runtime_error("the printer did not take the sheet");
        // The pause lets a printer take one job before the next; a file needs none.
        if (!printer.printsToFile()) waitUntilTick(tickCount() + kSheetPauseMs);
      }
      if (!printer.EndRun()) throw std::runtime_error("the printer did not take the run");
    } catch (const std::exception&) {
      printer.EndRun();
      warnUser("Exit Print", printFailureText("Print failure, check printer settings.."));
      ok = false;
    }
  } else {
    // printQuiltMap has already told the user about its failure, so the run is ended without a
    // second message and no sheet is printed.
    printer.EndRun();
  }
  printer.setOrientation(savedOrientation);
  return ok;
}

bool printQuiltMap() {
  PrinterSurface& printer = programPrinter();
  try {
    numberSheets();
    printer.resetScale();
    const double tw = sheetLayout.tileWidth;
    const double th = sheetLayout.tileHeight;
    double w = tw;
    // The map is fitted to the tile's width first, and to its height if that makes it too tall.
    // For a tile of 8 x 10 and a quilt of 60 x 90, h = 12 exceeds 10, so h becomes 10 and w 6.67;
    // the picture then starts at x = 1.42, y = 0.75.
    double h = tw * outputExtents.height / outputExtents.width;
    if (h > th) {
      h = th;
      w = th * outputExtents.width / outputExtents.height;
    }
    const double x = (tw - w + 1.5) / 2;
    const double y = (th - h + 1.5) / 2;
    printer.PaintPicture(quiltMapPicture(), x, y, w, h);
    // The picture ends at (th + h + 1.5) / 2, at most th + 0.75, so the caption starts at least
    // 0.25 below it.
    printCaption(printer, x, th + 1, "Quilt Map Layout:    " + sheetCaption);
    if (!printer.EndDoc()) throw std::runtime_error("the printer did not take the map");
    return true;
  } catch (const std::exception&) {
    printer.EndDoc();
    warnUser("Printing Error", printFailureText("Print failure, check printer settings"));
    return false;
  }
}

// Draws the crosses and stitches for the current sheet offsets; the caption and the end of the
// page are left to printOneSheet.
void printStitchSheet() {
  PrinterSurface& printer = programPrinter();
  printer.setOrientation(savedOrientation);
  printer.setColorMode(savedColorMode);
  printer.resetScale();
  printer.DrawWidth = kPenWidth;
  const double tw = sheetLayout.tileWidth;
  const double th = sheetLayout.tileHeight;
  drawRegisterCross(0.5, 0.5);
  drawRegisterCross(0.5 + tw, 0.5);
  drawRegisterCross(0.5, 0.5 + th);
  drawRegisterCross(0.5 + tw, 0.5 + th);
  printer.DrawWidth = kPenWidth;
  drawStitchesOnSheet(printer);
}

std::string sheetCaptionOf(std::int32_t sheet) {
  if (!sheetsNamePatterns) return sheetCaption;
  const Box tile = tileOf(sheet);
  std::vector<std::string> names;
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    if (patternSlot(slot).selectFLAG != 1) continue;
    const std::string name = slotPatternName(slot);
    // Pieces of one pattern share a name, so a name already found is skipped before slotMeetsBox
    // has to read another file. Three slots on the tile named star, star and leaf give "star,
    // leaf".
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (slotMeetsBox(slot, tile)) names.push_back(name);
  }
  std::string caption;
  for (const std::string& name : names) caption += (caption.empty() ? "" : ", ") + name;
  return caption;
}

void drawRegisterCross(double x, double y) {
  PrinterSurface& printer = programPrinter();
  printer.DrawWidth = kPenWidth;
  printer.Line(x - 0.25, y, x + 0.25, y, ltvoLINECOLOR);
  printer.Line(x, y - 0.25, x, y + 0.25, ltvoLINECOLOR);
}

}  // namespace farnolia
