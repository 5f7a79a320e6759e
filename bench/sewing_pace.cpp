// The pace of the sewing run on the simulated boards and the fake clock (support/sewing_pace.h):
// does the carriage keep moving while the head sews, is it watched while it does, and how long
// does a quilter wait between two sections?
//
// Pace: a row of ten loops 30 in long (934 stitches at 11 per inch) and a meander of six rows
// 30 in long (2,779), each at 10, 11 and 12 stitches per inch, with 0, 2 (the machine window's
// default) and 5 tie-off passes, for every head model of the shipped Machines.xml and each of
// its profiles (High, Med, Low), on three links: the fake one (bytes take no time), the link's
// real timing at its worst (16 ms latency on every answer) and with the latency drawn per
// answer (1-16 ms, a seed per case). Each case is one benchmark with its figures as counters:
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
//   most_unasked   the most moves written between two questions while the head runs
//   unanswered_s   the longest head-on time between two answers of the board that tell where
//                  the carriage is (longestUnansweredHeadOn; at most 1 s is the aim)
// Between sections: four stars (four sections) at Med, 11 per inch, two tie-off passes, with
// Auto Trim Cut on and off, per head model: gap_s, the mean time from a section's last stitch
// to the next one's first, and stepN_ms for each step of that way (mean over the three gaps;
// the table names them). Every case carries every counter (0 where it does not apply), so
// that --benchmark_format=csv has one header for all.
//
// The tables go to stderr at the end, with the frames of one gap per case. With
// FARNOLIA_BENCH_SHORT set, a few cases with a short pattern only.
//
//   build/bench/sewing_pace
//   build/bench/sewing_pace --benchmark_filter='pace/fake/loops/2tieoffs/.*/11spi'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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

constexpr PaceLink kLinks[] = {PaceLink::fake, PaceLink::worstCase, PaceLink::drawn};
constexpr int kTieOffPasses[] = {0, 2, 5};
// The bound on the head-on time between two answers.
constexpr double kUnansweredBoundS = 1.0;

struct PatternCase {
  std::string name;
  std::vector<Polyline> lines;
};

std::vector<PatternCase> pacePatterns() {
  if (shortForm()) return {{"loops", {loopsRow(2, 6)}}};
  return {{"loops", {loopsRow(10)}}, {"meander", {meander(6)}}};
}

// ---- Results kept for the tables ---------------------------------------------------------------

