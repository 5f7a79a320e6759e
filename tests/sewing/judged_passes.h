#pragma once

// The soak's judge of the passes over the stitch table (bench/support/soak_knots.h), outside
// the soak: given the pieces the board sewed one by one, on a sound link's settings.

#include "frontpanel/key_dispatch.h"
#include "sewing/sewing_loop.h"
#include "sim/sim_boards.h"
#include "support/soak_context.h"
#include "support/soak_knots.h"
#include "support/soak_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {

struct JudgedPasses {
  explicit JudgedPasses(SimMachine& machine) : context(machine, soundLink()), passes(context, table) {
    passes.followTheTable();
  }
  static soak::SoakSettings soundLink() {
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    return settings;
  }
  // Tells the judge what the board did since the last look, as the soak does while a run goes
  // on: a resume without a tie-off, the head's starts, the pieces sewn and the cuts.
  void look(SimMachine& machine) {
    passes.followResumeWithoutTieOff();
    const bool headRunning = machine.motor().headRunning();
    if (headRunning && !headWasRunning) passes.headStarted(currentScreen == kSewingScreen);
    headWasRunning = headRunning;
    const std::vector<std::string>& sewn = machine.motor().sewnLog();
    for (; linesJudged < sewn.size(); ++linesJudged) {
      if (sewn[linesJudged].rfind("cut at ", 0) == 0) {
        passes.threadCut(false);
        passes.checkKnotMade("thread cut");
      } else {
        passes.sewn(sewn[linesJudged]);
      }
    }
  }
  // look, and PATTERN DONE told as the done screen comes: what a whole run's watcher does on
  // every tick.
  void follow(SimMachine& machine) {
    look(machine);
    if (currentScreen == kDoneScreen && lastScreen != kDoneScreen) passes.patternDone();
    lastScreen = currentScreen;
  }
  void sew(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    passes.sewn("sew " + std::to_string(x0) + "," + std::to_string(y0) + " -> " +
                std::to_string(x1) + "," + std::to_string(y1));
  }
  soak::SoakContext context;
  soak::StitchTable table;
  soak::PassJudge passes;
  std::size_t linesJudged = 0;
  bool headWasRunning = false;
  std::int16_t lastScreen = currentScreen;
};

}  // namespace farnolia
