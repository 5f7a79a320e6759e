#pragma once

// The soak's judge of the passes over the stitch table (bench/support/soak_knots.h), outside
// the soak: given the pieces the board sewed one by one, on a sound link's settings.

#include "sim/sim_boards.h"
#include "support/soak_context.h"
#include "support/soak_knots.h"
#include "support/soak_table.h"

#include <cstdint>
#include <string>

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
  void sew(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    passes.sewn("sew " + std::to_string(x0) + "," + std::to_string(y0) + " -> " +
                std::to_string(x1) + "," + std::to_string(y1));
  }
  soak::SoakContext context;
  soak::StitchTable table;
  soak::PassJudge passes;
};

}  // namespace farnolia
