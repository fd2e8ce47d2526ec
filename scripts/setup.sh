#!/bin/sh
# Installs what building and testing Vorlane needs on Debian or Ubuntu:
# a C++20 compiler, make, CMake (3.25 or later), GoogleTest, the JSON
# library, the TOML library (headers only), zlib and bzip2 (for map
# archives). Does nothing when all of it is there; uses sudo when not root.
#
# With --release, also what scripts/release.sh needs for every release file:
# the MinGW-w64 compiler and its zlib (vorlane.exe), groff (the manual page,
# as HTML for the .zip), dpkg-dev (the .deb), git, and Node.js with npm (the
# VS Code extension) when no node is installed. Wine is not needed: the
# release builds no tests.
set -eu

packages="cmake make g++ libgtest-dev nlohmann-json3-dev libtomlplusplus-dev zlib1g-dev libbz2-dev"
case "${1:-}" in
  "") ;;
  --release)
    packages="$packages g++-mingw-w64-x86-64 libz-mingw-w64-dev groff dpkg-dev git"
    command -v node >/dev/null 2>&1 || packages="$packages nodejs npm"
    ;;
  *)
    echo "usage: setup.sh [--release]" >&2
    exit 2
    ;;
esac

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "setup.sh: needs root or sudo to install:$missing" >&2
    exit 1
  fi
  echo "setup.sh: installing$missing"
  $as_root apt-get update -qq
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# The CMake presets need CMake 3.25 (Debian 12, Ubuntu 24.04 and later).
version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
# shellcheck disable=SC2086
set -- $version
if [ "${1:-0}" -lt 3 ] || { [ "${1:-0}" -eq 3 ] && [ "${2:-0}" -lt 25 ]; }; then
  echo "setup.sh: CMake $1.$2 is too old; 3.25 or later is needed (for example: pip install cmake)" >&2
  exit 1
fi
