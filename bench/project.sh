#!/usr/bin/env bash
# A project against a loop of processes: 100 copies of the real map script
# (../shared/maps/scripts/dota.j, with common.j and Blizzard.j from the same
# folder) checked
#   as a project:  vorlane --jobs 1       (the natives checked once)
#   as a loop:     for m in maps/*.j; do vorlane common.j Blizzard.j "$m"; done
#   as a project:  vorlane --jobs 2       (two workers)
# The first two are pinned to one CPU (see bench/run.sh for why), the third
# to two. Each is run VORLANE_BENCH_RUNS times (default 5), once per round,
# in an order that alternates from one round to the next (so that a change
# of the machine's load does not fall on one of them alone); the median wall
# and CPU (user + system, the workers' included) times are printed, with the
# loop's time over the project's, the load average before and after the
# rounds, and the peak memory of the largest process of each. The reports of
# the two must hold the same lines for the maps (checked before timing).
#
# Environment:
#   VORLANE_BIN          the checker (default: build/bench/vorlane, built with
#                        the bench preset when missing)
#   VORLANE_BENCH_MAPS   the folder with common.j, Blizzard.j and dota.j
#                        (default ../shared/maps/scripts beside the checkout)
#   VORLANE_BENCH_COPIES copies of the map (default 100)
#   VORLANE_BENCH_RUNS   rounds (default 5)
#   VORLANE_BENCH_CPU    the CPU for the one-CPU runs (default the last one)
#   VORLANE_BENCH_CPUS   the two CPUs for --jobs 2 (default the last two, as
#                        "A,B")
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bin=${VORLANE_BIN:-$repo/build/bench/vorlane}
if [ ! -x "$bin" ]; then
  cmake --preset bench >/dev/null && cmake --build --preset bench --target vorlane >/dev/null
fi
maps=${VORLANE_BENCH_MAPS:-$repo/../shared/maps/scripts}
copies=${VORLANE_BENCH_COPIES:-100}
runs=${VORLANE_BENCH_RUNS:-5}
cpus=$(taskset -pc $$ | sed 's/.*: //')
cpu=${VORLANE_BENCH_CPU:-${cpus##*[,-]}}
# Every CPU of the affinity list, one a line, for the last two.
all_cpus=$(echo "$cpus" | tr ',' '\n' | awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }')
two_cpus=${VORLANE_BENCH_CPUS:-$(echo "$all_cpus" | tail -n 2 | paste -sd, -)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/natives" "$work/maps"
cp "$maps/common.j" "$maps/Blizzard.j" "$work/natives/"
cp "$maps/dota.j" "$work/maps/map000.j"
for i in $(seq 1 $((copies - 1))); do ln "$work/maps/map000.j" "$work/maps/$(printf 'map%03d.j' "$i")"; done
printf '[natives]\nmap = ["natives/common.j", "natives/Blizzard.j"]\n' > "$work/vorlane.toml"
cd "$work"

loop_command='for m in maps/*.j; do "$0" natives/common.j natives/Blizzard.j "$m"; done'

# The same lines for every map either way.
"$bin" --jobs 1 | grep -v 'natives/\|<total>\|total$' | sort > project.out || true
bash -c "$loop_command" "$bin" | grep -v 'natives/\|<total>\|total$' | sort > loop.out || true
cmp -s project.out loop.out || { echo "project and loop reports differ" >&2; exit 1; }

# Wall and CPU (user + system, the children's included) seconds of one
# command: "WALL CPU".
measure() {
  local TIMEFORMAT="%R %U %S" times
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || true
  echo "$times" | awk '{print $1, $2 + $3}'
}

# Peak resident memory (KiB) of the largest process of a command: the
# parent's, or a worker's when larger (the workers are waited for).
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

declare -a pw pc lw lc tw tc
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$runs"); do
  project() { read -r w c < <(measure taskset -c "$cpu" "$bin" --jobs 1); pw+=("$w"); pc+=("$c"); }
  loop() { read -r w c < <(measure taskset -c "$cpu" bash -c "$loop_command" "$bin"); lw+=("$w"); lc+=("$c"); }
  two() { read -r w c < <(measure taskset -c "$two_cpus" "$bin" --jobs 2); tw+=("$w"); tc+=("$c"); }
  case $((round % 3)) in
    1) project; loop; two ;;
    2) loop; two; project ;;
    0) two; project; loop ;;
  esac
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.3f-%.3f", lo, hi}'; }

printf '%d copies of %s (%s bytes), natives common.j + Blizzard.j, %d rounds, medians:\n' \
  "$copies" "dota.j" "$(wc -c < maps/map000.j)" "$runs"
printf '  load average (1, 5, 15 min) before: %s, after: %s; %s CPUs online\n' "$load_before" "$load_after" "$(nproc)"
printf '  %-30s %8s %8s   %-13s %-13s\n' "" "wall s" "CPU s" "wall range" "CPU range"
row() { printf '  %-30s %8.3f %8.3f   %-13s %-13s\n' "$1" "$(median $2)" "$(median $3)" "$(range $2)" "$(range $3)"; }
row "project, --jobs 1, one CPU" "${pw[*]}" "${pc[*]}"
row "loop of processes, one CPU" "${lw[*]}" "${lc[*]}"
row "project, --jobs 2, two CPUs" "${tw[*]}" "${tc[*]}"
printf '  loop / project, one CPU: %.2f wall, %.2f CPU; project --jobs 1 / --jobs 2, wall: %.2f\n' \
  "$(echo "$(median "${lw[@]}") / $(median "${pw[@]}")" | bc -l)" \
  "$(echo "$(median "${lc[@]}") / $(median "${pc[@]}")" | bc -l)" \
  "$(echo "$(median "${pw[@]}") / $(median "${tw[@]}")" | bc -l)"
if [ -x /usr/bin/time ]; then
  printf '  peak memory of the largest process: project --jobs 1 %s KiB, --jobs 2 %s KiB; one process of the loop %s KiB\n' \
    "$(peak "$bin" --jobs 1)" "$(peak "$bin" --jobs 2)" "$(peak "$bin" natives/common.j natives/Blizzard.j maps/map000.j)"
fi
