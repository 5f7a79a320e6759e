// The pattern-with-header reader (.tpx): a refused file leaves the pattern and the header text
// as they were, whether the file was not valid or its header was declined.

#include "documents/pattern_header.h"
#include "documents/tpx_file.h"
#include "fuzz/harnesses/baseline_pattern.h"
#include "fuzz/support/fuzz_support.h"

using namespace farnolia;

namespace {

std::string documentState() { return fuzz::patternState() + '\0' + patternHeaderText; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const std::string path = fuzz::writeInput(fuzz::scratchFolder() / "input.tpx", data, size);
  // Once with every header taken, once with the protected ones declined.
  const TpxHeaderCheck checks[] = {
      nullptr, [](const std::string& header) { return !headerIsPasswordProtected(header); }};
  for (const TpxHeaderCheck& check : checks) {
    fuzz::setBaselinePattern();
    patternHeaderText = "kept header";
    const std::string before = documentState();
    if (readTpxFile(path, check) == 0) {
      fuzz::requireUnchanged("the pattern or its header", before, documentState());
    }
  }
  return 0;
}
