'use strict';
// The WebAssembly check beside the native program's, side by side on the
// same files: `node wasm/bench/dota.js NATIVE_VORLANE [FILES...]` (by default
// common.j, Blizzard.j and dota.j of ../shared/maps/scripts). Each is timed
// over repeated runs and the medians are printed: the native program as a
// process, the module both as the package's command line (a process, Node's
// start and the module's compilation included) and as a check inside a
// running module (what a page or an editor that keeps the module pays).
// Run it on one CPU: taskset -c 0 node wasm/bench/dota.js ...
const { execFileSync } = require('child_process');
const path = require('path');
const { startModule } = require('../../build/wasm/npm/module.js');

const native = process.argv[2];
if (!native) {
  console.error('usage: node wasm/bench/dota.js NATIVE_VORLANE [FILES...]');
  process.exit(2);
}
const scripts = path.resolve(__dirname, '../../../shared/maps/scripts');
const files = process.argv.length > 3 ? process.argv.slice(3)
  : ['common.j', 'Blizzard.j', 'dota.j'].map((name) => path.join(scripts, name));
const cli = path.resolve(__dirname, '../../build/wasm/npm/cli.js');
const Runs = 15;

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeProcess(command, args) {
  const times = [];
  for (let i = 0; i < Runs; ++i) {
    const start = process.hrtime.bigint();
    try {
      execFileSync(command, args, { stdio: ['ignore', 'ignore', 'ignore'] });
    } catch (error) {
      if (typeof error.status !== 'number') throw error;
    }
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

async function timeInModule() {
  const module = await startModule();
  const { FS, NODEFS } = module.module;
  for (const folder of new Set(files.map((file) => path.dirname(file)))) {
    FS.mkdirTree(folder);
    FS.mount(NODEFS, { root: folder }, folder);
  }
  const times = [];
  for (let i = 0; i < Runs; ++i) {
    const start = process.hrtime.bigint();
    module.run((m) => module.withArguments(files, (argc, argv) => m._vorlane_main(argc, argv)));
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

(async () => {
  const nativeMs = timeProcess(native, files);
  const cliMs = timeProcess(process.execPath, [cli, ...files]);
  const moduleMs = await timeInModule();
  const ratio = (ms) => (ms / nativeMs).toFixed(2);
  console.log(`native program:          ${nativeMs.toFixed(1)} ms`);
  console.log(`package's command line:  ${cliMs.toFixed(1)} ms (${ratio(cliMs)} x)`);
  console.log(`check in a running module: ${moduleMs.toFixed(1)} ms (${ratio(moduleMs)} x)`);
})();