struct PaceRow {
  std::string pattern;
  PaceLink link = PaceLink::fake;
  int tieOffs = 0;
  int stitchesPerInch = 0;
  int head = 0;
  std::string profile;
  double maxSpeed = 0;
  // The stitch and tie-off moves the head runs did not hold (the head stopped before them).
  int movesOutside = 0;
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
           "section to its last; with waits: from the head's start to its stop; unanswered: the "
           "longest head-on time between two answers that tell where the carriage is\n";
    printUnansweredSummary(out);
    std::map<std::tuple<std::string, int, PaceLink, int>, std::vector<const PaceRow*>> byCase;
    for (const PaceRow& row : pace_) {
      byCase[{row.pattern, row.tieOffs, row.link, row.stitchesPerInch}].push_back(&row);
    }
    for (const auto& [key, rows] : byCase) {
      const auto& [pattern, tieOffs, link, spi] = key;
      out << "\n### " << pattern << " (" << tieOffs << " tie-offs), " << spi
          << " stitches per inch (" << rows.front()->pace.stitches << " stitches), "
          << linkName(link) << " link\n\n";
      out << "| head | profile (max speed) | head-on time / moves' own time | the same with "
             "waits | stands mid-run | head stitches sewn in place | stands at tie-offs | "
             "unanswered s |\n"
             "|---|---|---|---|---|---|---|---|\n";
      std::map<int, std::vector<const PaceRow*>> byHead;
      std::vector<int> order;
      for (const PaceRow* row : rows) {
        if (byHead[row->head].empty()) order.push_back(row->head);
        byHead[row->head].push_back(row);
      }
      for (int head : order) {
        std::string profiles, ratios, withWaits, stands, inPlace, atTieOffs, unanswered;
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
          join(unanswered, fixed(row->pace.longestUnanswered, 2));
        }
        out << "| " << head << " | " << profiles << " | " << ratios << " | " << withWaits
            << " | " << stands << " | " << inPlace << " | " << atTieOffs << " | " << unanswered
            << " |\n";
      }
    }
    out << "\n### Every case\n\n| pattern | tie-offs | link | spi | head | profile | stitches | "
           "head-on s | moves s | ratio | ratio with waits | stands | stand s | longest ms | "
           "in place | start s | end s | tie-off stands | tie-off stand s | most moves unasked | "
           "their ms | unanswered s | moves outside the head |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
           "---|---|\n";
    for (const PaceRow& row : pace_) {
      const PaceFigures& p = row.pace;
      out << "| " << row.pattern << " | " << row.tieOffs << " | " << linkName(row.link) << " | "
          << row.stitchesPerInch << " | " << row.head << " | " << row.profile << " | "
          << p.stitches << " | " << fixed(p.sewing, 2) << " | " << fixed(p.moves, 2) << " | "
          << fixed(p.ratio(), 3) << " | " << fixed(p.ratioWithWaits(), 3) << " | " << p.stands
          << " | " << fixed(p.standTime, 2) << " | " << fixed(p.longestStandMs, 0) << " | "
          << fixed(p.stitchesInPlace, 0) << " | " << fixed(p.startWait, 2) << " | "
          << fixed(p.endWait, 2) << " | " << p.tieOffStands << " | "
          << fixed(p.tieOffStandTime, 2) << " | " << p.mostMovesUnasked << " | "
          << fixed(p.mostMsUnasked, 0) << " | " << fixed(p.longestUnanswered, 2) << " | "
          << row.movesOutside << " |\n";
    }
    std::cerr << out.str();
  }

  // The longest head-on time between two answers over the cases of each tie-off count and
  // profile, per link: median / worst, and the cases over the bound.
  void printUnansweredSummary(std::ostringstream& out) const {
    std::map<std::tuple<int, std::string, PaceLink>, std::vector<double>> figures;
    std::vector<std::string> profiles;
    for (const PaceRow& row : pace_) {
      figures[{row.tieOffs, row.profile, row.link}].push_back(row.pace.longestUnanswered);
      if (std::find(profiles.begin(), profiles.end(), row.profile) == profiles.end()) {
        profiles.push_back(row.profile);
      }
    }
    out << "\n### Longest head-on time between two answers, s: median / worst (cases over "
        << fixed(kUnansweredBoundS, 1) << " s)\n\n| tie-offs | profile |";
    for (PaceLink link : kLinks) out << " " << linkName(link) << " link |";
    out << "\n|---|---|---|---|---|\n";
    for (int tieOffs : kTieOffPasses) {
      for (const std::string& profile : profiles) {
        std::string cells;
        for (PaceLink link : kLinks) {
          const auto found = figures.find({tieOffs, profile, link});
          if (found == figures.end()) {
            cells += " - |";
            continue;
          }
          std::vector<double> values = found->second;
          std::sort(values.begin(), values.end());
          const std::size_t n = values.size();
          const double median =
              n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
          const auto over = std::count_if(values.begin(), values.end(),
                                          [](double v) { return v > kUnansweredBoundS; });
          cells += " " + fixed(median, 2) + " / " + fixed(values.back(), 2) + " (" +
                   std::to_string(over) + " of " + std::to_string(n) + ") |";
        }
        if (cells.find('(') == std::string::npos) continue;  // no case of this kind ran
        out << "| " << tieOffs << " | " << profile << " |" << cells << "\n";
      }
    }
    std::string stoppedEarly;
    int early = 0;
    for (const PaceRow& row : pace_) {
      if (row.movesOutside == 0) continue;
      ++early;
      stoppedEarly += "\n- " + row.pattern + ", " + std::to_string(row.tieOffs) + " tie-offs, " +
                      linkName(row.link) + " link, " + std::to_string(row.stitchesPerInch) +
                      " spi, head " + std::to_string(row.head) + " " + row.profile + ": " +
                      "moves outside " + std::to_string(row.movesOutside);
    }
    out << "\nCases where the head stopped before the moves of a section did: " << early << " of "
        << pace_.size() << stoppedEarly << "\n";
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

// Every case carries every counter, those that do not apply to it at 0: the CSV format takes
// its header from the first case reported.
void setCounters(benchmark::State& state, const PaceFigures& p, const GapRow& gap) {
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
  state.counters["unanswered_s"] = p.longestUnanswered;
  state.counters["gap_s"] = gap.gapSeconds;
  for (std::size_t k = 0; k < kGapStepCount; ++k) {
    state.counters[(k < 9 ? "step0" : "step") + std::to_string(k + 1) + "_ms"] =
        k < gap.steps.size() ? gap.steps[k].ms : 0;
  }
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
                const SewingChoice& choice, const SimLinkTiming& link = {}) {
  PaceMachine machine(head, link);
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

struct PaceCase {
  const PatternCase* pattern = nullptr;
  int tieOffs = 0;
  PaceLink link = PaceLink::fake;
  std::uint64_t seed = 1;  // of the drawn latency
  int head = 0;
  const Profile* profile = nullptr;
  int stitchesPerInch = 0;
};

void sewPace(benchmark::State& state, const PaceCase& c) {
  for (auto _ : state) {
    SewingChoice choice;
    choice.speed = c.profile->speedSelect;
    choice.stitchesPerInch = c.stitchesPerInch;
    choice.tieOffs = c.tieOffs;
    const SewnRun run =
        sewOnce(state, c.head, c.pattern->lines, choice, linkTiming(c.link, c.seed));
    if (!run.timeline) return;
    const PaceFigures pace = paceOf(*run.timeline, choice.tieOffs);
    // The figures go to the tables also when the head stopped before the moves of a section
    // did (an END tie-off's last passes made with the head off): the case then fails.
    const int movesOutside = run.stitches - pace.stitches;
    tables().add(PaceRow{c.pattern->name, c.link, c.tieOffs, c.stitchesPerInch, c.head,
                         c.profile->name, run.maxSpeed, movesOutside, pace});
    std::cerr << c.pattern->name << " " << c.tieOffs << " tie-offs " << linkName(c.link)
              << " link " << c.stitchesPerInch << " spi, head " << c.head << " "
              << c.profile->name << ": ratio " << fixed(pace.ratio(), 3) << ", stands "
              << pace.stands << ", in place " << fixed(pace.stitchesInPlace, 0)
              << ", unanswered " << fixed(pace.longestUnanswered, 2) << " s"
              << (movesOutside != 0 ? ", moves outside the head runs " + std::to_string(movesOutside)
                                    : std::string())
              << "\n";
    if (movesOutside != 0) {
      state.SkipWithError("the head runs did not hold every stitch and tie-off pass");
      return;
    }
    setCounters(state, pace, {});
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
    if (row.steps.size() != kGapStepCount) {
      state.SkipWithError("the way between two sections did not have its steps");
      return;
    }
    setCounters(state, {}, row);
    std::cerr << "between sections, head " << head << (cut ? ", cut" : ", no cut") << ": "
              << fixed(row.gapSeconds, 2) << " s\n";
    tables().add(std::move(row));
  }
}

// The short form: the short row of loops at High, 11 per inch, with 0 and 2 tie-off passes on
// each link, head 22 (and 16 without tie-offs on the fake link).
bool inShortForm(const PaceCase& c) {
  if (c.tieOffs > 2 || c.stitchesPerInch != 11 || c.profile->name != std::string("High")) {
    return false;
  }
  return c.head == 22 || (c.head == 16 && c.tieOffs == 0 && c.link == PaceLink::fake);
}

bool registerCases() {
  tables();  // made before the benchmarks' own statics go, printed after their report
  const bool brief = shortForm();
  static const std::vector<PatternCase> patterns = pacePatterns();
  std::uint64_t seed = 0;
  for (PaceLink link : kLinks) {
    for (const PatternCase& pattern : patterns) {
      for (int tieOffs : kTieOffPasses) {
        for (int spi : {10, 11, 12}) {
          for (int head : kHeadModels) {
            for (const Profile& profile : kProfiles) {
              const PaceCase c{&pattern, tieOffs, link, ++seed, head, &profile, spi};
              if (brief && !inShortForm(c)) continue;
              const std::string name = std::string("pace/") + linkName(link) + "/" +
                                       pattern.name + "/" + std::to_string(tieOffs) +
                                       "tieoffs/head" + std::to_string(head) + "/" +
                                       profile.name + "/" + std::to_string(spi) + "spi";
              benchmark::RegisterBenchmark(name.c_str(), sewPace, c)
                  ->Unit(benchmark::kMillisecond)
                  ->Iterations(1);
            }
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
