#include "documents/undo_snapshots.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/rounding.h"
#include "common/safe_write.h"
#include "common/text_file.h"
#include "documents/document_lines.h"
#include "documents/pattern_file.h"
#include "documents/quilt_file.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "quilt/quilt.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::function<void(int index)> selectQuickLayoutButton;
OptimizeUndoSteps optimizeUndoSteps;

namespace {


constexpr std::int32_t kUndoSlots = 100;

std::string slotPath(std::int32_t slot, const char* extension) {
  return workFolderPath("Undo") + "Undo" + std::to_string(slot) + extension;
}

void reportSnapshotFailure(const std::string& problem) {
  warnUser("Undo", "The undo step could not be stored. " + problem);
}

// One file of a slot with its bytes.
struct SlotFile {
  std::string path;
  std::string bytes;
};

// Writes every file beside its slot file first, then puts them in place together, so that a
// slot never holds a pattern of one state with the mirror lines or the name of another.
bool writeSlotFiles(const std::vector<SlotFile>& files, std::string& error) {
  std::vector<StagedFile> staged;
  for (const SlotFile& file : files) {
    const std::optional<StagedFile> one =
        stageFileBeside(nativePath(file.path), file.bytes, {}, &error);
    if (!one) {
      discardStagedFiles(staged);
      return false;
    }
    staged.push_back(*one);
  }
  return replaceFilesTogether(staged, &error);
}

// A slot's name file holds the name's bytes as they are: the program's own file, read by no one
// else, so that every name comes back whole (the single-byte text files could not hold all).
constexpr std::uint64_t kMaxNameBytes = 4096;

bool readSlotName(std::int32_t slot, std::string& name, std::string& error) {
  return readFileBytes(nativePath(nameUndoPath(slot)), name, kMaxNameBytes, &error);
}

// One record of a snapshot: coordinates as 32-bit floats, the line type whole.
struct SnapshotRecord {
  float v[8] = {};
  std::int32_t linetype = 0;
};

bool readSnapshot(const std::string& path, int valuesPerRecord, std::int32_t mostRecords,
                  std::vector<SnapshotRecord>& records, std::string& error) {
  double countLine = 0;
  // Only the lines the count asks for are read; a file that cannot be opened gives its error.
  TextLineSource lines(nativePath(path));
  if (!readCountLine(lines, countLine, error)) return false;
  if (std::floor(countLine) > mostRecords) {
    error = "It holds more than " + std::to_string(mostRecords) + " records.";
    return false;
  }
  const auto count = static_cast<std::size_t>(std::floor(countLine));
  std::vector<double> values;
  if (!readScrambledValues(lines, count * static_cast<std::size_t>(valuesPerRecord), values,
                           error)) {
    return false;
  }
  records.assign(count, SnapshotRecord{});
  for (std::size_t r = 0; r < count; ++r) {
    const double* record = &values[r * static_cast<std::size_t>(valuesPerRecord)];
    for (int k = 0; k + 1 < valuesPerRecord; ++k) {
      if (!toSingle(record[k], records[r].v[k])) {
        error = "A coordinate is out of range.";
        return false;
      }
    }
    const double linetype = roundHalfEven(record[valuesPerRecord - 1]);
    if (!(std::fabs(linetype) <= 2147483647.0)) {
      error = "A line type is out of range.";
      return false;
    }
    records[r].linetype = static_cast<std::int32_t>(linetype);
  }
  return true;
}

// Reads slot n's pattern, mirror lines and file name over the current layer, the mirror lines
// and the editor's file name; all three files are read before anything changes.
bool restorePatternSnapshot(std::int32_t slot, std::string& error) {
  std::vector<SnapshotRecord> segments;
  std::vector<SnapshotRecord> mirrors;
  std::string name;
  if (!readSnapshot(patternUndoPath(slot), kValuesPerSegment, kMaxPatternSegments, segments,
                    error) ||
      !readSnapshot(mirrorUndoPath(slot), kValuesPerMirror, kMirrorSlots, mirrors, error) ||
      !readSlotName(slot, name, error)) {
    return false;
  }
  editorState.lblPatFileName = name;
  adjustSegmentCount(0);
  adjustSegmentCount(static_cast<std::int32_t>(segments.size()));
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    const SnapshotRecord& from = segments[static_cast<std::size_t>(i)];
    Segment& s = patternSegment(i);
    s.Vx1 = from.v[0], s.Vy1 = from.v[1], s.Vx2 = from.v[2], s.Vy2 = from.v[3];
    s.Hx1 = from.v[4], s.Hy1 = from.v[5], s.Hx2 = from.v[6], s.Hy2 = from.v[7];
    s.linetype = from.linetype;
  }
  mirrorCount = static_cast<std::int32_t>(mirrors.size());
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    const SnapshotRecord& from = mirrors[static_cast<std::size_t>(i)];
    Segment& s = mirrorSegments(i);
    s.Vx1 = from.v[0], s.Vy1 = from.v[1], s.Vx2 = from.v[2], s.Vy2 = from.v[3];
    s.linetype = from.linetype;
  }
  return true;
}

