#include "print/sheet_printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/clock.h"
#include "platform/printer_surface.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/stitch_generator.h"
#include "print_support.h"
#include "support/fake_clock.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

using print_test::makeSlot;
using print_test::pdfPages;
using print_test::run;

// A grey page rendered by pdftoppm: width, height and one byte per pixel.
struct GreyPage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  bool dark(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] < 128; }
};

GreyPage renderPage(const std::filesystem::path& pdf, int dpi) {
  const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
  run("pdftoppm -gray -r " + std::to_string(dpi) + " -singlefile '" + pdf.string() + "' '" + stem.string() + "'");
  std::ifstream in(stem.string() + ".pgm", std::ios::binary);
  GreyPage page;
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.width >> page.height >> maxValue;
  in.get();
  page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
  return page;
}

// The leftmost and rightmost dark pixel of row y, or -1, -1.
std::pair<int, int> darkRun(const GreyPage& page, int y, int fromX, int toX) {
  int first = -1, last = -1;
  for (int x = fromX; x < toX; ++x) {
    if (!page.dark(x, y)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// The centre of the first cross: the row and column of its dark lines, scanning from the top
// left corner.
std::pair<int, int> firstCrossCentre(const GreyPage& page) {
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width / 4; ++x) {
      if (!page.dark(x, y)) continue;
      // The top of the vertical stroke: its centre lies a quarter inch lower.
      return {x, y};
    }
  }
  return {-1, -1};
}

class SheetPrintingTest : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    setProgramPrinter(std::make_unique<PrinterSurface>(folder_ / "sheet.pdf"));
    savedOrientation = 1;
    savedColorMode = 2;
    outputExtents = {0, 0, 14, 9.5, 14, 9.5};
    resetPrintArea();
    layoutSheets(true);
    patternCount = 0;
    stitchOutSlot = 2;
    makeSlot(2, {{1, 2, 2, 2}, {7.5, 5, 9.5, 5}, {-1, 3, 9, 3}});
    showStitchesTicked = true;
    sheetCaption = "Feathers";
    sheetsNamePatterns = false;
    map_.Cls();
    map_.FilledBox(10, 10, 190, 90, 0);
    printPreview = &map_;
  }
  void TearDown() override {
    printPreview = nullptr;
    setProgramPrinter(nullptr);
    FakeClockTest::TearDown();
  }

  TempFolder folder_;
  Picture map_{200, 100};
};

TEST_F(SheetPrintingTest, ARunToAFileIsOnePdfWithTheMapAndSheetsInOrderAndNoPauses) {
  printMapTicked = true;
  ASSERT_EQ(sheetLayout.sheetCount, 2);
  PrinterSurface& printer = programPrinter();
  printer.startRecording();
  std::vector<std::pair<int, int>> progress;
  printPageStarting = [&](std::int32_t page, std::int32_t pages) { progress.emplace_back(page, pages); };
  const std::int64_t start = tickCount();

  EXPECT_TRUE(printSheets());
  printPageStarting = nullptr;

  EXPECT_EQ(tickCount() - start, 0);
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(printer.documentsSent(), 1);
  EXPECT_EQ(printer.pagesEnded(), 3);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "sheet-2.pdf"));

  // The lines of each page, between its EndDoc calls.
  std::vector<std::vector<std::vector<double>>> jobs(1);
  for (const DrawCall& call : printer.recordedCalls()) {
    if (call.op == "EndDoc") jobs.emplace_back();
    if (call.op == "Line") jobs.back().push_back(call.args);
  }
  ASSERT_GE(jobs.size(), 3u);
  EXPECT_TRUE(jobs[0].empty());  // the map is a picture
  const std::vector<double> stitch1 = {1.5, 2.5, 2.5, 2.5};
  const std::vector<double> oneEndOn = {8, 5.5, 10, 5.5};
  const std::vector<double> bothOff = {-0.5, 3.5, 9.5, 3.5};
  ASSERT_EQ(jobs[1].size(), 10u);  // four crosses, then the stitches with an end on the page
  EXPECT_EQ(jobs[1][8], stitch1);
  EXPECT_EQ(jobs[1][9], oneEndOn);
  EXPECT_EQ(jobs[1][0], (std::vector<double>{0.25, 0.5, 0.75, 0.5}));
  EXPECT_EQ(jobs[1][7], (std::vector<double>{7.5, 9.75, 7.5, 10.25}));
  ASSERT_EQ(jobs[2].size(), 10u);
  EXPECT_EQ(jobs[2][9], (std::vector<double>{-7.5, 3.5, 2.5, 3.5}));
  for (const auto& line : jobs[1]) EXPECT_NE(line, bothOff);

  const std::vector<std::string> pages = pdfPages(folder_ / "sheet.pdf");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].find("Quilt Map Layout:"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("Sheet 1: Feathers"), std::string::npos) << pages[1];
  EXPECT_NE(pages[2].find("Sheet 2: Feathers"), std::string::npos) << pages[2];
}

