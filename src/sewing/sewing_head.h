#pragma once

// The sewing head and the carriage worked directly from the display board outside the
// sewing loop: needle pulses and single stitches per head model, the sewing speed, pulling
// up the bobbin thread with the carriage moved away and back, the machine-commands screen and
// the manual jog. Every carriage move stays inside the calibrated area.

#include <cstdint>

namespace farnolia {

inline constexpr std::int32_t kJogStepCounts = 25;
// The footers while the head works from a key (the keys pressed meanwhile wait for it).
inline constexpr const char* kStitchingFooter = "Stitching";
inline constexpr const char* kPullingBobbinFooter = "Pulling bobbin";
inline constexpr const char* kNeedleGoingUpFooter = "Needle going up";
// While the motors are engaged for a jog after they were off (readings of some 300 ms).
inline constexpr const char* kMotorsGoingOnFooter = "Motors going on";
// A jog key that cannot move the carriage any further that way: it stands at the area's edge.
inline constexpr const char* kAtTheAreasEdgeFooter = "AT THE AREA'S EDGE";
// Its second word, for the next key at the edge: the footer turns with each key.
inline constexpr const char* kNoFurtherThatWayFooter = "NO FURTHER THAT WAY";

void pulseTieOff();
void makeSingleStitch();
void singleStitchFootUp();
void cycleSewSpeed();
void sewStartPullBobbin();
void pkNeedleKeys(std::int16_t comeBackTo);
// The X the carriage moves to from savedX: 3 in away, towards larger X beyond 4 in (the
// other way when that leaves the area, clamped to the area when neither fits).
double moveAwayTargetX(double savedX);
void moveAwayFromWork();
void returnToWork();
void showReturnScreen();
void sendStartStopPulse();
void sendNeedleUpSewNo();
// A move of 25 counts by key (1: +X, 5: -X, 6: +Y, 2: -Y) from where the board says the
// carriage stands, through the run's writer, shortened at the area's edge; none at all there,
// the footer saying why until a jog moves again (turning between two words with each key, so
// that none seems not taken), nor without a reading of the carriage.
void jogCarriage(std::int16_t key);

void installSewingHead();

}  // namespace farnolia
