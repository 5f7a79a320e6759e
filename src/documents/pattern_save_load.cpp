#include "documents/pattern_save_load.h"

#include <array>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/file_access.h"
#include "documents/pattern_file.h"
#include "documents/pattern_header.h"
#include "documents/tagged_text.h"
#include "documents/thumbnails.h"
#include "documents/tpx_file.h"
#include "documents/undo_snapshots.h"
#include "common/paths.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "pattern/mirror_baking.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "platform/dialogs.h"
#include "quilt/quilt_setup.h"
#include "quiltedit/mouse_selection.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"

namespace farnolia {

int openPatternAsIs = 0;
PatternEditorHooks patternEditorHooks;

namespace {

// A segment as the pattern file holds it.
struct SavedSegment {
  std::array<float, 8> values{};
  std::int32_t linetype = 0;
  bool operator==(const SavedSegment&) const = default;
};

std::vector<SavedSegment> segmentsAsSaved() {
  std::vector<SavedSegment> segments;
  segments.reserve(static_cast<std::size_t>(segmentCount()));
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    const Segment& s = patternSegment(i);
    segments.push_back({{s.Vx1, s.Vy1, s.Vx2, s.Vy2, s.Hx1, s.Hy1, s.Hx2, s.Hy2}, s.linetype});
  }
  return segments;
}

// The pattern as it was when it was last opened or saved.
std::vector<SavedSegment> notedSegments;

constexpr const char* kNewNamePrompt =
    "To prevent overwriting existing copyrights, you must save this under new file name";

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void callHook(const std::function<void()>& hook) {
  if (hook) hook();
}

// The name from the save dialog; a pattern with copyright notes never goes over an existing
// file. Empty when the dialog or the new-name message was cancelled.
std::string chooseSaveName(const std::string& offered) {
  while (true) {
    const std::string chosen = fileDialog.getSavePatternName(offered);
    if (checkDialogResult(chosen) == dialogCancelAnswer) return {};
    if (exportableCopyrightText().empty() || !fileExists(chosen)) return chosen;
    if (showMessageBox(kNewNamePrompt, msgbox::kOkCancel | msgbox::kExclamation,
                       "Save Pattern") != msgbox::kOk) {
      return {};
    }
  }
}

std::vector<std::string> copyrightBlock() {
  const std::string notes = exportableCopyrightText();
  if (notes.empty()) return {};
  return {"", makeTag(notes, "HEADER", "inline")};
}

bool writeChosenKind(const std::string& name, bool isTempPattern) {
  if (extensionIs(nativePath(name), ".tpx")) return writeTpxFile(name);
  return writePatternText(name, isTempPattern ? std::vector<std::string>{} : copyrightBlock());
}

bool passwordGiven(const std::string& header) {
  if (!headerIsPasswordProtected(header)) return true;
  while (patternEditorHooks.askPatternPassword) {
    const std::optional<std::string> typed = patternEditorHooks.askPatternPassword();
    if (!typed) return false;
    if (headerPasswordMatches(header, *typed)) return true;
    askUser("Open Pattern", "The password is not correct.", "", "OK", "");
  }
  askUser("Open Pattern", "This pattern is protected by a password.", "", "OK", "");
  return false;
}

}  // namespace

bool savePattern(std::string& name) {
  bool written = false;
  if (segmentCount() > 0) {
    if (mirrorCount > 0 &&
        askUser("Mirroring Still On!", "Do you wish to save the reflections?", "Yes", "No", "") ==
            "yes") {
      keepReflections();
    }
    const bool isTempPattern = name == tempPatternPath;
    bool mayWrite = true;
    if (!isTempPattern) {
      name = chooseSaveName(name);
      mayWrite = !name.empty();
      // The save dialog does not ask about an existing file: this is the one question.
      mayWrite = mayWrite && checkFileAccess(name, 1) == 1;
    }
    // The pattern and its thumbnail are written as one (writePatternFiles).
    if (mayWrite) written = writeChosenKind(name, isTempPattern);
    if (written) {
      selectedPatternPath = name;
      // The editor names a file only once it holds the pattern.
      if (!isTempPattern) {
        if (patternEditorHooks.showFileName) patternEditorHooks.showFileName(fileNameOf(name));
        notePatternUnchanged();
        // Stepping away from this state and back again shows the name it was saved under.
        renameShownPatternUndo();
      }
    } else {
      selectedPatternPath = activeBlockPatternPath;
    }
  }
  cleanPatternThumbs();
  return written;
}

bool loadPatternFile(const std::string& path) {
  const std::string extension = lowerAscii(extensionOf(path));
  if (extension != "tpf" && extension != "tpx") return false;
  const std::int16_t read =
      extension == "tpf" ? readPatternFile(path) : readTpxFile(path, passwordGiven);
  if (read != 1) return false;
  const bool usersFile = path != tempPatternPath;
  callHook(patternEditorHooks.switchToEditMode);
  if (usersFile && patternEditorHooks.showFileName) {
    patternEditorHooks.showFileName(fileNameOf(path));
  }
  if (openPatternAsIs != 1) callHook(patternEditorHooks.fitPatternToView);
  redrawPattern(kCommonPlotMode);
  if (usersFile) notePatternUnchanged();
  writePatternUndo();
  openPatternAsIs = 0;
  return true;
}

void notePatternUnchanged() { notedSegments = segmentsAsSaved(); }

bool patternChangedSinceNoted() { return segmentsAsSaved() != notedSegments; }

}  // namespace farnolia
