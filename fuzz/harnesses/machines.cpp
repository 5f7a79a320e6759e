// The speed profiles of Machines.xml: a refused profile leaves every speed setting as it was.
// Each input is read for every speed mode, for head model 22 and for the first model it names.

#include <algorithm>
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/program_folder.h"
#include "sewing/speed_profile_loader.h"
#include "stitchpath/plot_object.h"

using namespace farnolia;

namespace {

std::string speedState() {
  std::string state;
  const plotObject& p = thePlotObject;
  for (double value : {p.maxSpeed, p.minSpeed, p.rampLengthIn, p.rampLengthOut, p.angleMax,
                       p.angleMin}) {
    fuzz::appendBytes(state, value);
  }
  fuzz::appendBytes(state, p.machVsSewOffsetRampIn);
  fuzz::appendBytes(state, p.machVsSewOffsetRampOut);
  return state;
}

std::string firstModelCode(const std::string& text) {
  const auto at = text.find("<ID_");
  if (at == std::string::npos) return "22";
  const auto end = text.find('>', at);
  return text.substr(at + 4, std::min<std::size_t>(end - at - 4, 40));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::writeInput(programFolder() / "supt" / "auxfiles" / "Machines.xml", data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& model : {std::string("22"), firstModelCode(text)}) {
    for (const char* mode : {"Fast", "Med", "Slow", "Any"}) {
      const std::string before = speedState();
      if (!loadMachineSpeedProfile(mode, model).ok()) {
        fuzz::requireUnchanged("the speed settings", before, speedState());
      }
    }
  }
  return 0;
}
