#pragma once

// Pattern thumbnails: a bitmap of the pattern's preview beside the pattern file, named after the
// whole file name with ".bmp" added (Heart.tpf -> Heart.tpf.bmp). A thumbnail is made after each
// pattern file written; the Patterns folder tree is walked to make the missing ones and to delete
// the ones whose pattern file is gone.

#include <string>

namespace farnolia {

inline constexpr const char* kCreateAllThumbs = "create all";
inline constexpr const char* kCleanThumbHouse = "clean thumb house";

// Reads the pattern for the quilt (its preview is drawn in picPattern) and saves the preview as
// the thumbnail. The pattern editor's segments are kept as they were. False when the pattern
// could not be read or the picture not saved.
bool makePatternThumbnail(const std::string& path);
// The same, only when the thumbnail does not exist yet.
void makeMissingThumbnail(const std::string& path);
// Walks the folder and all its subfolders (each subfolder before its folder's own files; a
// folder reached twice through links is walked once) in one of the two modes.
void walkPatternThumbs(const std::string& mode, const std::string& folder);
// "clean thumb house" over the Patterns work folder.
void cleanPatternThumbs();
// "create all" over the Patterns work folder, as at start-up.
void createAllPatternThumbs();

// True when the path's extension is tpf, in any case.
bool isTpfFile(const std::string& path);
// How the cleaning judges one file of a folder whose file names are `list` (each followed by
// "::"): "GOOD", "NO PATTERN", "NO BITMAP" or empty.
std::string judgeThumbFile(const std::string& list, const std::string& path);

}  // namespace farnolia
