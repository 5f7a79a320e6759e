// The program's own list of exchange formats (supt/auxfiles/iePatternTypes.xml, kept
// scrambled), as the general-format file dialogs read it: any list is read without a fault
// and an existing list is never rewritten.

#include <filesystem>

#include "fuzz/support/fuzz_support.h"
#include "platform/program_folder.h"
#include "shell/file_dialog.h"

using namespace farnolia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const std::filesystem::path auxfiles = programFolder() / "supt" / "auxfiles";
  const std::string empty = emptyFormatRegistry();
  fuzz::writeInput(auxfiles / "userPatternTypes.xml",
                   reinterpret_cast<const std::uint8_t*>(empty.data()), empty.size());
  fuzz::writeInput(auxfiles / "iePatternTypes.xml", data, size);
  const std::string before = fuzz::folderState(auxfiles);
  fuzz::answerOpenDialogWith("");
  fileDialog.getOpenGeneralName("XY");
  fuzz::requireUnchanged("the format lists", before, fuzz::folderState(auxfiles));
  return 0;
}
