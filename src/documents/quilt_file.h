#pragma once

// The quilt file (.qlt): one whole quilt design with a copy of every pattern file its blocks
// use. Text, one value a line, CR LF: an 8-line header, a 44-line record per block in
// column-major order, one section per distinct pattern ("KT PATTERN", its file name, the
// pattern file's lines unquoted, "KT PATTERN END"), and the end line "END OF VIDAROZ".
//
// Reading parses and checks the whole file into a QuiltDocument first; only a file that parsed
// changes the quilt, the window and the tmp folder.

#include <cstdint>
#include <string>
#include <vector>

#include "quilt/block.h"
#include "quilt/quilt.h"

namespace farnolia {

inline constexpr const char* kQuiltEndLine = "END OF VIDAROZ";
inline constexpr const char* kPatternSectionStart = "KT PATTERN";
inline constexpr const char* kPatternSectionEnd = "KT PATTERN END";
inline constexpr int kQuiltHeaderLines = 8;
inline constexpr int kBlockRecordLines = 44;

// Asks for a file name (".qlt" is appended when the name does not end in it) and writes the
// whole quilt, every block's Selected multiplied by the selection value. True when a file was
// written; a refused name writes nothing silently, a failure is reported.
bool saveQuilt(std::int32_t selectionValue = 0);

// Whether the quilt differs from the one last saved or opened (as its file would hold it, block
// selections left out); true before the first save or open, and when it cannot be written.
bool quiltChangedSinceSaved();

// Asks for a quilt file and reads it over the quilt, then redraws. True when a file was read;
// a file that is not valid is reported and changes nothing.
bool openQuilt();

// The main window's Open button and Open Quilt menu item: the save reminder (its Cancel ends
// it), openQuilt, then a quilt undo snapshot, also when no file was read.
void openQuiltCommand();

// ---- Writing ----

// The names under which the quilt's patterns are embedded: each distinct path once, in
// column-major order of first use. Names are plain file names, distinct whatever their letter
// case; a pattern with a header (.tpx) is embedded as pattern text under a .tpf name.
struct EmbeddedName {
  std::string path;
  std::string name;
};
std::vector<EmbeddedName> planEmbeddedPatterns();

// The parts of the file, appended to `out` as Windows-1252 bytes with CR LF line ends.
void writeQuiltHeader(std::string& out);
void writeBlockRecord(int column, int row, std::int32_t selectionFactor,
                      const std::vector<EmbeddedName>& plan, std::string& out);
// False with a description when a pattern file cannot be read or embedded.
bool writeEmbeddedPatterns(const std::vector<EmbeddedName>& plan, std::string& out,
                           std::string& error);
// The lines of one pattern file, quotes blanked out and ends trimmed, unquoted.
bool copyPatternLines(const std::string& path, std::string& out, std::string& error);

// The bytes of the whole quilt file. False with a description on failure.
bool quiltFileBytes(std::int32_t selectionFactor, std::string& out, std::string& error);

// The whole quilt written to the path through a temp file. Afterwards Flags is 1 in every quilt
// block with a pattern and 0 in the others. False with a description on failure.
bool writeQuiltFile(const std::string& path, std::int32_t selectionFactor, std::string& error);

// ---- Reading ----

struct EmbeddedPattern {
  std::string name;   // a plain file name
  std::string bytes;  // the pattern file's lines, each followed by CR LF
};

struct QuiltDocument {
  Quilt quilt;
  std::vector<Block> blocks;  // column-major: blocks[column * Rows + row]; Pattern = bare name
  std::vector<EmbeddedPattern> patterns;
  Block& block(int column, int row) {
    return blocks[static_cast<std::size_t>(column * quilt.Rows + row)];
  }
};

// Parses and checks a whole quilt file. False with a description of the first fault.
bool parseQuiltFile(const std::string& path, QuiltDocument& document, std::string& error);

// Puts a parsed quilt in place: the embedded patterns into tmp (which loses its other files,
// except those the pattern-selection and clipboard cells name), the quilt's sizes, the window's
// layout, every block pointing at its pattern in tmp; tmp becomes the current folder. Does not
// redraw. False with a description when tmp cannot be written (the quilt is then unchanged).
bool applyQuiltDocument(QuiltDocument& document, std::string& error);

// Parse, apply and redraw. A failure shows a message under the title and changes nothing.
bool readQuiltFile(const std::string& path, const std::string& title);

}  // namespace farnolia
