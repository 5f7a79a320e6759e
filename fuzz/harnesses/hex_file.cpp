// The firmware hex-file check: any bytes either give records that are each well formed, hold
// data and end with the end record, or are refused with a reason and leave the file as it was.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machinelink/firmware_update.h"

using namespace farnolia;

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "hex file: %s\n", what);
  std::abort();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An independent reading of one record: its bytes add up to 0 and its count fits.
bool wellFormed(const std::string& line) {
  if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    if (hexValue(line[i]) < 0 || hexValue(line[i + 1]) < 0) return false;
    sum += static_cast<unsigned>(16 * hexValue(line[i]) + hexValue(line[i + 1]));
  }
  const std::size_t count = static_cast<std::size_t>(16 * hexValue(line[1]) + hexValue(line[2]));
  return sum % 256 == 0 && 2 * count + 11 == line.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HexFile file;
  file.records = {"kept"};
  std::string error;
  if (!checkHexFile(bytes, boardMemoryBytes, file, error)) {
    if (error.empty()) fail("refused without a reason");
    if (file.records != std::vector<std::string>{"kept"}) fail("a refused file changed the records");
    return 0;
  }
  if (file.records.empty()) fail("accepted without records");
  if (file.fileLines < static_cast<std::int32_t>(file.records.size())) {
    fail("fewer lines counted than records");
  }
  for (const std::string& line : file.records) {
    if (!wellFormed(line)) fail("accepted a malformed record");
  }
  if (file.records.back().substr(7, 2) != "01") fail("accepted a file that does not end its records");
  // A data record with at least one byte: type 00 and a count above 0.
  const auto holdsData = [](const std::string& line) {
    return line.substr(7, 2) == "00" && line.substr(1, 2) != "00";
  };
  if (std::none_of(file.records.begin(), file.records.end(), holdsData)) {
    fail("accepted a file without data");
  }
  return 0;
}
