// The pace of the sewing run on the simulated boards and the fake clock (support/sewing_pace.h):
// does the carriage keep moving while the head sews, and how long does a quilter wait between
// two sections?
//
// Pace: a row of ten loops 30 in long (934 stitches at 11 per inch) and a meander of six rows
// 30 in long (2,779), each at 10, 11 and 12 stitches per inch, for every head model of the
// shipped Machines.xml and each of its profiles (High, Med, Low), without tie-offs; and the row
// of loops again with the two tie-off passes the machine window starts with. Each case is one
// benchmark with its figures as counters:
//   stitches       the moves sewn as stitches (tie-off passes not counted)
//   head_on_s      the head running, from each section's first move to its last
//   moves_s        the moves' own time: the carriage moving
//   ratio          head_on_s / moves_s (1: the carriage never stands while the head runs)
//   ratio_waits    the same with start_s and end_s counted in head_on_s
//   stands         stands of the carriage between two stitch moves while the head runs
//   stand_s        their total time; longest_ms the longest one
//   in_place       the head's stitches sewn in place over those stands: each stand's time
//                  times the stitches a second the carriage sews the stitch it waits for
//   start_s        head on from its start to the first move (the head start's fixed waits)
//   end_s          head on from the last move to its stop
//   tieoff_stands  stands next to a tie-off pass (kept apart from the stands mid-run)
// Between sections: four stars (four sections) at Med, 11 per inch, two tie-off passes, with
// Auto Trim Cut on and off, per head model: gap_s, the mean time from a section's last stitch
// to the next one's first, and stepN_ms for each step of that way (mean over the three gaps;
// the table names them).
//
// The tables go to stderr at the end, with the frames of one gap per case. With
// FARNOLIA_BENCH_SHORT set, a few cases with a short pattern only.
//
//   build/bench/sewing_pace
//   build/bench/sewing_pace --benchmark_filter='pace/loops/.*/11spi'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/sewing_pace.h"

namespace {

using namespace farnolia;
using namespace farnolia::pace;

bool shortForm() { return std::getenv("FARNOLIA_BENCH_SHORT") != nullptr; }

constexpr int kHeadModels[] = {22, 16, 17, 18, 5};  // the shipped Machines.xml's order

struct Profile {
  const char* speedSelect;
  const char* name;
};
constexpr Profile kProfiles[] = {{"Fast", "High"}, {"Med", "Med"}, {"Slow", "Low"}};

struct PatternCase {
  std::string name;
  std::vector<Polyline> lines;
  int tieOffs = 0;
};

// Without tie-offs every stand between two moves of a section is one mid-run; the row of loops
// again with the two tie-off passes the machine window starts with shows the tie-offs' seams.
std::vector<PatternCase> pacePatterns() {
  if (shortForm()) return {{"loops", {loopsRow(2, 6)}, 0}, {"loops_tieoffs", {loopsRow(2, 6)}, 2}};
  return {{"loops", {loopsRow(10)}, 0},
          {"meander", {meander(6)}, 0},
          {"loops_tieoffs", {loopsRow(10)}, 2}};
}

// ---- Results kept for the tables ---------------------------------------------------------------

struct PaceRow {
  std::string pattern;
  int tieOffs = 0;
  int stitchesPerInch = 0;
  int head = 0;
  std::string profile;
  double maxSpeed = 0;
  PaceFigures pace;
};

struct GapRow {
  int head = 0;
  bool cut = false;
  double gapSeconds = 0;         // mean over the gaps
  std::vector<double> eachGap;   // seconds
  std::vector<GapStep> steps;    // mean over the gaps
  std::vector<std::string> frames;  // of the first gap
};

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Prints the tables when the program ends, after the benchmarks' own report.
class Tables {
 public:
  ~Tables() {
    if (!pace_.empty()) printPace();
    if (!gaps_.empty()) printGaps();
  }
  void add(PaceRow row) { pace_.push_back(std::move(row)); }
  void add(GapRow row) { gaps_.push_back(std::move(row)); }

