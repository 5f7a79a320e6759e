/*
 * Passes flat lines between the quilt window, the pattern editor, the import/export window and the
 * machine window through a text file and the shared mailBox record. An outgoing hand-over fills
 * flatLines, writes them with writeMailSegFile, fills in mailBox and then shows the receiving
 * window. An import shows the window first and afterwards judges the outcome by flatLineCount and
 * the window's answer. The receiving windows are called through handOverWindows, so one that is
 * not installed leads to a message instead of a call.
 */
#include "shell/mail_box.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "documents/pattern_choosing.h"
#include "documents/pattern_file.h"
#include "documents/pattern_save_load.h"
#include "documents/work_folders.h"
#include "exchange/frm_import_export.h"
#include "pattern/flat_line_utils.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_output.h"
#include "shell/file_helpers.h"

namespace farnolia {

MailBox mailBox;
// Just the import/export window is installed from the start; the other two stay empty, and are
// reported as not available, until something assigns them.
HandOverWindows handOverWindows{showFrmImportExport, {}, {}};

namespace {

constexpr const char* kRefusedTitle = "Invalid Mail File";

// Holds a parsed row apart from the table until the whole file has proved readable.
struct MailRow {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t colour = 0;
};

// A finite number written in the C form, the whole text consumed.
std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters, as in "1.5x". The isfinite test is needed because
  // from_chars accepts "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> parseColour(std::string_view text) {
  const std::optional<double> value = parseNumber(text);
  if (!value) return std::nullopt;
  // A colour may be written as a real number and is rounded, halves going to the even neighbour:
  // 2.5 becomes 2 and 3.5 becomes 4. The range test must precede the cast, which is undefined for
  // values that do not fit.
  const double whole = roundHalfEven(*value);
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(whole);
}

// Splits at every single blank.
std::vector<std::string_view> splitAtBlanks(std::string_view line) {
  // Two blanks in a row give an empty token, and so does a blank at the end, so "1 2 3 4 5 " has
  // six tokens and parseRow refuses it. The tokens point into the line, which must outlive them.
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = line.find(' ', start);
    tokens.push_back(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (blank == std::string_view::npos) return tokens;
    start = blank + 1;
  }
}

std::optional<MailRow> parseRow(std::string_view line) {
  const std::vector<std::string_view> tokens = splitAtBlanks(line);
  if (tokens.size() != 5) return std::nullopt;
  double coordinates[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> value = parseNumber(tokens[i]);
    if (!value) return std::nullopt;
    coordinates[i] = *value;
  }
  const std::optional<std::int32_t> colour = parseColour(tokens[4]);
  if (!colour) return std::nullopt;
  return MailRow{coordinates[0], coordinates[1], coordinates[2], coordinates[3], *colour};
}

// Returns the refusal code so that readMailSegFile can report and leave in one statement.
std::int32_t refuse(const std::string& prompt) {
  askUser(kRefusedTitle, prompt, "OK", "", "");
  return kMailFileRefused;
}

// Writes the order and single blanks that parseRow expects; the two must change together.
std::string mailRowText(const FlatLine& row) {
  return formatGeneral(row.x1) + " " + formatGeneral(row.y1) + " " + formatGeneral(row.x2) + " " +
         formatGeneral(row.y2) + " " + formatInteger(row.colour);
}

// False when the window does not exist yet: nothing was shown and nothing answered.
bool showHandOverWindow(const std::function<void()>& show, const std::string& windowName) {
  if (show) {
    show();
    return true;
  }
  askUser("Not Available", "The " + windowName + " window is not available yet.", "OK", "", "");
  return false;
}

bool showImportExportWindow() {
  return showHandOverWindow(handOverWindows.showImportExport, "import/export");
}

void showMachineWindow() { showHandOverWindow(handOverWindows.showMachine, "machine"); }

// The pattern editor works in hundredths of an inch; the other areas take inches.
constexpr double kEditorUnitsToInches = 0.01;
// The section display's hit radius on the editor's picture.
constexpr double kEditorPickRadiusTwips = 165;

// Keeps the editor's pattern in the temporary pattern file while the import window may read
// another pattern over it. False when the editor has a pattern that could not be kept.
bool keepEditorPatternForImport() {
  // Deleting first means that a file found here afterwards belongs to the present pattern, not to
  // an earlier import.
  deleteFile(tempPatternPath);
  if (segmentCount() == 0) return true;
  return writePatternFile(tempPatternPath);
}

}  // namespace

