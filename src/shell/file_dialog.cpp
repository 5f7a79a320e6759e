/*
 * Turns a request for a file name into one dialog and one answer text. The getters differ in
 * filter, title, start folder and whether that folder follows the user's choice; they hand these
 * to ask, which stores them in the object's fields, where showFileDialog reads them.
 * fileDialogInit has to run first, because the start folders are empty until then. For
 * user-defined formats askGeneral builds the filter from an entry found in one of two registry
 * files. The fields describe one dialog at a time, so each call overwrites what the one before it
 * left.
 */
#include "shell/file_dialog.h"

#include "common/number_text.h"
#include "documents/number_scrambler.h"
#include "documents/tagged_text.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace farnolia {

FileDialog fileDialog;

namespace {

const std::string kPatternFilter = "Torvane Pattern File (*.tpf)|*.tpf";
const std::string kQuiltFilter = "Farnolia QuiltFile (*.qlt)|*.qlt";
const std::string kMirrorFilter = "Torvane Mirror File (*.tmf)|*.tmf";
const std::string kMirrorSaveFilter = "Mirror File (*.tmf)|*.tmf";
const std::string kOpen = "Open";
const std::string kSave = "Save";

// The inner addBackslash joins the name to the program folder, the outer one ends the result with
// a separator, so a file name can be appended directly: "C:/Farn" and "Quilts" give
// "C:/Farn/Quilts/".
std::string workFolder(const std::string& name) {
  return addBackslash(addBackslash(programFolder().string()) + name);
}

std::string auxFile(const std::string& name) {
  return addBackslash(programFolder().string()) + "supt/auxfiles/" + name;
}

// The text of a format list of the auxiliary files, first written with the given text when it
// is missing; nothing when it cannot be written or read.
std::optional<std::string> readFormatList(const std::string& name,
                                          const std::string& textWhenMissing) {
  const std::string path = auxFile(name);
  try {
    if (!fileExists(path)) {
      // The result of creating the folder is ignored because a folder that is still missing makes
      // writeTextFile throw, and the catch below turns that into "nothing".
      std::error_code ignored;
      std::filesystem::create_directories(nativePath(folderOf(path)), ignored);
      writeTextFile(path, textWhenMissing);
    }
    // A list just created is read back from disk too, so the caller gets the same form in both
    // cases, with CR LF after each line.
    return readTextFile(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string emptyFormatRegistry() {
  const xmlClass xml;
  return xml.getXMLHeader() + xml.add(xml.add("0", "QTY"), "ROOT");
}

// Running this again puts the four folders back to their start values and loses those remembered
// from earlier dialogs.
void FileDialog::fileDialogInit() {
  patternFolder = workFolder("Patterns");
  importFolder = workFolder("Patterns");
  exportFolder = workFolder("Patterns");
  quiltFolder = workFolder("Quilts");
}

std::string FileDialog::showFileDialog() {
  // A filter must begin with its description. The import and export filters come from outside this
  // class, and one such as "|Text|*.txt" becomes "Text|*.txt" here.
  if (!filter.empty() && filter.front() == '|') filter.erase(0, 1);
  std::string chosen;
  try {
    const FileDialogRequest request{title, initialFolder, filter, defaultName};
    // Any mode other than "Save" opens the open dialog.
    chosen = mode == kSave ? saveFileDialog(request) : openFileDialog(request);
  } catch (const std::exception&) {
    // A dialog that fails is answered like a cancelled one, so callers need to handle a single
    // case and no exception from the dialog reaches them.
    chosen.clear();
  }
  return chosen.empty() ? dialogCancelAnswer : chosen;
}

// The folder and rememberedFolder usually refer to the same string. That works because the start
// folder is copied into initialFolder before the dialog runs and the remembered one is written
// after it. A null rememberedFolder means that the choice leaves the remembered folders alone.
std::string FileDialog::ask(const std::string& folder, const std::string& dialogFilter,
                            const std::string& dialogTitle, const std::string& dialogMode,
                            const std::string& proposedName, std::string* rememberedFolder) {
  initialFolder = folder;
  filter = dialogFilter;
  title = dialogTitle;
  mode = dialogMode;
  defaultName = proposedName;
  const std::string result = showFileDialog();
  // Without the test for the cancel answer, folderOf would return "CANCEL" itself, as it holds no
  // separator, and the next dialog would start in a folder of that name.
  if (rememberedFolder != nullptr && result != dialogCancelAnswer) {
    *rememberedFolder = folderOf(result);
  }
  return result;
}

std::string FileDialog::getSavePatternName(const std::string& name) {
  return ask(patternFolder, kPatternFilter, "Save as TPF", kSave, name, &patternFolder);
}

std::string FileDialog::getOpenKtPatternName() {
  return ask(patternFolder, kPatternFilter, "File Open", kOpen, "", &patternFolder);
}

std::string FileDialog::getOpenPatternName() {
  return ask(patternFolder, kPatternFilter, "File Open", kOpen, "", &patternFolder);
}

std::string FileDialog::getSaveQuiltName(const std::string& name) {
  return ask(quiltFolder, kQuiltFilter, "Save Quilt", kSave, name, &quiltFolder);
}

std::string FileDialog::getOpenQuiltName() {
  return ask(quiltFolder, kQuiltFilter, "Read Quilt", kOpen, "", &quiltFolder);
}

std::string FileDialog::getOpenTmfName() {
  // Starts in the Patterns work folder each time, wherever patternFolder has moved to, and does
  // not change it.
  return ask(workFolder("Patterns"), kMirrorFilter, "File Open", kOpen, "", nullptr);
}

std::string FileDialog::getSaveTmfName() {
  return ask(patternFolder, kMirrorSaveFilter, "Save as TMF", kSave, "", nullptr);
}

std::string FileDialog::getOpenImportName() {
  return ask(importFolder, impFilter, "Open Import", kOpen, "", &importFolder);
}

std::string FileDialog::getSaveExportName() {
  return ask(exportFolder, expFilter, "Save Export", kSave, "", &exportFolder);
}

// Passes no remembered folder to ask and updates patternFolder itself once the answer is known not
// to be a cancel. Cancelling gives an empty text here, not "CANCEL" as in the other dialogs.
std::string FileDialog::readPatternThumb() {
  const std::string result =
      ask(patternFolder, patternChooserFilter, "Read Pattern", kOpen, "", nullptr);
  if (checkDialogResult(result) == dialogCancelAnswer) return {};
  patternFolder = folderOf(result);
  const std::string thumbnailEnd = ".bmp";
  // The size test comes first because the subtraction below it would wrap around for a path
  // shorter than ".bmp". The comparison respects case, so "x.tpf.BMP" is returned unchanged.
  const bool isThumbnail = result.size() > thumbnailEnd.size() &&
                           result.compare(result.size() - thumbnailEnd.size(),
                                          thumbnailEnd.size(), thumbnailEnd) == 0;
  // A thumbnail is named after its whole pattern file with ".bmp" added.
  return isThumbnail ? baseNameOf(result) : result;
}

std::string FileDialog::getOpenGeneralName(const std::string& formatName) {
  return askGeneral(formatName, kOpen);
}

std::string FileDialog::getSaveGeneralName(const std::string& formatName) {
  return askGeneral(formatName, kSave);
}

std::string FileDialog::askGeneral(const std::string& formatName, const std::string& dialogMode) {
  std::string entry = findFormatByName(readUserFormatList(), formatName);
  // The user's registry is searched first, so a user format hides a built-in one of the same name.
  if (entry.empty()) entry = findFormatByName(readBuiltInFormatList(), formatName);
  std::string extension = xmlClass().Extract(entry, "FILEEXT");
  // The registry may hold the extension with or without its dot: "txt" and ".txt" both give the
  // filter part "*.txt". The test for an empty text must stay first, since front() may not be
  // called on an empty string.
  if (extension.empty() || extension.front() != '.') extension = "." + extension;
  const std::string formatFilter = formatName + " (*" + extension + ")|*" + extension;
  const std::string dialogTitle =
      (dialogMode == kSave ? "Save File Type: " : "Open File Type: ") + formatName;
  return ask(patternFolder, formatFilter, dialogTitle, dialogMode, "", nullptr);
}

void FileDialog::setPatternFilter(const std::string& option) {
  if (option == "THUMBS") {
    patternChooserFilter = "Pattern Files|*.bmp";
  } else if (option == "NAMES") {
    patternChooserFilter = "Pattern Files|*.tpf";
  } else if (option == "BOTH") {
    patternChooserFilter = "Pattern Files|*.bmp;*.tpf";
  }
}

std::string FileDialog::readUserFormatList() {
  return readFormatList("userPatternTypes.xml", emptyFormatRegistry()).value_or(std::string());
}

std::string FileDialog::readBuiltInFormatList() {
  // Kept scrambled, as one line; a damaged list offers no formats and is left as it is.
  std::optional<std::string> scrambled =
      readFormatList("iePatternTypes.xml", scrambleText(emptyFormatRegistry()));
  if (!scrambled) return {};
  // readTextFile ends each line with CR LF. These characters are not part of the scrambled text
  // and must go before it is unscrambled.
  while (!scrambled->empty() && (scrambled->back() == '\n' || scrambled->back() == '\r')) {
    scrambled->pop_back();
  }
  return unscrambleText(*scrambled).value_or(std::string());
}

// Entries are numbered from 1: with QTY 2 it looks at FORMAT1 and FORMAT2 and returns the first
// whose FMTNAME equals the name exactly, case included. An empty text means not found.
std::string FileDialog::findFormatByName(const std::string& list, const std::string& name) {
  const xmlClass xml;
  const double quantity = leadingNumber(xml.Extract(list, "QTY"));
  // An entry FORMAT<i> cannot be longer than the list, so a larger count finds nothing more.
  const double limit = std::min(quantity, static_cast<double>(list.size()));
  for (long i = 1; i <= limit; ++i) {
    const std::string entry = xml.Extract(list, "FORMAT" + std::to_string(i));
    if (xml.Extract(entry, "FMTNAME") == name) return entry;
  }
  return {};
}

}  // namespace farnolia
