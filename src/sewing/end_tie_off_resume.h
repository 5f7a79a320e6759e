#pragma once

// A stop on a section's END tie-off passes and the resume from there: the carriage stood on
// one of the passes, so the seam is sewn to there and its knot begun, and the resume sews only
// the rest of the passes from where the stop left the carriage, then goes on as after any
// section's end.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace farnolia {

class MoveWriter;
enum class CarriageWait;
enum class WriterFault;

// After a stop that ended the wait for the moves of a section's last stitch and its END
// tie-off's passes chained onto them (or the stitch alone, with no passes), the carriage halted
// at haltedAt: whether the knot (the section's end) was made before the head went off.
bool knotMadeBeforeTheStop(const MoveWriter& writer, CarriageWait wait, std::int64_t haltedAt);
// Whether a stop that ended that wait short of the knot places the resume on the passes: a stop
// asked, or one for answers lost meanwhile. A refusal or a carriage seen standing short say the
// board dropped moves: after the section's last stitch, the carriage may stand short on the
// stitches the passes go back over, and so may a limit switch read. Only where every
// move written since the carriage stood was a pass (onlyPasses: a resume on them) does it stand
// on the passes all the same.
bool stopFoundOnThePasses(CarriageWait wait, bool onlyPasses);
// The same for a stop the writer met while it wrote the passes: a stop asked, or a question of
// its own left unanswered (the stop then reads where the carriage stands); a refusal, moves
// dropped or a limit switch read where only passes were written.
bool stopFoundOnThePasses(WriterFault fault, bool onlyPasses);
// After a stop the operator asked (or answers lost) while the END tie-off passes firstPass.. of
// stitch i were written (from the writer's move passesFrom on), the carriage halted at
// haltedAt: where the head stopped sewing on one of them, the run resumes there with the rest
// of the passes, not with the stitches before (an END tie-off after a short stitch goes back
// along the one before it, where the carriage stands too). `wait`: what ended the wait for the
// passes, none for a stop the writer met: a stop that came while the carriage carried them out
// is placed on the pass its pace puts it on, as knotMadeBeforeTheStop judges the knot.
void noteAStopOnTheEndTieOff(std::int32_t i, std::size_t passesFrom, int firstPass, int passes,
                             std::int64_t haltedAt,
                             std::optional<CarriageWait> wait = std::nullopt);
void forgetTheStopOnTheEndTieOff();
// Whether the run stopped on the END tie-off of the section ending at resumeStitch, its stitch
// table as it was then.
bool stoppedOnTheEndTieOff();
// Whether the carriage, read at (x, y), stands where the stop noted on the END tie-off's passes
// left it (stoppedOnTheEndTieOff).
bool standsWhereTheStopOnTheEndTieOffLeftIt(double x, double y);
// The resume from the stop noted on the END tie-off's passes (stoppedOnTheEndTieOff).
void resumeOnTheEndTieOff();
// The resume at the end of stitch n, a section's last, with every pass of its END tie-off to
// sew, as after a stop at the start of the first pass.
void resumeTheWholeEndTieOff(std::int32_t n);
// The operator cut the thread while a stop on the END tie-off's passes was noted: the passes
// sewn before the cut knot the seam that was cut, and the thread the resume sews with has
// none of them. The resume sews the whole tie-off, from the stitch's end, as at the last
// stitch's end.
void endTieOffWholeAfterACut();

}  // namespace farnolia
