#!/usr/bin/env bash
# Packs the extension for one platform with the checker inside it:
#   editors/vscode/scripts/package.sh TARGET BINARY OUTDIR
# TARGET is a VS Code platform (linux-x64, win32-x64, ...), BINARY the
# vorlane (or vorlane.exe) built for it; the .vsix goes to
# OUTDIR/vorlane-VERSION-TARGET.vsix. Needs `npm ci` done in editors/vscode.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 TARGET BINARY OUTDIR" >&2
  exit 2
fi
target=$1
binary=$(realpath "$2")
mkdir -p "$3"
outdir=$(realpath "$3")
extension=$(cd "$(dirname "$0")/.." && pwd)
cd "$extension"

case "$target" in
  win32-*) name=vorlane.exe ;;
  *) name=vorlane ;;
esac
rm -rf server
mkdir server
cp "$binary" "server/$name"
chmod 755 "server/$name"
cp ../../LICENSE LICENSE

version=$(node -p "require('./package.json').version")
out="$outdir/vorlane-$version-$target.vsix"
node_modules/.bin/vsce package --target "$target" --no-dependencies --out "$out"
rm -rf server LICENSE
echo "$out"
