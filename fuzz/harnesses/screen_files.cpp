// Front-panel screen files: any bytes give either a record with a handle in 0..200 or an
// error naming the file and its reason.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frontpanel/screen_files.h"
#include "frontpanel/screen_record.h"

using namespace farnolia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ScreenFileResult result = parseScreenFile(bytes, "screen.txt");
  if (result.record) {
    if (result.handle < 0 || result.handle > 200) {
      std::fprintf(stderr, "screen files: handle %d taken\n", result.handle);
      std::abort();
    }
  } else if (result.error.fileName != "screen.txt" || result.error.reason.empty()) {
    std::fprintf(stderr, "screen files: a refusal without its file or reason\n");
    std::abort();
  }
  return 0;
}
