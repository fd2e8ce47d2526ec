#!/usr/bin/env bash
# Installs code-server (VS Code in a browser) and playwright-core for the
# real-VS-Code test, from the npm registry only: nothing is downloaded from
# anywhere else, now or when the test runs.
#
# code-server's own install step would fetch a ripgrep binary and prebuilt
# native modules from outside the registry, so it is left out
# (--ignore-scripts) and done here: VS Code's packages installed from the
# list code-server pins, and the native modules the server loads compiled
# against this Node's own headers (/usr/include/node). Search (ripgrep) and
# Kerberos proxy logins are left out; the test needs neither.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

marker=node_modules/.vorlane-installed
if [ -f "$marker" ] && [ "$marker" -nt package-lock.json ]; then
  exit 0
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" != 20 ]; then
  echo "install.sh: code-server 4.100 runs on Node 20; this is Node $(node --version)" >&2
  exit 1
fi
if [ ! -f /usr/include/node/node.h ]; then
  echo "install.sh: Node's headers (/usr/include/node) are needed to build code-server's native modules" >&2
  exit 1
fi
export npm_config_nodedir=/usr

npm ci --ignore-scripts --no-audit --no-fund
npm_config_build_from_source=true npm rebuild argon2

vscode=node_modules/code-server/lib/vscode
(cd "$vscode" && npm install --ignore-scripts --omit=dev --no-audit --no-fund --no-save)
node_gyp="$(dirname "$(dirname "$(command -v npm)")")/lib/node_modules/npm/node_modules/node-gyp/bin/node-gyp.js"
[ -f "$node_gyp" ] || node_gyp=$(npm root -g)/npm/node_modules/node-gyp/bin/node-gyp.js
for module in @vscode/spdlog native-watchdog @vscode/deviceid node-pty; do
  (cd "$vscode/node_modules/$module" && node "$node_gyp" rebuild --nodedir=/usr --loglevel=error >/dev/null)
done
# What code-server's install step links: VS Code looks for its modules in
# node_modules.asar.
ln -sfn node_modules "$vscode/node_modules.asar"
touch "$marker"
