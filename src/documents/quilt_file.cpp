#include "documents/quilt_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "common/number_text.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "common/safe_write.h"
#include "common/text_file.h"
#include "documents/document_lines.h"
#include "documents/file_access.h"
#include "documents/pattern_file.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "shell/branding.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxQuiltSide = kMaxQuiltLines;  // rows or columns of a quilt
constexpr std::size_t kMaxFileNameBytes = 255;

// ---- Names ----

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isFolderSeparator(char c) { return c == '/' || c == '\\'; }

// A name that can stand on a text line and name a file in tmp.
std::string sanitizedName(std::string name) {
  for (char& c : name) {
    if (c == '"' || isFolderSeparator(c) || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "pattern.tpf";
  return name;
}

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return isFolderSeparator(c) || static_cast<unsigned char>(c) < 0x20;
  });
}

// The embedded patterns are written into this folder inside tmp first, and tmp's old files are
// moved aside into the second one until every new file is in place: tmp loses nothing unless
// the whole quilt's patterns arrive. No pattern may take either name.
constexpr const char* kIncomingFolder = ".incoming";
constexpr const char* kOutgoingFolder = ".outgoing";

bool isReservedName(const std::string& name) {
  const std::string lower = lowerCase(name);
  return lower == kIncomingFolder || lower == kOutgoingFolder;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The stem cut (at a character boundary) so that stem + suffix + extension fits a file name.
std::string stemThatFits(std::string stem, std::size_t suffixBytes) {
  const std::size_t room = kMaxFileNameBytes > suffixBytes ? kMaxFileNameBytes - suffixBytes : 0;
  if (stem.size() <= room) return stem;
  std::size_t cut = room;
  while (cut > 0 && isUtf8Continuation(stem[cut])) --cut;
  stem.resize(cut);
  return stem;
}

enum class LongNames { Keep, Shorten };

// The name, or the name with "_2", "_3", ... before its extension, that no used name equals in
// any letter case. The result is added to the used names. With Shorten, the stem gives way so
// that the suffixed name still fits a file name; with Keep, the caller checks the length.
std::string distinctName(const std::string& name, std::set<std::string>& usedLowerCase,
                         LongNames longNames = LongNames::Keep) {
  const std::string::size_type dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem.size() == name.size() ? "" : name.substr(stem.size());
  std::string candidate = name;
  for (int n = 2; usedLowerCase.count(lowerCase(candidate)) != 0; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    const std::string kept = longNames == LongNames::Shorten
                                 ? stemThatFits(stem, suffix.size() + extension.size())
                                 : stem;
    candidate = kept + suffix + extension;
  }
  usedLowerCase.insert(lowerCase(candidate));
  return candidate;
}

bool isHeaderPattern(const std::string& path) { return extensionIs(nativePath(path), ".tpx"); }

std::string embeddedNameFor(const std::string& path) {
  std::string name = sanitizedName(fileNameOf(path));
  if (isHeaderPattern(path)) {
    const std::string::size_type dot = name.rfind('.');
    name = name.substr(0, dot) + ".tpf";
  }
  return name;
}

// ---- Writing ----

void appendLine(std::string& out, std::string_view cp1252Text) {
  out.append(cp1252Text);
  out += "\r\n";
}

void appendText(std::string& out, const std::string& text) {
  appendLine(out, quotedLine(utf8ToCp1252(text)));
}

void appendSingle(std::string& out, float value) { appendLine(out, formatSingle(value)); }
void appendWhole(std::string& out, long long value) { appendLine(out, formatInteger(value)); }

const std::string& nameInPlan(const std::vector<EmbeddedName>& plan, const std::string& path) {
  for (const EmbeddedName& entry : plan) {
    if (entry.path == path) return entry.name;
  }
  static const std::string none;
  return none;
}

bool isFramingLine(std::string_view bare) {
  return bare == kPatternSectionStart || bare == kPatternSectionEnd || bare == kQuiltEndLine;
}

// The line with its double quotes blanked out and its blanks trimmed (blankOutChar's rule),
// appended to `out`.
void appendBareLine(std::string& out, std::string_view line) {
  const std::size_t at = out.size();
  out.append(bareView(line));
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '"', ' ');
  out += "\r\n";
}

