#pragma once

// Pattern slots for the print tests, written straight to their stitch files.

#include <string>
#include <vector>

#include "documents/work_folders.h"
#include "print/stitch_files.h"
#include "quilt/render_support.h"
#include "quiltedit/block_reset.h"
#include "shell/preferences.h"
#include "support/temp_folder.h"

namespace farnolia::print_test {

// A quilt of empty 8 in blocks whose held pattern is a level line one inch long; heldBlock
// places it.
inline void makeLineQuilt(int columns, int rows) {
  initWorkFolders();
  render_test::setQuilt(columns, rows, 8, 8);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) clearBlock(c, r);
  }
  wrapFLAG = 0;
  render_test::holdPattern({{-0.5f, 0}, {0.5f, 0}});
}

struct Line {
  double x1, y1, x2, y2;
};

// Slot `slot` with these lines in its file; patternCount grows to hold it.
inline void makeSlot(std::int32_t slot, const std::vector<Line>& lines) {
  initWorkFolders();
  resetPatternSlot(slot);
  PatternExtents& record = patternSlot(slot);
  record.StitchFileName = tmpFilePath("stitches" + std::to_string(slot) + ".stmp");
  record.Reverse = false;
  record.selectFLAG = 1;
  StitchFileWriter file;
  file.open(record.StitchFileName);
  for (const Line& l : lines) {
    file.write(stitchFileLine(l.x1, l.y1, l.x2, l.y2));
    updateSlotExtents(slot, l.x1, l.y1, l.x2, l.y2);
    ++record.Segments;
  }
  file.close();
  if (patternCount < slot) patternCount = slot;
}

inline std::vector<Line> fileLines(const std::string& path) {
  std::vector<Line> lines;
  forEachStitchLine(path, [&](double x1, double y1, double x2, double y2) { lines.push_back({x1, y1, x2, y2}); });
  return lines;
}

inline bool operator==(const Line& a, const Line& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

inline std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")";
}

}  // namespace farnolia::print_test

#include "platform/printer_dialog.h"

#include <cstdio>
#include <filesystem>

namespace farnolia::print_test {

// The standard output of a shell command.
inline std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// The text of each page of a PDF file, read back with pdftotext, every run of blanks and line
// ends as one blank.
inline std::vector<std::string> pdfPages(const std::filesystem::path& pdf) {
  const std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
  std::vector<std::string> pages(1);
  for (const char c : text) {
    std::string& page = pages.back();
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == ' ' || c == '\n' || c == '\r') {
      if (!page.empty() && page.back() != ' ') page += ' ';
    } else {
      page += c;
    }
  }
  pages.pop_back();  // after the last page's form feed
  return pages;
}

// The printer set-up dialog of the tests: answers with the result given and counts its showings.
class ScriptedPrinterDialog : public PrinterDialogBackend {
 public:
  ScriptedPrinterDialog() { setPrinterDialogBackend(this); }
  ~ScriptedPrinterDialog() override { setPrinterDialogBackend(nullptr); }

  PrinterDialogResult answer;
  int shown = 0;

  PrinterDialogResult show(QWidget*, const PrinterSettings& current) override {
    ++shown;
    PrinterDialogResult result = answer;
    if (result.kind == PrinterDialogResult::Kind::Confirmed && result.settings.deviceName.empty()) {
      const int orientation = result.settings.orientation;
      result.settings = current;
      result.settings.orientation = orientation;
    }
    return result;
  }
};

}  // namespace farnolia::print_test
