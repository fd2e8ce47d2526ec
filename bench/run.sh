#!/usr/bin/env bash
# Times the real checker against `wc -w`, `cat` and the floor program over
# the same bytes.
#
# Builds the optimised checker and the generator (the "bench" preset,
# build/bench) and the floor program (bench/floor.c, with `cc -O2`),
# generates each input set with vorlane_gen into a temporary directory (or
# takes a real map script with its natives), and runs over its files
#   vorlane FILES >/dev/null
#   wc -w FILES >/dev/null     (in a UTF-8 locale)
#   cat FILES >/dev/null       (reading the bytes; a cat that copies with
#                               copy_file_range may not even read them)
#   floor FILES >/dev/null     (scanning, and one lookup-or-insert per
#                               identifier in a table of 64-byte entries: the
#                               least any checker that resolves names does)
# one after the other, round after round, measuring the CPU time (user +
# system) of each whole process. It prints the median of each, the ratios of
# the checker to `wc -w`, to `cat` and to the floor, the set's shape (the
# floor's count of identifiers and distinct names), and the checker's peak
# resident memory against its target (twice the largest file plus 16 MiB).
# Then, for the scaling sizes, the checker's median CPU time per MB, which
# should stay flat, and its ratio to the floor's (how much of the ratio on
# the large sets the size adds: the small sets' tables fit the caches).
# Last, the figures of every set as one table.
#
# CPU time rather than wall time: on a shared machine the wall time depends
# on the other processes; the ratios of CPU times hold. All the timed
# processes run on one CPU: on a virtual machine a CPU can have spells in
# which everything takes up to half as long again, not on every CPU at the
# same time, so processes left to land on any would make each ratio a draw.
#
# A set is KIND:SIZE (K, M, G suffixes) or real:PATH:
#   real:PATH    a real map script, checked after the common.j and Blizzard.j
#                in its folder
#   map:SIZE     vorlane_gen --map: natives.j, library.j and a map script of
#                SIZE shaped like a real map's (identifiers per KB, distinct
#                names and their lengths as in real maps; short functions,
#                native calls, if/elseif chains, strings, one fault per 20 KB)
#   script:SIZE  vorlane_gen: natives.j and a script of SIZE with many globals
#                referenced in random order (bound by memory latency)
#
# Environment:
#   VORLANE_BENCH_SETS   the timed sets (default "real:../shared/maps/scripts/dota.j
#                        map:3600K map:64M script:100M", the real map only when
#                        it is there)
#   VORLANE_BENCH_SCALE  the sets for the time per MB (default "map:1M map:4M
#                        map:16M map:64M map:100M script:3M script:30M"; empty
#                        to skip)
#   VORLANE_BENCH_RUNS   rounds per set (default 11; at least 7 for the figures)
#   VORLANE_BENCH_SEED   generator seed (default 1)
#   VORLANE_BENCH_CPU    the CPU to run on (default the last one this script
#                        may use; "none" to let the system choose)
#   VORLANE_BUILD_DIR    build here instead of the preset's build/bench
#   VORLANE_BIN          time this checker instead of building one
#
# Usage: bench/run.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
real_map=$(cd "$root/.." && pwd)/shared/maps/scripts/dota.j
default_sets="map:3600K map:64M script:100M"
[[ -f "$real_map" ]] && default_sets="real:$real_map $default_sets"
sets=${VORLANE_BENCH_SETS-$default_sets}
scale=${VORLANE_BENCH_SCALE-map:1M map:4M map:16M map:64M map:100M script:3M script:30M}
runs=${VORLANE_BENCH_RUNS:-11}
seed=${VORLANE_BENCH_SEED:-1}

command -v python3 >/dev/null || { echo "bench/run.sh needs python3 (CPU times of child processes)" >&2; exit 1; }
command -v cc >/dev/null || { echo "bench/run.sh needs cc (the floor program)" >&2; exit 1; }

# ---------------------------------------------------------------- build
if [[ -n "${VORLANE_BUILD_DIR:-}" ]]; then
  build=$VORLANE_BUILD_DIR
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=ON >/dev/null ||
    { echo "configure failed" >&2; exit 1; }
  cmake --build "$build" -j2 --target vorlane vorlane_gen >/dev/null || { echo "build failed" >&2; exit 1; }
