#pragma once

// The sewing point list (the pattern in stitching order, centred on the sewing area) and the
// stitch-out preview (the pattern cut into stitches, written to tmp/STITCHOUT.stmp, read back
// and drawn in the machine view).

#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {

struct SewPoint {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t colour = 0;
};

// Rows 1..N in stitching order (entry 0 unused).
extern std::vector<SewPoint> sewPointList;

// True when the last preview stopped at the stitch table's capacity.
extern bool stitchPreviewTruncated;

// Rebuilds sewPointList and sets SewParameters.TotalStitches to its row count.
void buildSewPointList();

// Fills stitchSegments with the pattern's lines in stitching order, as the stitch path sews
// them (a row under half a thousandth held as a point); returns their number and sets
// SewParameters.TotalStitches to it. Stops at the table's capacity.
std::int32_t buildPreviewLines();

// Cuts lines 1..lineCount of stitchSegments into stitches of length `stitchLength`, keeping a
// corner that turns by more than `cornerLimit` degrees and closing gaps of at most
// stitchPrepSettings.smallestGapKept; writes each stitch through writeStitchOutLine. Stops
// (false) once the stitch table's capacity is written or a write fails.
bool cutStitchLines(std::int32_t lineCount, float stitchLength, std::int32_t cornerLimit);

// One junction and the whole stitches along a line (see cutStitchLines); false when a write
// failed or the capacity was reached.
bool stitchOutJunction(double& ax1, double& ay1, double& ax2, double& ay2, double& bx1,
                       double& by1, double& bx2, double& by2, float stitchLength,
                       std::int32_t cornerLimit, double smallestGap);
bool stitchOutAlongLine(double& x1, double& y1, double x2, double y2, float stitchLength);

// tmp/STITCHOUT.stmp under the program folder.
std::string stitchOutPreviewPath();

// The preview as a whole at the given stitches per inch and keep angle: lines, stitches, file,
// read back into stitchSegments, drawn in the machine view. Nothing when no pattern is loaded.
// False and *error when the file could not be written or read.
bool recomputeStitchPreview(std::int32_t stitchesPerInch, std::int32_t keepAngle,
                            std::string* error = nullptr);
// Reads the preview file back: SewParameters.TotalStitches stitches into stitchSegments.
bool readStitchOutFile(std::string* error = nullptr);
void drawStitchOutPreview();

}  // namespace farnolia
