// The randomised soak of placement and sewing on the simulated boards (support/sewing_soak.h),
// one benchmark per seed and link: random keys and hand pushes for four minutes of virtual
// time, on a sound link (second argument 0) or with damaged, dropped and delayed bytes, frames
// lost to the boards, chattering lines and limit hits besides (1). Each seed draws one of heads 7, 16 and 22; head 7, which the shipped
// Machines.xml does not hold, sews with head 16's speeds in the soak's own program folder.
// Every seed runs in a process of its own, so that its result does not depend on the seeds
// run before it. Items are the stitches sewn; the counters say how many property violations
// the seed found (0 when the run kept every property), and the report of each seed, with the
// first violations of each kind, goes to stderr, followed by a line of figures
// ("soak-figures seed=N link=sound|faulty ...") for a script to add up over many seeds.
//
//   build/bench/sewing_soak                                    seeds 1..24, both links
//   SOAK_SEEDS=200 build/bench/sewing_soak                     seeds 1..200, both links
//   build/bench/sewing_soak --benchmark_filter='/7/1/'         seed 7 on the faulty link
//   SOAK_SEEDS=6000 build/bench/sewing_soak --benchmark_filter='/741/0/'   any seed up to 6000
//   SOAK_LOG=1 build/bench/sewing_soak ...                     with every step it takes
//   SOAK_LOG=2 build/bench/sewing_soak ...                     and the motor board's side
//   SOAK_BURSTS=0 build/bench/sewing_soak ...                  no bursts of presses after a
//                                                              stop key (a seed as it ran before)
//   SOAK_BURSTS=1 build/bench/sewing_soak ...                  bursts, but no press 0.9-1.3 s
//                                                              after them (as it ran before)
//   SOAK_LOST_FRAMES=0 build/bench/sewing_soak ...             no frame lost to the boards
//                                                              (the faulty link as it ran before)
//   SOAK_LOST_FRAMES=ST,SEW0 build/bench/sewing_soak ...       only frames of those kinds lost
//                                                              (the names in soak_cables.h's
//                                                              kMotorFrames, kDisplayFrames)
//   SOAK_LOST_FRAMES_BY_CODE=1 build/bench/sewing_soak ...     a frame lost as the soak lost
//                                                              them before: the next holding
//                                                              the kind's code anywhere
//   SOAK_CHATTER=0 build/bench/sewing_soak ...                 no line chatters, bytes timed
//                                                              exactly (as the faulty link
//                                                              ran before)
//   SOAK_READER_STALLS=100,150 build/bench/sewing_soak ...     a busy computer: one read in
//                                                              100 handed over up to 150 ms
//                                                              late, on either link
//   scripts/soak --seeds 1-6000                                every seed, in parallel processes
//   awk -f bench/sewing_soak_summary.awk <stderr of many seeds>  their violations and figures
// Every seed seeds a program folder of its own in the temp folder: TMPDIR=/dev/shm spares the
// files' syncs to disk.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

#include "frontpanel/screen_files.h"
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

