#include "documents/pattern_choosing.h"

#include <cctype>

#include "documents/copyright_notes.h"
#include "documents/file_access.h"
#include "documents/pattern_file.h"
#include "documents/pattern_save_load.h"
#include "documents/thumbnails.h"
#include "patterneditor/window/editor_state.h"
#include "pattern/helpers.h"
#include "platform/dialogs.h"
#include "platform/picture.h"
#include "pattern/segment_store.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_setup.h"
#include "quiltedit/quick_pantograph.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"

namespace farnolia {

// Starts as the cancel answer, so a hand-over asked for before any import loads nothing.
std::string importResultPath = dialogCancelAnswer;

namespace {

// Relative to the program folder, which selectPattern puts in front.
constexpr const char* kTestPattern = "supt/Resources/HeartPantograph.tpf";

bool isBitmapName(const std::string& path) {
  std::string ext = extensionOf(path);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "bmp";
}

// The chooser's answer becomes the selected pattern; the orphan thumbnails are removed. False
// when nothing that stands for a pattern file was chosen.
bool choosePattern() {
  // The answer is stored before it is tested, so selectedPatternPath changes even when the result
  // is false.
  selectedPatternPath = fileDialog.readPatternThumb();
  cleanPatternThumbs();
  if (selectedPatternPath.empty()) return false;
  if (selectedPatternPath.find("thumb.db") != std::string::npos) return false;
  return !isBitmapName(selectedPatternPath);
}

void readForQuilt() {
  // Filling the quilt with a pattern that could not be read would empty its blocks.
  if (readPatternForQuilt(selectedPatternPath)) autoFillQuilt();
}

void loadIntoEditor(const std::string& path) {
  gatherCopyright(path);
  loadPatternFile(path);
}

}  // namespace

std::string selectPattern(const std::string& mode) {
  fileDialog.setPatternFilter(PATTERNFILEOPTIONS);
  if (mode == "Farnolia") {
    if (choosePattern()) readForQuilt();
  } else if (mode == "KTTestMode") {
    selectedPatternPath = addBackslash(programFolder().string()) + kTestPattern;
    readForQuilt();
  } else if (mode == "Lintavo") {
    if (!choosePattern()) return {};
    // With no bottom layer the old notes are dropped first, so gatherCopyright starts from an
    // empty text.
    if (bottomLayerCount == 0) copyrightText.clear();
    loadIntoEditor(selectedPatternPath);
  } else if (mode == "IMPORTTOLINTAVO") {
    if (importResultPath == dialogCancelAnswer) return {};
    loadIntoEditor(importResultPath);
    selectedPatternPath = importResultPath;
  } else if (mode == "import") {
    selectedPatternPath = choosePatternFileForImport();
    if (selectedPatternPath.empty()) return {};
    readPatternFile(selectedPatternPath);
    return selectedPatternPath;
  }
  return {};
}

std::string choosePatternFileForImport() {
  fileDialog.setPatternFilter(PATTERNFILEOPTIONS);
  const std::string chosen = fileDialog.readPatternThumb();
  // Works on a local copy, so selectedPatternPath changes only when the caller assigns the result.
  if (chosen.empty()) return {};
  cleanPatternThumbs();
  if (chosen.find("thumb.db") != std::string::npos || isBitmapName(chosen)) return {};
  return chosen;
}

void loadBackgroundPicture() {
  constexpr std::int16_t backgroundClear = 0;
  constexpr std::int16_t backgroundImage = 2;
  FileDialogRequest request;
  request.title = "Load Background";
  request.filter = "Pictures (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg";
  const std::string name = openFileDialog(request);
  if (checkFileAccess(name, 0) != 1) {
    editorState.BackgroundMode = backgroundClear;
    return;
  }
  // The null test must come first, as loadFile is called through the pointer.
  if (editorState.picTemp == nullptr || !editorState.picTemp->loadFile(name)) {
    askUser("Picture Not Loaded", "The Picture file is not valid.  (It must be .jpeg, .bmp, .gif)",
            "", "OK", "");
    editorState.BackgroundMode = backgroundClear;
    return;
  }
  editorState.BackgroundMode = backgroundImage;
}

}  // namespace farnolia
