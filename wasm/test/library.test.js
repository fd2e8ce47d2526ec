'use strict';
// The package's library (build/wasm/npm): check() against the package's
// own command line on the same files, checkers that keep their natives,
// the options, the rules, and what hostile input and a memory limit do.
//
//   node --test wasm/test/

const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const repo = path.resolve(__dirname, '../..');
const npm = path.join(repo, 'build/wasm/npm');
const vorlane = require(npm);
const maps = path.resolve(repo, '../shared/maps');

const examples = path.join(repo, 'examples');
const natives = { name: 'natives.j', text: fs.readFileSync(path.join(examples, 'natives.j'), 'utf8') };
const demo = { name: 'demo.j', text: fs.readFileSync(path.join(examples, 'demo.j'), 'utf8') };

// A folder of the examples and the test's own scripts.
let copied = null;
function examplesCopy() {
  if (!copied) {
    copied = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'vorlane-library-'));
    for (const name of fs.readdirSync(examples)) fs.copyFileSync(path.join(examples, name), path.join(copied, name));
    process.on('exit', () => fs.rmSync(copied, { recursive: true, force: true }));
  }
  return copied;
}

// The package's command line on files on disk.
function cli(args, cwd) {
  const result = spawnSync(process.execPath, [path.join(npm, 'cli.js'), ...args], { cwd, encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

const faulty = {
  name: 'faulty.j',
  text: 'function f takes nothing returns integer\n    local unit u = GetTriggerUnit()\n    return u\nendfunction\n',
};

test('check() gives the command line\'s report for the same files', async () => {
  for (const format of ['json', 'text', 'gcc', 'github']) {
    const fromLibrary = await vorlane.check([natives, demo], { format });
    const fromCli = cli([`--format=${format}`, 'natives.j', 'demo.j'], examples);
    assert.strictEqual(fromLibrary.output, fromCli.stdout, format);
    assert.strictEqual(fromLibrary.status, fromCli.status, format);
  }
  const result = await vorlane.check([natives, faulty]);
  assert.strictEqual(result.status, 1);
  const file = result.report.files[1];
  assert.strictEqual(file.name, 'faulty.j');
  assert.strictEqual(file.errors, 1);
  assert.match(file.diagnostics[0].message, /unit.*integer/);
});

test('check() takes bytes: a map archive, a script that is not UTF-8, folders in names', async (t) => {
  const latin1 = await vorlane.check([natives, { name: 'dir/sub/x.j', text: Uint8Array.from([0x2f, 0x2f, 0xe9, 0x0a]) }]);
  assert.strictEqual(latin1.status, 0);
  assert.strictEqual(latin1.report.files[1].name, 'dir/sub/x.j');
  const map = path.join(maps, 'example.w3x');
  if (!fs.existsSync(map)) return t.skip(`no ${map}`);
  const fromLibrary = await vorlane.check([{ name: 'example.w3x', text: fs.readFileSync(map) }], { format: 'json' });
  assert.strictEqual(fromLibrary.output, cli(['--format=json', 'example.w3x'], maps).stdout);
});

test('check() of a project\'s files is `vorlane check` in its folder', async () => {
  const project = path.join(repo, 'tests/projects/basic');
  const files = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push({ name: path.relative(project, full).split(path.sep).join('/'), text: fs.readFileSync(full) });
    }
  };
  walk(project);
  const fromLibrary = await vorlane.check(files, { project: true, format: 'text' });
  const fromCli = cli(['check'], project);
  assert.strictEqual(fromLibrary.output, fromCli.stdout);
  assert.strictEqual(fromLibrary.status, fromCli.status);
  assert.ok(fromLibrary.output.split('\n').length > 5);
});

test('options: the command line\'s, passed through; unknown ones are refused', async () => {
  const cases = [
    [{ profile: 'game' }, ['--profile=game']],
    [{ select: ['warnings'], ignore: 'type-mismatch' }, ['--select=warnings', '--ignore=type-mismatch']],
    [{ warningsAsErrors: true, format: 'gcc' }, ['--warnings-as-errors', '--format=gcc']],
    [{ lang: 'de', memoryLimit: 1 << 26, natives: [] }, ['--lang=de']],
    [{ select: undefined, warningsAsErrors: false }, []],
  ];
  for (const [options, args] of cases) assert.deepStrictEqual(vorlane.optionArguments(options), args);
  const ignored = await vorlane.check([natives, faulty], { ignore: 'type-mismatch' });
  assert.strictEqual(ignored.status, 0);
  // The language of the messages, as --lang gives it.
  fs.writeFileSync(path.join(examplesCopy(), 'faulty.j'), faulty.text);
  const chinese = await vorlane.check([natives, faulty], { lang: 'zh-CN', format: 'text' });
  assert.strictEqual(chinese.output, cli(['--lang=zh-CN', 'natives.j', 'faulty.j'], examplesCopy()).stdout);
  assert.notStrictEqual(chinese.output, (await vorlane.check([natives, faulty], { format: 'text' })).output);
  const checker = await vorlane.createChecker({ natives: [natives], lang: 'zh-CN', format: 'text' });
  assert.ok(chinese.output.includes(checker.check(faulty).output.split('\n')[0]));
  await assert.rejects(vorlane.check([natives], { lang: 'xx' }), TypeError);
  const summaries = (await vorlane.rules({ lang: 'zh-CN' })).map((rule) => rule.summary);
  assert.notDeepStrictEqual(summaries, (await vorlane.rules()).map((rule) => rule.summary));
  await assert.rejects(vorlane.check([natives], { format: 'yaml' }), TypeError);
  await assert.rejects(vorlane.check([natives], { noSuchOption: true }), /unknown option '--no-such-option'/);
  await assert.rejects(vorlane.check([{ name: '../x.j', text: '' }]), TypeError);
  await assert.rejects(vorlane.check([{ name: '/x.j', text: '' }]), TypeError);
});

test('rules() and explain()', async () => {
  const rules = await vorlane.rules();
  const mismatch = rules.find((rule) => rule.name === 'type-mismatch');
  assert.deepStrictEqual(Object.keys(mismatch), ['name', 'severity', 'optIn', 'profiles', 'summary']);
  assert.strictEqual(mismatch.severity, 'error');
  assert.ok(rules.some((rule) => rule.optIn && rule.severity === 'warning'));
  const listed = cli(['--rules'], repo).stdout.split('\n').slice(1).map((line) => line.split(' ')[0]).filter(Boolean);
  assert.deepStrictEqual(rules.map((rule) => rule.name), listed.filter((name) => !name.startsWith('"')));
  assert.strictEqual(await vorlane.explain('type-mismatch'), cli(['--explain', 'type-mismatch'], repo).stdout);
  await assert.rejects(vorlane.explain('no-such-rule'), RangeError);
});

test('a checker keeps its natives: each script sees them, never the scripts before it', async () => {
  const checker = await vorlane.createChecker({ natives: [natives] });
  assert.strictEqual(checker.natives.status, 0);
  assert.strictEqual(checker.natives.report.files[0].name, 'natives.j');
  const clean = checker.check(demo);
  assert.strictEqual(clean.status, 0);
  assert.deepStrictEqual(clean.report.files.map((f) => f.name), ['demo.j']);
  // The same script twice: its function is not declared twice, the
  // second check is the first one's.
  const first = checker.check(faulty);
  const again = checker.check(faulty);
  assert.deepStrictEqual(again, first);
  assert.strictEqual(first.report.files[0].errors, 1);
  // The whole run's report of the script is the checker's.
  const whole = await vorlane.check([natives, faulty]);
  assert.deepStrictEqual(first.report.files[0], whole.report.files[1]);
  // Options of one check, then the checker's own again.
  assert.strictEqual(checker.check(faulty, { ignore: 'type-mismatch' }).status, 0);
  assert.match(checker.check(faulty, { format: 'text' }).output, /^faulty\.j:3: .*\nfaulty\.j failed with 1 error\n/);
  assert.strictEqual(checker.check(faulty).status, 1);
  // New natives: the old ones are gone.
  checker.setNatives([]);
  assert.ok(checker.check(demo).report.files[0].errors > 0);
  checker.dispose();
});

test('hostile input is a failure line, never a fault of the host', async () => {
  const checker = await vorlane.createChecker({ natives: [natives] });
  const deep = { name: 'deep.j', text: `function f takes nothing returns nothing\n${'if true then\n'.repeat(5000)}endfunction\n` };
  const result = checker.check(deep);
  assert.strictEqual(result.status, 255);
  assert.strictEqual(result.report.files[0].failure.kind, 'ENestingTooDeep');
  const longName = { name: 'long.j', text: `globals\ninteger ${'a'.repeat(1 << 20)}\nendglobals\n` };
  assert.strictEqual(checker.check(longName).status, 0);
  assert.strictEqual(checker.check(demo).status, 0);
});

test('a broken map archive is the map\'s failure', async (t) => {
  const map = path.join(maps, 'example.w3x');
  if (!fs.existsSync(map)) return t.skip(`no ${map}`);
  const whole = fs.readFileSync(map);
  for (const size of [64, 4096, whole.length >> 1]) {
    const broken = await vorlane.check([{ name: 'broken.w3x', text: whole.subarray(0, size) }]);
    assert.strictEqual(broken.status, 255, `${size} bytes`);
    assert.match(broken.report.files[0].failure.kind, /^E/, `${size} bytes`);
  }
});

test('the memory limit is running out of memory: that check fails, the next ones work', async () => {
  const checker = await vorlane.createChecker({ natives: [natives], memoryLimit: 48 << 20 });
  let globals = 'globals\n';
  for (let i = 0; i < 400000; ++i) globals += `integer name_of_global_${i}\n`;
  const big = { name: 'big.j', text: globals + 'endglobals\n' };
  const result = checker.check(big);
  assert.strictEqual(result.status, 255);
  assert.strictEqual(result.report.files[0].failure.kind, 'EOutOfMemory');
  assert.strictEqual(checker.check(demo).status, 0);
  assert.strictEqual(checker.check(faulty).status, 1);
  // A script with no room even to be put into the checker's memory.
  const huge = checker.check({ name: 'huge.j', text: new Uint8Array(40 << 20) });
  assert.deepStrictEqual([huge.status, huge.stderr], [255, 'Vorlane: EOutOfMemory: Out of memory\n']);
  assert.ok(!checker.broken);
  assert.strictEqual(checker.check(faulty).report.files[0].errors, 1);
  // A text that is no text is refused, the checker left as it was.
  assert.throws(() => checker.check({ name: 'x.j', text: 42 }), TypeError);
  assert.strictEqual(checker.check(demo).status, 0);
});

// Nested calls at the deepest nesting allowed, checked on a thread whose
// stack is far smaller than a browser's or Node's own: the module runs out
// of it, which stops that checker (an Error), never the thread.
test('a host stack too shallow for a check stops that checker only, with an Error', async () => {
  const { Worker } = require('node:worker_threads');
  const body = `
    const { parentPort, workerData } = require('node:worker_threads');
    const vorlane = require(workerData.npm);
    (async () => {
      const nested = { name: 'nested.j', text: 'function f takes integer x returns integer\\n    return x\\nendfunction\\n' +
        'function t takes nothing returns nothing\\n    local integer i = ' + 'f('.repeat(999) + '1' + ')'.repeat(999) +
        '\\nendfunction\\n' };
      const checker = await vorlane.createChecker({});
      let thrown = '';
      try { checker.check(nested); } catch (error) { thrown = error.message; }
      const after = (() => { try { checker.check({ name: 'a.j', text: '' }); return 'checked'; } catch { return 'refused'; } })();
      const other = await vorlane.createChecker({});
      parentPort.postMessage({ thrown, broken: checker.broken, after, other: other.check({ name: 'b.j', text: '' }).status });
    })();`;
  const worker = new Worker(body, { eval: true, workerData: { npm }, resourceLimits: { stackSizeMb: 0.4 } });
  const answer = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.match(answer.thrown, /the checker stopped: Maximum call stack size exceeded/);
  assert.deepStrictEqual([answer.broken, answer.after, answer.other], [true, 'refused', 0]);
});

test('the package holds at most 1 MB of .wasm, compressed', () => {
  const zlib = require('node:zlib');
  const wasm = fs.readFileSync(path.join(npm, 'vorlane-module.wasm'));
  const compressed = zlib.gzipSync(wasm, { level: 9 }).length;
  console.log(`# vorlane-module.wasm: ${wasm.length} bytes, ${compressed} gzipped`);
  assert.ok(compressed <= 1 << 20, `${compressed} bytes`);
});
