/*
 * Converts patterns and mirror lines between memory and their scrambled text files. Saving builds
 * the complete list of lines first and then hands it to a writer, so a bad coordinate stops the
 * save before writing starts. Loading goes through fixed stages: the count line, which also sets
 * the scrambler's seed, then the scrambled values, then staged records, and only then the live
 * segments. The seed is shared state, so the count line must be read before the values.
 */
#include "documents/pattern_file.h"

#include <cmath>
#include <array>
#include <limits>

#include "common/number_text.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "documents/document_lines.h"
#include "documents/file_access.h"
#include "documents/number_scrambler.h"
#include "documents/thumbnails.h"
#include "documents/tpx_file.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_setup.h"
#include "shell/branding.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr std::size_t kFirstValueLine = 2;  // index of line 3
constexpr const char* kNotANumber =
    "The file was not written: a coordinate of the pattern is not a number.";

// Numbers are quoted like the other lines; the parsers strip this again with bareView before
// converting.
std::string generalLine(double value) { return quotedLine(formatGeneral(value)); }

// Count line and scrambled values of `count` records, each given by `valuesOf`.
template <class Values>
std::vector<std::string> scrambledFileLines(const std::string& firstLine, std::int32_t count,
                                            Values valuesOf) {
  std::vector<std::string> lines;
  // Room for two leading lines plus nine values a record. Mirror records have only five values, so
  // for them this reserves more than is used.
  lines.reserve(2 + static_cast<std::size_t>(count) * kValuesPerSegment);
  lines.push_back(quotedLine(firstLine));
  // One number carries both count and seed. The readers get the count back with floor, so the seed
  // has to lie from 0 to below 1: a count of 12 with a seed of 0.37 is stored as 12.37 and floors
  // to 12. The seed must also be drawn before the loop, because scrambleNumber works with it.
  lines.push_back(generalLine(count + newScrambleSeed()));
  for (std::int32_t i = 0; i < count; ++i) {
    for (const double value : valuesOf(i)) lines.push_back(generalLine(scrambleNumber(value)));
  }
  return lines;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines,
                const std::string& title) {
  std::string error;
  if (writeTextLines(nativePath(path), lines, &error)) return true;
  warnUser(title, "The file " + path + " could not be written: " + error);
  return false;
}

// The count line of a pattern, mirror or snapshot file, from a file taken a line at a time:
// only the lines the count asks for are read, however large the file.
bool openCountLine(TextLineSource& lines, double& countLine, std::string& error) {
  // Tested apart from the count line so that the message says the file could not be opened, not
  // merely that a line is missing.
  if (lines.failed()) {
    error = "The file could not be opened (" + lines.error() + ").";
    return false;
  }
  return readCountLine(lines, countLine, error);
}

// Pattern segment values as the file holds them, parsed before the layer changes.
struct StagedSegment {
  // Mirror records fill only the first four places; the H places then stay 0.
  float v[8] = {};  // Vx1, Vy1, Vx2, Vy2, Hx1, Hy1, Hx2, Hy2
  std::int32_t linetype = 0;
};

// Turns the exception from toInt32 into a plain false, so stageRecords can report the line number.
// On failure linetype keeps its old value.
bool toLineType(double value, std::int32_t& linetype) {
  try {
    linetype = toInt32(value);
    return true;
  } catch (const NumberOverflow&) {
    return false;
  }
}

// The file's line number (from 1) of value `k` of record `record`.
std::size_t recordLine(std::size_t record, int valuesPerRecord, int k) {
  return kFirstValueLine + record * static_cast<std::size_t>(valuesPerRecord) +
         static_cast<std::size_t>(k) + 1;
}

