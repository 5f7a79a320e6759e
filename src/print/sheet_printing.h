#pragma once

// The print wizard's printer: its set-up dialog, the quilt map page and the full-size sheets,
// with register crosses at the corners of each sheet's tile, the stitched selection at full size
// and a caption. On a printer each page is a print job of its own, followed by a pause of
// 3000 ms (window events running) after each sheet; printed to a file, the pages of one run
// make one PDF file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace farnolia {

class PrinterSurface;

// The program's printer: created on first use on the system's default printer; the settings
// chosen in the set-up dialog stay with it for the whole run.
PrinterSurface& programPrinter();
// Tests and the dialog's print-to-file choice replace it.
void setProgramPrinter(std::unique_ptr<PrinterSurface> printer);
std::int32_t printerOrientation();

extern std::int16_t savedOrientation;
extern std::int16_t savedColorMode;
// Sheet coordinates = quilt coordinates - sheetOffset, for the sheet being printed.
extern double sheetOffsetX, sheetOffsetY;
// The wizard's "Print Map" box and sheet caption. With sheetsNamePatterns (the caption is the
// pattern name the wizard put there, not one the user typed) each sheet's caption names the
// patterns stitched on its own tile instead.
extern bool printMapTicked;
extern std::string sheetCaption;
extern bool sheetsNamePatterns;
// Told before each page is printed: its number in the run and the run's page count.
extern std::function<void(std::int32_t page, std::int32_t pages)> printPageStarting;

enum class PrinterSetupOutcome { Confirmed, Cancelled, Failed };
// Shows the printer set-up dialog over the owner and takes the chosen settings; a confirmed
// dialog lays the sheets out again (range kept). A failure says "Printer Settings Error".
PrinterSetupOutcome setupPrinter(QWidget* owner);
// The paper is laid out as 8.5 x 11 in whatever its size.
void readPaperSize(float& paperWidth, float& paperLength);

// The map page when asked, then every sheet of sheetRange. Failures are reported; false when
// something failed.
bool printSheets();
bool printQuiltMap();
void printStitchSheet();
void drawRegisterCross(double x, double y);
// The caption printed on sheet n: the sheet caption, or the names of the selected patterns
// with a line on the sheet's tile, in slot order, each once, separated by ", ".
std::string sheetCaptionOf(std::int32_t sheet);

}  // namespace farnolia
