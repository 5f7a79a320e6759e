/*
 * Turns stitches into text lines and back, keeps the table of stitch segments and writes the
 * preview's stitch file. The preview functions share one staged writer and one line count: opening
 * drops an unfinished file and zeroes the count, writing adds lines, and closing puts the file in
 * place. The table is independent of them and takes its memory when an entry is first asked for.
 */
#include "print/stitch_out_file.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/safe_write.h"

namespace farnolia {

StitchSegmentTable stitchSegments;
std::int32_t stitchOutLineCount = 0;

namespace {

std::int32_t checkedEntry(std::int32_t entry) {
  if (entry < 0 || entry > kStitchSegmentEntries) {
    throw std::out_of_range("stitch segment " + std::to_string(entry));
  }
  return entry;
}

// Written beside its place and put there when closed, so that the machine window never reads a
// file cut short.
StagedWriter& previewFile() {
  static StagedWriter file;
  return file;
}

std::string stmpNumber(double value) {
  const std::string text =
      formatSingleLeadingZero(static_cast<float>(roundToDecimals(value, 3)));
  return (text[0] == '-' ? "" : " ") + text + " ";
}

}  // namespace

StitchSegmentTable::StitchSegmentTable() = default;
StitchSegment& StitchSegmentTable::operator()(std::int32_t entry) {
  return entries()[static_cast<std::size_t>(checkedEntry(entry))];
}
const StitchSegment& StitchSegmentTable::operator()(std::int32_t entry) const {
  return entries()[static_cast<std::size_t>(checkedEntry(entry))];
}
std::vector<StitchSegment>& StitchSegmentTable::entries() const {
  // One more than the highest entry, since entry numbers index the vector directly and 500,000 is
  // allowed. Reading through the const operator can also make the table, hence the mutable member.
  if (entries_.empty()) entries_.resize(kStitchSegmentEntries + 1);
  return entries_;
}

std::string stmpLine(double x1, double y1, double x2, double y2) {
  return stmpNumber(x1) + stmpNumber(y1) + stmpNumber(x2) + stmpNumber(y2);
}

// The results are set only after the whole line has been read, so on false they keep their old
// values. CR and LF are not separators: the line must come without its ending.
bool parseStmpLine(const std::string& line, float& x1, float& y1, float& x2, float& y2) {
  float values[4];
  int found = 0;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t,", at);
    if (at == std::string::npos) break;
    const std::size_t end = line.find_first_of(" \t,", at);
    const std::optional<double> value =
        wholeNumber(std::string_view(line).substr(at, end == std::string::npos ? end : end - at));
    // Refusing a fifth number here also keeps the next store inside the array.
    if (!value || found == 4) return false;
    values[found++] = static_cast<float>(*value);
    if (end == std::string::npos) break;
    at = end;
  }
  if (found != 4) return false;
  x1 = values[0];
  y1 = values[1];
  x2 = values[2];
  y2 = values[3];
  return true;
}

bool openPreviewStitchFile(const std::filesystem::path& path, std::string* error) {
  previewFile().discard();
  stitchOutLineCount = 0;
  return previewFile().open(path, {}, error);
}

bool writePreviewStitchLine(double x1, double y1, double x2, double y2) {
  StagedWriter& file = previewFile();
  // Asked before the write, so the result speaks for earlier lines; a failure of this one shows
  // later, at closing at the latest.
  if (!file.isOpen() || file.failed()) return false;
  file.write(stmpLine(x1, y1, x2, y2) + "\r\n");
  ++stitchOutLineCount;
  return true;
}

bool closePreviewStitchFile(std::string* error) {
  StagedWriter& file = previewFile();
  if (!file.isOpen()) return false;
  // A scratch file, written again for each preview: it need not wait for the disk.
  return file.commit(error, false);
}

}  // namespace farnolia
