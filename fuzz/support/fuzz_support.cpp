/*
 * Sets up one process in which the program's code can run without a display or a user, and
 * compares the program's global state before and after a call. prepareProcess comes first: it
 * makes a temporary folder, points the program at it, installs dialogs that answer at once and
 * loads the settings. A harness then writes its input below the scratch folder, takes a string or
 * a QuiltSnapshot of the state, runs the code under test and passes both to requireUnchanged. A
 * difference ends in abort, which a fuzzer reports as a crash on that input.
 */
#include "fuzz/support/fuzz_support.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "documents/number_scrambler.h"
#include "documents/pattern_file.h"
#include "documents/rotor_cipher.h"
#include "documents/work_folders.h"
#include "pattern/segment_store.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "shell/file_dialog.h"
#include "shell/preferences.h"

namespace farnolia::fuzz {
namespace {

namespace fs = std::filesystem;

// Answers every question with its first button and every file dialog with the path it was
// given; records the messages so that a harness can tell a refusal from an acceptance.
class ImmediateDialogs : public DialogBackend {
 public:
  // Messages pile up, one "title: prompt" line each, until takeShownMessages empties the text.
  int messageBox(const std::string& prompt, int style, const std::string& title) override {
    shown += title + ": " + prompt + "\n";
    return msgbox::firstAnswerOf(style);
  }
  std::string openFile(const FileDialogRequest&) override { return openAnswer; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }

