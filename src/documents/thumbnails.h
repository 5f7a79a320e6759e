#pragma once

// Pattern thumbnails: a bitmap of the pattern's preview beside the pattern file, named after the
// whole file name with ".bmp" added (Heart.tpf -> Heart.tpf.bmp). A thumbnail is made after each
// pattern file written; the Patterns folder tree is walked to make the missing ones and to delete
// the ones whose pattern file is gone.

#include <string>
#include <string_view>

namespace farnolia {

inline constexpr const char* kCreateAllThumbs = "create all";
inline constexpr const char* kCleanThumbHouse = "clean thumb house";

// Reads the pattern for the quilt (its preview is drawn in picPattern) and saves the preview as
// the thumbnail. The pattern editor's segments are kept as they were. False when the pattern
// could not be read or the picture not saved.
bool makePatternThumbnail(const std::string& path);
// Writes a pattern file of these bytes and its thumbnail as one: both are staged beside their
// names and put in place only when both are whole, so a failure leaves the files that were
// there as they were. The failure is told in one message titled `title` that names the file
// and the reason. A pattern the quilt cannot draw is written without a thumbnail. After the
// save the quilt's pattern selection shows the pattern saved. True when written.
bool writePatternFiles(const std::string& path, std::string_view bytes, const std::string& title);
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
