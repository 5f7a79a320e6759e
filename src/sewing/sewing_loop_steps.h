#pragma once

// The steps of the sewing run that the files beside the loop share (the resume onto an END
// tie-off's passes): not for the rest of the program, which goes through sewing_loop.h.

#include <cstdint>

namespace farnolia {

// Columns of a stitch table row.
inline constexpr int kX1 = 1, kY1 = 2, kX2 = 3, kY2 = 4, kSewSpeed = 5, kMachineSpeed = 6;

bool isPkHead();
// Whether stitch n of the table as it is now still ends at (x, y): a place noted at it holds
// for a table made again only there.
bool stitchStillEndsAt(std::int32_t n, std::int32_t x, std::int32_t y);
// The sewing screen, unless it is shown already.
void showTheRun();
// The run's first stitch is under way: the footer that told of the start goes.
void sewingUnderWay();
// Whether the last stop could not read where the carriage stood (the resume reads it first).
bool stopPlaceUnread();

// The jog of a resume at stitch i from (x, y), where the carriage was read, to (toX, toY).
bool resumeJog(std::int32_t i, double x, double y, double toX, double toY);
// The head started for the passes at stitch n (0: where the carriage stands, unchecked); false,
// with the run asked to stop and the reason noted, when the board is not clear for it or
// refused the head's start.
bool startTheHead(std::int32_t n);
// A stop seen between two steps of the run, to resume at resumeAt. Answers false.
bool stopBetweenSteps(std::int32_t resumeAt, const char* footer = nullptr,
                      bool screenShown = false);
// The END tie-off's passes firstPass.. after stitch i (a section's last) and the wait for
// them, of the loop begun at stitch first; answer, or kLoopStopped after a stop.
std::int32_t finishTheSectionsMoves(std::int32_t i, std::int32_t first, std::int32_t answer,
                                    int firstPass = 1);
// The run goes on from the finished end of the section ending at stitch n: the pattern's end,
// or the cut, the way to the next section and that section.
void sewOnAfterTheSectionsEnd(std::int32_t n);

}  // namespace farnolia
