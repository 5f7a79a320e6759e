#include "print/sheet_printing.h"

#include <exception>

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

namespace {

constexpr int kPenWidth = 10;
constexpr std::int64_t kSheetPauseMs = 3000;

std::unique_ptr<PrinterSurface>& printerSlot() {
  static std::unique_ptr<PrinterSurface> printer;
  return printer;
}

bool onPage(double x, double y) {
  return 0 <= x && x <= sheetLayout.pageWidth && 0 <= y && y <= sheetLayout.pageHeight;
}

// Draws every stitch with an end on the page; the colours alternate while Show Stitches is on.
void drawStitchesOnSheet(PrinterSurface& printer) {
  const PatternExtents& record = patternSlot(stitchOutSlot);
  if (stitchOutSlot < 1 || record.selectFLAG != 1) return;
  int alternate = 0;
  forEachStitchLine(record.StitchFileName, [&](double x1, double y1, double x2, double y2) {
    x1 -= sheetOffsetX;
    y1 -= sheetOffsetY;
    x2 -= sheetOffsetX;
    y2 -= sheetOffsetY;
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

void printCaption(PrinterSurface& printer, double x, double y, const std::string& text) {
  printer.CurrentX = x;
  printer.CurrentY = y;
  printer.ForeColor = kBlack;
  printer.Print(text);
}

bool printOneSheet(std::int32_t sheet) {
  PrinterSurface& printer = programPrinter();
  sheetOffsetX = (printArea.left + sheetColumnOf(sheet) * static_cast<double>(sheetLayout.tileWidth)) - 0.5;
  sheetOffsetY = (printArea.top + sheetRowOf(sheet) * static_cast<double>(sheetLayout.tileHeight)) - 0.5;
  printStitchSheet();
  printCaption(printer, 0.75, 0.75 + sheetLayout.tileHeight,
               "Sheet " + std::to_string(sheet) + ":    " + sheetCaption);
  return printer.EndDoc();
}

}  // namespace

PrinterSurface& programPrinter() {
  std::unique_ptr<PrinterSurface>& printer = printerSlot();
  if (!printer) printer = std::make_unique<PrinterSurface>();
  return *printer;
}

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
  bool ok = true;
  if (printMapTicked && !printQuiltMap()) ok = false;
  if (ok) {
    try {
      printer.resetScale();
      for (std::int32_t sheet = sheetRange.first; sheet <= sheetRange.last; ++sheet) {
        if (!printOneSheet(sheet)) throw std::runtime_error("the printer did not take the sheet");
        waitUntilTick(tickCount() + kSheetPauseMs);
      }
    } catch (const std::exception&) {
      printer.EndDoc();
      askUser("Exit Print", "Print failure, check printer settings..", "OK", "", "");
      ok = false;
    }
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
    double h = tw * outputExtents.height / outputExtents.width;
    if (h > th) {
      h = th;
      w = th * outputExtents.width / outputExtents.height;
    }
    const double x = (tw - w + 1.5) / 2;
    const double y = (th - h + 1.5) / 2;
    printer.PaintPicture(printPreview ? *printPreview : printPreviewBackup, x, y, w, h);
    printCaption(printer, x, th + 1, "Quilt Map Layout:    " + sheetCaption);
    if (!printer.EndDoc()) throw std::runtime_error("the printer did not take the map");
    return true;
  } catch (const std::exception&) {
    printer.EndDoc();
    askUser("Printing Error", "Print failure, check printer settings", "OK", "", "");
    return false;
  }
}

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

void drawRegisterCross(double x, double y) {
  PrinterSurface& printer = programPrinter();
  printer.DrawWidth = kPenWidth;
  printer.Line(x - 0.25, y, x + 0.25, y, ltvoLINECOLOR);
  printer.Line(x, y - 0.25, x, y + 0.25, ltvoLINECOLOR);
}

}  // namespace farnolia
