// Writes the seed corpus of every harness with the program's own writers into the folder named
// on the command line (fuzz/corpus): quilts, patterns, mirror files, patterns with a header,
// mail segment files, preferences and update instruction lists as the program writes them,
// and the settings files as they ship.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/text_file.h"
#include "documents/number_scrambler.h"
#include "documents/pattern_file.h"
#include "documents/pattern_header.h"
#include "documents/quilt_file.h"
#include "documents/tpx_file.h"
#include "fuzz/harnesses/baseline_pattern.h"
#include "fuzz/support/fuzz_support.h"
#include "pattern/flat_lines.h"
#include "quilt/block_grid.h"
#include "shell/branding.h"
#include "shell/file_dialog.h"
#include "shell/instruction_list.h"
#include "shell/mail_box.h"
#include "shell/preferences.h"
#include "support/quilt_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace farnolia;

// Only check raises this count and only main reads it, so one seed that cannot be written does not
// stop the others; it shows in the exit code once all of them have been tried.
int failures = 0;

void check(bool written, const fs::path& path) {
  std::printf("%s %s\n", written ? "wrote" : "FAILED", path.c_str());
  if (!written) ++failures;
}

// Overwriting lets the writer run again over a corpus that already exists. The copy reports
// through ec and so ends up in the failure count, while create_directories has no error code here
// and throws when the parent folder cannot be made.
void copyInto(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  check(!ec, to);
}

void writeQuilts(const fs::path& out) {
  fuzz::setBaselinePattern();
  const fs::path star = fuzz::scratchFolder() / "star.tpf";
  writePatternText(star.string());
  adjustSegmentCount(0);
  Segment line;
  line.makeSeg(0, 0, 0, 0, 0, 0, 0, 10, 10, 0);
  appendSegment(line);
  const fs::path single = fuzz::scratchFolder() / "Line.tpf";
  writePatternText(single.string());

  std::string error;
  makeTestQuilt(1, 1, 12, 12, ReservedQuiltCells::Reset);
  Block& block = blockGrid(0, 0);
  block.Pattern = star.string();
  block.PermaScaleH = block.PermaScaleV = 11.4f;
  block.PatWidth = block.PatHeight = 0.7071068f;
  block.EndToEnd = 0.5f;
  check(writeQuiltFile((out / "one_block.qlt").string(), 0, error), out / "one_block.qlt");

  makeTestQuilt(2, 2, 6, 5, ReservedQuiltCells::Reset);
  blockGrid(0, 0).Pattern = star.string();
  blockGrid(1, 1).Pattern = star.string();
  // blockGrid takes the column first. In this 2 by 2 quilt the star therefore sits on the
  // diagonal, this block is column 1 of row 0 with the single line, and column 0 of row 1 is given
  // no pattern here.
  Block& turned = blockGrid(1, 0);
  turned.Pattern = single.string();
  turned.ScootH = -0.25f;
  turned.ScaleV = 1.5f;
  turned.FlipH = -1;
  turned.setRotate(90);
  turned.Qty = 2;
  turned.Selected = 1;
  check(writeQuiltFile((out / "two_by_two.qlt").string(), 1, error), out / "two_by_two.qlt");

  makeTestQuilt(3, 1, 4, 4, ReservedQuiltCells::Reset);
  check(writeQuiltFile((out / "no_patterns.qlt").string(), 0, error), out / "no_patterns.qlt");
}

void writePatterns(const fs::path& out) {
  fuzz::setBaselinePattern();
  check(writePatternText((out / "three_segments.tpf").string()), out / "three_segments.tpf");
  adjustSegmentCount(0);
  check(writePatternText((out / "empty.tpf").string()), out / "empty.tpf");
}

// The first line of both files carries versionText, so main has to set it before this runs.
void writeMirrors(const fs::path& out) {
  fuzz::setBaselinePattern();
  const std::string first = std::string(kMirrorFormatLine) + " " + versionText;
  check(writeTextLines(out / "one_line.tmf", mirrorFileLines(first)), out / "one_line.tmf");
  // Mirror slots count from 0, so slot 1 holds the second line. mirrorCount has to reach 2 before
  // mirrorFileLines builds the second file.
  mirrorSegments(1).makeSeg(0, 150, -20, 0, 0, 0, 0, 150, 120, 0);
  mirrorCount = 2;
  check(writeTextLines(out / "two_lines.tmf", mirrorFileLines(first)), out / "two_lines.tmf");
}

// The password is filled in for both kinds of file; only the protection flag differs.
// buildTpxImage hands back just a length, and writeTpxBytes gets nothing but that length and a
// path, so no other image may be built between the two calls.
void writeTpx(const fs::path& out, const std::string& name, bool protectedHeader) {
  fuzz::setBaselinePattern();
  PatternHeaderFields fields;
  fields.title = "Three Segments";
  fields.artist = "Seed Writer";
  fields.copyright = "Free to use";
  fields.passwordProtection = protectedHeader;
  fields.password = "seed";
  const std::int32_t length = buildTpxImage(buildPatternHeader(fields));
  check(writeTpxBytes((out / name).string(), length), out / name);
}

void writeMailSegments(const fs::path& out) {
  for (std::int32_t row = 1; row <= 3; ++row) {
    // Rows start at 1 here, not 0. Row 2, for example, becomes {3, -0.5, 6, 4, 510, 0}.
    flatLines(row) = FlatLine{row * 1.5, -0.25 * row, row * 3.0, 4.0, 255 * row, 0};
  }
  for (std::int32_t count : {3, 0}) {
    // The mail box picks the path itself, so each file is copied out under its own name, rows_3
    // and rows_0, before the next one is written.
    const std::string path = mailBox.writeMailSegFile(flatLines, count);
    copyInto(path, out / ("rows_" + std::to_string(count)));
  }
}