else
  build=$root/build/bench
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target vorlane vorlane_gen >/dev/null) ||
    { echo "build failed" >&2; exit 1; }
fi
vorlane=${VORLANE_BIN:-$build/vorlane}
gen=$build/bench/vorlane_gen

# `wc -w` in a UTF-8 locale, the faster of its modes.
utf8=$(locale -a 2>/dev/null | grep -ixE 'c\.utf-?8' | head -n 1)
[[ -z "$utf8" ]] && utf8=$(locale -a 2>/dev/null | grep -ixE 'en_US\.utf-?8' | head -n 1)
[[ -z "$utf8" ]] && { utf8=C; echo "note: no UTF-8 locale found; wc -w runs in the C locale"; }

# The CPU every timed process runs on.
if [[ -z "${VORLANE_BENCH_CPU:-}" ]]; then
  VORLANE_BENCH_CPU=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else "none")')
fi
export VORLANE_BENCH_CPU

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-bench.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
floor=$work/floor
cc -O2 -o "$floor" "$here/floor.c" || { echo "building the floor program failed" >&2; exit 1; }

# Runs each command line (one argument each, split at blanks) in turn, for
# ROUNDS rounds; prints per command: median CPU seconds, then the peak
# resident KiB of its largest run.
cat >"$work/cpu.py" <<'EOF'
import os, resource, statistics, subprocess, sys
rounds, commands = int(sys.argv[1]), [c.split() for c in sys.argv[2:]]
if os.environ["VORLANE_BENCH_CPU"] != "none":
    # The children inherit the CPU.
    os.sched_setaffinity(0, {int(os.environ["VORLANE_BENCH_CPU"])})
times = [[] for _ in commands]
peaks = [0 for _ in commands]
for _ in range(rounds):
    for i, command in enumerate(commands):
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        times[i].append(usage.ru_utime + usage.ru_stime)
        peaks[i] = max(peaks[i], usage.ru_maxrss)
for i in range(len(commands)):
    print("%.6f %d" % (statistics.median(times[i]), peaks[i]))
EOF

