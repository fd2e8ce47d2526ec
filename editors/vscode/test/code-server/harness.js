// Starts the pieces of the real-VS-Code test and stops them again: a
// code-server on a loopback port with its own folders, and Debian's Chromium,
// headless, driven over the DevTools protocol by playwright-core. Nothing
// here reaches beyond this machine.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const codeServerEntry = path.join(__dirname, 'node_modules', 'code-server', 'out', 'node', 'entry.js');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Runs a child in a process group of its own, so that stopping it ends
// everything it started (code-server's extension host, the language server,
// Chromium's helpers).
function startGroup(command, args, options, logFile) {
  const log = fs.openSync(logFile, 'a');
  const child = spawn(command, args, { ...options, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout.on('data', (data) => fs.writeSync(log, data));
  child.stderr.on('data', (data) => fs.writeSync(log, data));
  child.once('exit', () => fs.closeSync(log));
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', () => resolve());
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        return resolve();
      }
      setTimeout(() => {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {
          // Gone already.
        }
      }, 5000).unref();
    });
  return { child, stop };
}

function waitForOutput(child, pattern, what, timeoutMs) {
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => finish(new Error(`${what} did not start within ${timeoutMs / 1000} s:\n${seen.slice(-2000)}`)), timeoutMs);
    const onData = (data) => {
      seen += data.toString();
      const match = seen.match(pattern);
      if (match) finish(null, match);
    };
    const onExit = (code) => finish(new Error(`${what} exited (${code}) before it was ready:\n${seen.slice(-2000)}`));
    function finish(error, match) {
      clearTimeout(timer);
      child.stdout.off('data', onData);
      child.stderr.off('data', onData);
      child.off('exit', onExit);
      if (error) reject(error);
      else resolve(match);
    }
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', onExit);
  });
}

function codeServerEnvironment(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
}

function codeServerFolders(home) {
  return ['--user-data-dir', path.join(home, 'user-data'), '--extensions-dir', path.join(home, 'extensions'), '--config', path.join(home, 'config.yaml')];
}

function installExtension(home, vsix) {
  return execFileSync(process.execPath, [codeServerEntry, ...codeServerFolders(home), '--install-extension', vsix], {
    env: codeServerEnvironment(home),
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

// User settings that keep VS Code quiet and offline (no welcome page, no
// update or extension gallery checks, no telemetry) and an editor that takes
// typed text as it is (the test types settings into settings.json).
function userSettings(extra) {
  return {
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'workbench.enableExperiments': false,
    'security.workspace.trust.enabled': false,
    'extensions.autoCheckUpdates': false,
    'extensions.autoUpdate': false,
    'extensions.ignoreRecommendations': true,
    'update.mode': 'none',
    'telemetry.telemetryLevel': 'off',
    'editor.hover.delay': 200,
    'editor.minimap.enabled': false,
    'editor.autoClosingBrackets': 'never',
    'editor.autoClosingQuotes': 'never',
    'editor.autoIndent': 'none',
    'editor.formatOnType': false,
    'workbench.colorTheme': 'Default Dark Modern',
    ...extra,
  };
}

function userSettingsFile(home) {
  return path.join(home, 'user-data', 'User', 'settings.json');
}

function writeUserSettings(home, extra) {
  fs.mkdirSync(path.dirname(userSettingsFile(home)), { recursive: true });
  fs.writeFileSync(userSettingsFile(home), JSON.stringify(userSettings(extra), null, 2));
}

async function startCodeServer(home, workspace) {
  const port = await freePort();
  const args = [
    codeServerEntry,
    ...codeServerFolders(home),
    '--auth', 'none',
    '--bind-addr', `127.0.0.1:${port}`,
    '--disable-telemetry',
    '--disable-update-check',
    '--disable-workspace-trust',
    '--disable-getting-started-override',
    '--disable-proxy',
    workspace,
  ];
  const server = startGroup(process.execPath, args, { env: codeServerEnvironment(home) }, path.join(home, 'code-server.log'));
  await waitForOutput(server.child, /HTTP server listening on/, 'code-server', 60000);
  return { url: `http://127.0.0.1:${port}/?folder=${encodeURIComponent(workspace)}`, stop: server.stop };
}

async function startChromium(home) {
  const { chromium } = require('playwright-core');
  const executable = process.env.VORLANE_CHROMIUM || '/usr/bin/chromium';
  const profile = fs.mkdtempSync(path.join(home, 'chromium-'));
  const args = [
    '--headless',
    // Chromium will not start as root with its sandbox on; anyone else keeps it.
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    '--remote-debugging-port=0',
    '--window-size=1400,900',
    'about:blank',
  ];
  const browserProcess = startGroup(executable, args, {}, path.join(home, 'chromium.log'));
  const [, endpoint] = await waitForOutput(browserProcess.child, /DevTools listening on (ws:\/\/\S+)/, 'Chromium', 60000);
  const browser = await chromium.connectOverCDP(endpoint);
  const stop = async () => {
    await browser.close().catch(() => {});
    await browserProcess.stop();
  };
  return { browser, stop };
}

module.exports = { installExtension, userSettings, userSettingsFile, writeUserSettings, startCodeServer, startChromium };