// A .tpx pattern is read into the pattern store and embedded as pattern text.
bool headerPatternLines(const std::string& path, std::string& out, std::string& error) {
  if (!patternFileReaders.tpx) {
    error = "The pattern " + fileNameOf(path) + " has a header (.tpx); such patterns cannot be "
            "embedded yet.";
    return false;
  }
  if (patternFileReaders.tpx(path) != 1) {
    error = "The pattern file " + path + " cannot be read.";
    return false;
  }
  for (const std::string& line : patternFileLines(std::string(kPatternFormatLine) + " " +
                                                  versionText)) {
    appendBareLine(out, utf8ToCp1252(line));
  }
  return true;
}

// Room for the whole file, so that it is built without moving it.
std::size_t expectedFileSize(const std::vector<EmbeddedName>& plan) {
  constexpr std::size_t kBytesPerRecordLine = 12;
  std::size_t size = 1024 + static_cast<std::size_t>(theQuilt.Columns * theQuilt.Rows) *
                                kBlockRecordLines * kBytesPerRecordLine;
  for (const EmbeddedName& entry : plan) {
    std::error_code unknown;
    const auto bytes = fs::file_size(nativePath(entry.path), unknown);
    if (!unknown) size += static_cast<std::size_t>(bytes) + 256;
  }
  return size;
}

void setEmbeddedMarks() {
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      Block& block = blockGrid(column, row);
      block.Flags = block.hasPattern() ? 1 : 0;
    }
  }
}

// ---- Reading ----

constexpr const char* kEndsEarly = "The quilt file ends early; it may be damaged or cut short.";

class QuiltFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lines of a quilt file, read one after the other.
class QuiltLines {
 public:
  explicit QuiltLines(std::string_view bytes) : rest_(bytes) {}

  // The next line with its quotes blanked out and its blanks trimmed (still Windows-1252). The
  // view lies in the file's bytes or in `scratch`.
  std::string_view nextBare(const char* /*what*/, std::string& scratch) {
    const std::string_view bare = bareView(next());
    if (bare.find('"') == std::string_view::npos) return bare;
    scratch.assign(bare);
    std::replace(scratch.begin(), scratch.end(), '"', ' ');
    return scratch;
  }
  std::size_t lineNumber() const { return lineNumber_; }  // of the line read last

  [[noreturn]] void fail(const std::string& problem) const {
    throw QuiltFormatError("Line " + std::to_string(lineNumber()) + ": " + problem);
  }

  double number(const char* what) {
    const auto value = numberOfText(bareView(next()));
    if (!value) fail("a number was expected (" + std::string(what) + ").");
    return *value;
  }

  float single(const char* what) {
    float value = 0;
    if (!toSingle(number(what), value)) {
      fail("the number is out of range (" + std::string(what) + ").");
    }
    return value;
  }

  long long whole(const char* what, long long minimum, long long maximum) {
    const double value = roundHalfEven(number(what));
    if (!(value >= static_cast<double>(minimum) && value <= static_cast<double>(maximum))) {
      fail("the value is outside " + std::to_string(minimum) + " .. " + std::to_string(maximum) +
           " (" + what + ").");
    }
    return static_cast<long long>(value);
  }

  std::int16_t int16(const char* what) {
    return static_cast<std::int16_t>(whole(what, -32768, 32767));
  }
  std::uint8_t uint8(const char* what, long long maximum = 255) {
    return static_cast<std::uint8_t>(whole(what, 0, maximum));
  }

  std::string text(const char* what) {
    std::string scratch;
    return cp1252ToUtf8(nextBare(what, scratch));
  }

