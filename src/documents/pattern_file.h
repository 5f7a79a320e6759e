#pragma once

// The pattern file (.tpf) and the mirror file (.tmf): text files of quoted lines, the first
// naming the format, the second the count plus the scrambler seed, then the scrambled values
// of each segment (Vx1, Vy1, Vx2, Vy2, Hx1, Hy1, Hx2, Hy2, linetype) or mirror line (Vx1, Vy1,
// Vx2, Vy2, linetype). Readers parse the whole file before they change the pattern, so a file
// that is not valid leaves the pattern as it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

class TextLineSource;

inline constexpr const char* kPatternFormatLine = "VX PATTERN FORMAT";
inline constexpr const char* kMirrorFormatLine = "VX MIRROR FORMAT";
inline constexpr int kValuesPerSegment = 9;
inline constexpr int kValuesPerMirror = 5;
// Counts above this are clipped to it (with a message) when a pattern file is read.
inline constexpr std::int32_t kPatternFileCountLimit = 50000;

// The lines of a pattern file of the current layer (a fresh seed each time), line 1 being
// firstLine; every line quoted. Throws NumberOverflow when a value is not a finite number.
std::vector<std::string> patternFileLines(const std::string& firstLine);
// The same for the mirror lines.
std::vector<std::string> mirrorFileLines(const std::string& firstLine);

// Writes the current layer as a pattern file ("VX PATTERN FORMAT " and the version first),
// followed by the trailer lines as they are, with its thumbnail (writePatternFiles).
// selectedPatternPath becomes the path. On failure says so and returns false.
bool writePatternText(const std::string& path, const std::vector<std::string>& trailerLines = {});

// The pattern save of the pattern editor's tools: nothing for an empty pattern; otherwise the
// overwrite check, then writePatternText. True when a file was written.
bool writePatternFile(const std::string& path);

// Reads a pattern file into the current layer: 1 when read, else 0. A file that is not valid
// gets the one "Pattern Not Read" message and leaves the layer as it was.
std::int16_t readPatternFile(const std::string& path);

// The pattern editor's Save Mirror and Open Mirror: they ask for the file themselves. True when
// a file was written / read.
bool saveMirrorFile();
bool openMirrorFile();

// Makes the quilt side's pattern loader read .tpf files with readPatternFile.
void installPatternFileReaders();

// Reads line 2 (index 1) of the lines as the count line and sets the scrambler's seed from it.
// False with a description naming the line when it is missing, not a number or negative.
bool readCountLine(const std::vector<std::string_view>& lines, double& countLine,
                   std::string& error);
// The same taking lines 1 and 2 from the source; a failed read gives the source's error.
bool readCountLine(TextLineSource& lines, double& countLine, std::string& error);

// Unscrambles `count` values from line 3 on. False with a description when a line is missing
// or not a number.
bool readScrambledValues(const std::vector<std::string_view>& lines, std::size_t count,
                         std::vector<double>& values, std::string& error);
// The same taking the next `count` lines from the source (after readCountLine): the lines past
// them are never read.
bool readScrambledValues(TextLineSource& lines, std::size_t count, std::vector<double>& values,
                         std::string& error);

// A value as a 32-bit float; false when it lies beyond the float range.
bool toSingle(double value, float& single);

}  // namespace farnolia
