#pragma once

// Copyright notes: the free text an author attaches to a pattern. It travels in a pattern file
// as its "<HEADER> ... </HEADER>" block, is collected from the quilt's patterns, shown in the
// copyright dialog and written into exported stitch files as each format's comment lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// The copyright lines of the pattern loaded in the pattern editor (or collected for an export),
// joined with CR LF; empty when there are none.
extern std::string copyrightText;
// Comment marks of the exchange format last named to setCopyrightDelimiters.
extern std::string copyrightPrefix;
extern std::string copyrightSuffix;
// True only while the pattern editor's "Copyright the Pattern" runs: only then does the
// dialog's OK take the entered text.
extern bool copyrightAddMode;
// "cancel" from the moment the dialog loads; "add" after OK in adding mode.
extern std::string copyrightDialogResult;

// What collectQuiltCopyrights leaves when no block has a pattern. Never a note of its own.
inline constexpr const char* kNoCopyrights = "NO COPYRIGHTS";
// The marks of a format that carries no note lines, and of DXF, which writes entities instead.
inline constexpr const char* kNoDelimiters = "NO DELIMETERS";
inline constexpr const char* kDoneElsewhere = "DONEELSEWHERE";

// The state of the copyright dialog's controls, set up by setupCopyrightDialog and shown by
// frmAddCopyright. Places are in twips.
struct CopyrightDialogState {
  std::string Caption;
  std::string txtNewPatternCopyright;  // the notes as they stood when the dialog loaded
  std::string txtCopyrightInfo;        // the notes shown, or the new text entered
  std::string lblMessage;
  double infoTop = 3720;
  double infoHeight = 2175;
  bool cancelVisible = true;
};
extern CopyrightDialogState copyrightDialog;

// Shows the dialog modally for copyrightDialog. The program shows frmAddCopyright.
extern std::function<void()> showCopyrightDialog;

// The dialog's Load: the notes into the upper box, the entry box emptied, the result "cancel".
void loadCopyrightDialog();
// The dialog's OK with the entry box's text. In adding mode the text is appended to the notes;
// a text with a line that would break a file's framing is refused with a message and false
// (the dialog stays open). True when the dialog may close.
bool copyrightDialogOk(const std::string& enteredText);

// The note of a pattern file (its HEADER element, trimmed); empty when there is none.
std::string readCopyright(const std::string& path);
// Appends the file's note to copyrightText (after CR LF when there is text already).
void gatherCopyright(const std::string& path);
// 1 when some block is selected, + 2 when some block has a pattern, + 4 when some selected
// block has a pattern.
std::int16_t quiltPatternState();
// copyrightText := the notes of the counting blocks, separated by a line of hyphens, or
// kNoCopyrights when no block has a pattern.
void collectQuiltCopyrights();
// The text without its first line and without empty lines, joined with CR LF.
std::string tidyCopyrightLines(const std::string& text);

void setupCopyrightDialog(const std::string& mode);
void showQuiltCopyrights();
void showCopyrightInfo();
// The pattern editor's "Copyright the Pattern" (the caller sets copyrightAddMode around it).
void addCopyright();
// Saves the editor's pattern under a new .tpf name with the notes as its header block.
// True when a file was written.
bool saveCopyrightedPattern();

void setCopyrightDelimiters(const std::string& formatName);
// Strips the comment marks off an imported line (trimmed in place) and appends it to
// copyrightText. Lines without the opening mark, or that would break a file's framing, are
// not gathered.
void takeCopyrightLine(std::string& line);
// The note an imported comment line carries under the current format's marks (the marks
// stripped, trimmed); nullopt for a line without the opening mark or one that would break a
// file's framing.
std::optional<std::string> copyrightNoteOf(const std::string& line);
// copyrightText split at CR LF for an exchange file: each line without CR, LF, other control
// characters and the `dropped` characters, so that a note never becomes a command of the
// format. Empty when there are no notes.
std::vector<std::string> exchangeNoteLines(std::string_view dropped);
// The same lines framed by the current format's comment marks; none for a format without marks.
std::vector<std::string> copyrightCommentLineList(std::string_view dropped);
// copyrightText as comment lines of the current format, joined with CR LF.
std::string copyrightCommentLines();
// copyrightText as hidden DXF TEXT entities, their lines joined with CR LF.
std::string writeDxfCopyright(double baseHeight, double leftX);

// copyrightText as it may go into a file: empty for the kNoCopyrights placeholder.
std::string exportableCopyrightText();
// True when the line, trimmed, is a framing line of a pattern, quilt or exchange file, or
// closes a header block.
bool breaksFileFraming(const std::string& line);

}  // namespace farnolia