  void skip(const char* /*what*/) { next(); }

 private:
  // Lines end at CR LF, LF or CR; a line end does not open a further line.
  std::string_view next() {
    if (rest_.empty()) {
      throw QuiltFormatError("Line " + std::to_string(lineNumber_ + 1) + ": " + kEndsEarly);
    }
    const char* const begin = rest_.data();
    const char* const last = begin + rest_.size();
    const char* at = begin;
    while (at != last && *at != '\r' && *at != '\n') ++at;
    const std::size_t end = static_cast<std::size_t>(at - begin);
    const std::string_view line = rest_.substr(0, end);
    const bool crlf = end + 1 < rest_.size() && rest_[end] == '\r' && rest_[end + 1] == '\n';
    rest_.remove_prefix(std::min(rest_.size(), end + (crlf ? 2 : 1)));
    ++lineNumber_;
    return line;
  }

  std::string_view rest_;
  std::size_t lineNumber_ = 0;
};

void readQuiltHeader(QuiltLines& lines, Quilt& quilt) {
  auto positiveSize = [&](const char* what) {
    const float size = lines.single(what);
    if (!(size > 0)) lines.fail("the size must be above 0 (" + std::string(what) + ").");
    return size;
  };
  quilt.Width = positiveSize("the quilt width");
  quilt.Height = positiveSize("the quilt height");
  quilt.Columns = static_cast<std::int16_t>(lines.whole("the columns", 1, kMaxQuiltSide));
  quilt.Rows = static_cast<std::int16_t>(lines.whole("the rows", 1, kMaxQuiltSide));
  quilt.BlockWidth = positiveSize("the block width");
  quilt.BlockHeight = positiveSize("the block height");
  lines.skip("the version line");
  quilt.MaxRowHeight = lines.single("the largest row height");
  quilt.BorderSide = 0;
  quilt.BorderTop = 0;
}

void readBlockRecord(QuiltLines& lines, Block& block) {
  lines.skip("a block record");
  block.Width = lines.single("Width");
  block.Height = lines.single("Height");
  block.xOffset = lines.single("xOffset");
  block.yOffset = lines.single("yOffset");
  block.Pattern = lines.text("Pattern");
  if (!block.Pattern.empty() && !isPlainFileName(block.Pattern)) {
    lines.fail("the pattern name \"" + block.Pattern + "\" is not a plain file name.");
  }
  block.ScootH = lines.single("ScootH");
  block.ScootV = lines.single("ScootV");
  block.ScaleH = lines.single("ScaleH");
  block.ScaleV = lines.single("ScaleV");
  block.PermaScaleH = lines.single("PermaScaleH");
  block.PermaScaleV = lines.single("PermaScaleV");
  block.PatWidth = lines.single("PatWidth");
  block.PatHeight = lines.single("PatHeight");
  block.EndToEnd = lines.single("EndToEnd");
  block.LengthH = lines.single("LengthH");
  block.LengthV = lines.single("LengthV");
  block.FlipH = lines.int16("FlipH");
  block.FlipV = lines.int16("FlipV");
  block.setRotate(lines.int16("Rotate"));
  block.Qty = static_cast<std::int16_t>(lines.whole("Qty", 0, 32767));
  block.NestMode = lines.uint8("NestMode");
  block.ENVT = lines.uint8("ENVT");
  block.setRepT(lines.single("RepT"));
  block.ENVB = lines.uint8("ENVB");
  block.setRepB(lines.single("RepB"));
  block.InvT = lines.int16("InvT");
  block.InvB = lines.int16("InvB");
  block.Selected = lines.uint8("Selected");
  block.Merged = lines.uint8("Merged", msCovered);
  block.row = lines.uint8("row");
  block.col = lines.uint8("col");
  block.MergeCol = lines.uint8("MergeCol");
  block.MergeRow = lines.uint8("MergeRow");
  block.TriangleMode = lines.uint8("TriangleMode");
  block.NumPoints = static_cast<std::int32_t>(lines.whole("NumPoints", INT32_MIN, INT32_MAX));
  block.StitchLength = lines.single("StitchLength");
  block.TrimMode = lines.int16("TrimMode");
  block.Flags = lines.int16("Flags");
  block.Future = lines.int16("Future");
  block.Top = lines.single("Top");
  block.Left = lines.single("Left");
  block.Right = lines.single("Right");
  block.Bottom = lines.single("Bottom");
  block.FirstX = block.FirstY = block.LastX = block.LastY = 0;
  block.minX = block.minY = 999999;
  block.maxX = block.maxY = -999999;
  block.setSelFlag(0);
  block.setPatFlag(block.hasPattern() ? 1 : 0);
}