// Values to staged records: `places` coordinates each (rounded to `decimals` when >= 0), then
// the line type.
bool stageRecords(const std::vector<double>& values, int valuesPerRecord, int decimals,
                  std::vector<StagedSegment>& staged, std::string& error) {
  // Counts whole records only, so callers ask for a multiple of valuesPerRecord. With no values
  // the loop does not run, and the empty vector is never indexed.
  const std::size_t records = values.size() / static_cast<std::size_t>(valuesPerRecord);
  staged.assign(records, StagedSegment{});
  for (std::size_t r = 0; r < records; ++r) {
    const double* record = &values[r * static_cast<std::size_t>(valuesPerRecord)];
    const int coordinates = valuesPerRecord - 1;
    for (int k = 0; k < coordinates; ++k) {
      // A negative `decimals` switches rounding off. Pattern files pass 4, so 1.23456 becomes
      // 1.2346; mirror files pass -1 and keep the value until it is narrowed to float.
      const double value = decimals >= 0 ? roundToDecimals(record[k], decimals) : record[k];
      if (!toSingle(value, staged[r].v[k])) {
        error = "Line " + std::to_string(recordLine(r, valuesPerRecord, k)) +
                " holds a number too large for a pattern.";
        return false;
      }
    }
    // The line type is the last value of a record, at index 8 for segments and 4 for mirrors,
    // directly after the coordinates.
    if (!toLineType(record[coordinates], staged[r].linetype)) {
      error = "Line " + std::to_string(recordLine(r, valuesPerRecord, coordinates)) +
              " holds a kind of line this program does not know.";
      return false;
    }
  }
  return true;
}

void reportMirrorsNotRead(const std::string& path, const std::string& reason) {
  askUser("Mirrors Not Read",
          fileNotReadText("mirror file", path, reason,
                          "Check that it is a mirror file (.tmf), or choose another."),
          "", "OK", "");
}

std::string endsEarly(std::size_t missingLine) {
  return "The file ends early, before line " + std::to_string(missingLine) +
         "; it may be damaged or cut short.";
}

}  // namespace

bool toSingle(double value, float& single) {
  // The range is tested before the cast, since converting a double beyond the float range is
  // undefined. The isfinite test is needed for NaN, which would pass the size comparison because
  // comparisons with NaN are false. On failure `single` is left alone.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
  single = static_cast<float>(value);
  return true;
}

// The order of the values is the file format: readPatternFile assigns them back by position, so a
// change here needs the same change there.
std::vector<std::string> patternFileLines(const std::string& firstLine) {
  return scrambledFileLines(firstLine, segmentCount(), [](std::int32_t i) {
    const Segment& s = patternSegment(i);
    return std::array<double, kValuesPerSegment>{s.Vx1, s.Vy1, s.Vx2, s.Vy2, s.Hx1,
                                                 s.Hy1, s.Hx2, s.Hy2, double(s.linetype)};
  });
}

// Only the V points and the line type are stored. openMirrorFile reads them back in this same
// order.
std::vector<std::string> mirrorFileLines(const std::string& firstLine) {
  return scrambledFileLines(firstLine, mirrorCount, [](std::int32_t i) {
    const Segment& s = mirrorSegments(i);
    return std::array<double, kValuesPerMirror>{s.Vx1, s.Vy1, s.Vx2, s.Vy2, double(s.linetype)};
  });
}

bool writePatternText(const std::string& path, const std::vector<std::string>& trailerLines) {
  std::vector<std::string> lines;
  try {
    // All lines are made before writePatternFiles is called, so a coordinate that is not a number
    // leaves an existing file of that name untouched.
    lines = patternFileLines(std::string(kPatternFormatLine) + " " + versionText);
  } catch (const NumberOverflow&) {
    warnUser("Save Pattern", kNotANumber);
    return false;
  }
  // Trailer lines go after the counted values. readPatternFile stops at the count and so never
  // takes them for coordinates.
  lines.insert(lines.end(), trailerLines.begin(), trailerLines.end());
  if (!writePatternFiles(path, textFileBytes(lines), "Save Pattern")) return false;
  // Reached only after a successful write, so a failed save keeps the earlier selection.
  selectedPatternPath = path;
  return true;
}

bool writePatternFile(const std::string& path) {
  bool written = false;
  // The segment count is tested first, so an empty pattern raises no question about overwriting.
  if (segmentCount() > 0 && checkFileAccess(path, 1) == 1) {
    written = extensionIs(nativePath(path), ".tpx") ? writeTpxFile(path) : writePatternText(path);
  }
  // The thumbnail cleanup runs even when nothing was written.
  cleanPatternThumbs();
  return written;
}

