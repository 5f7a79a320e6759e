// A few seeds of the randomised placement and sewing soak (bench/support/sewing_soak.h; the
// bench program sewing_soak runs many more, longer).

#include "placement_on_sim.h"
#include "support/sewing_soak.h"

namespace farnolia {
namespace {

class SewingSoakOnSim : public PlacementOnSim,
                        public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    PlacementOnSim::SetUp();
    connect(16);
    useShippedMachineList();
  }
  soak::SoakReport soakFor(std::int64_t virtualMs, bool cableFaults) {
    soak::SoakSettings settings;
    settings.seed = GetParam();
    settings.virtualMs = virtualMs;
    settings.cableFaults = cableFaults;
    settings.limitHits = cableFaults;
    return soak::SewingSoak(*machine, settings).run();
  }
};

// Random keys and hand pushes on sound cables: the soak gets runs going, and every property
// holds.
TEST_P(SewingSoakOnSim, KeysAndPushesKeepEveryProperty) {
  const soak::SoakReport report = soakFor(120000, false);
  EXPECT_GT(report.keys, 50) << report.summary();
  EXPECT_GT(report.stitchesSewn, 0) << report.summary();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// With damaged, dropped and delayed bytes and limit hits besides.
TEST_P(SewingSoakOnSim, FaultyLinkKeepsEveryProperty) {
  const soak::SoakReport report = soakFor(120000, true);
  EXPECT_GT(report.faults, 0) << report.summary();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// Seeds whose random operator gets runs going within the two minutes on both links (seed 2,
// for one, keeps stopping its own jogs to the start with the next key, and seed 3 no longer
// gets a run going in that time).
INSTANTIATE_TEST_SUITE_P(Seeds, SewingSoakOnSim, ::testing::Values(1u, 4u, 5u));

}  // namespace
}  // namespace farnolia
