/*
 * Turns the stitches on the preview into a file of the format chosen by name. exportStitchFile
 * picks the writer; the writers here refill the shared flatLines table from thePlotObject, measure
 * it, ask for a path and hand the rows to a text builder. The copy has to come before the
 * measuring, since extents and builders both read flatLines and flatLineCount. Text goes out in
 * code page 1252, and the listener in stitchFileWritten hears of a path only after its write
 * succeeded. TPF goes its own way, because it has a stitch limit to test before the dialog and a
 * thumbnail to write with the pattern.
 */
#include "exchange/stitch_export.h"

#include <optional>
#include <vector>

#include "common/safe_write.h"
#include "common/text_file.h"
#include "documents/copyright_notes.h"
#include "documents/file_access.h"
#include "documents/pattern_choosing.h"
#include "documents/tagged_text.h"
#include "documents/thumbnails.h"
#include "exchange/export_formats.h"
#include "exchange/v7r_file.h"
#include "pattern/flat_line_utils.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "pattern/helpers.h"
#include "quilt/pattern_points.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

constexpr const char* kTpfFilter = "|Torvane Pattern Format (*.tpf)|*.tpf";
constexpr const char* kPkfFilter = "|Pellwick Stitch File (*.pkf)|*.pkf";
constexpr const char* kDxfFilter = "|DXF Drawing File (*.dxf)|*.dxf";
constexpr const char* kExportFailedTitle = "Export Failed";

// Steps every writer begins with: the stitches into flatLines, their extents, the chosen path
// with the format's extension, the access check. nullopt when the user cancelled or refused.
struct PreparedExport {
  std::string path;
  StitchExtents extents;
};

std::optional<PreparedExport> askExportPath(const std::string& extension, const std::string& filter) {
  PreparedExport prepared;
  prepared.extents = extentsOfRows(flatLines, flatLineCount);
  fileDialog.expFilter = filter;
  const std::string chosen = fileDialog.getSaveExportName();
  if (checkDialogResult(chosen) == dialogCancelAnswer) return std::nullopt;
  prepared.path = exportPathWithExtension(chosen, extension);
  if (checkFileAccess(prepared.path, 1) != 1) return std::nullopt;
  return prepared;
}

// The copy must run first; otherwise the extents would describe the rows that stood in flatLines
// before.
std::optional<PreparedExport> prepareExport(const std::string& extension, const std::string& filter) {
  copyStitchesToFlatLines();
  return askExportPath(extension, filter);
}

// Writes the whole file or nothing; a failure is reported with the path.
bool writeExportFile(const std::string& path, std::string text) {
  std::string error;
  if (writeFileSafely(nativePath(path), utf8ToCp1252InPlace(std::move(text)), &error)) {
    tellStitchFileWritten(path);
    return true;
  }
  warnUser(kExportFailedTitle, "The file " + path + " could not be written: " + error);
  return false;
}

std::vector<std::string> splitEntityLines(const std::string& text) {
  // Empty text is answered here with no lines, so the result doesn't hang on how splitTextLines
  // treats it.
  return text.empty() ? std::vector<std::string>{} : splitTextLines(text);
}

}  // namespace

std::function<void(const std::string& path)> stitchFileWritten;

void tellStitchFileWritten(const std::string& path) {
  // Calling an empty std::function throws std::bad_function_call, so an unset listener is passed
  // over.
  if (stitchFileWritten) stitchFileWritten(path);
}

std::optional<std::string> askStitchExportPath(const std::string& extension,
                                               const std::string& filter) {
  // The extents measured on the way are dropped, and no stitches are copied; a caller that needs
  // either must see to it itself.
  const auto prepared = askExportPath(extension, filter);
  if (!prepared) return std::nullopt;
  return prepared->path;
}

void copyStitchesToFlatLines() {
  const std::int32_t n = thePlotObject.getArraySize("stitches").value_or(0);
  // Needs the old flatLineCount to know how far the earlier rows reach, so it stands before
  // exportStitches: going from 300 rows to 120 stitches leaves rows 121 to 300 to clear.
  clearFlatRows(n, flatLineCount);
  thePlotObject.exportStitches(flatLines, flatLineCount);
}