std::filesystem::path mailSegFilePath() { return programFolder() / "supt" / "mailBoxData"; }

std::int32_t MailBox::readMailSegFile(FlatLineTable& table) {
  const std::filesystem::path path = mailSegFilePath();
  std::error_code missing;
  // A missing file is no error: it answers 0 rows without a message, unlike a file that is
  // refused.
  if (!std::filesystem::is_regular_file(path, missing)) return 0;
  std::vector<std::string> lines;
  std::string error;
  if (!readTextLines(path, lines, &error)) {
    return refuse("The mail segment file could not be read: " + error);
  }
  // The extra one allows for the count line. That line's value is not used; the number of rows
  // follows from the number of lines.
  if (lines.size() > static_cast<std::size_t>(kMaxFlatLineCount) + 1) {
    return refuse("The mail segment file holds more than " + std::to_string(kMaxFlatLineCount) +
                  " lines. Nothing was read.");
  }
  std::vector<MailRow> rows;
  // An empty file has no count line, and subtracting 1 from its size would wrap.
  rows.reserve(lines.empty() ? 0 : lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::optional<MailRow> row = parseRow(lines[i]);
    if (!row) {
      return refuse("Line " + std::to_string(i + 1) +
                    " of the mail segment file is not five numbers. Nothing was read.");
    }
    rows.push_back(*row);
  }
  // The table is first touched here, after every row has parsed, so a refusal leaves it unchanged.
  // Rows beyond those read keep their old content, and flatLineCount is left to the caller.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FlatLine& line = table(static_cast<std::int32_t>(i + 1));
    line.x1 = rows[i].x1;
    line.y1 = rows[i].y1;
    line.x2 = rows[i].x2;
    line.y2 = rows[i].y2;
    line.colour = rows[i].colour;
  }
  return static_cast<std::int32_t>(rows.size());
}

std::string MailBox::writeMailSegFile(const FlatLineTable& table, std::int32_t count) {
  // The old file goes before anything is checked, so a refused count cannot leave earlier lines to
  // be taken for the new ones.
  deleteMailSegFile();
  if (count < 0 || count > kMaxFlatLineCount) {
    warnUser(kRefusedTitle, "The mail segment file cannot hold " + std::to_string(count) +
                                " lines. Nothing was written.");
    return "";
  }
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count) + 1);
  // A count of 0 is valid: the file then holds the line "0" alone and the path is still returned,
  // which sendToMachine relies on.
  lines.push_back(formatInteger(count));
  for (std::int32_t row = 1; row <= count; ++row) lines.push_back(mailRowText(table(row)));
  const std::filesystem::path path = mailSegFilePath();
  std::string error;
  if (!writeTextLines(path, lines, &error)) {
    warnUser(kRefusedTitle, "The mail segment file could not be written: " + error);
    return "";
  }
  return path.string();
}

void MailBox::deleteMailSegFile() {
  std::error_code ignored;
  std::filesystem::remove(mailSegFilePath(), ignored);
}

void exportPatterns() {
  buildQuiltSegments();
  if (flatLineCount > 0) {
    if (!mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) {
      mailBox.tu = "EXPORT";
      mailBox.from = "FARNOLIA";
      mailBox.attachment = "MAIL SEG FILE";
      showImportExportWindow();
    }
  } else {
    askUser("Select a Pattern", "You must select at least one pattern to export", "OK", "", "");
  }
  // The file must stay until the window has returned, since it carries the lines that were handed
  // over.
  mailBox.deleteMailSegFile();
}

