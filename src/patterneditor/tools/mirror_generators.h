#pragma once

// Ridid a ZO generators that build sets of mirrors: Poly Mirrors (a regular polygon of
// single-sided mirrors about the origin) and Hilberts (a Hilbert path of single-sided mirrors,
// optionally jittered). Both replace the mirror list.

#include <cstdint>
#include <functional>

namespace farnolia {

// "Poly Mirrors" in the list; changes of scrPolySplines. Switches to Edit mode directly, turns
// Show Nodes on, redraws and takes its own undo snapshot. (Its OK button: Edit mode.)
void makePolyMirrors();
// "Hilberts" in the list; changes of scrStippler or scrHilbert; button "Randomize". Empties the
// pattern (asking first when it carries copyright notes), builds the path at the level of
// scrStippler with the jitter of scrHilbert, redraws and takes its own undo snapshot. (Its OK
// button: Sketch mode and a snapshot, by the window.)
void makeHilberts();
// The Hilbert recursion of level n with the step (a, b).
void hilbertCurve(std::int32_t level, std::int32_t a, std::int32_t b);
// Appends one mirror from the pending start by (dx, dy); the next one starts at its end.
void addHilbertStep(std::int32_t dx, std::int32_t dy);

// Uniform numbers in [0, 1) for the Hilberts' jitter; tests may install their own.
extern std::function<double()> hilbertRandom;

}  // namespace farnolia
