// The update instruction list: read and carried out in a program folder of its own. Nothing
// outside the program folder ever changes; a list refused by the check before the first
// instruction leaves the program folder as it was.

#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/program_folder.h"
#include "shell/update_package.h"

using namespace farnolia;

namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) {
  fuzz::writeInput(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The program folder holds a package with three files and two files of its own; beside it
// lies a folder the package must never reach. Links into that folder, in the package and in
// the program folder, give the fuzzer a way out to find if the instructions follow links.
void setBaselineFolders(const fs::path& home, const fs::path& outside) {
  fs::remove_all(home);
  put(home / "newUpdates" / "a.txt", "package a");
  put(home / "newUpdates" / "sub" / "b.txt", "package b");
  put(home / "newUpdates" / "supt" / "auxfiles" / "Version.xml", "<VERSION>9</VERSION>");
  put(home / "supt" / "auxfiles" / "Version.xml", "<VERSION>1</VERSION>");
  put(home / "kept.txt", "kept");
  if (!fs::exists(outside)) {
    put(outside / "outside.txt", "outside");
    put(outside / "sub" / "deeper.txt", "deeper");
  }
  fs::create_directory_symlink(outside, home / "newUpdates" / "linked");
  fs::create_symlink(outside / "outside.txt", home / "newUpdates" / "linked.txt");
  fs::create_directory_symlink(outside / "sub", home / "supt" / "linked");
  fs::create_symlink(outside / "outside.txt", home / "linked.txt");
  fs::current_path(home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  const fuzz::KeepWorkingFolder keep;
  const fs::path home = programFolder();
  const fs::path outside = fuzz::scratchFolder() / "outside";
  setBaselineFolders(home, outside);
  const std::string outsideBefore = fuzz::folderState(outside);
  fuzz::writeInput(home / "newUpdates" / "instructionList.txt", data, size);
  const std::string homeWithList = fuzz::folderState(home);
  if (readInstructionList()) {
    std::string error;
    // A refusal by the check names the line it refused; a failure while carrying out does not.
    if (!runInstructionList(&error) && error.rfind("Line ", 0) == 0) {
      fuzz::requireUnchanged("the program folder", homeWithList, fuzz::folderState(home));
    }
  }
  fuzz::requireUnchanged("a folder outside the program folder", outsideBefore,
                         fuzz::folderState(outside));
  return 0;
}
