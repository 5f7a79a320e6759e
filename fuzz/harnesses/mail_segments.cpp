// The mail segment file reader: a refused file leaves the flat line table as it was; an
// accepted one reads no more rows than the file has lines.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_support.h"
#include "pattern/flat_lines.h"
#include "shell/mail_box.h"

using namespace farnolia;

namespace {

// Rows 1 .. rows of the table, the only ones an input of that many lines can reach.
std::string tableState(std::int32_t rows) {
  std::string state;
  for (std::int32_t row = 1; row <= rows; ++row) fuzz::appendBytes(state, flatLines(row));
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::writeInput(mailSegFilePath(), data, size);
  const auto lineBreaks = std::count_if(data, data + size, [](std::uint8_t c) {
    return c == '\n' || c == '\r';
  });
  const auto reachable =
      static_cast<std::int32_t>(std::min<std::ptrdiff_t>(lineBreaks + 2, kFlatLineRows));
  const std::string before = tableState(reachable);
  const std::int32_t rows = mailBox.readMailSegFile(flatLines);
  if (rows == kMailFileRefused) {
    fuzz::requireUnchanged("the flat line table", before, tableState(reachable));
  } else if (rows < 0 || rows > reachable) {
    std::fprintf(stderr, "mail segment reader: %d rows from %d lines\n", rows, reachable);
    std::abort();
  }
  return 0;
}
