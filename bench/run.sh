#!/usr/bin/env bash
# Times the real checker on a large generated script.
#
# Builds the optimised programs (the "bench" preset, build/bench), generates a
# natives file and a script with vorlane_gen into a temporary directory, runs
#   build/bench/vorlane natives.j script.j >/dev/null
# several times (with hyperfine when it is installed, else a timed loop), and
# prints the throughput of the whole process, its peak resident memory against
# the memory target, and `wc -w` over the same bytes for comparison.
#
# Environment:
#   VORLANE_BENCH_BYTES  size of the script (default 100M; K, M, G suffixes)
#   VORLANE_BENCH_RUNS   timed runs (default 5)
#   VORLANE_BENCH_SEED   generator seed (default 1)
#   VORLANE_BUILD_DIR    build here instead of the preset's build/bench
#
# Usage: bench/run.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
bytes=${VORLANE_BENCH_BYTES:-100M}
runs=${VORLANE_BENCH_RUNS:-5}
seed=${VORLANE_BENCH_SEED:-1}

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
vorlane=$build/vorlane
gen=$build/bench/vorlane_gen

# ---------------------------------------------------------------- input
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-bench.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
"$gen" "$work" "$bytes" "$seed" >/dev/null || { echo "vorlane_gen failed" >&2; exit 1; }
natives=$work/natives.j
script=$work/script.j
natives_bytes=$(stat -c %s "$natives")
script_bytes=$(stat -c %s "$script")
total_bytes=$((natives_bytes + script_bytes))
largest=$((natives_bytes > script_bytes ? natives_bytes : script_bytes))
lines=$(wc -l <"$script")

echo "input:   natives.j $natives_bytes bytes, script.j $script_bytes bytes ($lines lines), seed $seed"
echo "checker: $vorlane"
echo "summary of one check:"
"$vorlane" "$natives" "$script" >"$work/out.txt"
status=$?
tail -n 3 "$work/out.txt" | sed 's/^/  /'
if [[ $status -ne 0 ]]; then
  echo "  WARNING: exit status $status; the generated input should check clean ($(($(wc -l <"$work/out.txt") - 3)) diagnostic lines)"
fi
rm -f "$work/out.txt"

# Seconds (as a decimal) since an arbitrary start.
now() { date +%s.%N; }
# MB/s (10^6 bytes per second) for a byte count and seconds.
rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.1f", b / s / 1e6; else print "n/a" }'; }

# ---------------------------------------------------------------- timing
mean=""
best=""
if command -v hyperfine >/dev/null 2>&1; then
  echo "timing with hyperfine ($runs runs, 1 warm-up):"
  if hyperfine --warmup 1 --runs "$runs" --ignore-failure --export-csv "$work/h.csv" \
      "'$vorlane' '$natives' '$script'" >"$work/h.txt" 2>&1; then
    sed 's/^/  /' "$work/h.txt"
    # command,mean,stddev,median,user,system,min,max
    mean=$(awk -F, 'NR == 2 { print $2 }' "$work/h.csv")
    best=$(awk -F, 'NR == 2 { print $7 }' "$work/h.csv")
  else
    sed 's/^/  /' "$work/h.txt"
    echo "  hyperfine failed; falling back to a timed loop"
  fi
else
  echo "hyperfine is not installed (apt-get install hyperfine); using a timed loop"
fi
if [[ -z "$mean" ]]; then
  echo "timing with a loop ($runs runs):"
  times=()
  for ((i = 1; i <= runs; ++i)); do
    start=$(now)
    "$vorlane" "$natives" "$script" >/dev/null
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    times+=("$t")
    echo "  run $i: $t s"
  done
  mean=$(printf '%s\n' "${times[@]}" | awk '{ s += $1 } END { printf "%.3f", s / NR }')
  best=$(printf '%s\n' "${times[@]}" | sort -g | head -n 1)
fi

# ---------------------------------------------------------------- memory
# Peak resident set size of one run, in KiB: GNU time when present, else the
# children's rusage from Python, else VmHWM sampled from /proc while it runs.
peak_kib=""
peak_how=""
if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M -o "$work/m.txt" true 2>/dev/null; then
  /usr/bin/time -f %M -o "$work/m.txt" "$vorlane" "$natives" "$script" >/dev/null
  peak_kib=$(tail -n 1 "$work/m.txt")
  peak_how="/usr/bin/time -f %M"
elif command -v python3 >/dev/null 2>&1; then
  peak_kib=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$vorlane" "$natives" "$script")
  peak_how="getrusage of the child"
else
  "$vorlane" "$natives" "$script" >/dev/null &
  pid=$!
  peak_kib=0
  while kill -0 "$pid" 2>/dev/null; do
    v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [[ -n "$v" && "$v" -gt "$peak_kib" ]] && peak_kib=$v
    sleep 0.02
  done
  wait "$pid"
  peak_how="VmHWM sampled from /proc (may miss the very end)"
fi

# ---------------------------------------------------------------- wc -w
# Best of three, in the C locale (bytes, like the checker).
wc_best=""
for i in 1 2 3; do
  start=$(now)
  LC_ALL=C wc -w "$natives" "$script" >/dev/null
  end=$(now)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  if [[ -z "$wc_best" ]] || awk -v a="$t" -v b="$wc_best" 'BEGIN { exit !(a < b) }'; then wc_best=$t; fi
done

# ---------------------------------------------------------------- report
target_kib=$(( (2 * largest + 16 * 1024 * 1024) / 1024 ))
echo
echo "results ($total_bytes bytes in all, MB = 10^6 bytes):"
printf '  vorlane (whole process): mean %.3f s -> %s MB/s; best %.3f s -> %s MB/s\n' \
  "$mean" "$(rate "$total_bytes" "$mean")" "$best" "$(rate "$total_bytes" "$best")"
printf '  wc -w (same bytes):      best %.3f s -> %s MB/s\n' "$wc_best" "$(rate "$total_bytes" "$wc_best")"
if [[ -n "$peak_kib" ]]; then
  verdict=$([[ "$peak_kib" -le "$target_kib" ]] && echo "met" || echo "NOT met")
  printf '  peak RSS: %.1f MiB (%s)\n' "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" "$peak_how"
  printf '  memory target: peak <= 2 x largest file + 16 MiB = %.1f MiB: %s\n' \
    "$(awk -v k="$target_kib" 'BEGIN { print k / 1024 }')" "$verdict"
fi
exit 0