void writePreferenceFiles(const fs::path& out) {
  const fs::path folder = preferencesFolder();
  // This has to come before the assignments below, because writePreferences takes only a name and
  // stores the settings as they stand. The changed settings are not put back, so they hold for the
  // writers that main calls afterwards.
  writePreferences("SeedDefaults");
  copyInto(folder / "SeedDefaults", out / "defaults");
  wrapFLAG = 1;
  ltvoLINEWIDTH = 3;
  ltvoHANDLESCALE = 1.5f;
  PATTERNFILEOPTIONS = "BOTH";
  setPaletteMode("INVERT");
  writePreferences("SeedChanged");
  copyInto(folder / "SeedChanged", out / "changed");
}

// The package the instruction-list harness provides, listed by the list builder.
void writeInstructionLists(const fs::path& out) {
  // Three depths are covered: a file at the root, one in a subfolder and one two folders down.
  const fs::path root = fuzz::scratchFolder() / "package";
  for (const char* file : {"a.txt", "sub/b.txt", "supt/auxfiles/Version.xml"}) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
  }
  for (const char* operation : {"COPY", "OVWR", "DUPL", "DELE"}) {
    // Both resets belong inside the loop. Without them the list for OVWR would start from what the
    // COPY pass had left behind.
    clearUpdateList();
    adjustFolderCount(0);
    buildInstructionList(root.string() + "/", "", operation, "INS");
    prependFolderLines();
    std::vector<std::string> lines = splitTextLines(updateListText());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // The empty lines at the end were dropped first, so that this marker follows the last
    // instruction directly.
    lines.push_back("ENDOFFILE");
    const fs::path path = out / (std::string(operation) + ".txt");
    check(writeTextLines(path, lines), path);
  }
}

// The program's format list as the file dialogs create it, and one holding a format.
void writeFormatLists(const fs::path& out) {
  const std::string lists[][2] = {
      {"empty.xml", emptyFormatRegistry()},
      {"one_format.xml",
       "<ROOT><QTY>1</QTY><FORMAT1><FMTNAME>XY</FMTNAME><FILEEXT>xy</FILEEXT></FORMAT1></ROOT>"},
  };
  for (const auto& [name, text] : lists) {
    // The whole list is scrambled as one text and written as a single line. In the second list QTY
    // and the numbered FORMAT1 element have to agree.
    check(writeTextLines(out / name, {scrambleText(text)}), out / name);
  }
}

// Binary segment records: three segments with a multiplier, and the multiplier alone.
void writeMailRecords(const fs::path& out) {
  fuzz::setBaselinePattern();
  // The count may not exceed the segments that setBaselinePattern provides, because the loop reads
  // patternSegment(0) up to patternSegment(2).
  for (const auto& [name, segments] : {std::pair{"three_segments.bin", 3}, {"empty.bin", 0}}) {
    MailBox coder;
    // The && chain skips every later write once one has failed, yet the file is still closed below
    // before the result is reported.
    bool written = coder.openMailFile(out / name, true) && coder.writeMultiplier(1000);
    for (std::int32_t i = 0; i < segments; ++i) {
      written = written && coder.writeSegToFile(patternSegment(i));
    }
    coder.closeMailFile();
    check(written, out / name);
  }
}

}  // namespace

// Returns 2 for a wrong command line, 1 when any seed failed and 0 otherwise. prepareProcess has
// to run before the writers, since they use its scratch and preferences folders.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer CORPUS_FOLDER\n");
    return 2;
  }
  fuzz::prepareProcess();
  versionText = "5.2";
  // Fixed values in place of random ones keep the .tpx seeds from differing between runs.
  setTpxRandomSource([] { return 4321; });
  setHeaderSaltSource([] { return std::uint64_t{0x0123456789abcdef}; });
  // Made absolute at once, so that a later change of the working folder cannot send seeds
  // elsewhere.
  const fs::path corpus = fs::absolute(argv[1]);
  for (const char* name : {"quilt", "pattern", "mirror", "tpx", "mail_segments", "preferences",
                           "instruction_list", "scrambler_settings", "machines",
                           "format_lists", "mail_records"}) {
    fs::create_directories(corpus / name);
  }
  writeQuilts(corpus / "quilt");
  writePatterns(corpus / "pattern");
  writeMirrors(corpus / "mirror");
  writeTpx(corpus / "tpx", "open.tpx", false);
  writeTpx(corpus / "tpx", "protected.tpx", true);
  writeMailSegments(corpus / "mail_segments");
  writePreferenceFiles(corpus / "preferences");
  writeInstructionLists(corpus / "instruction_list");
  writeFormatLists(corpus / "format_lists");
  writeMailRecords(corpus / "mail_records");
  // These two seeds are copies of the shipped files; nothing here generates them.
  const fs::path auxfiles = fs::path(FARNOLIA_SHARE_DIR) / "supt" / "auxfiles";
  copyInto(auxfiles / "scrambler.xml", corpus / "scrambler_settings" / "shipped.xml");
  copyInto(auxfiles / "Machines.xml", corpus / "machines" / "shipped.xml");
  return failures == 0 ? 0 : 1;
}