namespace {

// Besides returning the number it sets the scrambler's seed, so it has to run before any value of
// the same file is unscrambled. The seed is set from the whole number, such as 12.37, not just its
// fraction; taking the floor is left to the callers.
bool parseCountLine(std::string_view line, double& countLine, std::string& error) {
  const auto value = numberOfText(bareView(line));
  if (!value || *value < 0) {
    error = "Line 2 should hold a count and does not.";
    return false;
  }
  countLine = *value;
  setScrambleSeed(countLine);
  return true;
}

// Value `index` (from 0) of the scrambled values, found on `line`.
bool parseScrambledValue(std::string_view line, std::size_t index, double& value,
                         std::string& error) {
  // The result is right only while the seed from this file's count line is still set.
  const auto scrambled = numberOfText(bareView(line));
  if (!scrambled) {
    error = "Line " + std::to_string(kFirstValueLine + index + 1) +
            " should hold a number and does not.";
    return false;
  }
  value = unscrambleNumber(*scrambled);
  return true;
}

// Why a file taken a line at a time gave no line `lineNumber`: a failed read, or its end.
std::string missingLineReason(const TextLineSource& lines, std::size_t lineNumber) {
  // A read error takes precedence, so a file that failed midway is not described as cut short.
  return lines.failed() ? lines.error() : endsEarly(lineNumber);
}

}  // namespace

bool readCountLine(const std::vector<std::string_view>& lines, double& countLine,
                   std::string& error) {
  if (lines.size() < 2) {
    error = endsEarly(2);
    return false;
  }
  return parseCountLine(lines[1], countLine, error);
}

bool readCountLine(TextLineSource& lines, double& countLine, std::string& error) {
  std::string_view line;
  if (!lines.next(line) || !lines.next(line)) {
    error = missingLineReason(lines, 2);
    return false;
  }
  return parseCountLine(line, countLine, error);
}

bool readScrambledValues(const std::vector<std::string_view>& lines, std::size_t count,
                         std::vector<double>& values, std::string& error) {
  if (lines.size() < kFirstValueLine + count) {
    error = endsEarly(lines.size() + 1);
    return false;
  }
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!parseScrambledValue(lines[kFirstValueLine + i], i, values[i], error)) return false;
  }
  return true;
}

bool readScrambledValues(TextLineSource& lines, std::size_t count, std::vector<double>& values,
                         std::string& error) {
  // On failure the vector keeps its full size with only the earlier places filled, so its contents
  // count only when the result is true.
  values.resize(count);
  std::string_view line;
  for (std::size_t i = 0; i < count; ++i) {
    if (!lines.next(line)) {
      error = missingLineReason(lines, kFirstValueLine + i + 1);
      return false;
    }
    if (!parseScrambledValue(line, i, values[i], error)) return false;
  }
  return true;
}

