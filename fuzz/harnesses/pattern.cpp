// The pattern file reader (.tpf): a refused file leaves the pattern as it was.

#include "documents/pattern_file.h"
#include "fuzz/harnesses/baseline_pattern.h"
#include "fuzz/support/fuzz_support.h"

using namespace farnolia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::setBaselinePattern();
  const std::string path = fuzz::writeInput(fuzz::scratchFolder() / "input.tpf", data, size);
  const std::string before = fuzz::patternState();
  if (readPatternFile(path) == 0) {
    fuzz::requireUnchanged("the pattern", before, fuzz::patternState());
  }
  return 0;
}
