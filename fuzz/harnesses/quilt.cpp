// The quilt file reader: a refused file leaves the quilt, the block grid, the tmp folder (and
// every other file of the program folder) and the working folder as they were.
//
// Every input starts from one baseline quilt, set up and fingerprinted once per process: the
// fingerprint covers the whole grid and takes megabytes. An accepted file replaces the quilt;
// the harness then puts back what the reader touches (the quilt, the cells of both quilts and
// the two reserved cells, the tmp folder, the working folder) and checks that the fingerprint is
// the baseline's again, so that a refusal is always compared with the state it started from.
// The window's layout and pictures are left as the accepted file made them: the reader lays
// them out afresh before it draws.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/quilt_file.h"
#include "documents/work_folders.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "support/quilt_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace farnolia;

const char kKeptPattern[] =
    "\"VX PATTERN FORMAT 5.2\"\r\n\"0.25\"\r\n";

// A tmp folder holding only the pattern of block (1, 1); returns that pattern's path.
std::string writeKeptPattern() {
  const fs::path tmp = workFolderPath("tmp");
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  return fuzz::writeInput(tmp / "kept.tpf", reinterpret_cast<const std::uint8_t*>(kKeptPattern),
                          sizeof kKeptPattern - 1);
}

// The files of the program folder and the working folder.
std::string filesState() { return fuzz::folderState(programFolder()); }

struct Baseline {
  Quilt quilt;
  std::vector<Block> cells;  // column by column
  fuzz::QuiltSnapshot snapshot;
  std::string files;
};

const Baseline& baseline() {
  static const Baseline kept = [] {
    makeTestQuilt(3, 2, 4, 4, ReservedQuiltCells::Reset);
    blockGrid(1, 1).Pattern = writeKeptPattern();
    fs::current_path(programFolder());
    Baseline taken{theQuilt, {}, {}, filesState()};
    for (int column = 0; column < kGridCells; ++column) {
      for (int row = 0; row < kGridCells; ++row) taken.cells.push_back(blockGrid(column, row));
    }
    return taken;
  }();
  return kept;
}

void putBackCell(const Baseline& base, int column, int row) {
  blockGrid(column, row) = base.cells[static_cast<std::size_t>(column * kGridCells + row)];
}

// What an accepted file changed: the cells of its quilt and of the baseline's, and the two
// reserved cells that the redraw writes.
void putBaselineBack(const Baseline& base) {
  const int columns = std::clamp<int>(std::max(theQuilt.Columns, base.quilt.Columns), 0, kGridCells);
  const int rows = std::clamp<int>(std::max(theQuilt.Rows, base.quilt.Rows), 0, kGridCells);
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) putBackCell(base, column, row);
  }
  putBackCell(base, kPatternSelectionCol, kPatternSelectionRow);
  putBackCell(base, kClipboardCol, kClipboardRow);
  theQuilt = base.quilt;
  writeKeptPattern();
  fs::current_path(programFolder());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const fuzz::KeepWorkingFolder keep;
  const Baseline& base = baseline();
  const std::string path = fuzz::writeInput(fuzz::scratchFolder() / "input.qlt", data, size);
  fs::current_path(programFolder());
  const bool accepted = readQuiltFile(path, "Open Quilt");
  fuzz::takeShownMessages();
  if (accepted) putBaselineBack(base);
  const char* what = accepted ? "the baseline put back after an accepted file"
                              : "the quilt or the program folder";
  fuzz::requireUnchanged(what, base.snapshot);
  fuzz::requireUnchanged(what, base.files, filesState());
  return 0;
}
