'use strict';
// The playground page (build/wasm/playground) in headless Chromium, served
// over HTTP from this process as any static host would: opened with a
// #code= link it shows the script's diagnostics; typing a fault into a
// 100 KB script shows it (the time from the key to the fault is printed: a
// measure, not a test, as every time this project takes; 26 to 68 ms here,
// against the 200 ms the page is held to); the address follows the script;
// pasted natives and the rules change what is reported. Chromium is the one
// on PATH (or VORLANE_CHROMIUM), driven by playwright-core from
// build/wasm/playground-npm; the tests are skipped, saying so, without them.
// Screenshots go to build/wasm/playground-test/.
//
//   node --test wasm/test/playground.test.js

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const repo = path.resolve(__dirname, '../..');
const site = path.join(repo, 'build/wasm/playground');
const modules = path.join(repo, 'build/wasm/playground-npm/node_modules');
const shots = path.join(repo, 'build/wasm/playground-test');

function findChromium() {
  if (process.env.VORLANE_CHROMIUM) return process.env.VORLANE_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const chromiumPath = findChromium();
const missing = !fs.existsSync(path.join(site, 'index.html')) ? `no playground in ${site}`
  : !fs.existsSync(path.join(modules, 'playwright-core')) ? `no playwright-core in ${modules}`
  : !chromiumPath ? 'no chromium on PATH' : false;

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.j': 'text/plain' };

function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function encodeCode(text) {
  return Buffer.from(text, 'utf8').toString('base64url');
}

let server;
let browser;
let base;

before(async () => {
  if (missing) return;
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}/index.html`;
  const { chromium } = require(path.join(modules, 'playwright-core'));
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

async function open(script) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${base}#code=${encodeCode(script)}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return { page, errors };
}

const natives = fs.readFileSync(path.join(repo, 'examples/natives.j'), 'utf8');

test('a #code= link shows its script\'s diagnostics', { skip: missing }, async () => {
  const script = 'function f takes nothing returns integer\n    local unit u = GetTriggerUnit()\n    return u\nendfunction\n';
  const { page, errors } = await open(script);
  await page.waitForFunction(() => document.getElementById('diagnostics').children.length > 0);
  const text = await page.evaluate(() => document.body.innerText);
  assert.match(text, /3:12 error: Unable to convert type 'unit' to type 'integer' \[type-mismatch\]/);
  assert.match(text, /1 error\(s\), 0 warning\(s\) in 4 lines/);
  assert.ok(await page.$('.cm-lintRange-error'), 'a squiggle under the fault');
  // The grammar's colours: 'unit' where a type stands is coloured as
  // 'integer' is, the variable 'u' and the keywords otherwise.
  const colours = await page.evaluate(() => {
    const colour = (line, text) => {
      for (const span of document.querySelectorAll('.cm-line')[line].querySelectorAll('span'))
        if (span.textContent === text) return getComputedStyle(span).color;
      return getComputedStyle(document.querySelectorAll('.cm-line')[line]).color;
    };
    return { integer: colour(0, 'integer'), unit: colour(1, 'unit'), u: colour(2, 'u'), local: colour(1, 'local') };
  });
  assert.strictEqual(colours.unit, colours.integer);
  assert.notStrictEqual(colours.u, colours.unit);
  assert.notStrictEqual(colours.local, colours.unit);
  await page.screenshot({ path: path.join(shots, 'diagnostics.png') });
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('typing a fault into a 100 KB script shows it; the address follows', { skip: missing }, async () => {
  let script = '';
  for (let i = 0; script.length < 100 * 1024; ++i)
    script += `function F${i} takes player p returns integer\n    return GetPlayerId(p) + ${i}\nendfunction\n`;
  const { page, errors } = await open(script);
  await page.waitForFunction(() => /^No problems/.test(document.getElementById('status').textContent));
  // The time from the key's event to the fault in the list, taken in the page.
  await page.evaluate(() => {
    const list = document.getElementById('diagnostics');
    window.faultShown = new Promise((resolve) => {
      new MutationObserver(() => {
        if (list.children.length) resolve(performance.now() - window.keyPressed);
      }).observe(list, { childList: true });
    });
    document.addEventListener('keydown', () => { window.keyPressed = performance.now(); }, true);
  });
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('?');
  const took = await page.evaluate(() => window.faultShown);
  console.log(`# the fault shown ${took.toFixed(1)} ms after its key`);
  const text = await page.evaluate(() => document.getElementById('diagnostics').innerText);
  assert.match(text, /invalid-character/);
  await page.waitForFunction((expected) => location.hash === expected, `#code=${encodeCode(script + '?')}`);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('natives pasted or loaded from the disk, and the rules, change what is reported', { skip: missing }, async () => {
  const script = 'function f takes nothing returns nothing\n    call Foo()\nendfunction\n';
  const { page, errors } = await open(script);
  await page.waitForFunction(() => /undeclared-identifier/.test(document.getElementById('diagnostics').innerText));
  await page.fill('#natives-paste', `${natives}\nnative Foo takes nothing returns nothing\n`);
  await page.click('#natives-use-pasted');
  await page.waitForFunction(() => /^No problems/.test(document.getElementById('status').textContent));
  assert.match(await page.evaluate(() => document.getElementById('natives-list').innerText), /pasted\.j \(\d+ lines\): checked/);
  // Natives from the disk: two files, in the order chosen.
  await page.click('#natives-example');
  await page.waitForFunction(() => /undeclared-identifier/.test(document.getElementById('diagnostics').innerText));
  await page.setInputFiles('#natives-files', [
    { name: 'common.j', mimeType: 'text/plain', buffer: Buffer.from(natives) },
    { name: 'extra.j', mimeType: 'text/plain', buffer: Buffer.from('native Foo takes nothing returns nothing\n') },
  ]);
  await page.waitForFunction(() => /^No problems/.test(document.getElementById('status').textContent));
  assert.match(await page.evaluate(() => document.getElementById('natives-list').innerText),
               /common\.j \(\d+ lines\): checked\s+extra\.j \(1 lines\): checked/);
  // The examples' natives again, and the rule that reports the call off.
  await page.click('#natives-example');
  await page.waitForFunction(() => /undeclared-identifier/.test(document.getElementById('diagnostics').innerText));
  await page.uncheck('input[data-rule="undeclared-identifier"]');
  await page.waitForFunction(() => /^No problems/.test(document.getElementById('status').textContent));
  await page.selectOption('#profile', 'game');
  await page.check('input[data-rule="undeclared-identifier"]');
  await page.waitForFunction(() => /undeclared-identifier/.test(document.getElementById('diagnostics').innerText));
  await page.screenshot({ path: path.join(shots, 'natives-and-rules.png') });
  assert.deepStrictEqual(errors, []);
  await page.close();
});