// The layer is not touched until every value has been read, unscrambled and range checked. A count
// of 0 is accepted and leaves an empty layer.
std::int16_t readPatternFile(const std::string& path) {
  if (checkFileAccess(path, 0) != 1) return 0;
  TextLineSource lines(nativePath(path));
  std::string error;
  double countLine = 0;
  if (!openCountLine(lines, countLine, error)) {
    reportPatternNotRead(path, error);
    return 0;
  }
  std::int32_t count = kPatternFileCountLimit;
  // Compared as a double before the cast, because a huge count would not fit in 32 bits. The
  // seed's fraction does no harm: 50000.37 floors to 50000 and is not clipped.
  if (std::floor(countLine) > kPatternFileCountLimit) {
    askUser("Pattern Overflow",
            "This pattern has been clipped to the maximum segment count of " +
                std::to_string(kPatternFileCountLimit),
            "", "OK", "");
  } else {
    count = static_cast<std::int32_t>(std::floor(countLine));
  }
  // The store keeps at most kMaxPatternSegments; the rest of the file is not read.
  const std::int32_t kept = std::min(count, kMaxPatternSegments);
  std::vector<double> values;
  std::vector<StagedSegment> staged;
  // The short circuit matters: stageRecords may only see a completely filled vector, and `error`
  // then describes the first failure.
  if (!readScrambledValues(lines, static_cast<std::size_t>(kept) * kValuesPerSegment, values,
                           error) ||
      !stageRecords(values, kValuesPerSegment, 4, staged, error)) {
    reportPatternNotRead(path, error);
    return 0;
  }
  // From here the old layer is gone, so nothing that can reject the file may be placed below this
  // line.
  adjustSegmentCount(0);
  adjustSegmentCount(count);
  // Runs to the number of segments the store really holds. `staged` has `kept` records, so `kept`
  // has to follow the same limit as the store, or this would index past its end.
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    const StagedSegment& from = staged[static_cast<std::size_t>(i)];
    Segment& s = patternSegment(i);
    s.Vx1 = from.v[0], s.Vy1 = from.v[1], s.Vx2 = from.v[2], s.Vy2 = from.v[3];
    s.Hx1 = from.v[4], s.Hy1 = from.v[5], s.Hx2 = from.v[6], s.Hy2 = from.v[7];
    s.linetype = from.linetype;
    // The file holds no colour, so each segment gets the same line colour.
    s.setColor(ltvoLINECOLOR);
    // For arcs and parabolas the second H point is made equal to the first, whatever the file held
    // there.
    if (s.linetype == ltArc || s.linetype == ltParabola) {
      s.Hx2 = s.Hx1;
      s.Hy2 = s.Hy1;
    }
    s.UnSelectSeg();
  }
  return 1;
}

bool saveMirrorFile() {
  if (mirrorCount <= 0) return false;
  const std::string path = fileDialog.getSaveTmfName();
  // The overwrite question comes before the lines are built, so a bad coordinate is reported only
  // after the user has agreed to the file.
  if (checkFileAccess(path, 1) != 1) return false;
  std::vector<std::string> lines;
  try {
    lines = mirrorFileLines(std::string(kMirrorFormatLine) + " " + versionText);
  } catch (const NumberOverflow&) {
    warnUser("Save Mirror", kNotANumber);
    return false;
  }
  return writeLines(path, lines, "Save Mirror");
}

bool openMirrorFile() {
  const std::string path = fileDialog.getOpenTmfName();
  if (checkFileAccess(path, 0) != 1) return false;
  TextLineSource lines(nativePath(path));
  std::string error;
  double countLine = 0;
  if (!openCountLine(lines, countLine, error)) {
    reportMirrorsNotRead(path, error);
    return false;
  }
  // Too many mirrors refuse the whole file, where a pattern would be clipped. The test comes
  // before the cast, so the count is known to fit.
  if (std::floor(countLine) > kMaxMirrors) {
    reportMirrorsNotRead(path, "It holds more than the " + std::to_string(kMaxMirrors) +
                                   " mirror lines a pattern can have.");
    return false;
  }
  const auto count = static_cast<std::int32_t>(std::floor(countLine));
  std::vector<double> values;
  std::vector<StagedSegment> staged;
  if (!readScrambledValues(lines, static_cast<std::size_t>(count) * kValuesPerMirror, values,
                           error) ||
      !stageRecords(values, kValuesPerMirror, -1, staged, error)) {
    reportMirrorsNotRead(path, error);
    return false;
  }
  // Set only after the whole file has parsed, so a refused file keeps the current mirrors. A count
  // of 0 is valid and turns them off.
  mirrorCount = count;
  for (std::int32_t i = 0; i < count; ++i) {
    const StagedSegment& from = staged[static_cast<std::size_t>(i)];
    Segment& s = mirrorSegments(i);
    s.Vx1 = from.v[0], s.Vy1 = from.v[1], s.Vx2 = from.v[2], s.Vy2 = from.v[3];
    s.linetype = from.linetype;
  }
  return true;
}

void installPatternFileReaders() {
  patternFileReaders.tpf = readPatternFile;
  // The lambda gives the table a call with the path alone, as readTpxFile can also take a password
  // check, which loadPatternFile passes.
  patternFileReaders.tpx = [](const std::string& path) { return readTpxFile(path); };
}

}  // namespace farnolia
