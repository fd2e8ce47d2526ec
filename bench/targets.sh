#!/usr/bin/env bash
# Two targets against one: a project of the real maps (copies of
# ../shared/maps/scripts/dota.j, example.w3x and ai-test.w3m) checked
#   for the target classic alone    (common.j, Blizzard.j: patch 1.26)
#   for the target reforged alone   (reforged-common.j, reforged-blizzard.j: 1.33)
#   for both                        (the merged report)
# on one CPU (--jobs 1), and for both on two CPUs (--jobs 2), which checks
# the two targets of a map at the same time. Two targets should cost no
# more than the two alone (their sum), and --jobs 2 about half of that.
# Each is run VORLANE_BENCH_RUNS times (default 5), once per round, in an
# order that turns from one round to the next; the median wall and CPU
# times are printed, with the ratios and the peak memory of each run.
#
# Environment:
#   VORLANE_BIN          the checker (default: build/bench/vorlane, built with
#                        the bench preset when missing)
#   VORLANE_BENCH_MAPS   the folder with the maps and scripts/ (default
#                        ../shared/maps beside the checkout)
#   VORLANE_BENCH_COPIES copies of dota.j (default 20)
#   VORLANE_BENCH_RUNS   rounds (default 5)
#   VORLANE_BENCH_CPU    the CPU for the one-CPU runs (default the last one)
#   VORLANE_BENCH_CPUS   the two CPUs for --jobs 2 (default the last two, as "A,B")
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bin=${VORLANE_BIN:-$repo/build/bench/vorlane}
if [ ! -x "$bin" ]; then
  cmake --preset bench >/dev/null && cmake --build --preset bench --target vorlane >/dev/null
fi
maps=${VORLANE_BENCH_MAPS:-$repo/../shared/maps}
copies=${VORLANE_BENCH_COPIES:-20}
runs=${VORLANE_BENCH_RUNS:-5}
cpus=$(taskset -pc $$ | sed 's/.*: //')
cpu=${VORLANE_BENCH_CPU:-${cpus##*[,-]}}
all_cpus=$(echo "$cpus" | tr ',' '\n' | awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }')
two_cpus=${VORLANE_BENCH_CPUS:-$(echo "$all_cpus" | tail -n 2 | paste -sd, -)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/natives" "$work/maps"
for f in common.j Blizzard.j reforged-common.j reforged-blizzard.j; do cp "$maps/scripts/$f" "$work/natives/"; done
cp "$maps/scripts/dota.j" "$work/maps/dota000.j"
for i in $(seq 1 $((copies - 1))); do ln "$work/maps/dota000.j" "$work/maps/$(printf 'dota%03d.j' "$i")"; done
cp "$maps/example.w3x" "$maps/ai-test.w3m" "$work/maps/"
cat > "$work/vorlane.toml" <<'EOF'
[targets.classic]
patch = "1.26"
natives = ["natives/common.j", "natives/Blizzard.j"]
[targets.reforged]
patch = "1.33"
natives = ["natives/reforged-common.j", "natives/reforged-blizzard.j"]
EOF
cd "$work"

# The merged report holds each target's lines (checked before timing).
"$bin" --target classic | grep ':[0-9]*: ' | sort > classic.out || true
"$bin" | grep ':[0-9]*: ' | grep -v '\[on reforged\]$' | sed 's/ \[on classic\]$//' | sort > merged.out || true
cmp -s classic.out merged.out || { echo "the merged report lacks lines of classic" >&2; exit 1; }

measure() {
  local TIMEFORMAT="%R %U %S" times
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || true
  echo "$times" | awk '{print $1, $2 + $3}'
}
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }

declare -a cw cc rw rc bw bc tw tc
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$runs"); do
  classic() { read -r w c < <(measure taskset -c "$cpu" "$bin" --jobs 1 --target classic); cw+=("$w"); cc+=("$c"); }
  reforged() { read -r w c < <(measure taskset -c "$cpu" "$bin" --jobs 1 --target reforged); rw+=("$w"); rc+=("$c"); }
  both() { read -r w c < <(measure taskset -c "$cpu" "$bin" --jobs 1); bw+=("$w"); bc+=("$c"); }
  two() { read -r w c < <(measure taskset -c "$two_cpus" "$bin" --jobs 2); tw+=("$w"); tc+=("$c"); }
  case $((round % 4)) in
    1) classic; reforged; both; two ;;
    2) reforged; both; two; classic ;;
    3) both; two; classic; reforged ;;
    0) two; classic; reforged; both ;;
  esac
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.3f-%.3f", lo, hi}'; }

printf '%d copies of dota.j, example.w3x and ai-test.w3m, %d rounds, medians:\n' "$copies" "$runs"
printf '  load average (1, 5, 15 min) before: %s, after: %s; %s CPUs online\n' "$load_before" "$load_after" "$(nproc)"
printf '  %-36s %8s %8s   %-13s %-13s\n' "" "wall s" "CPU s" "wall range" "CPU range"
row() { printf '  %-36s %8.3f %8.3f   %-13s %-13s\n' "$1" "$(median $2)" "$(median $3)" "$(range $2)" "$(range $3)"; }
row "classic alone, --jobs 1, one CPU" "${cw[*]}" "${cc[*]}"
row "reforged alone, --jobs 1, one CPU" "${rw[*]}" "${rc[*]}"
row "both targets, --jobs 1, one CPU" "${bw[*]}" "${bc[*]}"
row "both targets, --jobs 2, two CPUs" "${tw[*]}" "${tc[*]}"
sum=$(echo "$(median "${cw[@]}") + $(median "${rw[@]}")" | bc -l)
printf '  both / (classic + reforged), wall: %.2f; both / classic: %.2f; both --jobs 1 / --jobs 2, wall: %.2f\n' \
  "$(echo "$(median "${bw[@]}") / $sum" | bc -l)" \
  "$(echo "$(median "${bw[@]}") / $(median "${cw[@]}")" | bc -l)" \
  "$(echo "$(median "${bw[@]}") / $(median "${tw[@]}")" | bc -l)"
if [ -x /usr/bin/time ]; then
  printf '  peak memory: classic alone %s KiB, both --jobs 1 %s KiB, both --jobs 2 %s KiB\n' \
    "$(peak "$bin" --jobs 1 --target classic)" "$(peak "$bin" --jobs 1)" "$(peak "$bin" --jobs 2)"
fi