void importPattern() {
  mailBox.tu = "IMPORT";
  mailBox.from = "FARNOLIA";
  const bool answered = showImportExportWindow();
  // The line count is looked at after the window has closed, as flatLines is shared with it.
  // Without a window there was no answer, and old lines must not be imported.
  if (answered && mailBox.message != "CANCEL" && flatLineCount > 0) {
    const std::string written = convertMailSegToPattern();
    if (checkDialogResult(written) != "CANCEL") {
      readPatternForQuilt(written);
    }
  }
  mailBox.deleteMailSegFile();
}

void sendToMachine() {
  buildQuiltSegments();
  if (mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) return;
  mailBox.tu = "KESTRAVA";
  mailBox.from = "FARNOLIA";
  // Unlike an export, having no lines does not stop the hand-over; the machine window opens and is
  // told "NO FILE".
  mailBox.attachment = flatLineCount > 0 ? "MAIL SEG FILE" : "NO FILE";
  showMachineWindow();
  mailBox.deleteMailSegFile();
}

void exportEditorPattern() {
  flattenPattern();
  buildFlatSections();
  if (flatLineCount == 0) {
    askUser("Nothing to Export", "There is currently no pattern to export.", "OK", "", "");
    return;
  }
  // Scales flatLines in place, so 250 editor units become 2.5 inches. Code that later needs editor
  // units has to flatten the pattern again.
  scaleFlatLines(kEditorUnitsToInches);
  if (mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) return;
  mailBox.tu = "EXPORT";
  mailBox.from = "LINTAVO";
  mailBox.attachment = "MAIL SEG FILE";
  showImportExportWindow();
}

// Ends in one of three ways once the window has been shown: the imported pattern is selected, the
// editor's own pattern is read back from the temporary file, or, if the editor was empty before,
// its buffer is emptied again. When the window is not available the editor is left alone.
void importEditorPattern() {
  mailBox.tu = "IMPORT";
  mailBox.from = "LINTAVO";
  // Decided before the window opens: its preview reads patterns into the editor's buffer.
  const bool editorHadPattern = segmentCount() > 0;
  // The import must not start without this copy, since a cancelled import has nothing else to
  // restore from.
  if (!keepEditorPatternForImport()) return;
  if (showImportExportWindow()) {
    if (importResultPath != dialogCancelAnswer && flatLineCount > 0) {
      selectPattern("IMPORTTOLINTAVO");
    } else if (editorHadPattern) {
      openPatternAsIs = 1;
      // Restoring takes the same route as an import: the temporary file poses as the chosen
      // result.
      importResultPath = tempPatternPath;
      selectPattern("IMPORTTOLINTAVO");
    } else {
      adjustSegmentCount(0);
    }
  }
  mailBox.deleteMailSegFile();
}

void sendPatternToMachine() {
  flattenPattern();
  scaleFlatLines(kEditorUnitsToInches);
  if (mailBox.writeMailSegFile(flatLines, flatLineCount).empty()) return;
  mailBox.tu = "KESTRAVA";
  mailBox.from = "LINTAVO";
  if (flatLineCount > 0) {
    // Measuring comes after the scaling, so it works on inches, and is skipped when there are no
    // lines.
    measureFlatLines();
    mailBox.attachment = "MAIL SEG FILE";
  } else {
    mailBox.attachment = "NO FILE";
  }
  showMachineWindow();
  mailBox.deleteMailSegFile();
  // The editor may have no picture, in which case the display is not set.
  if (editorState.PatPic) setFlattenDisplay(*editorState.PatPic, 0, kEditorPickRadiusTwips);
}

void openPatternEditor(std::int32_t code) {
  if (code != 5) return;
  showHandOverWindow(handOverWindows.showPatternEditor, "pattern editor");
}

}  // namespace farnolia