void readEmbeddedPatterns(QuiltLines& lines, std::vector<EmbeddedPattern>& patterns) {
  // Views with their lengths known, so that a pattern line is told from them without counting
  // their characters again for every line.
  constexpr std::string_view kSectionStart = kPatternSectionStart;
  constexpr std::string_view kSectionEnd = kPatternSectionEnd;
  constexpr std::string_view kEndLine = kQuiltEndLine;
  std::map<std::string, std::size_t> byName;
  EmbeddedPattern* open = nullptr;
  std::string scratch;
  for (;;) {
    const std::string_view bare = lines.nextBare("its end line", scratch);
    if (open != nullptr) {
      if (bare == kSectionEnd) {
        open = nullptr;
      } else if (bare == kSectionStart || bare == kEndLine) {
        lines.fail("the pattern " + open->name + " has no end line.");
      } else {
        open->bytes += bare;
        open->bytes += "\r\n";
      }
    } else if (bare == kSectionStart) {
      const std::string name = lines.text("a pattern name");
      if (!isPlainFileName(name)) {
        lines.fail("the pattern name \"" + name + "\" is not a plain file name.");
      }
      if (isReservedName(name)) lines.fail("the pattern name \"" + name + "\" is reserved.");
      // A name that comes again replaces the earlier pattern of that name.
      const auto [at, added] = byName.try_emplace(name, patterns.size());
      if (added) patterns.push_back(EmbeddedPattern{name, {}});
      open = &patterns[at->second];
      open->bytes.clear();
    } else if (bare == kEndLine) {
      return;
    } else {
      lines.fail("a pattern section or the end line was expected.");
    }
  }
}

void checkMergedRanges(QuiltDocument& document) {
  const Quilt& quilt = document.quilt;
  for (int column = 0; column < quilt.Columns; ++column) {
    for (int row = 0; row < quilt.Rows; ++row) {
      const Block& block = document.block(column, row);
      const bool anchor = block.Merged == msAnchor;
      if (!anchor && block.Merged != msCovered) continue;
      const bool inside = block.MergeCol < quilt.Columns && block.MergeRow < quilt.Rows;
      const bool ordered = anchor ? block.MergeCol >= column && block.MergeRow >= row
                                  : block.MergeCol <= column && block.MergeRow <= row;
      if (!inside || !ordered) {
        throw QuiltFormatError("The merged range of block " + std::to_string(column + 1) + ", " +
                               std::to_string(row + 1) + " does not lie inside the quilt.");
      }
    }
  }
}

void checkPatternNames(QuiltDocument& document) {
  std::set<std::string> embedded;
  for (const EmbeddedPattern& pattern : document.patterns) embedded.insert(pattern.name);
  for (const Block& block : document.blocks) {
    if (block.hasPattern() && embedded.count(block.Pattern) == 0) {
      throw QuiltFormatError("The file does not hold the pattern " + block.Pattern + ".");
    }
  }
}

// ---- The tmp folder ----

bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

