#include "documents/copyright_notes.h"

#include <optional>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "common/number_text.h"
#include "documents/tagged_text.h"
#include "documents/thumbnails.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "documents/pattern_file.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "shell/branding.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"

namespace farnolia {

// Empty, a list of lines joined by CR LF, or the marker kNoCopyrights. Output goes through
// exportableCopyrightText so that the marker is not written out as a note.
std::string copyrightText;
// kNoDelimiters stands for a format without comment marks, which is different from an empty
// suffix, where the note runs to the end of the line.
std::string copyrightPrefix = kNoDelimiters;
std::string copyrightSuffix = kNoDelimiters;
// While set, OK takes the entered text as a new note. An accepted OK clears it; a refused one
// leaves it set, so the user can correct the text.
bool copyrightAddMode = false;
std::string copyrightDialogResult = "cancel";
CopyrightDialogState copyrightDialog;
std::function<void()> showCopyrightDialog;

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kNoteSeparator = "----------------------------------";

// Removes spaces only; tabs and line breaks stay. A text of nothing but spaces gives an empty one.
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upperCase(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes from 0x80 up may have as plain char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Split at CR LF, empty lines kept; an empty text gives one empty line.
std::vector<std::string> splitAtCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(kCrLf); at != std::string::npos; at = text.find(kCrLf, start)) {
    lines.push_back(text.substr(start, at - start));
    // Steps over both characters of the line end. "a\r\n" therefore gives "a" and an empty line,
    // which joinCrLf turns back into the same text.
    start = at + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += kCrLf;
    text += lines[i];
  }
  return text;
}

// With a state of 4 or more some selected block has a pattern, and only selected blocks count;
// below that every block with a pattern does.
bool blockCounts(const Block& block, std::int16_t state) {
  if (!block.hasPattern()) return false;
  return state < 4 || block.Selected == 1;
}

void appendNote(const std::string& note) {
  copyrightText = copyrightText.empty() ? note : copyrightText + kCrLf + note;
}

}  // namespace

// The three framing lines are refused only as a whole line, ignoring case and outer spaces, so
// "see KT PATTERN" passes. The closing tag is refused anywhere in a line, as it would end the
// header block that holds the notes.
bool breaksFileFraming(const std::string& line) {
  static const std::array<const char*, 3> kFramingLines = {"KT PATTERN", "KT PATTERN END",
                                                           "END OF VIDAROZ"};
  const std::string upper = upperCase(trimBlanks(line));
  if (upper.find("</HEADER>") != std::string::npos) return true;
  return std::any_of(kFramingLines.begin(), kFramingLines.end(),
                     [&](const char* framing) { return upper == framing; });
}

std::string exportableCopyrightText() {
  return copyrightText == kNoCopyrights ? std::string() : copyrightText;
}

void loadCopyrightDialog() {
  copyrightDialog.txtNewPatternCopyright = copyrightText;
  copyrightDialog.txtCopyrightInfo.clear();
  copyrightDialogResult = "cancel";
}

bool copyrightDialogOk(const std::string& enteredText) {
  if (copyrightAddMode) {
    for (const std::string& line : splitAtCrLf(enteredText)) {
      if (breaksFileFraming(line)) {
        askUser("Add Copyright",
                "The line \"" + trimBlanks(line) +
                    "\" is reserved for the program's files and cannot be part of a copyright.",
                "", "OK", "");
        return false;
      }
    }
    copyrightDialogResult = "add";
    // Existing notes stay in front and unchanged; two line ends put an empty line between them and
    // the new text.
    copyrightText = copyrightText.empty()
                        ? enteredText
                        : copyrightText + kCrLf + kCrLf + enteredText;
  }
  copyrightAddMode = false;
  return true;
}

std::string readCopyright(const std::string& path) {
  if (!fileExists(path)) return {};
  return extractTag(readWholeFile(path), "HEADER");
}

void gatherCopyright(const std::string& path) {
  const std::string note = readCopyright(path);
  if (!note.empty()) appendNote(note);
}

// Adds up 1 for a selected block, 2 for a block with a pattern and 4 for a block that is both. A
// selected empty block beside an unselected patterned one gives 3; a single block that is both
// gives 7.
std::int16_t quiltPatternState() {
  bool selected = false, patterned = false, selectedPatterned = false;
  for (int r = 0; r < theQuilt.Rows; ++r) {
    for (int c = 0; c < theQuilt.Columns; ++c) {
      const Block& block = blockGrid(c, r);
      selected = selected || block.Selected == 1;
      patterned = patterned || block.hasPattern();
      selectedPatterned = selectedPatterned || (block.Selected == 1 && block.hasPattern());
    }
  }
  return static_cast<std::int16_t>((selected ? 1 : 0) + (patterned ? 2 : 0) +
                                   (selectedPatterned ? 4 : 0));
}

