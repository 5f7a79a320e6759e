// The mirror file reader (.tmf), through the pattern editor's Open Mirror: a refused file
// leaves the mirror lines and the pattern as they were.

#include "documents/pattern_file.h"
#include "fuzz/harnesses/baseline_pattern.h"
#include "fuzz/support/fuzz_support.h"

using namespace farnolia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::setBaselinePattern();
  fuzz::answerOpenDialogWith(
      fuzz::writeInput(fuzz::scratchFolder() / "input.tmf", data, size));
  const std::string before = fuzz::patternState();
  if (!openMirrorFile()) {
    fuzz::requireUnchanged("the mirror lines or the pattern", before, fuzz::patternState());
  }
  return 0;
}
