// The mailbox's binary segment record file: any file reads without a fault, record by record
// until no whole record is left, never more records than its bytes hold.

#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_support.h"
#include "pattern/segment.h"
#include "shell/mail_box.h"

using namespace farnolia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const auto path = fuzz::writeInput(fuzz::scratchFolder() / "records.bin", data, size);
  MailBox coder;
  if (!coder.openMailFile(path, false)) std::abort();
  const bool scaled = coder.readMultiplier() != 0;
  std::size_t records = 0;
  Segment segment;
  while (coder.readBytesToSeg(segment).empty()) ++records;
  coder.closeMailFile();
  if (records > (size - (scaled ? 4 : 0)) / kMailRecordSize) {
    std::fprintf(stderr, "mail records: %zu records from %zu bytes\n", records, size);
    std::abort();
  }
  return 0;
}
