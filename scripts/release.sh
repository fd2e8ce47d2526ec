#!/usr/bin/env bash
# Builds every release artefact of the current commit from a clean clone and
# puts them in dist/ (or the folder given) with a SHA256SUMS file:
#   vorlane_VERSION_amd64.deb, vorlane-VERSION-linux-x86_64.tar.gz,
#   vorlane-VERSION-windows-x86_64.zip, vorlane-VERSION-linux-x64.vsix,
#   vorlane-VERSION-win32-x64.vsix
# First it installs what is missing (scripts/setup.sh --release: the
# MinGW-w64 compiler, groff, dpkg-dev, Node.js), then checks that Node.js is
# 20 or later; the extension's npm packages are installed from its lockfile.
# Changes not committed are not in the release.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=$(realpath -m "${1:-$repo/dist}")

say() { echo "release.sh: $*"; }

"$repo/scripts/setup.sh" --release
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "release.sh: the VS Code extension is packed with Node.js 20 or later; this machine has $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi

commit=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are left out; building commit $commit" >&2
fi
say "building commit $commit into $dist"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$repo" "$work/vorlane"
cd "$work/vorlane"
git checkout --quiet --detach "$commit"

# The checker for Linux (static, optimised with the profile-guided build) and
# its .deb and .tar.gz.
say "1/4 the checker for Linux (release preset: a profile-guided build, the slow part)"
cmake --preset release -DVORLANE_TESTS=OFF
cmake --build --preset release
say "2/4 its .deb and .tar.gz"
(cd build/release && cpack)
# vorlane.exe for Windows (static, MinGW-w64) and its .zip.
say "3/4 vorlane.exe for Windows (windows preset, MinGW-w64) and its .zip"
cmake --preset windows -DVORLANE_TESTS=OFF
cmake --build --preset windows
(cd build/windows && cpack)
# The extension, once per platform, with that platform's checker inside.
say "4/4 the VS Code extension for Linux and for Windows"
(cd editors/vscode && npm ci --no-audit --no-fund)
editors/vscode/scripts/package.sh linux-x64 build/release/vorlane build/vsix
editors/vscode/scripts/package.sh win32-x64 build/windows/vorlane.exe build/vsix

mkdir -p "$dist"
rm -f "$dist"/vorlane[-_]* "$dist/SHA256SUMS"
cp build/release/packages/vorlane_*.deb build/release/packages/vorlane-*.tar.gz \
   build/windows/packages/vorlane-*.zip build/vsix/vorlane-*.vsix "$dist"/
(cd "$dist" && sha256sum vorlane[-_]* > SHA256SUMS)
say "done: $commit"
cat "$dist/SHA256SUMS"
