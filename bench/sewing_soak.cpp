// The randomised soak of placement and sewing on the simulated boards (support/sewing_soak.h),
// one benchmark per seed and link: random keys and hand pushes for four minutes of virtual
// time, on a sound link (second argument 0) or with damaged, dropped and delayed bytes and
// limit hits besides (1). Each seed draws one of heads 7, 16 and 22; head 7, which the shipped
// Machines.xml does not hold, sews with head 16's speeds in the soak's own program folder. Items are the stitches sewn; the counters say how many property
// violations the seed found (0 when the run kept every property), and the report of each
// seed, with the first violations of each kind, goes to stderr.
//
//   build/bench/sewing_soak                                    seeds 1..24, both links
//   SOAK_SEEDS=200 build/bench/sewing_soak                     seeds 1..200, both links
//   build/bench/sewing_soak --benchmark_filter='/7/1/'         seed 7 on the faulty link
//   SOAK_LOG=1 build/bench/sewing_soak ...                     with every step it takes
//   SOAK_LOG=2 build/bench/sewing_soak ...                     and the motor board's side

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>

#include "frontpanel/screen_files.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/sew_parameters.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "sewing/placement_session.h"
#include "support/bench_short.h"
#include "support/bench_sim.h"
#include "support/sewing_soak.h"
#include "stitchpath/plot_object.h"

namespace {

using namespace farnolia;

// The soak's heads that the shipped Machines.xml may not hold, and the shipped head whose speed
// profile each of them borrows in the soak's own program folder: a head the soak draws sews
// there, and the shipped file stays as a quilter gets it.
constexpr std::pair<int, int> kBorrowedProfiles[] = {{7, 16}};

// Adds to the folder's Machines.xml a block for each head it lacks, a copy of the lender's.
bool lendSpeedProfiles(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "supt" / "auxfiles" / "Machines.xml";
  std::stringstream read;
  read << std::ifstream(file, std::ios::binary).rdbuf();
  std::string machines = read.str();
  for (const auto& [head, lender] : kBorrowedProfiles) {
    const std::string tag = "ID_" + std::to_string(head);
    if (machines.find("<" + tag + ">") != std::string::npos) continue;
    const std::string lenderTag = "ID_" + std::to_string(lender);
    const std::size_t begin = machines.find("<" + lenderTag + ">");
    const std::size_t end = machines.find("</" + lenderTag + ">");
    const std::size_t close = machines.rfind("</MACHINES>");
    if (begin == std::string::npos || end == std::string::npos || close == std::string::npos) {
      return false;
    }
    const std::string groups = machines.substr(begin + lenderTag.size() + 2,
                                               end - begin - lenderTag.size() - 2);
    const std::size_t nameEnd = groups.find("</NAME>");
    const std::string speeds = nameEnd == std::string::npos ? groups : groups.substr(nameEnd + 7);
    machines.insert(close, "<" + tag + "><NAME> Sewing head model " + std::to_string(head) +
                               " </NAME>" + speeds + "</" + tag + ">\r\n");
  }
  return static_cast<bool>(std::ofstream(file, std::ios::binary) << machines);
}

// A program folder of its own, seeded from the installed template (screens, Machines.xml).
bool prepareProgramFolder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("farnolia-soak-" + std::to_string(::getpid()));
  setProgramFolder(folder);
  std::string error;
  return seedProgramFolder(folder, installedProgramTemplate(), &error) &&
         lendSpeedProfiles(folder);
}

void BM_SewingSoak(benchmark::State& state) {
  if (!prepareProgramFolder()) {
    state.SkipWithError("the program folder could not be prepared");
    return;
  }
  const auto machine = bench::openSimMachine(16, true);
  if (!machine) {
    state.SkipWithError("the simulated boards were not identified");
    return;
  }
  machine->motor().setLogging(true);
  // The display board's commands only where the soak logs them (SOAK_LOG=2): nothing clears them.
  const char* logWanted = std::getenv("SOAK_LOG");
  machine->display().setLogging(logWanted != nullptr && std::string(logWanted) == "2");
  // A machine of its own for every seed: nothing is calibrated or placed yet.
  sewingAreaWidth = sewingAreaHeight = 0;
  SewParameters = SewSettings{};
  thePlotObject.Init();
  loadScreenFolder(installedProgramTemplate() / "supt" / "Resources");
  Picture picture{400, 300};
  setPlacementSessionSteps({{}, [&picture] { return &picture; }, {}});
  soak::SoakReport report;
  for (auto _ : state) {
    soak::SoakSettings settings;
    settings.seed = static_cast<std::uint64_t>(state.range(0));
    settings.virtualMs = bench::fullOrShort(settings.virtualMs, std::int64_t{60000});
    settings.cableFaults = settings.limitHits = state.range(1) != 0;
    report = soak::SewingSoak(*machine, settings).run();
  }
  int violations = 0;
  for (const auto& [kind, count] : report.violationCounts) violations += count;
  state.counters["violations"] = violations;
  state.counters["passes"] = report.passes;
  state.counters["runs_done"] = report.runsDone;
  state.SetItemsProcessed(report.stitchesSewn);
  std::cerr << "seed " << state.range(0) << (state.range(1) ? " faulty link" : " sound link")
            << ": " << report.summary() << "\n";
  setPlacementSessionSteps({});
  thePlotObject.clearDestObj();
  closeDevices();
  setFtdiBackend(nullptr);
  resetWireProtocol();
  useFakeClock(false);
  std::error_code ignored;
  std::filesystem::remove_all(programFolder(), ignored);
}
// Seeds 1..24, or as many as SOAK_SEEDS says; 2 in the short form.
void soakSeeds(benchmark::internal::Benchmark* bench) {
  const char* wanted = std::getenv("SOAK_SEEDS");
  const int seeds = wanted != nullptr && std::atoi(wanted) > 0
                        ? std::atoi(wanted)
                        : farnolia::bench::fullOrShort(24, 2);
  bench->ArgsProduct({benchmark::CreateDenseRange(1, seeds, 1), {0, 1}});
}
BENCHMARK(BM_SewingSoak)
    ->Apply(soakSeeds)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