 private:
  void printPace() const {
    std::ostringstream out;
    out << "\n## Pace of the sewing (fake clock)\n\nhead-on time: from the first move of a "
           "section to its last; with waits: from the head's start to its stop\n";
    std::map<std::pair<std::string, int>, std::vector<const PaceRow*>> byCase;
    for (const PaceRow& row : pace_) byCase[{row.pattern, row.stitchesPerInch}].push_back(&row);
    for (const auto& [key, rows] : byCase) {
      out << "\n### " << key.first << " (" << rows.front()->tieOffs << " tie-offs), "
          << key.second << " stitches per inch (" << rows.front()->pace.stitches
          << " stitches)\n\n";
      out << "| head | profile (max speed) | head-on time / moves' own time | the same with "
             "waits | stands mid-run | head stitches sewn in place | stands at tie-offs |\n"
             "|---|---|---|---|---|---|---|\n";
      std::map<int, std::vector<const PaceRow*>> byHead;
      std::vector<int> order;
      for (const PaceRow* row : rows) {
        if (byHead[row->head].empty()) order.push_back(row->head);
        byHead[row->head].push_back(row);
      }
      for (int head : order) {
        std::string profiles, ratios, withWaits, stands, inPlace, atTieOffs;
        for (const PaceRow* row : byHead[head]) {
          const auto join = [](std::string& to, const std::string& part) {
            to += (to.empty() ? "" : " / ") + part;
          };
          join(profiles, row->profile + " (" + fixed(row->maxSpeed, 0) + ")");
          join(ratios, fixed(row->pace.ratio(), 2));
          join(withWaits, fixed(row->pace.ratioWithWaits(), 2));
          join(stands, std::to_string(row->pace.stands));
          join(inPlace, fixed(row->pace.stitchesInPlace, 0));
          join(atTieOffs, std::to_string(row->pace.tieOffStands));
        }
        out << "| " << head << " | " << profiles << " | " << ratios << " | " << withWaits
            << " | " << stands << " | " << inPlace << " | " << atTieOffs << " |\n";
      }
    }
    out << "\n### Every case\n\n| pattern | spi | head | profile | stitches | head-on s | moves s | "
           "ratio | ratio with waits | stands | stand s | longest ms | in place | start s | "
           "end s | tie-off stands | tie-off stand s | most moves unasked | their ms |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const PaceRow& row : pace_) {
      const PaceFigures& p = row.pace;
      out << "| " << row.pattern << " | " << row.stitchesPerInch << " | " << row.head << " | "
          << row.profile << " | " << p.stitches << " | " << fixed(p.sewing, 2) << " | "
          << fixed(p.moves, 2) << " | " << fixed(p.ratio(), 3) << " | "
          << fixed(p.ratioWithWaits(), 3) << " | " << p.stands << " | " << fixed(p.standTime, 2)
          << " | " << fixed(p.longestStandMs, 0) << " | " << fixed(p.stitchesInPlace, 0) << " | "
          << fixed(p.startWait, 2) << " | " << fixed(p.endWait, 2) << " | " << p.tieOffStands
          << " | " << fixed(p.tieOffStandTime, 2) << " | " << p.mostMovesUnasked << " | "
          << fixed(p.mostMsUnasked, 0) << " |\n";
    }
    std::cerr << out.str();
  }