void collectQuiltCopyrights() {
  copyrightText.clear();
  const std::int16_t state = quiltPatternState();
  // Below 2 no block has a pattern, whether or not one is selected.
  if (state < 2) {
    copyrightText = kNoCopyrights;
    return;
  }
  for (int r = 0; r < theQuilt.Rows; ++r) {
    for (int c = 0; c < theQuilt.Columns; ++c) {
      const Block& block = blockGrid(c, r);
      if (!blockCounts(block, state)) continue;
      const std::string note = readCopyright(block.Pattern);
      // The separator goes before each note, so the text begins with one that tidyCopyrightLines
      // takes off. Notes "A" and "B" end up as "A", the separator and "B". Blocks sharing a
      // pattern repeat its note.
      if (!note.empty()) copyrightText += std::string(kNoteSeparator) + kCrLf + note + kCrLf;
    }
  }
  copyrightText = tidyCopyrightLines(copyrightText);
}

std::string tidyCopyrightLines(const std::string& text) {
  if (text.empty()) return {};
  std::vector<std::string> lines = splitAtCrLf(text);
  // Dropped without looking at it: the text passed in must begin with a separator line. Empty
  // lines within the notes go as well.
  lines.erase(lines.begin());
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return joinCrLf(lines);
}

// Resets the layout first, since the dialog state is shared and keeps the values of its last use.
// The display modes fill in the text and hide Cancel; an unknown mode leaves caption, message and
// text alone.
void setupCopyrightDialog(const std::string& mode) {
  CopyrightDialogState& d = copyrightDialog;
  d.cancelVisible = true;
  d.infoTop = 120;
  d.infoHeight = 5775;
  const std::string notes = exportableCopyrightText();
  if (mode == "addPattern") {
    d.infoTop = 3720;
    d.infoHeight = 2175;
    d.Caption = "Add Copyright";
    d.lblMessage =
        "Please add/append your copyright information. Once added, new copyright information "
        "can only be appended.";
    return;
  }
  struct DisplayMode {
    const char* mode;
    bool showsNotes;
    const char* caption;
    const char* message;
  };
  static const std::array<DisplayMode, 4> kDisplayModes = {{
      {"showquilt", true, "Copyrighted Patterns ",
       "The current selection contains copyrights and/or instructions"},
      {"emptyquilt", false, "Copyrighted Patterns ",
       "The current selection contains no copyrighted patterns."},
      {"show", true, "Copyrighted Pattern(s) ", "The above copyright(s) apply to the pattern(s)"},
      {"none", false, "No Copyrights", "The above pattern(s) have no copyrights."},
  }};
  for (const DisplayMode& m : kDisplayModes) {
    if (mode != m.mode) continue;
    d.txtCopyrightInfo = m.showsNotes ? notes : std::string();
    d.Caption = m.caption;
    d.lblMessage = m.message;
    d.cancelVisible = false;
  }
}

void showQuiltCopyrights() {
  // Has to come first: loading copies the collected text into the dialog, and the mode depends on
  // whether there is any.
  collectQuiltCopyrights();
  loadCopyrightDialog();
  setupCopyrightDialog(exportableCopyrightText().empty() ? "emptyquilt" : "showquilt");
  if (showCopyrightDialog) showCopyrightDialog();
}

void showCopyrightInfo() {
  loadCopyrightDialog();
  setupCopyrightDialog(exportableCopyrightText().empty() ? "none" : "show");
  if (showCopyrightDialog) showCopyrightDialog();
}

void addCopyright() {
  // Also sets the result back to "cancel", so an "add" from an earlier dialog cannot lead to the
  // question about saving.
  loadCopyrightDialog();
  setupCopyrightDialog("addPattern");
  if (showCopyrightDialog) showCopyrightDialog();
  if (copyrightDialogResult != "add") return;
  if (askUser(brandingTitle, "Do you wish to save this pattern now?", "Yes", "No", "") == "yes") {
    saveCopyrightedPattern();
  }
}

bool saveCopyrightedPattern() {
  std::string name;
  // Asks again until the name belongs to no existing file; cancelling either question gives up
  // with false.
  for (;;) {
    name = fileDialog.getSavePatternName("");
    if (checkDialogResult(name) == dialogCancelAnswer) return false;
    if (!fileExists(name)) break;
    const std::string answer = askUser(
        brandingTitle,
        "To prevent overwriting existing copyrights, you must save this under new file name",
        "OK", "Cancel", "");
    if (answer != "ok") return false;
  }
  // Only a text pattern file carries the header block, written in the same pass as the segments.
  const bool textPattern = upperCase(extensionOf(name)) == "TPF";
  // A text pattern without segments is not written and counts as a failure. Other formats go
  // through writePatternFile, which is not given the header.
  const bool written = textPattern
                           ? segmentCount() > 0 &&
                                 writePatternText(name, {"", makeTag(exportableCopyrightText(),
                                                                     "HEADER", "inline")})
                           : writePatternFile(name);
  if (!written) return false;
  if (textPattern) cleanPatternThumbs();
  editorState.lblPatFileName = fileNameOf(name);
  return true;
}

