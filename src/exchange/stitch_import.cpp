/*
 * Brings a stitch file of another system into the import/export window as its pattern.
 * importStitchFile drives the steps: ask for the file, read it into a StitchFileRead, report what
 * the reader refused or noticed, then load the rows into flatLines and have the preview stitched.
 * TPF is read as one block of bytes, the other formats line by line with a progress bar. The
 * window's state is saved before the rows are replaced and put back if the preview can't be built,
 * so a failed import leaves the old pattern standing. stitchFilePath carries the chosen path
 * between the steps and tells a cancelled choice from a failed read.
 */
#include "exchange/stitch_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/text_file.h"
#include "documents/copyright_notes.h"
#include "documents/file_access.h"
#include "documents/pattern_choosing.h"
#include "exchange/import_export.h"
#include "exchange/stitch_readers.h"
#include "pattern/flat_line_utils.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

std::string stitchFilePath;

namespace {

struct ImportFormat {
  const char* name;
  const char* description;
  // Held without a dot; importFilterOf adds it.
  const char* extension;
};

// The import dialog's filter of each format (TPF uses the pattern chooser).
constexpr ImportFormat kImportFormats[] = {
    {"PKF", "|Pellwick Stitch File", "pkf"},    {"XY", "X-Y Plot File", "xyf"},
    {"CSV", "Comma Space Delimited File", "csv"}, {"TXT", "LVQ Text File", "txt"},
    {"TAP", "TAP File", "tap"},                 {"CMD", "CMD File", "cmd"},
    {"QDATA", "QDATA File", "qdata"},           {"DXF", "DXF File", "dxf"},
    {"QLI", "|.qli Stitch File", "qli"},
};

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run.
const ImportFormat* findImportFormat(const std::string& name) {
  for (const ImportFormat& format : kImportFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

bool isImportFormatName(const std::string& name) {
  // TPF has no row in the table, so it is tested by itself.
  return name == "TPF" || findImportFormat(name) != nullptr;
}

std::string lowerCase(std::string text) {
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative; hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Shows how much of the file is read once reading has taken half a second: the window's
// progress bar moves, its controls are off and its windows are repainted meanwhile.
class ReadProgress {
 public:
  // The callback holds this object's address, which is why copying is forbidden and the destructor
  // takes the callback off again.
  ReadProgress(ImportExportView& view, TextLineSource& lines)
      : view_(view), lines_(lines), start_(tickCount()) {
    lines.onBlockRead([this] { blockRead(); });
  }
  ~ReadProgress() {
    lines_.onBlockRead(nullptr);
    // A quick read never touched the bar or the controls, so there is nothing to undo.
    if (!shown_) return;
    view_.setProgress(0);
    view_.setControlsEnabled(true);
    impExp.importing = false;
  }
  ReadProgress(const ReadProgress&) = delete;
  ReadProgress& operator=(const ReadProgress&) = delete;

 private:
  static constexpr std::int64_t kQuietMs = 500;
  static constexpr std::int64_t kStepMs = 100;
  static constexpr int kBarSteps = 10;  // the window's bar runs from 0 to 10

  void blockRead() {
    const std::int64_t now = tickCount();
    // With a start at 1000 ms, a block at 1400 shows nothing, one at 1500 shows the bar, and the
    // next update waits until 1600.
    if (now - start_ < kQuietMs || now - lastShown_ < kStepMs) return;
    if (!shown_) {
      shown_ = true;
      impExp.importing = true;
      // The controls go off before the first pumpEvents, so that no click handled there can reach
      // them while the file is still being read.
      view_.setControlsEnabled(false);
    }
    // At least 1, so an empty file can't cause a division by zero.
    const std::uint64_t total = std::max<std::uint64_t>(lines_.totalBytes(), 1);
    // Whole steps, rounded down and capped at 10: 3,000 of 8,000 bytes give 30,000 / 8,000 = 3.
    view_.setProgress(static_cast<int>(
        std::min<std::uint64_t>(lines_.bytesConsumed() * kBarSteps / total, kBarSteps)));
    lastShown_ = now;
    pumpEvents();
  }

  ImportExportView& view_;
  TextLineSource& lines_;
  std::int64_t start_;
  std::int64_t lastShown_ = 0;
  bool shown_ = false;
};

// What an import replaces, kept until the new pattern stands on the preview and put back when
// it does not (when it stitches to more than the stitch table holds, say).
class PreviewSnapshot {
 public:
  // Must be built before anything is replaced, and with the window open, since view() is
  // dereferenced unchecked.
  PreviewSnapshot()
      : rowCount_(flatLineCount),
        dropped_(flatLinesDropped),
        notes_(copyrightText),
        a_(copyOf("a")),
        b_(copyOf("b")),
        stitches_(copyOf("stitches")),
        aspectRatio_(impExp.aspectRatio),
        heightEdited_(impExp.heightEdited),
        widthEdited_(impExp.widthEdited),
        noPatternLoaded_(impExp.noPatternLoaded),
        homeView_(impExp.homeView) {
    rows_.reserve(static_cast<std::size_t>(std::max(rowCount_, 0)));
    // Rows count from 1 and the vector from 0, so row r is kept at r - 1; restore uses the same
    // shift.
    for (std::int32_t r = 1; r <= rowCount_; ++r) rows_.push_back(flatLines(r));
    ImportExportView& view = *impExp.view();
    for (const ImpExpBox box : kBoxes) boxes_.push_back(view.boxText(box));
    caption_ = view.caption();
  }

  void restore() {
    // Runs while flatLineCount still holds the count of the failed import, which tells how many
    // rows are left over behind the old ones.
    clearFlatRows(rowCount_, flatLineCount);
    for (std::int32_t r = 1; r <= rowCount_; ++r) {
      flatLines(r) = rows_[static_cast<std::size_t>(r - 1)];
    }
    flatLineCount = rowCount_;
    flatLinesDropped = dropped_;
    copyrightText = notes_;
    putBack("a", a_);
    putBack("b", b_);
    putBack("stitches", stitches_);
    impExp.aspectRatio = aspectRatio_;
    impExp.heightEdited = heightEdited_;
    impExp.widthEdited = widthEdited_;
    impExp.noPatternLoaded = noPatternLoaded_;
    impExp.homeView = homeView_;
    ImportExportView& view = *impExp.view();
    // Box k gets text k back; this pairing holds because the constructor walks kBoxes in the same
    // order.
    for (std::size_t k = 0; k < std::size(kBoxes); ++k) view.setBoxText(kBoxes[k], boxes_[k]);
    view.setCaption(caption_);
    view.showNoPatternFrame(noPatternLoaded_);
    // Comes last, so that the drawing sees the restored arrays and settings.
    impExp.redrawWithOverlays();
  }

 private:
  struct ArrayCopy {
    std::vector<singleSegment> entries;  // 0 .. count
    std::int32_t count = 0;
    sectionInfo sections;
  };
  static constexpr ImpExpBox kBoxes[] = {ImpExpBox::Height, ImpExpBox::Width,
                                         ImpExpBox::StitchesPerInch};

  static ArrayCopy copyOf(const char* name) {
    const plotArray& array = *thePlotObject.findArray(name);
    ArrayCopy copy;
    // The count is held to the last index, so the copy can't read past the array. Entry 0 is taken
    // along: a count of 3 copies four entries.
    copy.count = std::min(array.count, array.lastIndex());
    for (std::int32_t i = 0; i <= copy.count; ++i) copy.entries.push_back(array.entry(i));
    copy.sections = array.sections;
    return copy;
  }

  static void putBack(const char* name, const ArrayCopy& copy) {
    plotArray& array = *thePlotObject.findArray(name);
    // Grows the array only if it has become too small; the second bound of the loop covers an
    // array that can't be resized.
    if (array.lastIndex() < copy.count && array.resizable()) array.resize(copy.count);
    for (std::int32_t i = 0; i <= copy.count && i <= array.lastIndex(); ++i) {
      array.entry(i) = copy.entries[static_cast<std::size_t>(i)];
    }
    array.count = copy.count;
    array.sections = copy.sections;
  }

  std::vector<FlatLine> rows_;
  std::int32_t rowCount_;
  bool dropped_;
  std::string notes_;
  ArrayCopy a_, b_, stitches_;
  double aspectRatio_;
  bool heightEdited_, widthEdited_, noPatternLoaded_;
  singleSegment homeView_;
  std::vector<std::string> boxes_;
  std::string caption_;
};

void reportUnreadableFile(const std::string& path, const std::string& error) {
  askUser("Import Failed", "The file " + path + " could not be read: " + error, "OK", "", "");
}

// The chosen file's bytes, or nullopt (with a message when it could not be read).
std::optional<std::string> readChosenFile(const std::string& path, std::size_t limit) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(nativePath(path), failed);
  // A file of exactly the limit still passes. If the size can't be had, the read below is tried
  // anyway and reports its own error. The shift by 20 turns bytes into whole megabytes: 8,388,608
  // gives 8.
  if (!failed && size > limit) {
    askUser("Invalid Pattern",
            "The file " + path + " is larger than " + std::to_string(limit >> 20) +
                " MB; Farnolia imports smaller files.",
            "OK", "", "");
    return std::nullopt;
  }
  std::string bytes, error;
  if (!readFileBytes(nativePath(path), bytes, &error)) {
    reportUnreadableFile(path, error);
    return std::nullopt;
  }
  return bytes;
}

// Asks for the file of the format and reads it; nullopt when nothing was read.
std::optional<StitchFileRead> readImportFile(const std::string& formatName) {
  if (formatName == "TPF") {
    stitchFilePath = choosePatternFileForImport();
    if (stitchFilePath.empty()) return std::nullopt;
  } else {
    fileDialog.impFilter = importFilterOf(formatName);
    stitchFilePath = fileDialog.getOpenImportName();
  }
  if (checkFileAccess(stitchFilePath, 0) != 1 || lowerCase(stitchFilePath) == "cancel") {
    return std::nullopt;
  }
  if (formatName == "TPF") {
    const std::optional<std::string> bytes = readChosenFile(stitchFilePath, kMaxTpfBytes);
    if (!bytes) return std::nullopt;
    return readStitchFileBytes(formatName, *bytes);
  }
  // The other formats are read line by line as they come from the disk.
  TextLineSource lines{nativePath(stitchFilePath)};
  if (lines.failed()) {
    reportUnreadableFile(stitchFilePath, lines.error());
    return std::nullopt;
  }
  // Declared after lines, so it is destroyed first and can still take its callback off the living
  // source. Its destructor also puts the controls back on before the caller shows any message.
  ReadProgress progress(*impExp.view(), lines);
  return readStitchFileLines(formatName, lines);
}

// The read rows become the window's pattern; false, with the window as it was, when they
// cannot be stitched onto the preview.
bool loadImportedRows(StitchFileRead& read) {
  // Taken before the first change; everything below overwrites state that restore would need.
  PreviewSnapshot before;
  const auto count = static_cast<std::int32_t>(read.rows.size());
  // The old flatLineCount is needed here, so the new one is set only after the rows are filled.
  clearFlatRows(count, flatLineCount);
  for (std::int32_t r = 1; r <= count; ++r) {
    const ImportedRow& row = read.rows[static_cast<std::size_t>(r - 1)];
    flatLines(r) = FlatLine{row.x1, row.y1, row.x2, row.y2, 0, 0};
  }
  flatLineCount = count;
  flatLinesDropped = false;
  // Moves the notes out of read; the caller may use only the other fields afterwards.
  copyrightText = std::move(read.notes);
  measureFlatLines();
  ImportExportView* view = impExp.view();
  // Set ahead of the preview call, so an import starts from 12 whatever the box held; the snapshot
  // has the former text.
  view->setBoxText(ImpExpBox::StitchesPerInch, "12");
  if (!impExp.loadImportExportPreview()) {
    before.restore();
    return false;
  }
  const std::string name = fileNameOf(stitchFilePath);
  if (!name.empty() && name != "CANCEL") view->setCaption("Quilt Import/Export - " + name);
  return true;
}

}  // namespace

std::string importFilterOf(const std::string& formatName) {
  const ImportFormat* format = findImportFormat(formatName);
  // An unknown name gives an empty filter, and so does TPF. CSV gives "Comma Space Delimited File
  // (*.csv)|*.csv".
  if (format == nullptr) return {};
  return std::string(format->description) + " (*." + format->extension + ")|*." +
         format->extension;
}

ImportOutcome importStitchFile(const std::string& formatName) {
  // Emptied first, so that a path from an earlier import can't make a cancelled choice look like a
  // chosen file below.
  stitchFilePath.clear();
  if (impExp.view() == nullptr || !isImportFormatName(formatName)) {
    return ImportOutcome::nothingChosen;
  }
  std::optional<StitchFileRead> read = readImportFile(formatName);
  if (!read) {
    // Both cases come back as nullopt; the path tells them apart. An empty one or "cancel" in any
    // case means nothing was chosen, anything else that the file couldn't be had.
    const bool chosen = !stitchFilePath.empty() && lowerCase(stitchFilePath) != "cancel";
    return chosen ? ImportOutcome::notImported : ImportOutcome::nothingChosen;
  }
  // A refusal ends the import before the notice or the rows are looked at, with the present
  // pattern untouched.
  if (read->refused()) {
    askUser(read->errorTitle, read->errorText, "OK", "", "");
    return ImportOutcome::notImported;
  }
  if (!read->noticeTitle.empty()) askUser(read->noticeTitle, read->noticeText, "OK", "", "");
  const std::string theFile = "The file " + fileNameOf(stitchFilePath) + " ";
  if (read->rows.empty()) {
    // The reader's text continues the sentence begun in theFile, so it must start like "holds no
    // stitches." and end with its own full stop.
    const std::string what =
        read->nothingReadText.empty() ? "holds no stitches." : read->nothingReadText;
    askUser("No Stitches", theFile + what + " Nothing was imported.", "OK", "", "");
    return ImportOutcome::notImported;
  }
  if (!loadImportedRows(*read)) return ImportOutcome::notImported;
  // Told only once the pattern stands on the preview; after a failed load, a note on what was
  // passed over would be pointless.
  if (!read->passedOverTitle.empty()) {
    askUser(read->passedOverTitle, theFile + read->passedOverText, "OK", "", "");
  }
  return ImportOutcome::imported;
}

}  // namespace farnolia
