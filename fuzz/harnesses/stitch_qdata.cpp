// The QDATA stitch-file reader of the import window.

#include "fuzz/harnesses/stitch_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  farnolia::fuzz::checkStitchRead("QDATA", data, size);
  return 0;
}