std::string exportPathWithExtension(const std::string& chosen, const std::string& extension) {
  // The extension must bring its own dot, as ".tpf" does.
  return baseNameOf(chosen) + extension;
}

void exportStitchFile(const std::string& formatName) {
  // Tests the rows loaded earlier, not the stitches, which reach flatLines only inside the
  // writers.
  if (flatLineCount == 0) {
    askUser("Request Ignored", "There is no pattern to save/export", "OK", "Cancel", "");
    return;
  }
  setCopyrightDelimiters(formatName);
  if (formatName == "TPF") {
    writeTpfStitchFile();
  } else if (formatName == "PKF") {
    writePkfStitchFile();
  } else if (findTextStitchFormat(formatName)) {
    writeTextStitchFile(formatName);
  } else if (formatName == "DXF") {
    writeDxfStitchFile();
  } else if (formatName == "V7R") {
    writeV7rStitches();
  }
}

void writeTextStitchFile(const std::string& formatName) {
  const TextStitchFormat* format = findTextStitchFormat(formatName);
  // The dispatcher has already looked the name up; this covers a direct call with an unknown one.
  if (!format) return;
  const auto prepared = prepareExport(format->extension, format->filter);
  if (!prepared) return;
  writeExportFile(prepared->path,
                  textStitchFileLines(*format, flatLines, flatLineCount, prepared->extents,
                                      copyrightCommentLineList(format->droppedInNotes)));
}

void writeTpfStitchFile() {
  // Copies and asks in two steps instead of through prepareExport, so the limit is tested on the
  // fresh count before a dialog opens.
  copyStitchesToFlatLines();
  // A pattern holds at most kMaxPatternSegments segments; more would be cut off when read.
  if (flatLineCount > kMaxPatternSegments) {
    warnUser("Save as TPF",
             "The pattern has " + std::to_string(flatLineCount) +
                 " stitches; a pattern file holds at most 49,999. Lower the stitch density or the "
                 "size and save again. Nothing was saved.");
    return;
  }
  const auto prepared = askExportPath(".tpf", kTpfFilter);
  if (prepared) {
    const std::vector<std::string> notes = exchangeNoteLines("");
    std::string joined;
    // CRLF goes between the notes and not after the last one. Without notes the header stays
    // empty, so no HEADER tag is made.
    for (std::size_t i = 0; i < notes.size(); ++i) joined += (i ? "\r\n" : "") + notes[i];
    const std::string header = notes.empty() ? std::string() : makeTag(joined, "HEADER", "inline");
    // A pattern file is written with its thumbnail, as one.
    const std::string bytes = utf8ToCp1252InPlace(
        tpfStitchFileLines(flatLines, flatLineCount, prepared->extents, header));
    if (writePatternFiles(prepared->path, bytes, kExportFailedTitle)) {
      tellStitchFileWritten(prepared->path);
      importResultPath = prepared->path;
    }
  }
  // Reached after a save, a failed write and a cancelled dialog alike; only the return for too
  // many stitches skips it.
  cleanPatternThumbs();
}

void writePkfStitchFile() {
  const auto prepared = prepareExport(".pkf", kPkfFilter);
  if (!prepared) return;
  writeExportFile(prepared->path, pkfStitchFileLines(flatLines, flatLineCount, prepared->extents,
                                                     copyrightCommentLineList("")));
}

void writeDxfStitchFile() {
  const auto prepared = prepareExport(".dxf", kDxfFilter);
  if (!prepared) return;
  const StitchExtents& e = prepared->extents;
  const std::string entities = writeDxfCopyright(e.centreY() - e.minY, e.minX);
  writeExportFile(prepared->path,
                  dxfStitchFileLines(flatLines, flatLineCount, e, splitEntityLines(entities)));
}

}  // namespace farnolia
