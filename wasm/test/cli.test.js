'use strict';
// The package's command line beside the native program: every golden case
// of tests/golden (its files written into a fresh folder, its arguments),
// the real maps and scripts of ../shared/maps, and the test projects, run
// by both; standard output, standard error and the exit status must be the
// same bytes. The native program is VORLANE_NATIVE (the tests are skipped,
// saying so, without it); the package is build/wasm/npm.
//
//   VORLANE_NATIVE=build/release/vorlane node --test wasm/test/

const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const repo = path.resolve(__dirname, '../..');
const cli = path.join(repo, 'build/wasm/npm/cli.js');
const native = process.env.VORLANE_NATIVE ? path.resolve(process.env.VORLANE_NATIVE) : '';
const maps = path.resolve(repo, '../shared/maps');
const skip = native ? false : 'VORLANE_NATIVE names no native program';

// A golden case's files and arguments (the format GoldenTest.cpp reads;
// only what running it needs).
function readCase(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const files = [];
  let args = null;
  let only = '';
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    if (line.startsWith('=== file ')) {
      let name = line.slice(9);
      const noEol = name.endsWith(' noeol');
      if (noEol) name = name.slice(0, -6);
      const body = [];
      while (i + 1 < lines.length && !lines[i + 1].startsWith('===')) body.push(lines[++i]);
      let content = body.map((l) => l + '\n').join('');
      if (noEol && content.length) content = content.slice(0, -1);
      files.push({ name, content });
    } else if (line === '=== args' || line.startsWith('=== args ')) {
      args = line.slice(8).split(/\s+/).filter(Boolean);
    } else if (line.startsWith('=== only ')) {
      only = line.slice(9);
    } else if (line === '=== stdout') {
      break;
    }
  }
  return { files, args: args || files.map((f) => f.name), only };
}

function goldenCases() {
  const found = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.test')) found.push(full);
    }
  };
  walk(path.join(repo, 'tests/golden'));
  return found;
}

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'buffer', maxBuffer: 1 << 30, timeout: 120000 });
  if (result.error) throw result.error;
  return { status: result.status, signal: result.signal, stdout: result.stdout, stderr: result.stderr };
}

// Runs both in `cwd` with `args` and compares everything they gave.
// `layOut`, when given, lays the case's files out afresh before each of the
// two programs, so that a command that writes into its folder (init, format
// in place) meets the same files both times.
function compare(args, cwd, layOut = () => {}) {
  layOut();
  const expected = run(native, args, cwd);
  layOut();
  const actual = run(process.execPath, [cli, ...args], cwd);
  assert.strictEqual(actual.signal, null);
  assert.strictEqual(actual.stdout.toString('latin1'), expected.stdout.toString('latin1'), 'standard output');
  assert.strictEqual(actual.stderr.toString('latin1'), expected.stderr.toString('latin1'), 'standard error');
  assert.strictEqual(actual.status, expected.status, 'exit status');
}

test('golden cases', { skip }, async (t) => {
  for (const file of goldenCases()) {
    const golden = readCase(file);
    await t.test(path.relative(path.join(repo, 'tests/golden'), file), { skip: golden.only === 'windows' }, () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-wasm-'));
      const layOut = () => {
        for (const entry of fs.readdirSync(dir)) fs.rmSync(path.join(dir, entry), { recursive: true, force: true });
        for (const { name, content } of golden.files) {
          fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
          fs.writeFileSync(path.join(dir, name), content, 'latin1');
        }
      };
      try {
        const args = golden.args.map((arg) => arg.split('{dir}').join(dir));
        compare(args, dir, layOut);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});

// The real maps (archives), the real scripts with their natives, every
// format, and projects.
test('real maps, scripts and projects', { skip: skip || (!fs.existsSync(maps) && `no ${maps}`) }, async (t) => {
  const scripts = path.join(maps, 'scripts');
  const cases = [
    [scripts, ['common.j', 'Blizzard.j', 'dota.j']],
    [scripts, ['--format=json', 'common.j', 'Blizzard.j', 'dota.j']],
    [scripts, ['--format=sarif', '--profile=game', 'common.j', 'Blizzard.j', 'dota.j']],
    [scripts, ['--select=warnings', '--format=gcc', 'reforged-common.j', 'reforged-blizzard.j']],
    [scripts, ['common.j', 'common.ai']],
    [maps, ['scripts/common.j', 'scripts/Blizzard.j', 'example.w3x']],
    [maps, ['--format=json', 'example.w3x', 'ai-test.w3m']],
    [maps, ['--format=sarif', 'ai-test.w3m']],
    [path.join(repo, 'tests/projects/basic'), ['check']],
    [path.join(repo, 'tests/projects/basic'), ['check', '--format=json', '--jobs=3']],
    [path.join(repo, 'tests/projects/rules'), ['check', '--format=sarif']],
    [repo, ['--rules']],
    [repo, ['--help']],
    [repo, ['--explain', 'undeclared-identifier']],
    [repo, ['--format=nope', 'x.j']],
  ];
  for (const [cwd, args] of cases)
    await t.test(`${path.relative(repo, cwd) || '.'}: ${args.join(' ')}`, () => compare(args, cwd));
});

// The archives of the reader's tests, every compression among them (zlib,
// bzip2, implode, stored, encrypted), whole and cut short.
test('map archives of every compression, whole and damaged', { skip }, async (t) => {
  const data = path.join(repo, 'tests/archive/data');
  const archives = fs.readdirSync(data).filter((name) => name.endsWith('.w3x')).sort();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-wasm-'));
  try {
    for (const name of archives) {
      const bytes = fs.readFileSync(path.join(data, name));
      fs.writeFileSync(path.join(dir, name), bytes);
      // Cut inside the sectors, and a byte of every 64 changed.
      fs.writeFileSync(path.join(dir, `cut-${name}`), bytes.subarray(0, Math.floor(bytes.length * 0.6)));
      const damaged = Buffer.from(bytes);
      for (let at = 32; at < damaged.length; at += 64) damaged[at] ^= 0x5a;
      fs.writeFileSync(path.join(dir, `damaged-${name}`), damaged);
    }
    for (const name of archives)
      for (const file of [name, `cut-${name}`, `damaged-${name}`])
        await t.test(file, () => compare(['--format=json', file], dir));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The language server: one session (open a faulty script, hover, shut
// down) through both, the same bytes back.
test('the language server answers a session with the same bytes', { skip }, () => {
  const frame = (message) => {
    const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  };
  const uri = 'file:///session/a.j';
  const session = Buffer.concat([
    frame({ id: 1, method: 'initialize', params: { processId: null, rootUri: null, capabilities: {} } }),
    frame({ method: 'initialized', params: {} }),
    frame({ method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'jass', version: 1,
      text: 'function f takes nothing returns integer\nreturn true\nendfunction\n' } } }),
    frame({ id: 2, method: 'textDocument/hover', params: { textDocument: { uri }, position: { line: 0, character: 9 } } }),
    frame({ id: 3, method: 'shutdown' }),
    frame({ method: 'exit' }),
  ]);
  const runWith = (command, args) => spawnSync(command, args, { input: session, encoding: 'buffer', timeout: 60000 });
  const expected = runWith(native, ['--lsp']);
  const actual = runWith(process.execPath, [cli, '--lsp']);
  assert.match(expected.stdout.toString(), /publishDiagnostics/);
  assert.strictEqual(actual.stdout.toString('latin1'), expected.stdout.toString('latin1'));
  assert.strictEqual(actual.status, expected.status);
});
