#pragma once

// The hand-over record between the working areas and the mail segment file that carries flat
// lines with it: supt/mailBoxData under the program folder, a count line and then one line per
// row, "x1 y1 x2 y2 colour" separated by single blanks, numbers written with '.'.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace farnolia {

class FlatLineTable;

// What readMailSegFile answers for a file it refused.
inline constexpr std::int32_t kMailFileRefused = -1;

class MailBox {
 public:
  std::string tu;
  std::string from;
  std::string message;
  std::string attachment;

  // Reads the mail segment file into rows 1.. of the table (x1, y1, x2, y2, colour; the other
  // column keeps its value) and returns the number of rows read; 0 when there is no file. A file
  // with a row that is not five numbers, or with more rows than the table may hold, is refused
  // with a message: the table is left as it was and the answer is kMailFileRefused.
  std::int32_t readMailSegFile(FlatLineTable& table);

  // Replaces the mail segment file with the count line and rows 1..count (x1 y1 x2 y2 colour)
  // and returns its path. A count outside 0..499,999 or a file that cannot be written is
  // reported and answers "" with no file left behind.
  std::string writeMailSegFile(const FlatLineTable& table, std::int32_t count);

  // Deletes the mail segment file when there is one.
  void deleteMailSegFile();
};

extern MailBox mailBox;

// The windows that receive a hand-over, each shown modally by its owner's function. A window
// that is not installed is reported as not available.
struct HandOverWindows {
  std::function<void()> showImportExport;
  std::function<void()> showMachine;
  std::function<void()> showPatternEditor;
};
extern HandOverWindows handOverWindows;

// The quilt window's hand-overs: its output blocks to the import/export window, an import from
// it, and its output blocks to the machine window.
void exportPatterns();
void importPattern();
void sendToMachine();

// The pattern editor's hand-overs, in inches (the editor's units times 0.01): its pattern to the
// import/export window, an import into the editor (the editor's own pattern comes back, where it
// was, when the import is cancelled), and its pattern to the machine window. A pattern that
// cannot be kept in the temporary pattern file is never put at risk: the import does not start.
void exportEditorPattern();
void importEditorPattern();
void sendPatternToMachine();

// Shows the pattern editor for code 5; any other code does nothing.
void openPatternEditor(std::int32_t code);

std::filesystem::path mailSegFilePath();

}  // namespace farnolia