# Generates the set KIND:SIZE into DIR (or finds real:PATH's files); sets
# `files` (in checking order).
generate() {
  local kind=${1%%:*} size=${1#*:}
  case $kind in
    real)
      local natives
      natives=$(dirname "$size")
      [[ -f "$size" && -f "$natives/common.j" && -f "$natives/Blizzard.j" ]] ||
        { echo "real:$size: the script and the common.j and Blizzard.j beside it are needed" >&2; exit 1; }
      files="$natives/common.j $natives/Blizzard.j $size" ;;
    map)
      "$gen" --map "$2" "$size" "$seed" >/dev/null || { echo "vorlane_gen --map failed" >&2; exit 1; }
      files="$2/natives.j $2/library.j $2/map.j" ;;
    script)
      "$gen" "$2" "$size" "$seed" >/dev/null || { echo "vorlane_gen failed" >&2; exit 1; }
      files="$2/natives.j $2/script.j" ;;
    *) echo "unknown set kind: $1" >&2; exit 1 ;;
  esac
}
bytes_of() { local total=0 f; for f in "$@"; do total=$((total + $(stat -c %s "$f"))); done; echo $total; }
largest_of() { local max=0 f s; for f in "$@"; do s=$(stat -c %s "$f"); ((s > max)) && max=$s; done; echo $max; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
field() { sed -n "${2}p" <<<"$1" | cut -d' ' -f"$3"; }

echo "checker: $vorlane"
echo "CPU time (user + system) of the whole process, median of $runs alternating rounds; MB = 10^6 bytes"
echo "wc -w runs with LC_ALL=$utf8"
echo "CPU of every timed process: $VORLANE_BENCH_CPU"
summary="| set | MB | identifiers per KB | distinct names | vorlane | wc -w | cat | floor | vorlane / wc -w | vorlane / cat | vorlane / floor | peak memory (target) |
|---|---|---|---|---|---|---|---|---|---|---|---|"

# ---------------------------------------------------------------- sets
for set in $sets; do
  dir=$work/set
  mkdir -p "$dir"
  generate "$set" "$dir"
  total=$(bytes_of $files)
  largest=$(largest_of $files)
  "$vorlane" $files >"$dir/out.txt"
  status=$?
  result=$(LC_ALL=$utf8 python3 "$work/cpu.py" "$runs" "$vorlane $files" "wc -w $files" "cat $files" "$floor $files")
  v=$(field "$result" 1 1); w=$(field "$result" 2 1); c=$(field "$result" 3 1); f=$(field "$result" 4 1)
  peak=$(field "$result" 1 2)
  # files N bytes N identifiers N distinct N table N MiB
  shape=$("$floor" $files)
  idents=$(cut -d' ' -f6 <<<"$shape"); distinct=$(cut -d' ' -f8 <<<"$shape")
  # The resident peak a child reports to its Python parent includes the pages
  # of the Python it was forked from; GNU time's is the checker's alone.
  if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M -o "$work/m.txt" true 2>/dev/null; then
    /usr/bin/time -f %M -o "$work/m.txt" "$vorlane" $files >/dev/null
    peak=$(tail -n 1 "$work/m.txt")
  fi
  target=$(((2 * largest + 16 * 1024 * 1024) / 1024))
  echo
  name=$set
  [[ $set == real:* ]] && name="real:$(basename "${set#real:}")"
  echo "set $name: $(mb $total) MB in $(wc -w <<<"$files") files, $(tail -n 1 "$dir/out.txt" | sed 's/ *$//'), exit status $status"
  awk -v i="$idents" -v d="$distinct" -v b="$total" 'BEGIN {
    printf "  %d identifiers (%.1f per KB of 1000 bytes), %d distinct names\n", i, i * 1000 / b, d }'
  awk -v v="$v" -v w="$w" -v c="$c" -v f="$f" -v b="$total" 'BEGIN {
    printf "  vorlane %.4f s (%.0f MB/s)   wc -w %.4f s (%.0f MB/s)   cat %.4f s   floor %.4f s (%.0f MB/s)\n",
      v, b / v / 1e6, w, b / w / 1e6, c, f, b / f / 1e6
    printf "  vorlane / wc -w = %.2f x   vorlane / cat = %.2f x   vorlane / floor = %.2f x   (floor / wc -w = %.2f x)\n",
      v / w, (c > 0 ? v / c : 0), v / f, f / w }'
  awk -v p="$peak" -v t="$target" 'BEGIN {
    printf "  peak memory %.1f MiB; target 2 x largest file + 16 MiB = %.1f MiB: %s\n", p / 1024, t / 1024,
      (p <= t ? "met" : "NOT met") }'
  summary+=$'\n'$(awk -v n="$name" -v i="$idents" -v d="$distinct" -v b="$total" -v v="$v" -v w="$w" -v c="$c" \
    -v f="$f" -v p="$peak" -v t="$target" 'BEGIN {
    printf "| %s | %.1f | %.0f | %d | %.4f s | %.4f s | %.4f s | %.4f s | %.2f × | %.1f × | %.2f × | %.1f MiB (%.1f) |",
      n, b / 1e6, i * 1000 / b, d, v, w, c, f, v / w, (c > 0 ? v / c : 0), v / f, p / 1024, t / 1024 }')
  rm -rf "$dir"
done

# ---------------------------------------------------------------- scaling
if [[ -n "$scale" ]]; then
  echo
  echo "time per MB by script size, and the ratio to the floor (median of $runs alternating rounds each):"
  for set in $scale; do
    dir=$work/scale
    generate "$set" "$dir"
    total=$(bytes_of $files)
    result=$(python3 "$work/cpu.py" "$runs" "$vorlane $files" "$floor $files")
    v=$(field "$result" 1 1); f=$(field "$result" 2 1)
    awk -v s="$set" -v v="$v" -v f="$f" -v b="$total" 'BEGIN {
      printf "  %-12s %8.1f MB  %.3f s  %.2f ms/MB   floor %.3f s   vorlane / floor = %.2f x\n", s, b / 1e6, v, v * 1e9 / b, f, v / f }'
    rm -rf "$dir"
  done
fi
echo
echo "$summary"
exit 0
