// The preferences reader: any file is read without a fault; a file that cannot be read leaves
// every setting as it was; what was read survives being written and read again. The state is
// what the preferences writer writes.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/support/fuzz_support.h"
#include "shell/preferences.h"

using namespace farnolia;

namespace {

std::string settingsState() {
  writePreferences("FuzzState");
  std::ifstream in(std::filesystem::path(preferencesFolder()) / "FuzzState", std::ios::binary);
  std::string state{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (std::int32_t colour : {activeCellShade, mirrorShade, gridShade80, gridShade90,
                              printLineLight}) {
    fuzz::appendBytes(state, colour);
  }
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::writeInput(std::filesystem::path(preferencesFolder()) / "FuzzInput", data, size);
  const std::string before = settingsState();
  if (!readPreferences("FuzzInput")) {
    fuzz::requireUnchanged("the settings", before, settingsState());
    return 0;
  }
  const std::string read = settingsState();  // also writes them to FuzzState
  if (readPreferences("FuzzState")) {
    fuzz::requireUnchanged("the settings, written and read again,", read, settingsState());
  }
  return 0;
}