void setCopyrightDelimiters(const std::string& formatName) {
  struct Marks {
    const char* format;
    const char* prefix;
    const char* suffix;
  };
  static const std::array<Marks, 5> kMarks = {{
      {"TPF", "<HEADER>", "/HEADER>"},
      {"DXF", kDoneElsewhere, kDoneElsewhere},
      {"PKF", "*", ""},
      {"QLI", "NO INFO ", ""},
      {"TAP", "(", ")"},
  }};
  // Reset first, so a format that is not listed ends up without marks instead of keeping those of
  // the previous one. Names are compared exactly, in capitals.
  copyrightPrefix = kNoDelimiters;
  copyrightSuffix = kNoDelimiters;
  if (formatName == "TXT") {
    copyrightPrefix = "\"";
    copyrightSuffix.clear();
    return;
  }
  for (const Marks& m : kMarks) {
    if (formatName != m.format) continue;
    copyrightPrefix = m.prefix;
    copyrightSuffix = m.suffix;
  }
}

// Gives the bare note, or nothing when the line is no note. With the TAP marks, " (My note) " is
// trimmed, loses "(" and is cut at ")", leaving "My note".
std::optional<std::string> copyrightNoteOf(const std::string& line) {
  std::string note = trimBlanks(line);
  if (copyrightPrefix != kNoDelimiters) {
    // The line must be longer than the prefix, so a lone mark is no note.
    if (note.size() <= copyrightPrefix.size() || note.compare(0, copyrightPrefix.size(),
                                                              copyrightPrefix) != 0) {
      return std::nullopt;
    }
    note.erase(0, copyrightPrefix.size());
  }
  if (!copyrightSuffix.empty()) {
    const std::size_t at = note.find(copyrightSuffix, 1);
    // A missing suffix is accepted, and the rest of the line is the note.
    if (at != std::string::npos) note.resize(at);
  }
  note = trimBlanks(note);
  // A line that could be taken for file structure is turned away here too, as it would be saved
  // along with the notes later.
  if (breaksFileFraming(note)) return std::nullopt;
  return note;
}

void takeCopyrightLine(std::string& line) {
  // The caller's line is left trimmed whether or not it holds a note.
  line = trimBlanks(line);
  if (const std::optional<std::string> note = copyrightNoteOf(line)) appendNote(*note);
}

std::string exchangeNoteLine(const std::string& line, std::string_view dropped) {
  std::string kept;
  kept.reserve(line.size());
  for (const char c : line) {
    const auto code = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so UTF-8 characters stay whole. Callers list in dropped what
    // the target format cannot take: with "()" the line "a (b)" becomes "a b".
    if (code < 0x20 || code == 0x7F || dropped.find(c) != std::string_view::npos) continue;
    kept += c;
  }
  return kept;
}

std::vector<std::string> exchangeNoteLines(std::string_view dropped) {
  const std::string notes = exportableCopyrightText();
  // Needed because splitting an empty text gives one empty line, which would come out as an empty
  // comment.
  if (notes.empty()) return {};
  std::vector<std::string> lines = splitAtCrLf(notes);
  // Must follow the split, as the filter removes CR and LF too.
  for (std::string& line : lines) line = exchangeNoteLine(line, dropped);
  return lines;
}

std::vector<std::string> copyrightCommentLineList(std::string_view dropped) {
  // Without a prefix the format has no way to mark a comment, so the notes are left out.
  if (copyrightPrefix == kNoDelimiters) return {};
  std::vector<std::string> lines = exchangeNoteLines(dropped);
  for (std::string& line : lines) line = copyrightPrefix + line + copyrightSuffix;
  return lines;
}

std::string copyrightCommentLines() { return joinCrLf(copyrightCommentLineList("")); }

// Writes each note line as a TEXT entity, stacked downward in steps of 0.15. Two lines stand at
// baseHeight + 0.45 and + 0.30; the last one is at + 0.30 for any number of lines.
std::string writeDxfCopyright(double baseHeight, double leftX) {
  const std::vector<std::string> noteLines = exchangeNoteLines("");
  if (noteLines.empty()) return {};
  double y = baseHeight + static_cast<double>(noteLines.size() + 1) * 0.15;
  std::vector<std::string> out;
  for (const std::string& note : noteLines) {
    // Codes and values alternate, each on its own line. A line break inside a note would shift all
    // later pairs, which the removal of control characters prevents.
    const std::array<std::string, 14> entity = {"0",  "TEXT", "6",  "HIDDEN",
                                                "10", formatGeneral(leftX),
                                                "20", formatGeneral(y),
                                                "40", ".1",     "1",  note,
                                                "7",  "ARIAL"};
    out.insert(out.end(), entity.begin(), entity.end());
    y -= 0.15;
  }
  // The result has no line end after the last value, so whatever follows needs one in front.
  return joinCrLf(out);
}

}  // namespace farnolia