// One seed on a machine of its own: nothing is calibrated or placed yet. The report, or an
// error when the machine could not be set up.
std::optional<soak::SoakReport> soakOneSeed(std::uint64_t seed, bool faultyLink,
                                            std::string* error) {
  soak::SoakSettings settings;
  settings.seed = seed;
  settings.virtualMs = bench::fullOrShort(settings.virtualMs, std::int64_t{60000});
  settings.cableFaults = settings.limitHits = faultyLink;
  // SOAK_LOST_FRAMES=0: no frame lost to the boards, as the faulty link ran before it lost any;
  // SOAK_LOST_FRAMES=ST,SEW0: only frames of those kinds lost (the others drawn, but kept).
  const char* lostFrames = std::getenv("SOAK_LOST_FRAMES");
  settings.lostFrames = lostFrames == nullptr || std::string(lostFrames) != "0";
  if (lostFrames != nullptr && settings.lostFrames) {
    std::stringstream kinds(lostFrames);
    for (std::string kind; std::getline(kinds, kind, ',');) {
      if (kind.empty()) continue;
      // A kind the soak never loses would quietly lose nothing of it.
      if (!soak::CableFaults::isLostFrameKind(kind)) {
        *error = "SOAK_LOST_FRAMES names " + kind + ", no kind of frame the soak loses";
        return std::nullopt;
      }
      settings.lostFrameKinds.insert(kind);
    }
  }
  settings.lostFramesByCode = std::getenv("SOAK_LOST_FRAMES_BY_CODE") != nullptr;
  // SOAK_CHATTER=0: no line chatters, and the devices tell when bytes came exactly, as the
  // faulty link ran before it chattered.
  const char* chatter = std::getenv("SOAK_CHATTER");
  settings.lineChatter = chatter == nullptr || std::string(chatter) != "0";
  // SOAK_BURSTS=0: no bursts of presses, as the soak ran before it pressed them; 1: bursts,
  // but no press after them, as it ran before that.
  const char* bursts = std::getenv("SOAK_BURSTS");
  settings.keyBursts = bursts == nullptr || std::string(bursts) != "0";
  settings.pressAfterBursts = bursts == nullptr || std::string(bursts) == "2";
  if (!prepareProgramFolder()) {
    *error = "the program folder could not be prepared";
    return std::nullopt;
  }
  // On the faulty link the devices stamp bytes as the USB backend's reader thread does, so
  // that a read a chattering line holds open holds the bytes and the calls behind it.
  SimLinkTiming linkTiming;
  linkTiming.timedByReader = faultyLink && settings.lineChatter;
  // SOAK_READER_STALLS=100,150: a busy computer on either link: one read of each device's
  // reader in 100 handed over up to 150 ms after it returned, the calls it runs waiting with it.
  if (const char* stalls = std::getenv("SOAK_READER_STALLS")) {
    int oneIn = 0;
    long long longestMs = 0;
    if (std::sscanf(stalls, "%d,%lld", &oneIn, &longestMs) != 2 || oneIn <= 0 || longestMs <= 0) {
      *error = "SOAK_READER_STALLS is not one-in,longest-ms";
      return std::nullopt;
    }
    linkTiming.timedByReader = true;
    linkTiming.readerStallOneIn = oneIn;
    linkTiming.readerStallMs = longestMs;
    linkTiming.latencySeed = seed;
  }
  const auto machine = bench::openSimMachine(16, true, linkTiming);
  if (!machine) {
    *error = "the simulated boards were not identified";
    return std::nullopt;
  }
  machine->motor().setLogging(true);
  sewingAreaWidth = sewingAreaHeight = 0;
  SewParameters = SewSettings{};
  thePlotObject.Init();
  loadScreenFolder(installedProgramTemplate() / "supt" / "Resources");
  Picture picture{400, 300};
  setPlacementSessionSteps({{}, [&picture] { return &picture; }, {}});
  const soak::SoakReport report = soak::SewingSoak(*machine, settings).run();
  std::error_code ignored;
  std::filesystem::remove_all(programFolder(), ignored);
  return report;
}

// The figures of a seed's report that the benchmark shows, as the child sends them.
struct SeedCounts {
  int violations = 0, passes = 0, runsDone = 0, stitchesSewn = 0;
};

// Each seed runs in a process of its own, forked for it: the program keeps its machine's
// state in globals (the head's tension, the writer's measured pace, what the last run left),
// and a seed run after others in one process would begin where they left off. The child prints
// the seed's report and figures to stderr and sends its counts through a pipe. A seed whose
// process dies gives the error instead.
std::optional<SeedCounts> soakInAProcessOfItsOwn(std::uint64_t seed, bool faultyLink,
                                                 std::string* error) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    *error = "no pipe for the seed's process";
    return std::nullopt;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    *error = "the seed's process could not be started";
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string childError;
    const std::optional<soak::SoakReport> report = soakOneSeed(seed, faultyLink, &childError);
    std::string sent = "error " + childError;
    if (report) {
      std::cerr << "seed " << seed << (faultyLink ? " faulty link" : " sound link") << ": "
                << report->summary() << "\n"
                << "soak-figures seed=" << seed << (faultyLink ? " link=faulty " : " link=sound ")
                << report->figures() << "\n";
      int violations = 0;
      for (const auto& [kind, count] : report->violationCounts) violations += count;
      sent = "counts " + std::to_string(violations) + " " + std::to_string(report->passes) + " " +
             std::to_string(report->runsDone) + " " + std::to_string(report->stitchesSewn);
    }
    std::cerr.flush();
    const ssize_t written = ::write(pipeEnds[1], sent.data(), sent.size());
    // The child ends here: what the parent holds (its exit handlers, the benchmark's
    // output) is not the child's to close.
    std::_Exit(written == static_cast<ssize_t>(sent.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string received;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    *error = "seed " + std::to_string(seed) + ": its process ended on signal " +
             std::to_string(WTERMSIG(status));
    return std::nullopt;
  }
  SeedCounts counts;
  if (std::sscanf(received.c_str(), "counts %d %d %d %d", &counts.violations, &counts.passes,
                  &counts.runsDone, &counts.stitchesSewn) != 4) {
    *error = received.rfind("error ", 0) == 0 ? received.substr(6)
                                              : "seed " + std::to_string(seed) +
                                                    ": its process sent no report";
    return std::nullopt;
  }
  return counts;
}

void BM_SewingSoak(benchmark::State& state) {
  std::optional<SeedCounts> counts;
  std::string error;
  for (auto _ : state) {
    counts = soakInAProcessOfItsOwn(static_cast<std::uint64_t>(state.range(0)),
                                     state.range(1) != 0, &error);
  }
  if (!counts) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.counters["violations"] = counts->violations;
  state.counters["passes"] = counts->passes;
  state.counters["runs_done"] = counts->runsDone;
  state.SetItemsProcessed(counts->stitchesSewn);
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