  void printGaps() const {
    std::ostringstream out;
    out << "\n## Between two sections (stars, Med, 11 per inch, tie-offs 2, no trim pause; ms, "
           "mean over the gaps)\n\n| step |";
    for (const GapRow& row : gaps_) out << " " << row.head << (row.cut ? " cut" : " no cut") << " |";
    out << "\n|---|";
    for (std::size_t k = 0; k < gaps_.size(); ++k) out << "---|";
    out << "\n";
    for (std::size_t s = 0; s < gaps_.front().steps.size(); ++s) {
      out << "| " << gaps_.front().steps[s].name << " |";
      for (const GapRow& row : gaps_) out << " " << fixed(row.steps[s].ms, 0) << " |";
      out << "\n";
    }
    out << "| **last stitch to next first stitch, s** |";
    for (const GapRow& row : gaps_) out << " **" << fixed(row.gapSeconds, 2) << "** |";
    out << "\n| each gap, s |";
    for (const GapRow& row : gaps_) {
      std::string each;
      for (double gap : row.eachGap) each += (each.empty() ? "" : " / ") + fixed(gap, 2);
      out << " " << each << " |";
    }
    out << "\n";
    for (const GapRow& row : gaps_) {
      out << "\nFrames of the first gap, head " << row.head << (row.cut ? ", cut" : ", no cut")
          << ":\n";
      for (const std::string& line : row.frames) out << "  " << line << "\n";
    }
    std::cerr << out.str();
  }

  std::vector<PaceRow> pace_;
  std::vector<GapRow> gaps_;
};

Tables& tables() {
  static Tables kept;
  return kept;
}

// ---- The cases -------------------------------------------------------------------------------

void setPaceCounters(benchmark::State& state, const PaceFigures& p) {
  state.counters["stitches"] = p.stitches;
  state.counters["head_on_s"] = p.sewing;
  state.counters["moves_s"] = p.moves;
  state.counters["ratio"] = p.ratio();
  state.counters["ratio_waits"] = p.ratioWithWaits();
  state.counters["stands"] = p.stands;
  state.counters["stand_s"] = p.standTime;
  state.counters["longest_ms"] = p.longestStandMs;
  state.counters["in_place"] = p.stitchesInPlace;
  state.counters["start_s"] = p.startWait;
  state.counters["end_s"] = p.endWait;
  state.counters["tieoff_stands"] = p.tieOffStands;
  state.counters["most_unasked"] = p.mostMovesUnasked;
}

// One run of the pattern on a fresh machine with the head model, as the choice says: the
// record of the motor board, with the profile's fastest speed and the stitch table's length.
// Without a record the benchmark is marked as failed with the reason.
struct SewnRun {
  std::shared_ptr<MotorTimeline> timeline;
  double maxSpeed = 0;
  std::int32_t stitches = 0;
};

SewnRun sewOnce(benchmark::State& state, int head, const std::vector<Polyline>& lines,
                const SewingChoice& choice) {
  PaceMachine machine(head, choice.realLink);
  SewnRun run;
  if (!machine.problem().empty()) {
    state.SkipWithError(machine.problem().c_str());
  } else if (!machine.place(lines, choice)) {
    state.SkipWithError("the pattern was not placed and stitched");
  } else {
    run.maxSpeed = thePlotObject.maxSpeed;
    run.stitches = lastStitch;
    run.timeline = machine.sew();
    if (!run.timeline) state.SkipWithError("the run did not end on the done screen");
  }
  return run;
}

void sewPace(benchmark::State& state, const PatternCase& pattern, int head,
             const Profile& profile, int stitchesPerInch, bool realLink) {
  for (auto _ : state) {
    SewingChoice choice;
    choice.realLink = realLink;
    choice.speed = profile.speedSelect;
    choice.stitchesPerInch = stitchesPerInch;
    choice.tieOffs = pattern.tieOffs;
    const SewnRun run = sewOnce(state, head, pattern.lines, choice);
    if (!run.timeline) return;
    const PaceFigures pace = paceOf(*run.timeline, choice.tieOffs);
    if (pace.stitches != run.stitches) {
      state.SkipWithError("the head runs did not hold every stitch");
      return;
    }
    setPaceCounters(state, pace);
    const std::string name = pattern.name + (realLink ? " (real link)" : "");
    tables().add(PaceRow{name, pattern.tieOffs, stitchesPerInch, head, profile.name,
                         run.maxSpeed, pace});
    std::cerr << name << " " << stitchesPerInch << " spi, head " << head << " "
              << profile.name << ": ratio " << fixed(pace.ratio(), 3) << ", stands "
              << pace.stands << ", in place " << fixed(pace.stitchesInPlace, 0) << "\n";
  }
}

