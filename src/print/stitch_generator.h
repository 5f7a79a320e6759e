#pragma once

// The stitch generator of the print road: the selected pattern slots joined into one path,
// CONCAT.stmp, each pattern sewn in the direction that keeps the jump to the next one short;
// then that path turned into stitches of the stitch length, STITCHOUT.stmp. Gaps up to the
// minimum gap are closed at their midpoint; at a turn sharper than the corner limit a stitch
// ends exactly on the corner, at gentler turns the stitching cuts across.
//
// The settings are stitchPrepSettings (shell/startup.h): stitchLength, smallestGapKept (the
// minimum gap) and cornerLimit. The STITCHOUT.stmp writer is shared with the machine window's
// stitch-out preview.

#include <cstdint>
#include <string>

namespace farnolia {

extern std::int32_t concatSlot;
extern std::int32_t stitchOutSlot;
extern std::int32_t currentSelectionSlot;
// Non-zero while CONCAT.stmp or STITCHOUT.stmp is open.
extern std::int16_t concatFileNumber;
extern std::int16_t stitchOutFileNumber;

// The selected slots 1..patternCount that hold lines and whose file exists, in slot order, each
// number followed by one blank ("3 5 7 "); "" when none.
std::string listSelectedPatterns(std::int32_t order = 0);
// The first number of the list, removed from it with its blank; -1 (list unchanged) when the
// list holds no further number.
std::int32_t takeNextSlotNumber(std::string& list);

// Sets the Reverse flag of b, and of a on the first pair, so that a's end lies nearest b's start.
// b = -1: no b (only a single first slot is looked at).
void chooseJoinDirections(std::int32_t a, std::int32_t b, bool firstPair);

// Writes CONCAT.stmp from the listed slots, each forward or reversed as chooseJoinDirections
// decides, and fills the record of concatSlot (patternCount + 1). Listed slots with nothing to
// stitch (no lines, or no file) are left out. Nothing for a list without a slot to stitch.
// Throws PrintRoadError when the joined path would pass 500,000 lines or a file fails.
void concatSelectedPatterns(std::string list);

// stitchPatternFile(currentSelectionSlot).
void stitchCurrentPattern();
// Writes STITCHOUT.stmp from the slot's file into the record of stitchOutSlot (slot + 1) and
// shows the stitches on the print preview. A slot without lines gives an empty file. Throws
// PrintRoadError for a stitch length of 0 or less, or a file error.
void stitchPatternFile(std::int32_t slot);

struct StitchPoint {
  double x = 0;
  double y = 0;
};

// Stitches the rest of segment A (pen p to end e) and the whole of segment B (s to f) and
// settles the junction between them; afterwards p, e are the pen and end of B's rest.
void stitchJunction(StitchPoint& p, StitchPoint& e, StitchPoint& s, StitchPoint& f);
// Full-length stitches from the pen towards t while more than one stitch length is left.
void stitchAlongSegment(StitchPoint& p, const StitchPoint& t);
// Rounds the four values to 4 decimals in place and writes the stitch to STITCHOUT.stmp.
void writeStitch(double& x1, double& y1, double& x2, double& y2);
// Moves both points to their midpoint.
void joinAtMidpoint(double& x1, double& y1, double& x2, double& y2);

void openConcatFile();
void appendConcatSegment(double x1, double y1, double x2, double y2);
void closeConcatFile();
// Starts STITCHOUT.stmp as the record after the stitched slot.
void openStitchOutSlot(std::int32_t stitchedSlot);

// The STITCHOUT.stmp writer shared with the machine window: tmp/STITCHOUT.stmp opened for
// output (truncated), one line per stitch with each value rounded to `decimals` places (4 on
// the print road, 3 in the machine window), closed. Errors throw PrintRoadError.
void openStitchOutFile();
void writeStitchOutLine(double x1, double y1, double x2, double y2, int decimals);
void closeStitchOutFile();

}  // namespace farnolia
