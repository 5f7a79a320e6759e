// The quilt file reader: a refused file leaves the quilt, the block grid, the tmp folder (and
// every other file of the program folder) and the working folder as they were.

#include <filesystem>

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

void setBaselineQuilt() {
  makeTestQuilt(3, 2, 4, 4, ReservedQuiltCells::Reset);
  const fs::path tmp = workFolderPath("tmp");
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const std::string kept = fuzz::writeInput(tmp / "kept.tpf",
                                            reinterpret_cast<const std::uint8_t*>(kKeptPattern),
                                            sizeof kKeptPattern - 1);
  blockGrid(1, 1).Pattern = kept;
  fs::current_path(programFolder());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const fuzz::KeepWorkingFolder keep;
  setBaselineQuilt();
  const std::string path = fuzz::writeInput(fuzz::scratchFolder() / "input.qlt", data, size);
  const std::string before = fuzz::quiltState() + fuzz::folderState(programFolder());
  if (!readQuiltFile(path, "Open Quilt")) {
    fuzz::requireUnchanged("the quilt or the program folder", before,
                           fuzz::quiltState() + fuzz::folderState(programFolder()));
  }
  return 0;
}