void sewGaps(benchmark::State& state, int head, bool cut) {
  const int sections = shortForm() ? 2 : 4;
  for (auto _ : state) {
    SewingChoice choice;
    choice.tieOffs = 2;
    choice.autoTrimCut = cut ? -1 : 0;
    const std::shared_ptr<MotorTimeline> timeline =
        sewOnce(state, head, stars(sections), choice).timeline;
    if (!timeline) return;
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    const auto sewnWhole = [&choice](const MotorTimeline::HeadRun& run) {
      return run.moveCount() > 2 * static_cast<std::size_t>(choice.tieOffs);
    };
    if (static_cast<int>(runs.size()) != sections ||
        !std::all_of(runs.begin(), runs.end(), sewnWhole)) {
      state.SkipWithError("not one head run with its stitches per section");
      return;
    }
    GapRow row{head, cut, 0, {}, {}, gapFrames(*timeline, runs[0], runs[1], choice.tieOffs)};
    const double gaps = sections - 1;
    for (int s = 0; s + 1 < sections; ++s) {
      const std::vector<GapStep> steps =
          gapSteps(*timeline, runs[s], runs[s + 1], choice.tieOffs);
      if (row.steps.empty()) {
        for (const GapStep& step : steps) row.steps.push_back({step.name, 0});
      }
      double gap = 0;
      for (std::size_t k = 0; k < steps.size(); ++k) {
        row.steps[k].ms += steps[k].ms / gaps;
        gap += steps[k].ms / 1000;
      }
      row.eachGap.push_back(gap);
      row.gapSeconds += gap / gaps;
    }
    state.counters["gap_s"] = row.gapSeconds;
    for (std::size_t k = 0; k < row.steps.size(); ++k) {
      state.counters[(k < 9 ? "step0" : "step") + std::to_string(k + 1) + "_ms"] = row.steps[k].ms;
    }
    std::cerr << "between sections, head " << head << (cut ? ", cut" : ", no cut") << ": "
              << fixed(row.gapSeconds, 2) << " s\n";
    tables().add(std::move(row));
  }
}

bool registerCases() {
  tables();  // made before the benchmarks' own statics go, printed after their report
  const bool brief = shortForm();
  // Every case on the fake link, and the patterns without tie-offs again on the link's worst
  // real timing.
  for (bool realLink : {false, true}) {
    for (const PatternCase& pattern : pacePatterns()) {
      if (realLink && pattern.tieOffs > 0) continue;
      for (int spi : brief ? std::vector<int>{11} : std::vector<int>{10, 11, 12}) {
        for (int head : kHeadModels) {
          if (brief && head != 22 && head != 16) continue;
          if (brief && (pattern.tieOffs > 0 || realLink) && head != 22) continue;
          for (const Profile& profile : kProfiles) {
            if (brief && profile.name != std::string("High")) continue;
            const std::string name = std::string(realLink ? "pace_real_link/" : "pace/") +
                                     pattern.name + "/head" + std::to_string(head) + "/" +
                                     profile.name + "/" + std::to_string(spi) + "spi";
            benchmark::RegisterBenchmark(name.c_str(), sewPace, pattern, head, profile, spi,
                                         realLink)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
          }
        }
      }
    }
  }
  for (int head : kHeadModels) {
    if (brief && head != 22) continue;
    for (bool cut : {true, false}) {
      if (brief && !cut) continue;
      const std::string name =
          "between_sections/head" + std::to_string(head) + (cut ? "/cut" : "/no_cut");
      benchmark::RegisterBenchmark(name.c_str(), sewGaps, head, cut)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
  return true;
}

[[maybe_unused]] const bool registered = registerCases();

}  // namespace