  std::string openAnswer;
  std::string shown;
};

ImmediateDialogs& immediateDialogs() {
  static ImmediateDialogs dialogs;
  return dialogs;
}

// Holds an empty path until prepareProcess assigns it.
fs::path& processRoot() {
  static fs::path root;
  return root;
}

// mkdtemp replaces the six X characters in place, so the string must be writable and holds the
// real folder name on success.
fs::path makeProcessRoot() {
  std::string pattern = (fs::temp_directory_path() / "farnolia-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("farnolia fuzz: cannot make a scratch folder");
    std::abort();
  }
  return pattern;
}

// The working folder is moved out first, as it may lie inside the tree being deleted. This runs at
// normal exit only: abort skips atexit handlers, so the folder remains after a failed check.
void removeProcessRoot() {
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(processRoot(), ignored);
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields go out in a fixed order and number, so the texts of two states line up. A field left out
// of these lists can change without any harness noticing.
void appendSegment(std::string& out, const Segment& s) {
  for (float v : {s.Vx1, s.Vy1, s.Vx2, s.Vy2, s.Hx1, s.Hy1, s.Hx2, s.Hy2}) appendBytes(out, v);
  for (std::int32_t v : {s.SelV1, s.SelV2, s.SelH1, s.SelH2, s.linetype, s.getColor(0), s.getColor(1)}) {
    appendBytes(out, v);
  }
}

using BlockValues = QuiltSnapshot::BlockValues;

// Flattens a block into doubles, which hold floats and 32-bit integers exactly, so the conversion
// hides no change. The pattern path is no number and is kept beside these values in the snapshot.
// A new Block field has to be added here to be compared.
BlockValues blockValues(const Block& b) {
  return {b.Width,       b.Height,      b.xOffset,     b.yOffset,    b.ScootH,      b.ScootV,
          b.ScaleH,      b.ScaleV,      b.PermaScaleH, b.PermaScaleV, b.PatWidth,   b.PatHeight,
          b.EndToEnd,    b.LengthH,     b.LengthV,     double(b.FlipH), double(b.FlipV),
          double(b.Rotate()), double(b.Qty), double(b.NestMode), double(b.ENVT), b.RepT(),
          double(b.ENVB), b.RepB(),     double(b.InvT), double(b.InvB), double(b.Selected),
          double(b.Merged), double(b.row), double(b.col), double(b.MergeCol), double(b.MergeRow),
          double(b.TriangleMode), double(b.NumPoints), b.StitchLength, double(b.TrimMode),
          double(b.Flags), double(b.Future), b.Top, b.Left, b.Right, b.Bottom, b.FirstX, b.FirstY,
          b.LastX, b.LastY, b.minX, b.minY, b.maxX, b.maxY, double(b.SelFlag()),
          double(b.PatFlag())};
}

// Bit for bit, so that a NaN kept is a NaN found and -0 is not 0.
bool sameValues(const BlockValues& a, const BlockValues& b) {
  return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

std::string quiltBytes() {
  std::string bytes;
  appendBytes(bytes, theQuilt);
  return bytes;
}

}  // namespace

// Harnesses call this for every input; all calls after the first return at once.
void prepareProcess() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;

  // The final 0 keeps a platform already set in the environment. Qt reads the variable while
  // QApplication is constructed, so it must be set before that.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication keeps a reference to argc and uses argv for its whole life, hence the statics.
  static int argc = 1;
  static char name[] = "farnolia-fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;

  processRoot() = makeProcessRoot();
  // Registered after processRoot() has constructed its static path. Exit handlers and static
  // destructors run in reverse order, so the path still exists when the folder is removed.
  std::atexit(removeProcessRoot);
  fs::create_directories(processRoot() / "home" / "supt" / "auxfiles");
  fs::create_directories(processRoot() / "home" / "supt" / "Preferences");
  fs::create_directories(processRoot() / "scratch");
  setProgramFolder(processRoot() / "home");

  // Installed before the loading below, so that a message shown there is recorded and does not
  // wait for a user.
  setDialogBackend(&immediateDialogs());
  setUnhandledModalHandler([](QWidget&, const std::string&) {});
  // A constant keeps the same input giving the same result on each run.
  setScrambleRandomSource([] { return 0.25; });

  initWorkFolders();
  loadScramblerSettings();
  loadRotorSettings();
  installPatternFileReaders();
  initPreferences();
  fileDialog.fileDialogInit();
  // Drops whatever the start-up showed, so the first harness sees only its own messages.
  takeShownMessages();
}

// The path is fixed at the first call. Called before prepareProcess, it would stay the relative
// path "scratch" for the rest of the process.
const fs::path& scratchFolder() {
  static const fs::path folder = processRoot() / "scratch";
  return folder;
}

std::string writeInput(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  fs::create_directories(path.parent_path());
  // A new file rather than the old one cut short: ext4 flushes a truncated file to disk when it
  // is closed, some milliseconds per input. A link is still written through.
  std::error_code ignored;
  // symlink_status looks at the link itself, not its target, so a link is not taken for a regular
  // file and stays in place.
  if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, because buffered bytes may reach the disk only then; a failed open or
  // write shows here too.
  if (!out) {
    std::fprintf(stderr, "farnolia fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path.string();
}

void answerOpenDialogWith(const std::string& path) { immediateDialogs().openAnswer = path; }

std::string takeShownMessages() { return std::exchange(immediateDialogs().shown, {}); }

// Gives one line per entry: "sub/" for a folder, "a.txt = x" for a file with its contents, "name
// -> target" for a link. Any error ends the walk, so a folder that does not exist yields just the
// working folder line.
std::string folderState(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::string entry = path.lexically_relative(folder).string();
    const auto status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      entry += " -> " + fs::read_symlink(path, ec).string();
    } else if (fs::is_directory(status)) {
      entry += "/";
    } else {
      entry += " = " + fileBytes(path);
    }
    entries.push_back(std::move(entry));
  }
  // Directory iteration has no guaranteed order; without sorting, two equal folders could give
  // different texts.
  std::sort(entries.begin(), entries.end());
  std::string state;
  for (const std::string& entry : entries) state += entry + '\n';
  state += "working folder " + fs::current_path(ec).string();
  return state;
}

KeepWorkingFolder::KeepWorkingFolder() : folder_(fs::current_path()) {}

// The error is swallowed because the old folder may be gone by now, and an exception leaving a
// destructor would end the process.
KeepWorkingFolder::~KeepWorkingFolder() {
  std::error_code ignored;
  fs::current_path(folder_, ignored);
}

std::string patternState() {
  std::string state;
  for (std::int32_t buffer = 0; buffer < 2; ++buffer) {
    appendBytes(state, segmentCounts[buffer]);
    // The count itself was appended unclamped, so a bad one still shows as a change, while the
    // clamp keeps the reads inside the slots. A count of -3 is recorded as -3 and reads no
    // segments.
    const std::int32_t count = std::clamp(segmentCounts[buffer], 0, kSegmentSlots - 1);
    for (std::int32_t i = 0; i < count; ++i) appendSegment(state, patternSegments(buffer, i));
  }
  appendBytes(state, currentBuffer);
  appendBytes(state, mirrorCount);
  const std::int32_t mirrors = std::clamp(mirrorCount, 0, kMirrorSlots - 1);
  for (std::int32_t i = 0; i < mirrors; ++i) appendSegment(state, mirrorSegments(i));
  return state;
}

QuiltSnapshot::QuiltSnapshot() : quilt_(quiltBytes()) {
  cells_.reserve(std::size_t{kGridCells} * kGridCells);
  for (int column = 0; column < kGridCells; ++column) {
    for (int row = 0; row < kGridCells; ++row) {
      const Block& block = blockGrid(column, row);
      cells_.push_back({blockValues(block), block.Pattern});
    }
  }
}

// Walks the grid in the constructor's order, columns outside and rows inside, since kept simply
// steps along: cell (2, 5) is entry 2 * kGridCells + 5. Changing one loop means changing the
// other.
std::string QuiltSnapshot::firstDifference() const {
  if (quiltBytes() != quilt_) return "the quilt's settings";
  auto kept = cells_.begin();
  for (int column = 0; column < kGridCells; ++column) {
    for (int row = 0; row < kGridCells; ++row, ++kept) {
      const Block& block = blockGrid(column, row);
      if (!sameValues(blockValues(block), kept->values) || block.Pattern != kept->pattern) {
        return "block cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
      }
    }
  }
  return {};
}

void requireUnchanged(std::string_view what, const QuiltSnapshot& before) {
  const std::string difference = before.firstDifference();
  if (difference.empty()) return;
  // The view need not end in a null character, so its length is passed along with it.
  std::fprintf(stderr, "farnolia fuzz: %.*s changed (%s)\n", static_cast<int>(what.size()),
               what.data(), difference.c_str());
  std::abort();
}

void requireUnchanged(std::string_view what, const std::string& before, const std::string& after) {
  if (before == after) return;
  // When one text is the start of the other, this stops at the shorter length: "abc" against
  // "abcd" is reported as byte 3 of 3 / 4.
  std::size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
  std::fprintf(stderr,
               "farnolia fuzz: %.*s changed (first difference at byte %zu of %zu / %zu)\n",
               static_cast<int>(what.size()), what.data(), at, before.size(), after.size());
  std::abort();
}

}  // namespace farnolia::fuzz
