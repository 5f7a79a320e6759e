/*
 * Checks printing to a PDF from the drawing calls to the bytes on disk. Each test points a
 * PrinterSurface at a path in a temporary folder of its own and draws in inches. EndDoc ends a
 * page and EndRun finishes the file, and since pages and documents are counted apart, the counters
 * show which of the two steps took effect. The other tests change settings and read the page size
 * and scale back, calling resetScale first where the scale is what they check.
 */
#include "platform/printer_surface.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace farnolia {
namespace {

TEST(PrinterSurface, APrintRunToAFileIsOnePdfWithAPagePerDocument) {
  TempFolder folder;
  PrinterSurface printer(folder / "sheets.pdf");
  Picture map(80, 40);
  map.Circle(40, 20, 15, rgb(255, 0, 0));

  printer.DrawWidth = 10;
  printer.Line(0.25, 0.5, 0.75, 0.5, rgb(0, 0, 255));
  printer.PaintPicture(map, 0.75, 3.75, 7, 3.5);
  printer.CurrentX = 0.75;
  printer.CurrentY = 10.25;
  printer.Print("Sheet 1:    caption");
  ASSERT_TRUE(printer.EndDoc());
  // This page comes after one EndDoc and before EndRun, so it has to join the same file as page
  // two.
  printer.Line(1, 1, 2, 2, kBlack);
  ASSERT_TRUE(printer.EndDoc());
  EXPECT_TRUE(printer.EndDoc());  // nothing drawn since: no empty page
  EXPECT_EQ(printer.documentsSent(), 0);  // the file is still open

  ASSERT_TRUE(printer.EndRun());
  EXPECT_EQ(printer.documentsSent(), 1);
  EXPECT_EQ(printer.pagesEnded(), 2);
  EXPECT_EQ(printer.lastOutputFile(), folder / "sheets.pdf");
  const std::string content = readWholeFileForTest(folder / "sheets.pdf");
  EXPECT_EQ(content.substr(0, 5), "%PDF-");
  std::size_t pages = 0;
  // The newline in the search text matters: without it the page tree's "/Type /Pages" entry would
  // match too and two pages would count as at least three.
  for (std::size_t at = content.find("/Type /Page\n"); at != std::string::npos; at = content.find("/Type /Page\n", at + 1)) ++pages;
  EXPECT_EQ(pages, 2u);
  EXPECT_FALSE(std::filesystem::exists(folder / "sheets-2.pdf"));

  printer.Line(1, 1, 2, 2, kBlack);  // a second run writes the file afresh
  // EndRun is called with no EndDoc before it, so it has to end the pending page itself. The
  // document count runs on across runs.
  ASSERT_TRUE(printer.EndRun());
  EXPECT_EQ(printer.documentsSent(), 2);
}

// A run to a file that cannot be made fails whole: nothing is left, and the printer tells which
// file and why; a run after it prints afresh.
TEST(PrinterSurface, ARunToAFileThatCannotBeMadeSaysWhichAndWhy) {
  TempFolder folder;
  const std::filesystem::path pdf = folder / "missing" / "sheets.pdf";
  PrinterSurface printer(pdf);
  printer.Line(1, 1, 2, 2, kBlack);
  EXPECT_FALSE(printer.EndDoc());
  EXPECT_FALSE(printer.EndRun());
  EXPECT_EQ(printer.lastError(), "Cannot write " + pdf.string() + ": No such file or directory");
  EXPECT_EQ(printer.documentsSent(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  std::filesystem::create_directory(folder / "missing");
  printer.Line(1, 1, 2, 2, kBlack);
  ASSERT_TRUE(printer.EndRun());
  // The error of the failed run must not outlast a run that succeeds.
  EXPECT_EQ(printer.lastError(), "");
  EXPECT_EQ(readWholeFileForTest(pdf).substr(0, 5), "%PDF-");
  // The braces become the end iterator. One entry means that the finished PDF has no leftover
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "missing"), {}), 1);
}

TEST(PrinterSurface, PrintQualitySetsTheResolution) {
  TempFolder folder;
  PrinterSurface printer(folder / "page.pdf");
  const struct {
    int quality;
    // An inch is 1440 twips, so this is 1440 divided by the dots per inch. Quality -3 means 600
    // dpi and gives 2.4, while a positive quality is the resolution itself: 720 gives 2.
    double twipsPerPixel;
  } rows[] = {{-1, 1440.0 / 150}, {-2, 1440.0 / 300}, {-3, 1440.0 / 600}, {-4, 1440.0 / 1200}, {720, 2}};
  for (const auto& row : rows) {
    PrinterSettings wanted = printer.settings();
    wanted.printQuality = row.quality;
    wanted.paperBin = 2;
    ASSERT_TRUE(printer.applySettings(wanted));
    printer.resetScale();
    EXPECT_DOUBLE_EQ(printer.twipsPerPixel(), row.twipsPerPixel) << row.quality;
    EXPECT_NEAR(printer.ScaleWidth, 8.5, 0.5) << row.quality;  // the scale stays in inches
  }
}

TEST(PrinterSurface, EndDocWithNothingDrawnSendsNothing) {
  TempFolder folder;
  PrinterSurface printer(folder / "empty.pdf");
  EXPECT_TRUE(printer.EndDoc());
  EXPECT_EQ(printer.documentsSent(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.pdf"));
}

TEST(PrinterSurface, ScaleIsInInchesAndFollowsTheOrientation) {
  TempFolder folder;
  PrinterSurface printer(folder / "page.pdf");
  EXPECT_DOUBLE_EQ(printer.pageWidthInches(), 8.5);
  EXPECT_DOUBLE_EQ(printer.pageHeightInches(), 11);
  EXPECT_GT(printer.ScaleWidth, 7.5);
  EXPECT_LE(printer.ScaleWidth, 8.5);
  EXPECT_NEAR(printer.twipsToUserX(1440), 1.0, 1e-9);

  printer.setOrientation(2);
  printer.resetScale();
  EXPECT_EQ(printer.Orientation(), 2);
  EXPECT_DOUBLE_EQ(printer.pageWidthInches(), 11);
  EXPECT_GT(printer.ScaleWidth, printer.ScaleHeight);
}

TEST(PrinterSurface, UnknownPrinterNameChangesNothing) {
  TempFolder folder;
  PrinterSurface printer(folder / "page.pdf");
  PrinterSettings wanted = printer.settings();
  wanted.deviceName = "No Such Printer On This Desk";
  wanted.copies = 3;
  // Settings are taken all or none: the copies are valid, but go unused because the name is
  // refused.
  EXPECT_FALSE(printer.applySettings(wanted));
  EXPECT_EQ(printer.settings().copies, 1);

  // Only the name is put right; the 3 copies asked for above are still in wanted and now take
  // effect.
  wanted.deviceName = printer.settings().deviceName;
  wanted.paperSize = 5;
  ASSERT_TRUE(printer.applySettings(wanted));
  EXPECT_EQ(printer.settings().copies, 3);
  EXPECT_DOUBLE_EQ(printer.pageHeightInches(), 14);
}

}  // namespace
}  // namespace farnolia
