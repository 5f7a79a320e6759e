/*
 * Makes preview bitmaps for pattern files and keeps them in step with their patterns, one file at
 * a time or over a folder tree. A save goes through stagePatternFiles, which stages the pattern,
 * has the quilt draw that staged copy and stages the picture; replaceFilesTogether then puts the
 * files in place. The folder walk hands a folder's files to makeMissingThumbnail or, on the
 * verdict of judgeThumbFile, to deleteFile. Patterns are read through the store the editor itself
 * uses, so thumbnailBytes and makePatternThumbnail hold a SegmentStoreCopy around that step.
 */
#include "documents/thumbnails.h"

#include <QProgressBar>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/rounding.h"
#include "common/safe_write.h"
#include "documents/work_folders.h"
#include "pattern/frm_progress_splash.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_window.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace {

constexpr const char* kThumbEnd = ".bmp";

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for the
// negative values a plain char can hold.
std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The segments the pattern editor holds, kept aside while a thumbnail's pattern is read through
// the same store.
class SegmentStoreCopy {
 public:
  SegmentStoreCopy()
      : current_(currentBuffer),
        other_(otherBuffer),
        counts_{segmentCounts[0], segmentCounts[1]},
        highMark_(segmentHighMark) {
    // Both buffers are copied to the same depth, one slot past the highest in use: counts 3 and 5
    // with a high mark of 6 give used 7 and limit 8, so slots 0 to 7 are kept.
    const std::int32_t used = std::max({counts_[0], counts_[1], highMark_ + 1});
    const std::int32_t limit = std::clamp(used + 1, 0, kSegmentSlots);
    for (std::int32_t b = 0; b < 2; ++b) {
      saved_[b].reserve(static_cast<std::size_t>(limit));
      for (std::int32_t i = 0; i < limit; ++i) saved_[b].push_back(patternSegments(b, i));
    }
  }
  SegmentStoreCopy(const SegmentStoreCopy&) = delete;
  SegmentStoreCopy& operator=(const SegmentStoreCopy&) = delete;

  // Runs however the scope is left, by return or by exception. Only the slots copied at the start
  // are written back.
  ~SegmentStoreCopy() {
    for (std::int32_t b = 0; b < 2; ++b) {
      for (std::size_t i = 0; i < saved_[b].size(); ++i) {
        patternSegments(b, static_cast<std::int32_t>(i)) = saved_[b][i];
      }
    }
    currentBuffer = current_;
    otherBuffer = other_;
    segmentCounts[0] = counts_[0];
    segmentCounts[1] = counts_[1];
    segmentHighMark = highMark_;
  }

 private:
  std::int32_t current_;
  std::int32_t other_;
  std::int32_t counts_[2];
  std::int32_t highMark_;
  std::vector<Segment> saved_[2];
};

void showSplashProgress(int value) {
  if (frmProgressSplash* splash = progressSplash()) splash->prgBar->setValue(value);
}

std::string withoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// "::name::" occurs in "::" + list (both in lower case).
bool listHolds(const std::string& searched, const std::string& name) {
  // The separators on both sides keep a name from matching the tail of a longer one: "heart.tpf"
  // is not found in "::sweetheart.tpf::".
  return searched.find("::" + name + "::") != std::string::npos;
}

void walkFolder(const std::string& mode, const std::string& folder,
                std::set<std::filesystem::path>& walked) {
  std::error_code ec;
  // When the real path cannot be worked out, the folder is still walked, but not recorded in the
  // set.
  const auto identity = std::filesystem::canonical(nativePath(folder), ec);
  // A link back up the tree would otherwise send the walk round for ever.
  if (!ec && !walked.insert(identity).second) return;

  int folderCount = 0;
  std::string subfolders = listFolder(addBackslash(folder) + "*.*", true, folderCount);
  for (int i = 0; i < folderCount; ++i) {
    walkFolder(mode, addBackslash(folder) + popListItem(subfolders), walked);
  }

  int fileCount = 0;
  std::string files = listFolder(addBackslash(folder) + "*.*", false, fileCount);
  // Names are popped off the other string as the loop runs, while judgeThumbFile has to search the
  // whole folder, so an untouched copy is kept.
  const std::string wholeList = files;
  const bool creating = mode == kCreateAllThumbs;
  if (creating) showProgressSplash("Creating New Pattern Thumbnails..");
  for (int i = 1; i <= fileCount; ++i) {
    const std::string path = addBackslash(folder) + popListItem(files);
    if (creating) {
      // The bar climbs to 20 within each folder. With 8 files the first gives 2.5, rounded to the
      // even 2, and the third 7.5, rounded to 8.
      showSplashProgress(static_cast<int>(roundHalfEven(double(i) * 20 / fileCount)));
      if (isTpfFile(path)) makeMissingThumbnail(path);
    } else if (mode == kCleanThumbHouse) {
      if (judgeThumbFile(wholeList, path) == "NO PATTERN") deleteFile(path);
    }
  }
  if (creating) closeProgressSplash();
}