// Names of the files in tmp that the pattern-selection and clipboard cells name: Place and
// Paste need them after the quilt is read.
std::set<std::string> keptTmpFiles(const fs::path& tmp) {
  std::set<std::string> kept;
  for (const Block* cell : {&patternSelectionCell(), &clipboardCell()}) {
    if (!cell->hasPattern()) continue;
    const fs::path path = nativePath(cell->Pattern);
    if (sameFolder(path.parent_path(), tmp)) kept.insert(path.filename().string());
  }
  return kept;
}

// A pattern file for tmp, which the quilt's blocks read back: a scratch file written again with
// each quilt read, so it need not wait for the disk.
bool writeScratchFile(const fs::path& path, const std::string& bytes, std::string& error) {
  StagedWriter file;
  if (!file.open(path, {}, &error)) return false;
  file.write(bytes);
  return file.commit(&error, false);
}

fs::path incomingPath(const fs::path& tmp, std::size_t index) {
  return tmp / kIncomingFolder / std::to_string(index);
}

bool writeIncoming(const fs::path& tmp, const QuiltDocument& document, std::string& error) {
  std::error_code failed;
  fs::remove_all(tmp / kIncomingFolder, failed);
  fs::create_directories(tmp / kIncomingFolder, failed);
  for (std::size_t i = 0; !failed && i < document.patterns.size(); ++i) {
    std::string reason;
    if (!writeScratchFile(incomingPath(tmp, i), document.patterns[i].bytes, reason)) {
      error = "The pattern " + document.patterns[i].name + " cannot be written into " +
              tmp.string() + ". " + reason;
      return false;
    }
  }
  if (failed) error = "The folder " + tmp.string() + " cannot be written: " + failed.message();
  return !failed;
}

// The names the patterns take in tmp: a name that a kept file or an earlier pattern has (in any
// letter case) gets a "_2", "_3", ... suffix. False when a name, suffix included, cannot name a
// file there.
bool planTmpNames(const fs::path& tmp, const QuiltDocument& document,
                  std::vector<std::string>& names, std::string& error) {
  std::set<std::string> used;
  for (const std::string& name : keptTmpFiles(tmp)) used.insert(lowerCase(name));
  for (const EmbeddedPattern& pattern : document.patterns) {
    const std::string name = distinctName(pattern.name, used);
    if (!isPlainFileName(name) || isReservedName(name)) {
      error = "The pattern name \"" + name + "\" cannot be used in " + tmp.string() + ".";
      return false;
    }
    names.push_back(name);
  }
  return true;
}

// Moves each file back from `from` to `to` by name; best effort, as it runs after a failure.
void moveBack(const fs::path& from, const fs::path& to, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::error_code ignored;
    fs::rename(from / name, to / name, ignored);
  }
}

// tmp's files other than the kept ones go into the outgoing folder. On failure those moved so
// far come back.
bool moveOldFilesAside(const fs::path& tmp, const std::set<std::string>& kept,
                       std::vector<std::string>& moved, std::string& error) {
  const fs::path outgoing = tmp / kOutgoingFolder;
  std::error_code failed;
  fs::remove_all(outgoing, failed);
  if (!failed) fs::create_directory(outgoing, failed);
  std::vector<std::string> names;
  for (fs::directory_iterator it(tmp, failed), end; !failed && it != end; it.increment(failed)) {
    std::error_code ignored;
    const std::string name = it->path().filename().string();
    if (kept.count(name) == 0 && it->is_regular_file(ignored)) names.push_back(name);
  }
  for (const std::string& name : names) {
    if (failed) break;
    fs::rename(tmp / name, outgoing / name, failed);
    if (!failed) moved.push_back(name);
  }
  if (!failed) return true;
  moveBack(outgoing, tmp, moved);
  moved.clear();
  error = "The files in " + tmp.string() + " cannot be replaced: " + failed.message();
  return false;
}

