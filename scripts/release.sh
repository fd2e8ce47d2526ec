#!/usr/bin/env bash
# Builds every release artefact of the current commit from a clean clone and
# puts them in dist/ (or the folder given) with a SHA256SUMS file:
#   vorlane_VERSION_amd64.deb, vorlane-VERSION-linux-x86_64.tar.gz,
#   vorlane-VERSION-windows-x86_64.zip, vorlane-VERSION-linux-x64.vsix,
#   vorlane-VERSION-win32-x64.vsix
# Needs what the release and windows presets need (.ci/run installs it) and
# Node.js 20 or later with npm; the extension's npm packages are installed
# from its lockfile. Changes not committed are not in the release.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=$(realpath -m "${1:-$repo/dist}")
commit=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are left out; building commit $commit" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$repo" "$work/vorlane"
cd "$work/vorlane"
git checkout --quiet --detach "$commit"

# The checker for Linux (static, optimised with the profile-guided build) and
# its .deb and .tar.gz.
cmake --preset release -DVORLANE_TESTS=OFF
cmake --build --preset release
(cd build/release && cpack)
# vorlane.exe for Windows (static, MinGW-w64) and its .zip.
cmake --preset windows -DVORLANE_TESTS=OFF
cmake --build --preset windows
(cd build/windows && cpack)
# The extension, once per platform, with that platform's checker inside.
(cd editors/vscode && npm ci --no-audit --no-fund)
editors/vscode/scripts/package.sh linux-x64 build/release/vorlane build/vsix
editors/vscode/scripts/package.sh win32-x64 build/windows/vorlane.exe build/vsix

mkdir -p "$dist"
rm -f "$dist"/vorlane[-_]* "$dist/SHA256SUMS"
cp build/release/packages/vorlane_*.deb build/release/packages/vorlane-*.tar.gz \
   build/windows/packages/vorlane-*.zip build/vsix/vorlane-*.vsix "$dist"/
(cd "$dist" && sha256sum vorlane[-_]* > SHA256SUMS)
echo "release.sh: $commit"
cat "$dist/SHA256SUMS"