// Restores the slot the ring step gave; when it cannot, the ring goes back to where it was.
bool restoreQuiltSlot(Stacker& ringBefore, std::int32_t slot, const char* title) {
  if (slot == 0) return false;
  if (readQuiltFile(quiltUndoPath(slot), title)) return true;
  quiltUndoStack = ringBefore;
  return false;
}

bool restorePatternSlot(Stacker& ringBefore, std::int32_t slot, const char* title) {
  if (slot == 0) return false;
  std::string error;
  if (restorePatternSnapshot(slot, error)) return true;
  patternUndoStack = ringBefore;
  askUser(title, "The pattern could not be restored. " + error, "", "OK", "");
  return false;
}

}  // namespace

std::string quiltUndoPath(std::int32_t slot) { return slotPath(slot, ".qlt"); }
std::string patternUndoPath(std::int32_t slot) { return slotPath(slot, ".tpf"); }
std::string mirrorUndoPath(std::int32_t slot) { return slotPath(slot, ".tmf"); }
std::string nameUndoPath(std::int32_t slot) { return slotPath(slot, ".name"); }

void initUndoStacks() {
  quiltUndoStack.stackInit(kUndoSlots);
  patternUndoStack.stackInit(kUndoSlots);
}

bool writeQuiltUndo() {
  const Stacker before = quiltUndoStack;
  const std::int32_t slot = quiltUndoStack.Push();
  std::string error;
  if (writeQuiltFile(quiltUndoPath(slot), 1, error)) return true;
  quiltUndoStack = before;
  reportSnapshotFailure(error);
  return false;
}

void undoQuiltStep() {
  Stacker before = quiltUndoStack;
  restoreQuiltSlot(before, quiltUndoStack.Pop(), "Undo");
  if (selectQuickLayoutButton) selectQuickLayoutButton(theQuilt.Rows == 1 ? 0 : 1);
}

void redoQuiltStep() {
  Stacker before = quiltUndoStack;
  restoreQuiltSlot(before, quiltUndoStack.UnPop(), "Redo");
}

bool writePatternUndo() {
  const Stacker before = patternUndoStack;
  const std::int32_t slot = patternUndoStack.Push();
  std::vector<std::string> patternLines;
  std::vector<std::string> mirrorLines;
  std::string error = "A coordinate of the pattern is not a number.";
  try {
    // The pattern's numbers take their seed before the mirror lines take theirs.
    patternLines = patternFileLines(kPatternFormatLine);
    mirrorLines = mirrorFileLines(kMirrorFormatLine);
  } catch (const NumberOverflow&) {
    patternLines.clear();
  }
  if (!patternLines.empty() &&
      writeSlotFiles({{patternUndoPath(slot), textFileBytes(patternLines)},
                      {mirrorUndoPath(slot), textFileBytes(mirrorLines)},
                      {nameUndoPath(slot), editorState.lblPatFileName}},
                     error)) {
    return true;
  }
  patternUndoStack = before;
  reportSnapshotFailure(error);
  return false;
}

bool renameShownPatternUndo() {
  const std::int32_t slot = patternUndoStack.shownSlot();
  if (slot == 0) return true;
  std::string error;
  if (writeSlotFiles({{nameUndoPath(slot), editorState.lblPatFileName}}, error)) return true;
  reportSnapshotFailure(error);
  return false;
}

void undoPatternStep() {
  Stacker before = patternUndoStack;
  if (!restorePatternSlot(before, patternUndoStack.Pop(), "Undo")) return;
  if (editorState.EditMode == emOptimize) {
    if (optimizeUndoSteps.reorderSegmentsBySequence) optimizeUndoSteps.reorderSegmentsBySequence();
    if (optimizeUndoSteps.reflattenPattern) optimizeUndoSteps.reflattenPattern();
    writePatternUndo();
  }
  redrawPattern(kCommonPlotMode);
}

void redoPatternStep() {
  Stacker before = patternUndoStack;
  if (!restorePatternSlot(before, patternUndoStack.UnPop(), "Redo")) return;
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