// Renames the staged patterns to their names in tmp; on failure the ones placed are removed.
bool placeIncoming(const fs::path& tmp, const std::vector<std::string>& names,
                   std::string& error) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::error_code failed;
    fs::rename(incomingPath(tmp, i), tmp / nativePath(names[i]), failed);
    if (failed) {
      for (std::size_t placed = 0; placed < i; ++placed) {
        std::error_code ignored;
        fs::remove(tmp / nativePath(names[placed]), ignored);
      }
      error = "The pattern " + names[i] + " cannot be placed in " + tmp.string() + ": " +
              failed.message();
      return false;
    }
  }
  return true;
}

// Puts the embedded patterns into tmp under their names in place of tmp's old files; a name that
// a kept file has is changed (and the blocks with it). When anything fails, tmp is left as it
// was and the answer is false.
bool extractPatterns(QuiltDocument& document, std::string& error) {
  const fs::path tmp = nativePath(workFolderPath("tmp"));
  std::error_code ignored;
  fs::create_directories(tmp, ignored);
  std::vector<std::string> names;
  if (!planTmpNames(tmp, document, names, error)) return false;
  if (!writeIncoming(tmp, document, error)) {
    fs::remove_all(tmp / kIncomingFolder, ignored);
    return false;
  }
  std::vector<std::string> movedAside;
  bool placed = moveOldFilesAside(tmp, keptTmpFiles(tmp), movedAside, error);
  if (placed && !placeIncoming(tmp, names, error)) {
    moveBack(tmp / kOutgoingFolder, tmp, movedAside);
    placed = false;
  }
  fs::remove_all(tmp / kIncomingFolder, ignored);
  if (!placed) {
    // Only when everything came back: a file that could not return is not thrown away.
    fs::remove(tmp / kOutgoingFolder, ignored);
    return false;
  }
  fs::remove_all(tmp / kOutgoingFolder, ignored);
  std::map<std::string, std::string> renamed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EmbeddedPattern& pattern = document.patterns[i];
    if (names[i] != pattern.name) renamed[pattern.name] = names[i];
    pattern.name = names[i];
  }
  for (Block& block : document.blocks) {
    const auto it = renamed.find(block.Pattern);
    if (it != renamed.end()) block.Pattern = it->second;
  }
  // Another pattern may now have the path of the one whose points the renderer holds.
  loadedPatternPath.clear();
  return true;
}

}  // namespace

// ---- Writing ----

std::vector<EmbeddedName> planEmbeddedPatterns() {
  std::vector<EmbeddedName> plan;
  // Names the reader keeps for itself are never given to a pattern.
  std::set<std::string> usedNames = {kIncomingFolder, kOutgoingFolder};
  std::set<std::string> plannedPaths;
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      const std::string& path = blockGrid(column, row).Pattern;
      if (path.empty() || !plannedPaths.insert(path).second) continue;
      plan.push_back(
          EmbeddedName{path, distinctName(embeddedNameFor(path), usedNames, LongNames::Shorten)});
    }
  }
  return plan;
}

void writeQuiltHeader(std::string& out) {
  appendSingle(out, theQuilt.Width);
  appendSingle(out, theQuilt.Height);
  appendWhole(out, theQuilt.Columns);
  appendWhole(out, theQuilt.Rows);
  appendSingle(out, theQuilt.BlockWidth);
  appendSingle(out, theQuilt.BlockHeight);
  appendText(out, "Version " + versionText);
  appendSingle(out, theQuilt.MaxRowHeight);
}

