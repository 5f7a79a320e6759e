#include "exchange/stitch_import.h"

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
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::string stitchFilePath;

namespace {

struct ImportFormat {
  const char* name;
  const char* description;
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

const ImportFormat* findImportFormat(const std::string& name) {
  for (const ImportFormat& format : kImportFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

bool isImportFormatName(const std::string& name) {
  return name == "TPF" || findImportFormat(name) != nullptr;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void reportUnreadableFile(const std::string& path, const std::string& error) {
  askUser("Import Failed", "The file " + path + " could not be read: " + error, "OK", "", "");
}

// The chosen file's bytes, or nullopt (with a message when it could not be read).
std::optional<std::string> readChosenFile(const std::string& path, std::size_t limit) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(nativePath(path), failed);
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
  return readStitchFileLines(formatName, lines);
}

// The read rows become the window's pattern.
void loadImportedRows(StitchFileRead& read) {
  const auto count = static_cast<std::int32_t>(read.rows.size());
  clearFlatRows(count, flatLineCount);
  for (std::int32_t r = 1; r <= count; ++r) {
    const ImportedRow& row = read.rows[static_cast<std::size_t>(r - 1)];
    flatLines(r) = FlatLine{row.x1, row.y1, row.x2, row.y2, 0, 0};
  }
  flatLineCount = count;
  flatLinesDropped = false;
  copyrightText = std::move(read.notes);
  measureFlatLines();
  ImportExportView* view = impExp.view();
  view->setBoxText(ImpExpBox::StitchesPerInch, "12");
  impExp.loadImportExportPreview();
  const std::string name = fileNameOf(stitchFilePath);
  if (!name.empty() && name != "CANCEL") view->setCaption("Quilt Import/Export - " + name);
}

}  // namespace

std::string importFilterOf(const std::string& formatName) {
  const ImportFormat* format = findImportFormat(formatName);
  if (format == nullptr) return {};
  return std::string(format->description) + " (*." + format->extension + ")|*." +
         format->extension;
}

void importStitchFile(const std::string& formatName) {
  stitchFilePath.clear();
  if (impExp.view() == nullptr || !isImportFormatName(formatName)) return;
  std::optional<StitchFileRead> read = readImportFile(formatName);
  if (!read) return;
  if (read->refused()) {
    askUser(read->errorTitle, read->errorText, "OK", "", "");
    return;
  }
  if (!read->noticeTitle.empty()) askUser(read->noticeTitle, read->noticeText, "OK", "", "");
  if (read->rows.empty()) {
    askUser("No Stitches",
            "The file " + fileNameOf(stitchFilePath) + " holds no stitches. Nothing was imported.",
            "OK", "", "");
    return;
  }
  loadImportedRows(*read);
}

}  // namespace farnolia
