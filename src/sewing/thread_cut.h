#pragma once

// The 8-series head's cut after sewn work (the run's automatic cut at a section's end, the self
// test's cut after its rectangle), with the footers that tell the operator a key stops only
// once the cut is done.

namespace farnolia {

// How a stop asked while the cutter works is said on the display board.
enum class StopInTheCut {
  // Once, over any footer that does not say it yet: the stopped screen follows the cut.
  overAnyFooter,
  // Over the cut's own footer only, as what goes on: the screen under it stands after the cut,
  // and its own footer comes back.
  overTheCutsFooter,
};

// What the panel of the work that cuts says around the cut.
struct CutOnThePanel {
  // The footer says from the CUT on that a key stops after it.
  bool cutSaid = false;
  // A stop asked before the CUT goes out leaves the thread uncut: the caller makes the stop.
  bool stopComesFirst = false;
  StopInTheCut stopSaid = StopInTheCut::overAnyFooter;
  // The keys show no label once the CUT is out, until the work that cuts draws them again: over
  // work that ends with the cut (the self test) a Stop label would stand seconds over a machine
  // that does nothing the operator can stop; the footer says what a key does.
  bool keysBlankMeanwhile = false;
};

// The cut and its tension steps are the head's own time and run their whole course whatever is
// pressed (the cutter works on its own); the keys are read throughout, and a stop asked
// meanwhile (a key, a fault of the head, the window's Stop) is answered at once by the footer
// that says it comes once the cut is done. False when nothing was cut (stopComesFirst).
bool cutTheThreadSayingWhenAStopComes(const CutOnThePanel& panel);

}  // namespace farnolia