void writeBlockRecord(int column, int row, std::int32_t selectionFactor,
                      const std::vector<EmbeddedName>& plan, std::string& out) {
  const Block& b = blockGrid(column, row);
  appendText(out, "BLOCK " + std::to_string(column) + std::to_string(row));
  appendSingle(out, b.Width);
  appendSingle(out, b.Height);
  appendSingle(out, b.xOffset);
  appendSingle(out, b.yOffset);
  appendText(out, b.hasPattern() ? nameInPlan(plan, b.Pattern) : "");
  for (const float value : {b.ScootH, b.ScootV, b.ScaleH, b.ScaleV, b.PermaScaleH, b.PermaScaleV,
                            b.PatWidth, b.PatHeight, b.EndToEnd, b.LengthH, b.LengthV}) {
    appendSingle(out, value);
  }
  appendWhole(out, b.FlipH);
  appendWhole(out, b.FlipV);
  appendWhole(out, b.Rotate());
  appendWhole(out, b.Qty);
  appendWhole(out, b.NestMode);
  appendWhole(out, b.ENVT);
  appendSingle(out, b.RepT());
  appendWhole(out, b.ENVB);
  appendSingle(out, b.RepB());
  appendWhole(out, b.InvT);
  appendWhole(out, b.InvB);
  appendWhole(out, static_cast<long long>(b.Selected) * selectionFactor);
  for (const std::uint8_t value : {b.Merged, b.row, b.col, b.MergeCol, b.MergeRow, b.TriangleMode}) {
    appendWhole(out, value);
  }
  appendWhole(out, b.NumPoints);
  appendSingle(out, b.StitchLength);
  appendWhole(out, b.TrimMode);
  appendWhole(out, b.Flags);
  appendWhole(out, b.Future);
  for (const float value : {b.Top, b.Left, b.Right, b.Bottom}) appendSingle(out, value);
}

bool copyPatternLines(const std::string& path, std::string& out, std::string& error) {
  if (isHeaderPattern(path)) return headerPatternLines(path, out, error);
  std::string bytes;
  if (!readFileBytes(nativePath(path), bytes, &error)) {
    error = "The pattern file " + path + " cannot be read.";
    return false;
  }
  bool framing = false;
  for (const std::string_view line : splitTextLineViews(bytes)) {
    const std::size_t at = out.size();
    appendBareLine(out, line);
    framing = framing || isFramingLine(std::string_view(out).substr(at, out.size() - at - 2));
  }
  if (framing) {
    error = "The pattern file " + path + " holds a line that would end its section.";
    return false;
  }
  return true;
}

bool writeEmbeddedPatterns(const std::vector<EmbeddedName>& plan, std::string& out,
                           std::string& error) {
  for (const EmbeddedName& entry : plan) {
    appendText(out, kPatternSectionStart);
    appendText(out, entry.name);
    if (!copyPatternLines(entry.path, out, error)) return false;
    appendText(out, kPatternSectionEnd);
  }
  return true;
}

bool quiltFileBytes(std::int32_t selectionFactor, std::string& out, std::string& error) {
  const std::vector<EmbeddedName> plan = planEmbeddedPatterns();
  out.clear();
  out.reserve(expectedFileSize(plan));
  try {
    writeQuiltHeader(out);
    for (int column = 0; column < theQuilt.Columns; ++column) {
      for (int row = 0; row < theQuilt.Rows; ++row) {
        writeBlockRecord(column, row, selectionFactor, plan, out);
      }
    }
    if (!writeEmbeddedPatterns(plan, out, error)) return false;
  } catch (const NumberOverflow&) {
    error = "The quilt holds a value that is not a number.";
    return false;
  }
  appendText(out, kQuiltEndLine);
  return true;
}

bool writeQuiltFile(const std::string& path, std::int32_t selectionFactor, std::string& error) {
  std::string out;
  if (!quiltFileBytes(selectionFactor, out, error)) return false;
  if (!writeFileSafely(nativePath(path), out, &error)) return false;
  setEmbeddedMarks();
  return true;
}

namespace {

// The quilt as its file holds it (selections left out) when it was last saved or opened, boiled
// down to a number; nothing before the first save or open.
std::optional<std::size_t> savedQuiltFingerprint;

// Nothing when the quilt cannot be written (a pattern file it uses is gone, for one).
std::optional<std::size_t> quiltFingerprint() {
  std::string bytes;
  std::string error;
  if (!quiltFileBytes(0, bytes, error)) return std::nullopt;
  return std::hash<std::string>{}(bytes);
}

void noteQuiltSaved() { savedQuiltFingerprint = quiltFingerprint(); }

// What the save dialog proposes: the name the quilt was saved or opened under, if any.
std::string proposedQuiltName() {
  const std::string& name = quiltWindow.txtQuiltName;
  return name == kNewQuiltName ? std::string() : name;
}

}  // namespace

