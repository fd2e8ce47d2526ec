#!/usr/bin/env node
'use strict';
// The command line: `vorlane [OPTION]... [FILE]...`, the native program's
// options, report and exit status. The host's files are the module's own:
// each folder at the top of the file system is mounted at its own path
// (through Node.js), and the module starts in the current folder, so that
// every name reads as it does for the native program.

const fs = require('fs');
const { startModule } = require('./module.js');

// Emscripten's numbers for the errors a write or a read may meet.
const ModuleErrors = { EPIPE: 64, ENOSPC: 51, EBADF: 8, EAGAIN: 6, EIO: 29 };

function moduleError(FS, error) {
  return new FS.ErrnoError(ModuleErrors[error && error.code] || ModuleErrors.EIO);
}

// Writes all of `bytes` to a descriptor, waiting while a pipe is full.
function writeAll(FS, fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw moduleError(FS, error);
    }
  }
}

function mountHost(FS, NODEFS) {
  for (const entry of fs.readdirSync('/')) {
    // The module's own devices stay (its standard streams are there).
    if (entry === 'dev' || entry === 'proc') continue;
    const path = '/' + entry;
    let status;
    try {
      status = fs.statSync(path);
    } catch {
      continue;
    }
    if (!status.isDirectory()) continue;
    if (!FS.analyzePath(path).exists) FS.mkdir(path);
    FS.mount(NODEFS, { root: path }, path);
  }
  FS.chdir(process.cwd());
}

// Standard input read straight from the host's (the language server's).
function readStandardInput(FS) {
  const stream = FS.streams[0];
  stream.stream_ops = Object.assign({}, stream.stream_ops, {
    read(stream, buffer, offset, length) {
      const into = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length);
      for (;;) {
        try {
          return fs.readSync(0, into, 0, length, null);
        } catch (error) {
          if (error.code === 'EOF') return 0;
          if (error.code !== 'EAGAIN') throw moduleError(FS, error);
        }
      }
    },
  });
}

async function main() {
  const module = await startModule({ environment: process.env });
  const { FS, NODEFS } = module.module;
  if (process.platform === 'win32') {
    process.stderr.write('vorlane: the package\'s command line reads the files of POSIX systems; on Windows use vorlane.exe\n');
    return 255;
  }
  mountHost(FS, NODEFS);
  readStandardInput(FS);
  const { answer } = module.run(
    (m) => module.withArguments(process.argv.slice(2), (argc, argv) => m._vorlane_main(argc, argv)),
    { stdout: (bytes) => writeAll(FS, 1, bytes), stderr: (bytes) => writeAll(FS, 2, bytes) });
  return answer;
}

main().then(
  (status) => {
    process.exitCode = status;
  },
  (error) => {
    process.stderr.write(`Vorlane: ${error && error.message ? error.message : error}\n`);
    process.exitCode = 255;
  });
