# Adds up the reports of many soak seeds (bench/sewing_soak's stderr, one file or many):
#   awk -f bench/sewing_soak_summary.awk soak-logs/*.txt
# For each link: the seeds run and those that broke a property, each kind of violation with the
# number of seeds that showed it and some of them, and the figures of the stop keys and of the
# answers to keys (from a key's reading to its answer, in steps of 50 ms).

function linkOf(text) { return text ~ /faulty/ ? "faulty" : "sound" }

/^seed [0-9]+ (sound|faulty) link: / {
  seed = $2
  link = linkOf($3)
  seeds[link]++
  counted = 0
  next
}

/^  [^ ].*: [0-9]+$/ && seed != "" {
  kind = $0
  sub(/^  /, "", kind)
  sub(/: [0-9]+$/, "", kind)
  key = link SUBSEP kind
  if (++kinds[key] <= 10) examples[key] = examples[key] " " seed
  if (!counted) broken[link]++
  counted = 1
  next
}

/^soak-figures / {
  link = linkOf($3)
  seedNumber = $2
  sub(/^seed=/, "", seedNumber)
  for (f = 4; f <= NF; f++) {
    split($f, pair, "=")
    name = pair[1]
    value = pair[2]
    if (name == "keys" || name == "stop_keys" || name == "bursts" || name == "burst_presses" ||
        name == "frames_lost") total[link, name] += value
    if ((name == "longest_stop_ms" || name == "longest_travel_in") && value + 0 > worst[link, name]) {
      worst[link, name] = value + 0
      worstSeed[link, name] = seedNumber
    }
    if (name == "stop_key_waits" || name == "other_key_waits") {
      steps = split(value, counts, ",")
      for (s = 1; s <= steps; s++) waits[link, name, s] += counts[s]
    }
  }
}

function answered(link, name,   s, sum) {
  for (s = 1; s <= steps; s++) sum += waits[link, name, s]
  return sum
}

# The wait under which a share q of the answers came, as the step it falls in.
function quantile(link, name, q,   s, all, sum) {
  all = answered(link, name)
  if (all == 0) return "-"
  for (s = 1; s <= steps; s++) {
    sum += waits[link, name, s]
    if (sum >= q * all) return s == steps ? ">= " (s - 1) * 50 " ms" : "< " s * 50 " ms"
  }
}

function longerThan(link, name, ms,   s, sum) {
  for (s = ms / 50 + 1; s <= steps; s++) sum += waits[link, name, s]
  return sum
}

END {
  split("sound faulty", links, " ")
  for (l = 1; l <= 2; l++) {
    link = links[l]
    if (!seeds[link]) continue
    printf "%s link: %d seeds, %d broke a property\n", link, seeds[link], broken[link]
    sorter = "sort -k1,1nr"
    for (key in kinds) {
      split(key, part, SUBSEP)
      if (part[1] == link) printf "  %5d seeds  %s   (e.g.%s)\n", kinds[key], part[2], examples[key] | sorter
    }
    close(sorter)
    printf "  bursts of presses begun as a stop %d (%d presses)\n", total[link, "bursts"], total[link, "burst_presses"]
    if (total[link, "frames_lost"]) printf "  frames lost to the boards %d\n", total[link, "frames_lost"]
    printf "  keys %d, stop keys %d; longest from a stop key until the carriage stood %d ms (seed %s), its longest travel %.2f in (seed %s)\n",
           total[link, "keys"], total[link, "stop_keys"], worst[link, "longest_stop_ms"],
           worstSeed[link, "longest_stop_ms"], worst[link, "longest_travel_in"],
           worstSeed[link, "longest_travel_in"]
    for (w = 1; w <= 2; w++) {
      name = w == 1 ? "stop_key_waits" : "other_key_waits"
      printf "  %s: %d answered, median %s, 95th %s, 99th %s, %d over 300 ms\n", name,
             answered(link, name), quantile(link, name, 0.5), quantile(link, name, 0.95),
             quantile(link, name, 0.99), longerThan(link, name, 300)
    }
  }
}
