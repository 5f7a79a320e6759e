// The CSV stitch-file reader of the import window.

#include "fuzz/harnesses/stitch_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  farnolia::fuzz::checkStitchRead("CSV", data, size);
  return 0;
}