TEST_F(SheetPrintingTest, EachSheetNamesThePatternsOnItsTile) {
  // Tiles of 7 in: sheet 1 from x 0, sheet 2 from x 7. The stitched file plays no part.
  makeSlot(1, {{1, 1, 2, 1}});                 // sheet 1
  makeSlot(2, {{6, 9, 8, 9}});                 // its line crosses into sheet 2
  makeSlot(3, {{8, 1, 9, 1}});                 // sheet 2, but not selected
  makeSlot(4, {{7.5, 2, 8, 2}});               // sheet 2, the same pattern as slot 1
  makeSlot(5, {{5, -2, 9, 12}});               // bounds over both tiles, its line crosses both
  patternCount = 5;
  patternSlot(3).selectFLAG = 0;
  const char* const names[] = {"Leaf.tpf", "Loops.tpf", "Star.tpf", "Leaf.tpf", "Meander.tpf"};
  for (std::int32_t slot = 1; slot <= 5; ++slot) setSlotPatternName(slot, names[slot - 1]);
  sheetsNamePatterns = true;
  EXPECT_EQ(sheetCaptionOf(1), "Leaf.tpf, Loops.tpf, Meander.tpf");
  EXPECT_EQ(sheetCaptionOf(2), "Loops.tpf, Leaf.tpf, Meander.tpf");
  makeSlot(5, {{5, -2, 6, -1}, {15, 9, 16, 12}});  // the box spans sheet 2, the lines miss it
  patternSlot(1).selectFLAG = 0;
  EXPECT_EQ(sheetCaptionOf(2), "Loops.tpf, Leaf.tpf");
  sheetsNamePatterns = false;
  EXPECT_EQ(sheetCaptionOf(2), "Feathers");
}

TEST_F(SheetPrintingTest, RenderedSheetShowsCrossesAtTheTileCornersAndStitchesFullSize) {
  printMapTicked = false;
  sheetRange = {1, 1, 2};
  ASSERT_TRUE(printSheets());
  const int dpi = 100;
  const GreyPage page = renderPage(folder_ / "sheet.pdf", dpi);
  ASSERT_EQ(page.width, 850);
  ASSERT_EQ(page.height, 1100);

  const auto [crossX, crossTop] = firstCrossCentre(page);
  ASSERT_GE(crossX, 0);
  const int crossY = crossTop + dpi / 4;
  // The other three corners of the 7 x 9.5 in tile.
  for (const auto& [dx, dy] : {std::pair{7 * dpi, 0}, std::pair{0, 950}, std::pair{7 * dpi, 950}}) {
    const auto [left, right] = darkRun(page, crossY + dy, crossX + dx - dpi / 2, crossX + dx + dpi / 2);
    EXPECT_NEAR(left, crossX + dx - dpi / 4, 1) << dx << ", " << dy;
    EXPECT_NEAR(right, crossX + dx + dpi / 4, 1) << dx << ", " << dy;
  }
  // The 1-inch stitch from (1, 2) in the quilt lies 1 in right of and 2 in below the first cross.
  const auto [left, right] = darkRun(page, crossY + 2 * dpi, crossX + dpi / 2, crossX + 3 * dpi);
  EXPECT_NEAR(left, crossX + dpi, 1);
  EXPECT_NEAR(right - left + 1, dpi, 1);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A print to a file whose folder runs out of room part way leaves the file that was there (or
// none), no part of the new one, and a message that names the file and the reason; with room the
// same printer then writes the file whole.
TEST_F(SheetPrintingTest, ARunToAFileThatRunsOutOfRoomKeepsTheOldFileAndSaysWhy) {
  printMapTicked = true;
  const std::filesystem::path pdf = folder_ / "sheet.pdf";
  const std::string oldPdf = "%PDF-1.4 an earlier print" + std::string(2975, '.');
  constexpr rlim_t kRoom = 4096;  // less than the run's file, more than the old one
  for (const bool fileBefore : {true, false}) {
    SCOPED_TRACE(fileBefore ? "a file there before" : "no file there before");
    std::filesystem::remove(pdf);
    if (fileBefore) folder_.write("sheet.pdf", oldPdf);
    const std::vector<std::string> namesBefore = namesIn(folder_.path());
    dialogs().expectWarning("Exit Print");
    bool printed = true;
    {
      const FileSizeLimit full(kRoom);
      printed = printSheets();
    }
    EXPECT_FALSE(printed);
    ASSERT_FALSE(dialogs().asked().empty());
    const std::string& told = dialogs().asked().back().prompt;
    EXPECT_EQ(told.rfind("Print failure, check printer settings..", 0), 0u) << told;
    EXPECT_NE(told.find(pdf.string() + ": File too large"), std::string::npos) << told;
    dialogs().verifyAndReset();
    if (fileBefore) {
      EXPECT_EQ(readWholeFileForTest(pdf), oldPdf);
    }
    EXPECT_EQ(namesIn(folder_.path()), namesBefore) << "nothing half-written is left";

    ASSERT_TRUE(printSheets());
    EXPECT_GT(std::filesystem::file_size(pdf), kRoom);
    EXPECT_EQ(pdfPages(pdf).size(), 3u);
  }
}

}  // namespace
}  // namespace farnolia
