#!/usr/bin/env bash
# A project against a loop of processes: 100 copies of the real map script
# (../shared/maps/scripts/dota.j, with common.j and Blizzard.j from the same
# folder) checked
#   as a project:  vorlane --jobs 1       (the natives checked once)
#   as a loop:     for m in maps/*.j; do vorlane common.j Blizzard.j "$m"; done
#   as a project:  vorlane --jobs 2       (two workers)
# The first two run on one CPU (see bench/run.sh for why); the third may use
# two. Each is run VORLANE_BENCH_RUNS times (default 5), one after the other
# in each round; the median wall and CPU (user + system) times are printed,
# with the loop's time over the project's. The reports of the two must hold
# the same lines for the maps (checked before timing).
#
# Environment:
#   VORLANE_BIN          the checker (default: build/bench/vorlane, built with
#                        the bench preset when missing)
#   VORLANE_BENCH_MAPS   the folder with common.j, Blizzard.j and dota.j
#                        (default ../shared/maps/scripts beside the checkout)
#   VORLANE_BENCH_COPIES copies of the map (default 100)
#   VORLANE_BENCH_RUNS   rounds (default 5)
#   VORLANE_BENCH_CPU    the CPU for the one-CPU runs (default the last one)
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

declare -a pw pc lw lc tw tc
for round in $(seq 1 "$runs"); do
  read -r w c < <(measure taskset -c "$cpu" "$bin" --jobs 1); pw+=("$w"); pc+=("$c")
  read -r w c < <(measure taskset -c "$cpu" bash -c "$loop_command" "$bin"); lw+=("$w"); lc+=("$c")
  read -r w c < <(measure "$bin" --jobs 2); tw+=("$w"); tc+=("$c")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%d copies of %s (%s bytes), natives common.j + Blizzard.j, %d rounds, medians:\n' \
  "$copies" "dota.j" "$(wc -c < maps/map000.j)" "$runs"
printf '  %-34s %8s %8s\n' "" "wall s" "CPU s"
printf '  %-34s %8.3f %8.3f\n' "project, --jobs 1, one CPU" "$(median "${pw[@]}")" "$(median "${pc[@]}")"
printf '  %-34s %8.3f %8.3f\n' "loop of processes, one CPU" "$(median "${lw[@]}")" "$(median "${lc[@]}")"
printf '  %-34s %8.3f %8.3f\n' "project, --jobs 2" "$(median "${tw[@]}")" "$(median "${tc[@]}")"
printf '  loop / project, one CPU: %.2f wall, %.2f CPU; project --jobs 1 / --jobs 2, wall: %.2f\n' \
  "$(echo "$(median "${lw[@]}") / $(median "${pw[@]}")" | bc -l)" \
  "$(echo "$(median "${lc[@]}") / $(median "${pc[@]}")" | bc -l)" \
  "$(echo "$(median "${pw[@]}") / $(median "${tw[@]}")" | bc -l)"
