#!/usr/bin/env bash
# Renders the extension's icon, images/icon.svg, into images/icon.png
# (128 x 128, transparent corners) with Debian's headless Chromium. The PNG is
# kept in the repository; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
page=$(mktemp -d)
trap 'rm -rf "$page"' EXIT
printf '<html><body style="margin:0">%s</body></html>' "$(cat images/icon.svg)" > "$page/icon.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
  --window-size=128,128 --screenshot="$PWD/images/icon.png" "file://$page/icon.html" 2>/dev/null