bool saveQuilt(std::int32_t selectionValue) {
  std::string path = fileDialog.getSaveQuiltName(proposedQuiltName());
  // A cancelled dialog must not become a file named after the cancel answer.
  if (checkDialogResult(path) == dialogCancelAnswer) return false;
  const std::string extension = ".qlt";
  if (path.size() < extension.size() ||
      path.compare(path.size() - extension.size(), extension.size(), extension) != 0) {
    path += extension;
  }
  if (checkFileAccess(path, 1) != 1) return false;
  std::string error;
  if (!writeQuiltFile(path, selectionValue, error)) {
    warnUser("Save Quilt", "The quilt was not saved. " + error);
    return false;
  }
  quiltWindow.txtQuiltName = fileNameOf(path);
  quiltWindowChanged();
  noteQuiltSaved();
  return true;
}

bool quiltChangedSinceSaved() {
  const std::optional<std::size_t> now = quiltFingerprint();
  return !now || !savedQuiltFingerprint || *now != *savedQuiltFingerprint;
}

// ---- Reading ----

bool parseQuiltFile(const std::string& path, QuiltDocument& document, std::string& error) {
  std::string bytes;
  if (!readFileBytes(nativePath(path), bytes, &error)) {
    error = "The file cannot be read.";
    return false;
  }
  QuiltDocument parsed;
  try {
    QuiltLines lines(bytes);
    readQuiltHeader(lines, parsed.quilt);
    parsed.blocks.resize(static_cast<std::size_t>(parsed.quilt.Columns * parsed.quilt.Rows));
    for (int column = 0; column < parsed.quilt.Columns; ++column) {
      for (int row = 0; row < parsed.quilt.Rows; ++row) {
        readBlockRecord(lines, parsed.block(column, row));
      }
    }
    readEmbeddedPatterns(lines, parsed.patterns);
    checkMergedRanges(parsed);
    checkPatternNames(parsed);
  } catch (const QuiltFormatError& fault) {
    error = fault.what();
    return false;
  }
  document = std::move(parsed);
  return true;
}

bool applyQuiltDocument(QuiltDocument& document, std::string& error) {
  if (!extractPatterns(document, error)) return false;
  theQuilt = document.quilt;
  arrangeQuiltFrames();
  arrangeQuiltGrid();
  const std::string tmp = workFolderPath("tmp");
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      Block& block = blockGrid(column, row);
      block = document.block(column, row);
      if (block.hasPattern()) block.Pattern = tmp + block.Pattern;
    }
  }
  enterWorkFolder("tmp");
  return true;
}

bool readQuiltFile(const std::string& path, const std::string& title) {
  QuiltDocument document;
  std::string error;
  if (!parseQuiltFile(path, document, error) || !applyQuiltDocument(document, error)) {
    askUser(title, "The quilt file " + fileNameOf(path) + " cannot be read. " + error, "", "OK",
            "");
    return false;
  }
  redrawQuilt();
  return true;
}

bool openQuilt() {
  const std::string path = fileDialog.getOpenQuiltName();
  if (checkFileAccess(path, 0) != 1) return false;
  if (!readQuiltFile(path, "Open Quilt")) return false;
  quiltWindow.txtQuiltName = fileNameOf(path);
  quiltWindowChanged();
  return true;
}

void openQuiltCommand() {
  if (saveQuiltReminder() == -1) return;
  const bool opened = openQuilt();
  writeQuiltUndo();
  // After the snapshot, which marks the blocks whose patterns the file embeds.
  if (opened) noteQuiltSaved();
}

}  // namespace farnolia
