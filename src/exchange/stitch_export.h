#pragma once

// Writing the import/export window's stitches (plotArray "stitches" of thePlotObject) as a
// file of another quilting system. Every writer first copies the stitches into flatLines, asks
// for the file name (the chosen folder and name kept as typed, the extension replaced by the
// format's) and checks the access; each file is written whole through a temp file and a
// rename, and a failure is reported.

#include <functional>
#include <optional>
#include <string>

namespace farnolia {

// Told the path of every stitch file written whole (set by the import/export window while it
// exports, so it can say where the file went).
extern std::function<void(const std::string& path)> stitchFileWritten;
void tellStitchFileWritten(const std::string& path);

// "TPF CMD CSV DXF PKF QLI TAP TXT XY V7R QDATA": the export format box's items.
inline constexpr const char* exportFormatList = "TPF CMD CSV DXF PKF QLI TAP TXT XY V7R QDATA";

// Writes the stitches in the named format (exact upper-case name), or refuses: no loaded
// lines -> "Request Ignored"; an unknown name does nothing.
void exportStitchFile(const std::string& formatName);

// The writers the dispatcher calls.
void writeTextStitchFile(const std::string& formatName);
void writeTpfStitchFile();
void writePkfStitchFile();
void writeDxfStitchFile();

// The stitches of the preview into flatLines (rows 1 .. flatLineCount), the rows beyond
// cleared.
void copyStitchesToFlatLines();

// The save dialog with the format's filter, then the access check: the path to write, with the
// format's extension; nullopt when the user cancelled or refused.
std::optional<std::string> askStitchExportPath(const std::string& extension,
                                               const std::string& filter);

// The chosen path with the extension replaced: folder and name keep their case.
std::string exportPathWithExtension(const std::string& chosen, const std::string& extension);

}  // namespace farnolia
