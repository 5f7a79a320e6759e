// What the boards send back: any run of bytes splits into 17-byte reply records with two
// 7-character fields, a short run is no record, a key is one key bit or none, and the texts
// taken from the fields (tension, date, time) never fault.

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "machinelink/wire_format.h"

using namespace farnolia;

namespace {

[[noreturn]] void fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "reply records: %s (%zu bytes)\n", what, size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (std::size_t at = 0; at < size; at += kReplyRecordLength) {
    const auto record = decodeReplyRecord(bytes.subspan(at));
    if (size - at < kReplyRecordLength) {
      if (record) fail("a short run read as a record", size);
      break;
    }
    if (!record) fail("a whole record refused", size);
    if (record->fieldA.size() != 7 || record->fieldB.size() != 7) fail("a field not 7 long", size);
    if (tensionFromReply(record->fieldA).size() != 4) fail("a tension text not 4 long", size);
    (void)dateFromField(record->fieldA, "20");
    (void)timeFromField(record->fieldB);
  }
  const std::uint8_t key = decodeKeyMessage(bytes);
  if (key != 0 && !std::has_single_bit(key)) fail("a key of more than one bit", size);
  if (key != 0 && size >= kReplyRecordLength) fail("a record read as a key", size);
  return 0;
}