// The thumbnail of the pattern file as the bytes of its BMP file: the preview the quilt draws of
// it. The pattern editor's segments and the quilt's pattern selection are kept as they were.
std::optional<std::string> thumbnailBytes(const std::string& patternPath) {
  std::string bytes;
  bool drawn = false;
  {
    // The inner block ends the copy's life, and so restores the editor's segments, before the
    // result is looked at.
    const SegmentStoreCopy editorSegments;
    drawn = usePatternPreview(patternPath, [&bytes](const Picture& preview) {
      bytes = preview.bmpBytes();
    });
  }
  // No value means the quilt could not draw the pattern, which the caller accepts; an empty string
  // means a preview without bitmap bytes, which the caller treats as a failure.
  if (!drawn) return std::nullopt;
  return bytes;
}

// The pattern file and its thumbnail staged beside their names. False, with nothing left
// behind, when either cannot be written whole.
bool stagePatternFiles(const std::string& path, std::string_view bytes,
                       std::vector<StagedFile>& files, std::string& error) {
  const std::optional<StagedFile> pattern =
      stageFileBeside(nativePath(path), bytes, "." + extensionOf(path), &error);
  if (!pattern) return false;
  files.push_back(*pattern);
  // Drawn from the staged file, as the quilt will read the saved one.
  const std::optional<std::string> thumbnail = thumbnailBytes(pattern->staged.string());
  // The pattern alone is staged, so the list holds one entry; writePatternFiles tells from the
  // size whether there is a thumbnail.
  if (!thumbnail) return true;
  const std::string thumbnailPath = path + kThumbEnd;
  std::optional<StagedFile> picture;
  if (thumbnail->empty()) {
    error = "The thumbnail " + thumbnailPath + " could not be drawn.";
  } else {
    picture = stageFileBeside(nativePath(thumbnailPath), *thumbnail, kThumbEnd, &error);
  }
  if (!picture) {
    // The pattern staged above must go too, or its temporary file would stay in the folder.
    discardStagedFiles(files);
    return false;
  }
  files.push_back(*picture);
  return true;
}

}  // namespace

bool writePatternFiles(const std::string& path, std::string_view bytes, const std::string& title) {
  std::vector<StagedFile> files;
  std::string error;
  if (stagePatternFiles(path, bytes, files, error) && replaceFilesTogether(files, &error)) {
    const bool withThumbnail = files.size() > 1;
    // The preview was drawn from the staged file with the selection kept, so the quilt now reads
    // the pattern under its final name. A failed read does not change the result, as both files
    // are already in place.
    if (withThumbnail) readPatternForQuilt(path);
    return true;
  }
  warnUser(title, "The pattern was not saved. " + error);
  return false;
}

bool makePatternThumbnail(const std::string& path) {
  bool read = false;
  {
    // Only the segments are put back here; the quilt keeps the picture just read, which is what
    // gets saved below.
    const SegmentStoreCopy editorSegments;
    read = readPatternForQuilt(path);
  }
  if (!read) return false;
  return quiltWindow.picPattern.picture().saveBmp(nativePath(path + kThumbEnd));
}

void makeMissingThumbnail(const std::string& path) {
  if (!fileExists(path + kThumbEnd)) makePatternThumbnail(path);
}

void walkPatternThumbs(const std::string& mode, const std::string& folder) {
  // Each walk starts with an empty set, so folders seen by an earlier walk are visited again.
  std::set<std::filesystem::path> walked;
  walkFolder(mode, folder, walked);
}

void cleanPatternThumbs() {
  walkPatternThumbs(kCleanThumbHouse, withoutTrailingSeparator(workFolderPath("Patterns")));
}

void createAllPatternThumbs() {
  walkPatternThumbs(kCreateAllThumbs, withoutTrailingSeparator(workFolderPath("Patterns")));
}

bool isTpfFile(const std::string& path) { return lowerCase(extensionOf(path)) == "tpf"; }

std::string judgeThumbFile(const std::string& list, const std::string& path) {
  const std::string ext = lowerCase(extensionOf(path));
  const std::string base = lowerCase(baseNameOf(fileNameOf(path)));
  // The list has "::" behind each name but none before the first, so one is put in front to let
  // listHolds find that name too.
  const std::string searched = "::" + lowerCase(list);
  // "Heart.tpf.bmp" leaves the base "heart.tpf", which must be in the list. A bitmap such as
  // "Heart.bmp" fails the second test and gets the empty verdict, so the cleaning leaves it alone.
  if (ext == "bmp" && isTpfFile(base)) {
    return listHolds(searched, base) ? "GOOD" : "NO PATTERN";
  }
  if (ext == "tpf") {
    if (listHolds(searched, base + "." + ext + kThumbEnd)) return "GOOD";
    // A bitmap named without the tpf part, "heart.bmp" for "heart.tpf", gives the empty verdict
    // instead of "NO BITMAP".
    if (listHolds(searched, base + kThumbEnd)) return "";
    return "NO BITMAP";
  }
  return "";
}

}  // namespace farnolia
