// Which program runs as the language server: the one "vorlane.path" names,
// or the checker packed inside the extension for this platform. Each way it
// can be missing gets its own message, so the user knows what to do.
// @ts-check
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// The messages are made with `t(message, ...args)`, vscode.l10n.t in the
// editor ("{0}" in the message stands for the first argument); here, without
// the editor, the English message with its arguments.
function english(message, ...args) {
  return message.replace(/\{(\d+)\}/g, (whole, index) => (index < args.length ? String(args[index]) : whole));
}

function executableName(platform) {
  return platform === 'win32' ? 'vorlane.exe' : 'vorlane';
}

// Returns { path } or { problem, message }. problem is "bad-path" (the
// setting names no usable program) or "no-binary" (none inside the extension
// for this platform and no setting).
function findServer({ extensionPath, configuredPath, platform = process.platform, arch = process.arch, t = english }) {
  const configured = typeof configuredPath === 'string' ? configuredPath.trim() : '';
  if (configured !== '') return checkConfigured(configured, platform, t);
  const bundled = path.join(extensionPath, 'server', executableName(platform));
  if (!fs.existsSync(bundled)) {
    return {
      problem: 'no-binary',
      message: t(
        'This Vorlane extension has no checker for {0} inside it. Install the extension built for your platform, or build vorlane and set "vorlane.path" to it.',
        `${platform}-${arch}`,
      ),
    };
  }
  if (platform !== 'win32') makeExecutable(bundled);
  return { path: bundled };
}

function checkConfigured(configured, platform, t) {
  let stat;
  try {
    stat = fs.statSync(configured);
  } catch (error) {
    return {
      problem: 'bad-path',
      message: t(
        '"vorlane.path" is set to {0}, which does not exist ({1}).',
        configured,
        /** @type {NodeJS.ErrnoException} */ (error).code,
      ),
    };
  }
  if (stat.isDirectory()) {
    return {
      problem: 'bad-path',
      message: t(
        '"vorlane.path" is set to {0}, which is a folder: set it to the vorlane program itself ({1}).',
        configured,
        executableName(platform),
      ),
    };
  }
  if (platform !== 'win32') {
    try {
      fs.accessSync(configured, fs.constants.X_OK);
    } catch {
      return { problem: 'bad-path', message: t('"vorlane.path" is set to {0}, which is not executable.', configured) };
    }
  }
  return { path: configured };
}

// A packed binary may lose its execute bit on the way (an unzip that drops
// modes): give it back rather than fail.
function makeExecutable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch {
    try {
      fs.chmodSync(file, 0o755);
    } catch {
      // Starting it will fail and say why.
    }
  }
}

module.exports = { findServer, executableName, english };
