#!/usr/bin/env bash
# Compares the full output and exit status of two vorlane executables:
#   - on every golden case (tests/golden/**/*.test, its files and arguments);
#   - on generated sets: map-shaped (vorlane_gen --map), the memory-bound
#     script (vorlane_gen) and the attack inputs (vorlane_gen --attack);
#   - on a mutated map script with over a million diagnostics.
# Meant for changes that must keep every output byte: build the old one
# first (for example from main) and give both.
#
# Usage: bench/compare.sh OLD_VORLANE NEW_VORLANE [VORLANE_GEN]
#   VORLANE_GEN defaults to build/bench/bench/vorlane_gen.
# Environment: VORLANE_COMPARE_MAP (default 64M), VORLANE_COMPARE_SCRIPT
# (default 100M), VORLANE_COMPARE_ATTACK (default 2M).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
old=$(realpath "$1") new=$(realpath "$2")
gen=$(realpath "${3:-$root/build/bench/bench/vorlane_gen}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-compare.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
compared=0

# Runs both in DIR with the arguments; compares stdout, stderr and status.
# When `fresh` names a command, it is run before each of the two to lay the
# directory out anew (a case may write files there, as `vorlane init` does).
fresh=
same() {
  local dir=$1
  shift
  [[ -n $fresh ]] && $fresh
  (cd "$dir" && "$old" "$@" >"$work/old.out" 2>"$work/old.err"; echo $? >"$work/old.status")
  [[ -n $fresh ]] && $fresh
  (cd "$dir" && "$new" "$@" >"$work/new.out" 2>"$work/new.err"; echo $? >"$work/new.status")
  compared=$((compared + 1))
  if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err" &&
      cmp -s "$work/old.status" "$work/new.status"; then
    return 0
  fi
  failures=$((failures + 1))
  echo "DIFFERENT: $label"
  return 1
}

# ---------------------------------------------------------------- golden
# Writes each case's files into a fresh directory and prints its arguments.
cat >"$work/unpack.py" <<'EOF'
import os, sys
case, target = sys.argv[1], sys.argv[2]
lines = open(case, encoding="utf-8", errors="surrogateescape").read().split("\n")
if lines and lines[-1] == "":
    lines.pop()
files, args, i = [], None, 0
while i < len(lines) and not lines[i].startswith("==="):
    i += 1
while i < len(lines):
    header = lines[i]; i += 1
    if header.startswith("=== file "):
        name = header[9:]
        noeol = name.endswith(" noeol") and len(name) > 6
        if noeol:
            name = name[:-6]
        body = []
        while i < len(lines) and not lines[i].startswith("==="):
            body.append(lines[i] + "\n"); i += 1
        text = "".join(body)
        if noeol and text:
            text = text[:-1]
        path = os.path.join(target, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
            f.write(text)
        files.append(name)
    elif header == "=== args" or header.startswith("=== args "):
        args = header[8:].split()
    elif header == "=== stdout":
        break
print("\n".join(a.replace("{dir}", target) for a in (args if args is not None else files)))
EOF
golden=0
# The case's files, written anew into the same directory.
unpack_case() {
  rm -rf "$dir"
  mkdir -p "$dir"
  python3 "$work/unpack.py" "$case" "$dir" >"$work/args"
}
while IFS= read -r case; do
  dir=$work/case
  unpack_case
  mapfile -t args <"$work/args"
  label=${case#"$root"/}
  fresh=unpack_case same "$dir" "${args[@]}"
  golden=$((golden + 1))
done < <(find "$root/tests/golden" -name '*.test' | sort)
echo "golden cases: $golden compared"

# ---------------------------------------------------------------- generated
set_dir=$work/set
"$gen" --map "$set_dir" "${VORLANE_COMPARE_MAP:-64M}" 1 >/dev/null
label="map set ${VORLANE_COMPARE_MAP:-64M}" && same "$set_dir" natives.j library.j map.j &&
  echo "$label: same ($(wc -l <"$work/new.out") output lines)"
# Mutated: calls lose a letter, assignments become comparisons, a few
# keywords are cut: a diagnostic on most lines.
sed -e 's/call /cal /; s/ = / == /; s/endif/endi/' "$set_dir/map.j" >"$set_dir/mutated.j"
label="mutated map" && same "$set_dir" natives.j library.j mutated.j &&
  echo "$label: same ($(wc -l <"$work/new.out") output lines)"
rm -rf "$set_dir"
"$gen" "$set_dir" "${VORLANE_COMPARE_SCRIPT:-100M}" 1 >/dev/null
label="script ${VORLANE_COMPARE_SCRIPT:-100M}" && same "$set_dir" natives.j script.j &&
  echo "$label: same ($(wc -l <"$work/new.out") output lines)"
rm -rf "$set_dir"
for kind in globals locals parameters extends files; do
  "$gen" --attack "$kind" "$set_dir" "${VORLANE_COMPARE_ATTACK:-2M}" >/dev/null
  (cd "$set_dir" && ls attack-*.j) >"$work/list"
  mapfile -t files <"$work/list"
  label="attack $kind" && same "$set_dir" "${files[@]}" && echo "$label: same ($(wc -l <"$work/new.out") output lines)"
  rm -rf "$set_dir"
done

echo "compared $compared runs: $failures different"
[[ $failures -eq 0 ]]
